#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "battle/trusted/algorithms/AlgoFactory.h"
#include "client/battle/session/WarmUp.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "core/bytes/ByteArray.h"
#include "core/pools/ObjectPool.h"
#include "testing/LogCapture.h"

namespace {

TEST(WarmUp, LogsItsFourStepsInOrderAndFillsThePools) {
  // The sample content registers the algorithm kinds and installs the data.
  ClientBattleTests::SampleBattleRig rig;
  ASSERT_TRUE(rig.Loaded());
  Testing::LogCapture log;
  Mixed::WarmUp::WarmUpLogic();
  std::vector<std::string> warm;
  for (const std::string& text : log.Texts()) {
    if (text.rfind("Warmup: ", 0) == 0) warm.push_back(text);
  }
  EXPECT_EQ(warm, (std::vector<std::string>{"Warmup: Start", "Warmup: PrecacheMemoryPools", "Warmup: Resourses",
                                            "Warmup: StaticData"}));
  EXPECT_GE(Shared::ObjectPool<Shared::ByteArray>::Current().FreeObjectsCount(), 1124);
}

TEST(WarmUp, TheTableFillsEveryListedAlgorithmKindThisBuildHas) {
  ClientBattleTests::SampleBattleRig rig;
  ASSERT_TRUE(rig.Loaded());
  // Before any battle was built: the warm-up itself must find the kinds.
  const int32_t filled = Mixed::PrecacheMemoryPools();
  // Each type once in the table.
  std::set<std::string> seen;
  for (const Mixed::PoolWarmUpRow& row : Mixed::PoolWarmUpTable()) {
    EXPECT_TRUE(seen.insert(std::string(row.Type)).second) << row.Type;
    EXPECT_GT(row.Count, 0);
  }
  int32_t listedKinds = 1;  // ByteArray
  for (const auto& kind : Shared::Battle::Trusted::AlgoFactory::Kinds()) {
    if (kind.Class != nullptr && seen.contains(kind.Class) &&
        Shared::Battle::Trusted::AlgoFactory::IsRegistered(kind.TypeId)) {
      ++listedKinds;
    }
  }
  EXPECT_GT(listedKinds, 50);
  EXPECT_EQ(filled, listedKinds);
}

}  // namespace

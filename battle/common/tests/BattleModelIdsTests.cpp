// The battle model id table and what the layers register in it.

#include <gtest/gtest.h>

#include <set>

#include "battle/common/tests/EntitySupport.h"
#include "testing/LogCapture.h"

using namespace EntityTest;

namespace {

TEST(BattleModelIds, TheTableHasItsRowsInRegistrationOrder) {
  const auto table = BattleModelIds::Table();
  ASSERT_EQ(table.size(), 106u);
  // insert reports false for an id it already holds, so a duplicated row fails under its own
  // number.
  std::set<uint16_t> ids;
  for (const BattleModelRow& row : table) {
    EXPECT_LT(row.Id, Serializer::ModelFactory::TableSize);
    EXPECT_TRUE(ids.insert(row.Id).second) << row.Id;
  }
  EXPECT_EQ(table.front().Id, 1);
  EXPECT_EQ(table.back().Name, "MoveToCommandData");
  EXPECT_EQ(BattleModelIds::Find(2738)->Name, "BattleOverallLoadingProgress.BattleProgressPair");
  for (const uint16_t free : {uint16_t(21), uint16_t(26), uint16_t(102), uint16_t(3266)}) {
    EXPECT_EQ(BattleModelIds::Find(free), nullptr) << free;
  }
}

// Every row registered is the table's row, and the factory maps the type to
// its id; ids nobody builds here read as nothing.
TEST(BattleModelIds, EveryRegisteredRowMatchesTheTable) {
  EnsureBattleModels();
  Serializer::ModelFactory factory;
  const auto registered = BattleModelIds::Registered();
  EXPECT_GE(registered.size(), 17u);
  for (const auto& reg : registered) {
    const BattleModelRow* row = BattleModelIds::Find(reg.Id);
    ASSERT_NE(row, nullptr) << reg.Id;
    // A nested type is listed with its outer name, while its registration holds only the last
    // part. BattleOverallLoadingProgress.BattleProgressPair has its last dot at index 28, so the
    // comparison starts at 29 with BattleProgressPair; a name without a dot is compared whole.
    const std::string_view name = row->Name.substr(row->Name.rfind('.') == std::string_view::npos ? 0 : row->Name.rfind('.') + 1);
    EXPECT_EQ(name, reg.TypeName) << reg.Id;
    EXPECT_EQ(factory.GetIndexForModel(reg.Type), int16_t(reg.Id)) << reg.TypeName;
  }
  EXPECT_EQ(factory.CreateDataStruct(21), nullptr);
  EXPECT_EQ(factory.CreateDataStruct(102), nullptr);
  // How a type was registered decides how it is built: 25 has to come from a pool, while 6003,
  // which the next test registers through RegisterPlain, must not.
  auto pooled = factory.CreateModel(25);
  EXPECT_TRUE(pooled.IsPooled());
  EXPECT_NE(dynamic_cast<EntitiesUpdateMessage*>(pooled.get()), nullptr);
  EXPECT_FALSE(factory.CreateModel(6003).IsPooled());
}

TEST(BattleModelIds, RegistrationChecksTheRowAndRunsTwiceQuietly) {
  EnsureBattleModels();
  Testing::LogCapture log;
  // PlayerItem is a prefix of PlayerItems, so the row's name has to match in full, not just at its
  // start.
  EXPECT_FALSE(BattleModelIds::RegisterPlain<PlayerItems>(6004));
  EXPECT_EQ(log.Texts().back(), "Battle model id 6004 is PlayerItem, not PlayerItems");
  EXPECT_FALSE(BattleModelIds::RegisterPlain<PlayerItems>(21));
  EXPECT_EQ(log.Texts().back(), "Battle model id 21 is not in the table");
  EXPECT_TRUE(BattleModelIds::RegisterPlain<PlayerItems>(6003));
  // The models are already registered here, so both helpers meet filled entries. Repeating the
  // same type under the same id has to succeed without adding a log line.
  const size_t lines = log.Texts().size();
  RegistrateProtoModelsHelper::RegistrateProtoModels();
  RegistrateProtoModelsHelperExt::RegistrateProtoModels();
  EXPECT_EQ(log.Texts().size(), lines);
}

}  // namespace

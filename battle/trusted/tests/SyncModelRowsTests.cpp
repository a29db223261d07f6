// The peers' sync model table as a trusted world fills it: every row it
// fills (each by the table's name) makes its model new or takes it from the
// pool as the row's position says, and its type maps back to that row.

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/world/TrustedSyncModels.h"
#include "testing/LogCapture.h"

namespace {

using Shared::Battle::Trusted::P2PSyncModels;

TEST(TrustedSyncModels, EveryFilledRowHoldsItsModelOfTheRightMaking) {
  Testing::LogCapture log;
  Shared::Battle::Trusted::RegisterTrustedSyncModels();
  // A second world registers again: nothing changes, nothing is logged.
  Shared::Battle::Trusted::RegisterTrustedSyncModels();
  for (const auto& line : log.Lines()) {
    EXPECT_NE(line.Severity, "ERROR") << line.Text;
  }

  auto factory = P2PSyncModels::ConstructModelFactory();
  ASSERT_EQ(factory->Count(), 83);
  std::vector<int32_t> unfilled;
  for (int32_t row = 0; row < P2PSyncModels::Count; ++row) {
    if (!P2PSyncModels::IsRegistered(row)) {
      unfilled.push_back(row);
      continue;
    }
    const bool pooled = (row >= 7 && row <= 19) || row >= 33;
    Serializer::ModelRef<Serializer::IDataStruct> model = factory->CreateModel(int16_t(row));
    ASSERT_TRUE(model) << row;
    EXPECT_EQ(model.IsPooled(), pooled) << row << " " << P2PSyncModels::Names[row];
    // Its type maps back to its own row only: no two rows make one type.
    const Serializer::IDataStruct& made = *model;
    EXPECT_EQ(factory->GetIndexForModel(typeid(made)), row) << P2PSyncModels::Names[row];
  }
  EXPECT_EQ(unfilled, std::vector<int32_t>{});
}

}  // namespace

#include <gtest/gtest.h>

#include "client/battle/world/BattleInput.h"

namespace {

TEST(BattleInputStore, ButtonsOutsideTheSixteenAreIgnoredAndResetClearsAll) {
  BattleInput::Reset();
  struct Case {
    int32_t Button;
    bool Kept;
  };
  for (const Case& c : {Case{0, true}, Case{15, true}, Case{16, false}, Case{-1, false}}) {
    BattleInput::SetButtonState(c.Button, true);
    EXPECT_EQ(BattleInput::GetButtonState(c.Button), c.Kept) << c.Button;
  }
  BattleInput::Axis[BattleInput::MOVE] = Geom2d::Vector(0.5f, 0.0f);
  EXPECT_TRUE(BattleInput::GetButtonsState()[15]);
  BattleInput::Reset();
  EXPECT_FALSE(BattleInput::GetButtonState(0));
  EXPECT_EQ(BattleInput::Axis[BattleInput::MOVE], Geom2d::Vector::Zero);
}

}  // namespace

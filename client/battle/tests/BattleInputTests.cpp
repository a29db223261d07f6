#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "client/battle/world/BattleInput.h"

namespace {

using Geom2d::Vector;

TEST(BattleInputStore, ButtonsOutsideTheSixteenAreIgnoredAndResetClearsAll) {
  BattleInput input;
  struct Case {
    int32_t Button;
    bool Kept;
  };
  for (const Case& c : {Case{0, true}, Case{15, true}, Case{16, false}, Case{-1, false}}) {
    input.SetButtonState(c.Button, true);
    EXPECT_EQ(input.GetButtonState(c.Button), c.Kept) << c.Button;
  }
  input.Axis[BattleInput::MOVE] = Geom2d::Vector(0.5f, 0.0f);
  EXPECT_TRUE(input.GetButtonsState()[15]);
  input.Reset();
  EXPECT_FALSE(input.GetButtonState(0));
  EXPECT_EQ(input.Axis[BattleInput::MOVE], Geom2d::Vector::Zero);
  EXPECT_FALSE(input.AnyInput()) << "nothing latched either";
}

// What each logic tick reads of button 3 and the move stick, when the
// writes between two ticks are those of the row: a press and release
// between two ticks is one tick pressed; a button held across ticks and
// let go is released at the next; a stick pushed and let go between two
// ticks moves for one tick with its last push, one held and let go stops.
TEST(BattleInputStore, ATickReadsWhatWasPressedSinceTheLastOne) {
  BattleInput input;
  struct Write {
    bool isButton;
    bool down;
    Vector stick;
  };
  const Vector right(1.0f, 0.0f), half(0.5f, 0.0f);
  struct Tick {
    std::vector<Write> writes;
    bool pressed;
    Vector move;
  };
  const Tick ticks[] = {
      {{}, false, Vector::Zero},
      // A tap of the button inside the tick.
      {{{true, true, {}}, {true, false, {}}}, true, Vector::Zero},
      {{}, false, Vector::Zero},
      // Held across two reads, then let go.
      {{{true, true, {}}}, true, Vector::Zero},
      {{}, true, Vector::Zero},
      {{{true, false, {}}}, false, Vector::Zero},
      // Let go and pressed again before a read: held.
      {{{true, true, {}}}, true, Vector::Zero},
      {{{true, false, {}}, {true, true, {}}}, true, Vector::Zero},
      {{{true, false, {}}}, false, Vector::Zero},
      // A flick of the stick: its last push, once.
      {{{false, false, right}, {false, false, half}, {false, false, Vector::Zero}}, false, half},
      {{}, false, Vector::Zero},
      // Held, then let go: centred at once.
      {{{false, false, right}}, false, right},
      {{{false, false, Vector::Zero}}, false, Vector::Zero},
  };
  int row = 0;
  for (const Tick& t : ticks) {
    for (const Write& w : t.writes) {
      if (w.isButton) {
        input.SetButtonState(3, w.down);
      } else {
        input.SetAxis(BattleInput::MOVE, w.stick);
      }
    }
    std::array<Vector, 2> axis{};
    std::array<bool, BattleInput::BUTTONS_COUNT> buttons{};
    const uint32_t reads = input.Reads;
    input.TakeTick(axis, buttons);
    EXPECT_EQ(input.Reads, reads + 1);
    EXPECT_EQ(buttons[3], t.pressed) << "tick " << row;
    EXPECT_EQ(axis[BattleInput::MOVE], t.move) << "tick " << row;
    EXPECT_FALSE(buttons[4]) << "tick " << row;
    ++row;
  }
}

// A stick value that is no number is the centre, one longer than 1 is cut
// to length 1, and only the two sticks are taken.
TEST(BattleInputStore, StickValuesAreCheckedAsTheyArrive) {
  BattleInput input;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    Vector in;
    Vector out;
  } cases[] = {
      {{0.3f, -0.4f}, {0.3f, -0.4f}}, {{nan, 0.5f}, Vector::Zero},  {{0.0f, inf}, Vector::Zero},
      {{3.0f, 4.0f}, {0.6f, 0.8f}},   {{1e30f, 1e30f}, Vector::Zero}, {{-2.0f, 0.0f}, {-1.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    input.SetAxis(BattleInput::AIM, c.in);
    EXPECT_NEAR(input.Axis[BattleInput::AIM].x, c.out.x, 1e-6f) << c.in.x << " " << c.in.y;
    EXPECT_NEAR(input.Axis[BattleInput::AIM].y, c.out.y, 1e-6f) << c.in.x << " " << c.in.y;
  }
  input.SetAxis(2, Vector(1.0f, 0.0f));
  input.SetAxis(-1, Vector(1.0f, 0.0f));
  EXPECT_EQ(input.Axis[BattleInput::MOVE], Vector::Zero);
}

}  // namespace

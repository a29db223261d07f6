#pragma once

// The battle's raw control input: the two stick vectors and the sixteen
// button flags that the HUD writes between logic ticks and human input
// reads once per tick. One store for the whole run, on the main thread.

#include <array>
#include <cstdint>

#include "battle/common/geometry/Vector.h"

class BattleInput {
 public:
  static constexpr int32_t MOVE = 0;
  static constexpr int32_t AIM = 1;
  static constexpr int32_t BUTTONS_COUNT = 16;

  // Screen-oriented: x right, y up, length 0..1.
  static inline std::array<Geom2d::Vector, 2> Axis{};
  static inline std::array<bool, BUTTONS_COUNT> Buttons{};

  // Out-of-range buttons are ignored (and read as released).
  static void SetButtonState(int32_t btn, bool flag) {
    if (btn >= 0 && btn < BUTTONS_COUNT) Buttons[size_t(btn)] = flag;
  }
  static bool GetButtonState(int32_t btn) { return btn >= 0 && btn < BUTTONS_COUNT && Buttons[size_t(btn)]; }
  static std::array<bool, BUTTONS_COUNT>& GetButtonsState() { return Buttons; }
  // Sticks centred, nothing pressed (between battles and tests).
  static void Reset() {
    Axis.fill(Geom2d::Vector::Zero);
    Buttons.fill(false);
  }
};

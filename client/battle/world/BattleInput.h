#pragma once

// The battle's raw control input: the two stick vectors and the sixteen
// button flags that the HUD writes between logic ticks and human input
// reads once per tick. One store for the whole run, on the main thread.

#include <array>
#include <cstdint>

#include "battle/common/geometry/Vector.h"
#include "core/time/Time.h"

// Where human input records its raw input each logic step, or has a
// playing recording overwrite it, before reading it (the input replays fill
// it in; none: neither).
class IHumanInputReplay {
 public:
  virtual ~IHumanInputReplay() = default;
  virtual bool IsRecording() const = 0;
  virtual void RecordHumanInput(const std::array<Geom2d::Vector, 2>& axis, const std::array<bool, 16>& buttons,
                                bool jumpByJoystick, Shared::Time tickStart) = 0;
  // Copies the sample recorded at exactly `tickStart` into BattleInput.
  virtual void PlayHumanInput(Shared::Time tickStart) = 0;
};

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
  // The input replays' hook; not owned.
  static inline IHumanInputReplay* Replay = nullptr;

  // Sticks centred, nothing pressed (between battles and tests).
  static void Reset() {
    Axis.fill(Geom2d::Vector::Zero);
    Buttons.fill(false);
  }
};

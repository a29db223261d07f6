#pragma once

// The battle's raw control input: the two stick vectors and the sixteen
// button flags that the HUD writes between logic ticks and human input
// reads once per tick. One store per battle session, which owns it and
// hands it to its HUD's controls and to the human input of its client
// world; on the thread that ticks that world.
// What happens between two reads is kept as well: a button pressed and
// released before the tick reads it counts as pressed for that one tick,
// and a stick pushed and let go in that time as its last push, so that no
// press shorter than a tick (or a frame) is lost whatever the frame rate.

#include <array>
#include <cmath>
#include <cstdint>

#include "battle/common/geometry/Vector.h"
#include "core/time/Time.h"

class BattleInput;

// Where human input records its raw input each logic step, or has a
// playing recording overwrite it, before reading it (the input replays fill
// it in; none: neither).
class IHumanInputReplay {
 public:
  virtual ~IHumanInputReplay() = default;
  virtual bool IsRecording() const = 0;
  virtual void RecordHumanInput(const std::array<Geom2d::Vector, 2>& axis, const std::array<bool, 16>& buttons,
                                bool jumpByJoystick, Shared::Time tickStart) = 0;
  // Copies the sample recorded at exactly `tickStart` into `input`.
  virtual void PlayHumanInput(Shared::Time tickStart, BattleInput& input) = 0;
};

// What the human input over a store sent the battle: move commands (those
// that tried a jump among them) and cast commands.
struct BattleInputSent {
  int64_t Moves = 0;
  int64_t Jumps = 0;
  int64_t Casts = 0;
};

class BattleInput {
 public:
  static constexpr int32_t MOVE = 0;
  static constexpr int32_t AIM = 1;
  static constexpr int32_t BUTTONS_COUNT = 16;

  // Screen-oriented: x right, y up, length 0..1.
  std::array<Geom2d::Vector, 2> Axis{};
  std::array<bool, BUTTONS_COUNT> Buttons{};
  // Since the last read: the buttons that went down, the last value of each
  // stick away from the centre, and each stick as the last read saw it.
  std::array<bool, BUTTONS_COUNT> Pressed{};
  std::array<Geom2d::Vector, 2> Pushed{};
  std::array<Geom2d::Vector, 2> AxisAtRead{};
  // Reads so far (the view tells from it whether a tick read the input).
  uint32_t Reads = 0;

  // Out-of-range buttons are ignored (and read as released).
  void SetButtonState(int32_t btn, bool flag) {
    if (btn < 0 || btn >= BUTTONS_COUNT) return;
    if (flag && !Buttons[size_t(btn)]) Pressed[size_t(btn)] = true;
    Buttons[size_t(btn)] = flag;
  }
  // A stick's value: one that is no number is the centre, one longer than
  // 1 is cut to 1. Other axes than MOVE and AIM are ignored.
  void SetAxis(int32_t axis, Geom2d::Vector v) {
    if (axis != MOVE && axis != AIM) return;
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) v = Geom2d::Vector::Zero;
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (!std::isfinite(length)) {
      v = Geom2d::Vector::Zero;
    } else if (length > 1.0f) {
      v = Geom2d::Vector(v.x / length, v.y / length);
    }
    Axis[size_t(axis)] = v;
    if (v.x != 0.0f || v.y != 0.0f) Pushed[size_t(axis)] = v;
  }
  // What one logic tick reads: a button held now or pressed since the last
  // read; a stick's value now, or its last push when it went out from the
  // centre and back since the last read. The latches start anew.
  void TakeTick(std::array<Geom2d::Vector, 2>& axis, std::array<bool, BUTTONS_COUNT>& buttons) {
    for (size_t a = 0; a < 2; ++a) {
      const Geom2d::Vector now = Axis[a];
      const bool centred = now.x == 0.0f && now.y == 0.0f;
      const bool wasCentred = AxisAtRead[a].x == 0.0f && AxisAtRead[a].y == 0.0f;
      axis[a] = centred && wasCentred ? Pushed[a] : now;
      AxisAtRead[a] = now;
    }
    for (size_t b = 0; b < size_t(BUTTONS_COUNT); ++b) buttons[b] = Buttons[b] || Pressed[b];
    ClearLatches();
    ++Reads;
  }
  // A button the tick did not look at keeps a press it read for the next
  // tick (nothing when it is held anyway).
  void KeepTap(int32_t btn) {
    if (btn >= 0 && btn < BUTTONS_COUNT && !Buttons[size_t(btn)]) Pressed[size_t(btn)] = true;
  }
  // Forgets what happened since the last read (nobody reads it).
  void ClearLatches() {
    Pressed.fill(false);
    Pushed.fill(Geom2d::Vector::Zero);
    AxisAtRead = Axis;
  }
  // Whether anything was pressed or pushed now or since the last read.
  bool AnyInput() const {
    for (size_t b = 0; b < size_t(BUTTONS_COUNT); ++b) {
      if (Buttons[b] || Pressed[b]) return true;
    }
    for (size_t a = 0; a < 2; ++a) {
      if (Axis[a].x != 0.0f || Axis[a].y != 0.0f || Pushed[a].x != 0.0f || Pushed[a].y != 0.0f) return true;
    }
    return false;
  }
  bool GetButtonState(int32_t btn) const { return btn >= 0 && btn < BUTTONS_COUNT && Buttons[size_t(btn)]; }
  std::array<bool, BUTTONS_COUNT>& GetButtonsState() { return Buttons; }
  // The input replays' hook; not owned.
  IHumanInputReplay* Replay = nullptr;
  // Summed over every human input that read this store.
  BattleInputSent Sent;

  // Sticks centred, nothing pressed (between battles and tests).
  void Reset() {
    Axis.fill(Geom2d::Vector::Zero);
    Buttons.fill(false);
    ClearLatches();
  }
};

#pragma once

// The one way every input of a battle goes, event by event as the platform
// (or an input script) hands it over, so that what a logic tick reads is
// there before it: keys to the HUD's controls (QueueKeyboard), touches and
// the mouse to the windows (the joysticks and buttons, the hero switch
// row, the after-battle continue), a game controller's buttons and sticks
// through the HUD's controller mapping, each event by itself (a press and
// release polled together is a tap). Where no window takes a pointer it
// moves the camera: a drag pans, two fingers pinch, the wheel zooms, and F
// follows the hero again; none of that reaches the battle. Keys, buttons
// and controllers the battle has no use for are named once in the log.
// Main thread only; nothing is allocated per event once warm.

#include <array>
#include <bitset>
#include <cstdint>

#include "battle/common/geometry/Vector.h"
#include "client/battle/world/UserStrategy.h"
#include "client/ui/battle/QueueGamepad.h"
#include "client/ui/battle/QueueKeyboard.h"
#include "platform/input/InputQueue.h"

namespace Client::Battle::View {

class BattleHud;
class CameraModule2;

class BattleInputRouter {
 public:
  // The queue the events were pushed into (its state is what the
  // controller mapping reads); not owned, outlives this.
  explicit BattleInputRouter(const Platform::Input::InputQueue& queue);
  ~BattleInputRouter();
  BattleInputRouter(const BattleInputRouter&) = delete;
  BattleInputRouter& operator=(const BattleInputRouter&) = delete;

  // One event the queue took. True when the battle's input took it (a
  // control, a camera move); false leaves it to the caller (quit, pause,
  // speed keys, window events).
  bool Handle(const Platform::Input::InputEvent& e);

  // The scripted hand, through the same controls: a control pressed or let
  // go as a finger on its centre would, the move stick steered to a vector
  // (zero lets go), the aim of the held ability (or the aim stick when
  // none is held).
  void Control(JoystickButtonType button, bool down);
  void SteerMove(Geom2d::Vector value);
  void Aim(Geom2d::Vector value);

  // The gamepad the HUD reads (installed while this lives).
  QueueGamepad& Gamepad() { return mPad; }
  // Every key, button and pointer let go (focus lost, battle over).
  void ReleaseAll();

  // The drag threshold of a camera pan, in pixels.
  static constexpr float PAN_THRESHOLD = 8.0f;

 private:
  struct Finger {
    bool Down = false;
    bool Panning = false;
    Platform::Input::PointerId Id = 0;
    float StartX = 0.0f, StartY = 0.0f;
    float X = 0.0f, Y = 0.0f;
  };

  bool Pointer(const Platform::Input::InputEvent& e);
  bool PointerOnWindows(float x, float y) const;
  Finger* FingerOf(Platform::Input::PointerId id);
  int32_t CameraFingers() const;
  void Controller(const Platform::Input::InputEvent& e);
  void Unmapped(const Platform::Input::InputEvent& e);
  static BattleHud* Hud();
  static CameraModule2* Camera();

  const Platform::Input::InputQueue* mQueue;
  QueueKeyboard mKeys;
  QueueGamepad mPad;
  std::array<Finger, 2> mFingers{};
  float mPinch = 0.0f;
  // The control the script holds, and its key-like press.
  std::bitset<size_t(JoystickButtonType::_COUNT)> mScripted;
  // Named once each: keys, controller buttons and axes of no use.
  std::bitset<size_t(Platform::Input::Key::Count)> mToldKeys;
  std::bitset<size_t(Platform::Input::ControllerButton::Count)> mToldButtons;
};

}  // namespace Client::Battle::View

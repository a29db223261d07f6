/*
 * Answers queries for named gamepad inputs from the platform's input queue. A getter first picks
 * one controller through Pad(), then turns the name into a platform axis or button, and gives 0 or
 * false when either step fails. The picked controller is remembered between calls, so reads stay
 * with one pad until another one sends an event or the remembered one is disconnected.
 */
#include "client/ui/battle/QueueGamepad.h"

#include <cmath>
#include <cstring>

namespace Client::Battle::View {

using Platform::Input::ControllerAxis;
using Platform::Input::ControllerButton;
using Platform::Input::InputEventType;

namespace {
bool Is(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }
}  // namespace

bool QueueGamepad::AxisOf(const char* name, ControllerAxis& axis) {
  // Names are compared by content, not by pointer. On an unknown or null name the output is left
  // unwritten, so callers must test the result before they use it.
  if (Is(name, InputConstants::AXIS_LEFT_H)) axis = ControllerAxis::LeftX;
  else if (Is(name, InputConstants::AXIS_LEFT_V)) axis = ControllerAxis::LeftY;
  else if (Is(name, InputConstants::AXIS_RIGHT_H)) axis = ControllerAxis::RightX;
  else if (Is(name, InputConstants::AXIS_RIGHT_V)) axis = ControllerAxis::RightY;
  else if (Is(name, InputConstants::RT)) axis = ControllerAxis::TriggerRight;
  else if (Is(name, InputConstants::LT)) axis = ControllerAxis::TriggerLeft;
  else return false;
  return true;
}

bool QueueGamepad::ButtonOf(const char* name, ControllerButton& button) {
  if (Is(name, InputConstants::A)) button = ControllerButton::A;
  else if (Is(name, InputConstants::B)) button = ControllerButton::B;
  else if (Is(name, InputConstants::X)) button = ControllerButton::X;
  else if (Is(name, InputConstants::Y)) button = ControllerButton::Y;
  else if (Is(name, InputConstants::LB)) button = ControllerButton::LeftShoulder;
  else if (Is(name, InputConstants::RB)) button = ControllerButton::RightShoulder;
  else if (Is(name, InputConstants::BACK)) button = ControllerButton::Back;
  else if (Is(name, InputConstants::LS)) button = ControllerButton::LeftStick;
  else if (Is(name, InputConstants::RS)) button = ControllerButton::RightStick;
  else return false;
  return true;
}

// Gives the id of the controller to read, or -1 when none is connected. It is const but updates
// mPad, which is why that field is mutable.
int32_t QueueGamepad::Pad() const {
  // While one event is read: its controller.
  if (mEvent != nullptr) return mQueue->IsControllerConnected(mEvent->Id) ? mEvent->Id : -1;
  // The controller the latest controller event came from, while connected.
  for (const Platform::Input::InputEvent& e : mQueue->Events()) {
    // The loop runs through the whole list without stopping, so the last controller event wins:
    // one from pad 0 followed by one from pad 1 leaves mPad at 1.
    switch (e.Type) {
      case InputEventType::ControllerAdded:
      case InputEventType::ControllerAxis:
      case InputEventType::ControllerButtonDown:
      case InputEventType::ControllerButtonUp:
        mPad = e.Id;
        break;
      default:
        break;
    }
  }
  if (mPad >= 0 && mQueue->IsControllerConnected(mPad)) return mPad;
  // Nothing usable is remembered, so the lowest connected id is taken and stored.
  for (int32_t id = 0; id < Platform::Input::MAX_CONTROLLERS; ++id) {
    if (mQueue->IsControllerConnected(id)) return mPad = id;
  }
  return -1;
}

float QueueGamepad::GetAxis(const char* name) const {
  ControllerAxis axis;
  const int32_t pad = Pad();
  if (pad < 0 || !AxisOf(name, axis)) return 0.0f;
  // Values past the dead zone are passed on unscaled: 0.2 stays 0.2, while 0.1, NaN and infinity
  // become 0.
  const float v = mQueue->ControllerAxisValue(pad, axis);
  // A stick at rest rarely reads exactly 0, and the HUD takes any other
  // value as a full push: a drift inside the dead zone is the centre.
  return std::isfinite(v) && std::fabs(v) >= DEAD_ZONE ? v : 0.0f;
}

bool QueueGamepad::GetButton(const char* name) const {
  ControllerButton button;
  const int32_t pad = Pad();
  return pad >= 0 && ButtonOf(name, button) && mQueue->IsControllerButtonDown(pad, button);
}

bool QueueGamepad::GetButtonUp(const char* name) const {
  ControllerButton button;
  const int32_t pad = Pad();
  if (pad < 0 || !ButtonOf(name, button)) return false;
  // The controller id needs no check here, because Pad() has just returned this event's own id.
  if (mEvent != nullptr) {
    return mEvent->Type == InputEventType::ControllerButtonUp && mEvent->PadButton == button;
  }
  // A release anywhere in the frame counts, even if the button is down again by now.
  for (const Platform::Input::InputEvent& e : mQueue->Events()) {
    if (e.Type == InputEventType::ControllerButtonUp && e.Id == pad && e.PadButton == button) return true;
  }
  return false;
}

}  // namespace Client::Battle::View

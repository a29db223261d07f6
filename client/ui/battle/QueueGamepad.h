#pragma once

// The named gamepad inputs of InputConstants over the platform's input
// queue: the first connected controller's sticks, trigger and buttons, and
// the buttons released during the queue's current frame. Unknown names
// read as centred and released, an axis inside the dead zone as centred.
// While one controller event is being read (SetEvent), its controller is
// the one read and only that event counts as released this frame, so that
// a press and release polled together are seen one after the other.

#include <cstdint>

#include "client/ui/battle/BattleHud.h"
#include "platform/input/InputQueue.h"

namespace Client::Battle::View {

class QueueGamepad final : public IGamepadInput {
 public:
  // The queue is not owned and outlives this.
  explicit QueueGamepad(const Platform::Input::InputQueue& queue) : mQueue(&queue) {}

  // Axis values nearer to 0 than this read as 0.
  static constexpr float DEAD_ZONE = 0.15f;

  // The event read now (none: the frame's); not owned, lives while set.
  void SetEvent(const Platform::Input::InputEvent* event) { mEvent = event; }

  float GetAxis(const char* name) const override;
  bool GetButton(const char* name) const override;
  bool GetButtonUp(const char* name) const override;

  // The engine names as the platform's: false for a name of no axis or button.
  static bool AxisOf(const char* name, Platform::Input::ControllerAxis& axis);
  static bool ButtonOf(const char* name, Platform::Input::ControllerButton& button);

 private:
  int32_t Pad() const;
  const Platform::Input::InputQueue* mQueue;
  const Platform::Input::InputEvent* mEvent = nullptr;
  mutable int32_t mPad = -1;
};

}  // namespace Client::Battle::View

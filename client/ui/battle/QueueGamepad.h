#pragma once

// The named gamepad inputs of InputConstants over the platform's input
// queue: the first connected controller's sticks, trigger and buttons, and
// the buttons released during the queue's current frame. Unknown names
// read as centred and released, an axis inside the dead zone as centred.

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

  float GetAxis(const char* name) const override;
  bool GetButton(const char* name) const override;
  bool GetButtonUp(const char* name) const override;

  // The engine names as the platform's: false for a name of no axis or button.
  static bool AxisOf(const char* name, Platform::Input::ControllerAxis& axis);
  static bool ButtonOf(const char* name, Platform::Input::ControllerButton& button);

 private:
  int32_t Pad() const;
  const Platform::Input::InputQueue* mQueue;
  mutable int32_t mPad = -1;
};

}  // namespace Client::Battle::View

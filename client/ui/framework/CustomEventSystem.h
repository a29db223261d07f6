#pragma once

// The one gate between the platform's pointer input and the UI: input is
// off while a full-screen window animates or the tutorial asks for it; a
// press becomes a drag past the drag threshold. The event system behind it
// hit-tests the open windows front to back (sorting order, then the tree
// from its last child) through their canvas groups and sends presses,
// releases, clicks, drags and wheel steps to the elements' handlers.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "client/ui/framework/UIElement.h"
#include "client/ui/framework/UITime.h"
#include "platform/input/InputEvents.h"

namespace Client::UI {

class ArvWindowManager;
class CustomInput;

class CustomEventSystem final : public IUIUpdate {
 public:
  CustomEventSystem();
  ~CustomEventSystem() override;
  CustomEventSystem(const CustomEventSystem&) = delete;
  CustomEventSystem& operator=(const CustomEventSystem&) = delete;

  static constexpr int32_t baseTH = 6;
  static constexpr int32_t basePPI = 210;
  static constexpr int32_t NO_DRAG = 2147483647;

  static void Create();
  static void Destroy();
  static CustomEventSystem* Instance();

  static void SetInput(bool enable);
  static void SetInputTutorial(bool enable);
  static void UpdateInput();
  static bool IsInputBlocked();
  static void SetDrag(bool enable);
  static int32_t dragTH();
  static int32_t DragThreshold();
  // 6 x dpi / 210 in integers, at least 6.
  static int32_t ComputeDragThreshold(float dpi);

  // The virtual pointer of the gamepad-style input, or null without a
  // gate. Init switches the UI to it: presses and wheel steps happen where
  // it is, the left stick moves it, the right stick's y scrolls, controller
  // button A presses as the primary button, and the pointer window draws
  // it. Clear gives the platform's pointer back.
  static CustomInput* GetCustomInput();
  static void InitCustomInput();
  static void ClearCustomInput();
  bool customInputActive() const { return mCustomInputActive; }
  // The virtual pointer's frame: it follows the stick and sends the moves
  // and the smoothed scroll.
  void UIUpdate() override;

  // Whether the event system takes input now.
  bool enabled() const { return mEnabled; }

  // One platform event in screen pixels; false when the gate dropped it.
  bool Process(const Platform::Input::InputEvent& event);
  // The element a pointer at `screen` would hit, or null.
  UIElement* Raycast(Vec2 screen) const;
  // What lies under every window (the player base behind the lobby): a
  // root in the windows' canvas, hit where no window takes the pointer.
  // The function answers the root of the moment (null: none); none set,
  // nothing lies under the windows.
  static void SetUnderlay(std::function<UIElement*()> underlay);

 private:
  struct Pointer {
    PointerEventData data;
    UIElement* press = nullptr;
    UIElement* raw = nullptr;
    UIElement* drag = nullptr;
    bool eligibleForClick = false;
    bool inside = false;
    Vec2 pressScreen;
  };
  void Down(int32_t id, Vec2 at, int32_t button);
  void Move(int32_t id, Vec2 at);
  void Up(int32_t id, Vec2 at);
  void Wheel(Vec2 at, Vec2 steps);
  Vec2 ToCanvas(Vec2 screen) const;

  std::unique_ptr<CustomInput> mCustomInput;
  bool mCustomInputActive = false;
  float mAxisH = 0.0f, mAxisV = 0.0f, mAxisScroll = 0.0f;
  // Where the platform's mouse last was (the virtual pointer jumps there
  // when it moves).
  Vec2 mRealMouse;
  bool mInputBlockedTutorial = false;
  bool mInputBlocked = false;
  bool mEnabled = true;
  int32_t mDragThreshold = baseTH;
  Vec2 mMouse;
  std::map<int32_t, Pointer> mPointers;
  mutable std::vector<ArvBaseWindow*> mRaycastOrder;
};

}  // namespace Client::UI

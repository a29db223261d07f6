#pragma once

// The virtual pointer of the gamepad-style input: it jumps to the real
// mouse when that moves, and a stick ("allJaH", "allJaV") moves it at a
// speed scaled by the screen's density, kept on screen; a third axis
// ("allJa14") scrolls, smoothed. The pointer window draws it.

#include <cstdint>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UITime.h"
#include "platform/render/RenderTypes.h"

namespace Client::UI {

class CustomInput {
 public:
  explicit CustomInput(Vec2 mouse) : CurrentMousePosition(mouse), mLastMousePos(mouse) {}
  Vec2 CurrentMousePosition;
  float cursorSpeed = 5.0f;
  float scrollSpeed = 1.0f;
  float scrollLerpSpeed = 10.0f;
  bool mousePresent() const { return true; }
  Vec2 mousePosition() const { return CurrentMousePosition; }
  Vec2 mouseScrollDelta(Vec2 platformDelta) const { return Vec2{platformDelta.x, platformDelta.y + mScrollDelta * scrollSpeed}; }
  // One frame: the real mouse, the stick and the scroll axis.
  void Update(Vec2 mouse, float axisH, float axisV, float axisScroll);
  float scrollDelta() const { return mScrollDelta; }

 private:
  float mScrollDelta = 0.0f;
  Vec2 mLastMousePos;
};

class PointerWindow final : public ArvBaseWindow, public ArvWindowManager::IEventReciever, public IUIUpdate {
 public:
  PointerWindow();
  ~PointerWindow() override;
  // The virtual pointer it follows (the input gate's), or none.
  static CustomInput*& Input();
  UIElement* target = nullptr;
  void OnShow() override;
  void Hide(bool close, bool force) override;
  void UIUpdate() override;
  int32_t priority() const override { return 999999999; }
  void OnWindowAdd() override;
  void OnWindowRemove() override {}
};

}  // namespace Client::UI

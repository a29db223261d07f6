/*
 * Steers a virtual pointer with the stick and draws it as a cursor. The event system calls Update
 * each frame while the virtual pointer is on; PointerWindow reads the position through the shared
 * Input() slot, and while that is null it leaves the cursor where it was.
 */
#include "client/ui/framework/CustomInput.h"

#include <algorithm>
#include <cmath>

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UIScreen.h"

namespace Client::UI {

void CustomInput::Update(Vec2 mouse, float axisH, float axisV, float axisScroll) {
  const float dt = UITime::unscaledDeltaTime();
  // Only a platform mouse that moved takes over; one at rest would otherwise undo the stick's
  // movement every frame.
  if (!(mouse == mLastMousePos)) {
    CurrentMousePosition = mouse;
    mLastMousePos = mouse;
  }
  // Screen y runs down: a stick pushed up (negative V) moves the pointer up.
  Vec2 stick{axisH, axisV};
  const float sq = stick.x * stick.x + stick.y * stick.y;
  // Tilts up to 0.1 are ignored; a diagonal (1, 1) is shortened to length 1, so it is no faster
  // than a straight push.
  if (sq > 0.01f) {
    if (sq > 1.0f) stick = stick * (1.0f / std::sqrt(sq));
    const float k = dt * cursorSpeed * UIScreen::dpi();
    CurrentMousePosition = CurrentMousePosition + stick * k;
    CurrentMousePosition.x = std::clamp(CurrentMousePosition.x, 0.0f, static_cast<float>(UIScreen::width()));
    CurrentMousePosition.y = std::clamp(CurrentMousePosition.y, 0.0f, static_cast<float>(UIScreen::height()));
  }
  const float target = -axisScroll;
  // The clamp keeps a long frame from overshooting the target.
  mScrollDelta += (target - mScrollDelta) * std::clamp(dt * scrollLerpSpeed, 0.0f, 1.0f);
  if (std::fabs(mScrollDelta) < 0.1f) mScrollDelta = 0.0f;
}

CustomInput*& PointerWindow::Input() {
  static CustomInput* input = nullptr;
  return input;
}

PointerWindow::PointerWindow() : ArvBaseWindow("PointerWindow") {
  LayoutBinder layout(*this, "PointerWindow");
  target = &layout.Element("cursor");
}

PointerWindow::~PointerWindow() { UIUpdater::Remove(this); }

void PointerWindow::OnShow() {
  ArvBaseWindow::OnShow();
  if (windowManager != nullptr) windowManager->RegisterReciever(this);
  UIUpdater::Add(this);
}

void PointerWindow::Hide(bool close, bool force) {
  ArvBaseWindow::Hide(close, force);
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
  UIUpdater::Remove(this);
}

void PointerWindow::UIUpdate() {
  CustomInput* input = Input();
  if (input == nullptr) return;
  const Rect r = root().WorldRect();
  const Vec2 p = input->mousePosition();
  const float w = static_cast<float>(UIScreen::width());
  const float h = static_cast<float>(UIScreen::height());
  // On a screen 1920 wide, x 960 lands at half the root's width.
  target->anchoredPosition = Vec2{(p.x / w) * r.w, (p.y / h) * r.h};
}

void PointerWindow::OnWindowAdd() {
  if (windowManager != nullptr) windowManager->SwapIndex(windowManager->GetWindowIndex(this), windowManager->TotalWindows());
}

}  // namespace Client::UI

/*
 * Turns platform pointer events into calls on element handlers. Process passes events to Down,
 * Move, Up or Wheel; Down hit-tests with Raycast and keeps a Pointer record per id, which Move and
 * Up look up, so a pointer with no recorded press triggers no handler there. The single instance
 * sits behind Gate(), and Create must run before input can flow. While the virtual pointer is
 * active, UIUpdate feeds it through the same Move and Wheel. Blocking input for either reason
 * drops the records.
 */
#include "client/ui/framework/CustomEventSystem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomInput.h"
#include "client/ui/framework/ValueWidgets.h"

namespace Client::UI {

namespace {
std::unique_ptr<CustomEventSystem>& Gate() {
  static std::unique_ptr<CustomEventSystem> gate;
  return gate;
}
// Kept outside the gate, so an underlay set once outlives Destroy and can be set before Create.
std::function<UIElement*()>& Underlay() {
  static std::function<UIElement*()> underlay;
  return underlay;
}
// The threshold Create worked out, kept apart from the gate's current one so that SetDrag(true)
// can bring it back after NO_DRAG.
int32_t& StaticDragTH() {
  static int32_t th = CustomEventSystem::baseTH;
  return th;
}

bool Hittable(const UIElement& e, Vec2 p) {
  return e.raycastTarget && e.enabledGraphic && (e.hasImage || e.hasLabel || e.raycastTarget) && e.WorldRect().Contains(p);
}

// Front-most hit inside `e`: later children first, then `e` itself.
UIElement* HitIn(UIElement& e, Vec2 p) {
  if (!e.activeSelf) return nullptr;
  if (e.hasCanvasGroup && !e.canvasGroup.blocksRaycasts) return nullptr;
  // Outside a clipping view nothing of it is there to hit.
  if (e.clipChildren && !e.WorldRect().Contains(p)) return nullptr;
  const auto& c = e.children();
  // Children are tried without testing the parent's rectangle, so one that sticks out of a parent
  // that does not clip can still be hit.
  for (size_t i = c.size(); i-- > 0;) {
    if (UIElement* hit = HitIn(*c[i], p)) return hit;
  }
  return Hittable(e, p) ? &e : nullptr;
}

// The first element from `e` up with any handler.
UIElement* HandlerOf(UIElement* e) {
  for (UIElement* at = e; at != nullptr; at = at->parent()) {
    if (!at->handlers.empty()) return at;
  }
  return nullptr;
}
// Looked up apart from the press handler: a press on a button inside a draggable list keeps the
// button as press and the list as drag.
UIElement* DragHandlerOf(UIElement* e) {
  for (UIElement* at = e; at != nullptr; at = at->parent()) {
    for (IPointerHandler* h : at->handlers) {
      if (h->HandlesDrag()) return at;
    }
  }
  return nullptr;
}
UIElement* ScrollHandlerOf(UIElement* e) {
  for (UIElement* at = e; at != nullptr; at = at->parent()) {
    for (IPointerHandler* h : at->handlers) {
      if (h->HandlesScroll()) return at;
    }
  }
  return nullptr;
}
template <class F>
void Send(UIElement* e, F f) {
  if (e == nullptr) return;
  // A handler may remove itself: walk a copy.
  IPointerHandler* local[8];
  const size_t n = std::min<size_t>(e->handlers.size(), 8);
  std::copy_n(e->handlers.begin(), n, local);
  for (size_t i = 0; i < n; ++i) f(*local[i]);
}
bool IsUnder(const UIElement* e, const UIElement* ancestor) {
  for (const UIElement* at = e; at != nullptr; at = at->parent()) {
    if (at == ancestor) return true;
  }
  return false;
}
}  // namespace

void CustomEventSystem::Create() {
  if (Gate()) return;
  Gate().reset(new CustomEventSystem());
  StaticDragTH() = ComputeDragThreshold(UIScreen::dpi());
  Gate()->mDragThreshold = StaticDragTH();
}

CustomEventSystem::CustomEventSystem() : mCustomInput(std::make_unique<CustomInput>(Vec2{})) {}

CustomEventSystem::~CustomEventSystem() {
  UIUpdater::Remove(this);
  if (PointerWindow::Input() == mCustomInput.get()) PointerWindow::Input() = nullptr;
}

void CustomEventSystem::Destroy() { Gate().reset(); }

CustomInput* CustomEventSystem::GetCustomInput() { return Gate() ? Gate()->mCustomInput.get() : nullptr; }

void CustomEventSystem::InitCustomInput() {
  CustomEventSystem* g = Instance();
  if (g == nullptr || g->mCustomInputActive) return;
  g->mCustomInputActive = true;
  g->mRealMouse = g->mMouse;
  *g->mCustomInput = CustomInput(g->mMouse);
  PointerWindow::Input() = g->mCustomInput.get();
  UIUpdater::Add(g);
}

void CustomEventSystem::ClearCustomInput() {
  CustomEventSystem* g = Instance();
  if (g == nullptr || !g->mCustomInputActive) return;
  g->mCustomInputActive = false;
  // A stick still held when the mode ends would otherwise keep moving the pointer after the next
  // InitCustomInput, since only new axis events change these values.
  g->mAxisH = g->mAxisV = g->mAxisScroll = 0.0f;
  if (PointerWindow::Input() == g->mCustomInput.get()) PointerWindow::Input() = nullptr;
  UIUpdater::Remove(g);
}

void CustomEventSystem::UIUpdate() {
  if (!mCustomInputActive) return;
  const Vec2 before = mCustomInput->mousePosition();
  mCustomInput->Update(mRealMouse, mAxisH, mAxisV, mAxisScroll);
  const Vec2 at = mCustomInput->mousePosition();
  // The virtual pointer keeps following the stick while input is off; only the events are held
  // back.
  if (!mEnabled) return;
  if (!(at == before)) Move(-1, at);
  const Vec2 scroll = mCustomInput->mouseScrollDelta(Vec2{});
  if (scroll.y != 0.0f) Wheel(at, scroll);
}
CustomEventSystem* CustomEventSystem::Instance() { return Gate().get(); }

int32_t CustomEventSystem::ComputeDragThreshold(float dpi) {
  // The range test also turns NaN into 0 and keeps the cast and the product within int32. With 420
  // dpi, 6 * 420 / 210 gives 12; 300 gives 8 after truncation; 96 gives 2, raised to 6.
  const int32_t ppi = dpi > 0.0f && dpi < 1.0e6f ? static_cast<int32_t>(dpi) : 0;
  const int32_t th = baseTH * ppi / basePPI;
  return th < baseTH ? baseTH : th;
}

void CustomEventSystem::SetInput(bool enable) {
  if (!Gate()) return;
  Gate()->mInputBlocked = !enable;
  UpdateInput();
}

void CustomEventSystem::SetInputTutorial(bool enable) {
  if (!Gate()) return;
  Gate()->mInputBlockedTutorial = !enable;
  UpdateInput();
}

void CustomEventSystem::UpdateInput() {
  if (!Gate()) return;
  CustomEventSystem& g = *Gate();
  const bool enable = !g.mInputBlocked && !g.mInputBlockedTutorial;
  // Presses in progress are forgotten: a release that comes after input is back on finds no
  // record, so it cannot click anything.
  if (g.mEnabled && !enable) g.mPointers.clear();
  g.mEnabled = enable;
}

// Without a gate input counts as blocked; a tutorial block alone is not reported here.
bool CustomEventSystem::IsInputBlocked() { return !Gate() || Gate()->mInputBlocked; }

void CustomEventSystem::SetDrag(bool enable) {
  if (!Gate()) return;
  Gate()->mDragThreshold = enable ? StaticDragTH() : NO_DRAG;
}

int32_t CustomEventSystem::dragTH() { return StaticDragTH(); }
int32_t CustomEventSystem::DragThreshold() { return Gate() ? Gate()->mDragThreshold : StaticDragTH(); }

Vec2 CustomEventSystem::ToCanvas(Vec2 screen) const {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return screen;
  const float k = m->canvasScaler().ScaleFactor();
  // At scale 2, screen point (200, 100) becomes (100, 50); a scale of zero or below leaves it as
  // it is.
  return k > 0.0f ? Vec2{screen.x / k, screen.y / k} : screen;
}

UIElement* CustomEventSystem::Raycast(Vec2 screen) const {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  // This closes off everything, the underlay included.
  if (m->rootCanvas().hasCanvasGroup && !m->rootCanvas().canvasGroup.blocksRaycasts) return nullptr;
  const Vec2 p = ToCanvas(screen);
  // Front to back: the highest sorting order first; equal orders keep the
  // later window in front.
  // The scratch list keeps its room and the few windows are sorted in
  // place: a hit test allocates nothing once warm.
  std::vector<ArvBaseWindow*>& order = mRaycastOrder;
  order.assign(m->OpenedWindows().begin(), m->OpenedWindows().end());
  // An insertion sort, stable because only a strictly lower order moves forward. Orders A 0, B 5,
  // C 0 become A, C, B, and the scan from the end tries B, C, A.
  for (size_t i = 1; i < order.size(); ++i) {
    ArvBaseWindow* w = order[i];
    size_t j = i;
    for (; j > 0 && w->root().sortingOrder < order[j - 1]->root().sortingOrder; --j) order[j] = order[j - 1];
    order[j] = w;
  }
  for (size_t i = order.size(); i-- > 0;) {
    ArvBaseWindow* w = order[i];
    if (!w->raycaster) continue;
    // A filter of 0 makes the window transparent to the pointer; 1 lets its root catch what none
    // of its elements took; with other values a miss goes on to the window behind.
    const int32_t filter = w->RaycastFilter(p);
    if (filter == 0) continue;
    if (UIElement* hit = HitIn(w->root(), p)) return hit;
    if (filter == 1) return &w->root();
  }
  if (const auto& underlay = Underlay()) {
    if (UIElement* root = underlay()) return HitIn(*root, p);
  }
  return nullptr;
}

void CustomEventSystem::SetUnderlay(std::function<UIElement*()> underlay) { Underlay() = std::move(underlay); }

bool CustomEventSystem::Process(const Platform::Input::InputEvent& event) {
  using Platform::Input::InputEventType;
  if (!mEnabled) return false;
  Vec2 at{event.X, event.Y};
  if (mCustomInputActive) {
    switch (event.Type) {
      case InputEventType::PointerMove:
        mRealMouse = at;
        break;
      case InputEventType::PointerDown:
      case InputEventType::PointerUp:
        // Presses happen where the virtual pointer is.
        at = mCustomInput->mousePosition();
        break;
      case InputEventType::ControllerAxis:
        if (event.PadAxis == Platform::Input::ControllerAxis::LeftX) mAxisH = event.Value;
        else if (event.PadAxis == Platform::Input::ControllerAxis::LeftY) mAxisV = event.Value;
        else if (event.PadAxis == Platform::Input::ControllerAxis::RightY) mAxisScroll = event.Value;
        else return false;
        return true;
      case InputEventType::ControllerButtonDown:
      case InputEventType::ControllerButtonUp:
        if (event.PadButton != Platform::Input::ControllerButton::A) return false;
        if (event.Type == InputEventType::ControllerButtonDown) {
          // Id -1 is the one UIUpdate moves, so holding A while pushing the stick drags.
          Down(-1, mCustomInput->mousePosition(), 0);
        } else {
          Up(-1, mCustomInput->mousePosition());
        }
        return true;
      default:
        break;
    }
  }
  const int32_t button = event.Button == Platform::Input::MouseButton::Right    ? 1
                         : event.Button == Platform::Input::MouseButton::Middle ? 2
                                                                                : 0;
  switch (event.Type) {
    case InputEventType::PointerDown:
      Down(event.Id, at, button);
      return true;
    case InputEventType::PointerMove:
      Move(event.Id, at);
      return true;
    case InputEventType::PointerUp:
      Up(event.Id, at);
      return true;
    case InputEventType::Wheel:
      // For a wheel event `at` holds the scroll steps, so the position comes from the pointer last
      // seen.
      Wheel(mCustomInputActive ? mCustomInput->mousePosition() : mMouse, at);
      return true;
    case InputEventType::TextInput:
      if (ArvInputFieldWidget* input = ArvInputFieldWidget::Focused()) input->Type(std::string_view(event.Text, strnlen(event.Text, sizeof(event.Text))));
      return true;
    case InputEventType::KeyDown:
      if (event.KeyCode == Platform::Input::Key::Backspace) {
        if (ArvInputFieldWidget* input = ArvInputFieldWidget::Focused()) input->Backspace();
      }
      return true;
    default:
      return false;
  }
}

void CustomEventSystem::Down(int32_t id, Vec2 at, int32_t button) {
  mMouse = at;
  Pointer& p = mPointers[id];
  p = Pointer{};
  p.data.pointerId = id;
  p.data.button = button;
  p.data.position = ToCanvas(at);
  p.data.pressPosition = p.data.position;
  p.pressScreen = at;
  p.raw = Raycast(at);
  p.press = HandlerOf(p.raw);
  p.drag = DragHandlerOf(p.raw);
  p.eligibleForClick = true;
  p.inside = p.press != nullptr;
  p.data.pointerPress = p.press;
  if (p.press != nullptr) {
    Send(p.press, [&](IPointerHandler& h) { h.OnPointerEnter(p.data); });
    Send(p.press, [&](IPointerHandler& h) { h.OnPointerDown(p.data); });
  }
}

void CustomEventSystem::Move(int32_t id, Vec2 at) {
  mMouse = at;
  auto it = mPointers.find(id);
  if (it == mPointers.end()) return;
  Pointer& p = it->second;
  const Vec2 canvasAt = ToCanvas(at);
  p.data.delta = canvasAt - p.data.position;
  p.data.position = canvasAt;
  if (p.press != nullptr) {
    UIElement* over = Raycast(at);
    // An element inside the pressed one still counts as inside, so moving over a button's label
    // sends no exit.
    const bool inside = over != nullptr && IsUnder(over, p.press);
    if (inside != p.inside) {
      p.inside = inside;
      if (inside) {
        Send(p.press, [&](IPointerHandler& h) { h.OnPointerEnter(p.data); });
      } else {
        Send(p.press, [&](IPointerHandler& h) { h.OnPointerExit(p.data); });
      }
    }
  }
  if (p.drag == nullptr) return;
  if (!p.data.dragging) {
    // The threshold is in screen pixels.
    const Vec2 screenMoved = at - p.pressScreen;
    const float threshold = static_cast<float>(mDragThreshold);
    // Squares are compared, as floats because NO_DRAG squared would overflow int32. At threshold 6
    // a move of (3, 4) gives 25 < 36 and waits; (4, 5) gives 41 and starts the drag.
    if (screenMoved.x * screenMoved.x + screenMoved.y * screenMoved.y < threshold * threshold) return;
    p.data.dragging = true;
    Send(p.drag, [&](IPointerHandler& h) { h.OnBeginDrag(p.data); });
    // The drag belongs to another element, such as a list around the pressed button: the button is
    // released now and gets no click. When one element handles both, it keeps the press and can
    // still be clicked on release.
    if (p.press != nullptr && p.press != p.drag) {
      Send(p.press, [&](IPointerHandler& h) { h.OnPointerUp(p.data); });
      p.eligibleForClick = false;
      p.press = nullptr;
      p.data.pointerPress = nullptr;
    }
  }
  Send(p.drag, [&](IPointerHandler& h) { h.OnDrag(p.data); });
}

void CustomEventSystem::Up(int32_t id, Vec2 at) {
  mMouse = at;
  auto it = mPointers.find(id);
  if (it == mPointers.end()) return;
  // Copied and erased before any handler runs, so a handler that switches input off, which clears
  // mPointers, leaves this release intact.
  Pointer p = it->second;
  mPointers.erase(it);
  p.data.position = ToCanvas(at);
  if (p.press != nullptr) {
    Send(p.press, [&](IPointerHandler& h) { h.OnPointerUp(p.data); });
    UIElement* over = HandlerOf(Raycast(at));
    // A click needs the release to resolve to the very element that was pressed; a nested element
    // with its own handlers takes it away, even though Move counts that as inside.
    if (p.eligibleForClick && over == p.press) {
      Send(p.press, [&](IPointerHandler& h) { h.OnPointerClick(p.data); });
    }
    if (p.inside) Send(p.press, [&](IPointerHandler& h) { h.OnPointerExit(p.data); });
  }
  // Comes last, after release, click and exit; after a handover in Move p.press is null and this
  // is the only call.
  if (p.drag != nullptr && p.data.dragging) Send(p.drag, [&](IPointerHandler& h) { h.OnEndDrag(p.data); });
}

void CustomEventSystem::Wheel(Vec2 at, Vec2 steps) {
  UIElement* target = ScrollHandlerOf(Raycast(at));
  if (target == nullptr) return;
  PointerEventData data;
  data.position = ToCanvas(at);
  data.scrollDelta = steps;
  Send(target, [&](IPointerHandler& h) { h.OnScroll(data); });
}

}  // namespace Client::UI

#include "client/ui/framework/WaitingSpinnerWindow.h"

#include "client/ui/framework/AnimationPresets.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"

namespace Client::UI {

namespace {
AnimationPresetUI& SpinPreset() {
  static AnimationPresetUI preset = [] {
    AnimationPresetUI p;
    p.animateRotation = true;
    p.rotationCurve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    p.angle = Vec2{0.0f, 360.0f};
    return p;
  }();
  return preset;
}
}  // namespace

WaitingSpinnerWindow::WaitingSpinnerWindow() : ArvBaseWindow("WaitingSpinnerWindow") {
  root().SetStretch();
  UIElement& shade = root().AddChild("shade");
  shade.SetStretch();
  shade.hasImage = true;
  shade.color = Color{0, 0, 0, 96};
  shade.raycastTarget = true;
  UIElement& spinner = UITemplates::Image(root(), "spinner", Vec2{0.5f, 0.5f}, Vec2{160.0f, 160.0f}, UIColors::yellow);
  spinner.raycastTarget = false;
  // The show state turns the wheel once in its second.
  AnimationMachine& m = Machine();
  m.unscaled = true;
  AnimationMachine::State s;
  s.stateTag = AnimationMachineStateTag::OnShow;
  s.duration = 1.0f;
  AnimationMachine::Track t;
  t.preset = &SpinPreset();
  s.tracks.push_back(t);
  AnimationMachine::Binding b;
  b.Set(&spinner, AnimationMachine::Binding::Type::RectTransform);
  s.bindings.push_back(b);
  m.states.push_back(std::move(s));
}

WaitingSpinnerWindow::~WaitingSpinnerWindow() { UIUpdater::Remove(this); }

WaitingSpinnerWindow* WaitingSpinnerWindow::OpenSpinner() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  if (auto* open = m->SearchWindow<WaitingSpinnerWindow>(WindowList::WaitingSpinnerWindow)) {
    open->Clear();
    return open;
  }
  return m->Open<WaitingSpinnerWindow>(WindowList::WaitingSpinnerWindow);
}

void WaitingSpinnerWindow::OpenSpinnerAndClose() {
  if (WaitingSpinnerWindow* s = OpenSpinner()) s->Close();
}

void WaitingSpinnerWindow::CloseSpinner() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  if (auto* open = m->SearchWindow<WaitingSpinnerWindow>(WindowList::WaitingSpinnerWindow)) open->Close();
}

void WaitingSpinnerWindow::Clear() {
  if (animationMachine) animationMachine->PlayByTag(AnimationMachineStateTag::OnShow, 0.0f);
  mMarkAsClosed = false;
  mCurrentTtl = 0.0f;
}

void WaitingSpinnerWindow::OnShow() {
  ArvBaseWindow::OnShow();
  UIUpdater::Add(this);
  if (windowManager != nullptr) windowManager->RegisterReciever(this);
}

void WaitingSpinnerWindow::Hide(bool close, bool force) {
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
  ArvBaseWindow::Hide(close, force);
}

void WaitingSpinnerWindow::OnHide() {
  ArvBaseWindow::OnHide();
  UIUpdater::Remove(this);
  mCurrentTtl = 0.0f;
  mMarkAsClosed = false;
}

void WaitingSpinnerWindow::UIUpdate() {
  mCurrentTtl += UITime::unscaledDeltaTime();
  if (mCurrentTtl >= ttl && mMarkAsClosed) {
    UIUpdater::Remove(this);
    if (windowManager != nullptr) windowManager->Close(this, false);
  }
}

void WaitingSpinnerWindow::OnWindowAdd() {
  if (windowManager != nullptr) windowManager->SwapIndex(windowManager->GetWindowIndex(this), windowManager->TotalWindows());
}

}  // namespace Client::UI

#include "client/ui/framework/ServiceWindows.h"

#include <cmath>

#include "client/ui/framework/AnimationPresets.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "core/NumberText.h"

namespace Client::UI {

namespace {
AnimationPresetUI& HoldPreset() {
  static AnimationPresetUI preset = [] {
    AnimationPresetUI p;
    p.animateScale = true;
    p.scaleCurve = AnimationCurve::Constant(1.0f);
    return p;
  }();
  return preset;
}
void AddState(ArvBaseWindow& w, UIElement& target, int32_t tag, float seconds) {
  AnimationMachine::State s;
  s.stateTag = tag;
  s.duration = seconds;
  AnimationMachine::Track t;
  t.preset = &HoldPreset();
  s.tracks.push_back(t);
  AnimationMachine::Binding b;
  b.Set(&target, AnimationMachine::Binding::Type::RectTransform);
  s.bindings.push_back(b);
  w.Machine().states.push_back(std::move(s));
}
}  // namespace

CountdownWindow::CountdownWindow() : ArvBaseWindow("Countdown") {
  root().SetStretch();
  UIElement& back = root().AddChild("back");
  back.SetStretch();
  back.hasImage = true;
  back.color = Color{0, 0, 0, 128};
  backCanvasGroup = &back;
  secondsLabel = &UITemplates::Label(root(), "seconds", Vec2{0.5f, 0.5f}, Vec2{300.0f, 200.0f}, 120);
  AddState(*this, *secondsLabel, AnimationMachineStateTag::OnSelect, 0.5f);
}

CountdownWindow::~CountdownWindow() { UIUpdater::Remove(this); }

CountdownWindow* CountdownWindow::Show(float remainingSeconds, std::function<void()> completeCallback) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  CountdownWindow* w = m->OpenExclusive<CountdownWindow>(WindowList::Countdown);
  if (w == nullptr) return nullptr;
  w->mCompleteCallback = std::move(completeCallback);
  w->mRemainingSeconds = remainingSeconds;
  return w;
}

CountdownWindow* CountdownWindow::ShowAfterPause(float remainingSeconds, std::function<void()> completeCallback) {
  CountdownWindow* w = Show(remainingSeconds, std::move(completeCallback));
  if (w != nullptr) {
    HelperExtension::SetVisible(*w->backCanvasGroup, true);
    w->mShowGameOver = false;
  }
  return w;
}

void CountdownWindow::Hide() {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::Countdown, false);
}

void CountdownWindow::OnShow() {
  ArvBaseWindow::OnShow();
  mRemainingSeconds = defaultRemainingSeconds;
  UIUpdater::Add(this);
  HelperExtension::SetVisible(*backCanvasGroup, false);
  mShowGameOver = true;
}

void CountdownWindow::UIUpdate() {
  const float before = mRemainingSeconds;
  mRemainingSeconds -= UITime::deltaTime();
  if (std::floor(before) != std::floor(mRemainingSeconds)) Switch();
}

void CountdownWindow::Switch() {
  if (mRemainingSeconds > 0.0f) {
    if (animationMachine) animationMachine->PlayByTag(AnimationMachineStateTag::OnSelect, 0.0f);
    HelperExtension::SetText(secondsLabel, Shared::Numeric::ToGeneral(mRemainingSeconds));
    return;
  }
  UIUpdater::Remove(this);
  if (mShowGameOver && windowManager != nullptr) windowManager->OpenExclusive<ArvBaseWindow>(WindowList::GameOverPopup);
  Hide();
}

void CountdownWindow::OnHide() {
  std::function<void()> callback = std::move(mCompleteCallback);
  mCompleteCallback = nullptr;
  UIUpdater::Remove(this);
  if (animationMachine) animationMachine->Stop();
  ArvBaseWindow::OnHide();
  if (callback) callback();
}

InfoPanelWindow::InfoPanelWindow() : ArvBaseWindow("InfoPanelWindow") {
  UIElement& panel = root();
  panel.SetFixed(Vec2{0.5f, 0.15f}, Vec2{1000.0f, 120.0f});
  panel.hasImage = true;
  panel.color = UIColors::darkB;
  hintLabel = &UITemplates::Label(panel, "hint", Vec2{0.5f, 0.5f}, Vec2{960.0f, 100.0f}, 30);
  AddState(*this, panel, AnimationMachineStateTag::OnShow, SHOW_SECONDS);
}

void InfoPanelWindow::Awake() {
  ArvBaseWindow::Awake();
  animationMachine->OnStateFinished.Add([this](int32_t tag) {
    if (tag == AnimationMachineStateTag::OnShow && animationMachine->CurrentState() == nullptr && !mIsClosing &&
        windowManager != nullptr) {
      windowManager->Close(this, false);
    }
  });
}

InfoPanelWindow* InfoPanelWindow::GetWindow() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  InfoPanelWindow* w = m->OpenExclusive<InfoPanelWindow>(WindowList::InfoPanelWindow);
  if (w == nullptr) return nullptr;
  w->animationMachine->PlayByTag(AnimationMachineStateTag::OnShow, 0.0f);
  m->SwapIndex(m->GetWindowIndex(w), m->TotalWindows());
  return w;
}

void InfoPanelWindow::ShowMessage(const std::string& text) {
  if (InfoPanelWindow* w = GetWindow()) HelperExtension::SetText(w->hintLabel, text);
}

void InfoPanelWindow::ShowMessage(const std::string& pattern, float a, float b, float c) {
  std::string text = pattern;
  const float values[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    const std::string mark = "{" + std::to_string(i) + "}";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      const std::string v = Shared::Numeric::ToGeneral(values[i]);
      text.replace(at, mark.size(), v);
      at += v.size();
    }
  }
  ShowMessage(text);
}

void InfoPanelWindow::OnShow() {
  ArvBaseWindow::OnShow();
  if (windowManager != nullptr) windowManager->RegisterReciever(this);
}

void InfoPanelWindow::Hide(bool close, bool force) {
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
  ArvBaseWindow::Hide(close, force);
}

void InfoPanelWindow::OnWindowAdd() {
  if (windowManager != nullptr) windowManager->SwapIndex(windowManager->GetWindowIndex(this), windowManager->TotalWindows());
}

}  // namespace Client::UI

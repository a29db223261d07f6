/*
 * Drives a per-frame countdown and a self-closing message panel, both opened by window id through
 * the window manager. Opening runs OnShow, which restores defaults, and the static openers then
 * write the caller's settings over them. The countdown ticks in UIUpdate and hands over to Switch
 * at each whole-second boundary, until time runs out and it closes. The panel depends on its
 * animation machine instead: the end of the show state closes it.
 */
#include "client/ui/framework/ServiceWindows.h"

#include <cmath>

#include "client/ui/framework/AnimationPresets.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "core/NumberText.h"

namespace Client::UI {

CountdownWindow::CountdownWindow() : ArvBaseWindow("Countdown") {
  LayoutBinder layout(*this, "Countdown");
  backCanvasGroup = &layout.Element("back");
  secondsLabel = &layout.Element("seconds");
}

// The updater was given this pointer in OnShow, so it must drop it even if the window dies without
// OnHide.
CountdownWindow::~CountdownWindow() { UIUpdater::Remove(this); }

CountdownWindow* CountdownWindow::Show(float remainingSeconds, std::function<void()> completeCallback) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  CountdownWindow* w = m->OpenExclusive<CountdownWindow>(WindowList::Countdown);
  if (w == nullptr) return nullptr;
  // Set after the open, because OnShow resets mRemainingSeconds to defaultRemainingSeconds and
  // would overwrite an earlier value.
  w->mCompleteCallback = std::move(completeCallback);
  w->mRemainingSeconds = remainingSeconds;
  return w;
}

// Reverses two defaults of OnShow: the back element becomes visible and the end of the count opens
// no game-over popup.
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
  // Floor makes the last step work: 0.01 to -0.01 goes from 0 to -1 and calls Switch, while
  // truncation would give 0 both times. A frame from 2.99 to 2.97 stays at 2 and changes nothing.
  if (std::floor(before) != std::floor(mRemainingSeconds)) Switch();
}

void CountdownWindow::Switch() {
  if (mRemainingSeconds > 0.0f) {
    if (animationMachine) animationMachine->PlayByTag(AnimationMachineStateTag::OnSelect, 0.0f);
    HelperExtension::SetText(secondsLabel, Shared::Numeric::ToGeneral(mRemainingSeconds));
    return;
  }
  // Hide does nothing without a manager, so ticking is stopped here first.
  UIUpdater::Remove(this);
  if (mShowGameOver && windowManager != nullptr) windowManager->OpenExclusive<ArvBaseWindow>(WindowList::GameOverPopup);
  Hide();
}

void CountdownWindow::OnHide() {
  // The callback is taken out before it runs, so it fires once per Show and may itself start a new
  // countdown without having its new callback cleared. It runs on an early close too, not just at
  // zero.
  std::function<void()> callback = std::move(mCompleteCallback);
  mCompleteCallback = nullptr;
  UIUpdater::Remove(this);
  if (animationMachine) animationMachine->Stop();
  ArvBaseWindow::OnHide();
  if (callback) callback();
}

InfoPanelWindow::InfoPanelWindow() : ArvBaseWindow("InfoPanelWindow") {
  LayoutBinder layout(*this, "InfoPanelWindow");
  hintLabel = &layout.Element("hint");
  // The layout's show state closes the panel when it runs out; a layout
  // without one would leave the message up for good.
  if (!Machine().HasState(AnimationMachineStateTag::OnShow)) {
    AnimationMachine::State s;
    s.stateTag = AnimationMachineStateTag::OnShow;
    s.duration = SHOW_SECONDS;
    Machine().states.push_back(std::move(s));
  }
}

void InfoPanelWindow::Awake() {
  ArvBaseWindow::Awake();
  animationMachine->OnStateFinished.Add([this](int32_t tag) {
    // A current state means another animation has followed, so the panel stays open. mIsClosing
    // prevents a second close.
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
  // The panel closes through the end of this state, so it is played for every request.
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
      // Continues behind the inserted number. With "{0} {0}" and 2.5, the mark at 0 is replaced
      // and the search resumes at 3.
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
  // Undoes the registration of OnShow first, so OnWindowAdd no longer reorders a panel that is
  // going away.
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
  ArvBaseWindow::Hide(close, force);
}

void InfoPanelWindow::OnWindowAdd() {
  // A newly added window would cover the panel, so it is moved back to the end of the order.
  if (windowManager != nullptr) windowManager->SwapIndex(windowManager->GetWindowIndex(this), windowManager->TotalWindows());
}

}  // namespace Client::UI

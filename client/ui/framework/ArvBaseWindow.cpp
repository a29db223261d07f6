/*
 * Carries a window through its life: built hidden, wired in Awake, then shown, hidden and
 * released. Showing and hiding play the machine's OnShow and OnHide states if it has them, and the
 * finish event completes the work. A hide therefore ends in OnHide either at once or when its
 * animation is over, and a closing window is handed to the manager there. While a fullscreen
 * window animates, it holds one share of the manager's animation count.
 */
#include "client/ui/framework/ArvBaseWindow.h"

#include "client/app/hooks/Texts.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/TopPanelWindow.h"

namespace Client::UI {

ArvBaseWindow::ArvBaseWindow(std::string rootName)
    : mRoot(std::make_unique<UIElement>(std::move(rootName))), mTextsGeneration(Client::Hooks::TextsGeneration()) {
  mRoot->hasCanvas = true;
  HelperExtension::SetVisible(*mRoot, false);
}

ArvBaseWindow::~ArvBaseWindow() {
  // The handler captures this window, so it is removed before the members go. An id of 0 means
  // that Awake never subscribed.
  if (animationMachine && mFinishSubscription != 0) animationMachine->OnStateFinished.Remove(mFinishSubscription);
  // Widgets may point into the tree: they go first.
  mWidgets.clear();
  mOwned.clear();
}

AnimationMachine& ArvBaseWindow::Machine() {
  if (!animationMachine) animationMachine = std::make_unique<AnimationMachine>();
  return *animationMachine;
}

// The root answers with the window's own machine, which is null until Machine() has created it.
// Other elements are searched in order of registration, so the first entry for an element wins.
AnimationMachine* ArvBaseWindow::MachineOf(const UIElement& element) {
  if (&element == mRoot.get()) return animationMachine.get();
  for (const auto& [e, m] : mElementMachines) {
    if (e == &element) return m;
  }
  return nullptr;
}

ArvAbstractScroll* ArvBaseWindow::ListOf(const UIElement& element) const {
  for (const auto& [e, l] : mLists) {
    if (e == &element) return l;
  }
  return nullptr;
}

// Only addresses are kept: the element and the machine must live as long as lookups are made.
void ArvBaseWindow::SetMachineOf(const UIElement& element, AnimationMachine& machine) {
  mElementMachines.emplace_back(&element, &machine);
}

void ArvBaseWindow::SetListOf(const UIElement& element, ArvAbstractScroll& list) { mLists.emplace_back(&element, &list); }

void ArvBaseWindow::Awake() {
  if (topPanel != nullptr) topPanel->BindBack([this] { OnCloseClick(); });
  // Only a machine that already exists is subscribed to, so Machine() has to be called before
  // Awake for finished states to reach the window.
  if (animationMachine) {
    mFinishSubscription = animationMachine->OnStateFinished.Add([this](int32_t tag) { OnAnimationFinish(tag); });
  }
}

void ArvBaseWindow::OnRetain() {
  for (ArvWindowNestedWidget* w : nestedWidgets) w->OnWindowRetain();
  if (topPanel != nullptr) topPanel->Init(this);
}

void ArvBaseWindow::OnRelease() {
  // A state that never reported its end gives its share back here.
  DropAnimation();
  for (ArvWindowNestedWidget* w : nestedWidgets) w->OnWindowRelease();
}

void ArvBaseWindow::HoldAnimation() {
  // A window holds at most one share. When a hide interrupts a show, the second call changes
  // nothing and a single drop settles both.
  if (!IsFullscreen() || windowManager == nullptr || mHeldAnimations > 0) return;
  mHeldAnimations = 1;
  windowManager->SetCurrentAnimationsCount(windowManager->CurrentAnimationsCount() + 1);
}

void ArvBaseWindow::DropAnimation() {
  if (mHeldAnimations == 0 || windowManager == nullptr) return;
  // Cleared before the manager is called, so a repeated drop cannot take the count down twice.
  mHeldAnimations = 0;
  windowManager->SetCurrentAnimationsCount(windowManager->CurrentAnimationsCount() - 1);
}

void ArvBaseWindow::RefreshTexts() {
  mTextsGeneration = Client::Hooks::TextsGeneration();
  HelperExtension::RefreshTerms(*mRoot);
  OnLanguageChanged();
}

void ArvBaseWindow::OnShow() {
  // Shown again after the language changed: its layout's texts too.
  if (mTextsGeneration != Client::Hooks::TextsGeneration()) {
    mTextsGeneration = Client::Hooks::TextsGeneration();
    HelperExtension::RefreshTerms(*mRoot);
  }
  mIsClosing = false;
  HelperExtension::SetVisible(*mRoot, true);
  ProcessBehaviours(true);
  raycaster = true;
  if (animationMachine && animationMachine->HasState(AnimationMachineStateTag::OnShow)) {
    animationMachine->PlayByTag(AnimationMachineStateTag::OnShow, 0.0f);
    // A show state of no length has already ended.
    const AnimationMachine::State* s = animationMachine->CurrentState();
    // Holding for a state that has already finished would keep the count raised until OnRelease,
    // since no further finish would drop it.
    if (s != nullptr && s->stateTag == AnimationMachineStateTag::OnShow) HoldAnimation();
  }
  for (ArvWindowNestedWidget* w : nestedWidgets) w->OnWindowShow();
}

void ArvBaseWindow::Hide(bool close, bool force) {
  // A repeated close is ignored, but a close after a plain hide still goes through.
  if (mIsClosing && close) return;
  mIsClosing = close;
  // The animation is skipped when forced, when a closing window is already invisible, or when
  // there is no OnHide state to play.
  const bool immediate = force || (close && !IsShown()) || !animationMachine ||
                         !animationMachine->HasState(AnimationMachineStateTag::OnHide);
  if (immediate) {
    // Read before Stop, which may clear the current state.
    const bool hiding = animationMachine && animationMachine->CurrentState() != nullptr &&
                        animationMachine->CurrentState()->stateTag == AnimationMachineStateTag::OnHide;
    if (animationMachine && animationMachine->enabled()) animationMachine->Stop();
    // A stopped hide state has already run OnHide through its finish.
    if (!hiding || IsShown()) OnHide();
    return;
  }
  animationMachine->PlayByTag(AnimationMachineStateTag::OnHide, 0.0f);
  const AnimationMachine::State* s = animationMachine->CurrentState();
  if (s != nullptr && s->stateTag == AnimationMachineStateTag::OnHide) HoldAnimation();
}

void ArvBaseWindow::OnHide() {
  HelperExtension::SetVisible(*mRoot, false);
  ProcessBehaviours(false);
  raycaster = false;
  // The nested widgets are told after this call, so ProcessClose must leave the window alive.
  if (mIsClosing && windowManager != nullptr) windowManager->ProcessClose(this);
  for (ArvWindowNestedWidget* w : nestedWidgets) w->OnWindowHide();
}

int32_t ArvBaseWindow::RaycastFilter(Vec2) { return -1; }

// Without a canvas group there is no alpha to read, and the window counts as shown.
bool ArvBaseWindow::IsShown() const { return mRoot->hasCanvasGroup ? mRoot->canvasGroup.alpha > 0.0f : true; }

void ArvBaseWindow::OnCloseClick() {
  if (windowManager != nullptr) windowManager->Close(this, false);
}

void ArvBaseWindow::ProcessBehaviours(bool enable) {
  for (UIElement* e : behaviours) e->activeSelf = enable;
}

void ArvBaseWindow::OnAnimationFinish(int32_t stateTag) {
  if (stateTag == AnimationMachineStateTag::OnShow) {
    DropAnimation();
  } else if (stateTag == AnimationMachineStateTag::OnHide) {
    // The share is dropped after OnHide, so the manager still counts the animation while it
    // processes the close. If the window was released meanwhile, the drop does nothing.
    OnHide();
    DropAnimation();
  }
}

void ArvExtendedWindow::Awake() {
  ArvBaseWindow::Awake();
  for (const LocalizedLabel& l : localizedLabels) HelperExtension::SetTerm(l.label, l.key);
}

void EmptyAnimatedWindow::Awake() {
  ArvBaseWindow::Awake();
  if (animationMachine) animationMachine->OnStateFinished.Add([this](int32_t tag) { OnStateFinish(tag); });
}

void EmptyAnimatedWindow::OnShow() {
  ArvBaseWindow::OnShow();
  for (const LocalizedLabel& l : localizedLabels) HelperExtension::SetTerm(l.label, l.key);
}

void EmptyAnimatedWindow::OnStateFinish(int32_t tag) {
  // Closes the window by itself once its show animation is over. A current state means that
  // something else is already playing, and a window already closing is not closed again.
  if (tag == AnimationMachineStateTag::OnShow && animationMachine->CurrentState() == nullptr &&
      ArvWindowManager::Instance() != nullptr && !mIsClosing) {
    ArvWindowManager::Instance()->Close(this, false);
  }
}

}  // namespace Client::UI

/*
 * Builds small battle windows from named layouts and drives them by animation ends, clicks and a
 * timer. Constructors look up the parts, Awake connects the callbacks, and Initialize, OnRetain or
 * OnShow sets up a new showing. The script windows close themselves through the window manager,
 * guarded by mIsClosing so that a close under way is not started again. Parts missing from a
 * layout stay null and are tested before use.
 */
#include "client/ui/battle/SmallBattleWindows.h"

#include "client/ui/battle/WindowParts.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowLayouts.h"

namespace Client::Battle::View {

using namespace Client::UI;

namespace {
}  // namespace

CutsceneSkipWindow::CutsceneSkipWindow() : IngameUserInputWindow("CutsceneSkipWindow") {
  WindowParts::Build(*this, "CutsceneSkipWindow");
  clickProxyElement = root().Find("click");
  skipProxyElement = root().Find("skip");
  if (clickProxyElement != nullptr) clickProxy = &Own<UIClickProxy>(*clickProxyElement);
  if (skipProxyElement != nullptr) skipProxy = &Own<UIClickProxy>(*skipProxyElement);
}

// The handler on the scene's machine captures this window, so it must be removed before the window
// goes.
CutsceneSkipWindow::~CutsceneSkipWindow() { Unsubscribe(); }

void CutsceneSkipWindow::Awake() {
  IngameUserInputWindow::Awake();
  if (clickProxy != nullptr) clickProxy->onClick = [this] { OnFirstTap(); };
  if (skipProxy != nullptr) skipProxy->onClick = [this] { OnSkip(); };
}

// A retained window may still carry the state of its last use, so the first-tap area is switched
// on again and the skip control hidden.
void CutsceneSkipWindow::OnRetain() {
  IngameUserInputWindow::OnRetain();
  if (clickProxyElement != nullptr) clickProxyElement->activeSelf = true;
  if (skipProxyElement != nullptr) skipProxyElement->activeSelf = false;
}

void CutsceneSkipWindow::Initialize(IHUDWindowHost* hudModule,
                                    const Shared::Battle::Trusted::ManageWindowEvent& eventData) {
  IngameUserInputWindow::Initialize(hudModule, eventData);
  // Drops the subscription of an earlier Initialize first; otherwise the old scene's end could
  // close the window during the new one.
  Unsubscribe();
  AnimationMachine* target = hudModule != nullptr ? hudModule->LevelAnimationMachine(eventData.Param) : nullptr;
  // With no host, or no machine for Param, the window stays open without a scene end to close on.
  if (target == nullptr) return;
  _targetMachine = target;
  mTargetSubscription = target->OnStateFinished.Add([this](int32_t) { CloseSelf(); });
}

// The first tap does not skip anything: it plays the default state and swaps the tap area for the
// skip control, so skipping takes a second, deliberate click.
void CutsceneSkipWindow::OnFirstTap() {
  if (animationMachine) animationMachine->PlayByTag(AnimationMachineStateTag::Default);
  if (clickProxyElement != nullptr) clickProxyElement->activeSelf = false;
  if (skipProxyElement != nullptr) skipProxyElement->activeSelf = true;
}

void CutsceneSkipWindow::OnSkip() {
  // The skip control is live only once it has finished showing.
  if (animationMachine && animationMachine->CurrentState() != nullptr) return;
  // The pointer is copied because Unsubscribe clears the field. Unsubscribing comes before the
  // sampling, so a finish reported from it cannot reach this window's handler, and CloseSelf below
  // does the closing.
  AnimationMachine* target = _targetMachine;
  Unsubscribe();
  // Sampled at its end and resumed, the scene's state finishes as it would.
  if (target != nullptr && target->CurrentState() != nullptr) target->SampleState(1.0f, true);
  CloseSelf();
}

void CutsceneSkipWindow::CloseSelf() {
  if (windowManager != nullptr && !mIsClosing) windowManager->Close(this, false);
}

// A subscription of 0 stands for none. Both fields are cleared, so a repeated call, as from OnSkip
// and then OnRelease, does nothing. The target must still be alive here while a subscription is
// held.
void CutsceneSkipWindow::Unsubscribe() {
  if (_targetMachine != nullptr && mTargetSubscription != 0) _targetMachine->OnStateFinished.Remove(mTargetSubscription);
  mTargetSubscription = 0;
  _targetMachine = nullptr;
}

void CutsceneSkipWindow::OnRelease() {
  Unsubscribe();
  IngameUserInputWindow::OnRelease();
}

IngameLocalizedAnimationWindow::IngameLocalizedAnimationWindow()
    : IngameUserInputWindow("IngameLocalizedAnimation") {
  WindowParts::Build(*this, "IngameLocalizedAnimation");
  label = root().Find("label");
}

void IngameLocalizedAnimationWindow::Awake() {
  IngameUserInputWindow::Awake();
  // Closes only when the finished tag is the one asked for and no other state is playing, so a
  // state that follows on keeps the window open.
  Machine().OnStateFinished.Add([this](int32_t tag) {
    if (tag == _targetState && animationMachine->CurrentState() == nullptr && windowManager != nullptr &&
        !mIsClosing) {
      windowManager->Close(this, false);
    }
  });
}

void IngameLocalizedAnimationWindow::Initialize(IHUDWindowHost* hudModule,
                                                const Shared::Battle::Trusted::ManageWindowEvent& eventData) {
  IngameUserInputWindow::Initialize(hudModule, eventData);
  HelperExtension::SetText(label, HelperExtension::Localize(eventData.StringParam));
  // Param 0 selects the default state; any other value is the tag itself. The field is set before
  // playing because the finish handler compares against it.
  _targetState = eventData.Param == 0 ? AnimationMachineStateTag::Default : eventData.Param;
  Machine().PlayByTag(_targetState);
}

IngamePlayAnimationMachine::IngamePlayAnimationMachine() : IngameUserInputWindow("IngamePlayAnimationMachine") {
  WindowParts::Build(*this, "IngamePlayAnimationMachine");
}

void IngamePlayAnimationMachine::Awake() {
  IngameUserInputWindow::Awake();
  // Unlike the localized window, the end of any state closes this one, whatever its tag.
  Machine().OnStateFinished.Add([this](int32_t) {
    if (windowManager != nullptr && !mIsClosing) windowManager->Close(this, false);
  });
}

void IngamePlayAnimationMachine::Initialize(IHUDWindowHost* hudModule,
                                            const Shared::Battle::Trusted::ManageWindowEvent& eventData) {
  IngameUserInputWindow::Initialize(hudModule, eventData);
  // Param is used as the tag unchanged, with no default put in for 0.
  Machine().PlayByTag(eventData.Param);
}

ControlHelpWindow::ControlHelpWindow() : ArvBaseWindow("ControlHelp") {
  WindowParts::Build(*this, "ControlHelp");
  textLabel = root().Find("panel/text");
  if (UIElement* b = root().Find("panel/submit")) {
    submitButton = &AddWidget<ArvButton>(*b);
    submitButton->captionLabel = b->Find("caption");
  }
}

// The updater is given a raw pointer to this window, so it must be taken off the list before
// destruction, even if OnHide did not run.
ControlHelpWindow::~ControlHelpWindow() { UIUpdater::Remove(this); }

void ControlHelpWindow::Awake() {
  ArvBaseWindow::Awake();
  if (submitButton != nullptr) submitButton->onClick = [this] { OnCloseClick(); };
}

void ControlHelpWindow::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(textLabel, HelperExtension::Localize("window/control_help_text"));
  // Text and button start hidden and are revealed together by UIUpdate, so the help cannot be
  // dismissed by its button during the delay.
  if (textLabel != nullptr) textLabel->activeSelf = false;
  if (submitButton != nullptr) submitButton->element().activeSelf = false;
  _remainingTime = delay;
  UIUpdater::Add(this);
}

void ControlHelpWindow::OnHide() {
  UIUpdater::Remove(this);
  ArvBaseWindow::OnHide();
}

void ControlHelpWindow::UIUpdate() {
  // The engine's frame time: the help counts down while the battle is frozen.
  _remainingTime -= UITime::deltaTime();
  // The test is strict, so exactly 0 waits one more frame. With the delay of 0.5 and frames of 0.2
  // the rest goes 0.3, 0.1, -0.1, and the third frame reveals the help.
  if (!(_remainingTime < 0.0f)) return;
  // The countdown runs once per showing; OnShow registers the window again.
  UIUpdater::Remove(this);
  _remainingTime = 0.0f;
  if (submitButton != nullptr) submitButton->element().activeSelf = true;
  if (textLabel != nullptr) textLabel->activeSelf = true;
}

FightStartWindow::FightStartWindow() : EmptyAnimatedWindow("FightStart") {
  WindowParts::Build(*this, "FightStart");
  // Both elements get the same text in OnRetain, so the shadow matches the label. One that the
  // layout lacks is left out of the list.
  for (const char* path : {"label", "shadow"}) {
    if (UIElement* e = root().Find(path)) fightAnimationLabels.push_back(e);
  }
}

void FightStartWindow::OnRetain() {
  EmptyAnimatedWindow::OnRetain();
  // Looked up at each retain rather than once at construction, so a reused window gets its text
  // afresh.
  const std::string text = HelperExtension::Localize("window/fight_announce");
  for (UIElement* label : fightAnimationLabels) HelperExtension::SetText(label, text);
}

GameOverPopup::GameOverPopup() : EmptyAnimatedWindow("GameOverPopup") {
  WindowParts::Build(*this, "GameOverPopup");
  gameOverLabel = root().Find("label");
}

// The text is set on each showing, after the base class has done its own part.
void GameOverPopup::OnShow() {
  EmptyAnimatedWindow::OnShow();
  HelperExtension::SetText(gameOverLabel, HelperExtension::Localize("window/match_over"));
}

}  // namespace Client::Battle::View

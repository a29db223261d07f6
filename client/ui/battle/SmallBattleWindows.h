/*
 * Declares windows that run briefly over the battle and keep plain pointers to the parts of their
 * own layout. The script windows take their parameters from the event handed to Initialize, while
 * the others set themselves up when retained or shown. State that outlives a single call is small:
 * a watched animation machine, an expected tag or a countdown.
 */
#pragma once

// Short-lived windows the battle opens by id: the cutscene skip, the
// localized and the plain script animations (script windows, answering
// false), the controls help, and the self-closing fight-start and
// match-over announcements.

#include <cstdint>
#include <vector>

#include "client/ui/battle/IngameUserInputWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/PointerProxies.h"
#include "client/ui/framework/UITime.h"

namespace Client::Battle::View {

// Lets the player end a cutscene in two clicks, and closes by itself when a state of the watched
// scene machine finishes.
class CutsceneSkipWindow final : public IngameUserInputWindow {
 public:
  CutsceneSkipWindow();
  ~CutsceneSkipWindow() override;
  // Exactly one of the two elements is active after OnRetain or a first tap, if the layout has
  // both.
  Client::UI::UIElement* clickProxyElement = nullptr;
  Client::UI::UIElement* skipProxyElement = nullptr;
  Client::UI::UIClickProxy* clickProxy = nullptr;
  Client::UI::UIClickProxy* skipProxy = nullptr;

  void Awake() override;
  void OnRetain() override;
  void Initialize(IHUDWindowHost* hudModule, const Shared::Battle::Trusted::ManageWindowEvent& eventData) override;
  void OnRelease() override;
  Client::UI::AnimationMachine* TargetMachine() const { return _targetMachine; }

 private:
  void OnFirstTap();
  void OnSkip();
  void Unsubscribe();
  void CloseSelf();
  // Belongs to the level, not to this window; null while nothing is watched. It is set and cleared
  // together with the subscription below.
  Client::UI::AnimationMachine* _targetMachine = nullptr;
  Shared::Event<int32_t>::Subscription mTargetSubscription = 0;
};

// Shows the localized text of StringParam while the state chosen by Param plays.
class IngameLocalizedAnimationWindow final : public IngameUserInputWindow {
 public:
  IngameLocalizedAnimationWindow();
  Client::UI::UIElement* label = nullptr;
  void Awake() override;
  void Initialize(IHUDWindowHost* hudModule, const Shared::Battle::Trusted::ManageWindowEvent& eventData) override;
  int32_t TargetState() const { return _targetState; }

 private:
  // Tag whose end closes the window; it is replaced at each Initialize.
  int32_t _targetState = 0;
};

class IngamePlayAnimationMachine final : public IngameUserInputWindow {
 public:
  IngamePlayAnimationMachine();
  void Awake() override;
  void Initialize(IHUDWindowHost* hudModule, const Shared::Battle::Trusted::ManageWindowEvent& eventData) override;
};

// Holds back its text and button for a short delay, counted in UIUpdate while the window is
// registered with the updater.
class ControlHelpWindow final : public Client::UI::ArvBaseWindow, public Client::UI::IUIUpdate {
 public:
  ControlHelpWindow();
  ~ControlHelpWindow() override;
  Client::UI::UIElement* textLabel = nullptr;
  Client::UI::ArvButton* submitButton = nullptr;
  // Seconds from showing to the reveal; read in OnShow, so a change takes effect at the next
  // showing.
  float delay = 0.5f;

  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  void UIUpdate() override;
  float RemainingTime() const { return _remainingTime; }

 private:
  // Seconds left; set to 0 once the help is revealed, so that the negative overshoot is not
  // reported.
  float _remainingTime = 0.0f;
};

class FightStartWindow final : public Client::UI::EmptyAnimatedWindow {
 public:
  FightStartWindow();
  // Elements that share the announcement text; filled once in the constructor and without nulls.
  std::vector<Client::UI::UIElement*> fightAnimationLabels;
  void OnRetain() override;
};

class GameOverPopup final : public Client::UI::EmptyAnimatedWindow {
 public:
  GameOverPopup();
  Client::UI::UIElement* gameOverLabel = nullptr;
  void OnShow() override;
};

}  // namespace Client::Battle::View

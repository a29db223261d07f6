#pragma once

// The battle HUD window (id 1): the on-screen controls, the settings button
// and the battle timer. It writes the controls' reports and, with
// `useBattleJoystick`, the gamepad into its owner's BattleInput (the
// session's store; none: the reports go nowhere), passes lock groups
// between the controls and shows what the HUD module tells it (cooldowns,
// reloads, clips, ability changes).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/battle/ArvJoystick.h"
#include "client/ui/battle/ElementsVisibilityController.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/UITime.h"

class BattleInput;

namespace Shared::Battle {
class IWorldView;
}

namespace Client::Battle::View {

// What the HUD window and its timer need of the HUD module.
class IBattleHudOwner {
 public:
  virtual ~IBattleHudOwner() = default;
  // The connected world, or none.
  virtual const Shared::Battle::IWorldView* WorldView() const = 0;
  virtual void ResetCameraShake() = 0;
  // The store the controls write (the battle session's); none: nowhere.
  virtual BattleInput* PlayerInput() const = 0;
};

// The named gamepad inputs of the engine's input settings (InputConstants).
// A value that is no number reads as centred.
class IGamepadInput {
 public:
  virtual ~IGamepadInput() = default;
  virtual float GetAxis(const char* name) const = 0;
  virtual bool GetButton(const char* name) const = 0;
  // Released during this frame.
  virtual bool GetButtonUp(const char* name) const = 0;
};

// The battle timer: game time counting up, or what is left of a maximum.
class ScoreBoardWidget final : public IVisibilityElement, public UI::IUIUpdate {
 public:
  ScoreBoardWidget(UI::UIElement* wrapperGroup, UI::UIElement* label) : wrapper(wrapperGroup), timeLabel(label) {}
  ~ScoreBoardWidget() override;
  UI::UIElement* wrapper;
  UI::UIElement* timeLabel;

  void Init(IBattleHudOwner* hudModule);
  void Stop();
  void SetMaxRemainingTime(int32_t seconds);
  int32_t MaxRemainingTime() const { return _maxRemainingTime; }
  void UIUpdate() override;

  int32_t Identifier() const override { return HUDElement::TimerWidget; }
  void ShowElement() override;
  void HideElement() override;
  void HightlightElement(std::function<void()>) override {}
  void HightlightOffElement() override {}

  // "mm:ss" of a whole number of seconds (at least two minute digits).
  static void Format(int32_t seconds, std::string& out);

 private:
  void Redraw(bool force);
  IBattleHudOwner* _hudModule = nullptr;
  int32_t _time = INT32_MIN;
  int32_t _maxRemainingTime = 0;
  bool mEnabled = false;
};

class BattleHud final : public UI::ArvBaseWindow, public IJoystickReceiver, public UI::IUIUpdate {
 public:
  BattleHud();
  ~BattleHud() override;

  // The window's controls, in template order, one per button type.
  std::vector<ArvJoystick*> arvJoysticks;
  UI::ArvButton* settingsButton = nullptr;
  ScoreBoardWidget* scoreboardWidget = nullptr;
  UI::UIElement* wrapper = nullptr;

  void Init(IVisibilityController& visibilityController, IBattleHudOwner* hudModule);
  void OnRetain() override;
  void OnRelease() override;

  void OnButtonMove(ArvJoystick& joystick, Geom2d::Vector direction) override;
  void OnButtonDown(ArvJoystick& joystick) override;
  void OnButtonUp(ArvJoystick& joystick) override;

  void SetButtonCooldown(ArvJoystick* joystick, float timeLeft, float coolDownTime);
  void SetButtonReload(ArvJoystick* joystick, float timeLeft, float coolDownTime);
  void SetButtonReload(ArvJoystick* joystick, float progress);
  void SetAmmo(ArvJoystick* joystick, int32_t current, int32_t max, int32_t total);
  void SetEnable(ArvJoystick* joystick, bool enable);
  void ChangeAbility(JoystickButtonType joystickButtonType, bool useMiniJoystick,
                     const Shared::Battle::Common::IAbilitySlotInfo* newSlotInfo);
  ArvJoystick* FindJoystick(JoystickButtonType buttonType) const;
  void OpenSettingsWindow();
  void ResetJoysticks();
  void OnDynamicJoystickValueChanged();

  // The per-frame gamepad mapping (only with `useBattleJoystick`).
  void UIUpdate() override;
  // The gamepad mapping once (the input router runs it for each controller
  // event, whatever the flag).
  void ReadGamepad();
  // A button pressed or let go with no on-screen control of its own (a key
  // or the gamepad): the flag alone.
  void PressButton(JoystickButtonType button, bool down);
  // A stick's value (BattleInput::MOVE or AIM) with no control of its own.
  void SetStick(int32_t axis, Geom2d::Vector value);
  bool UpdateEnabled() const { return mUpdateEnabled; }
  bool inputFromJoystick() const { return _inputFromJoystick; }
  // Template value: the move axes come from the keyboard, not the pad.
  bool _inputFromKeyboard = false;

  // The gamepad of the run (the platform installs it); none reads nothing.
  static IGamepadInput*& Gamepad();
  // What the settings window's Init needs (its window fills it in); none:
  // the window opens without it.
  static std::function<void(UI::ArvBaseWindow&, IBattleHudOwner*)>& SettingsInit();
  IBattleHudOwner* HudModule() const { return _hudModule; }
  // The store the open battle HUD's controls write (its session's); none
  // while no battle HUD is open or its owner has none.
  static BattleInput* OpenInput();

 private:
  void SendLocks(ArvJoystick& joystick, bool lock);
  void ReadStick(const char* h, const char* v, int32_t axis);
  void ReadButton(const char* name, JoystickButtonType button);
  void ReadAxisButton(const char* name, JoystickButtonType button);
  void SetUpdate(bool enable);
  BattleInput* Input() const;
  void SetButton(int32_t button, bool down);
  bool ButtonHeld(int32_t button) const;

  std::vector<std::unique_ptr<ArvJoystick>> mJoysticks;
  std::vector<std::unique_ptr<AmmoWidget>> mAmmo;
  std::unique_ptr<ScoreBoardWidget> mScoreboard;
  std::unique_ptr<TransformVisibilityHandler> mSettingsVisibility;
  IBattleHudOwner* _hudModule = nullptr;
  bool _isSendingLocks = false;
  bool _inputFromJoystick = false;
  bool mUpdateEnabled = false;
  // The last state of each axis read as a button (few names, no order seen).
  std::map<std::string, bool, std::less<>> _axisLikeButtonState;
};

}  // namespace Client::Battle::View

/*
 * Carries the player's battle input from the on-screen controls and the gamepad to the session's
 * input store, and draws the battle clock. The constructor builds the controls from the layout,
 * Init connects them to the HUD owner, OnRetain starts the gamepad polling if the configuration
 * asks for it, and OnRelease undoes this. Control reports and gamepad reads meet in SetStick and
 * SetButton, which look up the store through the owner on each call, so input is dropped while
 * there is no owner. Since both sources write the same flags, the gamepad readers take care not to
 * clear a press that came from elsewhere.
 */
#include "client/ui/battle/BattleHud.h"

#include <cmath>

#include "battle/common/entities/IWorld.h"
#include "client/battle/world/BattleInput.h"
#include "client/ui/battle/IngameCharacterWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "client/app/config/YALGameConfig.h"

namespace Client::Battle::View {

using Geom2d::Vector;
using UI::UIElement;
using UI::WindowLayouts;
using UI::WindowList;

namespace {

// The controls of the template: element, input, HUD element, lock group,
// dead zone, aim threshold, move stick.
struct ControlRow {
  const char* path;
  JoystickButtonType type;
  int32_t hudElement;
  int32_t lockGroup;
  float deathZone;
  float moveThreshold;
  bool pure;
};
// The table order becomes the order of arvJoysticks. Lock group 0 means no group: holding ability1
// locks ability2, ability3 and special, while move, attack and jump stay usable.
constexpr ControlRow CONTROLS[] = {
    {"wrapper/move", JoystickButtonType::MOVE, HUDElement::JoystickMove, 0, 24.0f, -1.0f, true},
    {"wrapper/attack", JoystickButtonType::ATTACK, HUDElement::JoystickAttack, 0, 30.0f, 40.0f, false},
    {"wrapper/ability1", JoystickButtonType::BUTTON_1, HUDElement::JoystickAbility1, 1, 30.0f, 40.0f, false},
    {"wrapper/ability2", JoystickButtonType::BUTTON_2, HUDElement::JoystickAbility2, 1, 30.0f, 40.0f, false},
    {"wrapper/ability3", JoystickButtonType::BUTTON_3, HUDElement::JoystickAbility3, 1, 30.0f, 40.0f, false},
    {"wrapper/special", JoystickButtonType::SPECIAL, HUDElement::JoystickAbilitySpecial, 1, 30.0f, 40.0f, false},
    {"wrapper/jump", JoystickButtonType::JUMP, HUDElement::JoystickJump, 0, 0.0f, -1.0f, false},
};

// Turns NaN and infinity into 0. A NaN would otherwise count as a deflected stick in ReadStick,
// because NaN != 0 is true, and reach the store.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

// --- ScoreBoardWidget ---

ScoreBoardWidget::~ScoreBoardWidget() { UI::UIUpdater::Remove(this); }

void ScoreBoardWidget::Init(IBattleHudOwner* hudModule) {
  _hudModule = hudModule;
  mEnabled = true;
  UI::UIUpdater::Add(this);
  if (wrapper != nullptr) wrapper->activeSelf = true;
}

// Also forgets the maximum, so a countdown has to be set again for the next battle; without one
// the clock counts up.
void ScoreBoardWidget::Stop() {
  _hudModule = nullptr;
  mEnabled = false;
  UI::UIUpdater::Remove(this);
  _maxRemainingTime = 0;
  // Redraw never produces a negative time, so this value can't match and the first redraw after
  // the next Init writes the label.
  _time = INT32_MIN;
}

void ScoreBoardWidget::SetMaxRemainingTime(int32_t seconds) {
  _maxRemainingTime = seconds;
  // Forced, so the label is rewritten even if the number happens to be the same. Before Init this
  // draws nothing, but the maximum is kept and used by later updates.
  Redraw(true);
}

void ScoreBoardWidget::ShowElement() {
  if (wrapper != nullptr) wrapper->activeSelf = true;
}

void ScoreBoardWidget::HideElement() {
  if (wrapper != nullptr) wrapper->activeSelf = false;
}

void ScoreBoardWidget::UIUpdate() {
  if (mEnabled) Redraw(false);
}

// Negative input shows as zero. Examples: 65 gives "01:05", 600 gives "10:00" and 6000 gives
// "100:00". The largest int32 needs 8 minute digits, a colon and 2 second digits, 11 characters,
// so the buffer is large enough.
void ScoreBoardWidget::Format(int32_t seconds, std::string& out) {
  if (seconds < 0) seconds = 0;
  const int32_t minutes = seconds / 60;
  const int32_t rest = seconds % 60;
  char buf[24];
  size_t n = 0;
  // Digits come out lowest first and are copied back in reverse. The do-while makes zero yield one
  // '0' rather than nothing.
  auto put = [&](int32_t v) {
    char digits[12];
    size_t k = 0;
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    while (k > 0) buf[n++] = digits[--k];
  };
  // Below 600 seconds the minutes have one digit, so this adds the leading zero.
  if (seconds < 600) buf[n++] = '0';
  put(minutes);
  buf[n++] = ':';
  if (rest < 10) buf[n++] = '0';
  put(rest);
  out.assign(buf, n);
}

void ScoreBoardWidget::Redraw(bool force) {
  if (_hudModule == nullptr) return;
  const Shared::Battle::IWorldView* world = _hudModule->WorldView();
  if (world == nullptr) return;
  // Whole seconds, halves to even.
  const double elapsed = std::nearbyint(world->GameTime().Seconds());
  // The range is checked before the cast, because converting a double that doesn't fit an int32 is
  // undefined.
  int32_t shown = elapsed > 2147483647.0 ? INT32_MAX : (elapsed < 0.0 ? 0 : static_cast<int32_t>(elapsed));
  // With a maximum of 180 and 30.6 seconds played, elapsed rounds to 31 and 149 is shown as
  // "02:29". Past the maximum the clock stays at zero.
  if (_maxRemainingTime > 0) {
    const int64_t left = int64_t(_maxRemainingTime) - shown;
    shown = left > 0 ? static_cast<int32_t>(left) : 0;
  }
  // Runs on each UI update, so the text is formatted only when the shown second changes or the
  // caller forces it.
  if (shown == _time && !force) return;
  if (timeLabel != nullptr) Format(shown, timeLabel->text);
  _time = shown;
}

// --- BattleHud ---

IGamepadInput*& BattleHud::Gamepad() {
  // Handed out by reference so that the platform can install its gamepad by assigning to the
  // result.
  static IGamepadInput* pad = nullptr;
  return pad;
}

std::function<void(UI::ArvBaseWindow&, IBattleHudOwner*)>& BattleHud::SettingsInit() {
  static std::function<void(UI::ArvBaseWindow&, IBattleHudOwner*)> init;
  return init;
}

BattleHud::BattleHud() : ArvBaseWindow("BattleHud") {
  WindowLayouts::LoadBuiltin();
  // If the layout can't be built, the control list stays empty and the button and timer pointers
  // stay null, which is why the other methods test them.
  if (!WindowLayouts::Build("BattleHud", *this)) return;
  UIElement& r = root();
  wrapper = WindowLayouts::Bind(r, "wrapper");
  if (wrapper != nullptr) wrapper->AddCanvasGroup();
  for (const ControlRow& entry : CONTROLS) {
    UIElement* control = WindowLayouts::Bind(r, entry.path);
    // A control the layout lacks is skipped, so FindJoystick can return null for its type.
    if (control == nullptr) continue;
    ArvJoystick::Settings s;
    s.canvasGroup = control;
    s.battleHud = this;
    s.buttonType = entry.type;
    s.hudElement = entry.hudElement;
    s.hightlightRect = control;
    s.baseAnimationMachine = MachineOf(*control);
    s.lockGroup = entry.lockGroup;
    s.deathZone = entry.deathZone;
    s.moveThreshold = entry.moveThreshold;
    s.initAsPureJoystick = entry.pure;
    s.joystickBackground = control->Find("base");
    s.nubImage = control->Find("base/nub");
    s.iconMesh = control->Find("icon");
    s.cooldownImage = control->Find("cooldown");
    s.cooldownText = control->Find("cooldownText");
    s.reloadImage = control->Find("reload");
    if (UIElement* ammo = control->Find("ammo")) {
      // The widget lives on the heap and mAmmo owns it, so the raw pointer given to the control
      // stays valid when the vector grows.
      mAmmo.push_back(std::make_unique<AmmoWidget>(ammo->Find("current"), ammo->Find("total")));
      mAmmo.back()->root = ammo;
      mAmmo.back()->setTotalAsClipCount = true;
      s.ammoWidget = mAmmo.back().get();
    }
    mJoysticks.push_back(std::make_unique<ArvJoystick>(s));
    // mJoysticks owns the controls; this list holds plain pointers to the same objects in the same
    // order.
    arvJoysticks.push_back(mJoysticks.back().get());
  }
  if (UIElement* button = WindowLayouts::Bind(r, "settings")) {
    settingsButton = &AddWidget<UI::ArvButton>(*button);
    mSettingsVisibility = std::make_unique<TransformVisibilityHandler>(button, HUDElement::SettingsExit, button);
  }
  mScoreboard = std::make_unique<ScoreBoardWidget>(WindowLayouts::Bind(r, "timer"), WindowLayouts::Bind(r, "timer/label"));
  scoreboardWidget = mScoreboard.get();
}

BattleHud::~BattleHud() { UI::UIUpdater::Remove(this); }

void BattleHud::Init(IVisibilityController& visibilityController, IBattleHudOwner* hudModule) {
  for (ArvJoystick* j : arvJoysticks) {
    visibilityController.RegisterElement(&j->visibilityHanlder(), false);
    j->Init();
    j->Hide();
  }
  if (scoreboardWidget != nullptr) {
    scoreboardWidget->Init(hudModule);
    visibilityController.RegisterElement(scoreboardWidget, true);
  }
  if (mSettingsVisibility) visibilityController.RegisterElement(mSettingsVisibility.get(), true);
  // After a release the owner is null until this point, so anything a control reports during the
  // setup above goes nowhere.
  _hudModule = hudModule;
}

void BattleHud::SetUpdate(bool enable) {
  mUpdateEnabled = enable;
  if (enable) {
    UI::UIUpdater::Add(this);
  } else {
    UI::UIUpdater::Remove(this);
  }
}

void BattleHud::OnRetain() {
  _isSendingLocks = false;
  if (settingsButton != nullptr) {
    settingsButton->element().activeSelf = true;
    settingsButton->onClick = [this] { OpenSettingsWindow(); };
  }
  ArvBaseWindow::OnRetain();
  // The setting is read at each opening, so a change takes effect the next time the window is
  // retained. The timer has its own registration and runs either way.
  SetUpdate(YALGameConfig::Data().useBattleJoystick);
}

void BattleHud::OnRelease() {
  // The controls are reset while _hudModule is still set, so whatever they report during the reset
  // can still reach the battle's store.
  for (ArvJoystick* j : arvJoysticks) {
    j->visibilityHanlder().Clear();
    j->OnReleaseReset(true);
  }
  // Leaves the wrapper visible, so the next use of the window doesn't start with a hidden group.
  if (wrapper != nullptr) SetGroupVisible(*wrapper, true);
  if (settingsButton != nullptr) {
    settingsButton->element().activeSelf = false;
    settingsButton->onClick = nullptr;
  }
  if (scoreboardWidget != nullptr) scoreboardWidget->Stop();
  _hudModule = nullptr;
  ArvBaseWindow::OnRelease();
  SetUpdate(false);
}

void BattleHud::OnButtonMove(ArvJoystick& joystick, Vector direction) {
  // Controls other than the move stick share the AIM axis, so the last one to report a direction
  // wins.
  const int32_t axis = joystick.buttonType() == JoystickButtonType::MOVE ? BattleInput::MOVE : BattleInput::AIM;
  SetStick(axis, direction);
}

void BattleHud::SendLocks(ArvJoystick& joystick, bool lock) {
  // If Lock or Unlock makes another control report a press or release, that report comes back here
  // through OnButtonDown or OnButtonUp. The flag stops it from changing the group again halfway
  // through the loop.
  if (_isSendingLocks) return;
  _isSendingLocks = true;
  const int32_t group = joystick.ButtonLockGroup;
  if (group > 0) {
    for (ArvJoystick* other : arvJoysticks) {
      if (other == &joystick || other->ButtonLockGroup != group) continue;
      if (lock) {
        other->Lock();
      } else {
        other->Unlock();
      }
    }
  }
  _isSendingLocks = false;
}

void BattleHud::OnButtonDown(ArvJoystick& joystick) {
  SetButton(joystick.buttonTypeInt, true);
  SendLocks(joystick, true);
}

void BattleHud::OnButtonUp(ArvJoystick& joystick) {
  SetButton(joystick.buttonTypeInt, false);
  SendLocks(joystick, false);
}

void BattleHud::SetButtonCooldown(ArvJoystick* joystick, float timeLeft, float coolDownTime) {
  if (joystick != nullptr) joystick->SetCooldown(coolDownTime, timeLeft);
}

void BattleHud::SetButtonReload(ArvJoystick* joystick, float timeLeft, float coolDownTime) {
  if (joystick != nullptr) joystick->SetReload(timeLeft, coolDownTime);
}

void BattleHud::SetButtonReload(ArvJoystick* joystick, float progress) {
  if (joystick != nullptr) joystick->SetReload(progress);
}

// The last argument is ignored: the total shown is `max`, the clip size, for widgets with
// setTotalAsClipCount, which the constructor sets on those it makes.
void BattleHud::SetAmmo(ArvJoystick* joystick, int32_t current, int32_t max, int32_t) {
  if (joystick == nullptr) return;
  AmmoWidget* ammo = joystick->settings().ammoWidget;
  if (ammo == nullptr) return;
  ammo->SetCurrent(current, max);
  if (ammo->setTotalAsClipCount) ammo->SetMax(max);
}

void BattleHud::SetEnable(ArvJoystick* joystick, bool enable) {
  if (joystick == nullptr) return;
  joystick->StashLockGroup(enable);
  if (enable) {
    joystick->Unlock();
  } else {
    joystick->Lock();
  }
}

void BattleHud::ChangeAbility(JoystickButtonType type, bool useMiniJoystick,
                              const Shared::Battle::Common::IAbilitySlotInfo* newSlotInfo) {
  if (ArvJoystick* j = FindJoystick(type)) j->ChangeAbility(type, useMiniJoystick, newSlotInfo);
}

// Returns null for a type without a control, such as SUMMON_PW, which has no row in CONTROLS. The
// setters above accept that null.
ArvJoystick* BattleHud::FindJoystick(JoystickButtonType buttonType) const {
  for (ArvJoystick* j : arvJoysticks) {
    if (j->buttonType() == buttonType) return j;
  }
  return nullptr;
}

void BattleHud::OpenSettingsWindow() {
  if (windowManager == nullptr) return;
  UI::ArvBaseWindow* w = windowManager->OpenExclusive<UI::ArvBaseWindow>(WindowList::IngameSettings);
  if (w == nullptr) {
    ReportMissingWindow(WindowList::IngameSettings);
  } else if (SettingsInit()) {
    // The owner is passed on unchecked and is null outside Init and OnRelease, so the installed
    // function has to cope with that.
    SettingsInit()(*w, _hudModule);
  }
  // The shake and the controls are reset even when the window could not be opened.
  if (_hudModule != nullptr) _hudModule->ResetCameraShake();
  ResetJoysticks();
}

void BattleHud::ResetJoysticks() {
  for (ArvJoystick* j : arvJoysticks) j->OnReleaseReset(false);
}

void BattleHud::OnDynamicJoystickValueChanged() {
  // Unlike Init, this doesn't hide the controls afterwards or register them again.
  for (ArvJoystick* j : arvJoysticks) j->Init();
}

// Needs an installed gamepad, as do ReadButton and ReadAxisButton; ReadGamepad checks for it
// first.
void BattleHud::ReadStick(const char* h, const char* v, int32_t axis) {
  IGamepadInput* pad = Gamepad();
  Vector value(Finite(pad->GetAxis(h)), -Finite(pad->GetAxis(v)));
  if (value.x != 0.0f || value.y != 0.0f) {
    const float m = std::sqrt(value.x * value.x + value.y * value.y);
    // Only the direction is kept: h = 0.3 and v = -0.4 give (0.3, 0.4), length 0.5, and are sent
    // as (0.6, 0.8).
    value = Vector(value.x / m, value.y / m);
    _inputFromJoystick = true;
  } else if (!_inputFromJoystick) {
    return;
  }
  SetStick(axis, value);
}

void BattleHud::ReadButton(const char* name, JoystickButtonType button) {
  IGamepadInput* pad = Gamepad();
  const int32_t index = static_cast<int32_t>(button);
  bool state;
  // A release seen on the pad wins. Otherwise a button already down in the store stays down, so an
  // idle pad doesn't cancel a press made on screen or by key.
  if (pad->GetButtonUp(name)) {
    state = false;
  } else if (ButtonHeld(index)) {
    state = true;
  } else {
    state = pad->GetButton(name);
  }
  SetButton(index, state);
}

void BattleHud::ReadAxisButton(const char* name, JoystickButtonType button) {
  const float value = Finite(Gamepad()->GetAxis(name));
  const int32_t index = static_cast<int32_t>(button);
  // The map's transparent comparison allows a lookup by string_view, without building a
  // std::string on each read.
  auto it = _axisLikeButtonState.find(std::string_view(name));
  if (value > 0.0f) {
    SetButton(index, true);
    if (it == _axisLikeButtonState.end()) {
      _axisLikeButtonState.emplace(name, true);
    } else {
      it->second = true;
    }
  } else if (it != _axisLikeButtonState.end() && it->second) {
    SetButton(index, false);
    it->second = false;
  }
}

// Goes through the open window, so callers need no pointer to the HUD; the result is null when the
// manager, the window or its owner is missing.
BattleInput* BattleHud::OpenInput() {
  const UI::ArvWindowManager* manager = UI::ArvWindowManager::Instance();
  const BattleHud* hud = manager != nullptr ? manager->SearchWindow<BattleHud>(UI::WindowList::BattleHud) : nullptr;
  return hud != nullptr ? hud->Input() : nullptr;
}

BattleInput* BattleHud::Input() const { return _hudModule != nullptr ? _hudModule->PlayerInput() : nullptr; }

void BattleHud::SetStick(int32_t axis, Vector value) {
  if (BattleInput* input = Input()) input->SetAxis(axis, value);
}

void BattleHud::SetButton(int32_t button, bool down) {
  if (BattleInput* input = Input()) input->SetButtonState(button, down);
}

bool BattleHud::ButtonHeld(int32_t button) const {
  const BattleInput* input = Input();
  return input != nullptr && input->GetButtonState(button);
}

void BattleHud::PressButton(JoystickButtonType button, bool down) {
  SetButton(static_cast<int32_t>(button), down);
}

void BattleHud::UIUpdate() {
  // Guards the polling only: ReadGamepad can still be called directly when polling is off.
  if (!mUpdateEnabled) return;
  ReadGamepad();
}

void BattleHud::ReadGamepad() {
  if (Gamepad() == nullptr) return;
  IGamepadInput* pad = Gamepad();
  // With the keyboard flag set neither stick is read, AIM included; the buttons and triggers below
  // still are.
  if (!_inputFromKeyboard) {
    ReadStick(InputConstants::AXIS_LEFT_H, InputConstants::AXIS_LEFT_V, BattleInput::MOVE);
    ReadStick(InputConstants::AXIS_RIGHT_H, InputConstants::AXIS_RIGHT_V, BattleInput::AIM);
  }
  ReadButton(InputConstants::A, JoystickButtonType::JUMP);
  ReadButton(InputConstants::B, JoystickButtonType::ATTACK);
  ReadButton(InputConstants::X, JoystickButtonType::BUTTON_1);
  ReadButton(InputConstants::Y, JoystickButtonType::BUTTON_2);
  ReadButton(InputConstants::RS, JoystickButtonType::SPECIAL);
  ReadButton(InputConstants::LS, JoystickButtonType::SUMMON_PW);
  // Comes after B, which drives the same button: if B is released while RT is still pulled, the
  // false written above is set back to true in the same read.
  ReadAxisButton(InputConstants::RT, JoystickButtonType::ATTACK);
  ReadAxisButton(InputConstants::LT, JoystickButtonType::BUTTON_3);
  if (pad->GetButtonUp(InputConstants::BACK)) OpenSettingsWindow();
  const bool previous = pad->GetButtonUp(InputConstants::LB);
  const bool next = pad->GetButtonUp(InputConstants::RB);
  if ((previous || next) && windowManager != nullptr) {
    auto* heroes = windowManager->SearchWindow<IngameCharacterWindow>(WindowList::IngameCharacterWindow);
    // The shoulder buttons do nothing unless the character window is found. If both are released
    // in one read, both selections run, LB's first.
    if (heroes != nullptr) {
      if (previous) heroes->OnSelect(false);
      if (next) heroes->OnSelect(true);
    }
  }
}

}  // namespace Client::Battle::View

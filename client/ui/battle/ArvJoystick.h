#pragma once

// The on-screen controls of the battle HUD: the move stick, the attack and
// ability buttons that may be dragged to aim, and their state (icon,
// cooldown, reload, lock, highlight). A control turns the pointer events
// of its element into button down, button up and stick moves for its
// receiver (the battle HUD), which writes them into its session's BattleInput.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "battle/common/geometry/Vector.h"
#include "client/battle/world/UserStrategy.h"
#include "client/ui/battle/ElementsVisibilityController.h"
#include "client/ui/framework/UIElement.h"

namespace Shared::Battle::Common {
class IAbilitySlotInfo;
}

namespace Client::UI {
class AnimationMachine;
}

// The gamepad inputs of the engine's input settings, by the role a game
// controller's mapping gives them: A jumps, B and the right trigger
// attack, X and Y the first two abilities, the left trigger the third, a
// click of the right stick the ultimate and of the left stick the
// summoner's power; the shoulders switch heroes and Back opens the
// settings.
struct InputConstants {
  static constexpr const char* AXIS_LEFT_H = "allJaH";
  static constexpr const char* AXIS_LEFT_V = "allJaV";
  static constexpr const char* AXIS_RIGHT_H = "allJa13";
  static constexpr const char* AXIS_RIGHT_V = "allJa14";
  static constexpr const char* A = "allJ0";
  static constexpr const char* B = "allJ1";
  static constexpr const char* X = "allJ2";
  static constexpr const char* Y = "allJ3";
  static constexpr const char* RT = "allJa12";
  static constexpr const char* LT = "allJa9";
  static constexpr const char* LS = "allJ8";
  static constexpr const char* RS = "allJ9";
  static constexpr const char* LB = "allJ4";
  static constexpr const char* RB = "allJ5";
  static constexpr const char* BACK = "allJ10";
};

namespace Client::Battle::View {

class ArvJoystick;

// What a control reports to (the battle HUD).
class IJoystickReceiver {
 public:
  virtual ~IJoystickReceiver() = default;
  virtual void OnButtonDown(ArvJoystick& joystick) = 0;
  virtual void OnButtonUp(ArvJoystick& joystick) = 0;
  virtual void OnButtonMove(ArvJoystick& joystick, Geom2d::Vector direction) = 0;
};

// The clip display of an ability button: shots left, and the clip size
// after a slash.
class AmmoWidget {
 public:
  static constexpr float ALERT_PERCENT = 0.3f;
  AmmoWidget(UI::UIElement* currentLabel, UI::UIElement* totalLabel);

  UI::UIElement* current = nullptr;
  UI::UIElement* total = nullptr;
  UI::UIElement* root = nullptr;
  UI::Color alertColor{255, 0, 0, 255};
  bool setTotalAsClipCount = false;

  void SetCurrent(int32_t value, int32_t max);
  void SetMax(int32_t value);
  void SetTotal(int32_t current, int32_t value);
  int32_t CurrentAmmo() const { return _currentAmmo; }

 private:
  int32_t _currentAmmo = INT32_MIN;
  int32_t _totalAmmo = INT32_MIN;
  UI::Color _defaultColor;
};

class ArvJoystickVisibilityHanlder final : public IVisibilityElement {
 public:
  ArvJoystickVisibilityHanlder(ArvJoystick* target, UI::UIElement* highlight, int32_t identifier)
      : _identifier(identifier), _target(target), _highlight(highlight) {}
  int32_t Identifier() const override { return _identifier; }
  void ShowElement() override;
  void HideElement() override;
  void HightlightElement(std::function<void()> onStopHighLight) override;
  void HightlightOffElement() override;
  void Clear();
  bool IsHighlighted() const { return _isHighlighted; }

 private:
  int32_t _identifier;
  ArvJoystick* _target;
  UI::UIElement* _highlight;
  std::function<void()> _onStopHighlight;
  bool _isHighlighted = false;
};

class ArvJoystick final : public UI::IPointerHandler {
 public:
  enum class ButtonType : int32_t { Button = 0, JoystickButton = 1, Joystick = 2 };

  // What the scene sets on a control.
  struct Settings {
    // The control's element: it takes the pointer and carries the group
    // that shows or hides the whole control.
    UI::UIElement* canvasGroup = nullptr;
    IJoystickReceiver* battleHud = nullptr;
    JoystickButtonType buttonType = JoystickButtonType::NONE;
    int32_t hudElement = 0;
    UI::UIElement* hightlightRect = nullptr;
    UI::AnimationMachine* baseAnimationMachine = nullptr;
    UI::AnimationMachine* overlayAnimationMachine = nullptr;
    int32_t lockGroup = 0;
    UI::UIElement* iconMesh = nullptr;
    UI::UIElement* cooldownText = nullptr;
    // Elements with circles.
    UI::UIElement* cooldownImage = nullptr;
    UI::UIElement* reloadImage = nullptr;
    AmmoWidget* ammoWidget = nullptr;
    float maxCooldown = 100.0f;
    UI::UIElement* joystickBackground = nullptr;
    UI::UIElement* nubImage = nullptr;
    UI::UIElement* nubCanvasGroup = nullptr;
    bool initAsPureJoystick = false;
    float deathZone = 0.0f;
    float moveThreshold = -1.0f;
  };

  // Where the icon of an ability without one of its own is found:
  // "Icons/Abilities/<ability name>".
  static constexpr std::string_view ABILITY_ICONS = "Icons/Abilities/";

  explicit ArvJoystick(const Settings& settings);
  ~ArvJoystick() override;
  ArvJoystick(const ArvJoystick&) = delete;
  ArvJoystick& operator=(const ArvJoystick&) = delete;

  const Settings& settings() const { return mSettings; }
  JoystickButtonType buttonType() const { return mSettings.buttonType; }
  int32_t buttonTypeInt = -1;
  int32_t ButtonLockGroup = 0;
  ArvJoystickVisibilityHanlder& visibilityHanlder() { return mVisibility; }

  void Init();
  void SetDefaultJoystickVisual();
  void ChangeAbility(JoystickButtonType type, bool useJoystick, const Shared::Battle::Common::IAbilitySlotInfo* newSlotInfo);
  void ResetJoystickVariables();
  void ResetCooldownVisual();
  void SetReload(float progress);
  void SetReload(float timeLeft, float totalReloadTime);
  void Lock();
  void Unlock();
  void StashLockGroup(bool setGroup);
  void Show();
  void Hide();
  void SetCooldown(float totalCooldownTime, float timeLeft);
  void SetCooldownLabel(float timeLeft);
  void OnReleaseReset(bool force);
  void ManageOnPointerDown(int32_t touchId, UI::Vec2 pos);

  // Pointer input of the control's element.
  void OnPointerDown(UI::PointerEventData& e) override;
  void OnPointerUp(UI::PointerEventData& e) override;
  void OnDrag(UI::PointerEventData& e) override;
  bool HandlesDrag() const override { return true; }

  // Keys in place of a finger, pressing with a pointer id no finger or
  // mouse has: a button pressed and released as a finger on its centre
  // would, and the move stick steered to a direction (length 0..1; zero
  // lets go). A control a finger could not reach (hidden) takes no keys,
  // and one a finger holds is left to it.
  static constexpr int32_t KEY_POINTER = INT32_MIN + 1;
  void OnKeyDown();
  void OnKeyUp();
  void SteerByKeys(Geom2d::Vector direction);
  // An ability button held by a key aimed as a drag of its knob to
  // `direction` would (length 0..1; zero takes the aim back).
  void AimByKeys(Geom2d::Vector direction);
  bool HeldByKey() const { return _startTouchId == KEY_POINTER; }
  // Presses refused so far (locked or cooling down), each shown by the
  // state OnClickDisalbed of the control's animations.
  int32_t Refusals() const { return mRefusals; }
  bool HasAbility() const { return _abilityId >= 0; }

  // State, for the HUD and tests.
  ButtonType Kind() const { return _type; }
  bool IsLocked() const { return _isLocked; }
  bool IsDynamic() const { return _dynamicJoystick; }
  float Cooldown() const { return _cooldown; }
  int32_t AbilityId() const { return _abilityId; }
  bool IsPressed() const { return _startTouchId != INT32_MIN; }
  Geom2d::Vector Direction() const { return _joystickDirection; }
  float MaxMoveRadius() const { return _joystickMaxMoveRadius; }
  bool UseJoystick() const { return _useJoystick; }
  UI::Vec2 StartPosition() const { return _startPosition; }

 private:
  float WorldScale() const;
  UI::Vec2 BaseCentre() const;
  // The stick value of a touch; `delta` in the control's own units, y up.
  Geom2d::Vector ValueOf(UI::Vec2 touch, Geom2d::Vector& delta) const;
  void PlaceNub(Geom2d::Vector delta);
  bool IsAbilityButton() const;
  void ShowNub(bool show);
  void ShowBase(bool show);
  void Play(UI::AnimationMachine* machine, int32_t tag);
  bool Accepts(UI::Vec2 pos) const;
  bool Reachable() const;
  void Move(Geom2d::Vector direction);

  Settings mSettings;
  ArvJoystickVisibilityHanlder mVisibility;
  float _deathZoneSqr = 0.0f;
  float _joystickMaxMoveRadius = 0.0f;
  bool _isLocked = false;
  ButtonType _type = ButtonType::Button;
  UI::Vec2 _touchPos;
  int32_t _startTouchId = INT32_MIN;
  Geom2d::Vector _joystickDirection;
  float _joystickMovedDistance = 0.0f;
  bool _canUseMoveEvent = false;
  bool _useJoystick = true;
  float _cooldown = 0.0f;
  int32_t _abilityId = -1;
  // An ability button whose slot the hero lacks stays hidden; whether the
  // HUD last asked it to show.
  bool mEmpty = false;
  bool mShown = false;
  bool _dynamicJoystick = false;
  UI::Vec2 _startPosition;
  int32_t mRefusals = 0;
};

}  // namespace Client::Battle::View

/*
 * Turns the pointer events and keys of one HUD control into button down, button up and stick moves
 * for its receiver, and draws the control's knob, cooldown, reload, ammo and icon. One held
 * pointer id ties a press together: down takes it, drags and aiming must match it, and release
 * frees it, with `INT32_MIN` meaning nobody holds the control. Lock and cooldown are separate
 * states that both refuse presses, and the enabled look returns once neither holds. A new ability,
 * a starting cooldown, hiding and an accepted release all go through the same reset, which sends
 * the receiver a zero move or a button up.
 */
#include "client/ui/battle/ArvJoystick.h"

#include <charconv>
#include <cmath>

#include "battle/common/slots/AbilitySlot.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/app/config/YALGameConfig.h"

namespace Client::Battle::View {

using Geom2d::Vector;
using UI::AnimationMachineStateTag;
using UI::UIElement;
using UI::Vec2;

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The zero vector stays zero instead of being divided by its length; (3, 4) gives (0.6, 0.8).
Vector Normalised(Vector v) {
  const float m = std::sqrt(v.x * v.x + v.y * v.y);
  return m > 0.0f ? Vector(v.x / m, v.y / m) : Vector::Zero;
}

// Whole numbers into a label without leaving the string's own buffer.
void WriteInt(UIElement* label, int64_t value, const char* prefix = "") {
  if (label == nullptr) return;
  char buf[32];
  size_t n = 0;
  // At most 8 prefix characters leave 24 for the number, and the longest `int64_t` takes 20 with
  // its sign, so the conversion always fits and its error code needs no test.
  for (const char* p = prefix; *p != '\0' && n < 8; ++p) buf[n++] = *p;
  auto r = std::to_chars(buf + n, buf + sizeof(buf), value);
  label->text.assign(buf, static_cast<size_t>(r.ptr - buf));
}

void SetFill(UIElement* ring, float value) {
  if (ring != nullptr && ring->circle) ring->circle->SetFillAmount(Clamp01(value));
}

}  // namespace

// --- AmmoWidget ---

AmmoWidget::AmmoWidget(UIElement* currentLabel, UIElement* totalLabel) : current(currentLabel), total(totalLabel) {
  // The label must have its normal colour when the widget is built, since this copy is what
  // returns when the alert ends.
  if (current != nullptr) _defaultColor = current->textColor;
}

void AmmoWidget::SetCurrent(int32_t value, int32_t max) {
  if (value == _currentAmmo) return;
  _currentAmmo = value;
  if (current == nullptr) return;
  WriteInt(current, value);
  // With a clip of 10 the limit is 3, so 2 shots alert and 4 do not. Zero is tested by itself
  // because with a `max` of 0 the comparison 0 < 0 would not alert.
  const bool alert = value == 0 || static_cast<float>(value) < static_cast<float>(max) * ALERT_PERCENT;
  current->textColor = alert ? alertColor : _defaultColor;
}

void AmmoWidget::SetMax(int32_t value) {
  if (value == _totalAmmo || total == nullptr) return;
  _totalAmmo = value;
  // A negative size means there is no total to show, so the label is emptied, slash included.
  if (value < 0) {
    total->text.clear();
  } else {
    WriteInt(total, value, "/");
  }
}

// Shows the shots outside the clip rather than the full count: 5 in the clip of 20 in all gives
// "/15". A negative total is passed on so that `SetMax` empties the label.
void AmmoWidget::SetTotal(int32_t currentValue, int32_t value) {
  if (value < 0) {
    SetMax(value);
    return;
  }
  // Widened to 64 bits so that the subtraction cannot overflow; a clip larger than the total shows
  // 0.
  const int64_t outside = int64_t(value) - int64_t(currentValue);
  SetMax(outside > 0 ? static_cast<int32_t>(outside) : 0);
}

// --- ArvJoystickVisibilityHanlder ---

void ArvJoystickVisibilityHanlder::ShowElement() { _target->Show(); }
void ArvJoystickVisibilityHanlder::HideElement() { _target->Hide(); }

void ArvJoystickVisibilityHanlder::HightlightElement(std::function<void()> onStop) {
  // While a highlight runs, a second request is ignored and its `onStop` is dropped.
  if (_isHighlighted || _highlight == nullptr) return;
  TutorialFinger::Show(*_highlight);
  _onStopHighlight = std::move(onStop);
  _isHighlighted = true;
}

void ArvJoystickVisibilityHanlder::HightlightOffElement() {
  if (!_isHighlighted || _highlight == nullptr) return;
  _isHighlighted = false;
  TutorialFinger::Hide();
  if (_onStopHighlight) {
    // The callback is moved out and the member cleared before the call, so a callback that starts
    // a new highlight does not have its own `onStop` wiped afterwards.
    std::function<void()> stop = std::move(_onStopHighlight);
    _onStopHighlight = nullptr;
    stop();
  }
}

// Forgets the highlight without running the stop callback, unlike `HightlightOffElement`.
void ArvJoystickVisibilityHanlder::Clear() {
  _isHighlighted = false;
  _onStopHighlight = nullptr;
}

// --- ArvJoystick ---

ArvJoystick::ArvJoystick(const Settings& settings)
    : mSettings(settings), mVisibility(this, settings.hightlightRect, settings.hudElement) {
  ButtonLockGroup = mSettings.lockGroup;
  buttonTypeInt = static_cast<int32_t>(mSettings.buttonType);
  // Kept squared so that drags compare squared lengths and need no root.
  _deathZoneSqr = mSettings.deathZone * mSettings.deathZone;
  // The element keeps a pointer to this control as its handler until the destructor removes it, so
  // the element must outlive the control.
  if (mSettings.canvasGroup != nullptr) {
    mSettings.canvasGroup->AddCanvasGroup();
    mSettings.canvasGroup->raycastTarget = true;
    mSettings.canvasGroup->AddHandler(this);
  }
  UIElement* base = mSettings.joystickBackground;
  if (base != nullptr) {
    _type = mSettings.initAsPureJoystick ? ButtonType::Joystick : ButtonType::JoystickButton;
    const float baseWidth = base->sizeDelta.x;
    if (mSettings.nubImage != nullptr && _type == ButtonType::JoystickButton) {
      // The knob of an aimed button stays wholly inside its base: a base 200 wide with a knob of
      // 80 gives a radius of 60. In the other case the knob's centre may reach the rim, which
      // gives 100.
      _joystickMaxMoveRadius = (baseWidth - mSettings.nubImage->sizeDelta.x) / 2.0f;
    } else {
      _joystickMaxMoveRadius = baseWidth / 2.0f;
    }
    _startPosition = base->anchoredPosition;
  } else {
    _type = ButtonType::Button;
  }
  SetDefaultJoystickVisual();
}

ArvJoystick::~ArvJoystick() {
  if (mSettings.canvasGroup != nullptr) mSettings.canvasGroup->RemoveHandler(this);
}

void ArvJoystick::Init() {
  if (_type == ButtonType::Joystick && mSettings.joystickBackground != nullptr) {
    // A dynamic base may still be where the last touch moved it, so it goes back first; otherwise
    // that place would be read below as the new rest position.
    if (_dynamicJoystick) mSettings.joystickBackground->anchoredPosition = _startPosition;
    _dynamicJoystick = YALGameConfig::Data().dynamicJoystick.Value();
    _startPosition = mSettings.joystickBackground->anchoredPosition;
  } else {
    _dynamicJoystick = false;
  }
}

void ArvJoystick::ShowNub(bool show) {
  UIElement* group = mSettings.nubCanvasGroup != nullptr ? mSettings.nubCanvasGroup : mSettings.nubImage;
  if (group != nullptr) SetGroupVisible(*group, show);
}

void ArvJoystick::ShowBase(bool show) {
  if (mSettings.joystickBackground != nullptr) mSettings.joystickBackground->enabledGraphic = show;
}

// At rest the move stick shows its base without a knob, while an aimed button hides both until a
// drag or key aims it.
void ArvJoystick::SetDefaultJoystickVisual() {
  if (_type == ButtonType::Button) return;
  ShowNub(false);
  ShowBase(_type == ButtonType::Joystick);
}

void ArvJoystick::Play(UI::AnimationMachine* machine, int32_t tag) {
  // States are optional: a machine that lacks the tag keeps what it is playing.
  if (machine != nullptr && machine->HasState(tag)) machine->PlayByTag(tag);
}

bool ArvJoystick::IsAbilityButton() const {
  const int32_t b = static_cast<int32_t>(mSettings.buttonType);
  // A range test, so it depends on the ability buttons lying between `ATTACK` and `SPECIAL` in the
  // enum.
  return b >= static_cast<int32_t>(JoystickButtonType::ATTACK) && b <= static_cast<int32_t>(JoystickButtonType::SPECIAL);
}

void ArvJoystick::ChangeAbility(JoystickButtonType, bool useJoystick,
                                const Shared::Battle::Common::IAbilitySlotInfo* slot) {
  if (slot == nullptr) {
    // A slot the hero lacks: its button goes (a blank circle helps no one)
    // and aims none.
    if (!IsAbilityButton()) return;
    if (!mEmpty) {
      mEmpty = true;
      // Hidden, whatever the HUD asked (which is kept for its return).
      if (mSettings.canvasGroup != nullptr) SetGroupVisible(*mSettings.canvasGroup, false);
    }
    // Runs on each call without a slot, even when the button is already empty, so the receiver is
    // told to drop the aim; the cleanup below runs only if an ability was still set.
    ResetJoystickVariables();
    if (_abilityId == -1) return;
    _abilityId = -1;
    ResetCooldownVisual();
    SetReload(0.0f);
    if (mSettings.ammoWidget != nullptr && mSettings.ammoWidget->root != nullptr) {
      mSettings.ammoWidget->root->activeSelf = false;
    }
    if (mSettings.iconMesh != nullptr) UI::WindowResourceHelperExtensions::CancelLoading(*mSettings.iconMesh);
    return;
  }
  if (mEmpty) {
    mEmpty = false;
    if (mShown) Show();
  }
  // The same ability again leaves cooldown, lock and icon untouched, so repeated calls are cheap.
  if (slot->AbilityId() == _abilityId) return;
  _abilityId = slot->AbilityId();
  _useJoystick = useJoystick;
  ButtonLockGroup = mSettings.lockGroup;
  ResetJoystickVariables();
  ResetCooldownVisual();
  SetReload(0.0f);
  // Must follow the cooldown reset: `Unlock` plays the enabled state only when no cooldown is
  // left.
  Unlock();
  if (mSettings.ammoWidget != nullptr && mSettings.ammoWidget->root != nullptr) {
    mSettings.ammoWidget->root->activeSelf = slot->CastsInClip() > 0;
  }
  if (mSettings.iconMesh != nullptr) {
    const Shared::Battle::Common::IAbilitySlotItemInfo* item = slot->GetItem(slot->ActiveItemId().mId);
    std::string icon = item != nullptr ? item->AbilityIcon() : std::string();
    // An ability without an icon of its own shows the one its name gives.
    if (icon.empty()) icon = std::string(ABILITY_ICONS) + slot->AbilityName();
    // Hidden until it shows an icon (an empty image would be a blank square).
    mSettings.iconMesh->activeSelf = true;
    if (mSettings.iconMesh->hasMesh) {
      UI::WindowResourceHelperExtensions::LoadMesh(*mSettings.iconMesh, icon);
    } else {
      mSettings.iconMesh->hasImage = true;
      UI::WindowResourceHelperExtensions::LoadSprite(*mSettings.iconMesh, icon);
    }
  }
}

void ArvJoystick::Move(Vector direction) {
  if (mSettings.battleHud != nullptr) mSettings.battleHud->OnButtonMove(*this, direction);
}

// Ends the aim and reports it: a zero move for anything with a stick, then a button up for
// anything but the move stick. It does not check for a press, so the receiver can get a button up
// without a button down. The held pointer id is left alone.
void ArvJoystick::ResetJoystickVariables() {
  if (_dynamicJoystick && mSettings.joystickBackground != nullptr) {
    mSettings.joystickBackground->anchoredPosition = _startPosition;
  }
  _joystickDirection = Vector::Zero;
  _joystickMovedDistance = 0.0f;
  _canUseMoveEvent = false;
  if (_type != ButtonType::Button) Move(Vector::Zero);
  if (_type != ButtonType::Joystick && mSettings.battleHud != nullptr) mSettings.battleHud->OnButtonUp(*this);
}

void ArvJoystick::ResetCooldownVisual() {
  _cooldown = 0.0f;
  SetFill(mSettings.cooldownImage, 0.0f);
  if (mSettings.cooldownText != nullptr) mSettings.cooldownText->text.clear();
}

void ArvJoystick::SetReload(float progress) { SetFill(mSettings.reloadImage, progress); }

void ArvJoystick::SetReload(float timeLeft, float totalReloadTime) {
  // With 1.5 of 6 seconds left the ring is a quarter full; a total of zero gives an empty ring
  // instead of a division by zero.
  SetReload(totalReloadTime > 0.0f ? timeLeft / totalReloadTime : 0.0f);
}

void ArvJoystick::Lock() {
  if (_isLocked) return;
  _isLocked = true;
  // During a cooldown the base already shows its disabled state, so only the flag changes;
  // `SetCooldown` reads it at the end and leaves a locked control disabled.
  if (_cooldown <= 0.0f) {
    SetDefaultJoystickVisual();
    Play(mSettings.baseAnimationMachine, AnimationMachineStateTag::OnDisalbed);
  }
}

void ArvJoystick::Unlock() {
  if (!_isLocked) return;
  _isLocked = false;
  if (_cooldown <= 0.0f) {
    ResetJoystickVariables();
    SetDefaultJoystickVisual();
    Play(mSettings.baseAnimationMachine, AnimationMachineStateTag::OnEnabled);
  }
}

// While stashed the control is in group 0; `ChangeAbility` also puts the scene's group back when a
// new ability arrives.
void ArvJoystick::StashLockGroup(bool setGroup) { ButtonLockGroup = setGroup ? mSettings.lockGroup : 0; }

void ArvJoystick::Show() {
  mShown = true;
  // The wish to show is remembered even for an empty button, and `ChangeAbility` acts on it once a
  // slot arrives.
  if (mSettings.canvasGroup != nullptr) SetGroupVisible(*mSettings.canvasGroup, !mEmpty);
}

void ArvJoystick::Hide() {
  mShown = false;
  if (mSettings.canvasGroup != nullptr) SetGroupVisible(*mSettings.canvasGroup, false);
  ResetJoystickVariables();
}

void ArvJoystick::SetCooldownLabel(float timeLeft) {
  if (mSettings.cooldownText == nullptr) return;
  if (timeLeft < mSettings.maxCooldown) {
    // Rounded up, so 2.1 seconds reads 3 and the label does not reach 0 while time is left. Times
    // of `maxCooldown` or more show no number.
    WriteInt(mSettings.cooldownText, static_cast<int64_t>(std::ceil(timeLeft)));
  } else {
    mSettings.cooldownText->text.clear();
  }
}

void ArvJoystick::SetCooldown(float totalCooldownTime, float timeLeft) {
  // A value that is no number shows no cooldown.
  if (!std::isfinite(timeLeft)) timeLeft = 0.0f;
  if (timeLeft == _cooldown) return;
  if (timeLeft > 0.0f) {
    if (_cooldown <= 0.0f) {
      // Set before the reset, so a receiver called from it already sees the control cooling down.
      _cooldown = timeLeft;
      ResetJoystickVariables();
      SetDefaultJoystickVisual();
      Play(mSettings.overlayAnimationMachine, AnimationMachineStateTag::OnCooldownStart);
      if (!_isLocked) Play(mSettings.baseAnimationMachine, AnimationMachineStateTag::OnDisalbed);
    }
    SetCooldownLabel(timeLeft);
    // With 3 of 12 seconds left the ring is a quarter full; without a known total it stays full
    // until the cooldown ends.
    SetFill(mSettings.cooldownImage, totalCooldownTime > 0.0f ? timeLeft / totalCooldownTime : 1.0f);
  } else if (_cooldown > 0.0f) {
    ResetCooldownVisual();
    SetDefaultJoystickVisual();
    if (!_isLocked) {
      Play(mSettings.baseAnimationMachine, AnimationMachineStateTag::OnEnabled);
      // A finger held through the cooldown presses again at its last position. This works because
      // `ResetCooldownVisual` has zeroed `_cooldown`; otherwise the press would be refused.
      if (_startTouchId != INT32_MIN) ManageOnPointerDown(_startTouchId, _touchPos);
    }
    Play(mSettings.overlayAnimationMachine, AnimationMachineStateTag::OnCooldownEnd);
  }
  _cooldown = timeLeft;
}

void ArvJoystick::OnReleaseReset(bool force) {
  // Freed before the early return below, so that the end of a cooldown does not press for a finger
  // already lifted.
  _startTouchId = INT32_MIN;
  if (force) {
    // Only an icon loaded for an ability goes: a button without one (the
    // jump) keeps its layout's for the next battle.
    if (_abilityId != -1 && mSettings.iconMesh != nullptr) {
      UI::WindowResourceHelperExtensions::CancelLoading(*mSettings.iconMesh);
    }
    // Forgetting the id makes the next `ChangeAbility` set up the button in full, even for the
    // same ability.
    _abilityId = -1;
  } else if (_isLocked || _cooldown > 0.0f) {
    return;
  }
  ResetJoystickVariables();
  SetDefaultJoystickVisual();
  Play(mSettings.baseAnimationMachine, AnimationMachineStateTag::OnEnabled);
}

float ArvJoystick::WorldScale() const {
  float k = 1.0f;
  // Multiplies the x scales up to the root, so 0.5 under 1.5 gives 0.75. The y scale is not read,
  // and a product of zero or less becomes 1 because callers divide by it.
  for (const UIElement* e = mSettings.canvasGroup; e != nullptr; e = e->parent()) k *= e->localScale.x;
  return k > 0.0f ? k : 1.0f;
}

Vec2 ArvJoystick::BaseCentre() const {
  const UIElement* base = mSettings.joystickBackground != nullptr ? mSettings.joystickBackground : mSettings.canvasGroup;
  if (base == nullptr) return Vec2{};
  const UI::Rect r = base->WorldRect();
  return Vec2{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

// Gives direction times strength, where strength is the distance over the radius, at most 1. At
// scale 2 and radius 60, a touch 60 to the right of the centre is 30 units away and gives (0.5,
// 0). `delta` itself is not limited.
Vector ArvJoystick::ValueOf(Vec2 touch, Vector& delta) const {
  const Vec2 d = (touch - BaseCentre()) * (1.0f / WorldScale());
  // The canvas runs y down, the stick y up.
  delta = Vector(d.x, -d.y);
  const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
  const float k = _joystickMaxMoveRadius > 0.0f ? Clamp01(length / _joystickMaxMoveRadius) : 1.0f;
  const Vector n = Normalised(delta);
  return Vector(n.x * k, n.y * k);
}

void ArvJoystick::PlaceNub(Vector delta) {
  if (mSettings.nubImage == nullptr) return;
  const Vector n = Normalised(delta);
  // The knob goes to the rim whatever the distance, so it shows direction only; y is turned back
  // to the canvas's. With radius 60, (3, 4) lands at (36, -48), and a zero `delta` at the centre.
  mSettings.nubImage->anchoredPosition = Vec2{n.x * _joystickMaxMoveRadius, -n.y * _joystickMaxMoveRadius};
}

bool ArvJoystick::Accepts(Vec2 pos) const {
  if (!pos.IsFinite()) return false;
  // Positions off the screen come from no finger.
  UI::ArvWindowManager* m = UI::ArvWindowManager::Instance();
  if (m == nullptr) return true;
  const UI::Rect r = m->rootCanvas().WorldRect();
  // A root without a usable size gives nothing to compare with, so the position is accepted;
  // written negated so that a NaN size ends here too.
  if (!(r.w > 0.0f && r.h > 0.0f)) return true;
  return pos.x >= r.x && pos.y >= r.y && pos.x <= r.x + r.w && pos.y <= r.y + r.h;
}

void ArvJoystick::ManageOnPointerDown(int32_t touchId, Vec2 pos) {
  // Recorded even when the press is refused below, which lets `SetCooldown` repeat it once the
  // cooldown ends.
  _startTouchId = touchId;
  _touchPos = pos;
  if (_isLocked || _cooldown > 0.0f) {
    // Refused: the control says so (its press on a disabled state).
    ++mRefusals;
    Play(mSettings.baseAnimationMachine, AnimationMachineStateTag::OnClickDisalbed);
    Play(mSettings.overlayAnimationMachine, AnimationMachineStateTag::OnClickDisalbed);
    return;
  }
  if (_type == ButtonType::Joystick) {
    if (_dynamicJoystick && mSettings.joystickBackground != nullptr) {
      // Brings the base's centre under the finger, in the base's own units, so the touch itself
      // gives almost no direction and steering begins with the drag.
      const Vec2 off = (pos - BaseCentre()) * (1.0f / WorldScale());
      mSettings.joystickBackground->anchoredPosition = mSettings.joystickBackground->anchoredPosition + off;
    }
    Vector delta;
    const Vector value = ValueOf(pos, delta);
    if (!(delta.x == 0.0f && delta.y == 0.0f) && delta.Magnitude2() >= _deathZoneSqr) {
      _joystickDirection = value;
      PlaceNub(delta);
      ShowNub(true);
      Move(value);
    }
  } else if (mSettings.battleHud != nullptr) {
    mSettings.battleHud->OnButtonDown(*this);
  }
  // Reached only by an accepted press; a refused one leaves the tutorial highlight running.
  mVisibility.HightlightOffElement();
  Play(mSettings.baseAnimationMachine, AnimationMachineStateTag::OnClickEnabled);
  Play(mSettings.overlayAnimationMachine, AnimationMachineStateTag::OnClickEnabled);
}

void ArvJoystick::OnPointerDown(UI::PointerEventData& e) {
  if (!Accepts(e.position)) return;
  // A second finger on a held control is not a new press.
  if (_startTouchId != INT32_MIN && _startTouchId != e.pointerId) return;
  ManageOnPointerDown(e.pointerId, e.position);
}

void ArvJoystick::OnPointerUp(UI::PointerEventData& e) {
  if (_startTouchId != INT32_MIN && _startTouchId != e.pointerId) return;
  OnReleaseReset(false);
}

void ArvJoystick::OnDrag(UI::PointerEventData& e) {
  if (_type == ButtonType::Button || !_useJoystick || _isLocked || _cooldown > 0.0f) return;
  if (e.pointerId != _startTouchId) return;
  if (!Accepts(e.position) || !e.delta.IsFinite()) return;
  if (mSettings.canvasGroup != nullptr && mSettings.canvasGroup->EffectiveAlpha() <= 0.0f) return;
  _touchPos = e.position;
  Vector delta;
  const Vector value = ValueOf(e.position, delta);
  if (delta.x == 0.0f && delta.y == 0.0f) return;
  if (_type == ButtonType::JoystickButton) {
    // A press turns into an aim once the finger's path passes `moveThreshold` or its distance from
    // the centre passes the dead zone. From then until the next reset each drag aims, even one
    // back near the centre.
    if (!_canUseMoveEvent) {
      if (mSettings.moveThreshold >= 0.0f && _joystickMovedDistance < mSettings.moveThreshold) {
        // Sums the path, not the displacement: with a threshold of 20, drags of 12 and then 10 add
        // up to 22 and start the aim. A negative threshold turns this test off.
        _joystickMovedDistance += e.delta.Length() / WorldScale();
      }
      const bool past = mSettings.moveThreshold >= 0.0f && _joystickMovedDistance > mSettings.moveThreshold;
      const bool outside = _deathZoneSqr >= 0.0f && delta.Magnitude2() > _deathZoneSqr;
      if (!past && !outside) return;
      _canUseMoveEvent = true;
    }
    ShowNub(true);
    ShowBase(true);
    PlaceNub(delta);
    _joystickDirection = value;
    Move(value);
    return;
  }
  // The move stick.
  if (delta.Magnitude2() < _deathZoneSqr) {
    ShowNub(false);
    _joystickDirection = Vector::Zero;
    // Back inside the dead zone the stick reports zero, so movement stops though the finger is
    // still down.
    Move(Vector::Zero);
  } else {
    PlaceNub(delta);
    ShowNub(true);
    _joystickDirection = value;
    Move(value);
  }
}

bool ArvJoystick::Reachable() const {
  const UIElement* group = mSettings.canvasGroup;
  if (group == nullptr) return true;
  return group->ActiveInHierarchy() && group->EffectiveAlpha() > 0.0f && group->EffectiveBlocksRaycasts();
}

void ArvJoystick::OnKeyDown() {
  if (_startTouchId != INT32_MIN || !Reachable()) return;
  // Pressed on the exact centre, so a move stick gets no direction from the key press alone.
  ManageOnPointerDown(KEY_POINTER, BaseCentre());
}

void ArvJoystick::OnKeyUp() {
  if (_startTouchId != KEY_POINTER) return;
  OnReleaseReset(false);
}

void ArvJoystick::SteerByKeys(Vector direction) {
  if (_type != ButtonType::Joystick || !std::isfinite(direction.x) || !std::isfinite(direction.y)) return;
  if (_startTouchId != INT32_MIN && _startTouchId != KEY_POINTER) return;
  const bool release = direction.x == 0.0f && direction.y == 0.0f;
  if (release) {
    // Zero lets go only of a stick the keys hold, so idle keys do not send a stop on each call.
    if (_startTouchId != KEY_POINTER) return;
    _startTouchId = INT32_MIN;
    _joystickDirection = Vector::Zero;
    ShowNub(false);
    Move(Vector::Zero);
    return;
  }
  if (_isLocked || _cooldown > 0.0f || !Reachable()) return;
  _startTouchId = KEY_POINTER;
  const float length = direction.Magnitude();
  // Two keys at once, (1, 1), are shortened to about (0.71, 0.71) so that diagonals are no
  // stronger; shorter directions keep their strength. The dead zone is not applied to keys.
  const Vector value = length > 1.0f ? direction * (1.0f / length) : direction;
  PlaceNub(value);
  ShowNub(true);
  _joystickDirection = value;
  Move(value);
}

void ArvJoystick::AimByKeys(Vector direction) {
  if (_type != ButtonType::JoystickButton || !_useJoystick || _startTouchId != KEY_POINTER) return;
  if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || _isLocked || _cooldown > 0.0f) return;
  const float length = direction.Magnitude();
  // Large finite components can still overflow to an infinite length, and scaling by its inverse
  // would turn the direction into zero.
  if (!std::isfinite(length)) return;
  if (length == 0.0f) {
    // Takes back the aim but not the press: the key still holds the button, and no button up is
    // sent until `OnKeyUp`.
    _canUseMoveEvent = false;
    _joystickDirection = Vector::Zero;
    SetDefaultJoystickVisual();
    Move(Vector::Zero);
    return;
  }
  const Vector value = length > 1.0f ? direction * (1.0f / length) : direction;
  _canUseMoveEvent = true;
  ShowNub(true);
  ShowBase(true);
  PlaceNub(value);
  _joystickDirection = value;
  Move(value);
}

}  // namespace Client::Battle::View

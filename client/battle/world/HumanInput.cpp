/*
 * Turns the player's sampled sticks and buttons into commands for one controlled unit, once per
 * logic tick. ProcessStep takes the input, renews the automatic target, tries the buttons for at
 * most one cast, works out the move and then pushes move, weapon switch and cast in that order.
 * The button and targeting methods share _target, the aim in _universalTarget and
 * _activeActionType, the button whose aim that is. Per-button target selectors are built when
 * slots are attached and refreshed by slot-change callbacks, so attaching and detaching must stay
 * paired with changes of the unit or its ability set.
 */
#include "client/battle/world/HumanInput.h"

#include <cmath>

#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitData.h"
#include "battle/common/units/UnitMovementComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "core/Numeric.h"
#include "core/diag/LogFront.h"

namespace Client::Battle::Untrusted {

using Common::AbilitySlotId;
using Common::AbilitySlotType;
using Common::UnitSide;
using Geom2d::Rotation;
using Geom2d::Vector;
using Shared::Battle::IUnit;

namespace {

constexpr int32_t Index(JoystickButtonType button) { return int32_t(button); }

const Common::ITargetSelectorUnitData* UnitDataOf(const Common::ITargetSelectorData* d) {
  return d != nullptr ? d->UnitData() : nullptr;
}

}  // namespace

HumanInput::HumanInput(Shared::Battle::IWorld& world, BattleInput& input) : _world(world), mInput(input) {}

HumanInput::~HumanInput() = default;

void HumanInput::InstallAsHumanInput() {
  EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(
      [](IUntrustedWorld& world) -> std::unique_ptr<Strategy> {
        BattleInput* input = world.PlayerInput();
        // A world without player input gets no strategy from this factory.
        if (input == nullptr) return nullptr;
        return std::make_unique<HumanInput>(world, *input);
      });
}

// --- Slots and buttons -------------------------------------------------------------------------

AbilitySlotType HumanInput::GetSlot(JoystickButtonType buttonType, AbilitySlotId& slotTypeId,
                                    AbilitySlotId currentAttackSlot) {
  // Each case writes slotTypeId as well as returning the type. With a valid current attack slot of
  // 2, ATTACK and BUTTON_1 both lead to active slot 2; with an invalid one each falls back to its
  // own number.
  switch (buttonType) {
    case JoystickButtonType::NONE:
    case JoystickButtonType::_COUNT:
      slotTypeId = AbilitySlotId::Invalid;
      return AbilitySlotType::Invalid;
    case JoystickButtonType::ATTACK:
    case JoystickButtonType::BUTTON_1:
      slotTypeId = currentAttackSlot.IsValid() ? currentAttackSlot : AbilitySlotId(int8_t(buttonType));
      return AbilitySlotType::Active;
    case JoystickButtonType::SUMMON_PW:
      slotTypeId = AbilitySlotId(0);
      return AbilitySlotType::SummonersPower;
    case JoystickButtonType::SPECIAL:
      slotTypeId = AbilitySlotId(1);
      return AbilitySlotType::SummonersPower;
    default:
      slotTypeId = AbilitySlotId(int8_t(buttonType));
      return AbilitySlotType::Active;
  }
}

// Differs from GetSlot for BUTTON_1: just ATTACK follows the current attack slot here, so pressing
// BUTTON_1 casts from its own slot.
AbilitySlotType HumanInput::GetButtonSlot(JoystickButtonType buttonType, AbilitySlotId& slotTypeId,
                                          AbilitySlotId currentAttackSlot) {
  return GetSlot(buttonType, slotTypeId,
                 buttonType == JoystickButtonType::ATTACK ? currentAttackSlot : AbilitySlotId::Invalid);
}

// The way back from slot to button: summoner slots 0 and 1 have their own buttons, active slots 0
// to 3 share their number with the button, and anything else gives NONE.
JoystickButtonType HumanInput::GetButtonType(AbilitySlotType slotType, AbilitySlotId slotId) {
  if (slotType == AbilitySlotType::SummonersPower) {
    if (slotId == AbilitySlotId(0)) return JoystickButtonType::SUMMON_PW;
    if (slotId == AbilitySlotId(1)) return JoystickButtonType::SPECIAL;
    return JoystickButtonType::NONE;
  }
  if (slotType == AbilitySlotType::Active && slotId.mId >= 0 && slotId.mId <= 3) {
    return JoystickButtonType(int32_t(slotId.mId));
  }
  return JoystickButtonType::NONE;
}

std::string HumanInput::ToString() const {
  return "HumanInput[Id:" + (mControlledUnit != nullptr ? std::to_string(mControlledUnit->Id().mId) : "none") + "]";
}

// --- Strategy --------------------------------------------------------------------------------

void HumanInput::AttachTo(IUnit* unit) {
  // DetachSlots finds the subscribed slots through mControlledUnit, so it runs before the base
  // call can change the unit.
  if (unit == nullptr) DetachSlots();
  Strategy::AttachTo(unit);
}

void HumanInput::Attaching(IUnit*) {
  // Replacement times noted for an earlier unit must not trigger refreshes for this one.
  _abilitySlotReplaceTime.fill(Shared::Time::Zero());
  AttachSlots();
}

void HumanInput::Detaching() {
  Strategy::Detaching();
  // Also clears the aim and tells the listener, if a target was held.
  SetTarget(nullptr);
}

// Detaching comes first: it works from the recorded subscriptions, which attaching overwrites.
void HumanInput::UpdateAbilitySet() {
  if (mControlledUnit == nullptr) return;
  DetachSlots();
  AttachSlots();
}

void HumanInput::OnDie() { SetTarget(nullptr); }

void HumanInput::SetAttackSlot(AbilitySlotId slotId) {
  if (slotId == _currentAttackSlot) return;
  // From here on the ATTACK button resolves to the new slot in GetButtonSlot and SelectorFor.
  _currentAttackSlot = slotId;
  Common::IAbilitySlotInfo* slot = nullptr;
  UpdateTargetSelector(JoystickButtonType::ATTACK, slot);
  UpdateTargetSelector(JoystickButtonType::BUTTON_1, slot);
}

Shared::Battle::IUnitParams* HumanInput::Params() const {
  return mControlledUnit != nullptr ? mControlledUnit->UnitParams() : nullptr;
}

// A unit without parameters is not restrained.
bool HumanInput::CanSelfMove() const { return Params() == nullptr || Params()->CanSelfMove(); }
bool HumanInput::CanSelfRotate() const { return Params() == nullptr || Params()->CanSelfRotate(); }

// The cast is decided before the move because choosing it can change _target, which the move then
// uses for its facing. The commands are pushed at the end, the move ahead of the cast.
void HumanInput::ProcessStep(Shared::Battle::IWorld&, ICommandWriter& commandSet) {
  IUnit* unit = mControlledUnit;
  if (unit == nullptr) return;
  const Shared::Time tickStart = _world.TickStart();

  // The tick's input, taps since the last tick included; a playing input
  // replay writes its sample over it.
  mInput.TakeTick(mAxis, mButtons);
  if (mInput.Replay != nullptr) {
    if (mInput.Replay->IsRecording()) {
      mInput.Replay->RecordHumanInput(mAxis, mButtons, JumpByJoystick(), tickStart);
    } else {
      mInput.Replay->PlayHumanInput(tickStart, mInput);
      // The replay writes into mInput, so the copies taken by TakeTick are replaced for the rest
      // of the tick.
      mAxis = mInput.Axis;
      mButtons = mInput.Buttons;
    }
  }

  const Vector aim = mAxis[BattleInput::AIM];
  const bool aimActive = !aim.NearZero();

  Shared::Battle::IAbilitySet* abilities = unit->AbilitySet();
  // Without an aim stick the attack keeps a current target even while its button is up. A target
  // that is still valid stays; another is sought when it dies, leaves the range or fails another
  // test of IsTargetValid.
  if (!aimActive && _activeActionType == JoystickButtonType::ATTACK && abilities != nullptr) {
    const Common::IAbilitySlotInfo* slot = abilities->GetSlotInfo(AbilitySlotType::Active, _currentAttackSlot);
    if (slot != nullptr && UnitDataOf(slot->TargetSelector()) != nullptr) {
      const Common::ITargetSelectorData* d = slot->TargetSelector();
      const Vector p = GetCastPosition(d);
      if (!IsTargetValid(slot->IsNotIgnoreUntargetable(), _target, d, p)) {
        ManageBestTarget(slot->IsNotIgnoreUntargetable(), d, _activeActionType, p);
      }
    }
  }

  for (int32_t b = 0; b < SLOT_BUTTONS; ++b) {
    Shared::Time& replaceTime = _abilitySlotReplaceTime[size_t(b)];
    // Zero means that no replacement is pending. The comparison is strict: with an end at 5.0 s a
    // tick starting at 5.0 s does nothing, and the next one clears the time and reloads the
    // selector once.
    if (replaceTime != Shared::Time::Zero() && replaceTime < tickStart) {
      replaceTime = Shared::Time::Zero();
      Common::IAbilitySlotInfo* slot = nullptr;
      UpdateTargetSelector(JoystickButtonType(b), slot);
    }
  }

  // The stretch of time the move command will cover; it also dates the weapon switch.
  const Shared::TimeSpan span = unit->CurrentIdlePeriod();

  // The attack first; while it does not cast, each button of an ability in
  // turn (the first that casts ends the walk).
  bool isCasting = false;
  Common::Commands::TryCastAbilityCommandData* cast = ManageAbilityButton(JoystickButtonType::ATTACK, isCasting);
  for (JoystickButtonType next : CAST_ORDER) {
    if (isCasting) {
      // Not looked at: a tap waits for the next tick.
      if (mButtons[size_t(Index(next))]) mInput.KeepTap(Index(next));
      continue;
    }
    cast = ManageAbilityButton(next, isCasting);
  }
  // Counted twice, for this strategy and for the input object.
  if (cast != nullptr) {
    ++mSent.Casts;
    ++mInput.Sent.Casts;
  }

  Shared::Battle::IUnitParams* params = Params();
  // A unit that may neither move nor turn can still send a move once the server time has reached
  // its readiness time.
  const bool mayMove = CanSelfMove() || CanSelfRotate() ||
                       (params != nullptr && _world.ServerTime() >= params->SelfMoveReadiness());
  if ((aimActive || !span.IsEmpty() || _target != nullptr) && mayMove) {
    const Vector facing = unit->Direction().Direction();
    const MoveDelta move = CalculateMoveDelta(*unit);
    // Rounded so that a tiny tilt counts as level. atan2 keeps the sign of a zero y: (-1, -0)
    // gives -180 degrees and (-1, +0) gives 180, and the test below treats 0 and -180 as level.
    const float deg = Shared::Numeric::RoundHalfEven(std::atan2(facing.y, facing.x) * Rotation::Rad2Grad);
    const float seconds = float(span.IsEmpty() ? 0.0 : span.Length().Seconds());
    // A stick move must exceed the MOVE_THRESHOLD share of the full distance: at speed 4 over 0.05
    // s that distance is 0.2. The last condition sends a move for a unit left at a slant, so that
    // it is turned level after aiming ends.
    const bool send = aimActive || seconds * unit->Speed() * MOVE_THRESHOLD < move.delta.Magnitude() ||
                      move.isTryCrouch || move.isTryJump || _target != nullptr || (deg != 0.0f && deg != -180.0f);
    if (send) {
      Rotation direction = unit->Direction();
      if (CanSelfRotate()) {
        // A target decides the facing first, then the aim stick, then the walking direction.
        if (_target != nullptr) {
          TargetSelector* selector = SelectorFor(_activeActionType);
          // Aimed anew each time a move is sent, so the aim follows a moving target.
          if (selector != nullptr) _universalTarget = selector->AimToUnit(_world, unit, _target, true);
          // A unit targeting itself has no direction to turn to and keeps its own.
          if (_target != unit && _universalTarget.IsValid()) {
            if (_universalTarget.HasRawDirection()) {
              direction = _universalTarget.RawDirection();
            } else {
              // A unit aim carries no direction: face the unit.
              const Vector to = _target->Position() - unit->Position();
              // Two units on the same spot give no usable direction, so the old one is kept.
              if (!to.NearZero()) direction = Rotation(to);
            }
          }
        } else if (!aimActive) {
          // Standing still keeps the left or right side and drops the tilt: a facing of (-0.6,
          // 0.8) becomes plain left. The square must exceed about 1e-10, an x of about 1e-5; a
          // steeper facing has no side and ends at Identity below.
          if (move.delta.x == 0.0f && facing.x * facing.x > 9.9999994e-11f) {
            direction = Rotation(Vector(facing.x, 0.0f));
          } else if (move.delta.x < 0.0f) {
            // The negative zero matters to the atan2 above, which then yields -180 and not 180.
            direction = Rotation(Vector(-1.0f, -0.0f));
          } else {
            direction = Rotation::Identity;
          }
        } else {
          direction = Rotation(aim);
        }
        // A direction outside the unit's arc is not sent; Identity takes its place.
        if (!unit->IsInArc(direction.Direction())) direction = Rotation::Identity;
      }
      ++mSent.Moves;
      ++mInput.Sent.Moves;
      if (move.isTryJump) {
        ++mSent.Jumps;
        ++mInput.Sent.Jumps;
      }
      commandSet.Push(Common::Commands::MoveToCommandData::Construct(unit->Id(), span.IsEmpty() ? Shared::DeltaTime::Zero()
                                                                                       : span.Length(),
                                                           move.delta, direction, move.isTryJump, move.isTryCrouch,
                                                           false));
    }
  }

  // Cleared on use, so one press gives one command. A press made without a controlled unit stays
  // set, because the method returns before this point.
  if (_isWeaponSwitchPressed) {
    _isWeaponSwitchPressed = false;
    commandSet.Push(Common::Commands::TryChangeWeaponCommandData::Construct(unit->Id(), span.IsEmpty() ? tickStart
                                                                                             : span.Start()));
  }
  // Pushed after the move that turns the unit toward its target.
  if (cast != nullptr) commandSet.Push(cast);
}

HumanInput::MoveDelta HumanInput::CalculateMoveDelta(IUnit& unit) {
  MoveDelta result;
  Vector v = mAxis[BattleInput::MOVE];
  // Measured before the stick is zeroed. With movement and rotation both barred, down stays 0, so
  // the stick can start neither a jump nor a crouch, while the jump button still works.
  const float power = v.Magnitude();
  if (!CanSelfMove() && !CanSelfRotate()) v = Vector::Zero;
  float down = 0.0f;
  if (!v.NearZero()) {
    // The camera clamp shapes the displacement alone; the jump and crouch angles come from the raw
    // stick.
    const Vector w = _targetListener != nullptr ? _targetListener->ClampInputByCamera(v) : v;
    const Shared::TimeSpan span = unit.CurrentIdlePeriod();
    const float seconds = float(span.IsEmpty() ? 0.0 : span.Length().Seconds());
    // A stick of (0.5, 0) over 0.05 s at speed 4 gives a step of (0.1, 0).
    result.delta = w * (seconds * unit.Speed());
    // The cosine of the angle to straight down: 1 is down, 0 sideways and -1 up.
    down = Vector::Dot(v.Normalized(), Vector(0.0f, -1.0f));
  }
  // The stick jumps when pushed upward steeply and hard enough and the setting allows it. The
  // button skips those tests, but _isJumpEnabled governs both.
  result.isTryJump = _isJumpEnabled &&
                     ((down < -COS_ANGLE_THRESHOLD_JUMP && JumpByJoystick() &&
                       power > POWER_THRESHOLD_JUMP) ||
                      mButtons[size_t(Index(JoystickButtonType::JUMP))]);
  // A unit that flies (no jump-and-run solver moves it) rises while the
  // jump is held, at its full speed: its jump is a climb.
  if (result.isTryJump && Flies(unit)) {
    const Shared::TimeSpan span = unit.CurrentIdlePeriod();
    const float climb = float(span.IsEmpty() ? 0.0 : span.Length().Seconds()) * unit.Speed();
    // Raises a slower climb and leaves a faster one: 0.05 s at speed 4 lifts a y of 0.1 to 0.2.
    if (result.delta.y < climb) result.delta.y = climb;
  }
  // The angle needed depends on whether the last call ended in a crouch. The state is stored
  // below, so this method must run once per tick; a second call would judge by the result of the
  // first.
  result.isTryCrouch =
      down > (mPrevCrouchState ? COS_ANGLE_THRESHOLD_CROUCH_HOLD : COS_ANGLE_THRESHOLD_CROUCH) &&
      power > POWER_THRESHOLD_CROUCH;
  mPrevCrouchState = result.isTryCrouch;
  // A crouch pointing down closely enough does not slide sideways.
  if (result.isTryCrouch && down > COS_ANGLE_THRESHOLD_CROUCH_HOLD) result.delta.x = 0.0f;
  return result;
}

// True just for a unit whose data has an inertial state component that reports not inertial. A
// failed cast, missing data or a missing component counts as not flying.
bool HumanInput::Flies(const IUnit& unit) {
  const auto* impl = dynamic_cast<const IUnitImpl*>(&unit);
  const Common::UnitData* data = impl != nullptr ? impl->BaseUnit() : nullptr;
  const Common::IUnitInertialStateComponent* inertial = data != nullptr ? data->InertialState() : nullptr;
  return inertial != nullptr && !inertial->IsInertial();
}

// --- Buttons ---------------------------------------------------------------------------------

Common::Commands::TryCastAbilityCommandData* HumanInput::BuildCast(AbilitySlotType slotType, AbilitySlotId id,
                                                         const Common::IAbilitySlotInfo& slot) {
  // The caller must have set _universalTarget and checked it, since the command takes the aim as
  // it stands. Without an id source the cast goes out with an invalid attempt id.
  Shared::ID<Common::ICastAttempt> castId = Shared::ID<Common::ICastAttempt>::Invalid;
  if (_world.CastIdSource() != nullptr) castId = Shared::ID<Common::ICastAttempt>(*_world.CastIdSource());
  return Common::Commands::TryCastAbilityCommandData::Construct(mControlledUnit->Id(), slotType, id, _universalTarget,
                                                      slot.AbilityId(), castId, false);
}

// Two firing modes share this method. ATTACK fires while held; other buttons aim while held and
// fire after release. isCasting turns true just when a command is built, so a null result lets the
// caller try the next button.
Common::Commands::TryCastAbilityCommandData* HumanInput::ManageAbilityButton(JoystickButtonType button, bool& isCasting) {
  isCasting = false;
  IUnit* unit = mControlledUnit;
  if (unit == nullptr || unit->AbilitySet() == nullptr) return nullptr;
  AbilitySlotId id;
  const AbilitySlotType slotType = GetButtonSlot(button, id, _currentAttackSlot);
  if (slotType == AbilitySlotType::Invalid) return nullptr;
  Common::IAbilitySlotInfo* slot = unit->AbilitySet()->GetSlotInfo(slotType, id);
  if (slot == nullptr) return nullptr;

  Shared::Battle::IUnitParams* params = unit->UnitParams();
  if (!slot->CanCast(_world.TickStart())) return nullptr;
  if (params != nullptr) {
    // A running cast blocks a new one unless the slot forces its way through. Attacks and other
    // abilities are then barred by separate flags.
    if (params->Casting() && !slot->IsForceCast()) return nullptr;
    if (slot->IsAttack() && params->NoAttack()) return nullptr;
    if (!slot->IsAttack() && params->NoCast()) return nullptr;
  }

  const Vector aim = mAxis[BattleInput::AIM];
  const bool aimActive = !aim.NearZero();
  const int32_t index = Index(button);
  const bool pressed = index >= 0 && index < BUTTONS && mButtons[size_t(index)];
  TargetSelector* sel = SelectorFor(button);
  const Common::ITargetSelectorData* d = slot->TargetSelector();
  const Vector p = GetCastPosition(d);
  // The flag is passed on unchanged. In IsTargetValid, true lets a target through without the
  // CanBeTargetFor test.
  const bool ignoreUntargetable = slot->IsNotIgnoreUntargetable();

  if (button == JoystickButtonType::ATTACK) {
    if (!pressed) return nullptr;
    // Taking over the active action drops a shot another button still had waiting, because the
    // release branch below fires just for the active button.
    _activeActionType = JoystickButtonType::ATTACK;
    if (!aimActive) {
      ManageBestTarget(ignoreUntargetable, d, JoystickButtonType::ATTACK, p);
    } else {
      IUnit* t = FindTargetByDirection(aim, JoystickButtonType::ATTACK, DIRECTION_GROUP_THRESHOLD);
      // Must precede the aiming: AimToUnit reads _target, and clearing the target wipes
      // _universalTarget, which the stick aim then fills.
      SetTarget(t);
      if (sel != nullptr) {
        _universalTarget = t != nullptr ? sel->AimToUnit(_world, unit, _target, true)
                                        : sel->AimFromJoystickData(_world, unit, aim.Magnitude(), aim.Normalized(), false);
      }
    }
    // With no valid aim isCasting stays false, so the ability buttons still get their turn this
    // tick.
    if (!IsUniversalTargetValid(ignoreUntargetable, d, p, _universalTarget)) return nullptr;
    isCasting = true;
    return BuildCast(slotType, id, *slot);
  }

  if (pressed) {
    // Marks this button as the one whose release will fire.
    _activeActionType = button;
    if (!aimActive) {
      ManageBestTarget(ignoreUntargetable, d, button, p);
    } else {
      SetTarget(FindTargetByDirection(aim, button, DIRECTION_GROUP_THRESHOLD));
      if (sel != nullptr) {
        // An area ability follows the stick even when a unit was found in that direction; other
        // abilities lock on to the unit.
        const bool area = sel->Data() != nullptr && sel->Data()->GeomData() != nullptr &&
                          sel->Data()->GeomData()->AreaOfEffectType() != 0;
        _universalTarget = (_target == nullptr || area)
                               ? sel->AimFromJoystickData(_world, unit, aim.Magnitude(), aim.Normalized(), false)
                               : sel->AimToUnit(_world, unit, _target, false);
      }
    }
    if (_targetListener != nullptr) _targetListener->OnAbilityAim(slot);
    return nullptr;
  }
  // An idle button ends here. Just the one that was last held and aimed goes on to fire.
  if (button != _activeActionType) return nullptr;
  // The shot: retried every tick until its aim is valid.
  if (!IsUniversalTargetValid(ignoreUntargetable, d, p, _universalTarget)) return nullptr;
  isCasting = true;
  Common::Commands::TryCastAbilityCommandData* cast = BuildCast(slotType, id, *slot);
  // Handing the action back to ATTACK makes one release give one cast.
  _activeActionType = JoystickButtonType::ATTACK;
  if (_targetListener != nullptr) _targetListener->OnAbilityShot();
  return cast;
}

// Adds the offset of the ability's cast anchor, in the unit's present shape state, to its
// position. Missing selector or geometry data means the None anchor. A controlled unit is
// required.
Vector HumanInput::GetCastPosition(const Common::ITargetSelectorData* d) const {
  IUnit* unit = mControlledUnit;
  const Common::AbilityCastAnchor anchor =
      d != nullptr && d->GeomData() != nullptr ? d->GeomData()->CastAnchor() : Common::AbilityCastAnchor::None;
  return unit->Position() + unit->GetCastOffset(anchor, Vector::Zero, unit->ShapeState());
}

// ATTACK borrows the selector of the current attack slot: with slot 2 current it reads entry 2.
// The result is null for an index out of range or an empty entry, and it points into the array, so
// it ends when that entry is reset.
TargetSelector* HumanInput::SelectorFor(JoystickButtonType button) {
  int32_t index = Index(button);
  if (button == JoystickButtonType::ATTACK) index = _currentAttackSlot.mId;
  if (index < 0 || index >= BUTTONS) return nullptr;
  std::optional<TargetSelector>& entry = _targetSelectors[size_t(index)];
  return entry ? &*entry : nullptr;
}

const TargetSelector* HumanInput::GetTargetSelector(JoystickButtonType button) const {
  // The shared lookup changes nothing; the cast just avoids a second copy of it.
  return const_cast<HumanInput*>(this)->SelectorFor(button);
}

// --- Target choice ---------------------------------------------------------------------------

bool HumanInput::IsTargetValid(bool isNotIgnoreUntargetable, const IUnit* target, const IUnit* caster, Vector castPos,
                               float attackRange, UnitSide side, const std::vector<Common::UnitClassValue>& priorities,
                               std::optional<float> knownDistance) const {
  // The tests run from life and arc to range, side and class, and the first failure decides. The
  // caster itself is exempt from the targetability and range tests.
  if (target == nullptr || caster == nullptr || !target->IsAlive()) return false;
  if (!caster->IsInArc(target->Position() - caster->Position())) return false;
  if (target != caster && !isNotIgnoreUntargetable && !target->CanBeTargetFor(caster->Role())) return false;
  if (target != caster) {
    // A scan passes in the distance it has already measured, which spares a second geometry query.
    const float distance = knownDistance.has_value() ? *knownDistance : BodyDistance(castPos, target);
    // Written as a negated comparison so that a NaN distance is refused; a target exactly at the
    // range passes.
    if (!(attackRange >= distance)) return false;
  }
  if (side != UnitSide::All && side != GetUnitSide(target)) return false;
  // One matching class is enough. An empty list matches nothing, so it refuses any target.
  for (const Common::UnitClassValue& priority : priorities) {
    if (priority.Matches(target->ClassType(), false)) return true;
  }
  return false;
}

bool HumanInput::IsTargetValid(bool isNotIgnoreUntargetable, const IUnit* target, const Common::ITargetSelectorData* d,
                               Vector castPos) const {
  const Common::ITargetSelectorUnitData* u = UnitDataOf(d);
  if (u == nullptr) return false;
  return IsTargetValid(isNotIgnoreUntargetable, target, mControlledUnit, castPos, u->AutoCastRange(), u->Side(),
                       u->Priorities());
}

UnitSide HumanInput::GetUnitSide(const IUnit* unit) const {
  // Asked before the team test, which would otherwise class the unit as its own ally.
  if (unit == mControlledUnit) return UnitSide::Self;
  return unit->Role().IsSameTeam(mControlledUnit->Role()) ? UnitSide::Ally : UnitSide::Enemy;
}

// Measures to the unit's body when the world has a geometry manager, otherwise to its position.
float HumanInput::BodyDistance(Vector position, const IUnit* unit) const {
  const Common::IGeometryManager* geometry = _world.GeometryManager();
  return geometry != nullptr ? geometry->DistanceToUnitBody(position, unit) : Vector::Distance(position, unit->Position());
}

// Appends to result without clearing it. Units and distances are pushed in pairs, so the two lists
// stay parallel if the caller starts with both empty.
void HumanInput::GetAllTargets(std::vector<IUnit*>& result, Vector position, float distance, UnitSide side,
                               Common::UnitClassValue classMask, std::vector<float>* distances) const {
  IUnit* caster = mControlledUnit;
  // An ability for oneself has the caster as its sole candidate, without a range or class test.
  if (side == UnitSide::Self) {
    result.push_back(caster);
    if (distances != nullptr) distances->push_back(BodyDistance(position, caster));
    return;
  }
  // Without a listener there is no candidate list.
  if (_targetListener == nullptr) return;
  const Common::IGeometryManager* geometry = _world.GeometryManager();
  for (IUnit* unit : _targetListener->Units()) {
    if (unit == nullptr || unit == caster) continue;
    // The body lies no nearer than the centre less the shape's reach: far
    // units are passed over before the exact tests.
    const Geom2d::Shape shape = unit->Shape();
    const Vector centre = shape.Center();
    // The sum of the absolute offsets is at least the true length, so the reach is never too
    // short. A centre of (0.3, 0.4) and a radius of 1 give 1.7; with a range of 5 the bound is
    // about 6.708, the small surplus absorbing float rounding.
    const float reach = std::abs(centre.x) + std::abs(centre.y) + shape.CircumcircleRadius();
    const float bound = (distance + reach) * 1.001f + 0.001f;
    // Compares squares to avoid a root. A negative bound would turn positive when squared, so the
    // shortcut is skipped for it.
    if (bound >= 0.0f && Vector::Distance2(position, unit->Position()) > bound * bound) continue;
    const Common::UnitClassValue cls = unit->ClassType();
    if (!Common::UnitClassValue::UnitMask.Matches(cls, true)) continue;
    if (!cls.Matches(classMask, false)) continue;
    if (!unit->IsAlive() || !unit->CanBeTargetFor(caster->Role())) continue;
    if (side != UnitSide::All) {
      const bool enemy = Common::BattleTopology::IsEnemy(caster->Role(), unit->Role());
      // Enemy keeps enemies; the other remaining side keeps whoever is not an enemy.
      if (side == UnitSide::Enemy ? !enemy : enemy) continue;
    }
    const float d = geometry != nullptr ? geometry->DistanceToUnitBody(position, unit)
                                        : Vector::Distance(position, unit->Position());
    if (distance >= d) {
      result.push_back(unit);
      if (distances != nullptr) distances->push_back(d);
    }
  }
}

// Adds a weight for the share of the range and one for health, both read from the mission's
// tables. A score of 0 marks a unit outside the caster's arc, which ScanTargets passes over.
float HumanInput::GetTargetPriorityScore(const IUnit* unit, float distance, float maxDistance) const {
  const IUnit* caster = mControlledUnit;
  if (!caster->IsInArc(unit->Position() - caster->Position())) return 0.0f;
  const Common::IMissionConstants* constants = _world.MissionConstants();
  // A distance of 3 in a range of 6 gives 0.5. A zero range is caught before the division.
  const float share = maxDistance == 0.0f ? 0.0f : distance / maxDistance;
  if (constants == nullptr) return 2.0f;  // both empty tables give 1
  return constants->DistancePriorityWeightTable().Interpolate(share) +
         constants->HealthPriorityWeightTable().Interpolate(float(unit->Health()));
}

// Keeps a valid target even if a better one has appeared, so the choice does not jump between
// units. A new search runs when the present target fails.
void HumanInput::ManageBestTarget(bool isNotIgnoreUntargetable, const Common::ITargetSelectorData* d,
                                  JoystickButtonType button, Vector castPos) {
  const Common::ITargetSelectorUnitData* u = UnitDataOf(d);
  IUnit* unit = mControlledUnit;
  if (u == nullptr || unit == nullptr) return;
  if (!IsTargetValid(isNotIgnoreUntargetable, _target, unit, castPos, u->AutoCastRange(), u->Side(),
                     u->Priorities())) {
    SetTarget(BestOf(*u, castPos));
  }
  TargetSelector* sel = SelectorFor(button);
  // Tested again because the search may have found nothing, and its score does not cover the
  // priority list that IsTargetValid checks.
  if (IsTargetValid(isNotIgnoreUntargetable, _target, unit, castPos, u->AutoCastRange(), u->Side(),
                    u->Priorities())) {
    if (sel != nullptr) _universalTarget = sel->AimToUnit(_world, unit, _target, false);
  } else if (!u->Targetable() && sel != nullptr) {
    // An ability that needs no target fires straight ahead at its full automatic range.
    _universalTarget = sel->AimFromJoystickData(_world, unit, u->AutoCastRange(), unit->Direction().Direction(), false);
  }
}

IUnit* HumanInput::BestOf(const Common::ITargetSelectorUnitData& u, Vector castPos) {
  IUnit* best = nullptr;
  ScanTargets(u, castPos, false, Vector(), 0.0f, &best, nullptr);
  return best;
}

// One walk over the candidates serves two searches; a null output pointer switches its half off.
// The lists are members reused between calls, so nothing called from here may start another scan.
void HumanInput::ScanTargets(const Common::ITargetSelectorUnitData& u, Vector p, bool ignoreUntargetable,
                             Vector direction, float threshold, IUnit** best, IUnit** inDirection) {
  IUnit* unit = mControlledUnit;
  _targetsSearch.clear();
  mTargetsDistance.clear();
  _closestManualTargets.clear();
  GetAllTargets(_targetsSearch, p, u.AutoCastRange(), u.Side(), u.ClassMask(), &mTargetsDistance);
  // The automatic choice: the highest score, the smaller id on ties. The
  // direction search: the valid candidates whose centre lies within the
  // threshold's cosine of the best one seen so far.
  IUnit* bestUnit = nullptr;
  float bestScore = 0.0f;
  const Vector forward = inDirection != nullptr ? direction.Normalized() : Vector();
  float bestCosine = 0.0f;
  for (size_t i = 0; i < _targetsSearch.size(); ++i) {
    IUnit* candidate = _targetsSearch[i];
    if (best != nullptr) {
      const float score = GetTargetPriorityScore(candidate, mTargetsDistance[i], u.AutoCastRange());
      // Equal scores go to the smaller id, so the outcome does not depend on the order of the
      // candidate list.
      if (score != 0.0f &&
          (bestUnit == nullptr || score > bestScore || (score == bestScore && candidate->Id().mId < bestUnit->Id().mId))) {
        bestUnit = candidate;
        bestScore = score;
      }
    }
    if (inDirection == nullptr) continue;
    if (!IsTargetValid(ignoreUntargetable, candidate, unit, p, u.AutoCastRange(), u.Side(), u.Priorities(),
                       mTargetsDistance[i])) {
      continue;
    }
    const Vector to = candidate->Position() + candidate->Shape().Center() - p;
    // A unit centred on the cast position has no direction and joins the group as it is, until a
    // clearly better direction empties the group.
    if (to.NearZero()) {
      _closestManualTargets.push_back(candidate);
      continue;
    }
    const float c = Vector::Dot(forward, to.Normalized());
    // Starting from 0 leaves out units behind or exactly beside the aim. With a threshold of 0.1,
    // cosines of 0.5 and then 0.55 share the group; a following 0.9 clears it and stands alone.
    if (c > bestCosine) {
      if (c - bestCosine > threshold) _closestManualTargets.clear();
      _closestManualTargets.push_back(candidate);
      bestCosine = c;
    }
  }
  // Emptied so that no unit pointers linger until the next scan.
  _targetsSearch.clear();
  mTargetsDistance.clear();
  if (best != nullptr) *best = bestUnit;
  if (inDirection == nullptr) return;
  // Of the direction's group, the nearest centre within the caster's arc.
  IUnit* chosen = nullptr;
  float chosenDistance = 0.0f;
  for (IUnit* candidate : _closestManualTargets) {
    const Vector centre = candidate->Position() + candidate->Shape().Center();
    if (!unit->IsInArc(centre - unit->Position())) continue;
    // Squared distances order the same way as real ones.
    const float distance = Vector::Distance2(p, centre);
    if (chosen == nullptr || distance < chosenDistance) {
      chosen = candidate;
      chosenDistance = distance;
    }
  }
  _closestManualTargets.clear();
  *inDirection = chosen;
}

const Common::ITargetSelectorData* HumanInput::SlotData(JoystickButtonType button,
                                                         bool& isNotIgnoreUntargetable) const {
  // Set first so that the null returns leave the flag defined.
  isNotIgnoreUntargetable = false;
  if (mControlledUnit == nullptr || mControlledUnit->AbilitySet() == nullptr) return nullptr;
  AbilitySlotId id;
  // Uses GetSlot, so BUTTON_1 follows the current attack slot here just as ATTACK does.
  const AbilitySlotType slotType = GetSlot(button, id, _currentAttackSlot);
  if (slotType == AbilitySlotType::Invalid) return nullptr;
  const Common::IAbilitySlotInfo* slot = mControlledUnit->AbilitySet()->GetSlotInfo(slotType, id);
  if (slot == nullptr) return nullptr;
  isNotIgnoreUntargetable = slot->IsNotIgnoreUntargetable();
  return slot->TargetSelector();
}

// Adds to the caller's list, leaves it as it was when the button has no unit-targeting ability,
// and does not touch the current target.
void HumanInput::CollectTargets(JoystickButtonType button, std::vector<IUnit*>& result) const {
  bool ignoreUntargetable = false;
  const Common::ITargetSelectorData* d = SlotData(button, ignoreUntargetable);
  const Common::ITargetSelectorUnitData* u = UnitDataOf(d);
  if (u == nullptr) return;
  GetAllTargets(result, GetCastPosition(d), u->AutoCastRange(), u->Side(), u->ClassMask());
}

// Answers a question without acting on it: _target and the aim stay as they are.
IUnit* HumanInput::ChooseBestTarget(JoystickButtonType button) {
  bool ignoreUntargetable = false;
  const Common::ITargetSelectorData* d = SlotData(button, ignoreUntargetable);
  const Common::ITargetSelectorUnitData* u = UnitDataOf(d);
  if (u == nullptr) return nullptr;
  return BestOf(*u, GetCastPosition(d));
}

IUnit* HumanInput::FindTargetByDirection(Vector direction, JoystickButtonType button, float threshold) {
  if (direction.NearZero()) return nullptr;
  bool ignoreUntargetable = false;
  const Common::ITargetSelectorData* d = SlotData(button, ignoreUntargetable);
  const Common::ITargetSelectorUnitData* u = UnitDataOf(d);
  if (u == nullptr) return nullptr;
  IUnit* inDirection = nullptr;
  ScanTargets(*u, GetCastPosition(d), ignoreUntargetable, direction, threshold, nullptr, &inDirection);
  return inDirection;
}

// Gives the automatic and the directed choice for the price of one scan. With a direction near
// zero the second search is switched off and inDirection stays null.
void HumanInput::SearchTargets(Vector direction, JoystickButtonType button, float threshold, IUnit*& best,
                               IUnit*& inDirection) {
  best = nullptr;
  inDirection = nullptr;
  bool ignoreUntargetable = false;
  const Common::ITargetSelectorData* d = SlotData(button, ignoreUntargetable);
  const Common::ITargetSelectorUnitData* u = UnitDataOf(d);
  if (u == nullptr) return;
  ScanTargets(*u, GetCastPosition(d), ignoreUntargetable, direction, threshold, &best,
              direction.NearZero() ? nullptr : &inDirection);
}

bool HumanInput::IsUniversalTargetValid(bool isNotIgnoreUntargetable, const Common::ITargetSelectorData* d,
                                        Vector castPos, const Common::UniversalTarget& target) {
  if (!target.IsValid()) return false;
  // An aim at a point or along a direction needs no further check. An aim at a unit is looked up
  // by id again, so one that has left the world is refused.
  if (d == nullptr || target.Type() != Common::UniversalTargetType::Entity) return true;
  return IsTargetValid(isNotIgnoreUntargetable, _world.FindUnit(target.TargetAsEntity()), d, castPos);
}

void HumanInput::SetTarget(IUnit* target) {
  // Setting the same target again does not notify the listener.
  if (target == _target) return;
  _target = target;
  // Losing the target wipes the aim. A change to another unit leaves the old aim in place until
  // the caller aims again.
  if (target == nullptr) _universalTarget = Common::UniversalTarget::None;
  if (_targetListener != nullptr) _targetListener->TargetToAttackChanged(target);
}

// --- Target selector upkeep ------------------------------------------------------------------

bool HumanInput::UpdateTargetSelector(JoystickButtonType button, Common::IAbilitySlotInfo*& slotInfo) {
  // Reloads one button's selector from its slot. True comes with the slot to subscribe to; the
  // false returns leave it null.
  slotInfo = nullptr;
  if (mControlledUnit == nullptr) {
    Shared::Log::e("mControlledUnit is null!");
    return false;
  }
  Shared::Battle::IAbilitySet* abilities = mControlledUnit->AbilitySet();
  if (abilities == nullptr) {
    Shared::Log::e("mControlledUnit.AbilitySet is null!");
    return false;
  }
  if (button == JoystickButtonType::NONE) return false;
  AbilitySlotId id;
  // Passing Invalid ties the selector to the button's own slot number instead of the current
  // attack slot.
  const AbilitySlotType slotType = GetSlot(button, id, AbilitySlotId::Invalid);
  if (slotType == AbilitySlotType::Invalid) return false;
  Common::IAbilitySlotInfo* slot = abilities->GetSlotInfo(slotType, id);
  // An empty slot must not leave the selector of its former ability behind.
  if (slot == nullptr || slot->AbilityId() < 0) {
    const int32_t index = Index(button);
    if (index >= 0 && index < BUTTONS) _targetSelectors[size_t(index)].reset();
    return false;
  }
  UpdateSelectorFromSlot(button, slot);
  slotInfo = slot;
  Shared::Time tillTime;
  // When a synonym stands in, the selector already follows it, but the caller is given the
  // button's own slot. DetachSlots looks up that same slot to unsubscribe.
  if (abilities->GetSynonimSlot(slotType, id, tillTime) != id) {
    Common::IAbilitySlotInfo* own = abilities->GetSlotInfo(slotType, id, false);
    if (own != nullptr) slotInfo = own;
  }
  return true;
}

void HumanInput::UpdateSelectorFromSlot(JoystickButtonType button, const Common::IAbilitySlotInfo* slot) {
  const int32_t index = Index(button);
  if (index < 0 || index >= BUTTONS || slot == nullptr || slot->AbilityId() < 0) return;
  std::optional<TargetSelector>& entry = _targetSelectors[size_t(index)];
  // The first ability creates the selector. Later ones update it, and a false result ends the
  // method with the aim untouched.
  if (!entry) {
    entry.emplace(button, slot->TargetSelector());
  } else if (!entry->UpdateTargetSelector(button, slot->TargetSelector())) {
    return;
  }
  // The aim belongs to the active button alone. It is dropped if the reloaded selector no longer
  // accepts it.
  if (button == _activeActionType && !entry->IsTargetValid(_universalTarget)) {
    _universalTarget = Common::UniversalTarget::None;
  }
}

void HumanInput::AttachSlots() {
  for (int32_t b = 0; b < SLOT_BUTTONS; ++b) {
    Common::IAbilitySlotInfo* slot = nullptr;
    if (!UpdateTargetSelector(JoystickButtonType(b), slot) || slot == nullptr) continue;
    SlotSubscription& sub = mSlotSubscriptions[size_t(b)];
    // Without this, a slot attached twice would call back twice for each change.
    if (sub.slot == slot && sub.id != 0) slot->UnsubscribeOnActiveAbilityChanged(sub.id);
    sub.slot = slot;
    sub.id = slot->SubscribeOnActiveAbilityChanged(
        [this](AbilitySlotType type, AbilitySlotId id, Common::AbilitySlotChangeState state) {
          UpdateAbilitySlotInfo(type, id, state);
        });
  }
}

void HumanInput::DetachSlots() {
  Shared::Battle::IAbilitySet* abilities = mControlledUnit != nullptr ? mControlledUnit->AbilitySet() : nullptr;
  for (int32_t b = 0; b < SLOT_BUTTONS; ++b) {
    SlotSubscription& sub = mSlotSubscriptions[size_t(b)];
    if (sub.slot == nullptr) continue;
    if (abilities != nullptr) {
      // Only a slot the set still holds is asked: a replaced set's slots are gone.
      AbilitySlotId id;
      const AbilitySlotType slotType = GetSlot(JoystickButtonType(b), id, AbilitySlotId::Invalid);
      Common::IAbilitySlotInfo* own = abilities->GetSlotInfo(slotType, id, false);
      // The stored pointer is compared and not followed, because its slot may no longer exist; the
      // call goes through the pointer just fetched.
      if (own == sub.slot) own->UnsubscribeOnActiveAbilityChanged(sub.id);
    }
    // The record is cleared even when no slot was unsubscribed, so a later attach starts fresh.
    sub = SlotSubscription{};
  }
}

// The callback of the slot subscriptions. It maps the slot back to its button, reloads that
// selector and, for a temporary replacement, notes when it runs out.
void HumanInput::UpdateAbilitySlotInfo(AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                       Common::AbilitySlotChangeState) {
  if (mControlledUnit == nullptr) return;
  Shared::Battle::IAbilitySet* abilities = mControlledUnit->AbilitySet();
  if (abilities == nullptr) {
    Shared::Log::e("mControlledUnit.AbilitySet is null");
    return;
  }
  JoystickButtonType button = JoystickButtonType::NONE;
  if (slotType == AbilitySlotType::SummonersPower) {
    if (slotTypeId == AbilitySlotId(0)) button = JoystickButtonType::SUMMON_PW;
    if (slotTypeId == AbilitySlotId(1)) button = JoystickButtonType::SPECIAL;
  } else if (slotType == AbilitySlotType::Active && slotTypeId.mId >= 0 && slotTypeId.mId <= 3) {
    button = JoystickButtonType(int32_t(slotTypeId.mId));
  }
  if (button == JoystickButtonType::NONE) return;
  const Common::IAbilitySlotInfo* info = abilities->GetSlotInfo(slotType, slotTypeId);
  UpdateSelectorFromSlot(button, info);
  // A different id in the answer means that another slot stands in for this one. If its end still
  // lies ahead, the time is kept, and ProcessStep reloads the selector once it has passed.
  if (info != nullptr && info->SlotTypeId() != slotTypeId) {
    Shared::Time tillTime;
    abilities->GetSynonimSlot(slotType, slotTypeId, tillTime);
    if (_world.TickStart() < tillTime) _abilitySlotReplaceTime[size_t(Index(button))] = tillTime;
  }
}

}  // namespace Client::Battle::Untrusted

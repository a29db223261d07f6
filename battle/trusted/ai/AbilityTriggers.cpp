/*
 * Builds an AI trigger's element for a unit and runs it once per tick. CreateEventAbility works
 * out the range from the slot's target selector and picks the subclass by target type. The shared
 * Tick passes its gates in order (services, start delay, slot state, ability, retry time), then
 * asks the subclass's CheckUse for a verdict and a target index. That index decides the aim: a
 * unit index gives a direction to that unit, -1 keeps the configured start direction. Start time,
 * next allowed cast time and the log-once flag live in the element, so each unit and trigger needs
 * its own.
 */
#include "battle/trusted/ai/AbilityTriggers.h"

#include <algorithm>
#include <cmath>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/slots/ITargetSelectorData.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "core/Numeric.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted::Ai {

using TargetType = AiTriggerAbilityData::TargetType;

// A null template selects the plain-text form. Only a pointer to the template is kept, so the
// template must outlive every element holding this owner.
std::string TriggerOwner::Text() const {
  if (mTemplate == nullptr) return mText;
  return "template " + std::to_string(mTemplate->templateId) + " \"" + mTemplate->name.value_or("") + "\", trigger " +
         std::to_string(mTriggerIndex);
}

// The limits are fractions, and both ends are included: 0.25 to 0.5 with a maximum of 200 accepts
// health from 50 to 100. Multiplying instead of dividing keeps a maximum of 0 harmless.
bool StrategyElementEventAbility::PredicateUnitHp::Check(const Unit& unit, const StateUnit& unitState) const {
  const float health = float(unitState.Helth());
  const float maxHealth = float(unit.states.maxHealth);
  return health >= minHpPercent * maxHealth && health <= maxHpPercent * maxHealth;
}

// Both limits were squared in the constructor, so no square root is needed here; a range of 5 is
// compared as 25, ends included.
bool StrategyElementEventAbility::PredicateUnitDistance::Check(const StateUnit& selfState,
                                                               const StateUnit& unitState) const {
  const float d2 = Vector::Distance2(selfState.Position(), unitState.Position());
  return d2 >= minRange2 && d2 <= maxRange2;
}

StrategyElementEventAbility::StrategyElementEventAbility(const AiTriggerAbilityData& triggerData,
                                                         const TriggerOwner& owner)
    : slotId(triggerData.slotId),
      startCooldown(triggerData.startCooldown),
      tryCastCooldown(triggerData.tryCastCooldown),
      needRotateToCastTarget(triggerData.needRotateToCastTarget),
      isLockedAngleAim(triggerData.isLockedAngleAim),
      canFlip(triggerData.canFlip),
      angleDegreesStep(triggerData.angleDegreesStep),
      mOwner(owner) {
  // A step of 0 (or not finite) would snap every aim to a NaN angle.
  if (isLockedAngleAim && !(std::isfinite(angleDegreesStep) && angleDegreesStep != 0.0f)) {
    Log::e("AI. Locked aim without a usable angle step ({0}), aim left free: {1}", angleDegreesStep, mOwner.Text());
    // Clears the element's own copy only; the trigger data is untouched. Tick then skips the
    // snapping branch and never divides by the step.
    isLockedAngleAim = false;
  }
}

// Returns 1 only when a cast was queued, and 0 at every gate that stops it.
int32_t StrategyElementEventAbility::Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue,
                                          int32_t selfIndex, World& world, StateWorld& state, int32_t dt) {
  // Runs ahead of every gate, so services are updated even on ticks that end without a cast.
  RunServices(blackboard, commandQueue, selfIndex, world, state, dt);
  const int32_t t = state.time;
  const Unit& self = world.GetUnit(selfIndex);
  const StateUnit selfState = state.GetUnit(selfIndex);
  // The slot may currently be replaced by another one. State is read from the configured slot, the
  // ability from the replacing one, and the command below names the configured slot again.
  const AbilitySlotId replacing = selfState.GetSlotSynonim(slotId);
  const StateSlot slotState = selfState.GetSlotState(slotId);
  // The start delay counts from the element's first tick, not from battle start: first tick at
  // 1000 with a delay of 500 allows casts from 1500. The sum is made in 64 bits so a huge delay
  // cannot overflow.
  if (startDt == -1) startDt = t;
  if (int64_t(t) < int64_t(startDt) + startCooldown || selfState.Casting()) return 0;
  if (!slotState.activated) return 0;
  const AbilitySlot* slot = self.GetActiveSlot(replacing);
  const AbilityDescription* description = slot != nullptr ? slot->GetAbilityDescription(slotState.stage) : nullptr;
  if (description == nullptr) {
    // The condition can hold on every tick, so it is logged once per element.
    if (!mStageReported) {
      Log::e("AI. Slot {0} (as slot {1}) has no ability at stage {2}, no cast: {3}", int32_t(slotId.SerializeTo()),
             int32_t(replacing.SerializeTo()), slotState.stage, mOwner.Text());
      mStageReported = true;
    }
    return 0;
  }
  if (!selfState.CanCast(description->isAttack) || t < activationTime) return 0;
  int32_t targetIndex = -1;
  if (!CheckUse(blackboard, selfIndex, world, state, targetIndex)) return 0;

  const Vector startDirection = Vector::FromDegreesAngle(startAngleDegrees);
  Vector aim = startDirection;
  if (targetIndex >= 0) {
    const Vector origin = selfState.Position() + self.GetCastOffset(description->castAnchor, Vector::Zero);
    const Vector aimPoint = state.GetUnit(targetIndex).Position() + world.GetUnit(targetIndex).states.center();
    aim = aimPoint - origin;
    if (isLockedAngleAim) {
      const float a = Rotation(aim).AngleDegrees();
      // Snaps to the nearest whole step counted from the start angle. With start 0 and step 45, a
      // target at 130 gives 2.89, rounded to 3, so the aim becomes 135.
      const double n = Numeric::RoundHalfEven((double(a) - double(startAngleDegrees)) / double(angleDegreesStep));
      const Rotation snapped((angleDegreesStep * float(n) + startAngleDegrees) * Rotation::Grad2Rad);
      // An angle of 90 degrees or more either way counts as facing back. In the example above 135
      // is back and 0 is not, so without canFlip there is no cast.
      const bool snappedBack = std::fabs(snapped.AngleDegrees()) >= 90.0f;
      const bool startBack = std::fabs(startAngleDegrees) >= 90.0f;
      if (!canFlip && snappedBack != startBack) {
        // Tick never resets this flag. The next cast time is left alone, so the trigger is tried
        // again on the next tick.
        mFailedByLockFlip = true;
        return 0;
      }
      aim = snapped.Direction();
    }
    // Queued ahead of the cast and with the same, possibly snapped, aim; the move itself is zero.
    // Casts without a target never turn the unit.
    if (needRotateToCastTarget) commandQueue.PushCommandMove(Vector::Zero, Rotation(aim), dt, false, false);
  }
  commandQueue.PushCommandAbility(slotId, AbilityTarget{targetIndex, aim});
  // The wait starts when the command is queued, whatever becomes of the cast.
  activationTime = int32_t(int64_t(t) + tryCastCooldown);
  return 1;
}

StrategyElementAbilityToSelf::StrategyElementAbilityToSelf(const AiTriggerAbilityData& triggerData,
                                                           const TriggerOwner& owner)
    : StrategyElementEventAbility(triggerData, owner) {
  // AutoAttack gets no health predicate, and CheckUse takes its absence to mean a cast without a
  // target.
  if (triggerData.targetType != TargetType::AutoAttack) {
    predicateHp.emplace(triggerData.minHpPercent, triggerData.maxHpPercent);
  }
}

bool StrategyElementAbilityToSelf::CheckUse(EngineStrategyBlackboard&, int32_t selfIndex, World& world,
                                            StateWorld& state, int32_t& targetIndex) {
  if (!predicateHp) {
    targetIndex = -1;
    return true;
  }
  targetIndex = selfIndex;
  return predicateHp->Check(world.GetUnit(selfIndex), state.GetUnit(selfIndex));
}

// The distance limit is the range passed in, not the trigger's own maxRange, which
// CreateEventAbility has already taken into account.
StrategyElementAbilityToTarget::StrategyElementAbilityToTarget(const AiTriggerAbilityData& triggerData,
                                                               float maxRange, const TriggerOwner& owner)
    : StrategyElementEventAbility(triggerData, owner),
      predicateDist(triggerData.minRange, maxRange),
      predicateHp(triggerData.minHpPercent, triggerData.maxHpPercent),
      predicateType(AiConsts::ConvertUnitTypeMask(triggerData.classTypeMask)) {}

bool StrategyElementAbilityToTarget::CheckUse(EngineStrategyBlackboard& blackboard, int32_t selfIndex, World& world,
                                              StateWorld& state, int32_t& targetIndex) {
  targetIndex = blackboard.attackTargetIndex;
  // The blackboard index is checked before use, because it may be negative or beyond the current
  // units.
  if (targetIndex < 0 || targetIndex >= world.GetUnitsCount()) return false;
  const Unit& self = world.GetUnit(selfIndex);
  const Unit& target = world.GetUnit(targetIndex);
  const StateUnit targetState = state.GetUnit(targetIndex);
  return targetState.IsValidTargetFor(self.team.id) && predicateType.Check(target) &&
         predicateHp.Check(target, targetState) && predicateDist.Check(state.GetUnit(selfIndex), targetState);
}

StrategyElementAbilityTargetsInRange::StrategyElementAbilityTargetsInRange(const AiTriggerAbilityData& triggerData,
                                                                           float maxRange, int32_t targetsCountValue,
                                                                           bool needRealTargetValue,
                                                                           const TriggerOwner& owner)
    : StrategyElementEventAbility(triggerData, owner),
      predicateDist(triggerData.minRange, maxRange),
      predicateHp(triggerData.minHpPercent, triggerData.maxHpPercent),
      predicateType(AiConsts::ConvertUnitTypeMask(triggerData.classTypeMask)),
      targetsCount(targetsCountValue),
      needRealTarget(needRealTargetValue) {}

bool StrategyElementAbilityTargetsInRange::CheckUse(EngineStrategyBlackboard&, int32_t selfIndex, World& world,
                                                    StateWorld& state, int32_t& targetIndex) {
  targetIndex = -1;
  int32_t count = 0;
  const Unit& self = world.GetUnit(selfIndex);
  const StateUnit selfState = state.GetUnit(selfIndex);
  // Stops as soon as enough units are counted, so the target is the last one counted in index
  // order, not the nearest. If units 1, 4 and 6 qualify and 2 are needed, the target is 4. A
  // needed count of 0 passes at once with no target.
  for (int32_t i = 0; i < world.GetUnitsCount() && count < targetsCount; ++i) {
    const Unit& unit = world.GetUnit(i);
    const StateUnit unitState = state.GetUnit(i);
    if (unit.IsInTeam(self) || !unitState.IsValidTargetFor(self.team.id) || !predicateType.Check(unit) ||
        !predicateHp.Check(unit, unitState) || !predicateDist.Check(selfState, unitState)) {
      continue;
    }
    ++count;
    targetIndex = i;
  }
  const bool usable = count >= targetsCount;
  // The units then only permit the cast; Tick aims it along the start direction.
  if (!needRealTarget) targetIndex = -1;
  return usable;
}

std::unique_ptr<StrategyElementEventAbility> CreateEventAbility(const AiTriggerAbilityData& triggerData,
                                                                IUnitImpl* mControlledUnit, float& maxRange,
                                                                const TriggerOwner& owner) {
  // Set before the early return so that a caller never reads a stale range when no element is
  // made.
  maxRange = 0;
  const IAbilitySet* set = mControlledUnit != nullptr ? mControlledUnit->AbilitySet() : nullptr;
  const Common::IAbilitySlotInfo* info =
      set != nullptr ? set->GetSlotInfo(Common::AbilitySlotType::Active, triggerData.slotId) : nullptr;
  const Common::ITargetSelectorData* selector = info != nullptr ? info->TargetSelector() : nullptr;
  if (selector == nullptr) return nullptr;
  const Common::ITargetSelectorGeomData* geom = selector->GeomData();
  float range = geom != nullptr ? geom->AttackRange() : 0.0f;
  // An ability with no attack range of its own falls back to the radius of its target area.
  if (range == 0.0f && geom != nullptr) range = geom->AreaOfTargetRadius();
  // The trigger can shorten the ability's range but not extend it: 10 against an ability's 7 gives
  // 7.
  if (!triggerData.maxRangeFromAbility) range = std::min(triggerData.maxRange, range);
  maxRange = range;
  switch (triggerData.targetType) {
    case TargetType::Any: {
      const Common::ITargetSelectorUnitData* unitData = selector->UnitData();
      // For a selector on the Self side, one qualifying enemy is enough, whatever count the
      // trigger asks for, and no target is passed on.
      const bool selfCentred = unitData != nullptr && unitData->Side() == Common::UnitSide::Self;
      return std::make_unique<StrategyElementAbilityTargetsInRange>(
          triggerData, range, selfCentred ? 1 : triggerData.targetsCount, !selfCentred, owner);
    }
    case TargetType::CurrentTarget:
      return std::make_unique<StrategyElementAbilityToTarget>(triggerData, range, owner);
    default:
      return std::make_unique<StrategyElementAbilityToSelf>(triggerData, owner);
  }
}

}  // namespace Shared::Battle::Trusted::Ai

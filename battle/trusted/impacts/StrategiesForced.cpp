/*
 * Moves and casts for a unit under a forced strategy: walking up to a controller, backing away
 * from it, attacking it, or wandering inside a circle. ProcessStep looks the controller up again
 * by id and then calls the virtual ProcessInternal, where each override runs its base first and
 * goes no further when that returns false. A stop is latched: a dead or missing controller stops
 * the three controller-bound strategies, while panic never consults its controller and stops once
 * the unit is outside its circle. A step pushes at most one command, sized to the unit's idle
 * period.
 */
#include "battle/trusted/impacts/StrategiesForced.h"

#include <algorithm>
#include <cmath>

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/movement/IMovement.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/slots/ITargetSelectorData.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/impacts/StrategiesSimple.h"

namespace Shared::Battle::Trusted {

using Common::EntityId;
using Geom2d::Vector;

namespace {

constexpr float TINY = 0.00001f;

Common::CollisionMask TeamMask(const Battle::IUnit& unit) {
  return Common::MovementUtils::CollisionMaskFromTeamID(Common::Team(unit.Role().TeamId()), false);
}

}  // namespace

BehaviourStrategy::BehaviourStrategy(Battle::IUnit* controller)
    : mController(controller), mControllerId(controller != nullptr ? controller->Id() : EntityId::Invalid) {}

// The lookup goes by id because the unit may have left the world since the last step. An invalid
// id or a failed lookup leaves null, which IsControllerAlive reports as not alive.
void BehaviourStrategy::RefreshController(const IServerWorld& world) {
  mController = mControllerId.IsValid() ? world.FindUnit(mControllerId) : nullptr;
}

// The refresh must come first, since ProcessInternal and its helpers read mController directly.
// The result is dropped here; it only tells an override whether its base allows it to go on.
void BehaviourStrategy::ProcessStep(IServerWorld& world, CommandWriter& commandSet) {
  RefreshController(world);
  (void)ProcessInternal(world, commandSet);
}

bool BehaviourStrategy::ProcessInternal(IServerWorld&, CommandWriter&) { return !mStop; }

bool BehaviourStrategy::IsSelfControlled() const {
  return mControlledUnit != nullptr && mControllerId.IsValid() && mControlledUnit->Id() == mControllerId;
}

bool BehaviourStrategy::IsControllerAlive() const { return mController != nullptr && mController->IsAlive(); }

// Needs both units, so a true result also proves mControlledUnit non-null for the movement helpers
// called after it. Missing params count as not visible, whereas IsControllerTargetable takes
// missing params as targetable.
bool BehaviourStrategy::IsControllerVisible() const {
  if (mController == nullptr || mControlledUnit == nullptr) return false;
  const Battle::IUnitParams* params = mController->UnitParams();
  return params != nullptr && params->IsVisible(mControlledUnit->Role());
}

bool BehaviourStrategy::IsControllerTargetable() const {
  if (mController == nullptr) return false;
  const Battle::IUnitParams* params = mController->UnitParams();
  return params == nullptr || !params->Untargetable();
}

ControllerSlaveStrategy::ControllerSlaveStrategy(Battle::IUnit* controller, float distance, bool ignoreUnitSize)
    : BehaviourStrategy(controller), mDistance(std::fabs(distance)), mIgnoreUnitSize(ignoreUnitSize) {}

// A unit cannot be its own controller: the strategy stops on attaching and no later step acts.
void ControllerSlaveStrategy::Attaching(Battle::IUnit*) {
  if (IsSelfControlled()) SetIsStopped(true);
}

// True guarantees a live, non-null mController for the rest of the step, which DistanceToTarget
// and the movement helpers dereference without a check of their own.
bool ControllerSlaveStrategy::ProcessInternal(IServerWorld& world, CommandWriter& commandSet) {
  if (!BehaviourStrategy::ProcessInternal(world, commandSet)) return false;
  if (IsControllerAlive()) return true;
  SetIsStopped(true);
  return false;
}

// Between the two centres when unit size is ignored, otherwise measured by the controller's shape
// from the controlled unit's position. Both pointers must be set.
float ControllerSlaveStrategy::DistanceToTarget() const {
  const Vector from = mControlledUnit->Position();
  const Vector to = mController->Position();
  if (mIgnoreUnitSize) return (to - from).Magnitude();
  return mController->Shape().Distance(to, from);
}

void ControllerSlaveStrategy::MoveToTarget(IServerWorld& world, CommandWriter& commandSet) {
  const Vector toController = mController->Position() - mControlledUnit->Position();
  // Units on the same spot give no direction to normalise, so no step is made.
  if (toController == Vector::Zero) return;
  // Only the part beyond mDistance is walked: 5 away with mDistance 2 asks for 3. Closer than
  // mDistance clamps to 0, which DoStepToDirection ignores, so the unit is not pushed back out.
  DoStepToDirection(world, commandSet, toController.Normalized(), std::max(DistanceToTarget() - mDistance, 0.0f));
}

void ControllerSlaveStrategy::MoveFromTarget(IServerWorld& world, CommandWriter& commandSet) {
  const Vector fromController = mControlledUnit->Position() - mController->Position();
  if (fromController == Vector::Zero) return;
  // The mirror of MoveToTarget: 1 away with mDistance 4 asks for 3, and a unit already farther off
  // than mDistance gets 0 and stands.
  DoStepToDirection(world, commandSet, fromController.Normalized(), std::max(mDistance - DistanceToTarget(), 0.0f));
}

// `direction` must be of unit length, as it is scaled by plain distances here.
void ControllerSlaveStrategy::DoStepToDirection(IServerWorld& world, CommandWriter& commandSet, Vector direction,
                                                float distance) {
  Battle::IUnit& unit = *mControlledUnit;
  const TimeSpan idle = unit.CurrentIdlePeriod();
  if (distance < TINY || idle.IsEmpty()) return;
  const float speed = unit.Speed();
  const DeltaTime toCover = DeltaTime::FromSeconds(double(distance / speed));
  // The step is cut to what fits the idle period. At speed 2 a distance of 3 takes 1.5 s, so an
  // idle period of 0.1 s moves 0.2; a distance of 0.1 takes 0.05 s and is covered whole.
  const Vector move =
      toCover < idle.Length() ? direction * distance : direction * speed * float(idle.Length().Seconds());
  const Vector position = unit.Position();
  Vector avoided = position + move;
  // Without a movement service the straight step is used as it is.
  if (Common::IMovement* movement = world.Movement()) {
    avoided = movement->LocalAvoidance(TeamMask(unit), position, std::min(TINY, distance), position + move);
  }
  // The command carries a displacement, not a destination, so the position is subtracted again.
  StrategyCommands::PushMoveTo(world, commandSet, unit, idle, avoided - position);
}

// Tries the active slot 0 against the controller. No cast leaves the choice to the caller:
// needCloser is set only when distance is what keeps the unit from attacking, so a unit in reach
// but unable to cast stands and waits.
bool ControllerSlaveStrategy::Attack(IServerWorld& world, CommandWriter& commandSet, bool& needCloser) {
  needCloser = false;
  Battle::IUnit& unit = *mControlledUnit;
  const Battle::IAbilitySet* abilities = unit.AbilitySet();
  Common::IAbilitySlotInfo* slot =
      abilities != nullptr ? abilities->GetSlotInfo(Common::AbilitySlotType::Active, Common::AbilitySlotId(0))
                           : nullptr;
  const float d = DistanceToTarget();
  // With no slot or no selector geometry, the controller's circumcircle radius alone decides how
  // near is near enough.
  float reach = mController->Shape().CircumcircleRadius();
  const Common::ITargetSelectorData* selector = slot != nullptr ? slot->TargetSelector() : nullptr;
  if (selector != nullptr && selector->GeomData() != nullptr) {
    const float attackRange = selector->GeomData()->AttackRange();
    reach = std::max(attackRange, reach);
    const Battle::IUnitParams* params = unit.UnitParams();
    const bool restricted = params != nullptr && (params->NoAttack() || params->Casting());
    if (!restricted && slot->CanCast(world.TickStart()) && d <= attackRange) {
      if (mTargetSelectors == nullptr) mTargetSelectors = std::make_unique<std::map<int32_t, Common::TargetSelectorProcessor>>();
      // Keyed by the active item, so a different item in the slot gets a selector of its own
      // instead of reusing the previous one.
      const int32_t key = slot->ActiveItemId().SerializeTo();
      auto found = mTargetSelectors->find(key);
      if (found == mTargetSelectors->end()) {
        found = mTargetSelectors->emplace(key, Common::TargetSelectorLogic::Construct(selector)).first;
      }
      Common::TargetSelectorParams selectorParams;
      const Common::UniversalTarget target = found->second.AimTo(world, &unit, mController, selectorParams, false);
      // An invalid aim sends nothing and falls through. As d is within attackRange, and so within
      // reach, needCloser then stays false.
      if (target.IsValid()) {
        StrategyCommands::PushTryCast(world, commandSet, unit, slot->SlotType(), slot->SlotTypeId(), target,
                                      slot->AbilityId());
        return true;
      }
    }
  }
  // With an attack range of 3 and a radius of 0.5, reach is 3: at 3.2 the unit must come closer,
  // at 2.9 it need not. TINY keeps rounding at the border from causing steps.
  needCloser = d > reach + TINY;
  return false;
}

bool CharmStrategy::ProcessInternal(IServerWorld& world, CommandWriter& commandSet) {
  if (!ControllerSlaveStrategy::ProcessInternal(world, commandSet)) return false;
  // While the controller is hidden the unit stands still, but the strategy goes on and resumes
  // once it is seen again.
  if (IsControllerVisible()) MoveToTarget(world, commandSet);
  return true;
}

bool FearStrategy::ProcessInternal(IServerWorld& world, CommandWriter& commandSet) {
  if (!ControllerSlaveStrategy::ProcessInternal(world, commandSet)) return false;
  if (IsControllerVisible()) MoveFromTarget(world, commandSet);
  return true;
}

bool TauntStrategy::ProcessInternal(IServerWorld& world, CommandWriter& commandSet) {
  if (!ControllerSlaveStrategy::ProcessInternal(world, commandSet)) return false;
  // An untargetable or hidden controller pauses the taunt without stopping it.
  if (IsControllerTargetable() && IsControllerVisible()) {
    bool needCloser = false;
    if (!Attack(world, commandSet, needCloser) && needCloser) MoveToTarget(world, commandSet);
  }
  return true;
}

PanicStrategy::PanicStrategy(Battle::IUnit* controller, Vector origin, float movingZoneRadius, float stepDistance)
    : BehaviourStrategy(controller),
      mOrigin(origin),
      mMovingZoneRadius(std::fabs(movingZoneRadius)),
      mStepDistance(std::fabs(stepDistance)) {}

// The border belongs to the circle, and the centre is inside even with a radius of 0.
bool PanicStrategy::IsInPanicArea(Vector pos) const {
  const Vector d = mOrigin - pos;
  return d == Vector::Zero || d.Magnitude() <= mMovingZoneRadius;
}

bool PanicStrategy::IsInPanicArea() const { return mControlledUnit != nullptr && IsInPanicArea(mControlledUnit->Position()); }

// A unit that starts outside the circle is never walked back in; the strategy stops at once.
void PanicStrategy::Attaching(Battle::IUnit* unit) {
  if (!IsInPanicArea(unit->Position())) SetIsStopped(true);
}

bool PanicStrategy::ProcessInternal(IServerWorld& world, CommandWriter& commandSet) {
  if (!BehaviourStrategy::ProcessInternal(world, commandSet)) return false;
  if (mControlledUnit == nullptr) return false;
  if (IsInPanicArea()) {
    BrownianMove(world, commandSet, mStepDistance);
    return true;
  }
  SetIsStopped(true);
  return false;
}

void PanicStrategy::BrownianMove(IServerWorld& world, CommandWriter& commandSet, float stepDistance) {
  Battle::IUnit& unit = *mControlledUnit;
  const TimeSpan idle = unit.CurrentIdlePeriod();
  if (idle.IsEmpty()) return;
  const float speed = unit.Speed();
  double elapsed = (world.TickStart() - mLastTurn).Seconds();
  // mLastTurn starts at -100 s, so the negative test makes the first step choose a direction
  // whatever the clock says.
  if (mLastTurn.MilliSeconds() < 0 || elapsed > mTurnTime) {
    mLastTurn = world.TickStart();
    elapsed = 0.0;
    mTurnTime = double(stepDistance / speed);
    mDirection = Vector::FromRadiansAngle(float(world.Random()->NextDouble() * 6.283184));
  }
  const double left = mTurnTime - elapsed;
  const double idleSeconds = idle.Length().Seconds();
  // The last move of a leg covers only the time left: with 0.05 s left of a 0.1 s idle period,
  // speed 2 gives 0.1 instead of 0.2.
  const Vector move = left < idleSeconds ? mDirection * speed * float(left) : mDirection * speed * float(idleSeconds);
  const Vector position = unit.Position();
  Vector avoided = position + move;
  if (Common::IMovement* movement = world.Movement()) {
    avoided = movement->LocalAvoidance(TeamMask(unit), position, std::min(TINY, stepDistance), position + move);
  }
  // The point after avoidance is tested, not the planned one, as avoidance may shift it over the
  // border. A step that would leave is not sent at all, which keeps the wandering itself from
  // ending the strategy.
  if (IsInPanicArea(avoided)) {
    StrategyCommands::PushMoveTo(world, commandSet, unit, idle, avoided - position);
  } else {
    // The next step starts a new leg in a new direction.
    mTurnTime = 0.0;
  }
}

}  // namespace Shared::Battle::Trusted

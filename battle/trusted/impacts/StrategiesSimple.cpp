/*
 * Turns wandering and walking back into move commands, and holds the two command helpers the
 * forced strategies share. Both return strategies compare the unit's position with the one their
 * last move should have led to; a difference above DISPLACEMENT means something else moved the
 * unit, and the wait starts over. A time of zero marks a timer that is not running. Once the wait
 * is over, WalkBackMove cuts the way home into one stretch per idle period.
 */
#include "battle/trusted/impacts/StrategiesSimple.h"

#include <cmath>

#include "battle/common/commands/Commands.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedRepositories.h"

namespace Shared::Battle::Trusted {

using Geom2d::Vector;

namespace {

// The displacement check of the return strategies.
constexpr float DISPLACEMENT = 0.01f;

// Seconds from `from` to the tick start.
double SecondsSince(const IServerWorld& world, Time from) { return (world.TickStart() - from).Seconds(); }

// The walk back of both return strategies: the whole way when it fits the
// idle period (true), else a stretch at `speed`.
bool WalkBackMove(Vector d, float m, float speed, TimeSpan idle, Vector& move) {
  // With m = 6 and speed 2 the way takes 3 s, so an idle period of 0.1 s yields a stretch of 0.2
  // along d. `d` points from the origin to the unit, which is why the callers send -move.
  const DeltaTime toOrigin = DeltaTime::FromSeconds(double(m) * (1.0 / double(speed)));
  if (toOrigin < idle.Length()) {
    move = d;
    return true;
  }
  move = d.Normalized() * speed * float(idle.Length().Seconds());
  return false;
}

}  // namespace

void StrategyCommands::PushMoveTo(IServerWorld& world, CommandWriter& commandSet, const Battle::IUnit& unit,
                                  TimeSpan idlePeriod, Vector delta) {
  commandSet.Push(world.Factory().ConstructMoveToCommand(unit.Id(), idlePeriod, delta));
}

void StrategyCommands::PushTryCast(IServerWorld& world, CommandWriter& commandSet, const Battle::IUnit& caster,
                                   Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                                   const Common::UniversalTarget& target, int32_t abilityId) {
  commandSet.Push(Common::Commands::TryCastAbilityCommandData::Construct(
      caster.Id(), slotType, slotTypeId, target, abilityId, ID<Common::ICastAttempt>(*world.CastIdSource()), false));
}

void BrownianMotion::ProcessStep(IServerWorld& world, CommandWriter& commandSet) {
  if (mControlledUnit == nullptr) return;
  // The negative start value of mLastTurn forces a turn on the first step, before mTurnLength
  // means anything.
  if (mLastTurn.MilliSeconds() < 0 || SecondsSince(world, mLastTurn) > mTurnLength) {
    mLastTurn = world.TickStart();
    Common::IRandomShared& random = *world.Random();
    // The length is drawn before the angle; swapping the two would change the result for the same
    // generator state. A draw of 0.25 gives a leg of 0.75 s.
    mTurnLength = random.NextDouble() + 0.5;
    const double angle = random.NextDouble() * 2.0 * 3.141592653589793;
    const Vector heading(4.0f * float(std::cos(angle)), 4.0f * float(std::sin(angle)));
    // The pull grows with the distance from the map's origin: at 40 units it is 4, as long as the
    // heading itself, so beyond that every new direction leads inwards.
    mDirection = heading - 0.1f * mControlledUnit->Position();
  }
  const TimeSpan idle = mControlledUnit->CurrentIdlePeriod();
  if (idle.IsEmpty()) return;
  StrategyCommands::PushMoveTo(world, commandSet, *mControlledUnit, idle,
                               mDirection * float(idle.Length().Seconds()));
}

void ReturnToOrigin::Attaching(Battle::IUnit* unit) {
  mOrigin = unit->Position();
  mExpectedPos = mOrigin;
}

// Order matters here: the displacement check comes first and ends the step, so waiting and healing
// only count while nothing else moves the unit.
void ReturnToOrigin::ProcessStep(IServerWorld& world, CommandWriter& commandSet) {
  if (mControlledUnit == nullptr) return;
  const TimeSpan idle = mControlledUnit->CurrentIdlePeriod();
  const Vector position = mControlledUnit->Position();
  if (Vector::Distance(position, mExpectedPos) > DISPLACEMENT) {
    // Something else moved the unit: rest again from here.
    mExpectedPos = position;
    mStartWait = Time::Zero();
    mStartHeal = Time::Zero();
    return;
  }
  if (mStartWait == Time::Zero()) {
    mWaitDelta = DeltaTime::FromSeconds(2.0 * world.Random()->NextDouble());
    // The random part is put into the start time, which lies in the future at first. A draw of 0.5
    // adds 1 s, so the walk begins more than 6 s after this step.
    mStartWait = world.TickStart() + mWaitDelta;
  }
  const Vector d = position - mOrigin;
  const float m = d.Magnitude();
  if (m < DISPLACEMENT && mControlledUnit->Health() < mControlledUnit->MaxHealth()) {
    if (mStartHeal == Time::Zero()) mStartHeal = world.TickStart();
    // mStartHeal is kept after the cast, so the request is repeated on each step until health is
    // full or the unit is displaced.
    if (world.TickStart() - mStartHeal > mHealingTimeoit) {
      StrategyCommands::PushTryCast(world, commandSet, *mControlledUnit, Common::AbilitySlotType::Active,
                                    Common::AbilitySlotId(4),
                                    Common::UniversalTarget::CreateEntity(mControlledUnit->Id()), -1);
    }
  }
  if (m > DISPLACEMENT && world.TickStart() - mStartWait > mWaitToReturn) {
    Vector move;
    // Zero after the final stretch makes the next step draw a new wait. During a longer walk
    // mStartWait stays, so the following stretches go on without waiting again.
    if (WalkBackMove(d, m, mSpeed, idle, move)) mStartWait = Time::Zero();
    if (idle.IsEmpty()) return;
    // Must match the move sent below, or the next step would take the unit's own walk for a
    // displacement.
    mExpectedPos = position - move;
    StrategyCommands::PushMoveTo(world, commandSet, *mControlledUnit, idle, -move);
  }
}

void DebugReturnToOrigin::Attaching(Battle::IUnit* unit) {
  expectedPos = unit->Position();
  // Only the first attach sets the origin; attaching again keeps it, unlike ReturnToOrigin, which
  // takes the new position each time.
  if (!origin.has_value()) origin = expectedPos;
  if (unitImpl != nullptr) unitImpl->MarkInvulnerable(true);
}

void DebugReturnToOrigin::ProcessStep(IServerWorld& world, CommandWriter& commandSet) {
  if (mControlledUnit == nullptr || !origin.has_value()) return;
  const TimeSpan idle = mControlledUnit->CurrentIdlePeriod();
  const Vector position = mControlledUnit->Position();
  if (Vector::Distance(position, expectedPos) > DISPLACEMENT) {
    expectedPos = position;
    startWait = Time::Zero();
    return;
  }
  // The wait is fixed and draws no random number, so this strategy leaves the world's shared
  // generator untouched.
  if (startWait == Time::Zero()) startWait = world.TickStart();
  const Vector d = position - *origin;
  const float m = d.Magnitude();
  if (m < DISPLACEMENT) return;
  if (world.TickStart() - startWait < waitToReturn) return;
  Vector move;
  if (WalkBackMove(d, m, speed, idle, move)) startWait = Time::Zero();
  // With no idle time nothing is sent, and expectedPos must then stay where the unit stands.
  if (idle.IsEmpty()) return;
  expectedPos = position - move;
  StrategyCommands::PushMoveTo(world, commandSet, *mControlledUnit, idle, -move);
}

}  // namespace Shared::Battle::Trusted

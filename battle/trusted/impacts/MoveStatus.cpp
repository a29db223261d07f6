/*
 * Drives a unit along a trajectory, one step per tick, while a movement impact marks it as being
 * moved. LateConstruct joins the holder list, takes a reference on the trajectory and settles what
 * ends the status; Update then sets up the impact once and moves the unit, or asks its owner to.
 * Finish puts a jump or knockback back on passable ground and removes the impact, and Collect
 * drops whatever is still held. The impact pointer and its id are set and cleared together, and a
 * null pointer means no movement impact is held.
 */
#include "battle/trusted/impacts/MoveStatus.h"

#include <limits>

#include "battle/common/descriptions/Team.h"
#include "battle/common/movement/IMovement.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/units/TrustedUnitMoveComponents.h"
#include "core/diag/Diagnostics.h"

namespace Shared::Battle::Trusted {

using Common::UnitMoveType;

void MoveStatus::InitConstruct(std::shared_ptr<const Common::MoveStatusSData> staticData,
                               IFatAlgorithmContextProvider& contextProvider) {
  // Takes its own share first: the next line moves the pointer away and leaves the argument empty.
  mMoveData = staticData;
  BaseStatus::InitConstruct(std::move(staticData), contextProvider);
}

UnitMoveType MoveStatus::MoveType() const {
  return mMoveData != nullptr ? mMoveData->MoveType() : UnitMoveType::Unknown;
}

bool MoveStatus::IsUnsafeMove() const {
  const UnitMoveType type = MoveType();
  return type == UnitMoveType::Jump || type == UnitMoveType::Knockback;
}

// FirstImpact decides whether this holder is added before or after the base call. IsActive is
// asked again after that call, so a status that is no longer active by then takes no trajectory.
void MoveStatus::LateConstruct(IFatAlgorithmContextProvider& parentContextProvider) {
  const bool active = IsActive() && mMoveData != nullptr;
  if (active && mMoveData->FirstImpact) AddImpactHolder(this);
  BaseStatus::LateConstruct(parentContextProvider);
  if (!active || !IsActive()) return;
  if (!mMoveData->FirstImpact) AddImpactHolder(this);
  FatAlgorithmContext* context = parentContextProvider.DDataContext();
  ITrajectoryProvider* provider =
      context != nullptr ? context->GetDData<ITrajectoryProvider>(mMoveData->TrajectoryProviderId) : nullptr;
  // A missing context, a missing provider and a trajectory of another class all end as null here,
  // and the status is then cancelled.
  mTrajectory = provider != nullptr ? dynamic_cast<Trajectory*>(provider->Trajectory()) : nullptr;
  if (mTrajectory == nullptr) {
    DBG::Diagnostics::Assert(false, "Move trajectory is null");
    Cancel();
    return;
  }
  // Collect gives this reference back. The cancelled path above leaves the field null, so nothing
  // is released for it.
  mTrajectory->AddRef();
  const Time now = StatusWorld()->TickStart();
  // A teleport moves once. Update does nothing while the tick starts before mPrevTickTime, so
  // Offset delays the move, and the trajectory's end does not end the status.
  if (MoveType() == UnitMoveType::TeleportBlink) {
    mRunOnce = true;
    mPrevTickTime = Time::CropInfinity(now, mMoveData->Offset);
    return;
  }
  mLiveByTrajectory = true;
  LifeTimeProvider* life = mTrajectory->Life();
  // Without a life provider the lifetime is infinite, and the trajectory's own completion ends the
  // status through IsLifeComplete.
  SetStatusLifeTime(life != nullptr ? life->TimeToEnd() : DeltaTime::Infinity());
  mPrevTickTime = now;
}

bool MoveStatus::IsLifeComplete() const {
  if (BaseStatus::IsLifeComplete()) return true;
  return mLiveByTrajectory && mTrajectory != nullptr && mTrajectory->IsComplete();
}

// Reads the lifetime that LateConstruct has set, so it must run after it. This status is passed as
// the owner, which is how ImpactTerminated reaches it; an unknown move type gives null and the
// caller cancels.
LogicImpact* MoveStatus::BuildMoveImpact(ITrustedUnit* target) {
  const Time start = StartTime();
  const DeltaTime life = LifeTime();
  const EntityId caster = AffectorId();
  switch (MoveType()) {
    case UnitMoveType::DashPushPull:
      return ForceMovementImpact::Construct(ImpactType::DashPushPull, caster, target, start, life,
                                            mMoveData->Animaton, this);
    case UnitMoveType::TeleportBlink:
      return ForceMovementImpact::Construct(ImpactType::TeleportBlink, caster, target, start, life,
                                            mMoveData->Animaton, this);
    case UnitMoveType::Jump: return JumpImpact::Construct(caster, target, start, life, mMoveData->Animaton, this);
    case UnitMoveType::Knockback:
      return KnockImpact::Construct(ImpactType::Knockback, caster, target, start, life, this);
    default:
      DBG::Diagnostics::Assert(false, "Move status {0}: unknown move type {1}", Name(), int32_t(MoveType()));
      return nullptr;
  }
}

// False means "not now": without a target, or while the target is unaffectable, nothing is marked
// as tried and a later Update asks again. The same test stands before the mSetup check, so it also
// pauses a move already set up. True only says the attempt was made; mMoveImpact tells whether it
// worked.
bool MoveStatus::TrySetupMoveImpact() {
  IUnitImpl* target = TargetUnit();
  if (target == nullptr) return false;
  const IUnitParams* params = target->UnitParams();
  if (params != nullptr && params->Unaffectable() && !IsApplyOnUnaffectable()) return false;
  if (mSetup) return true;
  mSetup = true;
  // Asked once, before the impact is applied: the movement impacts themselves restrict force
  // moving, so a later check could be answered by this status's own entry.
  if (params != nullptr && !params->CanForceMove()) {
    Cancel();
    return true;
  }
  LogicImpact* impact = BuildMoveImpact(target);
  if (impact == nullptr) {
    Cancel();
    return true;
  }
  // Set before the impact is handed to the set, because the speed is among the values the impact
  // serializes.
  if (auto* move = dynamic_cast<ForceMovementImpact*>(impact)) move->SetMoveSpeed(PathSpeedBound(*target));
  IUnitLogicSet* set = target->LogicSet();
  const ID<LogicImpact> id = set != nullptr ? set->TryApplyImpact(impact) : ID<LogicImpact>::Invalid;
  if (!id.IsValid()) {
    // Refused impacts are ended by the set; one nobody took ends here.
    if (set == nullptr && !impact->IsTerminated()) impact->Terminate();
    Cancel();
    return true;
  }
  mMoveImpact = impact;
  mMoveImpactId = id;
  return true;
}

// mPrevTickTime is not advanced here; it is the moment before which no move starts. Updates
// stopped by this first test are not counted in mTicksCount, those stopped further down are.
void MoveStatus::Update(bool canStartNewCicle, int32_t impactIndex) {
  (void)canStartNewCicle;
  (void)impactIndex;
  IServerWorld* world = StatusWorld();
  if (world == nullptr || world->TickStart() < mPrevTickTime || !TrySetupMoveImpact()) return;
  if (mMoveImpact == nullptr || !mMoveImpact->IsInForce()) Cancel();
  IUnitImpl* target = TargetUnit();
  // With mRunOnce the first counted update moves the unit (count 0 becomes 1) and the following
  // ones only count.
  if ((mRunOnce && mTicksCount > 0) || mFinished || target == nullptr || mTrajectory == nullptr) {
    ++mTicksCount;
    return;
  }
  const Geom2d::Vector current = target->Position();
  Geom2d::Vector destination;
  if (MoveType() == UnitMoveType::TeleportBlink) {
    const Geom2d::Vector end = mTrajectory->EndPosition();
    // The seek radius is the length of the jump itself, which PathSpeedBound relies on.
    destination = GetNearbyPassablePosition(end, (end - current).Magnitude());
  } else {
    destination = mTrajectory->PositionTickEnd();
  }
  if (AsksOwner()) {
    // The owner moves its unit to where the trajectory is, for every peer;
    // what it meets there is the owner's to find.
    mHasCollision = false;
    // AsksOwner has already checked that the logic set is there.
    target->LogicSet()->AskForceMove(mMoveImpactId, world->TickEnd() - world->TickStart(), destination, MoveType(),
                                     mMoveData->DontRotate, 0.0f);
  } else {
    // ForcedMove takes an offset, not a position, and a false result is kept as a collision.
    mHasCollision = !target->ForcedMove((world->TickEnd() - world->TickStart()), destination - current, MoveType(),
                                        mMoveData->DontRotate);
  }
  // Jumps and knockbacks may pass through collision, as Finish corrects where they end; other
  // moves fail on it.
  if (IsActive() && (mTrajectory->IsFailed() || (mHasCollision && !IsUnsafeMove()))) Failed();
  ++mTicksCount;
}

// For a teleport from 4 units away with a tick of 0.1 s, the point found lies at most 4 + 4 = 8
// units off, so the bound is 80 per second. For other moves, a unit 1 unit off the path adds 10
// per second to the trajectory's own bound.
float MoveStatus::PathSpeedBound(IUnitImpl& target) const {
  constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();
  IServerWorld* world = StatusWorld();
  const double tick = world != nullptr ? (world->TickEnd() - world->TickStart()).Seconds() : 0.0;
  if (mTrajectory == nullptr || !(tick > 0.0)) return UNBOUNDED;
  const Geom2d::Vector current = target.Position();
  if (MoveType() == UnitMoveType::TeleportBlink) {
    // Onto a passable point no farther from the end than the end is from
    // the unit, in one tick.
    return float(2.0 * double((mTrajectory->EndPosition() - current).Magnitude()) / tick);
  }
  // Its first move may also take the unit to where the path stands now.
  const double toPath = double((mTrajectory->Position() - current).Magnitude()) / tick;
  const double bound = toPath + mTrajectory->SpeedBound(tick);
  // A NaN fails this comparison too and counts as unbounded.
  return bound >= 0.0 ? float(bound) : UNBOUNDED;
}

Geom2d::Vector MoveStatus::GetNearbyPassablePosition(Geom2d::Vector position, float seekRadius) const {
  IUnitImpl* target = TargetUnit();
  if (target == nullptr) return position;
  return NearbyPassablePosition(StatusWorld(), target->Role(), position, seekRadius);
}

bool MoveStatus::AsksOwner() const {
  IServerWorld* world = StatusWorld();
  IUnitImpl* target = TargetUnit();
  return world != nullptr && target != nullptr && target->LogicSet() != nullptr && world->RestrictsModification() &&
         !world->IsObjectOwner(target->Role()) && mMoveImpact != nullptr && mMoveImpact->IsRequested();
}

// A move asked of the owner leaves mHasCollision false, so that case is handled before the flag is
// tested. Otherwise the flag tells how the last move ended.
void MoveStatus::CorrectUnsafeMove() {
  if (!IsUnsafeMove()) return;
  IUnitImpl* target = TargetUnit();
  IServerWorld* world = StatusWorld();
  if (target == nullptr || world == nullptr) return;
  if (AsksOwner()) {
    // Only the owner knows whether its unit ended inside collision.
    target->LogicSet()->AskForceMove(mMoveImpactId, world->TickEnd() - world->TickStart(), target->Position(),
                                     MoveType(), true, UNSAFE_CORRECTION_RADIUS);
    return;
  }
  if (!mHasCollision) return;
  const Geom2d::Vector current = target->Position();
  const Geom2d::Vector passable = GetNearbyPassablePosition(current, UNSAFE_CORRECTION_RADIUS);
  target->ForcedMove((world->TickEnd() - world->TickStart()), passable - current, MoveType(), true);
}

void MoveStatus::RemoveMoveImpact() {
  LogicImpact* impact = mMoveImpact;
  const ID<LogicImpact> id = mMoveImpactId;
  // Forgotten first: the removal tells this status, which then ignores it.
  mMoveImpact = nullptr;
  mMoveImpactId = ID<LogicImpact>::Invalid;
  if (impact == nullptr) return;
  IUnitImpl* target = TargetUnit();
  IUnitLogicSet* set = target != nullptr ? target->LogicSet() : nullptr;
  // If the set is gone or does not know the id, the impact is ended here, unless it has ended
  // already.
  if (set == nullptr || !set->RemoveImpact(id)) {
    if (!impact->IsTerminated()) impact->Terminate();
  }
}

void MoveStatus::Finish() {
  if (mMoveImpact != nullptr) {
    // Must come before the removal: the request to the owner carries the impact's id.
    CorrectUnsafeMove();
    RemoveMoveImpact();
  }
  mFinished = true;
}

// The pointer is dropped so that Finish and Collect do not remove the impact a second time, and
// the flag lets the status end through NeedTerminateStatus.
void MoveStatus::ImpactTerminated(LogicImpact* impact) {
  if (impact == nullptr || impact != mMoveImpact) return;
  mMoveImpact = nullptr;
  mMoveImpactId = ID<LogicImpact>::Invalid;
  mNeedTerminateStatus = true;
}

void MoveStatus::Collect() {
  // The holder list frees its holders: this status is not one of them to free.
  if (HoldersCount() > 0) RemoveImpactHolder(this);
  // Done before the base is reset, since the removal looks up the target. No correction of the
  // position happens on this path.
  if (mMoveImpact != nullptr) RemoveMoveImpact();
  BaseStatus::Collect();
  mMoveData.reset();
  mNeedTerminateStatus = false;
  mLiveByTrajectory = false;
  mRunOnce = false;
  mPrevTickTime = Time::Zero();
  mSetup = false;
  mFinished = false;
  mTicksCount = 0;
  mHasCollision = false;
  if (mTrajectory != nullptr) {
    Trajectory* trajectory = mTrajectory;
    mTrajectory = nullptr;
    trajectory->Release();
  }
}

}  // namespace Shared::Battle::Trusted

/*
 * Turns movement requests into position writes, with a time budget deciding whether an ordinary
 * move may happen. Calls enter through the proxy, which hands them to its current target; that
 * target caps or simulates the step and passes it to the position component, whose Write stores
 * the result. Ordinary moves need enough idle time left, while forced moves skip that check and go
 * straight to the collision, pass-through or teleport variant. The targets and the position
 * component share one unit, world and time component, held as plain pointers and dropped in
 * DeInit. InitRpgParams must run before an inertial unit can do more than stand, because only that
 * call creates its solver.
 */
#include "battle/trusted/units/TrustedUnitMoveComponents.h"

#include <cmath>

#include "battle/common/descriptions/Team.h"
#include "battle/common/movement/IMovement.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using namespace Common;
using Geom2d::Rotation;
using Geom2d::Vector;

namespace {

// Moves from commands and impacts may carry any float; a NaN or infinite
// one would leave the unit nowhere for good, so it counts as no move.
bool Finite(Vector v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Null when the world, the unit or the topology is missing. TeamMask then falls back to
// Team::Unknown, and the free movement treats the unit as not belonging to the players.
const BattleTeam* TeamOf(const IServerWorld* world, const UnitData* unit) {
  if (world == nullptr || unit == nullptr || world->Topology() == nullptr) return nullptr;
  return &world->Topology()->FindTeam(unit->Role());
}

}  // namespace

Vector NearbyPassablePosition(const IServerWorld* world, PlayerRole role, Vector position, float seekRadius) {
  IMovement* movement = world != nullptr ? world->Movement() : nullptr;
  if (movement == nullptr) return position;
  const BattleTopology* topology = world->Topology();
  const Team team = topology != nullptr ? Team(topology->FindTeam(role).TeamId()) : Team::Unknown;
  const CollisionMask mask = MovementUtils::CollisionMaskFromTeamID(team, false);
  // The radius matters only for a blocked position; a passable one comes back unchanged, without a
  // search.
  if (movement->IsPointPassable(mask, position)) return position;
  return movement->ClosestPassablePoint(mask, position, seekRadius);
}

// Position

TrustedUnitPositionComponent* TrustedUnitPositionComponent::Construct(UnitData* owner,
                                                                      TrustedEntityTimeComponent* timeComponent,
                                                                      IUnitPositionComponent* entityPosition,
                                                                      IUnitModelComponent* modelComponent,
                                                                      ICollisionBodyComponent* collisionBody,
                                                                      IServerWorld* world) {
  TrustedUnitPositionComponent* component = ObjectPool<TrustedUnitPositionComponent>::Allocate();
  component->Init(owner, timeComponent, entityPosition, modelComponent, collisionBody, world);
  return component;
}

// Keeps the given pointers without taking ownership. The zero stamp makes a freshly set up unit
// count as not self-moving.
void TrustedUnitPositionComponent::Init(UnitData* owner, TrustedEntityTimeComponent* timeComponent,
                                        IUnitPositionComponent* entityPosition, IUnitModelComponent* modelComponent,
                                        ICollisionBodyComponent* collisionBody, IServerWorld* world) {
  ComponentWrapper::Init(owner, entityPosition);
  mUnitData = owner;
  mTimeComponent = timeComponent;
  mUnitModel = modelComponent;
  mCollisionBody = collisionBody;
  mWorld = world;
  mLastSelfMovingTime = Time::Zero();
}

bool TrustedUnitPositionComponent::IsSelfMoving() const {
  // A cleared stamp (zero) never counts, also in a battle's first tick.
  if (mWorld == nullptr || mLastSelfMovingTime == Time::Zero()) return false;
  // The stamp holds the end of the tick in which the unit moved, not the moment of the move. With
  // adjoining ticks of 100, a move in tick 100 to 200 stamps 200: it still counts in tick 200 to
  // 300, as 200 >= 200, and no longer in tick 300 to 400.
  return mLastSelfMovingTime >= mWorld->TickStart();
}

DeltaTime TrustedUnitPositionComponent::CurIdleTime() const {
  if (mTimeComponent == nullptr) return DeltaTime::Zero();
  const TimeSpan idle = mTimeComponent->CurrentIdlePeriod();
  // An empty period reads as zero, so a request with a positive duration fails the budget checks
  // once the tick is spent, while one of zero duration still passes.
  return idle.IsEmpty() ? DeltaTime::Zero() : idle.Length();
}

Vector TrustedUnitPositionComponent::Position() const { return mCore != nullptr ? mCore->Position() : Vector::Zero; }

Rotation TrustedUnitPositionComponent::Direction() const {
  return mCore != nullptr ? mCore->Direction() : Rotation::Identity;
}

// All position changes in this component end here. The share is 0 for a move of the unit's own, 1
// for one imposed from outside, and in between when MoveToDirection mixes the two.
void TrustedUnitPositionComponent::Write(Vector position, Rotation rotation, float externalShare,
                                         MoveCollisionType collisionType) {
  if (mCore != nullptr) mCore->SetPosition(position, rotation, externalShare, collisionType);
}

void TrustedUnitPositionComponent::TrustedSelfMove(DeltaTime duration, Vector position, Rotation rotation) {
  // Bad input is dropped before any time is spent, so the unit keeps its budget for another
  // request.
  if (!Finite(position) || !std::isfinite(rotation.Angle())) return;
  // Must come before Write, since it compares the target with the position still stored. A command
  // that stays in place spends its time but does not mark the unit as self-moving.
  if (!(position - Position()).NearZero() && mWorld != nullptr) mLastSelfMovingTime = mWorld->TickEnd();
  if (mTimeComponent != nullptr) mTimeComponent->ConsumeTime(duration);
  Write(position, rotation, 0.0f, MoveCollisionType::WithCollisions);
}

// Adds a relative step to the current position. It does no wall test itself, so callers pass a
// selfMove that is already clipped. When the budget is too small it returns with nothing spent,
// stamped or written.
void TrustedUnitPositionComponent::MoveToDirection(DeltaTime duration, Vector selfMove, Vector forceMove,
                                                   Rotation rotation) {
  if (CurIdleTime() < duration) return;
  // A move from outside of no finite size leaves the unit where it is.
  if (!Finite(selfMove) || !Finite(forceMove) || !std::isfinite(rotation.Angle())) return;
  const Vector total = selfMove + forceMove;
  const float s = selfMove.Magnitude();
  const float f = forceMove.Magnitude();
  // Only the unit's own part sets the stamp; a unit that is merely pushed does not count as
  // self-moving.
  if (!selfMove.NearZero() && mWorld != nullptr) mLastSelfMovingTime = mWorld->TickEnd();
  if (mTimeComponent != nullptr) mTimeComponent->ConsumeTime(duration);
  // The time is already consumed here, so standing still uses up the tick without a write. A turn
  // on the spot differs from Direction() and is still written.
  if (total.Magnitude2() < TrustedUnitMoveBase::MIN_SQR_MOVE && rotation == Direction()) return;
  // The share of the move that was pushed from outside, for the clients.
  const float external = s + f > 1e-5f ? f / (s + f) : 0.0f;
  Write(Position() + total, rotation, external, MoveCollisionType::WithCollisions);
}

void TrustedUnitPositionComponent::RotateToDirection(Rotation rotation) {
  if (mCore != nullptr) mCore->RotateToDirection(rotation);
}

// Mask for the unit's team, looked up through its role on each call; Team::Unknown stands in when
// no team can be found.
CollisionMask TrustedUnitPositionComponent::TeamMask() const {
  const BattleTeam* team = TeamOf(mWorld, mUnitData);
  return MovementUtils::CollisionMaskFromTeamID(team != nullptr ? Team(team->TeamId()) : Team::Unknown, false);
}

bool TrustedUnitPositionComponent::TeleportToPosition(DeltaTime duration, Vector position, Rotation rotation) {
  IMovement* movement = mWorld != nullptr ? mWorld->Movement() : nullptr;
  // Tested before ConsumeTime, so a refused teleport costs nothing and leaves position and
  // rotation alone. Without a movement map the teleport is refused, whereas Move goes straight to
  // its target in that case.
  if (movement == nullptr || !movement->IsPointPassable(TeamMask(), position)) return false;
  if (mTimeComponent != nullptr) mTimeComponent->ConsumeTime(duration);
  Write(position, rotation, 1.0f, MoveCollisionType::Teleport);
  return true;
}

// Does not compare the duration with the idle time, so a forced move goes through late in a tick
// too. The time is spent and the rotation written even when a wall cuts the path short.
bool TrustedUnitPositionComponent::Move(DeltaTime duration, Vector position, Rotation rotation) {
  const Vector start = Position();
  Vector end = position;
  bool hit = false;
  if (IMovement* movement = mWorld != nullptr ? mWorld->Movement() : nullptr) {
    Vector hitPoint;
    Vector hitNormal;
    hit = movement->RaycastNoSlide(TeamMask(), start, position, hitPoint, hitNormal);
    // The raw hit point lies on the obstacle; the corrected one is used as the end, so that the
    // unit stops in front of it.
    if (hit) end = MovementUtils::CorrectHitPosition(hitPoint, hitNormal, start, position);
  }
  if (mTimeComponent != nullptr) mTimeComponent->ConsumeTime(duration);
  Write(end, rotation, 1.0f, MoveCollisionType::WithCollisions);
  return !hit;
}

bool TrustedUnitPositionComponent::MoveIgnoreCollisions(DeltaTime duration, Vector position, Rotation rotation) {
  if (mTimeComponent != nullptr) mTimeComponent->ConsumeTime(duration);
  Write(position, rotation, 1.0f, MoveCollisionType::IgnoreCollisions);
  IMovement* movement = mWorld != nullptr ? mWorld->Movement() : nullptr;
  // The result describes the end point only. The unit has already been placed there, so false
  // means it now stands in an impassable spot, not that the move was refused.
  return movement == nullptr || movement->IsPointPassable(TeamMask(), position);
}

void TrustedUnitPositionComponent::DeInit() {
  mTimeComponent = nullptr;
  mUnitModel = nullptr;
  mCollisionBody = nullptr;
  mWorld = nullptr;
  mUnitData = nullptr;
  mLastSelfMovingTime = Time::Zero();
  ComponentWrapper::DeInit();
}

// Shared by both kinds

void TrustedUnitMoveBase::InitBase(IServerWorld* world, ITrustedUnitSpeed* speed, UnitData* unit,
                                   TrustedUnitPositionComponent* position) {
  SetOwner(unit);
  mWorld = world;
  mTrustedSpeedData = speed;
  mTrustedUnitImpl = unit;
  mTrustedUnitPosition = position;
}

// A unit without a parameter component may turn.
bool TrustedUnitMoveBase::CanSelfRotate() const {
  const IUnitParamSetComponent* params =
      mTrustedUnitImpl != nullptr ? mTrustedUnitImpl->UnitParametersComponent() : nullptr;
  return params == nullptr || params->CanSelfRotate();
}

// True also guarantees that the position component exists; the idle Move overloads rely on this
// when they dereference it right afterwards.
bool TrustedUnitMoveBase::HasTimeForIdleMove(DeltaTime duration) const {
  if (mTrustedUnitPosition != nullptr && mTrustedUnitPosition->CurIdleTime() >= duration) return true;
  Log::w("Try move unit without time");
  return false;
}

bool TrustedUnitMoveBase::Rotate(Rotation direction) {
  if (mTrustedUnitPosition != nullptr) mTrustedUnitPosition->RotateToDirection(direction);
  return true;
}

// The result is true when there was nothing to do (a tiny or non-finite delta, an unlisted move
// type) and otherwise comes from the position component. False therefore means a wall was hit, a
// teleport was refused or a pass-through ended in an impassable spot. The idle time is not
// checked.
bool TrustedUnitMoveBase::ForcedMove(DeltaTime duration, Vector delta, UnitMoveType moveType, bool dontRotate) {
  if (!Finite(delta) || delta.Magnitude2() <= MIN_SQR_MOVE || mTrustedUnitPosition == nullptr) return true;
  // Unless told otherwise, the unit turns to face the way it is pushed. The length test above
  // keeps a zero delta, which has no direction, from getting here.
  const Rotation rotation = dontRotate ? mTrustedUnitPosition->Direction() : Rotation(delta);
  const Vector target = mTrustedUnitPosition->Position() + delta;
  // A finite push that overflows the map's coordinates goes nowhere.
  if (!Finite(target)) return true;
  // The type decides how walls count: jumps and knockbacks cross them, dashes, pushes and pulls
  // stop at them, and a blink needs only a passable end point. Other types move nothing and spend
  // nothing.
  switch (moveType) {
    case UnitMoveType::Jump:
    case UnitMoveType::Knockback:
      return mTrustedUnitPosition->MoveIgnoreCollisions(duration, target, rotation);
    case UnitMoveType::DashPushPull:
      return mTrustedUnitPosition->Move(duration, target, rotation);
    case UnitMoveType::TeleportBlink:
      return mTrustedUnitPosition->TeleportToPosition(duration, target, rotation);
    default:
      return true;
  }
}

void TrustedUnitMoveBase::DeInit() {
  mWorld = nullptr;
  mTrustedSpeedData = nullptr;
  mTrustedUnitImpl = nullptr;
  mTrustedUnitPosition = nullptr;
  BaseComponent::DeInit();
}

// Free movement

TrustedUnitMoveRezeComponent* TrustedUnitMoveRezeComponent::Construct(IServerWorld* world, ITrustedUnitSpeed* speed,
                                                                      UnitData* unit,
                                                                      TrustedUnitPositionComponent* position) {
  // Instances come from a pool, so the raycast result of an earlier use has to be cleared in
  // DeInit; nothing resets it here.
  TrustedUnitMoveRezeComponent* component = ObjectPool<TrustedUnitMoveRezeComponent>::Allocate();
  component->InitBase(world, speed, unit, position);
  return component;
}

// The two unnamed flags are the jump and crouch requests, which free movement ignores. Unlike the
// idle overload, a lack of time is refused without a log line.
bool TrustedUnitMoveRezeComponent::Move(DeltaTime duration, Vector delta, Rotation direction, bool, bool) {
  if (mTrustedUnitPosition == nullptr || mTrustedUnitPosition->CurIdleTime() < duration) return false;
  return MoveInner(duration, delta, direction);
}

bool TrustedUnitMoveRezeComponent::Move(DeltaTime duration) {
  if (!HasTimeForIdleMove(duration)) return false;
  // With a zero delta of its own, the unit can be moved here only by external forces; without any,
  // the result is false and no time is spent.
  return MoveInner(duration, Vector::Zero, mTrustedUnitPosition->Direction());
}

// Order matters: the step is capped before it is judged significant, and clipped at walls before
// it is combined with the force. Both callers have already made sure that mTrustedUnitPosition is
// set.
bool TrustedUnitMoveRezeComponent::MoveInner(DeltaTime duration, Vector delta, Rotation direction) {
  if (!Finite(delta)) delta = Vector::Zero;
  if (!std::isfinite(direction.Angle())) direction = mTrustedUnitPosition->Direction();
  Vector force = Vector::Zero;
  const IUnitParamSetComponent* params = mTrustedUnitImpl->UnitParametersComponent();
  // Forces are asked for only when some are active and the unit's parameters allow being pushed;
  // missing parameters allow it.
  if (mTrustedSpeedData != nullptr && mTrustedSpeedData->HasActiveForces() && mWorld != nullptr &&
      (params == nullptr || params->CanForceMove())) {
    force = mTrustedSpeedData->GetForceDelta(*mWorld, duration, mTrustedUnitPosition->Position());
  }
  const float speed = mTrustedSpeedData != nullptr ? mTrustedSpeedData->Speed() : mTrustedUnitImpl->Speed();
  if (delta.Magnitude2() > MIN_SQR_MOVE) {
    // The longest step the speed permits in this time. At speed 4 for 0.1 s it is 0.4: a requested
    // step of length 1 is shortened to 0.4 in the same direction, while one of 0.3 stays as it is.
    const float max = speed * float(duration.Seconds());
    if (delta.Magnitude2() > max * max) delta = delta.Normalized() * max;
  }
  // Measured after the cap, so a unit with speed 0 has its step cut to zero and does not count as
  // running.
  const bool significant = delta.Magnitude2() > MIN_SQR_MOVE;
  if (!Finite(force)) force = Vector::Zero;
  // Leaves before the raycast fields are reset, so IsRaycastHit and RaycastNormal keep the answer
  // of the last move that got past this point.
  if (force.Magnitude2() <= MIN_SQR_MOVE && !significant) return false;

  // Only the unit's own step shows as running; one that is just carried by a force gets cleared
  // flags and speed 0.
  if (IUnitAnimationStateComponent* animation = mTrustedUnitImpl->AnimationStateComponent()) {
    if (significant) {
      animation->SetMoveFlags(AnimationTolvaneHelper::RUN_FLAG, speed);
    } else {
      animation->SetMoveFlags(0, 0.0f);
    }
  }
  // The unit may still move in any direction; only its facing stays as it was.
  if (!CanSelfRotate()) direction = mTrustedUnitPosition->Direction();

  isRaycastHit = false;
  hitNormal = Vector::Zero;
  const Vector start = mTrustedUnitPosition->Position();
  // The ray covers the unit's own step only; the force is handed on separately to MoveToDirection.
  const Vector target = start + delta;
  if (IMovement* movement = mWorld != nullptr ? mWorld->Movement() : nullptr) {
    const BattleTeam* team = TeamOf(mWorld, mTrustedUnitImpl);
    const bool isPlayerTeam = team != nullptr && team->Type() == BattleTeam::TeamType::Players;
    Vector hitPoint;
    Vector normal;
    const bool hit =
        movement->RaycastNoSlide(MovementUtils::GetCollisionMask(isPlayerTeam, false), start, target, hitPoint, normal);
    hitNormal = hit ? normal : Vector::Zero;
    if (hit) {
      isRaycastHit = true;
      // MoveToDirection expects a relative step, so the corrected point is turned back into an
      // offset. Along one axis, with start 2, target 5 and a corrected point at 4, delta becomes
      // 2.
      delta = MovementUtils::CorrectHitPosition(hitPoint, normal, start, target) - start;
    }
  }
  mTrustedUnitPosition->MoveToDirection(duration, delta, force, direction);
  return true;
}

void TrustedUnitMoveRezeComponent::DeInit() {
  isRaycastHit = false;
  hitNormal = Vector::Zero;
  TrustedUnitMoveBase::DeInit();
}

// Inertial movement

TrustedUnitMoveTolvaneComponent* TrustedUnitMoveTolvaneComponent::Construct(
    IServerWorld* world, ITrustedUnitSpeed* speed, UnitData* unit, TrustedUnitPositionComponent* position,
    IUnitInertialStateComponent* inertialState) {
  // The new component has no solver yet; until InitRpgParams is called, its moves only let time
  // pass.
  TrustedUnitMoveTolvaneComponent* component = ObjectPool<TrustedUnitMoveTolvaneComponent>::Allocate();
  component->InitBase(world, speed, unit, position);
  component->mInertialStateComponent = inertialState;
  return component;
}

AgentInertionParams TrustedUnitMoveTolvaneComponent::CreateParams() {
  AgentInertionParams p;
  p.GroundForwardMove = DirectionStateParams{11.0f, 0.5f, 0.25f};
  p.GroundBacwardMove = DirectionStateParams{8.0f, 0.5f, 0.25f};
  p.GroundCrouchForwardMove = DirectionStateParams{8.0f, 0.5f, 0.25f};
  p.GroundCrouchBacwardMove = DirectionStateParams{5.0f, 0.5f, 0.25f};
  p.AirForwardMove = DirectionStateParams{15.0f, 0.25f, 0.4f};
  p.AirBackwardMove = DirectionStateParams{15.0f, 0.25f, 0.4f};
  p.AirUpFirstMove = DirectionStateParams{30.0f, 0.0f, 0.4f};
  p.AirUpMove = DirectionStateParams{30.0f, 0.0f, 0.4f};
  p.AirDownMove = DirectionStateParams{50.0f, 0.4f, 0.0f};
  p.JumpCountMax = 2.0f;
  p.JumpFirstHeight = 2.5f;
  p.JumpHeight = 1.5f;
  p.HorizontalMoveMaxAngle = 31.0f;
  // Runs last, when every field above has its value.
  p.Init();
  return p;
}

// The argument is not read: the solver is built from the unit and the world. Each call replaces
// the solver, so whatever the old one held is gone, while the inertial state lives in its own
// component.
void TrustedUnitMoveTolvaneComponent::InitRpgParams(const IInitRPGParams*) {
  if (mTrustedUnitImpl == nullptr || mWorld == nullptr) return;
  // The assignment below constructs the new solver before it destroys the old one, so the old one
  // is shut down first.
  if (mInertialLogic != nullptr) mInertialLogic->DeInit();
  mInertialLogic = std::make_unique<InertialLogic>(*mTrustedUnitImpl, *mWorld);
}

// True means the time was available, even if the unit ended up standing; free movement returns
// false for a request that moves nothing.
bool TrustedUnitMoveTolvaneComponent::Move(DeltaTime duration, Vector delta, Rotation direction, bool isTryJump,
                                           bool isTryCrouch) {
  if (mTrustedUnitPosition == nullptr || mTrustedUnitPosition->CurIdleTime() < duration) return false;
  MoveInner(duration, delta, direction, isTryJump, isTryCrouch);
  return true;
}

bool TrustedUnitMoveTolvaneComponent::Move(DeltaTime duration) {
  if (!HasTimeForIdleMove(duration)) return false;
  // The solver has to run without input too, so that a unit in the air goes on with its jump or
  // fall.
  MoveInner(duration, Vector::Zero, mTrustedUnitPosition->Direction(), false, false);
  return true;
}

// One solver step: load the inertial state, compute the new step, store the state, then pass on
// animation and shape changes and finally write the position.
void TrustedUnitMoveTolvaneComponent::MoveInner(DeltaTime duration, Vector delta, Rotation rotation, bool isTryJump,
                                                bool isTryCrouch) {
  if (mInertialLogic == nullptr || mInertialStateComponent == nullptr) {
    // No solver before the first parameters: the time passes standing.
    mTrustedUnitPosition->MoveToDirection(duration, Vector::Zero, Vector::Zero, mTrustedUnitPosition->Direction());
    return;
  }
  if (!Finite(delta)) delta = Vector::Zero;
  if (!std::isfinite(rotation.Angle())) rotation = mTrustedUnitPosition->Direction();
  const Vector dir = mInertialLogic->CorrectDirection(rotation);
  // The solver works on this scratch state. CopyStateFrom below must put it back, or the next tick
  // would start again from the old state.
  mInertialStateTemp = mInertialStateComponent->GetUnitInertialState();
  bool isMoveForward = false;
  const Vector step = mInertialLogic->CalcNewDelta(delta, dir, isTryJump, isTryCrouch, duration,
                                                   mTrustedUnitPosition->Position(), mInertialStateTemp, isMoveForward);
  mInertialStateComponent->CopyStateFrom(mInertialStateTemp);

  const MoveState& state = mInertialLogic->CurrentState();
  // The fourth argument is the backward flag, hence the negation of isMoveForward; the third means
  // airborne.
  const uint8_t flags = AnimationTolvaneHelper::Construct(state.IsMoving, state.IsFlyUp(), !state.IsOnGround(),
                                                          !isMoveForward, state.IsStartJump, state.IsCrouching);
  // Sent only on a change, and the speed travels along with the flags. The remembered value starts
  // at 0, so a unit whose first flags are 0 sends nothing. It is updated even when there is no
  // animation component.
  if (flags != mOldMoveValue) {
    if (IUnitAnimationStateComponent* animation = mTrustedUnitImpl->AnimationStateComponent()) {
      animation->SetMoveFlags(flags, mTrustedUnitImpl->SpeedComponent() != nullptr
                                         ? mTrustedUnitImpl->SpeedComponent()->SpeedUp()
                                         : 0.0f);
    }
    mOldMoveValue = flags;
  }
  // The ground test comes first: a unit that is crouching in the air gets the Jump shape, not
  // Crouch.
  const ShapeStateType shape = state.IsOnGround() ? (state.IsCrouching ? ShapeStateType::Crouch : ShapeStateType::Base)
                                                  : ShapeStateType::Jump;
  if (shape != mOldShapeStateType) {
    if (IUnitShapeComponent* shapeComponent = mTrustedUnitImpl->ShapeComponent()) shapeComponent->SetShapeState(shape);
    mOldShapeStateType = shape;
  }
  // Replaced only now, after the solver has used the requested direction: a unit that may not turn
  // still moves by that direction but keeps its facing.
  if (!CanSelfRotate()) rotation = mTrustedUnitPosition->Direction();
  // The whole step is passed as the unit's own, so the external share is 0, and a fall marks the
  // unit as self-moving just as a run does.
  mTrustedUnitPosition->MoveToDirection(duration, step, Vector::Zero, rotation);
}

void TrustedUnitMoveTolvaneComponent::DeInit() {
  mInertialStateComponent = nullptr;
  if (mInertialLogic != nullptr) mInertialLogic->DeInit();
  mInertialLogic.reset();
  // The remembered flags and shape return to their starting values; otherwise the next unit to use
  // this pooled object could miss its first change.
  mOldMoveValue = 0;
  mOldShapeStateType = ShapeStateType::Base;
  TrustedUnitMoveBase::DeInit();
}

// Proxy

TrustedUnitMoveProxyComponent* TrustedUnitMoveProxyComponent::Construct(IServerWorld* world, ITrustedUnitSpeed* speed,
                                                                        UnitData* unit,
                                                                        TrustedUnitPositionComponent* position,
                                                                        IUnitInertialStateComponent* inertialState) {
  TrustedUnitMoveProxyComponent* component = ObjectPool<TrustedUnitMoveProxyComponent>::Allocate();
  component->Init(world, speed, unit, position, inertialState);
  return component;
}

// Sets up free movement as the starting kind; InitRpgParams may switch it later. The flag in the
// inertial state component and mIsInertial are set to false together and must stay in step.
void TrustedUnitMoveProxyComponent::Init(IServerWorld* world, ITrustedUnitSpeed* speed, UnitData* unit,
                                         TrustedUnitPositionComponent* position,
                                         IUnitInertialStateComponent* inertialState) {
  SetOwner(unit);
  mWorld = world;
  mTrustedSpeedData = speed;
  mTrustedUnitImpl = unit;
  mTrustedUnitPosition = position;
  mInertialStateComponent = inertialState;
  if (mInertialStateComponent != nullptr) mInertialStateComponent->SetIsInertial(false);
  // A repeated Init would otherwise lose the earlier target without giving it back.
  ReleaseTarget();
  mTargetMoveComponent = TrustedUnitMoveRezeComponent::Construct(world, speed, unit, position);
  mIsInertial = false;
}

void TrustedUnitMoveProxyComponent::InitRpgParams(const IInitRPGParams* rpgParams) {
  const InitRPGCustomParams* custom = rpgParams != nullptr ? rpgParams->CustomBase() : nullptr;
  // Missing parameters, a missing custom part and all-zero inertion parameters each select free
  // movement.
  const bool zero = custom == nullptr || custom->InetionParams().IsZero();
  // zero asks for free movement, mIsInertial tells what is in place, so equal values mean a
  // mismatch. Zero parameters on an inertial unit (true, true) switch to free, non-zero ones on a
  // free unit (false, false) switch to inertial; the other two pairs keep the target.
  if (mTargetMoveComponent == nullptr || zero == mIsInertial) {
    ReleaseTarget();
    const bool inertial = !zero;
    if (mInertialStateComponent != nullptr) mInertialStateComponent->SetIsInertial(inertial);
    if (inertial) {
      mTargetMoveComponent = TrustedUnitMoveTolvaneComponent::Construct(mWorld, mTrustedSpeedData, mTrustedUnitImpl,
                                                                        mTrustedUnitPosition, mInertialStateComponent);
    } else {
      mTargetMoveComponent =
          TrustedUnitMoveRezeComponent::Construct(mWorld, mTrustedSpeedData, mTrustedUnitImpl, mTrustedUnitPosition);
    }
    mIsInertial = inertial;
  }
  // Needed after a switch and without one: a new inertial target gets its first solver here, and a
  // kept one gets a fresh solver.
  mTargetMoveComponent->InitRpgParams(rpgParams);
}

Battle::UnitMovementType TrustedUnitMoveProxyComponent::MovementType() const {
  // Without a target the proxy reports free movement, the kind that Init starts with.
  return mTargetMoveComponent != nullptr ? mTargetMoveComponent->MovementType() : Battle::UnitMovementType::Free;
}

bool TrustedUnitMoveProxyComponent::Move(DeltaTime duration) {
  return mTargetMoveComponent != nullptr && mTargetMoveComponent->Move(duration);
}

bool TrustedUnitMoveProxyComponent::Move(DeltaTime duration, Vector delta, Rotation direction, bool isTryJump,
                                         bool isTryCrouch) {
  return mTargetMoveComponent != nullptr &&
         mTargetMoveComponent->Move(duration, delta, direction, isTryJump, isTryCrouch);
}

bool TrustedUnitMoveProxyComponent::Rotate(Rotation direction) {
  return mTargetMoveComponent != nullptr && mTargetMoveComponent->Rotate(direction);
}

bool TrustedUnitMoveProxyComponent::ForcedMove(DeltaTime duration, Vector delta, UnitMoveType moveType,
                                               bool dontRotate) {
  // Without a target the result is false, although a target answers true when there is nothing to
  // move.
  return mTargetMoveComponent != nullptr && mTargetMoveComponent->ForcedMove(duration, delta, moveType, dontRotate);
}

bool TrustedUnitMoveProxyComponent::IsRaycastHit() const {
  return mTargetMoveComponent != nullptr && mTargetMoveComponent->IsRaycastHit();
}

Vector TrustedUnitMoveProxyComponent::RaycastNormal() const {
  return mTargetMoveComponent != nullptr ? mTargetMoveComponent->RaycastNormal() : Vector::Zero;
}

// Clears the member before releasing, so that a nested call finds no target and cannot release it
// twice. The target goes back to the pool and must not be used afterwards.
void TrustedUnitMoveProxyComponent::ReleaseTarget() {
  if (mTargetMoveComponent == nullptr) return;
  ITrustedUnitMoveComponent* target = mTargetMoveComponent;
  mTargetMoveComponent = nullptr;
  target->ReleaseMove();
}

// Only the target is owned and released; the position, speed and inertial state components are
// merely forgotten. After this the forwarding methods answer false, free movement or a zero
// vector.
void TrustedUnitMoveProxyComponent::DeInit() {
  ReleaseTarget();
  mIsInertial = false;
  mWorld = nullptr;
  mTrustedSpeedData = nullptr;
  mInertialStateComponent = nullptr;
  mTrustedUnitImpl = nullptr;
  mTrustedUnitPosition = nullptr;
  BaseComponent::DeInit();
}

}  // namespace Shared::Battle::Trusted

/*
 * Moves points along paths that are worked out tick by tick: a chase after a moving target, a
 * ballistic arc and a curve given by formulas. Reading a position, tangent or completion state
 * runs Update, which works at most once per world tick: it places the start, sets the tangent,
 * moves the position and then tests for completion. The subclasses fill in those steps and share
 * the base fields for position, tick-end position, end point and tangent. Instances come from
 * object pools, so Collect has to return their fields to a neutral state, and sync models are
 * registered by index for the types that travel to peers.
 */
#include "battle/trusted/algorithms/MutableTrajectories.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "battle/common/geometry/GeomSerializerExtensions.h"
#include "battle/common/movement/IMovement.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/algorithms/ValueEvaluators.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "core/pools/ObjectPool.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/TimeExtensions.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"

namespace Shared::Battle::Trusted {

using Common::MovementUtils;
using Serializer::Extensions::Geom2dTypesExtensions;
using Serializer::Extensions::TimeExtensions;

namespace {

// Slack in world units for the arrival tests, so a gap that float rounding leaves just above a
// full step still ends the move. It also decides when a vertical shot counts as having its target
// straight above or below.
constexpr float ARRIVAL_EPS = 0.00001f;
constexpr double DEG_TO_RAD = 0.017453288659453392;

float Seconds(DeltaTime d) { return float(d.Seconds()); }

}  // namespace

// ---------------------------------------------------------------------------
// MutableTrajectory

Vector MutableTrajectory::Position() {
  // Like the other getters here, this may be what advances the trajectory in a tick. The order in
  // which callers ask makes no difference, because Update works only on the first call of the
  // tick.
  Update();
  return mPosition;
}

Vector MutableTrajectory::PositionTickEnd() {
  Update();
  return mPositionTickEnd;
}

Vector MutableTrajectory::StartPosition() {
  Update();
  return mStartPos;
}

Vector MutableTrajectory::EndPosition() {
  Update();
  return mEndPos;
}

Vector MutableTrajectory::Tangent() {
  Update();
  return mTangent;
}

// Complete when the base class says so or when this path ended by itself, for example by arriving
// or by hitting something.
bool MutableTrajectory::IsComplete() {
  Update();
  return Trajectory::IsComplete() || mIsComplete;
}

// Puts the path at its start and returns true if it did. mIsStarted stays false until the life
// time provider has started, so until then the start is read again each tick and follows a source
// that moves.
bool MutableTrajectory::InitStarted() {
  if (mIsStarted) return false;
  mStartPos = FromPosition();
  mPosition = mStartPos;
  mPositionTickEnd = mStartPos;
  mIsStarted = mLifeTimeProvider != nullptr && mLifeTimeProvider->IsStarted();
  return true;
}

void MutableTrajectory::Update() {
  if (mIsComplete || mWorld == nullptr || mLifeTimeProvider == nullptr) return;
  const Time tickStart = mWorld->TickStart();
  // One pass per tick. The time is stored before the work below, so a nested read that comes back
  // here in the same tick returns at once instead of recursing.
  if (mUpdateTime == tickStart) return;
  mUpdateTime = tickStart;
  InitStarted();
  const DeltaTime age = mLifeTimeProvider->AgeToTime(tickStart);
  const DeltaTime dt = age - mLastAge;
  // Two spans are used: dt runs from the last update to this tick's start and moves mPosition,
  // dtEndTick runs from there to the tick's end and moves mPositionTickEnd.
  const DeltaTime dtEndTick = mLifeTimeProvider->AgeToTime(mWorld->TickEnd()) - age;
  mLastAge = age;
  // The tangent has to come before the position: the chase refreshes its end point there, the arc
  // reads the tangent to know whether it is falling, and the curve turns its offset by it.
  if (!mIsComplete) CalcTangent();
  // If the age went back since the last update, the position is left alone, though mLastAge has
  // already taken the lower age.
  if (dt >= DeltaTime::Zero()) CalcPosition(age, dt, dtEndTick);
  CheckComplete();
}

// A step may already have ended the path; otherwise the life time decides. Once complete, the tick
// end is pulled back to the position, and Update returns early from then on.
void MutableTrajectory::CheckComplete() {
  if (!mIsComplete) mIsComplete = mLifeTimeProvider->IsComplete();
  if (mIsComplete) mPositionTickEnd = mPosition;
}

// The order of these calls is the layout of the data, and subclasses append their own fields after
// it, so adding or moving a line changes the format for every type built on this one.
bool MutableTrajectory::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = Trajectory::Serialize(dst);
  TimeExtensions::AddTime(dst, mUpdateTime);
  Geom2dTypesExtensions::AddGeom(dst, mStartPos);
  Geom2dTypesExtensions::AddGeom(dst, mEndPos);
  Geom2dTypesExtensions::AddGeom(dst, mPosition);
  Geom2dTypesExtensions::AddGeom(dst, mPositionTickEnd);
  Geom2dTypesExtensions::AddGeom(dst, mTangent);
  dst.Add(mIsStarted);
  dst.Add(mIsComplete);
  TimeExtensions::AddDeltaTime(dst, mLastAge);
  return ok;
}

void MutableTrajectory::Collect() {
  Trajectory::Collect();
  // A time in the past keeps the first Update of the next use from taking the current tick as
  // already done.
  mUpdateTime = Time::SecondInPast();
  mStartPos = Vector::Zero;
  mEndPos = Vector::Zero;
  mPosition = Vector::Zero;
  mPositionTickEnd = Vector::Zero;
  // A unit vector along x rather than zero, so that a path which has not moved yet still has a
  // usable direction.
  mTangent = Vector::Abscissa;
  mIsStarted = false;
  mIsComplete = false;
  mLastAge = DeltaTime::Zero();
}

// ---------------------------------------------------------------------------
// MoveToTargetTrajectory

MoveToTargetTrajectory* MoveToTargetTrajectory::Construct() {
  return ObjectPool<MoveToTargetTrajectory>::Allocate();
}

void MoveToTargetTrajectory::InitConstruct(IServerWorld& world, const UniversalTarget& from,
                                           const UniversalTarget& to, DeltaTime lifeTime, DeltaTime startOffset,
                                           float maxDistance, float velocity, float acceleration,
                                           bool dontCompleteWhenArrivedToTarget) {
  InitConstructBase(world, from, to, lifeTime, startOffset);
  mMaxDistance = maxDistance;
  // Speed scales with the time scale and acceleration with its square, so the path keeps its shape
  // when time is stretched. With a scale of 2, a speed of 10 becomes 5 and an acceleration of 8
  // becomes 2.
  mVelocity = velocity / mTimeScale;
  mCurrVelocity = mVelocity;
  mAcceleration = acceleration / (mTimeScale * mTimeScale);
  mDontCompleteWhenArrivedToTarget = dontCompleteWhenArrivedToTarget;
}

void MoveToTargetTrajectory::InitConstruct(IServerWorld& world, const UniversalTarget& from, ITrajectory* fromTraj,
                                           const UniversalTarget& to, ITrajectory* toTraj, DeltaTime lifeTime,
                                           DeltaTime startOffset, float maxDistance, float velocity,
                                           float acceleration, bool dontCompleteWhenArrivedToTarget) {
  InitConstruct(world, from, to, lifeTime, startOffset, maxDistance, velocity, acceleration,
                dontCompleteWhenArrivedToTarget);
  // Drops what an earlier setup left before the new trajectories are set. When present, they
  // replace the plain targets as the source of the start and end positions.
  Collectable::Free(mFromTrajectory);
  Collectable::Free(mToTrajectory);
  Collectable::Set(mFromTrajectory, fromTraj);
  Collectable::Set(mToTrajectory, toTraj);
}

void MoveToTargetTrajectory::InitConstruct(MoveToTargetTrajectory& other) {
  Trajectory::InitConstruct(other);
  mMaxDistance = other.mMaxDistance;
  mVelocity = other.mVelocity;
  mAcceleration = other.mAcceleration;
  mDontCompleteWhenArrivedToTarget = other.mDontCompleteWhenArrivedToTarget;
  // A copy is a fresh chase: at the start speed, nothing travelled.
  mCurrVelocity = mVelocity;
  mDistance = 0.0f;
  mDistanceTickEnd = 0.0f;
  Collectable::Free(mFromTrajectory);
  Collectable::Free(mToTrajectory);
  Collectable::Set(mFromTrajectory, other.mFromTrajectory);
  Collectable::Set(mToTrajectory, other.mToTrajectory);
}

Vector MoveToTargetTrajectory::FromPosition() {
  return mFromTrajectory != nullptr ? mFromTrajectory->Position() : Trajectory::FromPosition();
}

// Asked anew each tick by CalcTangent, which is what makes this a chase. A target trajectory takes
// precedence over the target itself.
Vector MoveToTargetTrajectory::ToPosition() {
  return mToTrajectory != nullptr ? mToTrajectory->Position() : Trajectory::ToPosition();
}

Trajectory* MoveToTargetTrajectory::Clone() {
  MoveToTargetTrajectory* copy = Construct();
  copy->InitConstruct(*this);
  return copy;
}

// An upper bound on how fast the position can move, for ticks of the given length in seconds;
// infinity means that no bound can be given. For example, speed 10, acceleration 4, a life of 5, a
// maximum distance of 20 and a tick of 0.1 give min(30, sqrt(100 + 2 * 4 * 21) + 0.4), about
// 16.77, plus 0.2 for the half step: about 16.97.
double MoveToTargetTrajectory::SpeedBound(double tick) {
  constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();
  // Written as a negated test so that a NaN tick is turned away too.
  if (!(tick > 0.0) || mLifeTimeProvider == nullptr) return UNBOUNDED;
  // Not started yet, it starts wherever its start target is then.
  if (!mIsStarted && (mFromTrajectory != nullptr || mFrom.HasEntity())) return UNBOUNDED;
  const double a = mAcceleration;
  const double life = mLifeTimeProvider->LifeTime().IsInfinity() ? UNBOUNDED : mLifeTimeProvider->LifeTime().Seconds();
  // An arrival that goes on starts again at the start speed.
  const double now = std::max(std::fabs(double(mCurrVelocity)), std::fabs(double(mVelocity)));
  // Zero acceleration is handled apart because 0 times an infinite life would be NaN. With a
  // positive acceleration and an infinite life this value is infinite, and the distance limit
  // below may still bring it down.
  double fastest = a == 0.0 ? now : std::max(now, std::fabs(double(mCurrVelocity) + a * life));
  if (a > 0.0 && mCurrVelocity >= 0.0f && mVelocity >= 0.0f) {
    // Speeding up, v^2 grows by 2 a s over s of its distance, which ends at
    // its most; the path read a tick ahead is a tick's speed-up past that.
    const double left = std::max(double(mMaxDistance) - double(mDistance), 0.0) + now * tick;
    fastest = std::min(fastest, std::sqrt(now * now + 2.0 * a * left) + a * tick);
  }
  // Each step is v t + a t^2 / 2.
  return fastest + std::fabs(a) * tick * 0.5;
}

float MoveToTargetTrajectory::GetOffset(float t) const { return mCurrVelocity * t + t * t * mAcceleration * 0.5f; }

void MoveToTargetTrajectory::CalcTangent() {
  mEndPos = ToPosition();
  const Vector d = mEndPos - mPosition;
  // On top of the target there is no direction, so the last one is kept. The tangent is the raw
  // vector to the target and is not normalized.
  if (!d.NearZero()) mTangent = d;
}

void MoveToTargetTrajectory::CalcPosition(DeltaTime, DeltaTime dt, DeltaTime dtEndTick) {
  const float t = Seconds(dt);
  const bool arrived = Step(mPosition, t, mDistance);
  mIsComplete = arrived;
  // The speed changes between the two steps: GetOffset already counts the acceleration within dt,
  // and the tick-end step has to set out with the speed reached at the tick's start.
  mCurrVelocity += mAcceleration * t;
  if (arrived) {
    mPositionTickEnd = mPosition;
    // Here arriving does not end the chase: it goes on after the target, building up again from
    // its start speed.
    if (mDontCompleteWhenArrivedToTarget) {
      mIsComplete = false;
      mCurrVelocity = mVelocity;
    }
    return;
  }
  Step(mPositionTickEnd, Seconds(dtEndTick), mDistanceTickEnd);
}

// Moves pos towards mEndPos by the way covered in t and adds that way to distance. Returns true
// when the target is reached or the maximum distance is used up. It serves both the position and
// the tick-end position, which is why each has its own distance counter.
bool MoveToTargetTrajectory::Step(Vector& pos, float t, float& distance) const {
  const Vector v = mEndPos - pos;
  // Has to come before Normalized, which has no direction to give for a vector of no length.
  if (v.NearZero()) {
    pos = mEndPos;
    return true;
  }
  const float length = v.Magnitude();
  const Vector direction = v.Normalized();
  const float step = GetOffset(t);
  if (length <= step + ARRIVAL_EPS) {
    pos = mEndPos;
    distance += length;
    return true;
  }
  // Only the rest of the range is covered. With a maximum of 10, 9.8 travelled and a step of 0.5,
  // pos moves by 0.2 and distance becomes exactly 10.
  if (mMaxDistance <= step + distance + ARRIVAL_EPS) {
    pos = pos + direction * (mMaxDistance - distance);
    distance = mMaxDistance;
    return true;
  }
  pos = pos + direction * step;
  distance += step;
  return false;
}

bool MoveToTargetTrajectory::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = MutableTrajectory::Serialize(dst);
  // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
  // round, a failure would skip the nested trajectory and shift what follows.
  ok = TrajectoryWire::AddTrajectory(dst, mFromTrajectory) && ok;
  ok = TrajectoryWire::AddTrajectory(dst, mToTrajectory) && ok;
  dst.Add(mMaxDistance);
  dst.Add(mVelocity);
  dst.Add(mAcceleration);
  dst.Add(mCurrVelocity);
  dst.Add(mDistance);
  dst.Add(mDistanceTickEnd);
  return ok;
}

void MoveToTargetTrajectory::InitPostDeserialize(const Battle::IWorldView& world, DeltaTime interpolationBuffer) {
  Trajectory::InitPostDeserialize(world, interpolationBuffer);
  // The nested trajectories are part of this one's data, so they need the same world and buffer
  // before their positions are read.
  if (mFromTrajectory != nullptr) mFromTrajectory->InitPostDeserialize(world, interpolationBuffer);
  if (mToTrajectory != nullptr) mToTrajectory->InitPostDeserialize(world, interpolationBuffer);
}

void MoveToTargetTrajectory::Collect() {
  MutableTrajectory::Collect();
  Collectable::Free(mFromTrajectory);
  Collectable::Free(mToTrajectory);
  mMaxDistance = 0.0f;
  mVelocity = 0.0f;
  mAcceleration = 0.0f;
  mCurrVelocity = 0.0f;
  mDistance = 0.0f;
  mDistanceTickEnd = 0.0f;
  mDontCompleteWhenArrivedToTarget = false;
}

// ---------------------------------------------------------------------------
// ParabolicTrajectory

ParabolicTrajectory* ParabolicTrajectory::Construct() { return ObjectPool<ParabolicTrajectory>::Allocate(); }

void ParabolicTrajectory::InitConstruct(IServerWorld& world, PlayerRole casterRole, const UniversalTarget& from,
                                        const UniversalTarget& to, DeltaTime lifeTime, DeltaTime startOffset,
                                        float angle, float power, bool adjustPower, bool startPowerLimit,
                                        bool noAdjustPowerLimit, bool fixTarget, float acceleration, float speedLimit,
                                        CollisionMode mode, bool isUnit) {
  InitConstructBase(world, from, to, lifeTime, startOffset);
  mAngle = angle;
  mPower = power;
  mAdjustPower = adjustPower;
  mStartPowerLimit = startPowerLimit;
  mNoAdjustPowerLimit = noAdjustPowerLimit;
  mFixTarget = fixTarget;
  mAcceleration = acceleration;
  mMode = mode;
  // The sign of the limit is dropped, and its square is kept so CropVelocity can compare without a
  // root: a limit of -12 is stored as 12 and 144.
  mSpeedLimit = std::fabs(speedLimit);
  mSpeedLimit2 = speedLimit * speedLimit;
  const Common::BattleTopology* topology = world.Topology();
  const Common::Team team =
      topology != nullptr ? Common::TeamExt::GetTeamId(*topology, casterRole) : Common::Team::Environment;
  // Sets the two masks Step chooses between. BottomSideTransparent gets different ones, so falling
  // through passable space can be tested differently from rising; with AllDirections both are
  // equal and the choice has no effect; other modes collide with nothing.
  switch (mode) {
    case CollisionMode::BottomSideTransparent:
      mCollisionTeamIDExcluded = isUnit ? MovementUtils::CollisionMaskFromTeamID(team, false)
                                        : MovementUtils::CollisionMaskForProjectiles(team, false);
      mCollisionTeamIDIncluded = isUnit ? MovementUtils::CollisionMaskFromTeamID(team, true)
                                        : MovementUtils::CollisionMaskForProjectiles(team, true);
      break;
    case CollisionMode::AllDirections:
      mCollisionTeamIDExcluded = isUnit ? MovementUtils::CollisionMaskFromTeamID(team, false)
                                        : MovementUtils::CollisionMaskForProjectiles(team, false);
      mCollisionTeamIDIncluded = mCollisionTeamIDExcluded;
      break;
    default:
      mCollisionTeamIDExcluded = CollisionMask::None;
      mCollisionTeamIDIncluded = CollisionMask::None;
      break;
  }
}

// Copies the settings but not the velocity or the collision flag; the copy works out its own
// velocity when it starts.
void ParabolicTrajectory::InitConstruct(ParabolicTrajectory& other) {
  Trajectory::InitConstruct(other);
  mAngle = other.mAngle;
  mPower = other.mPower;
  mAdjustPower = other.mAdjustPower;
  mStartPowerLimit = other.mStartPowerLimit;
  mNoAdjustPowerLimit = other.mNoAdjustPowerLimit;
  mFixTarget = other.mFixTarget;
  mAcceleration = other.mAcceleration;
  mSpeedLimit = other.mSpeedLimit;
  mSpeedLimit2 = other.mSpeedLimit2;
  mMode = other.mMode;
  mCollisionTeamIDExcluded = other.mCollisionTeamIDExcluded;
  mCollisionTeamIDIncluded = other.mCollisionTeamIDIncluded;
}

Trajectory* ParabolicTrajectory::Clone() {
  ParabolicTrajectory* copy = Construct();
  copy->InitConstruct(*this);
  return copy;
}

// An arc that was stopped by a collision has failed; one that landed on its end point or ran out
// of life has not.
bool ParabolicTrajectory::IsFailed() {
  Update();
  return mHasCollision && mIsComplete;
}

double ParabolicTrajectory::SpeedBound(double tick) {
  constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();
  if (!(tick > 0.0) || mLifeTimeProvider == nullptr) return UNBOUNDED;
  if (!mIsStarted && mFrom.HasEntity()) return UNBOUNDED;
  const double a = std::fabs(double(mAcceleration));
  double bound = 0.0;
  // The limit holds only without a fixed target, because CropVelocity leaves fixed arcs alone.
  if (!mFixTarget) {
    // Its speed never passes the limit.
    bound = double(mSpeedLimit) + a * tick * 0.5;
  } else {
    // Started, its launch is known; before, the power it launches with
    // (an adjusted one within the limit) and its life as it may set it.
    if (!mIsStarted && (mAdjustPower || mTo.HasEntity())) return UNBOUNDED;
    const DeltaTime lifeTime = mLifeTimeProvider->LifeTime();
    if (lifeTime.IsInfinity()) return UNBOUNDED;
    const double life = lifeTime.Seconds() + tick;
    const double launch = mIsStarted ? double(mVelocity.Magnitude()) : std::fabs(double(mPower));
    // Gravity is assumed to add to the speed for the whole life, whatever its direction, so this
    // is a worst case. With a launch of 8, an acceleration of 10 and a life of 1 including the
    // tick, flight is 18; if the end point is 10 away and the tick is 0.1, landing is (10 + 18) /
    // 0.1 = 280.
    const double flight = launch + a * life;
    // It lands on the end point from wherever its flight took it.
    const double landing = (double((mEndPos - mStartPos).Magnitude()) + flight * life) / tick;
    bound = std::max(flight + a * tick * 0.5, landing);
  }
  // The sums above do not count the shift a hit correction can add, and modes with collisions get
  // twice the bound. A limit of 20, an acceleration of -10 and a tick of 0.1 give 20.5, or 41 with
  // collisions.
  return mMode == CollisionMode::NoCollisions ? bound : 2.0 * bound;
}

bool ParabolicTrajectory::InitStarted() {
  if (!MutableTrajectory::InitStarted()) return false;
  // A fixed end point is read at the start and then kept, so the arc does not follow a target that
  // moves later. Without one, CalcPosition sets the end point to the current position each time.
  mEndPos = mFixTarget ? ToPosition() : Vector::Zero;
  CalcPower();
  return true;
}

// Works out the launch velocity. With mAdjustPower it first looks for the power that carries the
// arc through the target at the given angle and, for a fixed target, sets the life time to the
// flight time at that power.
void ParabolicTrajectory::CalcPower() {
  const double rad = double(mAngle) * DEG_TO_RAD;
  const Vector d = ToPosition() - FromPosition();
  if (mAdjustPower) {
    // Straight up or down is a case of its own: the tangent has no usable value there and the
    // horizontal speed is nearly zero, so the general formula and its flight time would break
    // down.
    if (Geom2d::Rotation::IsUpDownRadians(float(rad))) {
      if (std::fabs(d.x) < ARRIVAL_EPS) {
        // The power whose highest point is the target's height. With an acceleration of -10 and a
        // target 5 above, q is 100 and the power 10; the life time is then 10 / 10 = 1 second, the
        // time to the top. A q of zero or less means there is no such power.
        const float q = d.y * (mAcceleration * -2.0f);
        if (q > 0.0f) {
          SetAjustedPower(std::sqrt(q), true);
        } else {
          SetAjustedPower(mPower, false);
        }
        if (mFixTarget) mLifeTimeProvider->SetLifeTime(DurationFromSeconds(std::fabs(double(mPower / mAcceleration))));
      }
    } else {
      const double k = std::tan(rad);
      const double absDx = std::fabs(double(d.x));
      // Positive when the acceleration can bend the straight launch line onto the target. At 45
      // degrees, with the target 10 away at the same height and an acceleration of -10, e is 1 and
      // the power 10. A target above the launch line under a downward pull gives a negative e, so
      // no power reaches it.
      const double e = (double(d.y) - k * absDx) / double(mAcceleration);
      if (e > 0.0) {
        SetAjustedPower(float(std::sqrt((k * k + 1.0) / (2.0 * e)) * absDx), true);
      } else {
        SetAjustedPower(mPower, false);
      }
      // Horizontal distance over horizontal speed; in the 45 degree example 10 / 7.07, about 1.41
      // seconds. It uses mPower after the limits were applied, so it must follow SetAjustedPower.
      if (mFixTarget) {
        mLifeTimeProvider->SetLifeTime(DurationFromSeconds(std::fabs(double(d.x) / (std::cos(rad) * double(mPower)))));
      }
    }
  }
  // The angle is meant for a shot to the right. For a target on the left only the horizontal part
  // is mirrored, which matches the absolute distance used above.
  const double sign = Vector::Dot(d, Vector::Abscissa) < 0.0f ? -1.0 : 1.0;
  mVelocity = Vector(float(double(mPower) * sign * std::cos(rad)), float(double(mPower) * std::sin(rad)));
  CropVelocity();
}

void ParabolicTrajectory::SetAjustedPower(float newPower, bool adjusted) {
  if (!adjusted && mNoAdjustPowerLimit) mPower = mSpeedLimit;
  // With mStartPowerLimit the configured power is a floor that a computed one can only raise. From
  // a power of 8 and a speed limit of 20, a computed 6 leaves 8, 10 gives 10 and 25 is cut to 20;
  // without the flag, 6 would be taken.
  if (!mStartPowerLimit || newPower > mPower) mPower = newPower;
  if (mPower > mSpeedLimit) mPower = mSpeedLimit;
}

// Shortens a velocity that is too fast and keeps its direction: (6, 8) with a limit of 5 becomes
// (3, 4). Arcs to a fixed target are skipped, since slowing them would take them off the path
// computed for their flight time.
void ParabolicTrajectory::CropVelocity() {
  if (mFixTarget) return;
  const float m2 = mVelocity.Magnitude2();
  if (m2 > mSpeedLimit2) mVelocity = mVelocity * float(double(mSpeedLimit) / std::sqrt(double(m2)));
}

void ParabolicTrajectory::CalcTangent() {
  // At the top of a vertical shot the velocity is almost zero; the last direction is kept then.
  if (!mVelocity.NearZero()) mTangent = mVelocity;
}

Vector ParabolicTrajectory::GetOffset(float t) const {
  return mVelocity * t + Vector(0.0f, t * t * mAcceleration * 0.5f);
}

void ParabolicTrajectory::CalcPosition(DeltaTime, DeltaTime dt, DeltaTime dtEndTick) {
  const float t = Seconds(dt);
  bool collided = false;
  mIsComplete = Step(mPosition, t, collided);
  mHasCollision = collided;
  if (!mFixTarget) mEndPos = mPosition;
  // Follows the position step, because GetOffset needs the velocity from the start of the span and
  // adds the effect of gravity within it by itself. The tick-end step below then uses the new
  // velocity.
  mVelocity.y += mAcceleration * t;
  CropVelocity();
  if (mIsComplete) {
    mPositionTickEnd = mPosition;
    return;
  }
  // The look ahead may hit something, but that is only a forecast: the result is dropped, and the
  // arc ends when its real position gets there.
  bool collidedTickEnd = false;
  Step(mPositionTickEnd, Seconds(dtEndTick), collidedTickEnd);
}

// Moves pos along the arc for t seconds and returns true when the flight ends, by a hit or by
// landing. An arc without a fixed target returns true here only on a hit; its life time is checked
// in CheckComplete.
bool ParabolicTrajectory::Step(Vector& pos, float t, bool& collided) {
  collided = false;
  const Vector next = pos + GetOffset(t);
  Vector target = next;
  bool ends = false;
  // When the life time is over, a fixed arc goes straight to its end point, which makes up for
  // drift over the steps. The raycast below covers this last move as well, so an obstacle can
  // still stop it short.
  if (mFixTarget && mLifeTimeProvider->IsComplete()) {
    target = mEndPos;
    ends = true;
  }
  Common::IMovement* movement = mWorld->Movement();
  if (mMode != CollisionMode::NoCollisions && movement != nullptr) {
    CollisionMask mask = mCollisionTeamIDExcluded;
    // Falling through passable space: one-sided platforms let the arc pass.
    if (mTangent.y < 0.0f && movement->IsPointPassable(mCollisionTeamIDIncluded, mPosition)) {
      mask = mCollisionTeamIDIncluded;
    }
    Vector hit;
    Vector normal;
    if (movement->RaycastNoSlide(mask, pos, target, hit, normal)) {
      pos = MovementUtils::CorrectHitPosition(hit, normal, pos, target);
      collided = true;
      return true;
    }
  }
  pos = target;
  return ends;
}

bool ParabolicTrajectory::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = MutableTrajectory::Serialize(dst);
  dst.Add(mHasCollision);
  Geom2dTypesExtensions::AddGeom(dst, mVelocity);
  dst.Add(mAngle);
  dst.Add(mPower);
  dst.Add(mAdjustPower);
  dst.Add(mNoAdjustPowerLimit);
  dst.Add(mStartPowerLimit);
  dst.Add(mFixTarget);
  dst.Add(mAcceleration);
  dst.Add(mSpeedLimit);
  dst.Add(mSpeedLimit2);
  // The enums go through plain integers and are assigned back afterwards, so a serializer that
  // fills the locals also updates the fields.
  uint8_t mode = uint8_t(mMode);
  dst.Add(mode);
  mMode = CollisionMode(mode);
  int32_t excluded = int32_t(mCollisionTeamIDExcluded);
  int32_t included = int32_t(mCollisionTeamIDIncluded);
  dst.Add(excluded);
  dst.Add(included);
  mCollisionTeamIDExcluded = CollisionMask(excluded);
  mCollisionTeamIDIncluded = CollisionMask(included);
  return ok;
}

void ParabolicTrajectory::Collect() {
  MutableTrajectory::Collect();
  mHasCollision = false;
  mVelocity = Vector::Zero;
  mMode = CollisionMode::AllDirections;
  mCollisionTeamIDExcluded = CollisionMask::None;
  mCollisionTeamIDIncluded = CollisionMask::None;
  mAngle = 0.0f;
  mPower = 0.0f;
  mAdjustPower = false;
  mStartPowerLimit = false;
  mNoAdjustPowerLimit = false;
  mFixTarget = false;
  mAcceleration = 0.0f;
  mSpeedLimit = 0.0f;
  mSpeedLimit2 = 0.0f;
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// ParametricTrajectory

ParametricTrajectory* ParametricTrajectory::Construct() { return ObjectPool<ParametricTrajectory>::Allocate(); }

void ParametricTrajectory::InitConstruct(FatAlgorithmContext& context, const UniversalTarget& from,
                                         const UniversalTarget& to, ITrajectory* rootTraj, DeltaTime lifeTime,
                                         DeltaTime startOffset, bool selfOrientation, bool holdRootRotation,
                                         bool isPolarCoordSystem, const Common::FloatValueEvaluatorSData* firstParam,
                                         const Common::FloatValueEvaluatorSData* secondParam,
                                         const Common::FloatValueEvaluatorSData* rotParam,
                                         const Common::FunctionParamsContextHolderSData* functionParamsData) {
  IServerWorld* world = context.World();
  // Without a world nothing is set up, and Update does nothing for a trajectory that has none.
  if (world == nullptr) return;
  InitConstructBase(*world, from, to, lifeTime, startOffset);
  Collectable::Free(mRootTrajectory);
  Collectable::Set(mRootTrajectory, rootTraj);
  mSelfOrientation = selfOrientation;
  mHoldRootRotation = holdRootRotation;
  mIsPolarCoordSystem = isPolarCoordSystem;
  ReleaseFormulas();
  mFirst_Evaluator = FloatValueEvaluator::Create(firstParam, context);
  mSecond_Evaluator = FloatValueEvaluator::Create(secondParam, context);
  mRot_Evaluator = FloatValueEvaluator::Create(rotParam, context);
  mFunctionParamsHolder = FunctionParamsContextHolder::Create(functionParamsData, context);
  const float zero[] = {0.0f};
  // Fills the formula parameters for time 0 before anything is evaluated; later calls pass false
  // and the real time.
  mFunctionParamsHolder->CalculateAndPushToContext(true, zero);
  // A token for this use of the pooled object. The callback below holds a bare this and may
  // outlive that use; Collect drops the token and a new setup replaces it, so an old callback
  // finds it expired and leaves the object alone.
  mAlive = std::make_shared<bool>(true);
  std::weak_ptr<bool> alive = mAlive;
  context.SubscribeBeforeCollect([this, alive] {
    if (!alive.expired()) DestroyOwnerContext();
  });
}

void ParametricTrajectory::InitConstruct(ParametricTrajectory& other) {
  (void)other;
  throw std::logic_error("ParametricTrajectory copy is not implemented: a curve is shared through Clone");
}

// Returns the same object with one more reference, so its holders share one state and one progress
// along the curve. The formulas are bound to a context and are not duplicated.
Trajectory* ParametricTrajectory::Clone() {
  AddRef();
  return this;
}

// Writes nothing and reports failure. This type also has no row in RegisterSyncModels.
bool ParametricTrajectory::Serialize(Serializer::IBinarySerializer& dst) {
  (void)dst;
  return false;
}

Vector ParametricTrajectory::FromPosition() {
  return mRootTrajectory != nullptr ? mRootTrajectory->Position() : Trajectory::FromPosition();
}

Vector ParametricTrajectory::ToPosition() {
  return mRootTrajectory != nullptr ? mRootTrajectory->Position() : Trajectory::ToPosition();
}

// Sets the frame in which the offset is laid out, not yet the direction of motion. It must have
// unit length, or the rotation in CalcPositionRotation would also scale the offset.
void ParametricTrajectory::CalcTangent() {
  const Vector rootTangent = mRootTrajectory != nullptr ? mRootTrajectory->Tangent() : Vector::Zero;
  mTangent = mSelfOrientation || rootTangent.NearZero() ? Vector::Abscissa : rootTangent.Normalized();
}

void ParametricTrajectory::CalcPosition(DeltaTime age, DeltaTime dt, DeltaTime dtEndTick) {
  (void)dt;
  if (mFirst_Evaluator == nullptr) return;
  const float t = Seconds(age);
  const float te = Seconds(dtEndTick);
  float rot = 0.0f;
  // The position follows from the age alone and not from the previous one, so no error builds up
  // over the ticks. Both calls need the frame from CalcTangent, so they must run before mTangent
  // is overwritten below.
  CalcPositionRotation(mPosition, rot, t, false);
  mIsComplete = false;
  CalcPositionRotation(mPositionTickEnd, rot, t + te, true);
  const Vector d = mPositionTickEnd - mPosition;
  // Normalized, so mVelocity holds a direction and not a speed. When the curve stands still or the
  // tick has no length, the last direction stays.
  if (te > 0.0f && !d.NearZero()) mVelocity = (d / te).Normalized();
  if (!mHoldRootRotation) mTangent = mVelocity.NearZero() ? Vector::Abscissa : mVelocity;
  if (rot != 0.0f) mTangent = mTangent.RotateRadians(rot);
  mEndPos = mPosition;
}

void ParametricTrajectory::CalcPositionRotation(Vector& pos, float& rotation, float time, bool tickEnd) {
  const float times[] = {time};
  // The time has to be pushed first, since the evaluators read it from the context.
  mFunctionParamsHolder->CalculateAndPushToContext(false, times);
  float a = mFirst_Evaluator->Evaluate();
  float b = mSecond_Evaluator->Evaluate();
  // In polar mode the first value is a radius and the second an angle in radians: 2 and half of pi
  // give an offset of about (0, 2).
  if (mIsPolarCoordSystem) {
    const double radius = a;
    const double angle = b;
    a = static_cast<float>(radius * std::cos(angle));
    b = static_cast<float>(radius * std::sin(angle));
  }
  // Only the call for the tick's start sets the rotation; the tick-end call leaves the caller's
  // value as it was.
  if (!tickEnd) rotation = mRot_Evaluator->Evaluate();
  Vector offset(a, b);
  // Turns the offset so that its first part points along the root's tangent and its second to the
  // left of it. With a tangent of (0, 1), the offset (3, 1) becomes (-1, 3).
  if (!mSelfOrientation) offset = Vector(a * mTangent.x - b * mTangent.y, b * mTangent.x + a * mTangent.y);
  // The tick-end call takes the root's tick-end position, so that offset and root belong to the
  // same moment.
  const Vector root = mRootTrajectory == nullptr ? Trajectory::FromPosition()
                      : tickEnd                  ? mRootTrajectory->PositionTickEnd()
                                                 : mRootTrajectory->Position();
  pos = root + offset;
}

// Runs when the owning context is about to be collected. Marking the curve complete freezes it at
// its last position and keeps Update from reaching formulas that are gone.
void ParametricTrajectory::DestroyOwnerContext() {
  mIsComplete = true;
  mPositionTickEnd = mPosition;
  // The formulas read the context that goes now.
  ReleaseFormulas();
}

// Called on setup, when the context goes and on Collect, so it can run more than once for the same
// curve.
void ParametricTrajectory::ReleaseFormulas() {
  Collectable::Free(mFirst_Evaluator);
  Collectable::Free(mSecond_Evaluator);
  Collectable::Free(mRot_Evaluator);
  Collectable::Free(mFunctionParamsHolder);
}

void ParametricTrajectory::Collect() {
  MutableTrajectory::Collect();
  // Expires the token, so the callback left with the context will not act on this object after it
  // is back in the pool.
  mAlive.reset();
  ReleaseFormulas();
  Collectable::Free(mRootTrajectory);
  mSelfOrientation = false;
  mHoldRootRotation = false;
  mIsPolarCoordSystem = false;
  mVelocity = Vector::Zero;
}

namespace TrajectoryWire {

namespace {
template <class T>
void RegisterRow(int32_t index, const char* name) {
  // An index that is already taken is skipped, so registration can be run again without harm.
  if (P2PSyncModels::IsRegistered(index)) return;
  P2PSyncModels::Register(index, name,
                                             std::make_unique<Serializer::TypedModelConstructorWithPool<T>>());
}
}  // namespace

// The indices are written out rather than counted, so reordering these lines does not change which
// index stands for which type.
void RegisterSyncModels() {
  RegisterRow<LifeTimeProvider>(73, "LifeTimeProvider");
  RegisterRow<PointTrajectory>(74, "PointTrajectory");
  RegisterRow<LineTrajectory>(75, "LineTrajectory");
  RegisterRow<ParabolicTrajectory>(76, "ParabolicTrajectory");
  RegisterRow<MoveToTargetTrajectory>(77, "MoveToTargetTrajectory");
}

}  // namespace TrajectoryWire

}  // namespace Shared::Battle::Trusted

/*
 * Computes positions, tangents and speed bounds of trajectories from two targets, a life and the
 * world's current tick. Construction scales the life and stores the targets. A read then takes the
 * tick's time, turns it into progress through ProgressAt and interpolates between FromPosition and
 * ToPosition. Either end may ride another trajectory, so one read can pass down a chain of them.
 * The life provider and the followed trajectories are pooled references: construction and reading
 * replace them, Collect gives them back. After a read from the wire InitPostDeserialize has to
 * run, since the world itself is not sent.
 */
#include "battle/trusted/algorithms/Trajectories.h"

#include <algorithm>
#include <cmath>

#include "battle/common/geometry/GeomSerializerExtensions.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Trusted {

using Serializer::Extensions::Geom2dTypesExtensions;

// Compares in milliseconds before converting, so a value that does not fit never reaches
// FromSeconds. 1.5 s is checked as 1500 ms and passes both tests.
DeltaTime DurationFromSeconds(double seconds) {
  const double ms = seconds * 1000.0;
  // NaN fails the comparison and lands here too.
  if (!(ms < double(DeltaTime::INFINITY_MS))) return DeltaTime::Infinity();
  // The negative side saturates too: minus infinity ends here as the lowest 32-bit value.
  if (ms <= double(INT32_MIN)) return DeltaTime(INT32_MIN);
  return DeltaTime::FromSeconds(seconds);
}

DeltaTime ScaleDuration(DeltaTime duration, float scale) {
  // Infinity leaves before the multiplication. Otherwise a scale of 0.5 would turn an endless span
  // into a long finite one.
  if (duration.IsInfinity()) return duration;
  // The product saturates: an endless or too long span stays endless
  // instead of wrapping to the most negative duration.
  const float product = float(duration.MilliSeconds()) * scale;
  // Written as a negated less-than so that a NaN scale also gives the infinite duration. 4000 ms
  // at scale 0.5 passes and becomes 2000 ms.
  if (!(product < float(DeltaTime::INFINITY_MS))) return DeltaTime::Infinity();
  return duration * scale;
}

// ---------------------------------------------------------------------------
// Trajectory

void Trajectory::InitConstructBase(IServerWorld& world, const UniversalTarget& from, const UniversalTarget& to,
                                   DeltaTime lifeTime, DeltaTime startOffset) {
  // The time scale has to be stored before the life is built from it. With scale 2 a life of 500
  // ms lasts 1000 ms, while startOffset is passed on unscaled. The previous provider is freed
  // first, so an object may be set up more than once.
  mWorld = &world;
  mTimeScale = world.TrajectoryTimeScale();
  Collectable::Free(mLifeTimeProvider);
  mLifeTimeProvider = LifeTimeProvider::Construct();
  mLifeTimeProvider->InitConstruct(world, world.TickStart(), startOffset, ScaleDuration(lifeTime, mTimeScale));
  mFrom = from;
  mTo = to;
}

// The default for kinds that cannot bound their motion; a kind overrides it when it can give a
// finite figure.
double Trajectory::SpeedBound(double tick) {
  (void)tick;
  return std::numeric_limits<double>::infinity();
}

// Unlike ChangePlacement, this does not ask CanChangePlacement.
void Trajectory::InitConstruct(const UniversalTarget& from, const UniversalTarget& to) {
  mFrom = from;
  mTo = to;
}

void Trajectory::InitConstruct(Trajectory& other) {
  mWorld = other.mWorld;
  Collectable::Free(mLifeTimeProvider);
  mLifeTimeProvider = LifeTimeProvider::Construct();
  // The life starts out as a zero one and is then overwritten by the other's. If the other has
  // none, the zero life stays, and ProgressAt reads that as the end.
  if (mWorld != nullptr) mLifeTimeProvider->InitConstruct(*mWorld, mWorld->TickStart(), DeltaTime::Zero(), DeltaTime::Zero());
  if (other.mLifeTimeProvider != nullptr) mLifeTimeProvider->InitConstruct(*other.mLifeTimeProvider);
  // Read through the virtual From and To, so the copy gets what the other reports. For a
  // PointTrajectory, whose From returns its end target, both targets of the copy are that end.
  mFrom = other.From();
  mTo = other.To();
}

// Having no life counts as complete, so nobody waits for the end of a trajectory that cannot reach
// one.
bool Trajectory::IsComplete() { return mLifeTimeProvider == nullptr || mLifeTimeProvider->IsComplete(); }

// Before a world is set, and again after Collect, the target's raw position stands in for the
// resolved one.
Vector Trajectory::FromPosition() { return mWorld != nullptr ? mFrom.Position(*mWorld) : mFrom.RawPosition(); }

Vector Trajectory::ToPosition() { return mWorld != nullptr ? mTo.Position(*mWorld) : mTo.RawPosition(); }

// A kind with a fixed placement, such as PointTrajectory, ignores the request without a report.
void Trajectory::ChangePlacement(const UniversalTarget& from, const UniversalTarget& to) {
  if (!CanChangePlacement()) return;
  mFrom = from;
  mTo = to;
}

void Trajectory::ResetStartTime(Time time) {
  if (mLifeTimeProvider != nullptr) mLifeTimeProvider->SetStart(time);
}

// Builds a perpendicular by dividing by a non-zero component, then flips it to the clockwise side.
// Tangent (1, 0) has y = 0, so n starts as (0, 1); its cross product with the tangent is -1, and
// the result is (0, -1). The early return for a zero tangent prevents 0 / 0.
Vector Trajectory::Normal() {
  const Vector t = Tangent();
  if (t.NearZero()) return Vector::Zero;
  Vector n = t.y != 0.0f ? Vector(1.0f, -t.x / t.y) : Vector(-t.y / t.x, 1.0f);
  n = n.Normalized();
  if (Vector::Cross(n, t) < 0.0f) n = -n;
  return n;
}

// The numerator is the cross product of p - q with the tangent, and dividing by the tangent's
// length leaves a distance. It is positive on the side Normal points to: with q = (0, 0), t = (2,
// 0) and p = (5, -3) it is 6 / 2 = 3. Without a tangent there is no line and the result is 0,
// however far p is.
float Trajectory::DistanceToRay(Vector p) {
  const Vector t = Tangent();
  if (t.NearZero()) return 0.0f;
  const Vector q = Position();
  return (p.x * t.y - p.y * t.x + (q.y * t.x - q.x * t.y)) / t.Magnitude();
}

float Trajectory::DistanceFrom(Vector p) {
  const Vector d = Position() - p;
  return d.NearZero() ? 0.0f : d.Magnitude();
}

// The same code writes and reads, so the order of these calls is the wire format and both peers
// must share it.
bool Trajectory::Serialize(Serializer::IBinarySerializer& dst) {
  mFrom.Serialize(dst);
  mTo.Serialize(dst);
  return TrajectoryWire::AddLife(dst, mLifeTimeProvider);
}

void Trajectory::InitPostDeserialize(const Battle::IWorldView& world, DeltaTime interpolationBuffer) {
  mWorld = &world;
  if (mLifeTimeProvider == nullptr) {
    // A peer's trajectory without a life ends at once rather than never.
    mLifeTimeProvider = LifeTimeProvider::Construct();
    mLifeTimeProvider->InitConstruct(world, world.TickStart(), DeltaTime::Zero(), DeltaTime::Zero());
    // The substitute life already has its world, so the interpolation buffer is not applied to it.
    return;
  }
  mLifeTimeProvider->InitPostDeserialize(world, interpolationBuffer);
}

// The object goes back to its pool and will be handed out again, so its references are dropped and
// its fields return to their defaults.
void Trajectory::Collect() {
  Collectable::Free(mLifeTimeProvider);
  mWorld = nullptr;
  mFrom = UniversalTarget::None;
  mTo = UniversalTarget::None;
  mTimeScale = 1.0f;
}

// ---------------------------------------------------------------------------
// FixedLifeTimeTrajectory

void FixedLifeTimeTrajectory::InitConstruct(IServerWorld& world, const UniversalTarget& from,
                                            const UniversalTarget& to, DeltaTime lifeTime, DeltaTime startOffset,
                                            EaseCurve easeCurve) {
  // Leaves the followed trajectories as they are; the longer overload sets them.
  InitConstructBase(world, from, to, lifeTime, startOffset);
  mEaseCurve = easeCurve;
}

void FixedLifeTimeTrajectory::InitConstruct(IServerWorld& world, const UniversalTarget& from, ITrajectory* fromTraj,
                                            const UniversalTarget& to, ITrajectory* toTraj, DeltaTime lifeTime,
                                            DeltaTime startOffset, EaseCurve easeCurve) {
  InitConstruct(world, from, to, lifeTime, startOffset, easeCurve);
  Collectable::Free(mFromTrajectory);
  Collectable::Free(mToTrajectory);
  Collectable::Set(mFromTrajectory, fromTraj);
  Collectable::Set(mToTrajectory, toTraj);
}

// The followed trajectories are shared, not cloned: original and copy ride the same ones, with a
// reference each.
void FixedLifeTimeTrajectory::InitConstruct(FixedLifeTimeTrajectory& other) {
  Trajectory::InitConstruct(other);
  mEaseCurve = other.mEaseCurve;
  Collectable::Free(mFromTrajectory);
  Collectable::Free(mToTrajectory);
  Collectable::Set(mFromTrajectory, other.mFromTrajectory);
  Collectable::Set(mToTrajectory, other.mToTrajectory);
}

float FixedLifeTimeTrajectory::ProgressAt(Time t) const {
  if (mLifeTimeProvider == nullptr) return END_PROGRESS;
  const DeltaTime lifeTime = mLifeTimeProvider->LifeTime();
  if (lifeTime.IsZero()) return END_PROGRESS;
  if (lifeTime.IsInfinity()) return START_PROGRESS;
  const float linear = mLifeTimeProvider->Progress(t);
  float progress = linear;
  switch (mEaseCurve) {
    case EaseCurve::Reversed:
      progress = 1.0f - linear;
      break;
    case EaseCurve::End:
      progress = END_PROGRESS;
      break;
    case EaseCurve::Begin:
      progress = START_PROGRESS;
      break;
    case EaseCurve::Linear:
    default:
      break;
  }
  // NaN (a negative life read from a peer) counts as the start.
  if (!(progress > START_PROGRESS)) return START_PROGRESS;
  return progress < END_PROGRESS ? progress : END_PROGRESS;
}

// The followed trajectory takes precedence over the target, just as in FromPosition and
// ToPosition. One that is not a Trajectory offers no bound and counts as infinite.
double FixedLifeTimeTrajectory::EndSpeedBound(const UniversalTarget& end, ITrajectory* follow, double tick) {
  if (follow != nullptr) {
    auto* path = dynamic_cast<Trajectory*>(follow);
    return path != nullptr ? path->SpeedBound(tick) : std::numeric_limits<double>::infinity();
  }
  return end.HasEntity() ? std::numeric_limits<double>::infinity() : 0.0;
}

double FixedLifeTimeTrajectory::SpeedBound(double tick) {
  constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();
  // A zero, negative or NaN tick gives no usable bound, and a zero one would be divided by below.
  if (!(tick > 0.0)) return UNBOUNDED;
  const double from = EndSpeedBound(mFrom, mFromTrajectory, tick);
  const double to = EndSpeedBound(mTo, mToTrajectory, tick);
  if (!std::isfinite(from) || !std::isfinite(to)) return UNBOUNDED;
  const DeltaTime lifeTime = mLifeTimeProvider != nullptr ? mLifeTimeProvider->LifeTime() : DeltaTime::Zero();
  // Between two ticks (1 - p) F + p T moves by (1 - p1) dF + p1 dT + dp (T0 - F0):
  // the faster end's move, and the progress over the gap between the ends.
  if (lifeTime.IsInfinity() || mEaseCurve == EaseCurve::Begin) return from;
  if (lifeTime <= DeltaTime::Zero() || mEaseCurve == EaseCurve::End) {
    // At its end from the start on, though a reader of its start point
    // sees the whole gap in one tick.
    return to + double((ToPosition() - FromPosition()).Magnitude()) / tick;
  }
  const double life = lifeTime.Seconds();
  // The gap widens by at most both ends' moves over the life.
  const double gap = double((ToPosition() - FromPosition()).Magnitude()) + (from + to) * (life + tick);
  return std::max(from, to) + gap / life;
}

float FixedLifeTimeTrajectory::CurProgress() { return mWorld != nullptr ? ProgressAt(mWorld->TickStart()) : 0.0f; }

float FixedLifeTimeTrajectory::CurProgressTickEnd() {
  return mWorld != nullptr ? ProgressAt(mWorld->TickEnd()) : 0.0f;
}

// Samples the path just after and just before the current progress. The difference points from
// start to end whatever the curve, so under Reversed it points against the motion.
Vector FixedLifeTimeTrajectory::Tangent() {
  const float progress = CurProgress();
  return Approximate(progress + 0.01f) - Approximate(progress - 0.01f);
}

// Position and PositionTickEnd both read the ends through here, so between those two reads the
// progress alone differs.
Vector FixedLifeTimeTrajectory::FromPosition() {
  return mFromTrajectory != nullptr ? mFromTrajectory->Position() : Trajectory::FromPosition();
}

Vector FixedLifeTimeTrajectory::ToPosition() {
  return mToTrajectory != nullptr ? mToTrajectory->Position() : Trajectory::ToPosition();
}

// Only the followed trajectories are asked; an end that is an entity does not count against it.
bool FixedLifeTimeTrajectory::IsDeterministic() const {
  return (mFromTrajectory == nullptr || mFromTrajectory->IsDeterministic()) &&
         (mToTrajectory == nullptr || mToTrajectory->IsDeterministic());
}

bool FixedLifeTimeTrajectory::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = Trajectory::Serialize(dst);
  // The call stands before ok in the condition so that it runs even after a failure. The other way
  // round, short-circuiting would skip the field and the ones after it would be read from the
  // wrong place.
  ok = TrajectoryWire::AddTrajectory(dst, mFromTrajectory) && ok;
  ok = TrajectoryWire::AddTrajectory(dst, mToTrajectory) && ok;
  // Goes through a byte in both directions: a writer gets its own value back, a reader the peer's.
  // A value that matches no curve moves linearly, by the default case in ProgressAt.
  uint8_t curve = uint8_t(mEaseCurve);
  dst.Add(curve);
  mEaseCurve = EaseCurve(curve);
  return ok;
}

void FixedLifeTimeTrajectory::InitPostDeserialize(const Battle::IWorldView& world, DeltaTime interpolationBuffer) {
  Trajectory::InitPostDeserialize(world, interpolationBuffer);
  if (mFromTrajectory != nullptr) mFromTrajectory->InitPostDeserialize(world, interpolationBuffer);
  if (mToTrajectory != nullptr) mToTrajectory->InitPostDeserialize(world, interpolationBuffer);
}

void FixedLifeTimeTrajectory::Collect() {
  Trajectory::Collect();
  Collectable::Free(mFromTrajectory);
  Collectable::Free(mToTrajectory);
  mEaseCurve = EaseCurve::Linear;
}

// ---------------------------------------------------------------------------
// LineTrajectory, PointTrajectory

LineTrajectory* LineTrajectory::Construct() { return ObjectPool<LineTrajectory>::Allocate(); }

Trajectory* LineTrajectory::Clone() {
  LineTrajectory* copy = Construct();
  // Picks the FixedLifeTimeTrajectory overload as the nearest base, so the curve and the followed
  // trajectories are copied along with the common state.
  copy->InitConstruct(*this);
  return copy;
}

PointTrajectory* PointTrajectory::Construct() { return ObjectPool<PointTrajectory>::Allocate(); }

void PointTrajectory::InitConstruct(IServerWorld& world, const UniversalTarget& from, const UniversalTarget& to,
                                    DeltaTime lifeTime, Vector fixedDirection) {
  FixedLifeTimeTrajectory::InitConstruct(world, from, to, lifeTime, DeltaTime::Zero(), EaseCurve::Linear);
  mFixedTangent = fixedDirection;
  // Has to follow the base construction, because it looks at mTo.
  UpdateOrientation();
}

void PointTrajectory::InitConstruct(PointTrajectory& other) {
  FixedLifeTimeTrajectory::InitConstruct(other);
  mFixedTangent = other.mFixedTangent;
  UpdateOrientation();
}

double PointTrajectory::SpeedBound(double tick) {
  if (!(tick > 0.0)) return std::numeric_limits<double>::infinity();
  // The position is the end target's, so the start target, the life and the curve play no part.
  return EndSpeedBound(mTo, mToTrajectory, tick);
}

Vector PointTrajectory::Tangent() {
  if (mFixedTangent != Vector::Zero) return mFixedTangent;
  if (mHasOrientation && mWorld != nullptr) return mTo.Direction(*mWorld).Direction();
  // FromPosition returns ToPosition in this class, so this is the zero vector.
  return ToPosition() - FromPosition();
}

Trajectory* PointTrajectory::Clone() {
  PointTrajectory* copy = Construct();
  copy->InitConstruct(*this);
  return copy;
}

bool PointTrajectory::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = FixedLifeTimeTrajectory::Serialize(dst);
  dst.Add(mHasOrientation);
  Geom2dTypesExtensions::AddGeom(dst, mFixedTangent);
  return ok;
}

void PointTrajectory::Collect() {
  FixedLifeTimeTrajectory::Collect();
  mHasOrientation = false;
  mFixedTangent = Vector::Zero;
}

// ---------------------------------------------------------------------------
// Wire helpers

namespace TrajectoryWire {

namespace {

// A nested pooled model of kind T (held through the field's type F): the
// writer sends it with a reference of its own; the reader replaces the
// field and refuses a model of another kind.
template <class T, class F>
bool AddPooledModel(Serializer::IBinarySerializer& dst, F*& field, const char* wrongKind) {
  // The extra reference is taken before the model is wrapped, so the field keeps its own when the
  // wrapper is done.
  if (!dst.isReader()) {
    Serializer::ModelRef<Serializer::IDataStruct> ref;
    if (field != nullptr) {
      field->AddRef();
      ref = Serializer::ModelRef<Serializer::IDataStruct>::FromPool(static_cast<Serializer::IDataStruct*>(field));
    }
    return dst.Add(ref);
  }
  Collectable::Free(field);
  Serializer::ModelRef<Serializer::IDataStruct> ref;
  const bool ok = dst.Add(ref);
  // An absent model is valid and leaves the field empty; the result is then simply that of the
  // read.
  if (!ref) return ok;
  if (!ref.IsPooled() || dynamic_cast<T*>(ref.get()) == nullptr) {
    Log::e(wrongKind);
    return false;
  }
  Shared::IReleasable* pooled = nullptr;
  // The kind was checked before detaching, so this cast cannot give null. The field takes over the
  // reference, hence no AddRef.
  field = dynamic_cast<T*>(ref.Detach(pooled));
  return ok;
}

}  // namespace

bool AddTrajectory(Serializer::IBinarySerializer& dst, ITrajectory*& field) {
  return AddPooledModel<Trajectory>(dst, field, "Nested model is not a trajectory");
}

bool AddLife(Serializer::IBinarySerializer& dst, LifeTimeProvider*& field) {
  return AddPooledModel<LifeTimeProvider>(dst, field, "Nested model is not a life time provider");
}

}  // namespace TrajectoryWire

}  // namespace Shared::Battle::Trusted

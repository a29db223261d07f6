/*
 * Builds trajectories from data records. A source finds its providers in the algorithm context,
 * resolves them to targets and positions, pins the ends the record wants fixed, evaluates life,
 * offset and motion values, and sets up a pooled trajectory that it then owns through
 * SetTrajectory. Order matters: pinning and trimming change the positions from which a life by
 * velocity is computed. Without a record, a context or a world, a source leaves its trajectory as
 * it was. The registration at the end ties numeric ids and names to the source classes and their
 * record types.
 */
#include "battle/trusted/algorithms/TrajectoryDataSources.h"

#include <cmath>
#include <string>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/algorithms/ValueEvaluators.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

// --- TrajectoryDDataHelper -------------------------------------------------------------------

namespace {

// Reports through the owning algorithm when the context has one, otherwise to the log. There the
// text is an argument, not the format, so braces inside it are not taken for placeholders.
void ReportOn(FatAlgorithmContext& context, const std::string& text) {
  if (FatAlgorithm* owner = context.GetOwner()) {
    owner->ContextInfo(text, true);
  } else {
    Log::e("{0}", text);
  }
}

}  // namespace

// Resolves a provider to its target and the target's current position. A missing provider gives a
// default target without a report; an invalid target is reported but still returned. In both cases
// pos stays zero, so a caller that pins such an end puts it at the origin.
UniversalTarget TrajectoryDDataHelper::GetTargetParams(FatAlgorithmContext& context, int32_t providerId, Vector& pos) {
  pos = Vector::Zero;
  IUniversalTargetProvider* provider = context.GetDData<IUniversalTargetProvider>(providerId);
  if (provider == nullptr) return UniversalTarget();
  UniversalTarget target = provider->Target();
  if (!target.IsValid()) ReportOn(context, "Invalid UT, provider id " + std::to_string(providerId));
  if (context.World() != nullptr && target.IsValid()) pos = target.Position(*context.World());
  return target;
}

UniversalTarget TrajectoryDDataHelper::GetTargetParams(FatAlgorithmContext& context,
                                                       const Common::TwoPositionsSData& sData, bool isStart,
                                                       Vector& pos) {
  return GetTargetParams(context, isStart ? sData.StartProviderId : sData.EndProviderId, pos);
}

// The target comes from the start or end of the provider's trajectory, but pos is where that
// trajectory is now. For one flying from (0, 0) to (10, 0) and currently at (4, 0), the end gives
// its To target with pos (4, 0). No reference is taken for the trajectory handed out.
UniversalTarget TrajectoryDDataHelper::GetTargetParams(FatAlgorithmContext& context, int32_t providerId, bool isStart,
                                                       Vector& pos, ITrajectory*& trajectory) {
  pos = Vector::Zero;
  trajectory = nullptr;
  ITrajectoryProvider* provider = context.GetDData<ITrajectoryProvider>(providerId);
  if (provider == nullptr) return UniversalTarget();
  trajectory = provider->Trajectory();
  // The provider exists but holds nothing yet; the caller sees the same result as for a missing
  // provider.
  if (trajectory == nullptr) return UniversalTarget();
  const UniversalTarget target = isStart ? trajectory->From() : trajectory->To();
  if (!target.IsValid()) {
    ReportOn(context, std::string("Invalid ") + (isStart ? "From" : "To") + " position in trajectory, provider id " +
                          std::to_string(providerId));
  }
  pos = trajectory->Position();
  return target;
}

UniversalTarget TrajectoryDDataHelper::GetTargetParams(FatAlgorithmContext& context,
                                                       const Common::TwoPositionsSData& sData, bool isStart,
                                                       Vector& pos, ITrajectory*& trajectory) {
  return GetTargetParams(context, isStart ? sData.StartProviderId : sData.EndProviderId, isStart, pos, trajectory);
}

// Replaces a target by the given position. A unit stays attached to it unless forgetUnit is set; a
// target without a unit becomes a plain position.
void TrajectoryDDataHelper::FixTarget(UniversalTarget& target, Vector pos, bool forgetUnit) {
  target = target.HasEntity() && !forgetUnit ? UniversalTarget::CreateEntityPosition(target.TargetAsEntity(), pos)
                                             : UniversalTarget::CreatePosition(pos);
}

void TrajectoryDDataHelper::ForgetUnit(UniversalTarget& target, const Battle::IWorldView& world) {
  if (!target.HasEntity()) return;
  // The position has to be read while the target still refers to its unit; afterwards there is
  // nothing left to ask.
  const Vector pos = target.Position(world);
  FixTarget(target, pos, true);
}

// Moves the end back towards the start. From (0, 0) to (8, 0), a relative trim of 0.25 takes off 8
// x 0.25 = 2, and so does an absolute trim of 2, by 8 x (2 / 8); both end at (6, 0). A negative
// trim lengthens the line.
Vector TrajectoryDDataHelper::TrimEnd(float trimEnd, bool isRelativeTrimEn, Vector startPos, Vector endPos) {
  const Vector v = endPos - startPos;
  // The fraction is not limited: 1.5 on that line ends at (-4, 0), behind the start.
  if (isRelativeTrimEn) return endPos - v * trimEnd;
  const float length = v.Magnitude();
  // An absolute trim as long as the line or longer does not pass the start but ends on it. The
  // length test also keeps the division away from zero.
  if (length > 0.00001f && std::fabs(trimEnd) > 0.00001f && trimEnd < length) return endPos - v * (trimEnd / length);
  return startPos;
}

DeltaTime TrajectoryDDataHelper::LifetimeByVelocity(const Common::FloatValueEvaluatorSData* velocityData,
                                                    IFatAlgorithmContextProvider& context, Vector startPos,
                                                    Vector endPos) {
  return LifetimeByVelocity(velocityData, context, Vector::Distance(startPos, endPos));
}

DeltaTime TrajectoryDDataHelper::LifetimeByVelocity(const Common::FloatValueEvaluatorSData* velocityData,
                                                    IFatAlgorithmContextProvider& context, float length) {
  // The casts pick the overload taking two doubles, which does the actual division.
  return LifetimeByVelocity(static_cast<double>(FloatValueEvaluator::Evaluate(velocityData, context)),
                            static_cast<double>(length));
}

// A length of 6 at speed 3 gives 2 s. Negative speeds and those below 0.001 give an endless life,
// which keeps the division from a zero or tiny divisor.
DeltaTime TrajectoryDDataHelper::LifetimeByVelocity(double velocity, double length) {
  // NaN compares false: such a speed never arrives either.
  if (!(velocity >= 0.001)) return DeltaTime::Infinity();
  return DurationFromSeconds(length / velocity);
}

// Finds the trajectory another one is built upon. The result carries one reference that the caller
// must release. It is null, with from and to left at their defaults, when the provider is missing
// or does not hold a TrajectoryObject. With isFixed the caller gets a new PointTrajectory instead
// of the live one.
TrajectoryObject* TrajectoryDDataHelper::GetRootTrajectory(FatAlgorithmContext& context, int32_t providerId,
                                                           bool isFixed, bool forgetUnits, UniversalTarget& from,
                                                           UniversalTarget& to) {
  from = UniversalTarget();
  to = UniversalTarget();
  ITrajectoryProvider* provider = context.GetDData<ITrajectoryProvider>(providerId);
  auto* trajectory = provider != nullptr ? dynamic_cast<TrajectoryObject*>(provider->Trajectory()) : nullptr;
  if (trajectory == nullptr) return nullptr;
  from = trajectory->From();
  to = trajectory->To();
  // Ends on units become plain positions here. The FixTarget calls further down pass false, so
  // they keep a unit just where this step has left one.
  if (forgetUnits && context.World() != nullptr) {
    ForgetUnit(from, *context.World());
    ForgetUnit(to, *context.World());
  }
  // Both ways out hand over a single reference: the live trajectory goes out with this one, while
  // the fixed path releases it again and returns the point with its own.
  trajectory->AddRef();
  if (!isFixed) return trajectory;
  // Position and tangent are taken now, so the fixed root no longer follows later motion of the
  // original.
  const Vector p = trajectory->Position();
  const Vector t = trajectory->Tangent();
  FixTarget(from, p, false);
  to = from;
  FixTarget(to, p - t * 0.05f, false);
  PointTrajectory* point = nullptr;
  if (IServerWorld* world = context.World()) {
    point = PointTrajectory::Construct();
    LifeTimeProvider* life = trajectory->Life();
    // The point is built for what is left of the original's life, or without end if it has none.
    // The tangent becomes its fixed direction.
    point->InitConstruct(*world, from, to, life != nullptr ? life->LifeTimeToEnd() : DeltaTime::Infinity(), t);
  }
  // Released after the last read of the trajectory, its life included.
  trajectory->Release();
  return point;
}

// --- TrajectoryDDataSource -------------------------------------------------------------------

void TrajectoryDDataSource::SetTrajectory(TrajectoryObject* trajectory) {
  // Takes over the caller's reference, so there is no AddRef here and the caller must not release
  // it. The one held before is given up; null just empties the source.
  if (mTrajectory != nullptr) mTrajectory->Release();
  mTrajectory = trajectory;
}

IDynamicData* TrajectoryDDataSource::Clone() {
  TrajectoryDDataSource* copy = NewOfSameKind();
  // The trajectory is copied through its own Clone, whose new reference goes straight into the
  // copy.
  copy->SetTrajectory(mTrajectory != nullptr ? mTrajectory->Clone() : nullptr);
  return copy;
}

void TrajectoryDDataSource::Report(FatAlgorithmContext& context, const std::string& text) { ReportOn(context, text); }

void TrajectoryDDataSource::Collect() {
  // Gives the trajectory back before the base class resets the rest.
  SetTrajectory(nullptr);
  DDataSource::Collect();
}

// --- Shared set-up of the sources ----------------------------------------------------------

namespace {

// Both ends of a two-position source: targets, positions and, for the
// complex kinds, the trajectories the ends ride on.
struct TwoEnds {
  UniversalTarget Start;
  UniversalTarget End;
  // For ends on trajectories these are the positions of the ridden trajectories, which may lie
  // away from the targets above.
  Vector Ps;
  Vector Pe;
  // Borrowed from the providers: nothing here adds or drops a reference. They stay null when the
  // ends are plain targets.
  ITrajectory* StartTrajectory = nullptr;
  ITrajectory* EndTrajectory = nullptr;
};

// onTrajectories decides which kind of provider the two ids must name: one that yields a target,
// or one that yields a trajectory.
TwoEnds GetEnds(FatAlgorithmContext& context, const Common::TwoPositionsSData& data, bool onTrajectories) {
  TwoEnds ends;
  if (onTrajectories) {
    ends.Start = TrajectoryDDataHelper::GetTargetParams(context, data, true, ends.Ps, ends.StartTrajectory);
    ends.End = TrajectoryDDataHelper::GetTargetParams(context, data, false, ends.Pe, ends.EndTrajectory);
  } else {
    ends.Start = TrajectoryDDataHelper::GetTargetParams(context, data, true, ends.Ps);
    ends.End = TrajectoryDDataHelper::GetTargetParams(context, data, false, ends.Pe);
  }
  return ends;
}

// Pins the ends as the record says; a pinned end rides no trajectory. With a
// trim, a fixed end between fixed ends is trimmed first (its position moves).
void FixEnds(const Common::TwoPositionsSData& data, TwoEnds& ends, float trimEnd = 0.0f, bool relativeTrim = false) {
  if (data.FixedStartPosition) {
    TrajectoryDDataHelper::FixTarget(ends.Start, ends.Ps, data.ForgetUnitStart);
    // Needed for the pin to hold: a line prefers a followed trajectory over its target, so leaving
    // this set would keep the start moving.
    ends.StartTrajectory = nullptr;
  }
  if (data.FixedEndPosition) {
    if (data.FixedStartPosition && trimEnd != 0.0f) {
      // The shortened end is written back into ends, so a life by velocity computed later uses the
      // trimmed length. If either end is free, the trim is not applied.
      ends.Pe = TrajectoryDDataHelper::TrimEnd(trimEnd, relativeTrim, ends.Ps, ends.Pe);
    }
    TrajectoryDDataHelper::FixTarget(ends.End, ends.Pe, data.ForgetUnitEnd);
    ends.EndTrajectory = nullptr;
  }
}

// The life of the source a record names instead of its own: time to end and
// to start, both left as they are when that source has none.
void LifeOfProvider(FatAlgorithmContext& context, int32_t providerId, DeltaTime& lifeTime, DeltaTime& startOffset) {
  ILifeProvider* provider = context.GetDData<ILifeProvider>(providerId);
  // Callers set their own defaults first, because a missing provider or one without a life changes
  // neither value.
  if (LifeTimeProvider* life = provider != nullptr ? provider->Life() : nullptr) {
    lifeTime = life->LifeTimeToEnd();
    startOffset = life->TimeToStart();
  }
}

}  // namespace

// --- Point -----------------------------------------------------------------------------------

void PointTrajectoryDDataSource::InitConstruct(std::shared_ptr<const Common::PointTrajectoryDDataSourceSData> staticData,
                                               IFatAlgorithmContextProvider& contextProvider) {
  // The context and its world are both optional, so they are checked together before anything is
  // built.
  FatAlgorithmContext* context = contextProvider.DDataContext();
  IServerWorld* world = context != nullptr ? context->World() : nullptr;
  if (!staticData || world == nullptr) return;
  IUniversalTargetProvider* provider = context->GetDData<IUniversalTargetProvider>(staticData->ProviderId);
  if (provider == nullptr) {
    // The data names a target that is not there: nothing to stand at.
    Report(*context, "PointTraj: no target provider, provider id " + std::to_string(staticData->ProviderId));
    return;
  }
  const DeltaTime lifeTime = DeltaTimeValueEvaluator::Evaluate(staticData->LifeTime.get(), contextProvider);
  UniversalTarget target = provider->Target();
  if (!target.IsValid()) Report(*context, "PointTraj: Invalid target, provider id " + std::to_string(staticData->ProviderId));
  // An invalid target has been reported but the point is still built, standing at the origin when
  // the position is fixed.
  const Vector pos = target.IsValid() ? target.Position(*world) : Vector::Zero;
  // A target with neither direction nor unit faces along x. This is read before the target is
  // pinned, since pinning may drop the unit the direction comes from.
  Vector dir = target.HasDirection() || target.HasEntity() ? target.Direction(*world).Direction() : Vector(1.0f, 0.0f);
  if (staticData->FixedPosition) {
    TrajectoryDDataHelper::FixTarget(target, pos, staticData->ForgetUnit);
  } else {
    // A zero direction tells PointTrajectory that it has no fixed tangent, so a target that can
    // turn gives its current direction on every read. A fixed point keeps the direction taken
    // above instead.
    dir = Vector::Zero;
  }
  // The start lies slightly behind the point along its direction: at (3, 2) facing (1, 0) it is
  // (2.95, 2). For a point that is not fixed dir is zero, so the start is the current position
  // itself.
  UniversalTarget from = target;
  TrajectoryDDataHelper::FixTarget(from, pos - dir * 0.05f, false);
  PointTrajectory* trajectory = PointTrajectory::Construct();
  trajectory->InitConstruct(*world, from, target, lifeTime, dir);
  // Passes on the reference that came with Construct.
  SetTrajectory(trajectory);
}

// --- Move to target --------------------------------------------------------------------------

namespace {

// Life or distance limit, then the start offset, in the records' order of
// evaluation.
void ChaseLimits(const Common::MoveToTargetTrajectoryDDataSourceSData& data, IFatAlgorithmContextProvider& provider,
                 DeltaTime& lifeTime, float& maxDistance, DeltaTime& startOffset) {
  // One of the two limits is active and the other is opened wide: a chase by life gets a
  // practically unlimited distance, a chase by distance an endless life.
  if (data.UseLifeTime) {
    lifeTime = DeltaTimeValueEvaluator::Evaluate(data.LifeTime.get(), provider);
    maxDistance = 3.4028235e38f;
  } else {
    lifeTime = DeltaTime::Infinity();
    maxDistance = FloatValueEvaluator::Evaluate(data.MaxDistance.get(), provider);
  }
  startOffset = DeltaTimeValueEvaluator::Evaluate(data.StartOffset.get(), provider);
}

}  // namespace

void MoveToTargetTrajectoryDDataSource::InitConstruct(
    std::shared_ptr<const Common::MoveToTargetTrajectoryDDataSourceSData> staticData,
    IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  IServerWorld* world = context != nullptr ? context->World() : nullptr;
  if (!staticData || world == nullptr) return;
  const Common::MoveToTargetTrajectoryDDataSourceSData& data = *staticData;
  // The ends are the targets themselves, so a chase keeps following a moving target unless the
  // next step pins it.
  TwoEnds ends = GetEnds(*context, data, false);
  FixEnds(data, ends);
  DeltaTime lifeTime;
  float maxDistance = 0.0f;
  DeltaTime startOffset;
  ChaseLimits(data, contextProvider, lifeTime, maxDistance, startOffset);
  const float velocity = FloatValueEvaluator::Evaluate(data.Velocity.get(), contextProvider);
  const float acceleration = FloatValueEvaluator::Evaluate(data.Acceleration.get(), contextProvider);
  MoveToTargetTrajectory* trajectory = MoveToTargetTrajectory::Construct();
  // The positions in ends are not passed on: they have done their work in FixEnds, and the
  // trajectory reads its targets.
  trajectory->InitConstruct(*world, ends.Start, ends.End, NonNegative(lifeTime), startOffset, maxDistance, velocity,
                            acceleration, data.DontCompleteWhenArrivedToTarget);
  SetTrajectory(trajectory);
}

void MoveToTargetComplexTrajectoryDDataSource::InitConstruct(
    std::shared_ptr<const Common::MoveToTargetTrajectoryDDataSourceSData> staticData,
    IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  IServerWorld* world = context != nullptr ? context->World() : nullptr;
  if (!staticData || world == nullptr) return;
  const Common::MoveToTargetTrajectoryDDataSourceSData& data = *staticData;
  // Here the provider ids name trajectories, and each end that is not pinned rides the one it
  // names.
  TwoEnds ends = GetEnds(*context, data, true);
  FixEnds(data, ends);
  // These values remain if the named life source turns out to have no life: the chase then has no
  // limit in time or distance.
  DeltaTime lifeTime = DeltaTime::Infinity();
  float maxDistance = 3.4028235e38f;
  DeltaTime startOffset;
  // A negative id means that the record's own limits and start offset count. Otherwise neither is
  // evaluated, and the distance stays open.
  if (data.LifetimeProviderId < 0) {
    ChaseLimits(data, contextProvider, lifeTime, maxDistance, startOffset);
  } else {
    LifeOfProvider(*context, data.LifetimeProviderId, lifeTime, startOffset);
  }
  const float velocity = FloatValueEvaluator::Evaluate(data.Velocity.get(), contextProvider);
  const float acceleration = FloatValueEvaluator::Evaluate(data.Acceleration.get(), contextProvider);
  MoveToTargetTrajectory* trajectory = MoveToTargetTrajectory::Construct();
  // Unlike the simple kind, this passes the ridden trajectories along with the targets; they are
  // null for pinned ends.
  trajectory->InitConstruct(*world, ends.Start, ends.StartTrajectory, ends.End, ends.EndTrajectory,
                            NonNegative(lifeTime), startOffset, maxDistance, velocity, acceleration,
                            data.DontCompleteWhenArrivedToTarget);
  SetTrajectory(trajectory);
}

// --- Two points ------------------------------------------------------------------------------

namespace {

// Either the record's life or the time to cover the distance at its velocity: 12 units at speed 4
// take 3 s. A velocity of zero gives an endless life, and ProgressAt then keeps the line at its
// start.
DeltaTime LineLife(const Common::TwoPointsTrajectoryDDataSourceSData& data, IFatAlgorithmContextProvider& provider,
                   Vector ps, Vector pe) {
  return data.UseLifeTime ? DeltaTimeValueEvaluator::Evaluate(data.LifeTime.get(), provider)
                          : TrajectoryDDataHelper::LifetimeByVelocity(data.Velocity.get(), provider, ps, pe);
}

}  // namespace

void TwoPointsTrajectoryDDataSource::InitConstruct(
    std::shared_ptr<const Common::TwoPointsTrajectoryDDataSourceSData> staticData,
    IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  IServerWorld* world = context != nullptr ? context->World() : nullptr;
  if (!staticData || world == nullptr) return;
  const Common::TwoPointsTrajectoryDDataSourceSData& data = *staticData;
  TwoEnds ends = GetEnds(*context, data, false);
  // Must come before the life is computed. With fixed ends 10 apart, an absolute trim of 2 and
  // velocity 4, the life is 8 / 4 = 2 s; in the other order it would be 2.5 s for a line of 8.
  FixEnds(data, ends, data.TrimEnd, data.IsRelativeTrimEnd);
  const DeltaTime lifeTime = LineLife(data, contextProvider, ends.Ps, ends.Pe);
  const DeltaTime startOffset = DeltaTimeValueEvaluator::Evaluate(data.StartOffset.get(), contextProvider);
  LineTrajectory* trajectory = LineTrajectory::Construct();
  trajectory->InitConstruct(*world, ends.Start, ends.End, NonNegative(lifeTime), startOffset, data.EaseCurveType);
  SetTrajectory(trajectory);
}

void TwoPointsComplexTrajectoryDDataSource::InitConstruct(
    std::shared_ptr<const Common::TwoPointsTrajectoryDDataSourceSData> staticData,
    IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  IServerWorld* world = context != nullptr ? context->World() : nullptr;
  if (!staticData || world == nullptr) return;
  const Common::TwoPointsTrajectoryDDataSourceSData& data = *staticData;
  TwoEnds ends = GetEnds(*context, data, true);
  FixEnds(data, ends, data.TrimEnd, data.IsRelativeTrimEnd);
  // A named life source without a life leaves a zero life, so the line is at its end from the
  // start. The chasing kind keeps an endless life in the same case.
  DeltaTime lifeTime = DeltaTime::Zero();
  DeltaTime startOffset = DeltaTime::Zero();
  if (data.LifetimeProviderId < 0) {
    // Measured once, between the positions at construction. If the ridden trajectories move apart
    // later, the line stretches but its life stays the same.
    lifeTime = LineLife(data, contextProvider, ends.Ps, ends.Pe);
    startOffset = DeltaTimeValueEvaluator::Evaluate(data.StartOffset.get(), contextProvider);
  } else {
    LifeOfProvider(*context, data.LifetimeProviderId, lifeTime, startOffset);
  }
  LineTrajectory* trajectory = LineTrajectory::Construct();
  trajectory->InitConstruct(*world, ends.Start, ends.StartTrajectory, ends.End, ends.EndTrajectory,
                            NonNegative(lifeTime), startOffset, data.EaseCurveType);
  SetTrajectory(trajectory);
}

// --- Parabolic -------------------------------------------------------------------------------

void ParabolicTrajectoryDDataSource::InitConstruct(
    std::shared_ptr<const Common::ParabolicTrajectoryDDataSourceSData> staticData,
    IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  IServerWorld* world = context != nullptr ? context->World() : nullptr;
  if (!staticData || world == nullptr) return;
  const Common::ParabolicTrajectoryDDataSourceSData& data = *staticData;
  // Reads the providers directly instead of through GetEnds, because a missing one must stop the
  // construction here and not turn into a default target.
  IUniversalTargetProvider* startProvider = context->GetDData<IUniversalTargetProvider>(data.StartProviderId);
  IUniversalTargetProvider* endProvider = context->GetDData<IUniversalTargetProvider>(data.EndProviderId);
  if (startProvider == nullptr || endProvider == nullptr) {
    // Both ends are required: the arc is not built.
    Report(*context, "Parabolic: no target provider, provider ids " + std::to_string(data.StartProviderId) + ", " +
                         std::to_string(data.EndProviderId));
    return;
  }
  UniversalTarget start = startProvider->Target();
  UniversalTarget end = endProvider->Target();
  const DeltaTime lifeTime = DeltaTimeValueEvaluator::Evaluate(data.LifeTime.get(), contextProvider);
  const DeltaTime startOffset = DeltaTimeValueEvaluator::Evaluate(data.StartOffset.get(), contextProvider);
  const float angle = FloatValueEvaluator::Evaluate(data.Angle.get(), contextProvider);
  const float power = FloatValueEvaluator::Evaluate(data.Power.get(), contextProvider);
  const float acceleration = FloatValueEvaluator::Evaluate(data.Acceleration.get(), contextProvider);
  const float speedLimit = RuneParameterTrusted::Evaluate(data.SpeedLimit, contextProvider, 0);
  // An end that is not fixed keeps its target as the provider gave it. A fixed end with an invalid
  // target is put at the origin.
  if (data.FixedStartPosition) {
    TrajectoryDDataHelper::FixTarget(start, start.IsValid() ? start.Position(*world) : Vector::Zero,
                                     data.ForgetUnitStart);
  }
  if (data.FixedEndPosition) {
    TrajectoryDDataHelper::FixTarget(end, end.IsValid() ? end.Position(*world) : Vector::Zero, data.ForgetUnitEnd);
  }
  // A context may have no caster, or a caster without a unit; the arc is then built with the
  // invalid role.
  IUnitProviderDData* caster = context->Caster();
  IUnitImpl* casterUnit = caster != nullptr ? caster->Unit() : nullptr;
  const PlayerRole casterRole = casterUnit != nullptr ? casterUnit->Role() : PlayerRole::InvalidRole;
  ParabolicTrajectory* trajectory = ParabolicTrajectory::Construct();
  trajectory->InitConstruct(*world, casterRole, start, end, lifeTime, startOffset, angle, power, data.AdjustPower,
                            data.StartPowerLimit, data.NoAdjustPowerLimit, data.FixTarget, acceleration, speedLimit,
                            data.Mode, data.IsUnit);
  SetTrajectory(trajectory);
}

// --- Parametric ------------------------------------------------------------------------------

void ParametricTrajectoryDDataSource::InitConstruct(
    std::shared_ptr<const Common::ParametricTrajectoryDDataSourceSData> staticData,
    IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  if (!staticData || context == nullptr || context->World() == nullptr) return;
  // The parameters are passed on below as raw pointers into the record, so the source holds on to
  // the record for as long as it may hold the trajectory. staticData is empty after the move,
  // hence the reference taken from mRecord.
  mRecord = std::move(staticData);
  const Common::ParametricTrajectoryDDataSourceSData& data = *mRecord;
  // A missing provider ends the set-up without a report.
  if (context->GetDData<ITrajectoryProvider>(data.ProviderId) == nullptr) return;
  UniversalTarget from;
  UniversalTarget to;
  // from and to come back already pinned as the record asks, and root carries a reference that is
  // given back further down.
  TrajectoryObject* root = TrajectoryDDataHelper::GetRootTrajectory(*context, data.ProviderId, data.FixedPosition,
                                                                     data.ForgetUnit, from, to);
  if (root == nullptr) return;
  // Without a life in the named source the motion is endless and starts at once.
  DeltaTime lifeTime = DeltaTime::Infinity();
  DeltaTime startOffset = DeltaTime::Zero();
  if (data.LifetimeProviderId < 0) {
    lifeTime = DeltaTimeValueEvaluator::Evaluate(data.LifeTime.get(), contextProvider);
    startOffset = DeltaTimeValueEvaluator::Evaluate(data.StartOffset.get(), contextProvider);
  } else {
    LifeOfProvider(*context, data.LifetimeProviderId, lifeTime, startOffset);
  }
  ParametricTrajectory* trajectory = ParametricTrajectory::Construct();
  // Both the ends and the root are passed on: the root is the trajectory the parametric motion is
  // laid upon.
  trajectory->InitConstruct(*context, from, to, root, NonNegative(lifeTime), startOffset, data.SelfOrientation,
                            data.HoldRootRotation, data.IsPolarCoordSystem, data.First_Param.get(),
                            data.Second_Param.get(), data.Rot_Param.get(), data.FunctionParamsData.get());
  // Balances the reference from GetRootTrajectory. It has to come after InitConstruct, which still
  // uses root.
  root->Release();
  SetTrajectory(trajectory);
}

void ParametricTrajectoryDDataSource::Collect() {
  // The trajectory goes first, because it was given pointers into the record that the next line
  // lets go.
  TrajectoryDDataSource::Collect();
  mRecord.reset();
}

// --- Constructors ----------------------------------------------------------------------------

void TrajectoryConstructorDDataSource::InitConstruct(
    std::shared_ptr<const Common::TrajectoryConstructorDDataSourceSData> staticData,
    IFatAlgorithmContextProvider& contextProvider) {
  // Draws a straight line that starts at a target and takes its direction from another trajectory.
  // The steps are shared; the derived kinds supply GetDirection and GetBarierDistance, which
  // decide whether the line runs across the parent or along it.
  FatAlgorithmContext* context = contextProvider.DDataContext();
  IServerWorld* world = context != nullptr ? context->World() : nullptr;
  if (!staticData || world == nullptr) return;
  const Common::TrajectoryConstructorDDataSourceSData& data = *staticData;
  ITrajectoryProvider* parentProvider = context->GetDData<ITrajectoryProvider>(data.TrajectoryProviderId);
  auto* parent = parentProvider != nullptr ? dynamic_cast<TrajectoryObject*>(parentProvider->Trajectory()) : nullptr;
  if (parent == nullptr) {
    // The line is drawn from another trajectory, which the data must name.
    Report(*context, "TrajConstructor: no trajectory, provider id " + std::to_string(data.TrajectoryProviderId));
    return;
  }
  Vector p;
  // p is the start's position at this moment. Direction, length and end are computed from it, even
  // if the start itself goes on following a unit.
  UniversalTarget start = TrajectoryDDataHelper::GetTargetParams(*context, data.ProviderId, p);
  if (data.FixedPosition) TrajectoryDDataHelper::FixTarget(start, p, data.ForgetUnit);
  const float angle = FloatValueEvaluator::Evaluate(data.Angle.get(), contextProvider);
  const Vector dir = GetDirection(*parent, p, angle);
  DeltaTime lifeTime;
  DeltaTime startOffset;
  float length = 0.0f;
  if (data.LifeByParent) {
    LifeTimeProvider* life = parent->Life();
    // Construction scales by the time scale again: the line ends with its parent.
    const float scale = world->TrajectoryTimeScale();
    // With scale 2 and 3000 ms left in the parent, this gives 1500 ms, which construction doubles
    // back to 3000. A zero scale cannot be divided by and leaves the life as it is.
    lifeTime = life != nullptr ? ScaleDuration(life->LifeTimeToEnd(), scale != 0.0f ? 1.0f / scale : 1.0f)
                               : DeltaTime::Infinity();
    // Taken over without the division, because construction does not scale the start offset.
    startOffset = life != nullptr ? life->TimeToStart() : DeltaTime::Zero();
    // The straight distance the parent still has to its end, so both lines cover a similar stretch
    // in the same time.
    length = (parent->EndPosition() - parent->Position()).Magnitude();
  } else {
    length = FloatValueEvaluator::Evaluate(data.Length.get(), contextProvider);
    // The given length is a reach measured from the parent, so what lies between parent and start
    // is taken off. This comes before the life, which by velocity depends on the shortened length.
    if (data.IsBarier) length = GetBarierDistance(*parent, p, length);
    lifeTime = data.UseLifeTime
                   ? DeltaTimeValueEvaluator::Evaluate(data.LifeTime.get(), contextProvider)
                   : TrajectoryDDataHelper::LifetimeByVelocity(
                         static_cast<double>(FloatValueEvaluator::Evaluate(data.Velocity.get(), contextProvider)),
                         static_cast<double>(length));
    startOffset = DeltaTimeValueEvaluator::Evaluate(data.StartOffset.get(), contextProvider);
  }
  // Applied after the life is computed: a barrier cut to 0 gets a life of 0 by velocity, yet a
  // length of 0.05. With the constant as first argument, a NaN length also becomes 0.05.
  length = std::max(0.05f, length);
  // The end is a plain position. If the start follows a unit, the line turns and stretches as that
  // unit moves.
  const UniversalTarget end = UniversalTarget::CreatePosition(p + dir * length);
  LineTrajectory* trajectory = LineTrajectory::Construct();
  trajectory->InitConstruct(*world, start, end, NonNegative(lifeTime), startOffset, Common::EaseCurve::Linear);
  SetTrajectory(trajectory);
}

float TrajectoryNormalDDataSource::GetBarierDistance(TrajectoryObject& trajectory, Vector startPosition, float length) {
  // The distance to the ray is signed by side, hence the absolute value. A reach of 5 with the
  // start 3 away leaves 2; a start beyond the reach leaves 0 and not a negative length.
  return std::max(0.0f, length - std::fabs(trajectory.DistanceToRay(startPosition)));
}

// Points away from the parent on the side where the start lies. With normal (0, -1) and a start at
// (0, 3) from the parent, the dot product is -3, so an angle of 0 becomes 180 and the result is
// (0, 1). An angle of 30 becomes 150 there, which mirrors the tilt.
Vector TrajectoryNormalDDataSource::GetDirection(TrajectoryObject& trajectory, Vector startPosition, float angle) {
  const Vector n = trajectory.Normal();
  Vector v = startPosition - trajectory.Position();
  // A start on the parent's position has no side of its own, so the x axis stands in for the
  // offset when the side is chosen.
  if (v.NearZero()) v = Vector(1.0f, 0.0f);
  if (Vector::Dot(n, v) < 0.0f) angle = 180.0f - angle;
  return angle == 0.0f ? n : n.RotateDegrees(angle);
}

float TranslatedTrajectoryDDataSource::GetBarierDistance(TrajectoryObject& trajectory, Vector startPosition,
                                                         float length) {
  // Measures from the parent's position and not from its line: a start 4 away from it with a reach
  // of 5 leaves 1, even if it lies straight ahead.
  return std::max(0.0f, length - std::fabs(trajectory.DistanceFrom(startPosition)));
}

// Runs along the parent's tangent, turned by the angle. The start has no influence, since a
// shifted copy of a direction is the same direction. A parent without a tangent gives the x axis,
// so the result has unit length.
Vector TranslatedTrajectoryDDataSource::GetDirection(TrajectoryObject& trajectory, Vector startPosition, float angle) {
  (void)startPosition;
  const Vector tangent = trajectory.Tangent();
  const Vector dir = tangent.NearZero() ? Vector(1.0f, 0.0f) : tangent.Normalized();
  return angle == 0.0f ? dir : dir.RotateDegrees(angle);
}

// --- TrajectoryProviderWrapper ---------------------------------------------------------------

TrajectoryProviderWrapper* TrajectoryProviderWrapper::Create(TrajectoryObject* trajectory) {
  TrajectoryProviderWrapper* wrapper = Shared::ObjectPool<TrajectoryProviderWrapper>::Allocate();
  wrapper->InitConstruct(trajectory);
  return wrapper;
}

void TrajectoryProviderWrapper::InitConstruct(TrajectoryObject* trajectory) {
  // The same ownership rule as in SetTrajectory: the old reference is released and the new one is
  // kept without AddRef, so null serves to clear.
  if (mTrajectory != nullptr) mTrajectory->Release();
  mTrajectory = trajectory;
}

IDynamicData* TrajectoryProviderWrapper::Clone() {
  // The cloned trajectory arrives with a reference that the new wrapper keeps.
  return Create(mTrajectory != nullptr ? mTrajectory->Clone() : nullptr);
}

void TrajectoryProviderWrapper::Collect() {
  // Releases the trajectory so that a wrapper taken from the pool later starts empty.
  InitConstruct(nullptr);
  Algorithm::Collect();
}

// --- Rows ------------------------------------------------------------------------------------

void RegisterTrajectorySourceKinds() {
  using namespace AlgoRows;
  namespace C = Common;
  // The complex and simple kinds share a record type and differ in the class that reads it, so the
  // id alone decides whether the provider ids in a record mean trajectories or targets.
  AlgoFactory::Register(28, "MoveToTargetComplexTrajectoryDDataSource",
                        NodeMaker<MoveToTargetComplexTrajectoryDDataSource, C::MoveToTargetTrajectoryDDataSourceSData>());
  AlgoFactory::Register(29, "MoveToTargetTrajectoryDDataSource",
                        NodeMaker<MoveToTargetTrajectoryDDataSource, C::MoveToTargetTrajectoryDDataSourceSData>());
  AlgoFactory::Register(30, "ParabolicTrajectoryDDataSource",
                        NodeMaker<ParabolicTrajectoryDDataSource, C::ParabolicTrajectoryDDataSourceSData>());
  AlgoFactory::Register(31, "ParametricTrajectoryDDataSource",
                        NodeMaker<ParametricTrajectoryDDataSource, C::ParametricTrajectoryDDataSourceSData>());
  AlgoFactory::Register(32, "PointTrajectoryDDataSource",
                        NodeMaker<PointTrajectoryDDataSource, C::PointTrajectoryDDataSourceSData>());
  // The third argument names the base class that has InitConstruct for this kind: the record is
  // read there, and the registered class adds the direction and barrier rules.
  AlgoFactory::Register(33, "TrajectoryNormalDDataSource",
                        NodeMaker<TrajectoryNormalDDataSource, C::TrajectoryNormalDDataSourceSData,
                                  TrajectoryConstructorDDataSource>());
  AlgoFactory::Register(34, "TranslatedTrajectoryDDataSource",
                        NodeMaker<TranslatedTrajectoryDDataSource, C::TranslatedTrajectoryDDataSourceSData,
                                  TrajectoryConstructorDDataSource>());
  AlgoFactory::Register(35, "TwoPointsComplexTrajectoryDDataSource",
                        NodeMaker<TwoPointsComplexTrajectoryDDataSource, C::TwoPointsTrajectoryDDataSourceSData>());
  AlgoFactory::Register(36, "TwoPointsTrajectoryDDataSource",
                        NodeMaker<TwoPointsTrajectoryDDataSource, C::TwoPointsTrajectoryDDataSourceSData>());
}

}  // namespace Shared::Battle::Trusted

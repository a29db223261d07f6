#pragma once

// Where a moving thing of an ability is during the current tick: the common
// state of every trajectory (world, life, targets, the battle's time scale),
// and the kinds whose position follows their progress between two points
// (a line, whose placement may change, and a point that stands still for
// its life). The kinds that integrate their motion tick by tick are in
// MutableTrajectories.h.
//
// Trajectories are pooled and reference counted; every read recomputes
// from the targets, so a line between two moving entities stretches with
// them. Nothing is allocated per read.

#include <cstdint>
#include <limits>

#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/abilitydata/DynamicDataRegistration.h"
#include "battle/common/data/UniversalTarget.h"
#include "battle/common/geometry/Vector.h"
#include "battle/trusted/algorithms/LifeTimeProvider.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "core/pools/Collectable.h"
#include "core/time/Time.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Trusted {

class IServerWorld;
using Common::EaseCurve;
using Common::UniversalTarget;
using Geom2d::Vector;

// Also dynamic data: a context may offer a trajectory itself; its copy is Clone.
class Trajectory : public Shared::MultyRefCollectable,
                   public ITrajectory,
                   public ILifeProvider,
                   public Common::IDynamicData {
 public:
  static constexpr float START_PROGRESS = 0.0f;
  static constexpr float END_PROGRESS = 1.0f;

  // Common construction: the world's time scale stretches the life.
  void InitConstructBase(IServerWorld& world, const UniversalTarget& from, const UniversalTarget& to,
                         DeltaTime lifeTime, DeltaTime startOffset);
  // Replaces both targets only.
  void InitConstruct(const UniversalTarget& from, const UniversalTarget& to);
  // A copy: the same world, a life copied from the other's, its From and To.
  void InitConstruct(Trajectory& other);

  virtual Vector Position() override = 0;
  virtual Vector PositionTickEnd() override = 0;
  virtual Vector StartPosition() = 0;
  virtual Vector EndPosition() = 0;
  virtual float CurProgress() = 0;
  virtual float CurProgressTickEnd() override = 0;
  virtual Vector Tangent() override = 0;
  virtual bool CanChangePlacement() const = 0;
  bool IsComplete() override;
  virtual bool IsFailed() { return false; }
  // The most its position moves in a second of battle time from one tick
  // of `tick` seconds to the next over what is left of its life, from what
  // it defines itself (ends, life, speeds); infinite where it follows
  // something it cannot bound (a unit, a formula).
  virtual double SpeedBound(double tick);
  UniversalTarget From() override { return mFrom; }
  UniversalTarget To() override { return mTo; }
  Vector FromPosition() override;
  Vector ToPosition() override;
  // A new pooled copy with one reference (the parametric kind shares itself).
  Trajectory* Clone() override = 0;
  void AddRef() override { Shared::MultyRefCollectable::AddRef(); }
  void Release() override { Shared::MultyRefCollectable::Release(); }
  bool IsDeterministic() const override { return true; }
  // The targets, then the life as a nested model.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void InitPostDeserialize(const Battle::IWorldView& world, DeltaTime interpolationBuffer) override;

  // Replaces both targets when the kind allows it.
  void ChangePlacement(const UniversalTarget& from, const UniversalTarget& to);
  void ResetStartTime(Time time);
  float TimeScale() const { return mTimeScale; }
  LifeTimeProvider* Life() override { return mLifeTimeProvider; }
  const Battle::IWorldView* World() const { return mWorld; }

  // The tangent turned a quarter clockwise, unit length; zero for a zero
  // tangent, which has no normal.
  Vector Normal();
  // Signed distance of `p` from the line through Position along Tangent.
  float DistanceToRay(Vector p);
  float DistanceFrom(Vector p);

 protected:
  Trajectory() = default;
  void Collect() override;

  // The life's progress, by which the reads that precede construction must not be hurt.
  bool HasLife() const { return mLifeTimeProvider != nullptr; }

  const Battle::IWorldView* mWorld = nullptr;
  LifeTimeProvider* mLifeTimeProvider = nullptr;
  float mTimeScale = 1.0f;
  UniversalTarget mFrom;
  UniversalTarget mTo;
};

// Position by progress between the start and end points; each end may
// follow another trajectory's current position instead of its target.
class FixedLifeTimeTrajectory : public Trajectory {
 public:
  void InitConstruct(IServerWorld& world, const UniversalTarget& from, const UniversalTarget& to,
                     DeltaTime lifeTime, DeltaTime startOffset, EaseCurve easeCurve);
  // Takes references of its own to the follow trajectories (either may be null).
  void InitConstruct(IServerWorld& world, const UniversalTarget& from, ITrajectory* fromTraj,
                     const UniversalTarget& to, ITrajectory* toTraj, DeltaTime lifeTime, DeltaTime startOffset,
                     EaseCurve easeCurve);
  void InitConstruct(FixedLifeTimeTrajectory& other);
  using Trajectory::InitConstruct;

  Vector Position() override { return Approximate(CurProgress()); }
  Vector PositionTickEnd() override { return Approximate(CurProgressTickEnd()); }
  Vector StartPosition() override { return Approximate(START_PROGRESS); }
  Vector EndPosition() override { return Approximate(END_PROGRESS); }
  float CurProgress() override;
  float CurProgressTickEnd() override;
  // Not normalized: 0.02 x (to - from) in mid-flight, half of it at an end.
  Vector Tangent() override;
  Vector FromPosition() override;
  Vector ToPosition() override;
  // Each end at its own speed, and the progress along what lies between.
  double SpeedBound(double tick) override;
  bool IsDeterministic() const override;
  // The base's fields, the two follow trajectories (nested, may be absent),
  // the ease curve.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void InitPostDeserialize(const Battle::IWorldView& world, DeltaTime interpolationBuffer) override;

  EaseCurve Curve() const { return mEaseCurve; }
  ITrajectory* FromTrajectory() const { return mFromTrajectory; }
  ITrajectory* ToTrajectory() const { return mToTrajectory; }

 protected:
  FixedLifeTimeTrajectory() = default;
  // How fast one end moves: none for a fixed point, its trajectory's bound,
  // infinite for an entity.
  static double EndSpeedBound(const UniversalTarget& end, ITrajectory* follow, double tick);
  void Collect() override;
  Vector Approximate(float progress) { return Vector::Lerp(FromPosition(), ToPosition(), progress); }
  float ProgressAt(Time t) const;

  ITrajectory* mFromTrajectory = nullptr;
  ITrajectory* mToTrajectory = nullptr;
  EaseCurve mEaseCurve = EaseCurve::Linear;
};

class LineTrajectory final : public FixedLifeTimeTrajectory {
 public:
  LineTrajectory() = default;
  static LineTrajectory* Construct();
  bool CanChangePlacement() const override { return true; }
  Trajectory* Clone() override;
};

// Stands at its end target for its life. Its start target is kept and sent
// but read by nothing.
class PointTrajectory final : public FixedLifeTimeTrajectory {
 public:
  PointTrajectory() = default;
  static PointTrajectory* Construct();
  // Start offset 0, linear; a non-zero fixedDirection is the tangent.
  void InitConstruct(IServerWorld& world, const UniversalTarget& from, const UniversalTarget& to,
                     DeltaTime lifeTime, Vector fixedDirection);
  void InitConstruct(PointTrajectory& other);

  UniversalTarget From() override { return mTo; }
  Vector FromPosition() override { return ToPosition(); }
  Vector Position() override { return ToPosition(); }
  Vector PositionTickEnd() override { return ToPosition(); }
  // As fast as its end target moves.
  double SpeedBound(double tick) override;
  // The fixed tangent; else the end target's direction when it has one;
  // else zero.
  Vector Tangent() override;
  bool CanChangePlacement() const override { return false; }
  Trajectory* Clone() override;
  // Then the orientation flag and the fixed tangent.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  bool HasOrientation() const { return mHasOrientation; }
  Vector FixedTangent() const { return mFixedTangent; }

 protected:
  void Collect() override;

 private:
  void UpdateOrientation() { mHasOrientation = mTo.HasDirection() || mTo.HasEntity(); }

  bool mHasOrientation = false;
  Vector mFixedTangent;
};

// Durations from float seconds that saturate: NaN, infinite and too long
// spans (a zero speed or gravity) give the infinite duration rather than a
// wrapped one.
DeltaTime DurationFromSeconds(double seconds);
// duration x scale as durations multiply, the infinite one kept and a
// product past it saturated.
DeltaTime ScaleDuration(DeltaTime duration, float scale);

namespace TrajectoryWire {
// A nested polymorphic trajectory as a peer sends it: the model prefix, then
// its body. Reading replaces `field` (its old reference is released); a
// model that is not a trajectory fails the read and leaves the field empty.
bool AddTrajectory(Serializer::IBinarySerializer& dst, ITrajectory*& field);
// The owned life as a nested model; a reader gets a new provider.
bool AddLife(Serializer::IBinarySerializer& dst, LifeTimeProvider*& field);
}  // namespace TrajectoryWire

}  // namespace Shared::Battle::Trusted

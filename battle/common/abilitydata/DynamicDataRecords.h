#pragma once

// The logic records of dynamic-data sources: the positions, trajectories,
// targets, units and times a new algorithm context adds to its providers.
// A source's own place in the provider list is the dd index later records
// use. Fields are stored in the order they are declared here.
//
// Stored forms: a dd index is an Int32 into the providers of the context the
// source is built in (negative: none, where the field says so); value
// evaluators, rune values and function parameters are nested records
// behind a presence byte.

#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/RuneValues.h"
#include "battle/common/abilitydata/StaticData.h"
#include "battle/common/abilitydata/ValueEvaluatorRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"

namespace Shared::Battle::Common {

// How a ballistic arc meets the level.
enum class CollisionMode : uint8_t { AllDirections = 0, BottomSideTransparent = 1, NoCollisions = 255 };

// Easing of a motion between two points.
enum class EaseCurve : uint8_t { Linear = 0, Begin = 1, End = 2, Reversed = 3 };

// Which time of a life provider a time source takes.
enum class LifeTimeParam : uint8_t { TimeToEnd = 0, Age = 1, TotalLifeTime = 2, LifeTimeToEnd = 3, TimeToStart = 4 };

// --- Position bases ----------------------------------------------------------------

// One position, from a target provider.
class PositionSData : public StaticData {
 public:
  int32_t ProviderId = 0;
  // Taken once when the source is built.
  bool FixedPosition = false;
  // A fixed position keeps the point only, not its unit.
  bool ForgetUnit = false;
  // A life provider whose life time and start offset the source takes
  // over; negative: none.
  int32_t LifetimeProviderId = -1;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A start and an end, each from a target provider.
class TwoPositionsSData : public StaticData {
 public:
  int32_t StartProviderId = 0;
  int32_t EndProviderId = 0;
  bool FixedStartPosition = false;
  bool ForgetUnitStart = false;
  bool FixedEndPosition = false;
  bool ForgetUnitEnd = false;
  // Negative: the record's own life time and start offset.
  int32_t LifetimeProviderId = -1;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Trajectories between two positions -------------------------------------------------

// A ballistic arc.
class ParabolicTrajectoryDDataSourceSData final : public TwoPositionsSData {
 public:
  std::unique_ptr<DeltaTimeValueEvaluatorSData> LifeTime;
  std::unique_ptr<DeltaTimeValueEvaluatorSData> StartOffset;
  std::unique_ptr<FloatValueEvaluatorSData> Angle;
  std::unique_ptr<FloatValueEvaluatorSData> Power;
  std::unique_ptr<FloatValueEvaluatorSData> Acceleration;
  // Read at level index 0.
  std::unique_ptr<FloatRuneStaticData> SpeedLimit;
  bool AdjustPower = false;
  bool StartPowerLimit = false;
  bool NoAdjustPowerLimit = false;
  bool FixTarget = false;
  CollisionMode Mode = CollisionMode::AllDirections;
  // The moving object is a unit (a jump), not a projectile.
  bool IsUnit = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A straight move towards the end. Stored StartOffset first, LifeTime fourth.
class MoveToTargetTrajectoryDDataSourceSData final : public TwoPositionsSData {
 public:
  std::unique_ptr<DeltaTimeValueEvaluatorSData> StartOffset;
  std::unique_ptr<FloatValueEvaluatorSData> Velocity;
  std::unique_ptr<FloatValueEvaluatorSData> Acceleration;
  std::unique_ptr<DeltaTimeValueEvaluatorSData> LifeTime;
  std::unique_ptr<FloatValueEvaluatorSData> MaxDistance;
  bool UseLifeTime = false;
  bool DontCompleteWhenArrivedToTarget = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A line from start to end with easing.
class TwoPointsTrajectoryDDataSourceSData final : public TwoPositionsSData {
 public:
  EaseCurve EaseCurveType = EaseCurve::Linear;
  std::unique_ptr<FloatValueEvaluatorSData> Velocity;
  std::unique_ptr<DeltaTimeValueEvaluatorSData> LifeTime;
  std::unique_ptr<DeltaTimeValueEvaluatorSData> StartOffset;
  bool UseLifeTime = false;
  // Only when both ends are fixed and it is not 0.
  float TrimEnd = 0.0f;
  // TrimEnd is a fraction of the length, not a distance.
  bool IsRelativeTrimEnd = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Trajectories from one position ------------------------------------------------------

// Stays at one point for a life time.
class PointTrajectoryDDataSourceSData final : public PositionSData {
 public:
  std::unique_ptr<DeltaTimeValueEvaluatorSData> LifeTime;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Formulas over time: two coordinates (x and y, or radius and angle) and a
// rotation around the position.
class ParametricTrajectoryDDataSourceSData final : public PositionSData {
 public:
  std::unique_ptr<DeltaTimeValueEvaluatorSData> LifeTime;
  std::unique_ptr<DeltaTimeValueEvaluatorSData> StartOffset;
  bool SelfOrientation = false;
  bool HoldRootRotation = false;
  bool IsPolarCoordSystem = false;
  std::unique_ptr<FloatValueEvaluatorSData> First_Param;
  std::unique_ptr<FloatValueEvaluatorSData> Second_Param;
  std::unique_ptr<FloatValueEvaluatorSData> Rot_Param;
  std::unique_ptr<FunctionParamsContextHolderSData> FunctionParamsData;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A straight line from the position relative to a parent trajectory.
class TrajectoryConstructorDDataSourceSData : public PositionSData {
 public:
  int32_t TrajectoryProviderId = 0;
  // Length, life time and start offset are the parent trajectory's.
  bool LifeByParent = false;
  std::unique_ptr<FloatValueEvaluatorSData> Angle;
  std::unique_ptr<FloatValueEvaluatorSData> Length;
  std::unique_ptr<FloatValueEvaluatorSData> Velocity;
  bool UseLifeTime = false;
  std::unique_ptr<DeltaTimeValueEvaluatorSData> LifeTime;
  // The length is cut at the first level barrier along the line.
  bool IsBarier = false;
  std::unique_ptr<DeltaTimeValueEvaluatorSData> StartOffset;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Along the normal of the parent trajectory.
class TrajectoryNormalDDataSourceSData final : public TrajectoryConstructorDDataSourceSData {};

// As a translated parent trajectory.
class TranslatedTrajectoryDDataSourceSData final : public TrajectoryConstructorDDataSourceSData {};

// --- Targets, units and times -------------------------------------------------------------

// A universal target made from another one, turned along a trajectory,
// moved and dropped onto the ground.
class UniversalTargetConstructorDDataSourceSData final : public StaticData {
 public:
  int32_t UniversalTargetProviderId = 0;
  // Negative: no trajectory to take the direction from.
  int32_t TrajectoryProviderId = -1;
  std::unique_ptr<FloatValueEvaluatorSData> Angle;
  std::unique_ptr<FloatValueEvaluatorSData> Offset;
  bool ProjectToGround = false;
  // One-sided platforms count as ground.
  bool IncludeSingleSide = false;
  std::unique_ptr<FloatValueEvaluatorSData> ProjectDistance;
  // A source target naming a unit keeps that unit.
  bool TryHoldUnit = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The target of a unit provider as a universal target.
class UniversalTargetDDataSourceSData final : public StaticData {
 public:
  int32_t UnitProviderDDataId = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The unit that spawned the provider's unit.
class SpawnOwnerDDataSourceSData final : public StaticData {
 public:
  int32_t UnitProviderDDataId = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A time of a life provider plus ExtraTime.
class TimeFromSourceDDataSourceSData final : public StaticData {
 public:
  int32_t ProviderId = 0;
  LifeTimeParam SourceTimeParam = LifeTimeParam::TimeToEnd;
  std::unique_ptr<DeltaTimeValueEvaluatorSData> ExtraTime;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A time given by a value evaluator.
class TimeByFormulaDDataSourceSData final : public StaticData {
 public:
  std::unique_ptr<DeltaTimeValueEvaluatorSData> DeltaTime;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Battle::Common

/*
 * Reads and writes the records that supply positions, trajectories, targets and times, using one
 * sequence of calls for both directions. Trajectory records build on a one-position or a
 * two-position base, whose fields come first; the target and time records start straight from
 * StaticData. No call passes a field name, so a value is known only by its place, and swapping two
 * lines changes the format even where the types agree. The closing function links the concrete
 * classes to their record kinds.
 */
#include "battle/common/abilitydata/DynamicDataRecords.h"

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "serializer/extensions/EnumTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using StorageForms::AddNested;

// --- Position bases ----------------------------------------------------------------

bool PositionSData::Serialize(IBinarySerializer& dst) {
  // The point, parametric and constructor trajectories all begin with these fields, so a change
  // here alters the layout of all three.
  const bool ok = StaticData::Serialize(dst);
  dst.Add(ProviderId);
  dst.Add(FixedPosition);
  dst.Add(ForgetUnit);
  dst.Add(LifetimeProviderId);
  return ok;
}

bool TwoPositionsSData::Serialize(IBinarySerializer& dst) {
  const bool ok = StaticData::Serialize(dst);
  // Both provider ids come first, then the two flags of the start and the two of the end. The
  // order is not start then end throughout, so this is not two PositionSData parts in a row.
  dst.Add(StartProviderId);
  dst.Add(EndProviderId);
  dst.Add(FixedStartPosition);
  dst.Add(ForgetUnitStart);
  dst.Add(FixedEndPosition);
  dst.Add(ForgetUnitEnd);
  dst.Add(LifetimeProviderId);
  return ok;
}

// --- Trajectories between two positions -------------------------------------------------

bool ParabolicTrajectoryDDataSourceSData::Serialize(IBinarySerializer& dst) {
  bool ok = TwoPositionsSData::Serialize(dst);
  // Six nested values in a fixed order, each behind its own presence byte: a null one still takes
  // its place, so the flags after them are found whichever values are absent.
  ok &= AddNested(dst, LifeTime);
  ok &= AddNested(dst, StartOffset);
  ok &= AddNested(dst, Angle);
  ok &= AddNested(dst, Power);
  ok &= AddNested(dst, Acceleration);
  ok &= AddNested(dst, SpeedLimit);
  dst.Add(AdjustPower);
  dst.Add(StartPowerLimit);
  dst.Add(NoAdjustPowerLimit);
  dst.Add(FixTarget);
  EnumTypesExtensions::AddEnumByte(dst, Mode);
  dst.Add(IsUnit);
  return ok;
}

bool MoveToTargetTrajectoryDDataSourceSData::Serialize(IBinarySerializer& dst) {
  bool ok = TwoPositionsSData::Serialize(dst);
  ok &= AddNested(dst, StartOffset);
  ok &= AddNested(dst, Velocity);
  ok &= AddNested(dst, Acceleration);
  // LifeTime is the fourth nested value here but the first in the parabolic record, so these
  // blocks cannot be copied from one record to another.
  ok &= AddNested(dst, LifeTime);
  ok &= AddNested(dst, MaxDistance);
  dst.Add(UseLifeTime);
  dst.Add(DontCompleteWhenArrivedToTarget);
  return ok;
}

bool TwoPointsTrajectoryDDataSourceSData::Serialize(IBinarySerializer& dst) {
  bool ok = TwoPositionsSData::Serialize(dst);
  // The curve type goes ahead of the nested values, whereas the parabolic record stores its enum
  // after them.
  EnumTypesExtensions::AddEnumByte(dst, EaseCurveType);
  ok &= AddNested(dst, Velocity);
  ok &= AddNested(dst, LifeTime);
  ok &= AddNested(dst, StartOffset);
  // The flag follows the LifeTime it names, so a reader has already taken LifeTime before it knows
  // the flag; the value is therefore stored in either case.
  dst.Add(UseLifeTime);
  dst.Add(TrimEnd);
  dst.Add(IsRelativeTrimEnd);
  return ok;
}

// --- Trajectories from one position ------------------------------------------------------

bool PointTrajectoryDDataSourceSData::Serialize(IBinarySerializer& dst) {
  bool ok = PositionSData::Serialize(dst);
  ok &= AddNested(dst, LifeTime);
  return ok;
}

bool ParametricTrajectoryDDataSourceSData::Serialize(IBinarySerializer& dst) {
  bool ok = PositionSData::Serialize(dst);
  ok &= AddNested(dst, LifeTime);
  ok &= AddNested(dst, StartOffset);
  dst.Add(SelfOrientation);
  dst.Add(HoldRootRotation);
  dst.Add(IsPolarCoordSystem);
  // The three parameters come after the flags, IsPolarCoordSystem among them, and the holder of
  // function parameters closes the record.
  ok &= AddNested(dst, First_Param);
  ok &= AddNested(dst, Second_Param);
  ok &= AddNested(dst, Rot_Param);
  ok &= AddNested(dst, FunctionParamsData);
  return ok;
}

bool TrajectoryConstructorDDataSourceSData::Serialize(IBinarySerializer& dst) {
  bool ok = PositionSData::Serialize(dst);
  dst.Add(TrajectoryProviderId);
  dst.Add(LifeByParent);
  ok &= AddNested(dst, Angle);
  ok &= AddNested(dst, Length);
  ok &= AddNested(dst, Velocity);
  // Here the flag stands before LifeTime, the reverse of the two-position trajectories, yet
  // LifeTime is still stored when the flag is false.
  dst.Add(UseLifeTime);
  ok &= AddNested(dst, LifeTime);
  dst.Add(IsBarier);
  ok &= AddNested(dst, StartOffset);
  return ok;
}

// --- Targets, units and times -------------------------------------------------------------

bool UniversalTargetConstructorDDataSourceSData::Serialize(IBinarySerializer& dst) {
  bool ok = StaticData::Serialize(dst);
  dst.Add(UniversalTargetProviderId);
  dst.Add(TrajectoryProviderId);
  ok &= AddNested(dst, Angle);
  ok &= AddNested(dst, Offset);
  dst.Add(ProjectToGround);
  dst.Add(IncludeSingleSide);
  // Stored between the flags rather than beside Angle and Offset; moving it up to join them would
  // make the reader take flag bytes for a nested record.
  ok &= AddNested(dst, ProjectDistance);
  dst.Add(TryHoldUnit);
  return ok;
}

bool UniversalTargetDDataSourceSData::Serialize(IBinarySerializer& dst) {
  const bool ok = StaticData::Serialize(dst);
  dst.Add(UnitProviderDDataId);
  return ok;
}

bool SpawnOwnerDDataSourceSData::Serialize(IBinarySerializer& dst) {
  const bool ok = StaticData::Serialize(dst);
  dst.Add(UnitProviderDDataId);
  return ok;
}

bool TimeFromSourceDDataSourceSData::Serialize(IBinarySerializer& dst) {
  bool ok = StaticData::Serialize(dst);
  dst.Add(ProviderId);
  EnumTypesExtensions::AddEnumByte(dst, SourceTimeParam);
  // The result is that of the base and of this nested value together; the provider id and the enum
  // add nothing to it.
  ok &= AddNested(dst, ExtraTime);
  return ok;
}

bool TimeByFormulaDDataSourceSData::Serialize(IBinarySerializer& dst) {
  bool ok = StaticData::Serialize(dst);
  ok &= AddNested(dst, DeltaTime);
  return ok;
}

// --- Record kinds ---------------------------------------------------------------------------

void RegisterDynamicDataStaticDataTypes(StaticDataTypes& table) {
  // One class may serve several kinds: 28 and 29 share this layout, as 35 and 36 share the
  // two-point one, so a change to either class affects both of its kinds.
  table.Add<MoveToTargetTrajectoryDDataSourceSData>(29, {28, 29});
  table.Add<ParabolicTrajectoryDDataSourceSData>(1, {30});
  // The first argument is not the kind: 30 leads this row, while kind 30 is the parabolic record
  // above and this record is kind 31.
  table.Add<ParametricTrajectoryDDataSourceSData>(30, {31});
  table.Add<PointTrajectoryDDataSourceSData>(31, {32});
  table.Add<TrajectoryNormalDDataSourceSData>(34, {33});
  table.Add<TranslatedTrajectoryDDataSourceSData>(35, {34});
  table.Add<TwoPointsTrajectoryDDataSourceSData>(36, {35, 36});
  table.Add<UniversalTargetConstructorDDataSourceSData>(38, {37});
  table.Add<SpawnOwnerDDataSourceSData>(40, {39});
  table.Add<TimeByFormulaDDataSourceSData>(41, {40});
  table.Add<TimeFromSourceDDataSourceSData>(42, {41});
  table.Add<UniversalTargetDDataSourceSData>(125, {42});
}

}  // namespace Shared::Battle::Common

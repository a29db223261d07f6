/*
 * Moves the fields of status, impact and strategy records through one Serialize that both writes
 * and reads, so the order of the calls is the stored layout. Control goes to the base class first,
 * then through the record's own fields. Failures of bases and nested parts are merged into ok,
 * while a read past the end of the stream raises instead. The registration at the end ties the
 * concrete classes to their data tables and type ids.
 */
#include "battle/common/abilitydata/StatusRecords.h"

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "core/storage/CFlags.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::IDDataExtentions;
using Serializer::Extensions::TimeExtensions;
using StorageForms::AddNested;

// --- Impacts ---------------------------------------------------------------------

bool ChangeHPSData::Serialize(IBinarySerializer& dst) {
  const bool ok = ImpactSData::Serialize(dst);
  dst.Add(ModifyValueByStatusStack);
  dst.Add(RestrictNotyfy);
  IdTypesExtensions::AddId(dst, FormulaId);
  // The helper stores a single byte, so the values of both enumerations have to fit in one.
  EnumTypesExtensions::AddEnumByte(dst, ChangeType);
  EnumTypesExtensions::AddEnumByte(dst, ChangeMode);
  dst.Add(AllowCriticalHit);
  return ok;
}

bool DispellSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  // The &= calls AddNested even when ok is already false, so the stream still passes over this
  // part. Writing ok && AddNested(...) would skip it and leave the fields below reading from the
  // wrong position.
  ok &= AddNested(dst, StatusParams);
  dst.Add(FromCasterId);
  dst.Add(DecreaseStacks);
  IdTypesExtensions::AddId(dst, DecreaseStacksFunctionId);
  dst.Add(Signal);
  return ok;
}

bool StatusImmunitySData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  ok &= AddNested(dst, ImmunityParams);
  dst.Add(Dispell);
  dst.Add(BlockLimit);
  return ok;
}

bool SetResourceValueSData::Serialize(IBinarySerializer& dst) {
  const bool ok = SetValueInstantaneousSData::Serialize(dst);
  EnumTypesExtensions::AddEnumByte(dst, ResourceType);
  dst.Add(SendNotify);
  return ok;
}

bool ImmunitySData::Serialize(IBinarySerializer& dst) {
  const bool ok = ImpactSData::Serialize(dst);
  dst.Add(Dispell);
  // The list holds plain integers, not the enumeration: an immunity to Root and Stun carries 7 and
  // 8. Renumbering ImpactType would therefore change the meaning of stored data.
  dst.Add(ImpactTypes);
  return ok;
}

bool ShieldSData::Serialize(IBinarySerializer& dst) {
  const bool ok = ImpactSData::Serialize(dst);
  IdTypesExtensions::AddId(dst, ShieldFormulaId);
  return ok;
}

bool PolymorphSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  // The stored form follows the field's C++ type, so widening this int16_t in the header can
  // change the layout as well.
  dst.Add(UnitDescriptionID);
  dst.Add(StartAnimationID);
  dst.Add(DeathAnimationID);
  dst.Add(LockUseAbilities);
  ok &= AddNested(dst, Restrictions);
  return ok;
}

bool SummonSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  dst.Add(UnitDescriptionID);
  dst.Add(SkinID);
  dst.Add(ImportRpgFromOwner);
  EnumTypesExtensions::AddEnumByte(dst, Strategy);
  // StrategyTemplateId is declared before this field but is not stored here; reading it at this
  // point would take the bytes of ViewDirection and its successors as the template id.
  EnumTypesExtensions::AddEnumByte(dst, ViewDirection);
  ok &= AddNested(dst, TimeToLife);
  dst.Add(TimeoutDeathAnim);
  dst.Add(TrajectoryProviderId);
  ok &= AddNested(dst, Restrictions);
  dst.Add(StrategyTemplateId);
  dst.Add(Tag);
  dst.Add(SpawnWayPoints);
  EnumTypesExtensions::AddEnumByte(dst, Side);
  dst.Add(DestroyDeadImmidiately);
  return ok;
}

bool PositionForceFieldSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  dst.Add(TrajectoryProviderId);
  // Velocity and Border have the same type, so swapping these two lines would still compile and
  // read without an error, but with the values exchanged.
  ok &= AddNested(dst, Velocity);
  ok &= AddNested(dst, Border);
  return ok;
}

bool DirectionForceFieldSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  ok &= AddNested(dst, Direction);
  ok &= AddNested(dst, Velocity);
  return ok;
}

bool TerminateSData::Serialize(IBinarySerializer& dst) {
  const bool ok = ImpactSData::Serialize(dst);
  dst.Add(DeathAnimationId);
  dst.Add(Signal);
  return ok;
}

bool PlayAnimationSData::Serialize(IBinarySerializer& dst) {
  const bool ok = ImpactSData::Serialize(dst);
  dst.Add(Animation);
  return ok;
}

bool RotateSData::Serialize(IBinarySerializer& dst) {
  const bool ok = ImpactSData::Serialize(dst);
  dst.Add(TrajectoryProviderId);
  return ok;
}

bool AddItemSData::Serialize(IBinarySerializer& dst) {
  const bool ok = ImpactSData::Serialize(dst);
  dst.Add(ItemId);
  dst.Add(PrimarySlot);
  dst.Add(SelectSlot);
  return ok;
}

// --- Behaviour strategies ------------------------------------------------------------

bool BehaviourStrategySData::Serialize(IBinarySerializer& dst) {
  const bool ok = ImpactSData::Serialize(dst);
  dst.Add(ControllerProviderId);
  IdTypesExtensions::AddId(dst, SpeedFunctionId);
  return ok;
}

bool PanicStrategySData::Serialize(IBinarySerializer& dst) {
  // The chain is three levels deep: the ImpactSData fields, then ControllerProviderId and
  // SpeedFunctionId, then the three below. A field added to BehaviourStrategySData shifts the
  // layout of ControllerSlaveStrategySData too.
  const bool ok = BehaviourStrategySData::Serialize(dst);
  dst.Add(OriginProviderId);
  dst.Add(MovingZoneRadius);
  dst.Add(StepDistance);
  return ok;
}

bool ControllerSlaveStrategySData::Serialize(IBinarySerializer& dst) {
  const bool ok = BehaviourStrategySData::Serialize(dst);
  dst.Add(Distance);
  dst.Add(IgnoreUnitSize);
  return ok;
}

// --- Impact holders ---------------------------------------------------------------------

bool ImpactHolderSData::Serialize(IBinarySerializer& dst) {
  // This base stores nothing and returns true, so the record starts with Predicate. With two
  // compact references of 3 bytes each, Offset begins at byte 6.
  const bool ok = StaticData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, Predicate);
  IDDataExtentions::AddAlgorithm(dst, Impact);
  TimeExtensions::AddDeltaTime(dst, Offset);
  dst.Add(OneTime);
  dst.Add(RestartOnChangeStack);
  return ok;
}

bool InstantaneousImpactHolderSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactHolderSData::Serialize(dst);
  ok &= AddNested(dst, Period);
  return ok;
}

bool ContinuousImplactHolderSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactHolderSData::Serialize(dst);
  // Both times share one type, so only this order tells the active time from the period.
  ok &= AddNested(dst, ImpactActiveTime);
  ok &= AddNested(dst, ImpactPeriod);
  return ok;
}

// --- Statuses ------------------------------------------------------------------------------

bool BaseStatusSData::HasFlag(StatusFlags bit) const { return CFlags::IsBit(Flags, uint8_t(bit)); }

bool BaseStatusSData::Serialize(IBinarySerializer& dst) {
  bool ok = FatAlgorithmSData::Serialize(dst);
  dst.Add(AffectorDData);
  dst.Add(TargetDData);
  dst.Add(SharedStatusId);
  // Ttl and TtlSourceId both pass through the stream whatever their values; the choice between
  // them is left to the code that uses the record.
  ok &= AddNested(dst, Ttl);
  dst.Add(TtlSourceId);
  // Passing these ids through AddAlgorithm like the references below would take 3 bytes for each
  // instead of 8 and misplace everything after the list.
  ok &= dst.Add(ImpactsHolders);
  IDDataExtentions::AddAlgorithm(dst, ResourceActions);
  ok &= AddNested(dst, MaxStackCount);
  IDDataExtentions::AddAlgorithm(dst, Triggers);
  // One word holds tags and stack rules by bit number: Silence (5) with Stack_RemoveBy1 (17) gives
  // 0x20 + 0x20000 = 0x20020.
  dst.Add(Flags);
  return ok;
}

bool MoveStatusSData::Serialize(IBinarySerializer& dst) {
  const bool ok = BaseStatusSData::Serialize(dst);
  // Stored first among the fields of this class although it is declared last, as a private member,
  // and as a full Int32 rather than the byte used for the other enumerations here.
  EnumTypesExtensions::AddEnumInt(dst, mMoveType);
  dst.Add(TrajectoryProviderId);
  dst.Add(Animaton);
  dst.Add(DontRotate);
  TimeExtensions::AddDeltaTime(dst, Offset);
  dst.Add(FirstImpact);
  return ok;
}

// --- Record kinds ---------------------------------------------------------------------------

void RegisterStatusStaticDataTypes(StaticDataTypes& table) {
  // The first argument is the data table and the braces hold type ids. The two numberings differ,
  // as with table 54 for type id 52 below, and a swapped pair can still lie within 1 to 160 and
  // pass the range check in Set.
  table.Add<ControllerSlaveStrategySData>(50, {44, 45, 47});
  table.Add<PanicStrategySData>(51, {46});
  table.Add<ImpactSData>(68, {48, 51, 56, 58, 59, 62, 65, 69, 70, 72, 73, 74, 75, 91});
  table.Add<PositionForceFieldSData>(54, {52});
  table.Add<DirectionForceFieldSData>(53, {53});
  table.Add<ImmunitySData>(56, {57});
  table.Add<PlayAnimationSData>(59, {63});
  table.Add<PolymorphSData>(60, {64});
  table.Add<RotateSData>(61, {66});
  table.Add<ShieldSData>(63, {68});
  table.Add<StatusImmunitySData>(64, {71});
  table.Add<ContinuousImplactHolderSData>(65, {76});
  table.Add<InstantaneousImpactHolderSData>(67, {77});
  table.Add<AddItemSData>(76, {86});
  table.Add<ChangeHPSData>(77, {87});
  table.Add<SetResourceValueSData>(80, {88});
  table.Add<DispellSData>(78, {89});
  table.Add<SummonSData>(82, {94});
  table.Add<TerminateSData>(83, {95});
  // BaseStatusSData is a record kind of its own as well as the base of MoveStatusSData, so a
  // change to its fields alters the stored form of both 141 and 142.
  table.Add<BaseStatusSData>(109, {141});
  table.Add<MoveStatusSData>(110, {142});
}

}  // namespace Shared::Battle::Common

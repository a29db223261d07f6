/*
 * Stores and loads the records that act on ability slots and on named algorithm slots, and
 * registers their kinds. One Serialize serves both directions: it runs the base class's part first
 * and then passes its own fields in a fixed order. That order is the stored layout, so moving,
 * adding or dropping a field changes what existing data means. Failures are gathered in a flag and
 * returned at the end.
 */
#include "battle/common/abilitydata/SlotOperationRecords.h"

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IDDataExtentions;
using Serializer::Extensions::IdSByteTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::TimeExtensions;
using StorageForms::AddNested;

// --- Slot impacts ----------------------------------------------------------------

bool AbilitySlotBaseSData::Serialize(IBinarySerializer& dst) {
  // The result is kept rather than returned at once, so the fields below are still passed when the
  // base part fails.
  const bool ok = ImpactSData::Serialize(dst);
  dst.Add(CurrentAbilitySlot);
  EnumTypesExtensions::AddEnumInt(dst, SlotType);
  IdSByteTypesExtensions::AddId(dst, SlotTypeIds);
  return ok;
}

// The shared slot fields precede these. A field added to AbilitySlotBaseSData would shift this
// record and the seven others that start with its Serialize.
bool AbilityCooldownModifierSData::Serialize(IBinarySerializer& dst) {
  const bool ok = AbilitySlotBaseSData::Serialize(dst);
  IdTypesExtensions::AddId(dst, FunctionId);
  dst.Add(IsPercent);
  dst.Add(ToZero);
  dst.Add(ToZeroCombo);
  dst.Add(ReduceReloadTimers);
  return ok;
}

bool AbilitySignalAndCompleteSData::Serialize(IBinarySerializer& dst) {
  const bool ok = AbilitySlotBaseSData::Serialize(dst);
  dst.Add(Signal);
  EnumTypesExtensions::AddEnumInt(dst, CompleteState);
  return ok;
}

bool AbilitySlotAvailableCastCountSData::Serialize(IBinarySerializer& dst) {
  const bool ok = AbilitySlotBaseSData::Serialize(dst);
  IdTypesExtensions::AddId(dst, FunctionId);
  dst.Add(IsChange);
  dst.Add(CanIncreaseCastLimit);
  return ok;
}

// This record, AbilitySlotConsumeCastCountSData and ResetAbilityToCooldownSData have the same
// layout, the slot fields and one function id; their kinds 82, 157 and 92 tell them apart.
bool AbilitySlotChangeChargeProgressSData::Serialize(IBinarySerializer& dst) {
  const bool ok = AbilitySlotBaseSData::Serialize(dst);
  IdTypesExtensions::AddId(dst, FunctionId);
  return ok;
}

bool AbilitySlotConsumeCastCountSData::Serialize(IBinarySerializer& dst) {
  const bool ok = AbilitySlotBaseSData::Serialize(dst);
  IdTypesExtensions::AddId(dst, FunctionId);
  return ok;
}

bool ResetAbilityToCooldownSData::Serialize(IBinarySerializer& dst) {
  const bool ok = AbilitySlotBaseSData::Serialize(dst);
  IdTypesExtensions::AddId(dst, FunctionId);
  return ok;
}

// No name or tag goes with a field in these calls, so writer and reader agree through the order
// alone.
bool AbilitySlotInsertSData::Serialize(IBinarySerializer& dst) {
  const bool ok = AbilitySlotBaseSData::Serialize(dst);
  dst.Add(AbilityName);
  dst.Add(RemoveOnDeath);
  dst.Add(CastCountLimit);
  dst.Add(CastsInRound);
  TimeExtensions::AddDeltaTime(dst, ClipReloadCooldown);
  TimeExtensions::AddDeltaTime(dst, StartBackgroundReloadOffset);
  dst.Add(IsAutoClipReload);
  dst.Add(IsAutoConsumeCast);
  dst.Add(RemoveOnCastLimit);
  dst.Add(RechargePoints);
  dst.Add(RechargePointsPerSec);
  dst.Add(ZeroChargesAtStart);
  dst.Add(ModifyClipCount);
  return ok;
}

bool AbilitySlotReplaceSData::Serialize(IBinarySerializer& dst) {
  bool ok = AbilitySlotBaseSData::Serialize(dst);
  IdSByteTypesExtensions::AddId(dst, ToSlotTypeId);
  // With &= the nested record is passed even when ok is already false; a short-circuiting && would
  // skip it.
  ok &= AddNested(dst, ReplaceTime);
  return ok;
}

// Builds on ImpactSData directly, so it stores a single slot type id and none of the shared slot
// fields.
bool AbilitySelectedSlotReplaceSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  IdSByteTypesExtensions::AddId(dst, SlotTypeId);
  ok &= AddNested(dst, ReplaceTime);
  return ok;
}

// --- Named algorithm slots ---------------------------------------------------------

bool InvokeSlotSData::Serialize(IBinarySerializer& dst) {
  const bool ok = ActionSData::Serialize(dst);
  dst.Add(SlotName);
  return ok;
}

// Neither step yields a result to check, so this part reports success in every case.
bool SlotActionSetSData::SlotInfo::Serialize(IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, mSlotOwner);
  dst.Add(mSlotName);
  return true;
}

bool SlotActionSetSData::Serialize(IBinarySerializer& dst) {
  bool ok = ActionSetSData::Serialize(dst);
  dst.Add(OwnListeningSignals);
  // Here the result of Add counts: a failure while passing the slots fails the whole record.
  ok &= dst.Add(Slots);
  return ok;
}

// --- Record kinds ---------------------------------------------------------------------------

void RegisterSlotOperationStaticDataTypes(StaticDataTypes& table) {
  table.Add<InvokeSlotSData>(23, {9});
  table.Add<SlotActionSetSData>(18, {15});
  table.Add<AbilityCooldownModifierSData>(69, {78});
  table.Add<AbilitySelectedSlotReplaceSData>(2, {79});
  table.Add<AbilitySignalAndCompleteSData>(70, {80});
  table.Add<AbilitySlotAvailableCastCountSData>(71, {81});
  table.Add<AbilitySlotChangeChargeProgressSData>(73, {82});
  table.Add<AbilitySlotInsertSData>(74, {83});
  // Three kinds share this class, so their records have identical fields and differ by kind alone.
  table.Add<AbilitySlotBaseSData>(72, {84, 90, 93});
  table.Add<AbilitySlotReplaceSData>(75, {85});
  table.Add<ResetAbilityToCooldownSData>(79, {92});
  table.Add<AbilitySlotConsumeCastCountSData>(126, {157});
}

}  // namespace Shared::Battle::Common

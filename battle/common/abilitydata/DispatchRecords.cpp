/*
 * Reads and writes the dispatch records with the same calls in both directions, so the order of
 * the lines is the file layout. Each Serialize runs its base's first, which puts the algorithm
 * head in front and the most derived fields last. The function at the end ties the concrete
 * classes to the record kinds they are built for; classes that serve only as bases get no row.
 */
#include "battle/common/abilitydata/DispatchRecords.h"

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IDDataExtentions;
using Serializer::Extensions::IdTypesExtensions;
using StorageForms::AddNested;

// Kinds 143 to 149 all contain this part, so a field added here shifts the layout of each of them,
// not just of kind 149.
bool TDispatchSData::Serialize(IBinarySerializer& dst) {
  const bool ok = FatAlgorithmSData::Serialize(dst);
  dst.Add(TrajectoryProviderId);
  IDDataExtentions::AddAlgorithm(dst, ResourceActions);
  dst.Add(IsMaterial);
  return ok;
}

bool LogicTDispatchSData::Serialize(IBinarySerializer& dst) {
  bool ok = TDispatchSData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, ActionList);
  // On a bool, &= still evaluates the call on its right, so a failed nested record does not skip
  // the fields after it, as && would.
  ok &= AddNested(dst, FunctionParamsData);
  return ok;
}

bool FixedTargetTDispatchSData::Serialize(IBinarySerializer& dst) {
  const bool ok = LogicTDispatchSData::Serialize(dst);
  dst.Add(TargetDDataId);
  dst.Add(NotIgnoreUntargetable);
  return ok;
}

bool MultiTargetTDispatchSData::Serialize(IBinarySerializer& dst) {
  bool ok = LogicTDispatchSData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, PriorityPredicates);
  IDDataExtentions::AddAlgorithm(dst, GeomPredicate);
  ok &= AddNested(dst, MaxUnitsCount);
  // Farthest, a 32-bit 2 in memory, takes one byte in the file; a new enumerator has to stay
  // within 0 to 255.
  EnumTypesExtensions::AddEnumNarrowed<uint8_t>(dst, TargetsDistanceSort);
  IdTypesExtensions::AddId(dst, TargetsSortFunctionId);
  EnumTypesExtensions::AddEnumNarrowed<uint8_t>(dst, TargetsSortFunctionType);
  dst.Add(NotIgnoreUnaffectableAndFlying);
  IDDataExtentions::AddAlgorithm(dst, OnNoTargetsAction);
  return ok;
}

bool ContiniousFixedTargetTDispatchSData::Serialize(IBinarySerializer& dst) {
  bool ok = FixedTargetTDispatchSData::Serialize(dst);
  dst.Add(LiveByTrajectory);
  // Stored whatever LiveByTrajectory says; leaving it out when the flag is set would shift
  // TickTime and all that follows.
  ok &= AddNested(dst, LifeTime);
  ok &= AddNested(dst, TickTime);
  ok &= AddNested(dst, TickTimeStartOffset);
  IDDataExtentions::AddAlgorithm(dst, TickActionsList);
  return ok;
}

bool ContiniousMultiTargetTDispatchSData::Serialize(IBinarySerializer& dst) {
  bool ok = MultiTargetTDispatchSData::Serialize(dst);
  dst.Add(LiveByTrajectory);
  ok &= AddNested(dst, LifeTime);
  ok &= AddNested(dst, TickTime);
  ok &= AddNested(dst, TickTimeStartOffset);
  IDDataExtentions::AddAlgorithm(dst, TickActionsList);
  IDDataExtentions::AddAlgorithm(dst, TargetLostActionsList);
  dst.Add(UseReEnterTargets);
  dst.Add(LostTargetsOnTerminate);
  dst.Add(TickOnlyForTargets);
  return ok;
}

bool FDispatchSData::Serialize(IBinarySerializer& dst) {
  const bool ok = FatAlgorithmSData::Serialize(dst);
  dst.Add(TargetDData);
  IDDataExtentions::AddAlgorithm(dst, Predicate);
  IDDataExtentions::AddAlgorithm(dst, ActionList);
  return ok;
}

// --- Record kinds ---------------------------------------------------------------------------

void RegisterDispatchStaticDataTypes(StaticDataTypes& table) {
  // The record kinds are the numbers in braces, a numbering apart from the first argument: 17
  // leads this row, yet kind 17 is the tick action set two rows down.
  table.Add<FDispatchMacroactionSData>(17, {13});
  table.Add<TDispatchMacroactionSData>(19, {16});
  table.Add<TDispatchTickMacroactionSData>(20, {17});
  table.Add<FDispatchSData>(46, {27});
  table.Add<ContiniousFixedTargetTDispatchSData>(111, {143});
  table.Add<ContiniousMultiTargetTDispatchSData>(112, {144});
  table.Add<InstantaneousFixedTargetTDispatchSData>(115, {145});
  table.Add<InstantaneousMultiTargetTDispatchSData>(114, {146});
  table.Add<SkillShotTDispatchSData>(118, {147});
  table.Add<TargetChaseTDispatchSData>(119, {148});
  table.Add<TDispatchSData>(120, {149});
}

}  // namespace Shared::Battle::Common

/*
 * Lays out the ability records field by field for a serializer that both reads and writes, so the
 * order of the calls is the file format in both directions. Each Serialize runs a base's part
 * first and then adds its own fields; the basic and passive kinds use the common ability layout
 * unchanged. The register function ties the concrete classes to their data tables and type ids.
 */
#include "battle/common/abilitydata/AbilityRecords.h"

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "battle/common/data/IDDataExtensions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IDDataExtentions;
using Serializer::Extensions::IdTypesExtensions;
using StorageForms::AddNested;

// The &= does not short-circuit: after a nested value fails, the later fields are still passed to
// the serializer, and only the final result tells of it.
bool AbilitySData::Serialize(IBinarySerializer& dst) {
  bool ok = FatAlgorithmSData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, ActionList);
  ok &= dst.Add(Constants);
  ok &= dst.Add(Variables);
  ok &= dst.Add(FunctionParams);
  ok &= dst.Add(Functions);
  ok &= AddNested(dst, IsChanneling);
  ok &= AddNested(dst, CanMove);
  ok &= AddNested(dst, CanRotate);
  ok &= AddNested(dst, RotateToTarget);
  ok &= AddNested(dst, CoolDown);
  IdTypesExtensions::AddId(dst, CoolDownFuncId);
  dst.Add(CastAnimation);
  ok &= AddNested(dst, CastDuration);
  ok &= AddNested(dst, LifeTime);
  IDDataExtentions::AddAlgorithm(dst, ResourceActions);
  IDDataExtentions::AddAlgorithm(dst, CanStartPredicate);
  IDDataExtentions::AddAlgorithm(dst, Triggers);
  dst.Add(Flags);
  EnumTypesExtensions::AddEnumByte(dst, CastAnchor);
  ok &= AddNested(dst, Range);
  return ok;
}

void AbilitySData::Dispose() {
  // The array may be absent and may hold null entries, so both are tested before a formula is
  // released.
  if (Functions) {
    for (std::unique_ptr<CompiledFunctionData>& function : *Functions) {
      if (function) function->ReleaseData();
    }
  }
  FatAlgorithmSData::Dispose();
}

bool SkillShotAbilitySData::Serialize(IBinarySerializer& dst) {
  bool ok = AbilitySData::Serialize(dst);
  ok &= AddNested(dst, FixTargetByAim);
  return ok;
}

// Begins at StaticData rather than ActionSetSData and adds Actions itself, so a field added to
// ActionSetSData::Serialize does not reach this record unless it is added here too.
bool AbilityMacroactionSData::Serialize(IBinarySerializer& dst) {
  bool ok = StaticData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, Actions);
  ok &= AddNested(dst, RunCount);
  IDDataExtentions::AddAlgorithm(dst, Predicate);
  ok &= AddNested(dst, StartOffset);
  ok &= AddNested(dst, Period);
  ok &= AddNested(dst, ConsumeSlotCastCount);
  return ok;
}

// The record kinds of this family: class, data table, type ids.
void RegisterAbilityStaticDataTypes(StaticDataTypes& table) {
  using K = AbilityKind;
  table.Add<BasicRangeAbilitySData>(12, {KindId(K::BasicRangeAttack), KindId(K::PassiveAbility)});
  table.Add<SkillShotAbilitySData>(13, {KindId(K::SkillShotAbility)});
  table.Add<AbilityMacroactionSData>(15, {KindId(K::AbilityMacroaction)});
}

}  // namespace Shared::Battle::Common

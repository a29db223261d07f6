/*
 * Defines the stored layout of fat algorithms, actions, resource actions and event triggers as
 * chains of Serialize calls, in which a class runs its parent's part and then adds its own fields.
 * The same calls serve reading and writing, so a field inserted in a base class shifts the bytes
 * of every class below it. The register function maps the concrete classes to data tables and type
 * ids, with several kinds sharing a class where their fields are the same.
 */
#include "battle/common/abilitydata/AlgorithmRecords.h"

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "battle/common/data/IDDataExtensions.h"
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

bool SlotSData::Serialize(IBinarySerializer& dst) {
  dst.Add(Name);
  IDDataExtentions::AddAlgorithm(dst, OnAction);
  return true;
}

// Triggers and abilities both start with these fields, so a change here moves their data as well.
// Only StaticData and CustomSlots can make this return false.
bool FatAlgorithmSData::Serialize(IBinarySerializer& dst) {
  bool ok = StaticData::Serialize(dst);
  dst.Add(NameId);
  IdTypesExtensions::AddId(dst, FatId);
  IDDataExtentions::AddAlgorithm(dst, OnStartAction);
  IDDataExtentions::AddAlgorithm(dst, OnDoneAction);
  IDDataExtentions::AddAlgorithm(dst, OnFailAction);
  IDDataExtentions::AddAlgorithm(dst, OnCancelAction);
  IDDataExtentions::AddAlgorithm(dst, OnFinishAction);
  ok &= dst.Add(CustomSlots);
  return ok;
}

bool FatAlgorithmContextSData::Serialize(IBinarySerializer& dst) {
  bool ok = StaticData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, ContextDDataProvidersParentContext);
  IDDataExtentions::AddAlgorithm(dst, ContextDDataProvidersCurrentContext);
  return ok;
}

bool ActionSData::Serialize(IBinarySerializer& dst) {
  bool ok = StaticData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, Predicate);
  return ok;
}

bool ActionSetSData::Serialize(IBinarySerializer& dst) {
  bool ok = StaticData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, Actions);
  return ok;
}

bool CreateFatAlgorithmSData::Serialize(IBinarySerializer& dst) {
  bool ok = ActionSData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, FatAlgorithm);
  IDDataExtentions::AddAlgorithm(dst, FatAlgorithmContext);
  return ok;
}

bool CancelFatAlgorithmSData::Serialize(IBinarySerializer& dst) {
  bool ok = ActionSData::Serialize(dst);
  IdTypesExtensions::AddId(dst, FatId);
  dst.Add(SelfCancel);
  return ok;
}

bool LogMessageSData::Serialize(IBinarySerializer& dst) {
  bool ok = ActionSData::Serialize(dst);
  dst.Add(MessageString);
  EnumTypesExtensions::AddEnumByte(dst, Level);
  return ok;
}

// The first entry supplies the default. Given effect 7 for no skin, 9 for "ice" and Invalid for
// "fire", the call returns 9 for "ice", and 7 for "fire" and for an unlisted skin. A null first
// entry leaves the default Invalid, yet the later ones are still searched.
ResourceID ResourceActionSData::GetSkinnedResourceId(const std::optional<std::string>& skinName) const {
  if (!Resources || Resources->empty()) return ResourceID::Invalid;
  const SkinnedResource* first = Resources->front().get();
  const ResourceID fallback = first ? first->EffectId : ResourceID::Invalid;
  for (const std::unique_ptr<SkinnedResource>& resource : *Resources) {
    // Two optionals are equal when both are empty, so a call without a skin matches an entry
    // without one; an absent name and an empty text are different.
    if (resource && resource->SkinName == skinName) {
      // The first entry of that name settles the result: a second entry of the same name is not
      // tried, even when this one is Invalid.
      return resource->EffectId.IsValid() ? resource->EffectId : fallback;
    }
  }
  return fallback;
}

bool ResourceActionSData::Serialize(IBinarySerializer& dst) {
  bool ok = ActionSData::Serialize(dst);
  ok &= AddNested(dst, IsEnabled);
  ok &= AddNested(dst, Offset);
  ok &= dst.Add(Resources);
  dst.Add(LinkName);
  return ok;
}

bool LifetimeControlledResourceActionSData::Serialize(IBinarySerializer& dst) {
  bool ok = ResourceActionSData::Serialize(dst);
  TimeExtensions::AddDeltaTime(dst, LifeTime);
  dst.Add(LifeByParent);
  return ok;
}

// Full order of an fx record: StaticData, Predicate, IsEnabled, Offset, Resources, LinkName,
// LifeTime, LifeByParent, then the two fields here.
bool FxActionSData::Serialize(IBinarySerializer& dst) {
  bool ok = LifetimeControlledResourceActionSData::Serialize(dst);
  dst.Add(CreateByParentCount);
  dst.Add(ForceReuse);
  return ok;
}

bool TriggerSData::Serialize(IBinarySerializer& dst) {
  bool ok = FatAlgorithmSData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, Predicate);
  IDDataExtentions::AddAlgorithm(dst, Actions);
  return ok;
}

void BaseEventTriggerSData::AddFlag(IBinarySerializer& dst, TriggerCheckFlag& flag) {
  EnumTypesExtensions::AddEnumByte(dst, flag);
}

void BaseEventTriggerSData::AddAntagonism(IBinarySerializer& dst, TriggerCheckAntagonism& antagonism) {
  EnumTypesExtensions::AddEnumByte(dst, antagonism);
}

void BaseEventTriggerSData::AddUnitClass(IBinarySerializer& dst, UnitClassType& classType) {
  // Only 16 bits of the class are kept, yet 32 are passed on. Going through uint16_t prevents sign
  // extension: a class of -1 is written as 65535, not as 0xFFFFFFFF.
  int32_t raw = int32_t(uint16_t(classType));
  dst.Add(raw);
  // Only a reader changes the field. The mask drops the upper half and the cast through int16_t
  // brings the sign back: 65535 becomes -1, and 0x00010002 becomes 2.
  if (dst.isReader()) classType = UnitClassType(int16_t(uint16_t(uint32_t(raw) & 0xFFFFu)));
}

void BaseEventTriggerSData::AddSummonOwnershipFlag(IBinarySerializer& dst, TriggerSummonOwnershipFlag& flag) {
  EnumTypesExtensions::AddEnumByte(dst, flag);
}

// Fields are grouped by kind of check, not by the pair of units compared.
bool BaseEventTriggerSData::Serialize(IBinarySerializer& dst) {
  bool ok = TriggerSData::Serialize(dst);
  AddFlag(dst, AffectorIsCaster);
  AddFlag(dst, TargetIsCaster);
  AddFlag(dst, AffectorIsTarget);
  AddAntagonism(dst, AffectorToCasterAntagonism);
  AddAntagonism(dst, TargetToCasterAntagonism);
  AddAntagonism(dst, AffectorToTargetAntagonism);
  AddUnitClass(dst, CasterClassType);
  AddUnitClass(dst, AffectorClassType);
  AddUnitClass(dst, TargetClassType);
  AddSummonOwnershipFlag(dst, Affector_vs_Caster_Ownership);
  AddSummonOwnershipFlag(dst, Target_vs_Caster_Ownership);
  AddSummonOwnershipFlag(dst, Affector_vs_Target_Ownership);
  return ok;
}

// An absent list and an empty one both give false; a caller that treats no list as no restriction
// must test the optional before calling.
bool LogicEventTriggerSData::HasName(const std::optional<std::vector<uint16_t>>& nameIds, uint16_t nameId) {
  if (!nameIds) return false;
  for (uint16_t id : *nameIds) {
    if (id == nameId) return true;
  }
  return false;
}

// Nothing added here enters the result, so a false still comes from StaticData or CustomSlots at
// the bottom of the chain.
bool LogicEventTriggerSData::Serialize(IBinarySerializer& dst) {
  bool ok = BaseEventTriggerSData::Serialize(dst);
  AddFlag(dst, AbilityIsAttack);
  AddFlag(dst, AbilityIsLastInCombo);
  AddFlag(dst, AbilityIsPassive);
  dst.Add(AbilityNames);
  dst.Add(StatusNames);
  IdSByteTypesExtensions::AddId(dst, SlotTypeIds);
  EnumTypesExtensions::AddEnumByte(dst, SlotType);
  dst.Add(StatusTags);
  return ok;
}

bool ChangeHPTriggerSData::Serialize(IBinarySerializer& dst) {
  bool ok = LogicEventTriggerSData::Serialize(dst);
  EnumTypesExtensions::AddEnumByte(dst, ChangeMode);
  EnumTypesExtensions::AddEnumByte(dst, ChangeType);
  AddFlag(dst, IsDamage);
  AddFlag(dst, IsCritical);
  AddFlag(dst, IsAbsorbByShield);
  dst.Add(CatchZero);
  return ok;
}

// The record kinds of this family: class, data table, type ids.
void RegisterAlgorithmStaticDataTypes(StaticDataTypes& table) {
  using K = AlgorithmKind;
  table.Add<CancelFatAlgorithmSData>(21, {KindId(K::CancelFatAlgorithm)});
  // The four create kinds store the same predicate, algorithm and context ids, so one class and
  // one table serve them all.
  table.Add<CreateFatAlgorithmSData>(22, {KindId(K::CreateFDispatch), KindId(K::CreateStatus),
                                          KindId(K::CreateTDispatch), KindId(K::CreateTrigger)});
  table.Add<LogMessageSData>(24, {KindId(K::LogMessage)});
  table.Add<ActionSetSData>(16, {KindId(K::SimpleActionSet), KindId(K::TriggerMacroaction),
                                 KindId(K::DispatchResourceMacroaction), KindId(K::UnitResourceMacroaction)});
  table.Add<LifetimeControlledResourceActionSData>(27, {KindId(K::ButtonsLockEffectAction),
                                                        KindId(K::CameraEffectAction),
                                                        KindId(K::MaterialResourceAction),
                                                        KindId(K::StatusResourceAction)});
  table.Add<ResourceActionSData>(28, {KindId(K::DispatchResourceAction)});
  table.Add<FxActionSData>(26, {KindId(K::FxResourceAction)});
  table.Add<FatAlgorithmContextSData>(44, {KindId(K::FatAlgorithmContext)});
  table.Add<LogicEventTriggerSData>(123, {KindId(K::AbilitySlotActivateTrigger), KindId(K::ApplyStatusTrigger),
                                          KindId(K::CastAbilityTrigger), KindId(K::KillingTrigger),
                                          KindId(K::LethalDamageTrigger)});
  table.Add<ChangeHPTriggerSData>(122, {KindId(K::ChangeHPTrigger)});
  // This class is the base of the two trigger classes registered above and also a record of its
  // own, for triggers that need no ability, status or health fields.
  table.Add<BaseEventTriggerSData>(121, {KindId(K::LevelUpTrigger), KindId(K::ActiveHeroChangeTrigger)});
}

}  // namespace Shared::Battle::Common

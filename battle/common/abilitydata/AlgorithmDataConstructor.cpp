/*
 * Reads the ability list and the list of record ids, then answers lookups of an ability by id,
 * name id or name. The constructor builds the index once. Each getter for a single ability goes
 * through a private Find method, which gives null while the data is not inited, and turns that
 * null into its own not-found answer.
 */
#include "battle/common/abilitydata/AlgorithmDataConstructor.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::IDDataExtentions;

bool AlgorithmIdsPair::Serialize(IBinarySerializer& dst) {
  IDDataExtentions::AddAlgorithm(dst, First);
  IDDataExtentions::AddAlgorithm(dst, Second);
  return true;
}

bool AbilityAlgorithmRecord::Serialize(IBinarySerializer& dst) {
  dst.Add(Id);
  dst.Add(Flags);
  dst.Add(NameId);
  dst.Add(Name);
  IDDataExtentions::AddAlgorithm(dst, AlgId);
  IDDataExtentions::AddAlgorithm(dst, ContextId);
  return true;
}

// Only the ability list decides the result; the id list is added after it either way.
bool AlgorythmsDataDesc::Serialize(IBinarySerializer& dst) {
  const bool ok = dst.Add(Abilities);
  IDDataExtentions::AddAlgorithm(dst, AllAlgorithmsData);
  return ok;
}

AlgorythmDataConstructor::AlgorythmDataConstructor(Shared::ByteArray* data) : CommonDataConstructor(data, false) {
  if (!IsInited() || !Data().Abilities) return;
  // The index keeps pointers into this vector, so it must not grow, shrink or be replaced
  // afterwards. A record dropped for a repeated name is missing from every lookup: with id 5 named
  // "a" and then id 6 named "a", id 6 finds nothing.
  mAbilities.Build(*Data().Abilities);
}

const AbilityAlgorithmRecord* AlgorythmDataConstructor::FindAbilityById(int32_t id) const {
  return IsInited() ? mAbilities.FindById(id) : nullptr;
}
const AbilityAlgorithmRecord* AlgorythmDataConstructor::FindAbilityByNameId(uint16_t nameId) const {
  return IsInited() ? mAbilities.FindByNameId(nameId) : nullptr;
}
const AbilityAlgorithmRecord* AlgorythmDataConstructor::FindAbilityByName(std::string_view name) const {
  return IsInited() ? mAbilities.FindByName(name) : nullptr;
}

bool AlgorythmDataConstructor::GetAbilityAlgorithmId(int32_t id, AlgorithmID& abilityId,
                                                     AlgorithmID& abilityContexId) const {
  abilityId = AlgorithmID::Invalid;
  abilityContexId = AlgorithmID::Invalid;
  const AbilityAlgorithmRecord* record = FindAbilityById(id);
  if (!record) return false;
  abilityId = record->AlgId;
  abilityContexId = record->ContextId;
  return true;
}

int32_t AlgorythmDataConstructor::GetAbilityId(std::string_view name) const {
  const AbilityAlgorithmRecord* record = FindAbilityByName(name);
  return record ? record->Id : -1;
}
int32_t AlgorythmDataConstructor::GetAbilityId(uint16_t nameId) const {
  const AbilityAlgorithmRecord* record = FindAbilityByNameId(nameId);
  return record ? record->Id : -1;
}
std::string AlgorythmDataConstructor::GetAbilityName(int32_t id) const {
  const AbilityAlgorithmRecord* record = FindAbilityById(id);
  // A known ability stored without a name gives the empty text too, so the result does not tell it
  // from an unknown id.
  return record && record->Name ? *record->Name : std::string();
}
bool AlgorythmDataConstructor::GetAbilityFlags(int32_t id, uint32_t& flags) const {
  flags = 0;
  const AbilityAlgorithmRecord* record = FindAbilityById(id);
  if (!record) return false;
  flags = record->Flags;
  return true;
}

const std::optional<std::vector<AlgorithmID>>& AlgorythmDataConstructor::AllAlgorithms() const {
  // Static because the method returns a reference, which must outlive the call.
  static const std::optional<std::vector<AlgorithmID>> none;
  return IsInited() ? Data().AllAlgorithmsData : none;
}

}  // namespace Shared::Battle::Common

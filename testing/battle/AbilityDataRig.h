#pragma once

// Test support of the ability data files: rune sets, rune values built in
// code, and "resources.bytes" and "algorithms.bytes" files written with the
// project's blob writer through the records' own Serialize. Shared by the tests, the fuzz seeds
// and the benchmarks; no test framework here.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/AlgorithmDataConstructor.h"
#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/abilitydata/RuneValues.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobWriter.h"

namespace Testing::AbilityData {

using namespace Shared::Battle::Common;

// The runes of a unit: those listed are active.
class FakeRunes : public virtual Shared::Battle::IActiveRunes {
 public:
  FakeRunes() = default;
  FakeRunes(std::initializer_list<int32_t> active) : mActive(active) {}
  bool IsRuneEnabled(int32_t runeId) const override {
    ++mAsked;
    return mActive.contains(runeId);
  }
  void Enable(int32_t runeId) { mActive.insert(runeId); }
  int32_t Asked() const { return mAsked; }

 private:
  std::set<int32_t> mActive;
  mutable int32_t mAsked = 0;
};

// A rune value of record type R: base values, then (rune, value) influences.
template <class R>
std::unique_ptr<R> Rune(std::vector<typename R::ValueType> baseValues,
                        std::vector<std::pair<uint8_t, typename R::ValueType>> influences = {},
                        RuneParameterFunction function = RuneParameterFunction::Sum, bool replace = false) {
  auto rune = std::make_unique<R>();
  rune->SetBaseValue(std::move(baseValues));
  if (!influences.empty()) {
    rune->RuneInfluenceIds.emplace();
    rune->RuneInfluenceValues.emplace();
    for (auto& [id, value] : influences) {
      rune->RuneInfluenceIds->push_back(id);
      rune->RuneInfluenceValues->push_back(value);
    }
    rune->Function = function;
    rune->Replace = replace;
  }
  return rune;
}

// A record's bytes as its own Serialize writes them.
template <class T>
std::vector<uint8_t> RecordBytes(T& record) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  record.Serialize(writer);
  return writer.ToArray();
}

// "resources.bytes": records by resource type, the ability table, the name
// tables and the list of every record.
class ResourcesFile {
 public:
  ResourcesDataDesc Container;

  // The record under resource type `typeId`; its id.
  template <class T>
  ResourceID Add(int32_t typeId, T& record) {
    const ResourceID id(typeId, mWriter.AddRecord(typeId, record));
    if (!Container.AllResources) Container.AllResources.emplace();
    Container.AllResources->push_back(id);
    return id;
  }
  // Raw bytes as a record (a damaged one, say), not listed in AllResources.
  ResourceID AddBytes(int32_t typeId, std::vector<uint8_t> bytes) {
    return ResourceID(typeId, mWriter.AddRecordBytes(typeId, std::move(bytes)));
  }
  AbilityResourceRecord& AddAbility(int32_t id, uint16_t nameId, std::optional<std::string> name, ResourceID resId) {
    if (!Container.Abilities) Container.Abilities.emplace();
    AbilityResourceRecord record;
    record.Id = id;
    record.NameId = nameId;
    record.Name = std::move(name);
    record.ResId = resId;
    Container.Abilities->push_back(std::move(record));
    return Container.Abilities->back();
  }
  void AddName(uint16_t id, std::string name) {
    if (!Container.Names) Container.Names.emplace();
    Container.Names->push_back(ResourceNameRecord{id, std::move(name)});
  }
  void AddAnimation(uint8_t id, std::string name) {
    if (!Container.AnimNames) Container.AnimNames.emplace();
    Container.AnimNames->push_back(AnimationNameRecord{id, std::move(name)});
  }

  std::vector<uint8_t> Bytes(bool deflate = false) { return mWriter.Write<ResourcesDataDesc>(Container, deflate); }

 private:
  Serializer::BlobWriter mWriter;
};

// "algorithms.bytes": logic records by data table, the ability table and
// the list of every record.
class AlgorithmsFile {
 public:
  AlgorythmsDataDesc Container;

  // The record under data table `dataTypeId`, listed as (typeId, n); its id.
  template <class T>
  AlgorithmID Add(int32_t typeId, int32_t dataTypeId, T& record) {
    const AlgorithmID id(typeId, mWriter.AddRecord(dataTypeId, record));
    List(id);
    return id;
  }
  // Raw bytes as record n of a data table (a damaged one, say), not listed.
  int32_t AddBytes(int32_t dataTypeId, std::vector<uint8_t> bytes) {
    return mWriter.AddRecordBytes(dataTypeId, std::move(bytes));
  }
  // One more name for a stored record (another type id of its table).
  void List(AlgorithmID id) {
    if (!Container.AllAlgorithmsData) Container.AllAlgorithmsData.emplace();
    Container.AllAlgorithmsData->push_back(id);
  }
  AbilityAlgorithmRecord& AddAbility(int32_t id, uint16_t nameId, std::optional<std::string> name, AlgorithmID algId,
                                     AlgorithmID contextId = AlgorithmID::Invalid, uint32_t flags = 0) {
    if (!Container.Abilities) Container.Abilities.emplace();
    AbilityAlgorithmRecord record;
    record.Id = id;
    record.Flags = flags;
    record.NameId = nameId;
    record.Name = std::move(name);
    record.AlgId = algId;
    record.ContextId = contextId;
    Container.Abilities->push_back(std::move(record));
    return Container.Abilities->back();
  }

  std::vector<uint8_t> Bytes(bool deflate = false) { return mWriter.Write<AlgorythmsDataDesc>(Container, deflate); }

 private:
  Serializer::BlobWriter mWriter;
};

}  // namespace Testing::AbilityData

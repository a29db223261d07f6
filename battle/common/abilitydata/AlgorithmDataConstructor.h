#pragma once

// "algorithms.bytes": its container (the ability records and the list of
// every logic record), the constructor that opens it and indexes the
// abilities, and the provider that hands the file's bytes to each thread's
// static data factory.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/abilitydata/AbilityIndex.h"
#include "battle/common/data/AlgorithmID.h"
#include "serializer/tools/DataConstructor.h"

namespace Shared::Battle::Common {

// Two ids of logic records, compact.
class AlgorithmIdsPair final : public Serializer::IDataStruct {
 public:
  AlgorithmID First = AlgorithmID::Invalid;
  AlgorithmID Second = AlgorithmID::Invalid;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// One per ability; the id is the key the resources file's record shares.
struct AbilityAlgorithmRecord {
  int32_t Id = 0;
  // Bit numbers as in AbilityFlags.
  uint32_t Flags = 0;
  uint16_t NameId = 0;
  std::optional<std::string> Name;
  // The root algorithm and its context record, compact.
  AlgorithmID AlgId;
  AlgorithmID ContextId;
  bool Serialize(Serializer::IBinarySerializer& dst);
};

struct AlgorythmsDataDesc {
  std::optional<std::vector<AbilityAlgorithmRecord>> Abilities;
  // Every record of the file, compact.
  std::optional<std::vector<AlgorithmID>> AllAlgorithmsData;
  bool Serialize(Serializer::IBinarySerializer& dst);
};

class AlgorythmDataConstructor final
    : public Serializer::CommonDataConstructor<AlgorythmsDataDesc, Serializer::TrivialFactory> {
 public:
  // Takes over the reference of `data` (null: no data). A failure of the
  // bytes raises, as the blob constructor does.
  explicit AlgorythmDataConstructor(Shared::ByteArray* data);

  // Both ids Invalid and false for an unknown ability.
  bool GetAbilityAlgorithmId(int32_t id, AlgorithmID& abilityId, AlgorithmID& abilityContexId) const;
  // -1 when not found (the empty name and name id 0 included).
  int32_t GetAbilityId(std::string_view name) const;
  int32_t GetAbilityId(uint16_t nameId) const;
  // The empty text for an unknown id.
  std::string GetAbilityName(int32_t id) const;
  // 0 and false for an unknown id.
  bool GetAbilityFlags(int32_t id, uint32_t& flags) const;
  // Every record id of the file; none when it did not open.
  const std::optional<std::vector<AlgorithmID>>& AllAlgorithms() const;

 private:
  const AbilityAlgorithmRecord* FindAbilityById(int32_t id) const;
  const AbilityAlgorithmRecord* FindAbilityByNameId(uint16_t nameId) const;
  const AbilityAlgorithmRecord* FindAbilityByName(std::string_view name) const;

  AbilityIndex<AbilityAlgorithmRecord> mAbilities;
};

// The bytes of "algorithms.bytes" as loaded. The loader installs one
// provider per load of the game data; every thread's factory takes its own
// copy of the bytes from it.
class BlobDataProvider {
 public:
  BlobDataProvider() = default;
  explicit BlobDataProvider(std::vector<uint8_t> blobData) { Init(std::move(blobData)); }
  virtual ~BlobDataProvider() = default;
  BlobDataProvider(const BlobDataProvider&) = delete;
  BlobDataProvider& operator=(const BlobDataProvider&) = delete;

  // Marks the provider valid and keeps the bytes.
  void Init(std::vector<uint8_t> blobData) {
    mBlobData = std::move(blobData);
    mIsValid = true;
  }
  bool IsValid() const { return mIsValid; }
  // A copy of the bytes, the caller's own (empty before Init).
  std::vector<uint8_t> GetData() const { return mBlobData; }
  // The bytes without a copy.
  const std::vector<uint8_t>& Data() const { return mBlobData; }

 private:
  bool mIsValid = false;
  std::vector<uint8_t> mBlobData;
};

}  // namespace Shared::Battle::Common

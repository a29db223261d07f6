#pragma once

// The identity of a logic record of the algorithms data file: its algorithm
// type id (1 to 160, which selects the record class and the data table that
// holds it) and its number in that table, from 1. Two encodings: the model
// form (two Int32) and the compact form of the data files (UInt8 type id,
// UInt16 data id, IDDataExtentions).

#include <cstdint>
#include <functional>
#include <string>

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {

class AlgorithmID {
 public:
  static const AlgorithmID Invalid;

  constexpr AlgorithmID() = default;
  constexpr AlgorithmID(int32_t typeId, int32_t sDataId) : mTypeId(typeId), mSDataId(sDataId) {}

  static constexpr AlgorithmID FromRawData(int32_t typeId, int32_t dataId) { return AlgorithmID(typeId, dataId); }

  constexpr int32_t TypeId() const { return mTypeId; }
  constexpr int32_t DataId() const { return mSDataId; }
  // Both parts non-zero.
  constexpr bool IsValid() const { return mTypeId != 0 && mSDataId != 0; }

  constexpr bool Equals(const AlgorithmID& other) const { return mTypeId == other.mTypeId && mSDataId == other.mSDataId; }
  int32_t GetHashCode() const { return mTypeId ^ mSDataId; }
  // "{0}:{1}"
  std::string ToString() const;

  // The model form: Int32 type id, Int32 data id.
  bool Serialize(Serializer::IBinarySerializer& dst);

  friend constexpr bool operator==(const AlgorithmID& a, const AlgorithmID& b) { return a.Equals(b); }
  friend constexpr bool operator!=(const AlgorithmID& a, const AlgorithmID& b) { return !a.Equals(b); }

 private:
  int32_t mTypeId = 0;
  int32_t mSDataId = 0;
};

inline constexpr AlgorithmID AlgorithmID::Invalid{};

}  // namespace Shared::Battle::Common

template <>
struct std::hash<Shared::Battle::Common::AlgorithmID> {
  size_t operator()(const Shared::Battle::Common::AlgorithmID& id) const noexcept {
    // Both halves, so that ids of one type spread over a table.
    return std::hash<uint64_t>{}((uint64_t(uint32_t(id.TypeId())) << 32) | uint32_t(id.DataId()));
  }
};

#include "battle/common/data/IDDataExtensions.h"

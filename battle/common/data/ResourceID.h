#pragma once

// The identity of a presentation record of the resources data file: its
// resource type id (the data stream of the file) and its number in that
// stream, from 1. Two encodings: the model form (two Int32) and the compact
// form of the data files and change events (one UInt16, the type id in the
// top 5 bits, IDDataExtentions).

#include <cstdint>
#include <functional>
#include <string>


namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {

class ResourceID {
 public:
  static const ResourceID Invalid;

  constexpr ResourceID() = default;
  constexpr ResourceID(int32_t typeId, int32_t resDataId) : mTypeId(typeId), mResDataId(resDataId) {}

  static constexpr ResourceID FromRawData(int32_t typeId, int32_t dataId) { return ResourceID(typeId, dataId); }

  constexpr int32_t TypeId() const { return mTypeId; }
  constexpr int32_t ResDataId() const { return mResDataId; }
  // Both parts non-zero.
  constexpr bool IsValid() const { return mTypeId != 0 && mResDataId != 0; }

  constexpr bool Equals(const ResourceID& other) const { return mTypeId == other.mTypeId && mResDataId == other.mResDataId; }
  int32_t GetHashCode() const { return mTypeId ^ mResDataId; }
  // "{0}:{1}"
  std::string ToString() const;

  // The model form: Int32 type id, Int32 data id.
  bool Serialize(Serializer::IBinarySerializer& dst);

  friend constexpr bool operator==(const ResourceID& a, const ResourceID& b) { return a.Equals(b); }
  friend constexpr bool operator!=(const ResourceID& a, const ResourceID& b) { return !a.Equals(b); }

 private:
  int32_t mTypeId = 0;
  int32_t mResDataId = 0;
};

inline constexpr ResourceID ResourceID::Invalid{};

}  // namespace Shared::Battle::Common

template <>
struct std::hash<Shared::Battle::Common::ResourceID> {
  size_t operator()(const Shared::Battle::Common::ResourceID& id) const noexcept {
    return static_cast<uint32_t>(id.GetHashCode());
  }
};

#include "battle/common/data/IDDataExtensions.h"

#pragma once

// Compact ids inside the data files and wherever a record adds an id
// through them: a logic record's AlgorithmID in 3 bytes, a presentation
// record's ResourceID in 2.

#include <optional>
#include <vector>

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {
class AlgorithmID;
class ResourceID;
}  // namespace Shared::Battle::Common

namespace Serializer::Extensions {

class IDDataExtentions {
 public:
  // UInt8 type id, then UInt16 data id. The writer asserts type id <= 255
  // and data id < 65536 and keeps the low bits.
  static void AddAlgorithm(IBinarySerializer& serializer, Shared::Battle::Common::AlgorithmID& algorithmId);
  // The array prefix (null allowed), then each id compact. A serializer
  // that is neither a data reader nor a data writer raises
  // Shared::InvalidCastException.
  static void AddAlgorithm(IBinarySerializer& serializer,
                           std::optional<std::vector<Shared::Battle::Common::AlgorithmID>>& algorithmIds);

  // One UInt16: type id << 11 | data id. The writer asserts type id <= 31
  // and data id < 2048 and keeps the low bits.
  static void AddResource(IBinarySerializer& serializer, Shared::Battle::Common::ResourceID& resourceId);
  // The array form, as for algorithm ids.
  static void AddResource(IBinarySerializer& serializer,
                          std::optional<std::vector<Shared::Battle::Common::ResourceID>>& resourceIds);

 private:
  static Shared::Battle::Common::AlgorithmID ReadAlgorithmId(IBinarySerializer& serializer);
  static void WriteAlgorithmId(IBinarySerializer& serializer, const Shared::Battle::Common::AlgorithmID& algorithmId);
  static Shared::Battle::Common::ResourceID ReadResourceId(IBinarySerializer& serializer);
  static void WriteResourceId(IBinarySerializer& serializer, const Shared::Battle::Common::ResourceID& resourceId);
};

}  // namespace Serializer::Extensions

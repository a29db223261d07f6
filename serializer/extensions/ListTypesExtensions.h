#pragma once

// Growable lists of integers: one array of that integer type. A null array
// in the stream reads back as an empty list.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "serializer/binary/IBinarySerializer.h"

namespace Serializer::Extensions {

class ListTypesExtensions {
 public:
  template <class T>
    requires(std::is_same_v<T, int64_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>)
  static void AddList(IBinarySerializer& serializer, std::vector<T>& value) {
    serializer.Add(value);
  }
};

}  // namespace Serializer::Extensions

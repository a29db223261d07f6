#pragma once

// Optional values inside models: a bool presence flag, then the value only
// when it is there.

#include <cstdint>
#include <optional>
#include <type_traits>

#include "serializer/binary/IBinarySerializer.h"

namespace Serializer::Extensions {

template <class T>
concept NullablePrimitive = std::is_same_v<T, int32_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, float> ||
                            std::is_same_v<T, int64_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T, bool>;

class NullableTypesExtensions {
 public:
  // int32, int16, float, int64, byte and bool. A reader that meets a false
  // flag empties the field.
  template <NullablePrimitive T>
  static void AddNullable(IBinarySerializer& serializer, std::optional<T>& value) {
    bool flag = value.has_value();
    serializer.Add(flag);
    if (serializer.isReader()) {
      if (!flag) {
        value.reset();
        return;
      }
      T read{};
      serializer.Add(read);
      value = read;
      return;
    }
    if (flag) serializer.Add(*value);
  }

  // An optional value model; the model's own result is passed on.
  template <ValueModel T>
  static bool AddNullable(IBinarySerializer& serializer, std::optional<T>& value) {
    bool flag = value.has_value();
    serializer.Add(flag);
    if (serializer.isReader()) {
      if (!flag) {
        value.reset();
        return true;
      }
      T read{};
      const bool ok = serializer.Add(read);
      value = std::move(read);
      return ok;
    }
    return !flag || serializer.Add(*value);
  }
};

}  // namespace Serializer::Extensions

#pragma once

// The writer's or reader's side of a serializer, for the extensions whose
// arrays need PrepareWriteArray or GetArray: another serializer raises
// Shared::InvalidCastException, as a failed cast would.

#include <optional>
#include <vector>

#include "serializer/binary/IBinarySerializer.h"

namespace Serializer::Extensions {

IDataWriter& AsDataWriter(IBinarySerializer& serializer);
IDataReader& AsDataReader(IBinarySerializer& serializer);

// An array of values of a shared type: the length prefix (null for an
// absent array), then each element through `element`, in index order. On
// reading, a null prefix gives the absent array (or, for a plain vector, the
// empty one).
template <class T, class F>
void AddArrayOf(IBinarySerializer& serializer, std::optional<std::vector<T>>& values, F&& element) {
  if (serializer.isReader()) {
    if (!AsDataReader(serializer).GetArray(values)) return;
    for (T& v : *values) element(v);
    return;
  }
  const std::vector<T>* present = values ? &*values : nullptr;
  if (!AsDataWriter(serializer).PrepareWriteArray(present)) return;
  for (T& v : *values) element(v);
}
template <class T, class F>
void AddArrayOf(IBinarySerializer& serializer, std::vector<T>& values, F&& element) {
  if (serializer.isReader()) {
    if (!AsDataReader(serializer).GetArray(values)) return;
  } else if (!AsDataWriter(serializer).PrepareWriteArray(&values)) {
    return;
  }
  for (T& v : values) element(v);
}

}  // namespace Serializer::Extensions

#pragma once

// Value equality and a content hash for byte arrays; the hash keys the
// per-thread formula cache. Only the array's useful length counts: what lies
// behind it in pooled storage is not its content.

#include <cstddef>
#include <cstdint>

#include "core/bytes/ByteArray.h"

namespace SharedCode::Shared {

class ByteArrayEqualityComparer {
 public:
  bool Equals(const ::Shared::ByteArray* first, const ::Shared::ByteArray* second) const {
    if (first == second) return true;
    if (first == nullptr || second == nullptr) return false;
    return SameBytes(first->Data().data(), static_cast<size_t>(first->Length()), second->Data().data(),
                     static_cast<size_t>(second->Length()));
  }
  int32_t GetHashCode(const ::Shared::ByteArray* array) const { return CalcHashCode(array); }

  // 0 for no array; else 17, then h * 31 + b per byte in wrapping 32-bit
  // arithmetic ([1, 2] gives 16370).
  static int32_t CalcHashCode(const ::Shared::ByteArray* array) {
    if (array == nullptr) return 0;
    return CalcHashCode(array->Data().data(), static_cast<size_t>(array->Length()));
  }
  static int32_t CalcHashCode(const uint8_t* bytes, size_t count) {
    uint32_t h = 17;
    for (size_t i = 0; i < count; ++i) h = h * 31u + bytes[i];
    return static_cast<int32_t>(h);
  }
  static bool SameBytes(const uint8_t* a, size_t aCount, const uint8_t* b, size_t bCount) {
    if (aCount != bCount) return false;
    for (size_t i = 0; i < aCount; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
};

}  // namespace SharedCode::Shared

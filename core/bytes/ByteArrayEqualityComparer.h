#pragma once

// Value equality and a content hash for byte arrays; the hash keys the
// per-thread formula cache. Only the array's useful length counts: what lies
// behind it in pooled storage is not its content.

#include <cstddef>
#include <cstdint>
#include <cstring>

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
    // Four bytes a step (the same wrapping sum, a shorter chain of multiplies).
    constexpr uint32_t k1 = 31u, k2 = k1 * k1, k3 = k2 * k1, k4 = k3 * k1;
    uint32_t h = 17;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      h = h * k4 + bytes[i] * k3 + bytes[i + 1] * k2 + bytes[i + 2] * k1 + bytes[i + 3];
    }
    for (; i < count; ++i) h = h * k1 + bytes[i];
    return static_cast<int32_t>(h);
  }
  static bool SameBytes(const uint8_t* a, size_t aCount, const uint8_t* b, size_t bCount) {
    return aCount == bCount && (aCount == 0 || std::memcmp(a, b, aCount) == 0);
  }
};

}  // namespace SharedCode::Shared

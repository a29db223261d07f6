#pragma once

// Copies a run of elements between two arrays of T. The fixed-size primitive
// types are moved as one block of bytes, every other type element by element
// with its own assignment; the path is fixed per type at compile time.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/diag/Diagnostics.h"

namespace Shared {

template <class T>
class ArrayCopier {
 public:
  // Byte size of one element on the block path; -1 on the element path.
  static constexpr int32_t GetTypeSize() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, uint8_t> || std::is_same_v<U, int8_t>) return 1;
    else if constexpr (std::is_same_v<U, char16_t> || std::is_same_v<U, int16_t> || std::is_same_v<U, uint16_t>) return 2;
    else if constexpr (std::is_same_v<U, int32_t> || std::is_same_v<U, uint32_t> || std::is_same_v<U, float>) return 4;
    else if constexpr (std::is_same_v<U, int64_t> || std::is_same_v<U, uint64_t> || std::is_same_v<U, double>) return 8;
    else return -1;
  }

  static constexpr int32_t TypeSize = GetTypeSize();

  // Copies `length` elements; overlapping ranges of one array are copied as
  // if through a temporary buffer. A negative index or length, or a range
  // past the end of either array, copies nothing and returns false.
  static bool Copy(const T* sourceArray, int32_t sourceLength, int32_t sourceIndex, T* destinationArray,
                   int32_t destinationLength, int32_t destinationIndex, int32_t length) {
    if (!RangeOk(sourceLength, sourceIndex, destinationLength, destinationIndex, length)) return false;
    CopyUnchecked(sourceArray, sourceIndex, destinationArray, destinationIndex, length);
    return true;
  }

  // The same for ranges the caller knows to lie inside both arrays.
  static void CopyUnchecked(const T* sourceArray, int32_t sourceIndex, T* destinationArray, int32_t destinationIndex,
                            int32_t length) {
    if (length <= 0) return;
    const T* src = sourceArray + sourceIndex;
    T* dst = destinationArray + destinationIndex;
    if constexpr (TypeSize >= 0) {
      std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), size_t(length) * size_t(TypeSize));
    } else {
      if (dst == src) return;
      if (dst > src && dst < src + length) {
        std::copy_backward(src, src + length, dst + length);
      } else {
        std::copy(src, src + length, dst);
      }
    }
  }

  // Moves the run instead of copying it, for a source that is dropped
  // afterwards (a growing ring). Same result as Copy for the block types.
  static void MoveUnchecked(T* sourceArray, int32_t sourceIndex, T* destinationArray, int32_t destinationIndex,
                            int32_t length) {
    if constexpr (TypeSize >= 0 || std::is_trivially_copyable_v<T>) {
      CopyUnchecked(sourceArray, sourceIndex, destinationArray, destinationIndex, length);
    } else {
      if (length <= 0) return;
      T* src = sourceArray + sourceIndex;
      T* dst = destinationArray + destinationIndex;
      if (dst == src) return;
      if (dst > src && dst < src + length) {
        std::move_backward(src, src + length, dst + length);
      } else {
        std::move(src, src + length, dst);
      }
    }
  }

 private:
  static bool RangeOk(int32_t sourceLength, int32_t sourceIndex, int32_t destinationLength, int32_t destinationIndex,
                      int32_t length) {
    const bool ok = sourceIndex >= 0 && destinationIndex >= 0 && length >= 0 &&
                    int64_t(sourceIndex) + length <= sourceLength &&
                    int64_t(destinationIndex) + length <= destinationLength;
    DBG::Diagnostics::Assert(ok, "ArrayCopier.Copy: range {0}+{1} -> {2}+{3} outside the arrays ({4}, {5})",
                             sourceIndex, length, destinationIndex, length, sourceLength, destinationLength);
    return ok;
  }
};

}  // namespace Shared

#pragma once

// Per-thread pool of value arrays by exact length: short arrays (below 1024
// elements) of any length, long ones only when their length is a power of
// two. Arrays are never cleared: one from the pool holds what it held when it
// was freed, so callers write every element before reading it. An array
// freed on another thread joins that thread's pool.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/TypeName.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/ExactLengthTable.h"
#include "core/pools/PoolCommon.h"
#include "core/diag/LogFront.h"

namespace Shared::Pool {

template <class TValue>
class ValuesPool final : public ThreadSingleton<ValuesPool<TValue>> {
 public:
  using Array = std::vector<TValue>;

  static constexpr int32_t MaxBytesNumber = ExactLengthTable<Array*>::SmallLengths;  // elements, despite the name
  // The largest length AllocateNoLess can round up (2^30).
  static constexpr int32_t MaxNoLessLength = 1 << 30;

  ValuesPool() = default;
  ValuesPool(const ValuesPool&) = delete;
  ValuesPool& operator=(const ValuesPool&) = delete;
  ~ValuesPool() override {
    mArrays.Drain([](Array* array) { delete array; });
  }

  static ValuesPool& Current() { return CurrentThreadInstance<ValuesPool>::Get(); }

  // An array of exactly `len` elements. A negative length is an index error.
  static Array* Allocate(int32_t len) { return Current().AllocateImpl(len); }

  // An array of exactly src.size() elements holding src's elements in order.
  template <class TList>
  static Array* Allocate(const TList& src) {
    Array* array = Current().AllocateImpl(static_cast<int32_t>(std::size(src)));
    std::copy(std::begin(src), std::end(src), array->begin());
    return array;
  }

  // An array of at least `len` elements: one of exactly `len`, else one of
  // the next power of two. Above 2^30 there is no such power in an int: the
  // request is refused with an error line and the result is null.
  static Array* AllocateNoLess(int32_t len) { return Current().AllocateNoLessImpl(len); }

  // Grows `array` to `newLen` (a null array is allocated); the old elements
  // come first, the old array goes back to the pool.
  static void Reallocate(Array*& array, int32_t newLen) {
    if (array == nullptr) {
      array = Current().AllocateImpl(newLen);
    } else {
      Current().ReallocImpl(array, newLen);
    }
  }

  static void Free(Array*& array) {
    if (array == nullptr) return;
    Current().FreeImpl(array);
    array = nullptr;
  }

  // 1 up to 1, else the smallest power of two not below n; -1 above 2^30,
  // where doubling would overflow.
  static int32_t NextPow2(int32_t n) {
    if (n > MaxNoLessLength) return -1;
    int32_t value = 1;
    while (value < n) value <<= 1;
    return value;
  }

  // Idle arrays of exactly `len` elements (for inspection).
  int32_t IdleCount(int32_t len) const { return mArrays.IdleCount(len); }

 private:
  Array* TryFind(int32_t len) {
    if (len < 0) throw std::out_of_range("Index was outside the bounds of the array.");
    Array* array = nullptr;
    return mArrays.TryTake(len, array) ? array : nullptr;
  }

  Array* AllocateImpl(int32_t len) {
    if (Array* found = TryFind(len)) return found;
    return new Array(static_cast<size_t>(len));
  }

  Array* AllocateNoLessImpl(int32_t len) {
    if (Array* found = TryFind(len)) return found;
    const int32_t n = NextPow2(len);
    if (n < 0) {
      LogFront::e("ValuesPool<{0}>.AllocateNoLess: length {1} is above {2}", TypeName<TValue>(), len, MaxNoLessLength);
      return nullptr;
    }
    if (Array* found = TryFind(n)) return found;
    return new Array(static_cast<size_t>(n));
  }

  void FreeImpl(Array* array) {
    std::vector<Array*>* list = mArrays.ListToKeep(array->size());
    if (list == nullptr) {
      delete array;  // not kept: only power-of-two lengths are reused
      return;
    }
    if (HasSameReference(array, list)) {
      // Idle already: storing it again would give it to two users.
      DBG::Diagnostics::Assert(false, "ValuesPool Warning: array of type {0} freed twice", TypeName<TValue>());
      return;
    }
    list->push_back(array);
  }

  static bool HasSameReference(const Array* array, const std::vector<Array*>* pool) {
    if (pool == nullptr) return false;
    // Newest first: a repeated free is most likely a recent one.
    for (auto it = pool->rbegin(); it != pool->rend(); ++it) {
      if (*it == array) return true;
    }
    return false;
  }

  void ReallocImpl(Array*& array, int32_t newLen) {
    if (static_cast<int64_t>(array->size()) >= newLen) {
      DBG_ASSERT(false);
      return;
    }
    Array* grown = AllocateImpl(newLen);
    std::copy(array->begin(), array->end(), grown->begin());
    FreeImpl(array);
    array = grown;
  }

  ExactLengthTable<Array*> mArrays;
};

}  // namespace Shared::Pool

namespace Shared {
using Pool::ValuesPool;
}

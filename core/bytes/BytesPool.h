#pragma once

// Per-thread pool of raw byte arrays by exact length: arrays shorter than
// 1024 bytes at any length, longer ones only at power-of-two lengths. Arrays
// are handed out and taken back by move; they come back with their old
// contents (only new arrays are zero-filled). Nothing here locks: an array
// freed on a thread joins that thread's pool.

#include <cstdint>
#include <vector>

#include "core/pools/ExactLengthTable.h"
#include "core/threading/ThreadSingleton.h"

namespace Shared {

class BytesPool final : public ThreadSingleton<BytesPool> {
 public:
  BytesPool();

  // Arrays shorter than this count as small.
  const int32_t MaxBytesNumber;

  // Exactly `len` bytes.
  static std::vector<uint8_t> Allocate(int32_t len);
  // At least `len` bytes: an exact free one, else one of NextPow2(len).
  static std::vector<uint8_t> AllocateNoLess(int32_t len);
  // Replaces `array` by an array of exactly `newLen` bytes that starts with
  // the old bytes; the old one goes back to the pool. An empty `array` (the
  // null array) is simply allocated; one that is not shorter than newLen is
  // kept, with an assertion failure.
  static void Reallocate(std::vector<uint8_t>& array, int32_t newLen);
  // Takes the caller's array and leaves it empty. An empty array (also one
  // moved from) is the null array: arrays of no bytes are never pooled. A
  // large array whose length is not a power of two is dropped.
  static void Free(std::vector<uint8_t>& array);

  // Free arrays of exactly `len` bytes in the calling thread's pool.
  static int32_t FreeCount(int32_t len);

 private:
  bool TryFind(int32_t len, std::vector<uint8_t>& array);
  void Put(std::vector<uint8_t>&& array);

  Pool::ExactLengthTable<std::vector<uint8_t>> mArrays;
};

}  // namespace Shared

/*
 * Recycles byte arrays through a per-thread table keyed by exact length. Allocation asks the table
 * first and falls back to a new vector; Free moves a non-empty array to Put, where the table
 * decides whether it is kept. Reallocate combines both around a copy.
 */
#include "core/bytes/BytesPool.h"

#include <algorithm>
#include <utility>

#include "core/BitMath.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/PoolCommon.h"

namespace Shared {

BytesPool::BytesPool() : MaxBytesNumber(Pool::ExactLengthTable<std::vector<uint8_t>>::SmallLengths) {}

bool BytesPool::TryFind(int32_t len, std::vector<uint8_t>& array) { return mArrays.TryTake(len, array); }

// The rvalue reference still names the caller's vector, so the final swap leaves that one empty
// whether the array was kept or dropped.
void BytesPool::Put(std::vector<uint8_t>&& array) {
  if (std::vector<std::vector<uint8_t>>* list = mArrays.ListToKeep(array.size())) list->push_back(std::move(array));
  std::vector<uint8_t>().swap(array);  // a dropped array is freed here
}

std::vector<uint8_t> BytesPool::Allocate(int32_t len) {
  std::vector<uint8_t> array;
  if (CurrentThreadInstance<BytesPool>::Get().TryFind(len, array)) return array;
  return std::vector<uint8_t>(static_cast<size_t>(std::max(len, 0)));
}

std::vector<uint8_t> BytesPool::AllocateNoLess(int32_t len) {
  BytesPool& pool = CurrentThreadInstance<BytesPool>::Get();
  std::vector<uint8_t> array;
  if (pool.TryFind(len, array)) return array;
  // For len 1500 with no free array of that length, n is 2048, a length the pool can keep later.
  const int32_t n = BitMath::NextPow2(static_cast<uint32_t>(std::max(len, 0)));
  if (n > 0 && pool.TryFind(n, array)) return array;
  // Beyond 2^30 there is no power-of-two class: the exact length.
  return std::vector<uint8_t>(static_cast<size_t>(n > 0 ? n : std::max(len, 0)));
}

void BytesPool::Reallocate(std::vector<uint8_t>& array, int32_t newLen) {
  if (array.empty()) {
    array = Allocate(newLen);
    return;
  }
  if (static_cast<int64_t>(array.size()) >= newLen) {
    DBG::Diagnostics::Assert(false, "BytesPool.Reallocate: array of {0} bytes is not shorter than {1}",
                             static_cast<int64_t>(array.size()), newLen);
    return;
  }
  // Bytes past the old length are not cleared: a recycled array still holds earlier contents
  // there. The copy must come before Free, which empties array.
  std::vector<uint8_t> grown = Allocate(newLen);
  std::copy(array.begin(), array.end(), grown.begin());
  Free(array);
  array = std::move(grown);
}

void BytesPool::Free(std::vector<uint8_t>& array) {
  if (array.empty()) {
    std::vector<uint8_t>().swap(array);
    return;
  }
  CurrentThreadInstance<BytesPool>::Get().Put(std::move(array));
}

int32_t BytesPool::FreeCount(int32_t len) {
  return CurrentThreadInstance<BytesPool>::Get().mArrays.IdleCount(len);
}

}  // namespace Shared

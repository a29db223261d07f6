#include "core/bytes/BytesPool.h"

#include <algorithm>
#include <utility>

#include "core/BitMath.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/PoolCommon.h"

namespace Shared {

namespace {
bool IsPow2(size_t n) { return n != 0 && (n & (n - 1)) == 0; }
}  // namespace

BytesPool::BytesPool() : MaxBytesNumber(1024) {}

bool BytesPool::TryFind(int32_t len, std::vector<uint8_t>& array) {
  if (len < 0) return false;
  if (len < MaxBytesNumber) {
    auto& list = mSmallArrays[len];
    if (list.empty()) return false;
    array = std::move(list.back());
    list.pop_back();
    return true;
  }
  const auto it = mLargeArrays.find(len);
  if (it == mLargeArrays.end() || it->second.empty()) return false;
  array = std::move(it->second.back());
  it->second.pop_back();
  return true;
}

void BytesPool::Put(std::vector<uint8_t>&& array) {
  const size_t length = array.size();
  if (length < static_cast<size_t>(MaxBytesNumber)) {
    mSmallArrays[length].push_back(std::move(array));
  } else if (IsPow2(length) && length <= (size_t(1) << 30)) {
    mLargeArrays[static_cast<int32_t>(length)].push_back(std::move(array));
  }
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
  BytesPool& pool = CurrentThreadInstance<BytesPool>::Get();
  if (len < 0) return 0;
  if (len < pool.MaxBytesNumber) return static_cast<int32_t>(pool.mSmallArrays[len].size());
  const auto it = pool.mLargeArrays.find(len);
  return it == pool.mLargeArrays.end() ? 0 : static_cast<int32_t>(it->second.size());
}

}  // namespace Shared

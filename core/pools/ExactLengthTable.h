#pragma once

// The idle items of a pool of arrays by exact length, shared by the value
// array and byte array pools: a list for every length below SmallLengths,
// and one for each power-of-two length from SmallLengths up to 2^30. Other
// lengths are not kept.

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Shared::Pool {

template <class TItem>
class ExactLengthTable {
 public:
  static constexpr int32_t SmallLengths = 1024;
  static constexpr size_t MaxLargeLength = size_t(1) << 30;

  // The idle items of length `len`; null when that length has none listed.
  std::vector<TItem>* Find(int32_t len) {
    if (len < 0) return nullptr;
    if (len < SmallLengths) return &mSmallArrays[static_cast<size_t>(len)];
    auto it = mLargeArrays.find(len);
    return it != mLargeArrays.end() ? &it->second : nullptr;
  }
  const std::vector<TItem>* Find(int32_t len) const { return const_cast<ExactLengthTable*>(this)->Find(len); }

  // Moves the newest idle item of length `len` into `out`.
  bool TryTake(int32_t len, TItem& out) {
    std::vector<TItem>* list = Find(len);
    if (list == nullptr || list->empty()) return false;
    out = std::move(list->back());
    list->pop_back();
    return true;
  }

  // The list that keeps items of `length`; null for a length that is not kept.
  std::vector<TItem>* ListToKeep(size_t length) {
    if (length < static_cast<size_t>(SmallLengths)) return &mSmallArrays[length];
    if ((length & (length - 1)) != 0 || length > MaxLargeLength) return nullptr;
    return &mLargeArrays[static_cast<int32_t>(length)];
  }

  int32_t IdleCount(int32_t len) const {
    const std::vector<TItem>* list = Find(len);
    return list != nullptr ? static_cast<int32_t>(list->size()) : 0;
  }

  // Calls `f` on every idle item, then forgets them all.
  template <class F>
  void Drain(F&& f) {
    for (auto& list : mSmallArrays) {
      for (TItem& item : list) f(item);
      list.clear();
    }
    for (auto& [length, list] : mLargeArrays) {
      for (TItem& item : list) f(item);
      list.clear();
    }
  }

 private:
  std::array<std::vector<TItem>, SmallLengths> mSmallArrays;
  std::unordered_map<int32_t, std::vector<TItem>> mLargeArrays;
};

}  // namespace Shared::Pool

#pragma once

// Standard containers behind the collection contracts: hash map, locked hash
// map and set, FIFO queue and LIFO stack. Enumeration order of the hash
// containers is never observable through these contracts.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/collections/Contracts.h"

namespace Shared {

template <class TKey, class TData, class THash = std::hash<TKey>, class TEqual = std::equal_to<TKey>>
class TrivialDictionary : public virtual IMap<TKey, TData> {
 public:
  TrivialDictionary() = default;

  // False, keeping the old value, when the key is present or the map fails.
  bool Add(TKey key, TData element) final {
    try {
      return mDictionary.try_emplace(std::move(key), std::move(element)).second;
    } catch (...) {
      return false;
    }
  }
  bool Remove(TKey key) final { return mDictionary.erase(key) > 0; }
  bool TryGetValue(TKey key, TData& element) final {
    const auto it = mDictionary.find(key);
    if (it == mDictionary.end()) {
      element = TData{};
      return false;
    }
    element = it->second;
    return true;
  }

  int32_t Count() const { return static_cast<int32_t>(mDictionary.size()); }

 private:
  std::unordered_map<TKey, TData, THash, TEqual> mDictionary;
};

// Lookups share the read lock, changes take the write lock. Any failure of
// the map (allocation, a throwing key) is answered with false.
template <class TKey, class TData, class THash = std::hash<TKey>, class TEqual = std::equal_to<TKey>>
class TrivialConcurrentDictionary : public virtual IConcurrentMap<TKey, TData>, public virtual IMap<TKey, TData> {
 public:
  TrivialConcurrentDictionary() = default;

  bool Add(TKey key, TData element) final {
    try {
      std::unique_lock lock(mLocker);
      return mDictionary.try_emplace(std::move(key), std::move(element)).second;
    } catch (...) {
      return false;
    }
  }
  bool Remove(TKey key) final {
    try {
      std::unique_lock lock(mLocker);
      return mDictionary.erase(key) > 0;
    } catch (...) {
      return false;
    }
  }
  bool TryGetValue(TKey key, TData& element) final {
    try {
      std::shared_lock lock(mLocker);
      const auto it = mDictionary.find(key);
      if (it != mDictionary.end()) {
        element = it->second;
        return true;
      }
    } catch (...) {
    }
    element = TData{};
    return false;
  }

  int32_t Count() const {
    std::shared_lock lock(mLocker);
    return static_cast<int32_t>(mDictionary.size());
  }

  // A copy of every entry at one moment (order unspecified).
  std::vector<std::pair<TKey, TData>> Snapshot() const {
    std::shared_lock lock(mLocker);
    return std::vector<std::pair<TKey, TData>>(mDictionary.begin(), mDictionary.end());
  }

 private:
  std::unordered_map<TKey, TData, THash, TEqual> mDictionary;
  mutable std::shared_mutex mLocker;
};

template <class TData, class THash = std::hash<TData>, class TEqual = std::equal_to<TData>>
class TrivialConcurrentSet : public virtual IConcurrentSet<TData>,
                             public virtual ISet<TData>,
                             public virtual IConsumer<TData>,
                             public virtual IConcurrentConsumer<TData> {
 public:
  TrivialConcurrentSet() = default;

  bool Remove(TData element) final {
    try {
      std::unique_lock lock(mLocker);
      return mSet.erase(element) > 0;
    } catch (...) {
      return false;
    }
  }
  bool Contains(TData element) const final {
    try {
      std::shared_lock lock(mLocker);
      return mSet.find(element) != mSet.end();
    } catch (...) {
      return false;
    }
  }
  // True when added, false when present already.
  bool Put(TData element) final {
    try {
      std::unique_lock lock(mLocker);
      return mSet.insert(std::move(element)).second;
    } catch (...) {
      return false;
    }
  }

  int32_t Count() const {
    std::shared_lock lock(mLocker);
    return static_cast<int32_t>(mSet.size());
  }

 private:
  std::unordered_set<TData, THash, TEqual> mSet;
  mutable std::shared_mutex mLocker;
};

// First in, first out, for one thread. The values sit in one vector read
// from a head index, so a queue that is filled and drained over and over
// keeps its storage instead of allocating and freeing blocks as it cycles.
template <class TData>
class TrivialQueue : public virtual IQueue<TData> {
 public:
  TrivialQueue() = default;

  bool Put(TData value) final {
    // Reclaim the consumed front once it is at least half of the storage.
    if (mHead > 0 && mHead * 2 >= mQueue.size()) {
      mQueue.erase(mQueue.begin(), mQueue.begin() + static_cast<std::ptrdiff_t>(mHead));
      mHead = 0;
    }
    mQueue.push_back(std::move(value));
    return true;
  }
  bool TryPop(TData& value) final {
    if (mHead == mQueue.size()) {
      value = TData{};
      return false;
    }
    value = std::move(mQueue[mHead]);
    if (++mHead == mQueue.size()) {
      mQueue.clear();
      mHead = 0;
    }
    return true;
  }

  int32_t Count() const { return static_cast<int32_t>(mQueue.size() - mHead); }

 private:
  std::vector<TData> mQueue;
  size_t mHead = 0;
};

// Last in, first out, for one thread.
template <class TData>
class TrivialStack : public virtual IStack<TData> {
 public:
  TrivialStack() = default;

  bool Put(TData value) final {
    mStack.push_back(std::move(value));
    return true;
  }
  bool TryPop(TData& value) final {
    if (mStack.empty()) {
      value = TData{};
      return false;
    }
    value = std::move(mStack.back());
    mStack.pop_back();
    return true;
  }

  int32_t Count() const { return static_cast<int32_t>(mStack.size()); }

 private:
  std::vector<TData> mStack;
};

}  // namespace Shared

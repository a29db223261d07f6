#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "core/collections/Contracts.h"
#include "core/collections/CycleQueue.h"

namespace Shared {

// A growable ring queue behind a mutex, with an optional maximum size. The
// lock is held only around the ring operation.
template <class TData>
class SynchronizedConcurrentQueue : public virtual IConcurrentQueue<TData> {
 public:
  // 1 or more limits the size; anything else means no limit (-1).
  explicit SynchronizedConcurrentQueue(int32_t maxCapacity)
      : mMaxCapacity(maxCapacity >= 1 ? maxCapacity : -1), mQueue(16, true) {}
  SynchronizedConcurrentQueue(const SynchronizedConcurrentQueue&) = delete;
  SynchronizedConcurrentQueue& operator=(const SynchronizedConcurrentQueue&) = delete;

  // False at the maximum size; the caller keeps the value.
  bool Put(TData value) final {
    std::lock_guard<std::mutex> lock(mLock);
    if (mMaxCapacity != -1 && mQueue.Count() >= mMaxCapacity) return false;
    return mQueue.Put(std::move(value));
  }

  bool TryPop(TData& value) final {
    std::lock_guard<std::mutex> lock(mLock);
    return mQueue.TryPop(value);
  }

  int32_t MaxCapacity() const { return mMaxCapacity; }

 private:
  const int32_t mMaxCapacity;
  CycleQueue<TData> mQueue;
  std::mutex mLock;
};

// A growable stack behind a mutex. The maximum is kept as given: -1 means no
// limit, 0 or any other negative value refuses every value.
template <class TData>
class SynchronizedConcurrentStack : public virtual IConcurrentStack<TData> {
 public:
  explicit SynchronizedConcurrentStack(int32_t maxCapacity) : mMaxCapacity(maxCapacity) {}
  SynchronizedConcurrentStack(const SynchronizedConcurrentStack&) = delete;
  SynchronizedConcurrentStack& operator=(const SynchronizedConcurrentStack&) = delete;

  bool Put(TData value) final {
    std::lock_guard<std::mutex> lock(mLock);
    if (mMaxCapacity != -1 && static_cast<int64_t>(mStack.size()) >= mMaxCapacity) return false;
    mStack.push_back(std::move(value));
    return true;
  }

  bool TryPop(TData& value) final {
    std::lock_guard<std::mutex> lock(mLock);
    if (mStack.empty()) {
      value = TData{};
      return false;
    }
    value = std::move(mStack.back());
    mStack.pop_back();
    return true;
  }

 private:
  std::vector<TData> mStack;
  const int32_t mMaxCapacity;
  std::mutex mLock;
};

}  // namespace Shared

#pragma once

// What the per-thread pools share: the statistics counters, the free store
// of idle objects and the fast look-up of the calling thread's instance.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "core/pools/Collectable.h"
#include "core/threading/ThreadSingleton.h"

namespace Shared {

// The calling thread's instance of a thread singleton, as Instance() gives
// it; the common case is the singleton's cached look-up, inline.
template <class TPool>
class CurrentThreadInstance {
 public:
  static TPool& Get() { return ThreadSingleton<TPool>::Instance(); }
};

// The counters of a per-thread pool; FreeObjectsCount is the pool's own.
class PoolStatistics : public IPoolStatistics {
 public:
  int32_t PeakUsedCount() const override { return mPeakUsedCount; }
  int32_t UsingCount() const override { return mUsingCount; }
  int32_t TotalAllocatedCount() const override { return mTotalAllocatedCount; }
  void ClearStatistics() override {
    mPeakUsedCount = 0;
    mUsingCount = 0;
    mTotalAllocatedCount = 0;
  }

 protected:
  // A new object made for a hand-out (or for Precache).
  void NoteCreated() { ++mPeakUsedCount; }
  void NoteHandedOut() {
    ++mUsingCount;
    ++mTotalAllocatedCount;
  }
  void NoteTakenBack() { --mUsingCount; }
  // Precache: created without being handed out.
  void NotePrecached() {
    ++mPeakUsedCount;
    ++mTotalAllocatedCount;
  }

  // Not side by side, the two counters of a hand-out: as a pair they get
  // vectorised into a slower load, add and store of both.
  int32_t mUsingCount = 0;
  int32_t mPeakUsedCount = 0;
  int32_t mTotalAllocatedCount = 0;
};

// The idle objects of a pool: the first Count() entries of a plain array,
// most recently freed on top, doubled when full and never shrunk.
template <class TPtr>
class FreeStack {
  static_assert(std::is_pointer_v<TPtr>);

 public:
  explicit FreeStack(int32_t initialLength)
      : mItems(initialLength > 0 ? new TPtr[static_cast<size_t>(initialLength)]() : nullptr),
        mLength(initialLength > 0 ? initialLength : 0) {}
  FreeStack(const FreeStack&) = delete;
  FreeStack& operator=(const FreeStack&) = delete;

  int32_t Count() const { return mCount; }
  int32_t Length() const { return mLength; }
  TPtr At(int32_t i) const { return mItems[i]; }

  void Push(TPtr item) {
    if (mCount == mLength) [[unlikely]] Grow();
    mItems[mCount++] = item;
  }
  TPtr Pop() {
    TPtr item = mItems[--mCount];
    mItems[mCount] = nullptr;
    return item;
  }

 private:
  [[gnu::noinline]] void Grow() {
    const int32_t length = mLength < 4 ? 4 : mCount * 2;
    std::unique_ptr<TPtr[]> items(new TPtr[static_cast<size_t>(length)]());
    for (int32_t i = 0; i < mCount; ++i) items[i] = mItems[i];
    mItems = std::move(items);
    mLength = length;
  }

  std::unique_ptr<TPtr[]> mItems;
  int32_t mLength = 0;
  int32_t mCount = 0;
};

}  // namespace Shared

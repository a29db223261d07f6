#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/collections/Contracts.h"
#include "core/collections/TrivialCollections.h"
#include "core/concurrent/LimitedConcurrentQueue.h"

namespace Shared {

// An unbounded collection for any number of threads, made of bounded
// lock-free segments. Put and TryPop stay lock-free while the current segment
// has room and values; switching segments and searching retired ones happen
// under a lock. Segments are never freed before the collection: retired ones
// circulate between the full list, the empty list and the current slot. No
// order is promised.
template <class TData>
class QueueBasedConcurrentUnorderedCollection : public virtual IConcurrentUnorderedCollection<TData> {
  using Segment = LimitedConcurrentQueue<TData>;

 public:
  explicit QueueBasedConcurrentUnorderedCollection(int32_t segmentCapacity)
      : mSegmentSize(std::max<int32_t>(segmentCapacity, 10)) {
    mQueue.store(NewSegment(), std::memory_order_release);
  }
  QueueBasedConcurrentUnorderedCollection(const QueueBasedConcurrentUnorderedCollection&) = delete;
  QueueBasedConcurrentUnorderedCollection& operator=(const QueueBasedConcurrentUnorderedCollection&) = delete;

  // Always true.
  bool Put(TData value) final {
    for (;;) {
      Segment* current = mQueue.load(std::memory_order_acquire);
      if (current->TryPut(value)) break;
      SwitchFullSegment(current);
    }
    mCount.fetch_add(1, std::memory_order_acq_rel);
    return true;
  }

  bool TryPop(TData& value) final {
    if (mQueue.load(std::memory_order_acquire)->TryPop(value)) {
      mCount.fetch_sub(1, std::memory_order_acq_rel);
      return true;
    }
    int32_t c = mCount.load(std::memory_order_acquire);
    std::lock_guard<std::recursive_mutex> lock(mLocker);
    Segment* full = nullptr;
    while (mFullSegments.TryPop(full)) {
      mEmptySegments.Put(mQueue.load(std::memory_order_relaxed));
      mQueue.store(full, std::memory_order_release);
      if (full->TryPop(value)) {
        mCount.fetch_sub(1, std::memory_order_acq_rel);
        return true;
      }
      c = mCount.load(std::memory_order_acquire);
    }
    if (c < 1) {
      value = TData{};
      return false;
    }
    // The count says values are held that neither the current segment nor
    // the full list gave: they sit in segments retired as empty.
    std::swap(mEmptySegments, mTmpEmptySegmentList);
    bool found = false;
    Segment* s = nullptr;
    TData v{};
    while (mTmpEmptySegmentList.TryPop(s)) {
      while (s->TryPop(v)) {
        if (!found) {
          value = std::move(v);
          found = true;
        } else {
          mCount.fetch_sub(1, std::memory_order_acq_rel);
          Put(std::move(v));
        }
      }
      mEmptySegments.Put(s);
    }
    if (found) {
      mCount.fetch_sub(1, std::memory_order_acq_rel);
      return true;
    }
    value = TData{};
    return false;
  }

  // Values held, as last counted: exact when no other thread puts or pops.
  int32_t Count() const { return mCount.load(std::memory_order_relaxed); }

  // Segments made so far (for checks of the segment reuse).
  int32_t SegmentCount() const {
    std::lock_guard<std::recursive_mutex> lock(mLocker);
    return static_cast<int32_t>(mAllSegments.size());
  }

 private:
  // Called with `full` seen full. Another producer may have switched
  // already; then the new current segment is tried first.
  void SwitchFullSegment(Segment* full) {
    std::lock_guard<std::recursive_mutex> lock(mLocker);
    if (mQueue.load(std::memory_order_relaxed) != full) return;
    Segment* next = nullptr;
    if (!mEmptySegments.TryPop(next)) next = NewSegment();
    mFullSegments.Put(mQueue.load(std::memory_order_relaxed));
    mQueue.store(next, std::memory_order_release);
  }

  // Under mLocker, or from the constructor.
  Segment* NewSegment() {
    mAllSegments.push_back(std::make_unique<Segment>(mSegmentSize));
    return mAllSegments.back().get();
  }

  TrivialQueue<Segment*> mFullSegments;
  TrivialQueue<Segment*> mEmptySegments;
  TrivialQueue<Segment*> mTmpEmptySegmentList;
  const int32_t mSegmentSize;
  alignas(64) std::atomic<Segment*> mQueue{nullptr};
  alignas(64) std::atomic<int32_t> mCount{0};
  mutable std::recursive_mutex mLocker;
  std::vector<std::unique_ptr<Segment>> mAllSegments;  // owns every segment
};

}  // namespace Shared

#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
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
// under a lock. Retired segments circulate between the full list, the empty
// list and the current slot; TrimSegments frees the retired ones that hold
// nothing once no lock-free call can still be inside them. No order is
// promised.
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
      bool put;
      Segment* current;
      {
        const Visit visit(*this);
        current = mQueue.load(std::memory_order_seq_cst);
        put = current->TryPut(value);
      }
      if (put) break;
      // Only compared with the current segment, never entered again.
      SwitchFullSegment(current);
    }
    mCount.fetch_add(1, std::memory_order_acq_rel);
    return true;
  }

  bool TryPop(TData& value) final {
    bool popped;
    {
      const Visit visit(*this);
      popped = mQueue.load(std::memory_order_seq_cst)->TryPop(value);
    }
    if (popped) {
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

  // Frees retired segments that hold nothing beyond `keepEmpty` of them (the
  // current one always stays); the number freed. Values a racing Put left in
  // a retired segment move to the current one first. Waits, spinning, for
  // the lock-free calls that began before the segments were taken out.
  int32_t TrimSegments(int32_t keepEmpty = 0) {
    std::lock_guard<std::recursive_mutex> lock(mLocker);
    std::vector<Segment*> retired;
    Segment* s = nullptr;
    while (mEmptySegments.TryPop(s)) retired.push_back(s);
    const size_t keep = static_cast<size_t>(std::max<int32_t>(keepEmpty, 0));
    if (retired.size() <= keep) {
      for (Segment* r : retired) mEmptySegments.Put(r);
      return 0;
    }
    for (size_t i = 0; i < keep; ++i) mEmptySegments.Put(retired[i]);
    retired.erase(retired.begin(), retired.begin() + static_cast<std::ptrdiff_t>(keep));
    // None of these is current, so a call that starts from now on cannot
    // reach them. A call that may have reached one is counted in either
    // generation (it may have read the generation before an earlier trim
    // flipped it): flip twice, each time waiting out the generation that
    // new calls no longer join.
    for (int pass = 0; pass < 2; ++pass) {
      const int32_t old = mGeneration.load(std::memory_order_seq_cst);
      mGeneration.store(old ^ 1, std::memory_order_seq_cst);
      uint32_t spins = 0;
      while (mVisits[old].load(std::memory_order_seq_cst) != 0) Concurrent::SpinPause(spins);
    }
    TData v{};
    for (Segment* r : retired) {
      while (r->TryPop(v)) {
        mCount.fetch_sub(1, std::memory_order_acq_rel);
        Put(std::move(v));
      }
    }
    std::sort(retired.begin(), retired.end());
    std::erase_if(mAllSegments, [&](const std::unique_ptr<Segment>& owned) {
      return std::binary_search(retired.begin(), retired.end(), owned.get());
    });
    if (mAllSegments.capacity() > 4 * mAllSegments.size() + 4) mAllSegments.shrink_to_fit();
    return static_cast<int32_t>(retired.size());
  }

  // Segments made so far (for checks of the segment reuse).
  int32_t SegmentCount() const {
    std::lock_guard<std::recursive_mutex> lock(mLocker);
    return static_cast<int32_t>(mAllSegments.size());
  }

 private:
  // A lock-free call on the current segment, counted in the generation it
  // began in, so that a trim can tell when the segments it took out are
  // no longer entered.
  class Visit {
   public:
    explicit Visit(QueueBasedConcurrentUnorderedCollection& c)
        : mCounter(c.mVisits[c.mGeneration.load(std::memory_order_seq_cst)]) {
      mCounter.fetch_add(1, std::memory_order_seq_cst);
    }
    ~Visit() { mCounter.fetch_sub(1, std::memory_order_release); }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

   private:
    std::atomic<int32_t>& mCounter;
  };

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
  // Beside the count that every call writes anyway.
  std::atomic<int32_t> mVisits[2] = {0, 0};
  std::atomic<int32_t> mGeneration{0};
  mutable std::recursive_mutex mLocker;
  std::vector<std::unique_ptr<Segment>> mAllSegments;  // owns every segment
};

}  // namespace Shared

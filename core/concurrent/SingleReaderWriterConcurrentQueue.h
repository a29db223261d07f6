#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "core/collections/Contracts.h"
#include "core/collections/CycleQueue.h"
#include "core/concurrent/LimitedConcurrentQueue.h"

namespace Shared {

// A queue for exactly one writer thread and one reader thread, made of two
// growable ring queues: the writer fills one, the reader empties the other,
// and the reader swaps them when its own is empty and the writer has put
// something since the last swap. No lock; the reader waits only while the
// writer is inside Put.
//
// The writer's queue changes hands only through the writer's exchange and
// the reader's compare-and-exchange on mWriteDst; their acquire/release
// publishes what one side did to a queue before the other side uses it. The
// swap flag needs no fences of its own: the reader clears it before its
// compare-and-exchange and the writer reads it after its exchange, so a Put
// either sees the clear and sets the flag again, or puts into the queue that
// the reader's swap is about to take.
//
// What each side touches on every call sits on its own cache line, so that a
// reader polling an empty queue shares only a line the writer reads, and the
// writer's exchange stays on a line the reader takes once per swap.
//
// Rings that grew under a burst shrink back once it is over: after
// IdlePollsBeforeTrim empty polls in a row the reader trims its own ring to
// the initial capacity, and if the ring the writer holds had grown it swaps
// anyway, so that the next quiet spell trims that one too.
template <class TData>
class SingleReaderWriterConcurrentQueue : public virtual ISingleReaderWriterConcurrentQueue<TData> {
 public:
  explicit SingleReaderWriterConcurrentQueue(int32_t initialCapacity)
      : mFirst(initialCapacity, true), mSecond(initialCapacity, true), mInitialCapacity(mFirst.q.Capacity()) {
    mWriteDst.store(&mFirst.q, std::memory_order_relaxed);
    mWriteDstRef = &mFirst.q;
    mReadSrc = &mSecond.q;
  }
  SingleReaderWriterConcurrentQueue(const SingleReaderWriterConcurrentQueue&) = delete;
  SingleReaderWriterConcurrentQueue& operator=(const SingleReaderWriterConcurrentQueue&) = delete;

  // The writer. Always true (the queues grow).
  bool Put(TData value) final {
    CycleQueue<TData>* q = mWriteDst.exchange(nullptr, std::memory_order_acq_rel);
    // The queue goes back even if storing the value fails, or the reader
    // would wait for it forever.
    struct GiveBack {
      std::atomic<CycleQueue<TData>*>& dst;
      CycleQueue<TData>* q;
      ~GiveBack() { dst.store(q, std::memory_order_release); }
    } giveBack{mWriteDst, q};
    const bool ok = q->Put(std::move(value));
    // Already set means a swap is due anyway: a reader that clears it now
    // has not swapped yet, so it waits for this queue and takes the value
    // with it. Skipping the store keeps the line shared while the reader
    // drains.
    if (ok && !mReadyToSwap.load(std::memory_order_relaxed)) {
      mReadyToSwap.store(true, std::memory_order_relaxed);
    }
    return ok;
  }

  // The reader.
  bool TryPop(TData& value) final {
    if (mReadSrc->TryPop(value)) [[likely]] return true;
    if (!mReadyToSwap.load(std::memory_order_relaxed)) {
      if (++mIdlePolls < IdlePollsBeforeTrim) [[likely]] return false;
      return TrimWhileIdle(value);
    }
    return Swap(value);
  }

  static constexpr int32_t IdlePollsBeforeTrim = 256;

  // Slots of both rings (for checks: only while neither side is inside a
  // call).
  int32_t SlotCount() const { return mFirst.q.Capacity() + mSecond.q.Capacity(); }

 private:
  [[gnu::noinline]] bool TrimWhileIdle(TData& value) {
    mIdlePolls = 0;
    mReadSrc->TrimIfEmpty(mInitialCapacity);
    if (!mWriterRingGrown) return false;
    return Swap(value);
  }

  // Trades the reader's drained queue for the writer's and pops from it.
  [[gnu::noinline]] bool Swap(TData& value) {
    CycleQueue<TData>* const r = mReadSrc;
    // Read before the exchange: from then on the writer may grow it.
    const bool handingGrownRing = r->Capacity() > mInitialCapacity;
    mReadyToSwap.store(false, std::memory_order_relaxed);
    uint32_t spins = 0;
    for (;;) {
      CycleQueue<TData>* expected = mWriteDstRef;
      // Tried only when the queue looks free: a failing compare-and-exchange
      // would still take the line from the writer inside Put.
      if (mWriteDst.load(std::memory_order_relaxed) == expected &&
          mWriteDst.compare_exchange_weak(expected, r, std::memory_order_acq_rel, std::memory_order_relaxed)) {
        break;
      }
      Concurrent::SpinPause(spins);  // the writer is inside Put
    }
    mReadSrc = mWriteDstRef;
    mWriteDstRef = r;
    mIdlePolls = 0;
    mWriterRingGrown = handingGrownRing;
    return mReadSrc->TryPop(value);
  }

  // Each queue on its own lines: the writer moves one's tail while the
  // reader moves the other's head.
  struct alignas(64) PaddedQueue {
    PaddedQueue(int32_t capacity, bool canGrow) : q(capacity, canGrow) {}
    CycleQueue<TData> q;
  };

  PaddedQueue mFirst;
  PaddedQueue mSecond;
  // Taken by the writer on every Put, by the reader only to swap.
  alignas(64) std::atomic<CycleQueue<TData>*> mWriteDst{nullptr};
  // Read by the reader whenever its queue is empty, written once per swap.
  alignas(64) std::atomic<bool> mReadyToSwap{false};
  // The reader's own.
  alignas(64) CycleQueue<TData>* mReadSrc = nullptr;
  CycleQueue<TData>* mWriteDstRef = nullptr;
  const int32_t mInitialCapacity;
  int32_t mIdlePolls = 0;
  // Whether the ring handed to the writer at the last swap was larger than
  // the initial capacity.
  bool mWriterRingGrown = false;
};

}  // namespace Shared

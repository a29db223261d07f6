#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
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
template <class TData>
class SingleReaderWriterConcurrentQueue : public virtual ISingleReaderWriterConcurrentQueue<TData> {
 public:
  explicit SingleReaderWriterConcurrentQueue(int32_t initialCapacity)
      : mFirst(std::make_unique<CycleQueue<TData>>(initialCapacity, true)),
        mSecond(std::make_unique<CycleQueue<TData>>(initialCapacity, true)) {
    mWriteDst.store(mFirst.get(), std::memory_order_relaxed);
    mWriteDstRef = mFirst.get();
    mReadSrc = mSecond.get();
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
    // waits for this queue and takes the value with it.
    if (ok && !mReadyToSwap.load(std::memory_order_seq_cst)) {
      mReadyToSwap.store(true, std::memory_order_seq_cst);
    }
    return ok;
  }

  // The reader.
  bool TryPop(TData& value) final {
    if (mReadSrc->TryPop(value)) return true;
    if (!mReadyToSwap.load(std::memory_order_seq_cst)) return false;
    CycleQueue<TData>* const r = mReadSrc;
    mReadyToSwap.store(false, std::memory_order_seq_cst);
    uint32_t spins = 0;
    for (;;) {
      CycleQueue<TData>* expected = mWriteDstRef;
      if (mWriteDst.compare_exchange_weak(expected, r, std::memory_order_acq_rel,
                                          std::memory_order_relaxed)) {
        break;
      }
      Concurrent::SpinPause(spins);  // the writer is inside Put
    }
    mReadSrc = mWriteDstRef;
    mWriteDstRef = r;
    return mReadSrc->TryPop(value);
  }

 private:
  const std::unique_ptr<CycleQueue<TData>> mFirst;
  const std::unique_ptr<CycleQueue<TData>> mSecond;
  // Shared by both sides.
  alignas(64) std::atomic<CycleQueue<TData>*> mWriteDst{nullptr};
  std::atomic<bool> mReadyToSwap{false};
  // The reader's own.
  alignas(64) CycleQueue<TData>* mReadSrc = nullptr;
  CycleQueue<TData>* mWriteDstRef = nullptr;
};

}  // namespace Shared

#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/collections/Contracts.h"
#include "core/concurrent/ConcurrentManualLockGate.h"
#include "core/diag/Diagnostics.h"
#include "core/diag/LogFront.h"

namespace Shared {

enum class ValveEnqueueResult : int32_t {
  Ok = 0,         // the value is in the collection
  Overflown = 1,  // the collection refused it; the caller still owns it
  Rejected = 2,   // the valve was closed; the value went to the rejected-value processor
};

// A closing protocol over a concurrent collection. While open, values go in
// and out as usual. CloseValve (any thread, any number of times) closes it
// for good: from then on every offered value goes straight to the
// rejected-value processor, and once every thread that was inside at the
// close has left, the values still held are handed one by one to the
// unfinished-value processor. So every accepted value is either taken by a
// consumer or processed, exactly once.
//
// The valve owns the wrapped collection; whoever owns the valve closes it
// before giving it up if its values hold resources.
template <class TData>
class SingleReaderWriterConcurrentUnorderedCollectionValve
    : public virtual ISingleReaderWriterConcurrentUnorderedCollection<TData>,
      public virtual IUnorderedCollection<TData>,
      public virtual IConsumer<TData>,
      public virtual IProducer<TData> {
 public:
  using Processor = std::function<void(TData)>;
  using Collection = ISingleReaderWriterConcurrentUnorderedCollection<TData>;

  SingleReaderWriterConcurrentUnorderedCollectionValve(std::unique_ptr<Collection> collection, Processor processor)
      : SingleReaderWriterConcurrentUnorderedCollectionValve(std::move(collection), processor, processor) {}

  // Neither processor may be empty. The unfinished-value processor runs on
  // the thread that leaves the valve last after the close; the rejected-value
  // processor on the thread that offers the value.
  SingleReaderWriterConcurrentUnorderedCollectionValve(std::unique_ptr<Collection> collection,
                                                       Processor unfinishedProcessor, Processor rejectedProcessor)
      : mRejectedProcessor(std::move(rejectedProcessor)),
        mCollection(std::move(collection)),
        mGate([this, unfinished = std::move(unfinishedProcessor)] { Drain(unfinished); }) {
    DBG::Diagnostics::Assert(mCollection != nullptr && static_cast<bool>(mRejectedProcessor),
                             "A valve needs a collection and both processors");
  }

  SingleReaderWriterConcurrentUnorderedCollectionValve(const SingleReaderWriterConcurrentUnorderedCollectionValve&) =
      delete;
  SingleReaderWriterConcurrentUnorderedCollectionValve& operator=(
      const SingleReaderWriterConcurrentUnorderedCollectionValve&) = delete;

  // Offers a value. An exception from the collection or from the
  // rejected-value processor passes on; the valve stays consistent.
  ValveEnqueueResult EnqueueEx(TData value) {
    {
      Concurrent::ConcurrentManualLockGate::Hold hold(mGate);
      if (hold) return mCollection->Put(std::move(value)) ? ValveEnqueueResult::Ok : ValveEnqueueResult::Overflown;
    }
    mRejectedProcessor(std::move(value));
    return ValveEnqueueResult::Rejected;
  }

  // True when the valve took the value over (into the collection or to the
  // rejected-value processor); false when the collection refused it.
  bool Put(TData value) final { return EnqueueEx(std::move(value)) != ValveEnqueueResult::Overflown; }

  // The next value while the valve is open; false with the default value
  // when the collection is empty or the valve is closed.
  bool TryPop(TData& value) final {
    Concurrent::ConcurrentManualLockGate::Hold hold(mGate);
    if (!hold) {
      value = TData{};
      return false;
    }
    return mCollection->TryPop(value);
  }

  // Takes values one after the other under a single entry of the gate, while
  // the valve stays open, and hands each to `onValue` (which may close the
  // valve: the values left then go to the unfinished-value processor once
  // this call has left). One gate entry for a whole batch keeps a busy
  // consumer off the gate's counter, which every producer also updates.
  // Returns how many were taken.
  template <class F>
  int32_t TryPopAll(F&& onValue) {
    Concurrent::ConcurrentManualLockGate::Hold hold(mGate);
    if (!hold) return 0;
    int32_t taken = 0;
    TData value{};
    while (mGate.IsOpen() && mCollection->TryPop(value)) {
      ++taken;
      onValue(std::move(value));
      value = TData{};
    }
    return taken;
  }

  void CloseValve() { mGate.TryClose(); }
  bool IsClosed() const { return !mGate.IsOpen(); }

 private:
  // The gate's close action: runs once, when no thread is inside any more,
  // possibly inside the destructor of some thread's Hold, so it never throws.
  // A failing processor is reported and the drain goes on with the next value.
  void Drain(const Processor& unfinished) noexcept {
    TData value{};
    for (;;) {
      try {
        if (!mCollection->TryPop(value)) return;
      } catch (const std::exception& e) {
        LogFront::wtf(e);
        return;
      } catch (...) {
        LogFront::wtf(std::runtime_error("non-standard exception while draining a closed valve"));
        return;
      }
      try {
        unfinished(std::move(value));
      } catch (const std::exception& e) {
        LogFront::wtf(e);
      } catch (...) {
        LogFront::wtf(std::runtime_error("non-standard exception in an unfinished-value processor"));
      }
    }
  }

  Processor mRejectedProcessor;
  std::unique_ptr<Collection> mCollection;
  Concurrent::ConcurrentManualLockGate mGate;
};

template <class TData>
class ConcurrentUnorderedCollectionValve : public SingleReaderWriterConcurrentUnorderedCollectionValve<TData>,
                                           public virtual IConcurrentUnorderedCollection<TData>,
                                           public virtual IConcurrentConsumer<TData>,
                                           public virtual IConcurrentProducer<TData> {
  using Base = SingleReaderWriterConcurrentUnorderedCollectionValve<TData>;

 public:
  using typename Base::Processor;
  ConcurrentUnorderedCollectionValve(std::unique_ptr<IConcurrentUnorderedCollection<TData>> collection,
                                     Processor processor)
      : Base(std::move(collection), std::move(processor)) {}
  ConcurrentUnorderedCollectionValve(std::unique_ptr<IConcurrentUnorderedCollection<TData>> collection,
                                     Processor unfinishedProcessor, Processor rejectedProcessor)
      : Base(std::move(collection), std::move(unfinishedProcessor), std::move(rejectedProcessor)) {}
};

template <class TData>
class SingleReaderWriterConcurrentQueueValve : public SingleReaderWriterConcurrentUnorderedCollectionValve<TData>,
                                               public virtual ISingleReaderWriterConcurrentQueue<TData>,
                                               public virtual IQueue<TData> {
  using Base = SingleReaderWriterConcurrentUnorderedCollectionValve<TData>;

 public:
  using typename Base::Processor;
  SingleReaderWriterConcurrentQueueValve(std::unique_ptr<ISingleReaderWriterConcurrentQueue<TData>> collection,
                                         Processor processor)
      : Base(std::move(collection), std::move(processor)) {}
  SingleReaderWriterConcurrentQueueValve(std::unique_ptr<ISingleReaderWriterConcurrentQueue<TData>> collection,
                                         Processor unfinishedProcessor, Processor rejectedProcessor)
      : Base(std::move(collection), std::move(unfinishedProcessor), std::move(rejectedProcessor)) {}
};

template <class TData>
class ConcurrentQueueValve : public ConcurrentUnorderedCollectionValve<TData>,
                             public virtual IConcurrentQueue<TData>,
                             public virtual ISingleReaderWriterConcurrentQueue<TData>,
                             public virtual IQueue<TData> {
  using Base = ConcurrentUnorderedCollectionValve<TData>;

 public:
  using typename Base::Processor;
  ConcurrentQueueValve(std::unique_ptr<IConcurrentQueue<TData>> collection, Processor processor)
      : Base(std::move(collection), std::move(processor)) {}
  ConcurrentQueueValve(std::unique_ptr<IConcurrentQueue<TData>> collection, Processor unfinishedProcessor,
                       Processor rejectedProcessor)
      : Base(std::move(collection), std::move(unfinishedProcessor), std::move(rejectedProcessor)) {}
};

}  // namespace Shared

#pragma once

// A FIFO queue for one thread that can be closed once: closing hands every
// queued value to the unfinished-value processor, and every value put after
// closing goes straight to the rejected-value processor. Lets an owner shut
// down without leaking what the queue holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "core/collections/Contracts.h"
#include "core/collections/CycleQueue.h"

namespace Shared {

template <class TData>
class QueueWithValve : public virtual IQueue<TData>, public virtual ICountable {
 public:
  using Processor = std::function<void(TData)>;

  explicit QueueWithValve(Processor processor) : QueueWithValve(processor, processor) {}
  QueueWithValve(Processor unfinishedProcessor, Processor rejectedProcessor)
      : mQueue(std::make_unique<CycleQueue<TData>>()),
        mUnfinishedProcessor(std::move(unfinishedProcessor)),
        mRejectedProcessor(std::move(rejectedProcessor)) {}

  QueueWithValve(const QueueWithValve&) = delete;
  QueueWithValve& operator=(const QueueWithValve&) = delete;

  // Never refuses: queued while open, handed to the rejected-value
  // processor once closed.
  bool Put(TData value) final {
    if (mQueue) return mQueue->Put(std::move(value));
    mRejectedProcessor(std::move(value));
    return true;
  }

  bool TryPop(TData& value) final {
    if (mQueue) return mQueue->TryPop(value);
    value = TData{};
    return false;
  }

  int32_t Count() const final { return mQueue ? mQueue->Count() : 0; }

  // The oldest value in place (check Count first); the default once closed.
  TData Head() const { return mQueue ? mQueue->Head() : TData{}; }

  bool IsClosed() const { return !mQueue; }

  // Drains the queue into the unfinished-value processor, oldest first,
  // including what the processor itself puts meanwhile; then closes. A
  // second call does nothing. If a processor throws, the values behind the
  // failed one stay queued and the queue stays open.
  void CloseValve() {
    if (!mQueue) return;
    TData value{};
    while (mQueue->TryPop(value)) mUnfinishedProcessor(std::move(value));
    mQueue.reset();
  }

 private:
  std::unique_ptr<CycleQueue<TData>> mQueue;
  Processor mUnfinishedProcessor;
  Processor mRejectedProcessor;
};

}  // namespace Shared

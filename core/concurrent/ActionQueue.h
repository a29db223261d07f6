#pragma once

#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "core/collections/Contracts.h"
#include "core/concurrent/ConcurrentQueueValve.h"
#include "core/concurrent/ConcurrentSerializedTicker.h"
#include "core/refcount/RefCounting.h"
#include "core/diag/LogFront.h"

namespace Shared {

// A closeable queue of small action records run one at a time, in queue
// order, on whichever thread is ticking it. Every accepted action is either
// invoked once or failed once; an exception from either is reported with
// LogFront::wtf and the queue goes on.
template <class TAction>
class ActionQueue : public virtual IConsumer<TAction>, public virtual IReleasable {
 public:
  class IAction {
   public:
    virtual ~IAction() = default;
    // Carries the action out.
    virtual void Invoke() = 0;
    // The action will never be carried out; release what it holds.
    virtual void Fail() = 0;
  };

  explicit ActionQueue(std::unique_ptr<IConcurrentQueue<TAction>> queue)
      : mTicker([this] { OnTick(); }), mQueue(std::move(queue), &FailAction) {
    static_assert(std::is_base_of_v<IAction, TAction>, "TAction implements ActionQueue<TAction>::IAction");
  }
  ActionQueue(const ActionQueue&) = delete;
  ActionQueue& operator=(const ActionQueue&) = delete;

  // Fails whatever is still queued.
  ~ActionQueue() override { mQueue.CloseValve(); }

  // False, with no tick, when the queue is full (the caller keeps the
  // action). After Release the action is failed at once and the answer is
  // still true.
  bool Put(TAction action) final {
    if (!mQueue.Put(std::move(action))) return false;
    mTicker.Tick();
    return true;
  }

  // Put that tells a refusal by a released queue (Rejected: the action was
  // failed at once) from an accepted one (Ok) and a full queue (Overflown:
  // the caller keeps the action).
  ValveEnqueueResult PutEx(TAction action) {
    const ValveEnqueueResult result = mQueue.EnqueueEx(std::move(action));
    if (result == ValveEnqueueResult::Ok) mTicker.Tick();
    return result;
  }

  // Closes the queue; pending actions are failed once the last thread inside
  // the valve has left it.
  void Release() final { mQueue.CloseValve(); }

  bool IsReleased() const { return mQueue.IsClosed(); }

 private:
  // Each tick runs what the queue shows until it shows nothing: a lock-free
  // queue may hide an action put by one thread while another thread's Put
  // is still linking an earlier node, and the tick of the hidden action may
  // be the one that finds nothing. The earlier Put ticks once it has linked,
  // so the drain of that tick reaches both. Each accepted action is still
  // taken once, by a tick or by the close drain.
  void OnTick() {
    TAction action{};
    while (mQueue.TryPop(action)) {
      try {
        action.Invoke();
      } catch (const std::exception& e) {
        LogFront::wtf(e);
      } catch (...) {
        LogFront::wtf(std::runtime_error("non-standard exception in a queued action"));
      }
      action = TAction{};
    }
  }

  // The processor of unfinished and rejected actions, shared by every queue
  // of the action type.
  static void FailAction(TAction action) {
    try {
      action.Fail();
    } catch (const std::exception& e) {
      LogFront::wtf(e);
    } catch (...) {
      LogFront::wtf(std::runtime_error("non-standard exception while failing a queued action"));
    }
  }

  Concurrent::ConcurrentSerializedTicker mTicker;
  ConcurrentQueueValve<TAction> mQueue;
};

}  // namespace Shared

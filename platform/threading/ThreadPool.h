#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/threading/AutoResetEvent.h"

namespace Platform::Threading {

class Thread;

// A registration of a one-shot wait; copyable, a plain value. Unregister is
// the cancel: true when the callback will now never run, false when it has
// run, is queued to run, or the registration was never made.
class RegisteredWait {
 public:
  RegisteredWait() = default;
  RegisteredWait(ThreadPool* pool, uint64_t id) : mPool(pool), mId(id) {}

  bool IsValid() const { return mPool != nullptr && mId != 0; }
  // Nonzero for a registration that was made; the pair (pool, Id) is unique.
  uint64_t Id() const { return mId; }
  ThreadPool* Pool() const { return mPool; }
  bool Unregister();

 private:
  ThreadPool* mPool = nullptr;
  uint64_t mId = 0;
};

// Up to a fixed number of worker threads running queued work items (a worker
// starts when an item finds none waiting, and stays), and a timer
// thread serving one-shot waits on auto-reset events: the wait's callback is
// queued as a work item when the event is signalled (timedOut false) or when
// its time-out passes first (timedOut true), exactly once, unless the wait is
// unregistered before.
//
// Work items run in queue order on whichever worker is free; callbacks must
// not throw (an escaping exception ends the process). Shutdown (also run by
// the destructor) refuses new work and registrations, lets every armed wait
// fire as timed out, runs what is queued and joins the threads.
class ThreadPool {
 public:
  explicit ThreadPool(int32_t workerCount, std::string name = "ThreadPool");
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The process-wide pool, made at first use with up to one worker per
  // hardware thread (at least four). Its object is never destroyed (a late
  // caller during static destruction finds it, refusing work); the program
  // shuts it down at its defined end, before statics go.
  static ThreadPool& Default();

  // Drains and joins: after it returns no work item or wait callback of
  // this pool runs or will run, and new ones are refused. Idempotent; a
  // concurrent caller returns once the first has finished. From one of the
  // pool's own work items it only refuses new work (a worker cannot join
  // itself) and returns false.
  bool Shutdown();
  // True from the start of Shutdown, the orderly end: work and waits are
  // refused, which users take as their end rather than as an error. (A pool
  // just destroyed under its users does not say so.)
  bool IsShuttingDown() const;
  // Shuts the process-wide pool down, if it was ever made.
  static void ShutdownDefault();

  // False, the item dropped, once the pool is shutting down.
  bool QueueUserWorkItem(std::function<void()> work);

  // A one-shot wait on `event` with a time-out in milliseconds (negative: no
  // limit). An event that is already signalled satisfies it at once. An
  // invalid registration when the pool is shutting down or the event is
  // closed; the callback is then dropped.
  //
  // The callback may run before this returns. `idOut`, when given, receives
  // the registration's Id before the callback can run, for a caller that
  // must not touch its own state once the callback may have started.
  RegisteredWait RegisterWaitForSingleObject(AutoResetEvent& event, std::function<void(bool timedOut)> callback,
                                             int32_t timeoutMs, std::atomic<uint64_t>* idOut = nullptr);

  // The most workers the pool runs at once.
  int32_t WorkerCount() const { return mMaxWorkers; }
  // Registrations armed and not yet fired or cancelled (for inspection).
  int32_t ArmedWaits() const;

 private:
  friend class RegisteredWait;
  friend class AutoResetEvent;

  struct Item {
    std::function<void()> Work;
    Detail::WaitNode* Node = nullptr;
  };
  struct Timer {
    int64_t Deadline;  // steady clock, nanoseconds
    uint32_t Index;
    uint32_t Gen;
  };
  // The heap order: the earliest deadline on top.
  static bool Later(const Timer& a, const Timer& b) { return a.Deadline > b.Deadline; }

  // Shutdown's work, which the destructor also does.
  void Drain();
  void WorkerLoop();
  void TimerLoop();
  bool Enqueue(Item&& item);
  // Under the registry lock: the node is taken out of its wait and queued.
  void Fire(Detail::WaitNode* node, bool timedOut);
  bool Unregister(uint64_t id);
  // Under the registry lock, the node already out of its event's list: the
  // wait ends without its callback, which is handed out to be dropped
  // outside the locks.
  void Cancel(Detail::WaitNode* node, std::function<void(bool)>& callbackOut);
  void FreeNode(Detail::WaitNode* node, std::function<void(bool)>& callbackOut);
  void CompactTimers();
  // Under mLock.
  void StartWorkerLocked();
  void GrowLocked();

  std::string mName;

  std::mutex mShutdownLock;
  std::atomic<bool> mShuttingDown{false};
  bool mShutDown = false;  // under mShutdownLock

  // Work queue and timer heap.
  mutable std::mutex mLock;
  std::condition_variable mWorkReady;
  std::condition_variable mTimerWake;
  std::vector<Item> mRing;
  size_t mHead = 0;
  size_t mCount = 0;
  std::vector<Timer> mTimers;  // a min-heap on Deadline
  size_t mStaleTimers = 0;
  bool mRefuseWork = false;  // no new work items (the pool is going)
  bool mStopping = false;    // workers end once the queue is empty
  bool mTimerStop = false;

  // Wait nodes, reused; guarded by the registry lock.
  std::vector<std::unique_ptr<Detail::WaitNode>> mNodes;
  std::vector<uint32_t> mFreeNodes;
  int32_t mArmed = 0;
  bool mRefuseWaits = false;

  // Started on demand, under mLock; none once the pool is going.
  std::vector<std::unique_ptr<Thread>> mWorkers;
  int32_t mMaxWorkers = 1;
  size_t mIdleWorkers = 0;
  bool mWorkersFixed = false;
  std::unique_ptr<Thread> mTimerThread;
};

}  // namespace Platform::Threading

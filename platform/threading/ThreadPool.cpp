/*
 * Runs queued work on a set of worker threads that grows on demand, and turns one-shot event waits
 * into items of the same queue. Work enters a ring under mLock, and a worker takes it from the
 * head and runs it with no lock held. A wait lives in a reusable node: a signal, a time-out or the
 * drain passes it to Fire, which queues the node, and a worker frees it before calling the
 * callback. The timer thread sleeps on a heap of deadlines whose entries name a node by Index and
 * Gen, so an entry that outlived its wait is recognised and skipped. Locks nest in the order
 * registry, event, pool.
 */
#include "platform/threading/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/threading/Thread.h"
#include "platform/threading/detail/WaitNode.h"

namespace Platform::Threading {

namespace Detail {
// A function-local static is made on first use, so the lock is ready even for a caller that runs
// during static initialisation.
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace Detail

namespace {

using Detail::WaitNode;

// Deadlines use the steady clock, so setting the system time neither fires a wait early nor delays
// it.
int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Bounds how long one timer pass holds the registry lock; timers still due after 32 are taken on
// the next turn of the loop.
constexpr size_t TIMER_BATCH = 32;
// Compaction needs this many stale entries and more than half the heap stale: 64 of 127 compacts
// (128 > 127), 64 of 128 does not.
constexpr size_t MIN_STALE_TO_COMPACT = 64;

// The pool whose worker this thread is.
thread_local const ThreadPool* tRunningPool = nullptr;

// The process-wide pool once made.
std::atomic<ThreadPool*> gDefaultPool{nullptr};

}  // namespace

// A default-made handle has no pool and answers false. The handle keeps a plain pointer, so the
// pool must still exist here.
bool RegisteredWait::Unregister() { return mPool != nullptr && mPool->Unregister(mId); }

ThreadPool::ThreadPool(int32_t workerCount, std::string name) : mName(std::move(name)) {
  if (workerCount < 1) workerCount = 1;
  mMaxWorkers = workerCount;
  // The ring must not start empty: Enqueue takes positions modulo its size and grows it by
  // doubling.
  mRing.resize(64);
  mTimers.reserve(64);
  mWorkers.reserve(size_t(workerCount));
  mTimerThread = std::make_unique<Thread>([this] { TimerLoop(); });
  mTimerThread->SetName(mName + "Timer");
  mTimerThread->Start();
}

// The caller holds mLock, so the new thread blocks at the top of WorkerLoop until the caller lets
// go. The name takes the size before the push, giving "#0" to the first worker.
void ThreadPool::StartWorkerLocked() {
  auto worker = std::make_unique<Thread>([this] { WorkerLoop(); });
  worker->SetName(mName + "#" + std::to_string(mWorkers.size()));
  worker->Start();
  mWorkers.push_back(std::move(worker));
}

// A notified worker counts as idle until it has the lock again, so the queue length is compared
// with the idle count. With one idle worker the first item gives 1 > 1 and starts nothing; a
// second one queued before that worker wakes gives 2 > 1 and starts a thread.
void ThreadPool::GrowLocked() {
  // A worker more only while the queue holds more items than workers wait:
  // a process that queues little starts few threads (a start-up queues one
  // item, not one per core).
  if (!mWorkersFixed && mCount > mIdleWorkers && int32_t(mWorkers.size()) < mMaxWorkers) StartWorkerLocked();
}

ThreadPool::~ThreadPool() { Drain(); }

bool ThreadPool::IsShuttingDown() const { return mShuttingDown.load(std::memory_order_acquire); }

bool ThreadPool::Shutdown() {
  mShuttingDown.store(true, std::memory_order_release);
  // Drain would make this worker join itself. mShutDown stays false here, so a later call from
  // outside the pool still does the draining.
  if (tRunningPool == this) {
    std::lock_guard<std::mutex> lock(mLock);
    mRefuseWork = true;
    return false;
  }
  Drain();
  return true;
}

void ThreadPool::Drain() {
  // Held to the end, joins included, so a second caller blocks until the first has finished and
  // then leaves through mShutDown.
  std::lock_guard<std::mutex> once(mShutdownLock);
  if (mShutDown) return;
  {
    // No new work from here on, also from the callbacks of the waits fired
    // below; the workers stay until the queue is empty.
    std::lock_guard<std::mutex> lock(mLock);
    mRefuseWork = true;
  }
  {
    // Armed waits fire as timed out; from now on nothing new is armed.
    std::lock_guard<std::mutex> registry(Detail::RegistryLock());
    // Set under the same hold of the registry lock as the sweep, so no registration can slip in
    // behind it.
    mRefuseWaits = true;
    for (auto& owned : mNodes) {
      WaitNode* node = owned.get();
      if (node->NodeState != WaitNode::State::Armed) continue;
      if (AutoResetEvent* event = node->Event) {
        std::lock_guard<std::mutex> lock(event->mLock);
        WaitNode::Unlink(*event, node);
      }
      Fire(node, true);
    }
  }
  // The joins must run without mLock, since each worker needs that lock to empty the queue and
  // leave.
  std::vector<Thread*> workers;
  {
    std::lock_guard<std::mutex> lock(mLock);
    mStopping = true;
    // What is queued still runs; from here on the set of workers is fixed.
    if (mCount > 0 && mWorkers.empty()) StartWorkerLocked();
    mWorkersFixed = true;
    for (auto& worker : mWorkers) workers.push_back(worker.get());
  }
  mWorkReady.notify_all();
  for (Thread* worker : workers) worker->Join();
  {
    std::lock_guard<std::mutex> lock(mLock);
    // Changed under mLock so that the timer thread cannot check the flag, miss the notification
    // and then sleep. It can end last because the sweep left no armed wait for it to fire.
    mTimerStop = true;
  }
  mTimerWake.notify_all();
  mTimerThread->Join();
  mShutDown = true;
}

ThreadPool& ThreadPool::Default() {
  // Never destroyed: whatever queues work while the process exits (a thread
  // ending during static destruction) still finds the pool.
  static ThreadPool* pool = [] {
    auto* made = new ThreadPool(std::max(4, static_cast<int32_t>(std::thread::hardware_concurrency())), "ThreadPool");
    // Lets ShutdownDefault find the pool without calling Default, which would make one just to
    // shut it down.
    gDefaultPool.store(made, std::memory_order_release);
    return made;
  }();
  return *pool;
}

void ThreadPool::ShutdownDefault() {
  if (ThreadPool* pool = gDefaultPool.load(std::memory_order_acquire)) pool->Shutdown();
}

bool ThreadPool::QueueUserWorkItem(std::function<void()> work) {
  // An empty function would throw when a worker called it.
  if (!work) return false;
  Item item;
  item.Work = std::move(work);
  return Enqueue(std::move(item));
}

bool ThreadPool::Enqueue(Item&& item) {
  {
    std::lock_guard<std::mutex> lock(mLock);
    // Fired waits are always taken: they were armed before the stop.
    if (mRefuseWork && item.Node == nullptr) return false;
    // The full ring is unrolled in queue order. With 64 slots and mHead at 60, slots 60 to 63 move
    // to 0 to 3 and slots 0 to 59 to 4 to 63; the new item then lands in slot 64 of 128.
    if (mCount == mRing.size()) {
      std::vector<Item> grown(mRing.size() * 2);
      for (size_t i = 0; i < mCount; ++i) grown[i] = std::move(mRing[(mHead + i) % mRing.size()]);
      mRing.swap(grown);
      mHead = 0;
    }
    mRing[(mHead + mCount) % mRing.size()] = std::move(item);
    ++mCount;
    GrowLocked();
  }
  mWorkReady.notify_one();
  return true;
}

void ThreadPool::WorkerLoop() {
  tRunningPool = this;
  std::unique_lock<std::mutex> lock(mLock);
  for (;;) {
    ++mIdleWorkers;
    mWorkReady.wait(lock, [this] { return mCount > 0 || mStopping; });
    --mIdleWorkers;
    // An empty queue after the wait means mStopping is set, so a worker leaves only once nothing
    // is queued.
    if (mCount == 0) return;
    Item item = std::move(mRing[mHead]);
    // A moved-from std::function may still hold something, so the slot is cleared explicitly.
    mRing[mHead] = Item{};
    mHead = (mHead + 1) % mRing.size();
    --mCount;
    lock.unlock();
    if (item.Node != nullptr) {
      std::function<void(bool)> callback;
      bool timedOut = false;
      {
        // The node is freed before the callback runs: its id is then out of date, so Unregister
        // answers false, and the node can serve a new wait. The callback runs outside the lock
        // because it may register or unregister waits, which takes the same non-recursive lock.
        std::lock_guard<std::mutex> registry(Detail::RegistryLock());
        timedOut = item.Node->TimedOut;
        FreeNode(item.Node, callback);
      }
      callback(timedOut);
    } else {
      item.Work();
    }
    // The item's captures go before the lock is taken again.
    item = Item{};
    lock.lock();
  }
}

RegisteredWait ThreadPool::RegisterWaitForSingleObject(AutoResetEvent& event, std::function<void(bool)> callback,
                                                       int32_t timeoutMs, std::atomic<uint64_t>* idOut) {
  if (!callback) return {};
  bool wakeTimer = false;
  RegisteredWait handle;
  {
    std::lock_guard<std::mutex> registry(Detail::RegistryLock());
    if (mRefuseWaits) return {};
    std::unique_lock<std::mutex> eventLock(event.mLock);
    if (event.mClosed) return {};

    WaitNode* node = nullptr;
    if (!mFreeNodes.empty()) {
      // Nodes are held by pointer, so their addresses stay put while mNodes grows.
      node = mNodes[mFreeNodes.back()].get();
      mFreeNodes.pop_back();
    } else {
      auto made = std::make_unique<WaitNode>();
      made->Pool = this;
      made->Index = static_cast<uint32_t>(mNodes.size());
      node = made.get();
      mNodes.push_back(std::move(made));
    }
    node->NodeState = WaitNode::State::Armed;
    node->Callback = std::move(callback);
    node->HasTimer = false;
    node->TimedOut = false;
    ++mArmed;
    handle = RegisteredWait(this, node->Id());
    // A worker needs the registry lock, still held here, before it can call the callback, so the
    // id is stored first.
    if (idOut != nullptr) idOut->store(node->Id(), std::memory_order_release);

    // This wait uses up the signal, so it is cleared and the node never joins the event's list.
    if (event.mSignalled) {
      event.mSignalled = false;
      eventLock.unlock();
      Fire(node, false);
      return handle;
    }
    // Zero is a plain poll: the event was not signalled, so the wait times out at once without a
    // timer.
    if (timeoutMs == 0) {
      eventLock.unlock();
      Fire(node, true);
      return handle;
    }
    WaitNode::Link(event, node);
    eventLock.unlock();
    if (timeoutMs > 0) {
      // Still under the registry lock: the node cannot fire and be reused
      // before its timer names it.
      node->HasTimer = true;
      // Widened before multiplying: 3000 ms is 3,000,000,000 ns, past the range of 32 bits.
      const int64_t deadline = SteadyNowNs() + int64_t(timeoutMs) * 1000000;
      std::lock_guard<std::mutex> lock(mLock);
      mTimers.push_back(Timer{deadline, node->Index, node->Gen});
      std::push_heap(mTimers.begin(), mTimers.end(), &ThreadPool::Later);
      // The timer thread needs waking only when the new entry became the earliest; otherwise it
      // already wakes sooner and will see this one then.
      wakeTimer = mTimers.front().Index == node->Index && mTimers.front().Gen == node->Gen;
    }
  }
  if (wakeTimer) mTimerWake.notify_one();
  return handle;
}

// The node must be armed and already off its event's list. Enqueue takes mLock itself, so the lock
// below has to be released first, and it does not refuse an item that carries a node.
void ThreadPool::Fire(WaitNode* node, bool timedOut) {
  node->NodeState = WaitNode::State::Fired;
  node->TimedOut = timedOut;
  --mArmed;
  // A signalled wait leaves its timer in the heap, where it is counted as stale.
  if (node->HasTimer && !timedOut) {
    std::lock_guard<std::mutex> lock(mLock);
    ++mStaleTimers;
  }
  Item item;
  item.Node = node;
  Enqueue(std::move(item));
}

void ThreadPool::Cancel(WaitNode* node, std::function<void(bool)>& callbackOut) {
  if (node->HasTimer) {
    std::lock_guard<std::mutex> lock(mLock);
    ++mStaleTimers;
  }
  --mArmed;
  FreeNode(node, callbackOut);
}

void ThreadPool::FreeNode(WaitNode* node, std::function<void(bool)>& callbackOut) {
  callbackOut = std::move(node->Callback);
  node->Callback = nullptr;
  node->NodeState = WaitNode::State::Free;
  node->Event = nullptr;
  node->HasTimer = false;
  // The new Gen makes old ids and timer entries for this node miss. On wrapping, 4294967295 goes
  // to 1 and skips 0.
  if (++node->Gen == 0) node->Gen = 1;
  mFreeNodes.push_back(node->Index);
}

// Undoes WaitNode::Id: index 2 with Gen 5 is 3 in the high half and 5 in the low half, and leads
// back to mNodes[2]. An id of 0 has index 0 and is refused.
bool ThreadPool::Unregister(uint64_t id) {
  const uint32_t gen = static_cast<uint32_t>(id);
  const uint64_t index = (id >> 32);
  // Declared outside the locked block so that the callback's captures are destroyed after the lock
  // is released.
  std::function<void(bool)> dropped;
  {
    std::lock_guard<std::mutex> registry(Detail::RegistryLock());
    if (index == 0 || index > mNodes.size()) return false;
    WaitNode* node = mNodes[index - 1].get();
    if (node->Gen != gen || node->NodeState != WaitNode::State::Armed) return false;
    if (AutoResetEvent* event = node->Event) {
      std::lock_guard<std::mutex> lock(event->mLock);
      WaitNode::Unlink(*event, node);
    }
    Cancel(node, dropped);
  }
  return true;
}

int32_t ThreadPool::ArmedWaits() const {
  std::lock_guard<std::mutex> registry(Detail::RegistryLock());
  return mArmed;
}

void ThreadPool::TimerLoop() {
  Timer batch[TIMER_BATCH];
  std::unique_lock<std::mutex> lock(mLock);
  while (!mTimerStop) {
    if (mStaleTimers >= MIN_STALE_TO_COMPACT && mStaleTimers * 2 > mTimers.size()) {
      // CompactTimers takes the registry lock first, so holding mLock across the call would
      // reverse the lock order.
      lock.unlock();
      CompactTimers();
      lock.lock();
      continue;
    }
    if (mTimers.empty()) {
      // No predicate is needed: after any wake-up, even a spurious one, the loop checks everything
      // again.
      mTimerWake.wait(lock);
      continue;
    }
    const int64_t now = SteadyNowNs();
    const int64_t first = mTimers.front().Deadline;
    if (first > now) {
      mTimerWake.wait_for(lock, std::chrono::nanoseconds(first - now));
      continue;
    }
    size_t n = 0;
    while (n < TIMER_BATCH && !mTimers.empty() && mTimers.front().Deadline <= now) {
      std::pop_heap(mTimers.begin(), mTimers.end(), &ThreadPool::Later);
      batch[n++] = mTimers.back();
      mTimers.pop_back();
    }
    lock.unlock();
    size_t stale = 0;
    {
      std::lock_guard<std::mutex> registry(Detail::RegistryLock());
      for (size_t i = 0; i < n; ++i) {
        WaitNode* node = mNodes[batch[i].Index].get();
        // The wait was signalled or cancelled, or its node reused, after this timer was set.
        if (node->Gen != batch[i].Gen || node->NodeState != WaitNode::State::Armed) {
          ++stale;
          continue;
        }
        if (AutoResetEvent* event = node->Event) {
          std::lock_guard<std::mutex> eventLock(event->mLock);
          WaitNode::Unlink(*event, node);
        }
        Fire(node, true);
      }
    }
    lock.lock();
    // Clamped because timers of waits fired by Drain turn stale without having been counted.
    mStaleTimers -= std::min(stale, mStaleTimers);
  }
}

// Needs both locks, the registry for the nodes and mLock for the heap. With the registry held no
// further wait can end meanwhile, so resetting the count to zero is exact.
void ThreadPool::CompactTimers() {
  std::lock_guard<std::mutex> registry(Detail::RegistryLock());
  std::lock_guard<std::mutex> lock(mLock);
  mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(),
                               [this](const Timer& t) {
                                 const WaitNode* node = mNodes[t.Index].get();
                                 return node->Gen != t.Gen || node->NodeState != WaitNode::State::Armed;
                               }),
                mTimers.end());
  // Removing entries breaks the heap order, so it is built anew.
  std::make_heap(mTimers.begin(), mTimers.end(), &ThreadPool::Later);
  mStaleTimers = 0;
}

}  // namespace Platform::Threading

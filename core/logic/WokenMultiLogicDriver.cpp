/*
 * One thread steps logics that were woken or whose deadline has come, and sleeps otherwise.
 * Controls and Append put entries into the hub's woken list; Loop takes that list, adds the due
 * deadlines, and steps the batch with the lock released. Each step that leaves its logic running
 * pushes a fresh deadline. The hub's lock guards the woken list, the Queued and Serial fields,
 * mLive and the stopping flag, and the hub is held by shared pointer because controls use it too.
 */
#include "core/logic/WokenMultiLogicDriver.h"

#include <algorithm>

namespace Shared {

struct WokenMultiLogicDriver::Hub {
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<std::shared_ptr<Entry>> Woken;
  bool Stopping = false;

  void Wake(const std::shared_ptr<Entry>& entry);
};

class WokenMultiLogicDriver::Entry final : public ILogicDriverCtl,
                                           public std::enable_shared_from_this<WokenMultiLogicDriver::Entry> {
 public:
  // The period is raised to at least 1 ms: with 0, a logic would be due again right after its step
  // and the thread would never sleep.
  Entry(std::shared_ptr<WokenMultiLogicDriver::Hub> shared, ILevelLogger* log, IPeriodicLogic* logic,
        DeltaTime period)
      : Logic(logic),
        Period(std::chrono::milliseconds(std::max<int64_t>(1, period.MilliSeconds()))),
        mShared(std::move(shared)),
        mLog(log) {}

  // The intention is stored before the wake, so the step that follows sees it. If the entry is
  // already queued, the waiting step serves the stop as well.
  void Stop() override {
    StopIntention.store(true, std::memory_order_release);
    mShared->Wake(shared_from_this());
  }
  bool IsStarted() const override { return Started.load(std::memory_order_acquire); }
  bool InvokeLogic() override {
    if (!IsStarted()) return false;
    mShared->Wake(shared_from_this());
    return true;
  }
  ILevelLogger* Log() const override { return mLog; }

  IPeriodicLogic* const Logic;
  const Clock::duration Period;
  std::atomic<bool> Started{false};
  std::atomic<bool> StopIntention{false};
  // Under the shared lock: waiting in the woken list or this step's list.
  bool Queued = false;
  // Under the shared lock: the serial of the logic's live deadline.
  uint64_t Serial = 0;

 private:
  std::shared_ptr<WokenMultiLogicDriver::Hub> mShared;
  ILevelLogger* mLog;
};

// Wakes merge: ten calls before the next step give one step. Once the driver is stopping, a wake
// is dropped, as the end of Loop stops the remaining logics itself.
void WokenMultiLogicDriver::Hub::Wake(const std::shared_ptr<Entry>& entry) {
  std::lock_guard<std::mutex> guard(Lock);
  if (entry->Queued || Stopping) return;
  entry->Queued = true;
  Woken.push_back(entry);
  Changed.notify_one();
}

WokenMultiLogicDriver::WokenMultiLogicDriver() : mShared(std::make_shared<Hub>()), mLog(&FrontLogger()) {}

WokenMultiLogicDriver::~WokenMultiLogicDriver() { Stop(); }

// Holding the lock while the thread is created makes Loop wait at its first line until mLog and
// mThread are set. Stopping is never cleared, so a driver that was stopped, even before its first
// start, cannot be started again.
bool WokenMultiLogicDriver::Start(ILevelLogger* logger) {
  std::lock_guard<std::mutex> guard(mShared->Lock);
  if (mStarted || mShared->Stopping) return false;
  mLog = LogicDetail::OrFront(logger);
  mStarted = true;
  mThread = std::thread([this] { Loop(); });
  return true;
}

std::shared_ptr<ILogicDriverCtl> WokenMultiLogicDriver::Append(IPeriodicLogic* logic, DeltaTime period) {
  if (logic == nullptr) return nullptr;
  {
    // The lock is released before LogicStarted is called, since logic code may take it through its
    // control. The driver can stop in that gap, which is why Stopping is tested again afterwards.
    std::lock_guard<std::mutex> guard(mShared->Lock);
    if (!mStarted || mShared->Stopping) return nullptr;
  }
  auto entry = std::make_shared<Entry>(mShared, mLog, logic, period);
  entry->Started.store(true, std::memory_order_release);
  bool started = false;
  try {
    started = logic->LogicStarted(entry.get());
  } catch (...) {
    LogicDetail::ReportCurrentException(mLog);
    entry->Started.store(false, std::memory_order_release);
    return nullptr;
  }
  if (started) {
    std::lock_guard<std::mutex> guard(mShared->Lock);
    if (!mShared->Stopping) {
      mLive.push_back(entry);
      mCount.store(int32_t(mLive.size()), std::memory_order_release);
      // The first tick at once, as a bucket's next tick would give it.
      entry->Queued = true;
      mShared->Woken.push_back(entry);
      mShared->Changed.notify_one();
      return entry;
    }
  }
  // Refused, or the driver stopped meanwhile: the logic ends here, once.
  entry->Started.store(false, std::memory_order_release);
  try {
    logic->LogicStopped();
  } catch (...) {
    LogicDetail::ReportCurrentException(mLog);
  }
  return nullptr;
}

void WokenMultiLogicDriver::Loop() {
  Hub& shared = *mShared;
  std::vector<std::shared_ptr<Entry>> due;
  std::unique_lock<std::mutex> lock(shared.Lock);
  while (!shared.Stopping) {
    // The list is tested under the lock that Wake takes, so a wake that came during the last batch
    // is not slept through. A spurious wakeup only yields an empty batch.
    if (shared.Woken.empty()) {
      if (mDeadlines.empty()) {
        shared.Changed.wait(lock);
      } else {
        shared.Changed.wait_until(lock, mDeadlines.top().At);
      }
    }
    if (shared.Stopping) break;
    const Clock::time_point now = Clock::now();
    due.swap(shared.Woken);
    // The queue cannot drop an entry from its middle, so serials mark the outdated ones. A tick
    // pushes serial 1; an early wake then ticks again and pushes serial 2; when deadline 1 comes
    // up it no longer matches and is discarded.
    while (!mDeadlines.empty() && mDeadlines.top().At <= now) {
      Deadline top = mDeadlines.top();
      mDeadlines.pop();
      // A deadline a later tick replaced is stale; a woken logic steps once.
      if (top.Serial == top.Logic->Serial && !top.Logic->Queued) {
        top.Logic->Queued = true;
        due.push_back(std::move(top.Logic));
      }
    }
    // A wake that comes while these step gives another step.
    for (const auto& entry : due) entry->Queued = false;
    // Logics run without the lock, so a tick may call InvokeLogic, Stop or Append without
    // deadlock.
    lock.unlock();
    bool ended = false;
    for (const auto& entry : due) {
      // A logic that has ended can still have a matching deadline or a late wake, and must get no
      // further call.
      if (!entry->Started.load(std::memory_order_acquire)) continue;
      if (!Step(*entry)) {
        ended = true;
        continue;
      }
      std::lock_guard<std::mutex> guard(shared.Lock);
      // The period counts from the end of the step: a tick begun at 0 that takes 30 ms with a
      // period of 100 ms comes again at about 130. Missed ticks are not made up.
      mDeadlines.push(Deadline{Clock::now() + entry->Period, ++entry->Serial, entry});
    }
    lock.lock();
    if (ended) {
      mLive.erase(std::remove_if(mLive.begin(), mLive.end(),
                                 [](const std::shared_ptr<Entry>& e) { return !e->Started.load(std::memory_order_acquire); }),
                  mLive.end());
      mCount.store(int32_t(mLive.size()), std::memory_order_release);
    }
    due.clear();
  }
  // Every logic still running ends once, here, the last appended first.
  std::vector<std::shared_ptr<Entry>> live;
  // Append tests Stopping under this same lock, so nothing can join mLive after the swap.
  live.swap(mLive);
  shared.Woken.clear();
  while (!mDeadlines.empty()) mDeadlines.pop();
  mCount.store(0, std::memory_order_release);
  lock.unlock();
  for (auto it = live.rbegin(); it != live.rend(); ++it) {
    if ((*it)->Started.load(std::memory_order_acquire)) StopLogic(**it);
  }
}

// A requested stop takes the place of the tick, so the logic gets LogicStopped without another
// LogicTick.
bool WokenMultiLogicDriver::Step(Entry& entry) {
  if (entry.StopIntention.load(std::memory_order_acquire)) {
    StopLogic(entry);
    return false;
  }
  mTicks.fetch_add(1, std::memory_order_relaxed);
  try {
    entry.Logic->LogicTick();
  } catch (...) {
    LogicDetail::ReportCurrentException(mLog);
    StopLogic(entry);
    return false;
  }
  return true;
}

// Started is cleared first, so InvokeLogic called from within LogicStopped returns false. An
// exception is caught here because one leaving the thread function would terminate the process.
void WokenMultiLogicDriver::StopLogic(Entry& entry) {
  entry.Started.store(false, std::memory_order_release);
  try {
    entry.Logic->LogicStopped();
  } catch (...) {
    LogicDetail::ReportCurrentException(mLog);
  }
}

// The lock must be released before the join, as Loop needs it to finish. Called from a logic on
// the driver's thread, this only sets the flag, and Loop ends after the current batch.
void WokenMultiLogicDriver::Stop() {
  {
    std::lock_guard<std::mutex> guard(mShared->Lock);
    mShared->Stopping = true;
    mShared->Changed.notify_all();
    if (!mStarted) return;
  }
  if (mThread.joinable() && std::this_thread::get_id() != mThread.get_id()) mThread.join();
}

}  // namespace Shared

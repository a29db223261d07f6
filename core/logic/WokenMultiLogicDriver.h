#pragma once

// Many logics on one thread that sleeps until one of them has work: a
// logic ticks when its deadline comes (a period after its last tick, its
// first tick at once) and early when it is woken (InvokeLogic, or Stop,
// which gives it LogicStopped on the next step). Nothing else runs: a
// thousand idle logics of a long period cost nothing between their
// deadlines, where a bucket of periodic drivers walks them all on every
// tick. The deadlines are kept in a queue ordered by time.
//
// The same contract as a bucket otherwise: LogicStarted in Append on the
// calling thread; ticks and LogicStopped on the driver's thread, never two
// calls to one logic at once; a logic's exception ends that logic alone
// (reported, then LogicStopped); Stop gives every logic still running
// LogicStopped once and ends the thread; destroying the driver stops it
// (never from one of its logics).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "core/logic/PeriodicMultiLogicDriver.h"

namespace Shared {

class WokenMultiLogicDriver final : public IPeriodicMultiLogicDriver {
 public:
  WokenMultiLogicDriver();
  ~WokenMultiLogicDriver() override;
  WokenMultiLogicDriver(const WokenMultiLogicDriver&) = delete;
  WokenMultiLogicDriver& operator=(const WokenMultiLogicDriver&) = delete;

  int32_t Count() const override { return mCount.load(std::memory_order_acquire); }
  bool Start(ILevelLogger* logger) override;
  // `period` is the logic's timer: its ticks come that far apart when
  // nothing wakes it (at least 1 ms).
  std::shared_ptr<ILogicDriverCtl> Append(IPeriodicLogic* logic, DeltaTime period) override;
  // Joins the thread unless called from it.
  void Stop() override;

  // Ticks run so far (tests: idle logics do not tick).
  int64_t Ticks() const { return mTicks.load(std::memory_order_acquire); }

 private:
  using Clock = std::chrono::steady_clock;
  class Entry;
  struct Deadline {
    Clock::time_point At;
    uint64_t Serial;
    std::shared_ptr<Entry> Logic;
    bool operator>(const Deadline& other) const { return At > other.At; }
  };

  // What the logics' controls share with the driver: a control may
  // outlive it (a late Stop then does nothing).
  struct Hub;

  void Loop();
  // One step of a woken or due logic; false once it has stopped.
  bool Step(Entry& entry);
  void StopLogic(Entry& entry);

  std::shared_ptr<Hub> mShared;
  std::priority_queue<Deadline, std::vector<Deadline>, std::greater<>> mDeadlines;
  // Every logic running, for the stop; under the shared lock.
  std::vector<std::shared_ptr<Entry>> mLive;
  bool mStarted = false;
  std::thread mThread;
  ILevelLogger* mLog;
  std::atomic<int32_t> mCount{0};
  std::atomic<int64_t> mTicks{0};
};

}  // namespace Shared

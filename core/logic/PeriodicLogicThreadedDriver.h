#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/logic/PeriodicLogic.h"
#include "core/time/Stopwatch.h"
#include "core/time/Time.h"

namespace Platform::Threading {
class AutoResetEvent;
class Thread;
}  // namespace Platform::Threading

namespace Shared {

// One dedicated thread per logic. The thread ticks the logic, then waits for
// what is left of the period (an InvokeLogic ends the wait early); a tick
// that overran the period by more than 10 ms is reported and the next one
// starts at once. Exceptions from the logic are reported and end it, with
// LogicStopped, on the driver's thread.
//
// Destroying the driver stops the logic, wakes the thread and joins it; it
// must not be destroyed from its own logic.
class PeriodicLogicThreadedDriver : public IPeriodicLogicDriver, public ILogicDriverCtl {
 public:
  using OnTickDelay = std::function<void(int32_t delayMs)>;

  // `maxStackSizeKb` 0 takes the platform's default stack. Without a thread
  // name the thread is named after the logic's full class name. Elapsed tick
  // time is measured on `ticks`.
  PeriodicLogicThreadedDriver(DeltaTime period, int32_t maxStackSizeKb = 0, OnTickDelay onTickDelay = {},
                              std::optional<std::string> threadName = std::nullopt,
                              const ITickSource& ticks = SteadyTickSource::Instance());
  ~PeriodicLogicThreadedDriver() override;
  PeriodicLogicThreadedDriver(const PeriodicLogicThreadedDriver&) = delete;
  PeriodicLogicThreadedDriver& operator=(const PeriodicLogicThreadedDriver&) = delete;

  // Runs LogicStarted on the calling thread, then starts the thread. A
  // driver runs one logic once: a failed start is final too.
  bool Start(IPeriodicLogic* logic, ILevelLogger* logger) override;
  DeltaTime Period() const override { return mLogicQuantLength; }
  // Does not wake the thread: the logic stops after the tick or wait in
  // progress, within one period.
  void Stop() override { mStarted.store(false, std::memory_order_release); }
  bool IsStarted() const override { return mStarted.load(std::memory_order_acquire); }
  bool InvokeLogic() override;
  ILevelLogger* Log() const override { return mLog.load(std::memory_order_acquire); }
  void SetLog(ILevelLogger* logger) { mLog.store(LogicDetail::OrFront(logger), std::memory_order_release); }

  // The thread's name as given to the platform thread (set by Start).
  const std::string& ThreadName() const;

  // Threads of threaded drivers running now, process-wide.
  static int32_t ActiveDriversCount() { return mActiveDriversCount.load(std::memory_order_acquire); }

 private:
  void ThreadLoop();
  void FailStart();

  OnTickDelay mOnTickDelay;
  DeltaTime mLogicQuantLength;
  std::optional<std::string> mThreadName;
  IPeriodicLogic* mLogic = nullptr;
  std::atomic<bool> mStarted{false};
  std::unique_ptr<Platform::Threading::Thread> mThread;
  // Present from Start until the thread ends; the storage lives as long as
  // the driver, so a late InvokeLogic meets a closed event, never a freed one.
  std::atomic<Platform::Threading::AutoResetEvent*> mResetEvent{nullptr};
  std::unique_ptr<Platform::Threading::AutoResetEvent> mResetEventStorage;
  std::atomic<int32_t> mInvocationIntention{0};
  std::atomic<ILevelLogger*> mLog;
  const ITickSource* mTicks;

  static std::atomic<int32_t> mActiveDriversCount;
};

// Starts each logic on a new threaded driver with the runner's logger.
class PeriodicLogicThreadedRunner : public IPeriodicLogicRunner {
 public:
  PeriodicLogicThreadedRunner(ILevelLogger* logger, int32_t maxStackSizeKb = 0,
                              PeriodicLogicThreadedDriver::OnTickDelay onTickDelay = {},
                              const ITickSource& ticks = SteadyTickSource::Instance())
      : mLogger(logger), mMaxStackSizeKb(maxStackSizeKb), mOnTickDelay(std::move(onTickDelay)), mTicks(&ticks) {}

  std::shared_ptr<ILogicDriverCtl> Run(IPeriodicLogic* logicToRun, DeltaTime period) override;

 private:
  ILevelLogger* mLogger;
  int32_t mMaxStackSizeKb;
  PeriodicLogicThreadedDriver::OnTickDelay mOnTickDelay;
  const ITickSource* mTicks;
};

}  // namespace Shared

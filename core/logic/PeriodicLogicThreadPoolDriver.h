#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/logic/PeriodicLogic.h"
#include "core/time/Stopwatch.h"
#include "core/time/Time.h"

namespace Platform::Threading {
class AutoResetEvent;
class ThreadPool;
}  // namespace Platform::Threading

namespace Shared {

// A driver without a thread of its own: each tick is a work step on a
// thread pool, scheduled by a one-shot timed wait on the driver's event for
// what is left of the period (InvokeLogic signals the event), or queued at
// once after an overrun. Each step schedules exactly one successor at its
// end, so steps never overlap, though they run on any pool thread.
// Exceptions from the logic are reported and end it with LogicStopped.
//
// Destroying the driver stops the logic, wakes the pending step and waits
// until the last step has run. When the pool shuts down, the pending step
// runs at once and the logic is stopped (LogicStopped) instead of scheduled
// again.
class PeriodicLogicThreadPoolDriver : public IPeriodicLogicDriver, public ILogicDriverCtl {
 public:
  enum class State : int32_t { BeforeStart = 0, Started = 1, BeforeFinish = 2, Finished = 3 };
  using OnTickDelay = std::function<void(int32_t delayMs)>;

  // The registration of the pending timed wait: 0 until the registration
  // has returned (the step it starts may already be running by then).
  class RegisteredWaitHandleWrapper {
   public:
    std::atomic<uint64_t> Handle{0};
  };

  explicit PeriodicLogicThreadPoolDriver(DeltaTime logicQuantLength, OnTickDelay onTickDelay = {},
                                         Platform::Threading::ThreadPool* pool = nullptr,
                                         const ITickSource& ticks = SteadyTickSource::Instance());
  ~PeriodicLogicThreadPoolDriver() override;
  PeriodicLogicThreadPoolDriver(const PeriodicLogicThreadPoolDriver&) = delete;
  PeriodicLogicThreadPoolDriver& operator=(const PeriodicLogicThreadPoolDriver&) = delete;

  // Runs LogicStarted and the first tick on the calling thread. False when
  // that step ended the logic: LogicStarted refused (LogicStopped has then
  // run already) or threw, or the first tick threw.
  bool Start(IPeriodicLogic* logic, ILevelLogger* logger) override;
  DeltaTime Period() const override { return mLogicQuantLength; }
  // Started -> BeforeFinish; LogicStopped runs at the next scheduled step.
  void Stop() override;
  bool IsStarted() const override { return CurrentState() == State::Started; }
  bool InvokeLogic() override;
  ILevelLogger* Log() const override { return mLog.load(std::memory_order_acquire); }
  void SetLog(ILevelLogger* logger) { mLog.store(LogicDetail::OrFront(logger), std::memory_order_release); }

  State CurrentState() const { return static_cast<State>(mState.load(std::memory_order_acquire)); }
  void SetCurrentState(State state) { mState.store(static_cast<int32_t>(state), std::memory_order_release); }

 private:
  // One step; true when it scheduled a successor. Once it has, the step
  // touches nothing of the driver any more.
  bool WorkStep(RegisteredWaitHandleWrapper* wrapper);
  void EndChain();
  void StopForPoolShutdown();

  OnTickDelay mOnTickDelay;
  IPeriodicLogic* mLogic = nullptr;
  DeltaTime mLogicQuantLength;
  Stopwatch mWatch;
  std::unique_ptr<Platform::Threading::AutoResetEvent> mResetEvent;
  std::atomic<int32_t> mState{static_cast<int32_t>(State::BeforeStart)};
  std::atomic<ILevelLogger*> mLog;
  Platform::Threading::ThreadPool* mPool;
  // Steps never overlap, so one wrapper serves every timed wait.
  RegisteredWaitHandleWrapper mWaitWrapper;

  // The chain of steps: running from Start until a step schedules none.
  std::mutex mChainLock;
  std::condition_variable mChainEnded;
  bool mChainActive = false;
};

// Starts each logic on a new thread-pool driver (no tick-delay callback)
// with the runner's logger.
class PeriodicLogicThreadPoolRunner : public IPeriodicLogicRunner {
 public:
  explicit PeriodicLogicThreadPoolRunner(ILevelLogger* logger, Platform::Threading::ThreadPool* pool = nullptr,
                                         const ITickSource& ticks = SteadyTickSource::Instance())
      : mLogger(logger), mPool(pool), mTicks(&ticks) {}

  std::shared_ptr<ILogicDriverCtl> Run(IPeriodicLogic* logicToRun, DeltaTime period) override;

 private:
  ILevelLogger* mLogger;
  Platform::Threading::ThreadPool* mPool;
  const ITickSource* mTicks;
};

}  // namespace Shared

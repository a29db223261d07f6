#pragma once

#include <atomic>
#include <memory>

#include "core/logic/PeriodicLogic.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/time/DateTimeProviders.h"
#include "core/time/Time.h"
#include "core/workstory/WorkStoryProcessor.h"

namespace Shared {

// Runs one periodic logic as a job of a work-story processor: a driver for
// the logic, a job for the processor. The logic is ticked when its next
// tick time comes (at most once per millisecond of the processor's clock);
// a stopped logic receives LogicStopped at its next due time and the job is
// reported Done. A tick that throws ends the logic with LogicStopped and
// the job is reported Crashed.
//
// Must be owned by a shared_ptr (the processor keeps the job through one).
class PeriodicLogicWorkStoryDriver final : public IPeriodicLogicDriver,
                                           public ILogicDriverCtl,
                                           public IWorkStory,
                                           public std::enable_shared_from_this<PeriodicLogicWorkStoryDriver> {
 public:
  // `processor` is not owned. A period below 1 ms is taken as 1 ms.
  PeriodicLogicWorkStoryDriver(WorkStoryProcessor& processor, DeltaTime period, DeltaTime timeOut);

  // LogicStarted runs on the calling thread; then the job is offered to the
  // processor. Refused (the processor is not started): the logic receives
  // LogicStopped and the answer is false.
  bool Start(IPeriodicLogic* logic, ILevelLogger* logger) override;
  DeltaTime Period() const override { return mPeriod; }
  void Stop() override;
  bool IsStarted() const override;
  // Recorded for the logic's next tick; it does not bring that tick forward.
  bool InvokeLogic() override;
  ILevelLogger* Log() const override;

  bool IsFinished() const override;
  DateTime NextTickTime() const override { return mNextTickTime.Time(); }
  DeltaTime MaxTickTime() const override { return mTimeOut; }
  void Tick(DateTime now) override;

 private:
  WorkStoryProcessor* mProcessor;
  DeltaTime mPeriod;
  DeltaTime mTimeOut;
  // The manual driver lives as long as this driver once made; `mHeld` says
  // whether it still holds the logic (false before the start and once the
  // logic has stopped), so that any thread may look without a race.
  std::unique_ptr<PeriodicLogicManualDriver> mDriver;
  std::atomic<bool> mHeld{false};
  ThreadSafeDateTime mNextTickTime;
};

// Starts each logic on a new work-story driver of the processor.
class PeriodicLogicWorkStoryRunner : public IPeriodicLogicRunner {
 public:
  PeriodicLogicWorkStoryRunner(WorkStoryProcessor& processor, DeltaTime timeOut, ILevelLogger* logger)
      : mProcessor(&processor), mTimeOut(timeOut), mLog(logger) {}

  std::shared_ptr<ILogicDriverCtl> Run(IPeriodicLogic* logic, DeltaTime period) override;

  ILevelLogger* Log() const { return mLog; }

 private:
  WorkStoryProcessor* mProcessor;
  DeltaTime mTimeOut;
  ILevelLogger* mLog;
};

}  // namespace Shared

/*
 * Lets a periodic logic run as a processor job by wrapping a manual driver. Start runs the logic's
 * start on the caller's thread and queues the job; from then on a worker calls Tick, which
 * forwards to the manual driver. The flag mHeld gates the other methods' use of that driver and
 * turns false once the logic has stopped, which makes the job finished.
 */
#include "core/workstory/PeriodicLogicWorkStoryDriver.h"

namespace Shared {

PeriodicLogicWorkStoryDriver::PeriodicLogicWorkStoryDriver(WorkStoryProcessor& processor, DeltaTime period,
                                                           DeltaTime timeOut)
    : mProcessor(&processor), mPeriod(DeltaTime::Max(DeltaTime(1), period)), mTimeOut(timeOut) {}

bool PeriodicLogicWorkStoryDriver::Start(IPeriodicLogic* logic, ILevelLogger* logger) {
  // mDriver is never cleared, so an object can be started once only, even if that start failed.
  if (mDriver) return false;
  auto manual = std::make_unique<PeriodicLogicManualDriver>(DeltaTime::Zero());
  const bool started = manual->Start(logic, logger);
  mDriver = std::move(manual);
  if (!started) return false;
  // Due at once. This has to precede AddJob, which queues the job under this time.
  mNextTickTime.SetTime(mProcessor->Clock().Now());
  // Published before the job can reach a worker (the pool's lock orders it).
  mHeld.store(true, std::memory_order_seq_cst);
  if (mProcessor->AddJob(shared_from_this())) return true;
  mHeld.store(false, std::memory_order_release);
  mDriver->StopAndTick();
  return false;
}

void PeriodicLogicWorkStoryDriver::Stop() {
  if (mHeld.load(std::memory_order_acquire)) mDriver->Stop();
}

bool PeriodicLogicWorkStoryDriver::IsStarted() const {
  return mHeld.load(std::memory_order_acquire) && mDriver->IsStarted();
}

bool PeriodicLogicWorkStoryDriver::InvokeLogic() {
  return mHeld.load(std::memory_order_acquire) && mDriver->InvokeLogic();
}

ILevelLogger* PeriodicLogicWorkStoryDriver::Log() const {
  return mHeld.load(std::memory_order_acquire) ? mDriver->Log() : &FrontLogger();
}

bool PeriodicLogicWorkStoryDriver::IsFinished() const {
  return !mHeld.load(std::memory_order_acquire) || !mDriver->IsStarted();
}

void PeriodicLogicWorkStoryDriver::Tick(DateTime now) {
  // Counted from this tick, not from the time it was due: with a 50 ms period, a tick due at 100
  // ms but run at 130 ms is followed by one at 180 ms.
  mNextTickTime.SetTime(now.AddTicks(int64_t(mPeriod.MilliSeconds()) * SystemTimeSpan::TicksPerMillisecond));
  if (!mHeld.load(std::memory_order_acquire)) return;
  try {
    if (!mDriver->Tick()) mHeld.store(false, std::memory_order_release);
  } catch (...) {
    // Reported and marked Stopped by the manual driver; the logic still
    // gets its LogicStopped before the job is reported Crashed.
    mHeld.store(false, std::memory_order_release);
    try {
      mDriver->Logic()->LogicStopped();
    } catch (...) {
      LogicDetail::ReportCurrentException(mDriver->Log());
    }
    // The worker's catch turns this into the Crashed state.
    throw;
  }
}

std::shared_ptr<ILogicDriverCtl> PeriodicLogicWorkStoryRunner::Run(IPeriodicLogic* logic, DeltaTime period) {
  auto driver = std::make_shared<PeriodicLogicWorkStoryDriver>(*mProcessor, period, mTimeOut);
  if (!driver->Start(logic, mLog)) return nullptr;
  return driver;
}

}  // namespace Shared

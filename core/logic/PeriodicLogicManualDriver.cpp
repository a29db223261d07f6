#include "core/logic/PeriodicLogicManualDriver.h"

namespace Shared {

PeriodicLogicManualDriver::PeriodicLogicManualDriver(DeltaTime period, std::function<bool()> invokeLogicAction)
    : mPeriod(period), mInvokeLogicAction(std::move(invokeLogicAction)) {}

bool PeriodicLogicManualDriver::Start(IPeriodicLogic* logic, ILevelLogger* logger) {
  if (logic == nullptr || mState.load(std::memory_order_acquire) != State::Constructed) return false;
  mLogic = logic;
  mLogger = LogicDetail::OrFront(logger);
  mState.store(State::Started, std::memory_order_release);
  bool started = false;
  try {
    started = mLogic->LogicStarted(this);
  } catch (...) {
    LogicDetail::ReportCurrentException(mLogger);
    mState.store(State::Stopped, std::memory_order_release);
    return false;
  }
  if (started) return true;
  mState.store(State::Stopped, std::memory_order_release);
  try {
    mLogic->LogicStopped();
  } catch (...) {
    LogicDetail::ReportCurrentException(mLogger);
  }
  return false;
}

bool PeriodicLogicManualDriver::InvokeLogic() {
  mInvokeIntention.store(true, std::memory_order_release);
  if (mState.load(std::memory_order_acquire) != State::Started) return false;
  return mInvokeLogicAction ? mInvokeLogicAction() : true;
}

bool PeriodicLogicManualDriver::Tick(DateTime now) {
  if (mState.load(std::memory_order_acquire) != State::Started) return false;
  if (mIntentionToStop.load(std::memory_order_acquire)) {
    mState.store(State::Stopped, std::memory_order_release);
    try {
      mLogic->LogicStopped();
    } catch (...) {
      LogicDetail::ReportCurrentException(mLogger);
    }
    return false;
  }
  // The flag is only written when it was raised, so that an idle driver's
  // step writes nothing shared.
  const bool invoked = mInvokeIntention.load(std::memory_order_relaxed) &&
                       mInvokeIntention.exchange(false, std::memory_order_acq_rel);
  if (!invoked && now < mNextTickTime) return true;
  mNextTickTime = now.AddTicks(int64_t(mPeriod.MilliSeconds()) * SystemTimeSpan::TicksPerMillisecond);
  try {
    mLogic->LogicTick();
  } catch (...) {
    mState.store(State::Stopped, std::memory_order_release);
    LogicDetail::ReportCurrentException(mLogger);
    throw;
  }
  return true;
}

}  // namespace Shared

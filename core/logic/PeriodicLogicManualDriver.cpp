/*
 * Starts, wakes and ends a logic whose owner steps it by hand. The state moves from Constructed to
 * Started and then to Stopped, never back, so one driver runs one logic once. The inline Tick
 * comes here for the rare exits: StopNow for a pending stop, TickFailed from its catch block.
 */
#include "core/logic/PeriodicLogicManualDriver.h"

namespace Shared {

PeriodicLogicManualDriver::PeriodicLogicManualDriver(DeltaTime period, std::function<bool()> invokeLogicAction)
    : mPeriodTicks(int64_t(period.MilliSeconds()) * SystemTimeSpan::TicksPerMillisecond),
      mPeriod(period),
      mInvokeLogicAction(std::move(invokeLogicAction)) {}

bool PeriodicLogicManualDriver::Start(IPeriodicLogic* logic, ILevelLogger* logger) {
  if (logic == nullptr || mState.load(std::memory_order_acquire) != State::Constructed) return false;
  mLogic = logic;
  mLogger = LogicDetail::OrFront(logger);
  // Set before LogicStarted, so the logic already sees IsStarted true there and its InvokeLogic
  // reaches the action.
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

void PeriodicLogicManualDriver::StopNow() {
  // Stored first, so IsStarted is already false inside LogicStopped and a throw from it leaves the
  // driver Stopped.
  mState.store(State::Stopped, std::memory_order_release);
  try {
    mLogic->LogicStopped();
  } catch (...) {
    LogicDetail::ReportCurrentException(mLogger);
  }
}

void PeriodicLogicManualDriver::TickFailed() noexcept {
  mState.store(State::Stopped, std::memory_order_release);
  LogicDetail::ReportCurrentException(mLogger);
}

}  // namespace Shared

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/logic/PeriodicLogic.h"
#include "core/time/DateTime.h"
#include "core/time/Time.h"

namespace Shared {

// A driver without a thread: its owner calls Tick from its own loop. Tick,
// Start and StopAndTick come from the owner's one thread; Stop and
// InvokeLogic from anywhere (they only raise flags the next Tick reads).
class PeriodicLogicManualDriver : public IPeriodicLogicDriver, public ILogicDriverCtl {
 public:
  enum class State : int32_t { Constructed = 0, Started = 1, Stopped = 2 };

  // `invokeLogicAction`, when given, is what InvokeLogic answers on a
  // started driver (a host wakes its loop there).
  explicit PeriodicLogicManualDriver(DeltaTime period, std::function<bool()> invokeLogicAction = {});

  // Refused unless Constructed. A false LogicStarted gets LogicStopped; one
  // that throws is reported and does not.
  bool Start(IPeriodicLogic* logic, ILevelLogger* logger) override;
  DeltaTime Period() const override { return mPeriod; }
  void Stop() override { mIntentionToStop.store(true, std::memory_order_release); }
  bool IsStarted() const override { return mState.load(std::memory_order_acquire) == State::Started; }
  // Raises the intention whatever the state, so that a call before Start
  // still brings the first tick forward.
  bool InvokeLogic() override;
  ILevelLogger* Log() const override { return mLogger; }

  IPeriodicLogic* Logic() const { return mLogic; }
  State CurrentState() const { return mState.load(std::memory_order_acquire); }

  // One step at `now`: false once the driver no longer runs. A pending stop
  // gives the logic LogicStopped; a due tick (or a requested one) runs
  // LogicTick and schedules the next one a period after `now`, so ticks the
  // owner missed are not made up. An exception from LogicTick is reported,
  // leaves the driver Stopped without LogicStopped and passes on.
  bool Tick(DateTime now);
  // A step at the scheduled time: always ticks a running driver and moves
  // the schedule on by one period.
  bool Tick() { return Tick(mNextTickTime); }
  // Stop and Tick at once: the logic is stopped synchronously.
  bool StopAndTick() {
    Stop();
    return Tick();
  }

 private:
  IPeriodicLogic* mLogic = nullptr;
  ILevelLogger* mLogger = nullptr;
  std::atomic<State> mState{State::Constructed};
  std::atomic<bool> mIntentionToStop{false};
  std::atomic<bool> mInvokeIntention{false};
  DeltaTime mPeriod;
  DateTime mNextTickTime = DateTime::MinValue();
  std::function<bool()> mInvokeLogicAction;
};

}  // namespace Shared

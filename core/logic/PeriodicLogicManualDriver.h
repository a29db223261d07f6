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
class alignas(64) PeriodicLogicManualDriver final : public IPeriodicLogicDriver, public ILogicDriverCtl {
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
  // Inline, so that a bucket ticking thousands of drivers pays for the
  // checks and the logic's call only; stopping and failing are out of line.
  bool Tick(DateTime now) {
    if (mState.load(std::memory_order_acquire) != State::Started) return false;
    if (mIntentionToStop.load(std::memory_order_acquire)) [[unlikely]] {
      StopNow();
      return false;
    }
    // The flag is only written when it was raised, so that an idle driver's
    // step writes nothing shared.
    const bool invoked = mInvokeIntention.load(std::memory_order_relaxed) &&
                         mInvokeIntention.exchange(false, std::memory_order_acq_rel);
    if (!invoked && now < mNextTickTime) return true;
    mNextTickTime = now.AddTicks(mPeriodTicks);
    try {
      mLogic->LogicTick();
    } catch (...) {
      TickFailed();
      throw;
    }
    return true;
  }
  // A step at the scheduled time: always ticks a running driver and moves
  // the schedule on by one period.
  bool Tick() { return Tick(mNextTickTime); }
  // Stop and Tick at once: the logic is stopped synchronously.
  bool StopAndTick() {
    Stop();
    return Tick();
  }

 private:
  // The pending stop: Stopped, then the logic's LogicStopped.
  [[gnu::noinline]] void StopNow();
  // LogicTick threw (the exception being handled): Stopped, and reported.
  [[gnu::noinline]] void TickFailed() noexcept;

  // What every step reads comes first, right after the vtables, and the
  // class is aligned to a cache line: a bucket's step over a driver touches
  // one line of it.
  IPeriodicLogic* mLogic = nullptr;
  std::atomic<State> mState{State::Constructed};
  std::atomic<bool> mIntentionToStop{false};
  std::atomic<bool> mInvokeIntention{false};
  DateTime mNextTickTime = DateTime::MinValue();
  int64_t mPeriodTicks;
  DeltaTime mPeriod;
  ILevelLogger* mLogger = nullptr;
  std::function<bool()> mInvokeLogicAction;
};

}  // namespace Shared

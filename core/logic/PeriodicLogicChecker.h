#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/diag/InvariantChecker.h"
#include "core/logic/PeriodicLogic.h"

namespace Shared {

enum class PeriodicLogicCheckerState : int32_t { Constructed = 0, Started = 1, Stopped = 2 };

// A checking decorator for logics during development: reports to its
// callback a tick before the start or after the stop, a second stop, a
// second start and any two calls that overlap.
class PeriodicLogicChecker {
 public:
  class Wrapper final : public InvariantChecker<PeriodicLogicCheckerState>, public IPeriodicLogic {
   public:
    using LogicState = PeriodicLogicCheckerState;

    // `logic` is not owned and must outlive the wrapper.
    Wrapper(IPeriodicLogic* logic, OnFail onFail)
        : InvariantChecker<LogicState>(LogicState::Constructed, std::move(onFail)), mLogic(logic) {}

    LogicState ToState(int32_t state) const override { return static_cast<LogicState>(state); }
    int32_t FromState(LogicState state) const override { return static_cast<int32_t>(state); }

    bool LogicStarted(ILogicDriverCtl* driver) override {
      Section section(*this);
      CheckState(LogicState::Constructed);
      const bool started = mLogic->LogicStarted(driver);
      if (started) SetState(LogicState::Started);
      return started;
    }
    void LogicTick() override {
      Section section(*this);
      CheckState(LogicState::Started);
      mLogic->LogicTick();
    }
    void LogicStopped() override {
      Section section(*this);
      if (State() == LogicState::Stopped) Fail("LogicStopped called twice");
      SetState(LogicState::Stopped);
      mLogic->LogicStopped();
    }

    std::string ToString() const override { return TextFormOf(*mLogic); }

    IPeriodicLogic* Logic() const { return mLogic; }

   private:
    // Leaves the section also when the wrapped call throws.
    class Section {
     public:
      explicit Section(Wrapper& owner) : mOwner(owner) { mOwner.BeginCriticalSection(mOwner.mFlag); }
      ~Section() {
        try {
          mOwner.EndCriticalSection(mOwner.mFlag);
        } catch (...) {
          // A throwing failure callback must not escape a destructor.
          LogicDetail::ReportCurrentException(nullptr);
        }
      }
      Section(const Section&) = delete;
      Section& operator=(const Section&) = delete;

     private:
      Wrapper& mOwner;
    };

    IPeriodicLogic* mLogic;
    std::atomic<int32_t> mFlag{0};
  };

  // Gives `core` back as it is: the checking wrapper is put in place by
  // constructing it where wanted.
  static IPeriodicLogic* Test(IPeriodicLogic* core, const InvariantChecker<PeriodicLogicCheckerState>::OnFail&) {
    return core;
  }
};

}  // namespace Shared

#pragma once

// Test support for the periodic-logic drivers: a scriptable logic that
// records its calls, a journal that tests wait on up to a deadline (never a
// sleep), and a gate that holds a tick until the test opens it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/logic/PeriodicLogic.h"
#include "core/time/Stopwatch.h"
#include "testing/LogCapture.h"

namespace LogicTest {

// Long enough for a loaded sanitizer run; reaching it fails the test.
constexpr std::chrono::seconds DEADLINE{30};

class Journal {
 public:
  void Add(const std::string& entry) {
    {
      std::lock_guard<std::mutex> lock(mLock);
      mEntries.push_back(entry);
    }
    mChanged.notify_all();
  }
  std::vector<std::string> Entries() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mEntries;
  }
  int Count(const std::string& entry) const {
    std::lock_guard<std::mutex> lock(mLock);
    int n = 0;
    for (const auto& e : mEntries) n += e == entry ? 1 : 0;
    return n;
  }
  // True once `entry` is in the journal `n` times; false at the deadline.
  bool WaitForCount(const std::string& entry, int n, std::chrono::milliseconds limit = DEADLINE) {
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, limit, [&] {
      int k = 0;
      for (const auto& e : mEntries) k += e == entry ? 1 : 0;
      return k >= n;
    });
  }
  // Waits for a condition on something else that changes along with the
  // journal (every Add wakes the test).
  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = DEADLINE) {
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, limit, condition);
  }
  void Poke() { mChanged.notify_all(); }

 private:
  mutable std::mutex mLock;
  std::condition_variable mChanged;
  std::vector<std::string> mEntries;
};

// Holds whoever passes it until opened.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mLock);
      mOpen = true;
    }
    mOpened.notify_all();
  }
  bool Pass(std::chrono::milliseconds limit = DEADLINE) {
    std::unique_lock<std::mutex> lock(mLock);
    return mOpened.wait_for(lock, limit, [this] { return mOpen; });
  }

 private:
  std::mutex mLock;
  std::condition_variable mOpened;
  bool mOpen = false;
};

// Records "started", "tick", "stopped" in its journal, with the thread of
// each call; what it does besides is scripted. Overlapping calls are counted.
class ScriptedLogic : public Shared::IPeriodicLogic, public Shared::IHasTextForm {
 public:
  explicit ScriptedLogic(Journal& journal) : mJournal(journal) {}

  bool LogicStarted(Shared::ILogicDriverCtl* driver) override {
    Enter();
    mDriver = driver;
    mStartedOn = std::this_thread::get_id();
    bool result = true;
    try {
      result = OnStarted ? OnStarted(driver) : true;
    } catch (...) {
      Leave();
      mJournal.Add("started");
      throw;
    }
    Leave();
    mJournal.Add("started");
    return result;
  }
  void LogicTick() override {
    Enter();
    const int tick = mTicks.fetch_add(1) + 1;
    mTickOn.store(std::this_thread::get_id());
    try {
      if (OnTick) OnTick(tick);
    } catch (...) {
      Leave();
      mJournal.Add("tick");
      throw;
    }
    Leave();
    mJournal.Add("tick");
  }
  void LogicStopped() override {
    Enter();
    mStoppedOn.store(std::this_thread::get_id());
    mStopped.fetch_add(1);
    try {
      if (OnStopped) OnStopped();
    } catch (...) {
      Leave();
      mJournal.Add("stopped");
      throw;
    }
    Leave();
    mJournal.Add("stopped");
  }
  std::string ToString() const override { return Text; }

  int Ticks() const { return mTicks.load(); }
  int Stopped() const { return mStopped.load(); }
  int Overlaps() const { return mOverlaps.load(); }
  Shared::ILogicDriverCtl* Driver() const { return mDriver; }
  std::thread::id StartedOn() const { return mStartedOn; }
  std::thread::id TickOn() const { return mTickOn.load(); }
  std::thread::id StoppedOn() const { return mStoppedOn.load(); }

  std::function<bool(Shared::ILogicDriverCtl*)> OnStarted;
  std::function<void(int tick)> OnTick;
  std::function<void()> OnStopped;
  std::string Text = "scripted-logic";

 private:
  void Enter() {
    if (mInside.fetch_add(1) != 0) mOverlaps.fetch_add(1);
  }
  void Leave() { mInside.fetch_sub(1); }

  Journal& mJournal;
  Shared::ILogicDriverCtl* mDriver = nullptr;
  std::thread::id mStartedOn;
  std::atomic<std::thread::id> mTickOn{};
  std::atomic<std::thread::id> mStoppedOn{};
  std::atomic<int> mTicks{0};
  std::atomic<int> mStopped{0};
  std::atomic<int> mInside{0};
  std::atomic<int> mOverlaps{0};
};

// The tick delays a driver reports to its callback, checked together with
// the warning it logs: `reported` < 0 means none.
class DelayReports {
 public:
  std::function<void(int32_t)> Callback() {
    return [this](int32_t ms) {
      std::lock_guard<std::mutex> lock(mLock);
      mDelays.push_back(ms);
    };
  }
  void Expect(const Testing::LogCapture& capture, int32_t reported) {
    std::vector<std::string> warnings;
    for (const auto& text : capture.Texts()) {
      if (text.find("PeriodicLogic tick delay is") != std::string::npos) warnings.push_back(text);
    }
    std::lock_guard<std::mutex> lock(mLock);
    if (reported < 0) {
      EXPECT_TRUE(mDelays.empty());
      EXPECT_TRUE(warnings.empty());
    } else {
      EXPECT_EQ(mDelays, std::vector<int32_t>{reported});
      EXPECT_EQ(warnings, std::vector<std::string>{"scripted-logic['ScriptedLogic'] PeriodicLogic tick delay is " +
                                                   std::to_string(reported) + "ms"});
    }
  }

 private:
  std::mutex mLock;
  std::vector<int32_t> mDelays;
};

struct OverrunCase {
  int32_t period;
  int64_t tickMs;
  int32_t reported;  // -1: nothing
};

// For each case the logic's tick `slowTick` takes `tickMs` on the tick source
// and the next one stops it; `run(period, callback, ticks, journal, logic)`
// starts a driver of the period with the callback and returns once the logic
// has stopped. The delay reported and the warning are checked.
template <class Run>
void ExpectOverrunReports(const std::vector<OverrunCase>& cases, int slowTick, const Run& run) {
  for (const OverrunCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.period) + "/" + std::to_string(c.tickMs));
    Testing::LogCapture capture;
    Shared::ManualTickSource ticks;
    Journal journal;
    ScriptedLogic logic(journal);
    logic.OnTick = [&](int tick) {
      if (tick == slowTick) ticks.AdvanceMilliseconds(c.tickMs);
      if (tick == slowTick + 1) logic.Driver()->Stop();
    };
    DelayReports delays;
    run(c.period, delays.Callback(), ticks, journal, logic);
    delays.Expect(capture, c.reported);
  }
}

}  // namespace LogicTest

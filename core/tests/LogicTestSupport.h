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

}  // namespace LogicTest

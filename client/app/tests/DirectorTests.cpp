/*
 * Drives the scheduler, the tick timer and the director that owns the frame hooks. The scheduler
 * and timer tests set a clock by hand and then call Update or read the timer, so due times are
 * exact and no test sleeps. The director tests put an engine loop of their own in place first and
 * then create the director. At the end they destroy the director before they restore the former
 * loop. The last one adds and removes focus handlers from several threads while frames run.
 */
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client/app/director/Director.h"
#include "core/time/DateTimeProviders.h"
#include "testing/LogCapture.h"

using namespace Client::Core;

namespace {

// The function holds a pointer to this object, so the clock has to outlive the scheduler. The
// tests declare it first for that reason.
struct Clock {
  double now = 0;
  Scheduler::Clock Fn() {
    return [this] { return now; };
  }
};

// A and B need a log; a target that serves only as the owner of a lambda may leave it null.
struct Target {
  std::vector<std::string>* log;
  void A() { log->push_back("a"); }
  void B() { log->push_back("b"); }
};

}  // namespace

TEST(Scheduler, AZeroDelayRunsAtOnceAndOnlyARepeatingOneKeepsARecord) {
  Clock clock;
  Scheduler s(clock.Fn());
  std::vector<std::string> log;
  Target t{&log};
  s.Schedule(ScheduleAction::Bind(&t, "A", &Target::A), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  EXPECT_EQ(s.Count(), 0u);
  // Runs once on scheduling and then on each of the two updates, which gives three times "b".
  s.ScheduleUpdate(ScheduleAction::Bind(&t, "B", &Target::B), 0);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(s.Count(), 1u);
  s.Update();
  s.Update();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b", "b"}));
}

TEST(Scheduler, SchedulingTheSameCallbackAgainRestartsIt) {
  Clock clock;
  Scheduler s(clock.Fn());
  std::vector<std::string> log;
  Target t{&log};
  s.Schedule(ScheduleAction::Bind(&t, "A", &Target::A), 1.0);
  clock.now = 0.8;
  // The due time moves from 1.0 to 1.8 and no second record is made. That is why nothing runs at
  // 1.5.
  s.Schedule(ScheduleAction::Bind(&t, "A", &Target::A), 1.0);
  EXPECT_EQ(s.Count(), 1u);
  clock.now = 1.5;
  s.Update();
  EXPECT_TRUE(log.empty());
  clock.now = 1.8;
  s.Update();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  EXPECT_EQ(s.Count(), 0u);
}

TEST(Scheduler, ALateRepeatingRecordCatchesUpOneIntervalPerFrame) {
  Clock clock;
  Scheduler s(clock.Fn());
  int runs = 0;
  Target owner{nullptr};
  s.ScheduleUpdate(ScheduleAction::Of(&owner, "Tick", [&] { ++runs; }), 1.0);
  clock.now = 3.5;  // due at 1.0, 2.5 intervals late
  // One run per update, for the due times 1.0, 2.0 and 3.0. The next is due at 4.0, past the
  // clock's 3.5, so the last two updates run nothing.
  for (int frame = 0; frame < 5; ++frame) s.Update();
  EXPECT_EQ(runs, 3);
}

TEST(Scheduler, ADueOneShotThatThrowsIsRemovedAndTheOthersStillRun) {
  Clock clock;
  Scheduler s(clock.Fn());
  std::vector<std::string> log;
  Target t{&log};
  // Scheduled ahead of A on purpose: if the exception ended the walk, A would not run.
  s.Schedule(ScheduleAction::Of(&t, "Throw", [] { throw std::runtime_error("boom"); }), 0.5);
  s.Schedule(ScheduleAction::Bind(&t, "A", &Target::A), 0.5);
  clock.now = 1;
  Testing::LogCapture capture;
  s.Update();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  // The throwing record is gone as well, so it can't throw again on the next update.
  EXPECT_EQ(s.Count(), 0u);
  ASSERT_GE(capture.Count(), 1u);
  EXPECT_EQ(capture.Texts()[0], "Exception during scheduled action Throw");
}

TEST(Scheduler, UnscheduleByCallbackAndByTarget) {
  Clock clock;
  Scheduler s(clock.Fn());
  std::vector<std::string> log;
  Target t{&log}, u{&log};
  s.Schedule(ScheduleAction::Bind(&t, "A", &Target::A), 1);
  s.Schedule(ScheduleAction::Bind(&t, "B", &Target::B), 1);
  // Same method and name as t's first record; only the target object tells them apart.
  s.Schedule(ScheduleAction::Bind(&u, "A", &Target::A), 1);
  s.Unschedule(ScheduleAction::Bind(&t, "A", &Target::A), false);
  EXPECT_EQ(s.Count(), 2u);
  EXPECT_TRUE(s.IsScheduled(ScheduleAction::Bind(&u, "A", &Target::A)));
  s.UnscheduleAllByTarget(&t);
  // What remains is u's record, which the final clearing then reports by action name and target
  // type.
  EXPECT_EQ(s.Count(), 1u);
  Testing::LogCapture capture;
  s.UnscheduleAll(true);
  EXPECT_EQ(s.Count(), 0u);
  EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"Scheduler error: A on Target wasn't unscheduled properly"}));
}

TEST(Scheduler, ActionsMayScheduleAndUnscheduleDuringTheWalk) {
  Clock clock;
  Scheduler s(clock.Fn());
  std::vector<std::string> log;
  Target t{&log};
  Target other{&log};
  s.Schedule(ScheduleAction::Of(&t, "First", [&] {
               log.push_back("first");
               // Added behind: due, so it runs in this walk.
               s.Schedule(ScheduleAction::Of(&other, "Late", [&] { log.push_back("late"); }), 0.0001);
               s.Unschedule(ScheduleAction::Bind(&t, "A", &Target::A), false);
             }),
             0.5);
  s.Schedule(ScheduleAction::Bind(&t, "A", &Target::A), 0.5);
  clock.now = 1;
  s.Update();
  // A was due in this walk too, but First removed it before its turn. Late counts its 0.0001 s
  // from the clock's 1, so it is due at 1.0001 and has to wait for the next update.
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  clock.now = 2;
  s.Update();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

TEST(TickTimer, MeasuresTheRunningIntervalsOnce) {
  Shared::ThreadSafeDateTime clock(Shared::DateTime(1'000'000'000));
  TickTimer timer(clock);
  auto advanceMs = [&](int64_t ms) {
    // A tick is 100 ns, so one millisecond is 10000 ticks.
    clock.SetTime(Shared::DateTime(clock.Now().Ticks() + ms * 10000));
  };
  EXPECT_EQ(timer.GetTime("AppLoading"), -1);
  timer.StartTimer("AppLoading", false);
  advanceMs(100);
  EXPECT_EQ(timer.GetTime("AppLoading"), -1);  // still running
  timer.PauseTimer("AppLoading");
  advanceMs(1000);
  timer.ResumeTimer("AppLoading");
  advanceMs(50);
  timer.StopTimer("AppLoading");
  // 100 ms before the pause and 50 ms after the resume; the 1000 ms in between are not counted.
  // Reading the result uses it up, so the second read gives -1.
  EXPECT_EQ(timer.GetTime("AppLoading"), 150);
  EXPECT_EQ(timer.GetTime("AppLoading"), -1);
  // Resume of a timer started but never paused does nothing.
  timer.StartTimer("BattleLoading", false);
  advanceMs(10);
  timer.ResumeTimer("BattleLoading");
  advanceMs(10);
  timer.StopTimer("BattleLoading");
  // Both stretches of 10 ms count: the stray resume neither restarts the interval nor drops its
  // first half.
  EXPECT_EQ(timer.GetTime("BattleLoading"), 20);
  timer.StartTimer("", true);
  EXPECT_EQ(timer.GetTime(""), -1);
  EXPECT_EQ(TickTimer::GetIdentifierForType(TickTimer::TimerType::AppLoading), "AppLoading");
  EXPECT_EQ(TickTimer::GetIdentifierForType(static_cast<TickTimer::TimerType>(3)), "");
}

TEST(Director, RunsTheGlobalThenTheStateSchedulerEachFrameAndRelaysFocus) {
  Platform::Loop::EngineLoop loop;
  Platform::Loop::EngineLoop* previous = Platform::Loop::SetLoop(&loop);
  // Removes a director left from earlier, so that the next Instance call creates one on this
  // test's loop.
  Director::DestroyInstance();
  Director& d = Director::Instance();
  std::vector<std::string> log;
  Target t{&log};
  // The state action is scheduled first but runs second, so the order comes from the director and
  // not from the calls here.
  d.StateScheduler().ScheduleUpdate(ScheduleAction::Of(&t, "State", [&] { log.push_back("state"); }), 0.1);
  d.GlobalScheduler().ScheduleUpdate(ScheduleAction::Of(&t, "Global", [&] { log.push_back("global"); }), 0.1);
  std::vector<bool> focus;
  d.OnApplicationFocusChanged().Add([&](bool f) { focus.push_back(f); });
  loop.Frame(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"global", "state"}));
  loop.SetFocused(false);
  EXPECT_EQ(focus, (std::vector<bool>{false}));
  int steps = 0;
  auto handle = d.StartRoutine([&] {
    ++steps;
    return Platform::Loop::Wait::NextFrame();
  });
  ASSERT_TRUE(handle.has_value());
  loop.Frame(0.01);
  // Two steps after a single frame: the first is taken when the routine starts, the second on the
  // frame.
  EXPECT_EQ(steps, 2);
  d.StopRoutine(*handle);
  loop.Frame(0.01);
  EXPECT_EQ(steps, 2);
  // The director goes while its loop is still alive, and only then is the former loop put back.
  Director::DestroyInstance();
  Platform::Loop::SetLoop(previous);
}

// Focus handlers come and go from other threads while the main thread runs
// frames and relays focus changes: the handler that stays hears every
// change, and the list is never seen half changed.
TEST(Director, FocusHandlersMayComeAndGoFromOtherThreads) {
  Platform::Loop::EngineLoop loop;
  Platform::Loop::EngineLoop* previous = Platform::Loop::SetLoop(&loop);
  Director::DestroyInstance();
  Director& d = Director::Instance();
  // Only gives the passing handlers something to touch. Its value depends on thread timing, so it
  // is not checked.
  std::atomic<int> heard{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        const auto id = d.OnApplicationFocusChanged().Add([&heard](bool) { ++heard; });
        std::this_thread::yield();
        // Each thread removes the id it was just given, so a false here would mean that the list
        // lost or mixed up an entry.
        EXPECT_TRUE(d.OnApplicationFocusChanged().Remove(id));
      }
    });
  }
  std::atomic<int> relayed{0};
  const auto permanent = d.OnApplicationFocusChanged().Add([&](bool) { ++relayed; });
  for (int i = 0; i < 200; ++i) {
    // Starts with false and alternates, so every call is a real change and the lasting handler
    // must hear all 200.
    loop.SetFocused(i % 2 == 1);
    loop.Frame(0.01);
  }
  stop.store(true);
  // The threads use the director by reference, so they have to end before it is destroyed.
  for (auto& th : threads) th.join();
  d.OnApplicationFocusChanged().Remove(permanent);
  EXPECT_EQ(relayed.load(), 200);
  Director::DestroyInstance();
  Platform::Loop::SetLoop(previous);
}

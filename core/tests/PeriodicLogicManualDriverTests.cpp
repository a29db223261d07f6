/*
 * Steps a periodic logic by hand and checks when the driver starts, ticks and stops it, and what
 * becomes of exceptions. No test waits for a period to pass, because times are handed to Tick or
 * left out. ScriptedLogic counts the calls it gets, writes them to a Journal and runs hooks set by
 * the test, while WtfCounter catches reported exceptions. The last two tests leave the driver out
 * and call the checking wrapper directly, in wrong orders and from two threads.
 */
#include "core/logic/PeriodicLogicManualDriver.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/logic/PeriodicLogicChecker.h"
#include "core/tests/LogicTestSupport.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"

namespace {

using LogicTest::Journal;
using LogicTest::ScriptedLogic;
using Shared::DateTime;
using Shared::DeltaTime;
using Shared::PeriodicLogicManualDriver;
using State = PeriodicLogicManualDriver::State;

// A fixed base for the timed steps. It lies far past the minimum date-time at which a new schedule
// begins, so a first step here is due.
const DateTime kT0(2024, 3, 1, 12, 0, 0, 0, Shared::DateTimeKind::Utc);

TEST(PeriodicLogicManualDriverTest, StartOutcomes) {
  struct Case {
    const char* name;
    int outcome;  // 0 accepts, 1 refuses, 2 throws
    bool started;
    State state;
    // A refusal still gets one LogicStopped call, while a start that throws gets none and is
    // reported instead.
    int stoppedCalls;
    size_t wtfs;
  };
  const Case cases[] = {
      {"accepts", 0, true, State::Started, 0, 0},
      {"refuses", 1, false, State::Stopped, 1, 0},
      {"throws", 2, false, State::Stopped, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WtfCounter wtf;
    Journal journal;
    ScriptedLogic logic(journal);
    // Returning false refuses the start. The exception for outcome 2 must not leave Start, which
    // answers false for it as well.
    logic.OnStarted = [&](Shared::ILogicDriverCtl*) -> bool {
      if (c.outcome == 2) throw std::runtime_error("start failed");
      return c.outcome == 0;
    };
    PeriodicLogicManualDriver driver(DeltaTime(100));
    EXPECT_EQ(driver.Start(&logic, nullptr), c.started);
    EXPECT_EQ(driver.CurrentState(), c.state);
    EXPECT_EQ(logic.Stopped(), c.stoppedCalls);
    // The logic was given its driver in all three cases, even when it refused or threw.
    EXPECT_EQ(logic.Driver(), &driver);
    EXPECT_EQ(wtf.Count(), c.wtfs);
    // A driver is started once, whatever came of it.
    EXPECT_FALSE(driver.Start(&logic, nullptr));
    // The second Start was turned down before reaching the logic, so the journal still holds one
    // entry.
    EXPECT_EQ(journal.Count("started"), 1);
  }
}

TEST(PeriodicLogicManualDriverTest, ArgumentlessTickAlwaysTicksAndStepsTheSchedule) {
  Journal journal;
  ScriptedLogic logic(journal);
  PeriodicLogicManualDriver driver(DeltaTime(1000));
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  // Tick without a time does not ask whether the period has passed: ten calls in a row give ten
  // ticks despite the period of 1000 ms.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(driver.Tick());
  EXPECT_EQ(logic.Ticks(), 10);
  // The schedule has moved ten periods past the minimum date-time, so a
  // step at a real time is due at once.
  EXPECT_TRUE(driver.Tick(kT0));
  EXPECT_EQ(logic.Ticks(), 11);
}

// Steps at given times (ms after kT0), with or without an InvokeLogic before
// the step: the schedule counts from the step's time, missed ticks are not
// made up, and an invocation brings one tick forward.
TEST(PeriodicLogicManualDriverTest, ScheduleOfTimedSteps) {
  struct Step {
    int64_t at;
    // Calls InvokeLogic just before the step; the request lasts until the next tick uses it up.
    bool invoke;
    // Whether this step reaches the logic. A step is due when its time equals the due time, so 99
    // does not tick and 100 does.
    bool ticks;
  };
  const Step steps[] = {
      {0, false, true},     // first step: due at once
      {0, false, false},    // same instant: not again
      {0, true, true},      // unless asked for
      {0, false, false},    // the request was used up
      {99, false, false},   // next due at 100 (counted from the invoked tick at 0)
      {100, false, true},   //
      {450, false, true},   // late: one tick, not three
      {549, false, false},  // next due at 550
      {550, false, true},   //
      {560, true, true},    // early on request
      {659, false, false},  // and the schedule counts from there
      {660, false, true},
  };
  Journal journal;
  ScriptedLogic logic(journal);
  PeriodicLogicManualDriver driver(DeltaTime(100));
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  int expected = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    if (s.invoke) {
      // Only records the request. The logic runs in the Tick that follows, not inside this call.
      EXPECT_TRUE(driver.InvokeLogic());
    }
    // The result says that the driver is still running, not that the logic ticked, so it is true
    // for steps that are not due as well.
    EXPECT_TRUE(driver.Tick(kT0.AddMilliseconds(double(s.at))));
    // A running total: a step that ticks too often or too early fails here at its own time.
    expected += s.ticks ? 1 : 0;
    EXPECT_EQ(logic.Ticks(), expected);
  }
}

TEST(PeriodicLogicManualDriverTest, InvokeLogicAnswersByStateAndAction) {
  Journal journal;
  ScriptedLogic logic(journal);
  int actionCalls = 0;
  // A custom action takes the place of the built-in request, and its result becomes the answer of
  // InvokeLogic. Returning false tells it apart from the plain driver below, which answers true.
  PeriodicLogicManualDriver driver(DeltaTime(100), [&] {
    ++actionCalls;
    return false;
  });
  EXPECT_FALSE(driver.InvokeLogic());  // not started: no action
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  EXPECT_FALSE(driver.InvokeLogic());  // the action's answer
  EXPECT_EQ(actionCalls, 1);
  EXPECT_FALSE(driver.StopAndTick());
  EXPECT_FALSE(driver.InvokeLogic());
  // Still 1: the action runs only while the driver is started, so the calls before the start and
  // after the stop never reached it.
  EXPECT_EQ(actionCalls, 1);

  PeriodicLogicManualDriver plain(DeltaTime(100));
  ScriptedLogic other(journal);
  ASSERT_TRUE(plain.Start(&other, nullptr));
  EXPECT_TRUE(plain.InvokeLogic());
}

TEST(PeriodicLogicManualDriverTest, StopIsSeenByTheNextTickOnly) {
  Journal journal;
  ScriptedLogic logic(journal);
  PeriodicLogicManualDriver driver(DeltaTime(100));
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  // Stop only leaves a request. The state stays Started and the logic hears nothing until the next
  // Tick, which calls LogicStopped instead of LogicTick and returns false.
  driver.Stop();
  EXPECT_TRUE(driver.IsStarted());
  EXPECT_EQ(logic.Stopped(), 0);
  EXPECT_FALSE(driver.Tick(kT0));
  EXPECT_FALSE(driver.IsStarted());
  EXPECT_EQ(logic.Stopped(), 1);
  // Later ticks and StopAndTick find the driver stopped and return false without calling the
  // logic, so LogicStopped runs once.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(driver.Tick());
  EXPECT_FALSE(driver.StopAndTick());
  EXPECT_EQ(logic.Stopped(), 1);
  EXPECT_EQ(logic.Ticks(), 0);
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"started", "stopped"}));
}

TEST(PeriodicLogicManualDriverTest, ThrowingTickIsReportedPassedOnAndEndsTheLogicWithoutStop) {
  WtfCounter wtf;
  Journal journal;
  ScriptedLogic logic(journal);
  logic.OnTick = [](int tick) {
    if (tick == 2) throw std::runtime_error("tick 2 failed");
  };
  PeriodicLogicManualDriver driver(DeltaTime(0));
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  EXPECT_TRUE(driver.Tick());
  // The driver reports the exception and then lets it through to the caller. It is already Stopped
  // by then, so the next Tick returns false.
  EXPECT_THROW(driver.Tick(), std::runtime_error);
  EXPECT_EQ(driver.CurrentState(), State::Stopped);
  EXPECT_EQ(wtf.What(), std::vector<std::string>{"tick 2 failed"});
  EXPECT_FALSE(driver.Tick());
  // The tick that threw is counted too. The logic gets no LogicStopped after it and must not rely
  // on one for its cleanup.
  EXPECT_EQ(logic.Ticks(), 2);
  EXPECT_EQ(logic.Stopped(), 0);
}

TEST(PeriodicLogicManualDriverTest, ThrowingStopIsReportedNotPassedOn) {
  WtfCounter wtf;
  Journal journal;
  ScriptedLogic logic(journal);
  logic.OnStopped = [] { throw std::runtime_error("stop failed"); };
  PeriodicLogicManualDriver driver(DeltaTime(0));
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  // Starts as true so that the false below can only come from StopAndTick having returned
  // normally.
  bool running = true;
  EXPECT_NO_THROW(running = driver.StopAndTick());
  EXPECT_FALSE(running);
  EXPECT_EQ(wtf.What(), std::vector<std::string>{"stop failed"});
}

TEST(PeriodicLogicManualDriverTest, LoggerIsTheGivenOneOrTheFront) {
  Journal journal;
  ScriptedLogic logic(journal);
  PeriodicLogicManualDriver driver(DeltaTime(0));
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  // With nullptr as the second argument of Start, Log() answers with the front logger rather than
  // null.
  EXPECT_EQ(driver.Log(), &Shared::FrontLogger());
}

// The checking wrapper reports what breaks the contract, and nothing else.
TEST(PeriodicLogicCheckerTest, ReportsContractViolations) {
  struct Case {
    const char* name;
    const char* calls;  // s: started, t: tick, x: stopped
    // The number of reports expected for the whole sequence; each wrong sequence breaks the order
    // at one call only.
    size_t failures;
  };
  const Case cases[] = {
      {"in order", "sttx", 0},
      {"tick before start", "t", 1},
      {"second start", "ss", 1},
      {"tick after stop", "stxt", 1},
      {"double stop", "sxx", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal journal;
    ScriptedLogic logic(journal);
    std::vector<std::string> failures;
    Shared::PeriodicLogicChecker::Wrapper wrapper(&logic, [&](const std::string& f) { failures.push_back(f); });
    // Plays the letters in order straight into the wrapper, with no driver between that could
    // filter out a wrong call.
    for (const char* p = c.calls; *p != 0; ++p) {
      if (*p == 's') wrapper.LogicStarted(nullptr);
      if (*p == 't') wrapper.LogicTick();
      if (*p == 'x') wrapper.LogicStopped();
    }
    EXPECT_EQ(failures.size(), c.failures);
    for (const auto& f : failures) EXPECT_NE(f.find("invariants violation"), std::string::npos) << f;
  }
  Journal journal;
  ScriptedLogic logic(journal);
  // With an empty second argument Test hands back the logic itself, so calls to it are not
  // checked.
  EXPECT_EQ(Shared::PeriodicLogicChecker::Test(&logic, {}), &logic);
}

TEST(PeriodicLogicCheckerTest, ReportsAnOverlappingCall) {
  Journal journal;
  ScriptedLogic logic(journal);
  LogicTest::Gate gate;
  logic.OnTick = [&](int tick) {
    // Only the first tick waits at the gate. The second runs on the main thread, which is also the
    // one that opens the gate, so blocking it would hang the test.
    if (tick != 1) return;
    journal.Add("inside");
    gate.Pass();
  };
  std::vector<std::string> failures;
  // The wrapper may report from either thread, so the list needs a lock.
  std::mutex failuresLock;
  Shared::PeriodicLogicChecker::Wrapper wrapper(&logic, [&](const std::string& f) {
    std::lock_guard<std::mutex> lock(failuresLock);
    failures.push_back(f);
  });
  ASSERT_TRUE(wrapper.LogicStarted(nullptr));
  std::thread first([&] { wrapper.LogicTick(); });
  if (!journal.WaitForCount("inside", 1)) {
    // The thread has to be released and joined before FAIL returns, because destroying a joinable
    // std::thread ends the program.
    gate.Open();
    first.join();
    FAIL() << "the first tick never started";
  }
  // The journal entry has shown that the first tick is inside the logic and held at the gate, so
  // this call is certain to overlap it.
  wrapper.LogicTick();  // while the first is inside
  gate.Open();
  first.join();
  std::lock_guard<std::mutex> lock(failuresLock);
  // At least one, because the overlap may be reported by more than one of the calls involved.
  EXPECT_GE(failures.size(), 1u);
}

}  // namespace

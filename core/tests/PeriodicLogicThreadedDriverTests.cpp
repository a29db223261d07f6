/*
 * Checks a driver that gives a logic a thread of its own. LogicStarted runs on the thread that
 * calls Start, while the ticks, the first included, run on the driver's thread, as does
 * LogicStopped once a started logic ends. The test thread learns of progress through the journal
 * and holds a tick in place with a gate. Destroying a driver stops its logic and joins the thread,
 * so state that the thread writes without a lock is read after that point or after a journal entry
 * that follows the write.
 */
#include "core/logic/PeriodicLogicThreadedDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/LogicTestSupport.h"
#include "core/time/Stopwatch.h"
#include "platform/threading/Thread.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"

namespace {

using LogicTest::Gate;
using LogicTest::Journal;
using LogicTest::ScriptedLogic;
using Shared::DeltaTime;
using Shared::PeriodicLogicThreadedDriver;

constexpr DeltaTime HOUR(3600 * 1000);

std::vector<std::string> TextsContaining(const Testing::LogCapture& capture, const std::string& part) {
  std::vector<std::string> out;
  for (const auto& text : capture.Texts()) {
    if (text.find(part) != std::string::npos) out.push_back(text);
  }
  return out;
}

TEST(PeriodicLogicThreadedDriverTest, RefusedStartStopsTheLogicAndStartsNoThread) {
  Testing::LogCapture capture;
  WtfCounter wtf;
  Journal journal;
  ScriptedLogic logic(journal);
  logic.OnStarted = [](Shared::ILogicDriverCtl*) { return false; };
  {
    PeriodicLogicThreadedDriver driver(DeltaTime(10));
    EXPECT_FALSE(driver.Start(&logic, nullptr));
    EXPECT_FALSE(driver.IsStarted());
    EXPECT_FALSE(driver.InvokeLogic());
    // The logic stays recorded: the driver cannot be started again.
    ScriptedLogic other(journal);
    EXPECT_FALSE(driver.Start(&other, nullptr));
  }
  // A refusal still earns a LogicStopped, and as there is no driver thread in this case, it runs
  // on the caller.
  EXPECT_EQ(logic.Stopped(), 1);
  EXPECT_EQ(logic.StoppedOn(), std::this_thread::get_id());
  EXPECT_EQ(wtf.What(), std::vector<std::string>{"LogicStarted() failed"});
  // A driver's thread brings this count line into the log, so its absence shows that no thread was
  // started.
  EXPECT_TRUE(TextsContaining(capture, "PeriodicLogicThreadedDriver working count").empty());
  EXPECT_EQ(PeriodicLogicThreadedDriver::ActiveDriversCount(), 0);
}

TEST(PeriodicLogicThreadedDriverTest, ThrowingStartIsReportedWithoutStop) {
  WtfCounter wtf;
  Journal journal;
  ScriptedLogic logic(journal);
  logic.OnStarted = [](Shared::ILogicDriverCtl*) -> bool { throw std::runtime_error("no start"); };
  PeriodicLogicThreadedDriver driver(DeltaTime(10));
  EXPECT_FALSE(driver.Start(&logic, nullptr));
  // The failed start has used the driver up. This second call, with a null logic, returns false
  // and adds no report of its own.
  EXPECT_FALSE(driver.Start(nullptr, nullptr));
  // Unlike a refusal, an exception from LogicStarted is not followed by LogicStopped.
  EXPECT_EQ(logic.Stopped(), 0);
  EXPECT_EQ(wtf.What(), std::vector<std::string>{"no start"});
}

// A stop from the logic ends the thread after that tick: LogicStopped runs on
// the driver's thread, which carries the logic's class name, and the count
// line goes up and down again.
TEST(PeriodicLogicThreadedDriverTest, LifeOfOneThread) {
  Testing::LogCapture capture;
  Journal journal;
  ScriptedLogic logic(journal);
  // Written on the driver's thread without a lock. The test reads it only after the reset below
  // has joined that thread.
  std::string threadName;
  logic.OnTick = [&](int tick) {
    threadName = Platform::Threading::Thread::CurrentName();
    if (tick == 3) logic.Driver()->Stop();
  };
  auto driver = std::make_unique<PeriodicLogicThreadedDriver>(DeltaTime(0));
  ASSERT_TRUE(driver->Start(&logic, nullptr));
  EXPECT_EQ(logic.StartedOn(), std::this_thread::get_id());
  ASSERT_TRUE(journal.WaitForCount("stopped", 1));
  driver.reset();  // joins: the thread's last line is out

  EXPECT_EQ(logic.Ticks(), 3);
  EXPECT_EQ(logic.Stopped(), 1);
  EXPECT_NE(logic.StoppedOn(), std::this_thread::get_id());
  EXPECT_EQ(logic.StoppedOn(), logic.TickOn());
  EXPECT_EQ(logic.Overlaps(), 0);
  const std::string fullName = Shared::TypeFullNameOf(typeid(logic));
  // The thread keeps the last 15 characters of the class name: a name of 20 is cut from index 5.
  // The condition prevents the unsigned subtraction from wrapping when the name is shorter.
  EXPECT_EQ(threadName, fullName.substr(fullName.size() > 15 ? fullName.size() - 15 : 0));
  EXPECT_EQ(TextsContaining(capture, "PeriodicLogicThreadedDriver working count"),
            (std::vector<std::string>{"PeriodicLogicThreadedDriver working count: 1",
                                      "PeriodicLogicThreadedDriver working count: 0"}));
  EXPECT_EQ(PeriodicLogicThreadedDriver::ActiveDriversCount(), 0);
}

TEST(PeriodicLogicThreadedDriverTest, GivenThreadNameAndSmallStack) {
  Journal journal;
  ScriptedLogic logic(journal);
  std::string threadName;
  logic.OnTick = [&](int) {
    threadName = Platform::Threading::Thread::CurrentName();
    logic.Driver()->Stop();
  };
  // A name given here takes the place of the one otherwise derived from the logic's class.
  PeriodicLogicThreadedDriver driver(DeltaTime(0), 128, {}, std::string("net-recv"));
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  ASSERT_TRUE(journal.WaitForCount("stopped", 1));
  EXPECT_EQ(driver.ThreadName(), "net-recv");
  EXPECT_EQ(threadName, "net-recv");
}

// The logic's tick takes `tickMs` on the driver's tick source; overruns of
// more than 10 ms over a period of at least 1 ms are reported, both to the
// callback and as a warning, and the tick after is not delayed.
TEST(PeriodicLogicThreadedDriverTest, TickOverrunReports) {
  // The triples hold period, tick length and expected delay in ms, -1 meaning no report. 12
  // against 1 is 11 over and reported, 11 against 1 is only 10 over. With period 0 even a tick of
  // 500 ms has nothing to overrun.
  LogicTest::ExpectOverrunReports(
      {{50, 70, 20}, {50, 60, -1}, {50, 61, 11}, {50, 40, -1}, {1, 12, 11}, {1, 11, -1}, {0, 30, -1}, {0, 500, -1}}, 1,
      [](int32_t period, const PeriodicLogicThreadedDriver::OnTickDelay& onDelay, Shared::ManualTickSource& ticks,
         Journal& journal, ScriptedLogic& logic) {
        PeriodicLogicThreadedDriver driver(DeltaTime(period), 0, onDelay, std::nullopt, ticks);
        ASSERT_TRUE(driver.Start(&logic, nullptr));
        ASSERT_TRUE(journal.WaitForCount("stopped", 1));
      });
}

TEST(PeriodicLogicThreadedDriverTest, InvokeLogicEndsALongWait) {
  Journal journal;
  ScriptedLogic logic(journal);
  PeriodicLogicThreadedDriver driver(HOUR);
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  for (int tick = 2; tick <= 4; ++tick) {
    // Start does not wait for the first tick, so the previous tick must be in the journal before a
    // request is made. Otherwise the request could not be told apart from the tick that was coming
    // anyway.
    ASSERT_TRUE(journal.WaitForCount("tick", tick - 1));
    EXPECT_TRUE(driver.InvokeLogic());
    ASSERT_TRUE(journal.WaitForCount("tick", tick));
  }
}

// Requests that come while the thread is busy make one early tick, not one
// each.
TEST(PeriodicLogicThreadedDriverTest, RequestsDuringATickAreOneEarlyTick) {
  Journal journal;
  ScriptedLogic logic(journal);
  Gate gate;
  logic.OnTick = [&](int tick) {
    if (tick != 1) return;
    // Tells the test that tick 1 is in progress; the gate then holds it there while the requests
    // are made.
    journal.Add("inside");
    gate.Pass();
  };
  auto driver = std::make_unique<PeriodicLogicThreadedDriver>(HOUR);
  ASSERT_TRUE(driver->Start(&logic, nullptr));
  if (!journal.WaitForCount("inside", 1)) {
    // FAIL returns from the test, and the driver's destructor then joins the thread. With the gate
    // still closed, a first tick that came late would block there and the join would hang.
    gate.Open();
    FAIL() << "no first tick";
  }
  EXPECT_TRUE(driver->InvokeLogic());
  EXPECT_TRUE(driver->InvokeLogic());
  EXPECT_TRUE(driver->InvokeLogic());
  gate.Open();
  ASSERT_TRUE(journal.WaitForCount("tick", 2));
  // Destroying wakes the hour-long wait and joins.
  driver.reset();
  // Tick 1 plus one early tick for the three requests gives 2. One tick for each request would
  // have given 4.
  EXPECT_EQ(logic.Ticks(), 2);
  EXPECT_EQ(logic.Stopped(), 1);
}

TEST(PeriodicLogicThreadedDriverTest, StopEndsTheLoopWithinOnePeriod) {
  Journal journal;
  ScriptedLogic logic(journal);
  PeriodicLogicThreadedDriver driver(DeltaTime(5));
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  ASSERT_TRUE(journal.WaitForCount("tick", 1));
  // The thread may still be in its 5 ms wait when Stop returns. IsStarted and InvokeLogic already
  // answer false, but LogicStopped follows later on the driver's thread.
  driver.Stop();
  EXPECT_FALSE(driver.IsStarted());
  EXPECT_FALSE(driver.InvokeLogic());
  ASSERT_TRUE(journal.WaitForCount("stopped", 1));
  EXPECT_NE(logic.StoppedOn(), std::this_thread::get_id());
}

TEST(PeriodicLogicThreadedDriverTest, ThrowingTickEndsTheLogicWithStopOnItsThread) {
  WtfCounter wtf;
  Journal journal;
  ScriptedLogic logic(journal);
  logic.OnTick = [](int tick) {
    if (tick == 2) throw std::runtime_error("tick failed");
  };
  // A second exception, thrown while the logic is being ended for the first, must be reported as
  // well and must not escape the thread.
  logic.OnStopped = [] { throw std::runtime_error("stop failed too"); };
  auto driver = std::make_unique<PeriodicLogicThreadedDriver>(DeltaTime(0));
  ASSERT_TRUE(driver->Start(&logic, nullptr));
  ASSERT_TRUE(journal.WaitForCount("stopped", 1));
  EXPECT_FALSE(driver->IsStarted());
  // The "stopped" entry can precede the report of the second exception, so the thread is joined
  // before the reports are read.
  driver.reset();
  EXPECT_EQ(wtf.What(), (std::vector<std::string>{"tick failed", "stop failed too"}));
  EXPECT_EQ(logic.Ticks(), 2);
}

TEST(PeriodicLogicThreadedDriverTest, DestroyingARunningDriverStopsAndJoins) {
  Journal journal;
  ScriptedLogic logic(journal);
  {
    PeriodicLogicThreadedDriver driver(HOUR);
    ASSERT_TRUE(driver.Start(&logic, nullptr));
    // After this tick the thread faces an hour's wait, so leaving the scope in good time depends
    // on the destructor waking it.
    ASSERT_TRUE(journal.WaitForCount("tick", 1));
  }
  EXPECT_EQ(logic.Stopped(), 1);
  EXPECT_EQ(PeriodicLogicThreadedDriver::ActiveDriversCount(), 0);
}

TEST(PeriodicLogicThreadedRunnerTest, RunGivesAStartedDriverOrNone) {
  Journal journal;
  Shared::PeriodicLogicThreadedRunner runner(nullptr, 0);
  ScriptedLogic refusing(journal);
  refusing.OnStarted = [](Shared::ILogicDriverCtl*) { return false; };
  EXPECT_EQ(runner.Run(&refusing, DeltaTime(1)), nullptr);
  EXPECT_EQ(refusing.Stopped(), 1);

  ScriptedLogic logic(journal);
  std::shared_ptr<Shared::ILogicDriverCtl> ctl = runner.Run(&logic, DeltaTime(1));
  ASSERT_NE(ctl, nullptr);
  EXPECT_TRUE(ctl->IsStarted());
  EXPECT_EQ(logic.Driver(), ctl.get());
  ASSERT_TRUE(journal.WaitForCount("tick", 1));
  // No one else owns the driver, so this joins its thread, and the stop count can be read without
  // waiting.
  ctl.reset();
  EXPECT_EQ(logic.Stopped(), 1);
}

}  // namespace

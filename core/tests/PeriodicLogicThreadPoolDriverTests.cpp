/*
 * Runs scripted logics under a driver that steps them on a thread pool, and checks which thread
 * each step runs on, how often it runs and how the logic ends. Start calls LogicStarted and the
 * first tick on the caller; later steps come from pool threads, after the period or earlier
 * through InvokeLogic. The test thread follows them through a shared journal, waiting for a number
 * of "tick" or "stopped" entries. Logics and journals are declared before the pool and driver that
 * use them, so they are destroyed last.
 */
#include "core/logic/PeriodicLogicThreadPoolDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/logic/PeriodicLogicChecker.h"
#include "core/tests/LogicTestSupport.h"
#include "core/time/Stopwatch.h"
#include "platform/threading/ThreadPool.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"

namespace {

using LogicTest::Gate;
using LogicTest::Journal;
using LogicTest::ScriptedLogic;
using Platform::Threading::ThreadPool;
using Shared::DeltaTime;
using Shared::PeriodicLogicThreadPoolDriver;
using State = PeriodicLogicThreadPoolDriver::State;

// Far longer than a test lasts, so with this period any tick after the first has to come from
// InvokeLogic or from the pool going away.
constexpr DeltaTime HOUR(3600 * 1000);

TEST(PeriodicLogicThreadPoolDriverTest, StartRunsTheFirstStepOnTheCallingThread) {
  struct Case {
    const char* name;
    int outcome;  // 0 accepts, 1 refuses, 2 throws in LogicStarted, 3 throws in the first tick
    bool started;
    int ticks;
    int stopped;
    size_t wtfs;
  };
  // A refusal and both kinds of throw end in one LogicStopped, but only the throws are reported. A
  // tick that throws still counts, hence 1 tick in the last row against 0 where LogicStarted
  // already failed.
  const Case cases[] = {
      {"accepts", 0, true, 1, 0, 0},
      {"refuses", 1, false, 0, 1, 0},
      {"start throws", 2, false, 0, 1, 1},
      {"first tick throws", 3, false, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WtfCounter wtf;
    Journal journal;
    ScriptedLogic logic(journal);
    logic.OnStarted = [&](Shared::ILogicDriverCtl*) -> bool {
      if (c.outcome == 2) throw std::runtime_error("no start");
      return c.outcome != 1;
    };
    logic.OnTick = [&](int) {
      if (c.outcome == 3) throw std::runtime_error("no tick");
    };
    ThreadPool pool(2, "TestPool");
    {
      // The inner scope destroys the driver while the pool and the logic still exist, so the final
      // stop count can be read after it.
      PeriodicLogicThreadPoolDriver driver(HOUR, {}, &pool);
      EXPECT_EQ(driver.Start(&logic, nullptr), c.started);
      EXPECT_EQ(driver.CurrentState(), c.started ? State::Started : State::Finished);
      EXPECT_EQ(logic.Ticks(), c.ticks);
      EXPECT_EQ(logic.Stopped(), c.stopped);
      if (c.ticks > 0) {
        EXPECT_EQ(logic.TickOn(), std::this_thread::get_id());
      }
      if (c.stopped > 0) {
        EXPECT_EQ(logic.StoppedOn(), std::this_thread::get_id());
      }
      EXPECT_EQ(wtf.Count(), c.wtfs);
      // A driver takes one logic in its life: a second Start is refused both while the first logic
      // runs and after it has finished.
      EXPECT_FALSE(driver.Start(&logic, nullptr));
    }
    // Destroying the driver ends a running logic.
    EXPECT_EQ(logic.Stopped(), 1);
  }
}

TEST(PeriodicLogicThreadPoolDriverTest, InvokeLogicEndsTheTimedWait) {
  Journal journal;
  ScriptedLogic logic(journal);
  ThreadPool pool(2, "TestPool");
  PeriodicLogicThreadPoolDriver driver(HOUR, {}, &pool);
  EXPECT_FALSE(driver.InvokeLogic());  // not started
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  // Tick 1 ran inside Start, so the count begins at 2. Each request is matched with its tick
  // before the next is made: three requests give ticks 2, 3 and 4 in spite of the hour-long
  // period.
  for (int tick = 2; tick <= 4; ++tick) {
    EXPECT_TRUE(driver.InvokeLogic());
    ASSERT_TRUE(journal.WaitForCount("tick", tick));
  }
  EXPECT_NE(logic.TickOn(), std::this_thread::get_id());
}

TEST(PeriodicLogicThreadPoolDriverTest, StopEndsTheLogicAtTheNextStep) {
  Journal journal;
  ScriptedLogic logic(journal);
  ThreadPool pool(2, "TestPool");
  PeriodicLogicThreadPoolDriver driver(DeltaTime(2), {}, &pool);
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  ASSERT_TRUE(journal.WaitForCount("tick", 2));
  driver.Stop();
  // Stop changes the answers of IsStarted and InvokeLogic at once, but LogicStopped is left to the
  // next step on a pool thread, so the test has to wait for it.
  EXPECT_FALSE(driver.IsStarted());
  EXPECT_FALSE(driver.InvokeLogic());
  ASSERT_TRUE(journal.WaitForCount("stopped", 1));
  EXPECT_EQ(driver.CurrentState(), State::Finished);
  EXPECT_NE(logic.StoppedOn(), std::this_thread::get_id());
  driver.Stop();  // no effect once finished
  EXPECT_EQ(driver.CurrentState(), State::Finished);
}

TEST(PeriodicLogicThreadPoolDriverTest, ThrowingTickEndsTheLogicOnce) {
  WtfCounter wtf;
  Journal journal;
  ScriptedLogic logic(journal);
  logic.OnTick = [](int tick) {
    if (tick == 3) throw std::runtime_error("tick 3 failed");
  };
  ThreadPool pool(2, "TestPool");
  {
    PeriodicLogicThreadPoolDriver driver(DeltaTime(0), {}, &pool);
    ASSERT_TRUE(driver.Start(&logic, nullptr));
    ASSERT_TRUE(journal.WaitForCount("stopped", 1));
  }
  EXPECT_EQ(logic.Ticks(), 3);
  // The driver has been destroyed by now, so a count of 1 also shows that destruction does not
  // stop an already ended logic a second time.
  EXPECT_EQ(logic.Stopped(), 1);
  EXPECT_EQ(wtf.What(), std::vector<std::string>{"tick 3 failed"});
}

// Steps hop between pool threads but never overlap, also with early wake-ups
// coming in from another thread all the time.
TEST(PeriodicLogicThreadPoolDriverTest, StepsNeverOverlap) {
  Journal journal;
  ScriptedLogic logic(journal);
  std::vector<std::string> failures;
  std::mutex failuresLock;
  // The wrapper stands between driver and logic and sees each call first. Its failures may be
  // raised on pool threads, so the list needs the lock.
  Shared::PeriodicLogicChecker::Wrapper checked(&logic, [&](const std::string& f) {
    std::lock_guard<std::mutex> lock(failuresLock);
    failures.push_back(f);
  });
  logic.OnTick = [&](int tick) {
    if (tick == 300) logic.Driver()->Stop();
  };
  ThreadPool pool(4, "TestPool");
  std::atomic<bool> done{false};
  {
    PeriodicLogicThreadPoolDriver driver(DeltaTime(1), {}, &pool);
    ASSERT_TRUE(driver.Start(&checked, nullptr));
    std::thread poker([&] {
      while (!done.load()) driver.InvokeLogic();
    });
    // The result is kept and asserted only after the join: a failing ASSERT returns from the test,
    // and destroying a std::thread that is still joinable terminates the process. The poker also
    // uses the driver, so it must end before this scope does.
    const bool stopped = journal.WaitForCount("stopped", 1);
    done = true;
    poker.join();
    ASSERT_TRUE(stopped);
  }
  EXPECT_EQ(logic.Overlaps(), 0);
  EXPECT_EQ(logic.Stopped(), 1);
  std::lock_guard<std::mutex> lock(failuresLock);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST(PeriodicLogicThreadPoolDriverTest, TickOverrunReports) {
  // Each triple is the period, the length of a tick and the expected delay in ms, with -1 for no
  // report. 61 against 50 is 11 over and reported; 60 against 50 is exactly 10 over and is not.
  LogicTest::ExpectOverrunReports({{50, 70, 20}, {50, 60, -1}, {50, 61, 11}, {1, 12, 11}, {0, 30, -1}}, 2,
                                  [](int32_t period, const PeriodicLogicThreadPoolDriver::OnTickDelay& onDelay,
                                     Shared::ManualTickSource& ticks, Journal& journal, ScriptedLogic& logic) {
                                    ThreadPool pool(2, "TestPool");
                                    PeriodicLogicThreadPoolDriver driver(DeltaTime(period), onDelay, &pool, ticks);
                                    ASSERT_TRUE(driver.Start(&logic, nullptr));
                                    // The first step's wait, if any, is ended early.
                                    driver.InvokeLogic();
                                    ASSERT_TRUE(journal.WaitForCount("stopped", 1));
                                  });
}

// A pool that goes away under a waiting driver: the wait ends, the next one
// is refused, and the logic ends with LogicStopped.
TEST(PeriodicLogicThreadPoolDriverTest, ThePoolGoingAwayEndsTheLogic) {
  WtfCounter wtf;
  Journal journal;
  ScriptedLogic logic(journal);
  auto pool = std::make_unique<ThreadPool>(2, "TestPool");
  PeriodicLogicThreadPoolDriver driver(HOUR, {}, pool.get());
  ASSERT_TRUE(driver.Start(&logic, nullptr));
  // Nothing is waited for between this and the checks, so the pool's destructor must have brought
  // the logic to its end before it returns.
  pool.reset();
  EXPECT_EQ(logic.Stopped(), 1);
  EXPECT_EQ(driver.CurrentState(), State::Finished);
  EXPECT_EQ(wtf.What(), std::vector<std::string>{"The thread pool refused a timed wait"});
}

TEST(PeriodicLogicThreadPoolRunnerTest, RunGivesAStartedDriverOrNone) {
  Journal journal;
  ThreadPool pool(2, "TestPool");
  Shared::PeriodicLogicThreadPoolRunner runner(nullptr, &pool);
  ScriptedLogic refusing(journal);
  refusing.OnStarted = [](Shared::ILogicDriverCtl*) { return false; };
  EXPECT_EQ(runner.Run(&refusing, DeltaTime(1)), nullptr);
  EXPECT_EQ(refusing.Stopped(), 1);

  ScriptedLogic logic(journal);
  auto ctl = runner.Run(&logic, DeltaTime(1));
  ASSERT_NE(ctl, nullptr);
  EXPECT_TRUE(ctl->IsStarted());
  ASSERT_TRUE(journal.WaitForCount("tick", 3));
  // This handle is the last owner: dropping it destroys the driver, and LogicStopped has run by
  // the time reset returns.
  ctl.reset();
  EXPECT_EQ(logic.Stopped(), 1);
}

}  // namespace

// The pool shutting down under a driver (the process ending): the pending
// step runs at once, and the logic ends with LogicStopped, not an error,
// before Shutdown returns.
TEST(PeriodicLogicThreadPoolDriverTest, PoolShutdownStopsTheLogicQuietly) {
  struct Case {
    const char* name;
    bool stopFirst;
    int ticks;
  };
  // While running, the first tick in Start and the pending step brought forward by the shutdown
  // make 2. With a stop pending, that step ends the logic without ticking it, which leaves 1.
  const Case cases[] = {{"running", false, 2}, {"stop pending", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WtfCounter wtf;
    Journal journal;
    ScriptedLogic logic(journal);
    ThreadPool pool(2, "TestPool");
    PeriodicLogicThreadPoolDriver driver(HOUR, {}, &pool);
    ASSERT_TRUE(driver.Start(&logic, nullptr));
    if (c.stopFirst) driver.Stop();
    EXPECT_TRUE(pool.Shutdown());
    EXPECT_EQ(driver.CurrentState(), State::Finished);
    EXPECT_EQ(logic.Ticks(), c.ticks);
    EXPECT_EQ(logic.Stopped(), 1);
    EXPECT_EQ(wtf.Count(), 0u);
    EXPECT_FALSE(driver.InvokeLogic());
  }
}

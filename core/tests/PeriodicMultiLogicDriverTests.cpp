/*
 * Checks buckets that run many logics on one underlying driver, the multi-bucket driver that
 * spreads logics over several of them, and the aggregator that turns busy time into load figures.
 * Append calls LogicStarted on the caller and leaves the logic pending; the bucket's next tick
 * takes it in, and only then does Count include it. Stops are likewise carried out at a tick or on
 * destruction. Most tests tick the underlying drivers by hand and move a manual clock, so their
 * results do not depend on real time; one uses a real thread.
 */
#include "core/logic/PeriodicMultiLogicDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Exceptions.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/tests/LogicTestSupport.h"
#include "core/time/Stopwatch.h"
#include "testing/WtfCounter.h"

namespace {

using LogicTest::Journal;
using LogicTest::ScriptedLogic;
using Shared::DeltaTime;
using Shared::ManualTickSource;
using Shared::PeriodicLogicManualDriver;
using Shared::PeriodicMultiLogicDriver;
using Shared::PeriodicMultiLogicMultiDriver;

// A bucket over a manual driver that the test ticks, on a manual clock.
struct ManualBucket {
  // The bucket takes ownership of the manual driver, so the raw pointer is saved before the move
  // to let the test tick it.
  explicit ManualBucket(Shared::IPerformanceMonitor* monitor = nullptr) {
    auto manual = std::make_unique<PeriodicLogicManualDriver>(DeltaTime(10));
    driver = manual.get();
    bucket = std::make_unique<PeriodicMultiLogicDriver>(std::move(manual), monitor, clock, clock);
  }
  void Tick() { driver->Tick(); }

  // The bucket reads this clock throughout its life, so it is declared ahead of the bucket and
  // therefore destroyed after it.
  ManualTickSource clock;
  // Owned by the bucket: once the bucket has been reset this pointer dangles and Tick must not be
  // called.
  PeriodicLogicManualDriver* driver;
  std::unique_ptr<PeriodicMultiLogicDriver> bucket;
};

// Each logic is allocated separately because drivers are handed raw pointers to them, which must
// stay valid while the vector grows or moves.
std::vector<std::unique_ptr<ScriptedLogic>> MakeLogics(Journal& journal, int n) {
  std::vector<std::unique_ptr<ScriptedLogic>> logics;
  for (int i = 0; i < n; ++i) logics.push_back(std::make_unique<ScriptedLogic>(journal));
  return logics;
}

TEST(PeriodicMultiLogicDriverTest, AppendStartsTheLogicNowAndTicksItFromTheNextTick) {
  Journal journal;
  ScriptedLogic logic(journal);
  ScriptedLogic refusing(journal);
  ManualBucket b;
  EXPECT_EQ(b.bucket->Append(&logic, DeltaTime(0)), nullptr);  // not started
  EXPECT_EQ(journal.Count("started"), 0);
  ASSERT_TRUE(b.bucket->Start(nullptr));
  auto ctl = b.bucket->Append(&logic, DeltaTime(0));
  ASSERT_NE(ctl, nullptr);
  EXPECT_EQ(logic.StartedOn(), std::this_thread::get_id());
  EXPECT_EQ(logic.Driver(), ctl.get());
  EXPECT_EQ(logic.Ticks(), 0);
  // The logic has been started but is still pending, and Count covers only what a tick has taken
  // in.
  EXPECT_EQ(b.bucket->Count(), 0);
  b.Tick();
  EXPECT_EQ(logic.Ticks(), 1);
  EXPECT_EQ(b.bucket->Count(), 1);

  refusing.OnStarted = [](Shared::ILogicDriverCtl*) { return false; };
  EXPECT_EQ(b.bucket->Append(&refusing, DeltaTime(0)), nullptr);
  EXPECT_EQ(refusing.Stopped(), 1);
}

// Each logic ticks on its own period, against the one time the bucket reads
// per tick.
TEST(PeriodicMultiLogicDriverTest, LogicsKeepTheirOwnPeriods) {
  struct Case {
    int32_t period;
    // For period 120 the logic ticks at 0, is due at 120 and is served by the bucket's tick at
    // 150. The next due time is counted from there, 150 + 120 = 270, beyond the last step. Counted
    // from 120 it would be 240, and the tick at 250 would make a third.
    std::vector<int> expectedTicks;  // after each bucket tick
  };
  // Bucket ticks at 0, 50, 100, 150, 200, 250 ms.
  const Case cases[] = {
      {0, {1, 2, 3, 4, 5, 6}},
      {50, {1, 2, 3, 4, 5, 6}},
      {100, {1, 1, 2, 2, 3, 3}},
      {120, {1, 1, 1, 2, 2, 2}},
      {1000, {1, 1, 1, 1, 1, 1}},
  };
  Journal journal;
  auto logics = MakeLogics(journal, int(std::size(cases)));
  ManualBucket b;
  ASSERT_TRUE(b.bucket->Start(nullptr));
  for (size_t i = 0; i < std::size(cases); ++i) ASSERT_NE(b.bucket->Append(logics[i].get(), DeltaTime(cases[i].period)), nullptr);
  for (size_t step = 0; step < 6; ++step) {
    b.Tick();
    for (size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(logics[i]->Ticks(), cases[i].expectedTicks[step]) << "period " << cases[i].period << " step " << step;
    }
    // The clock moves after the checks, so step 0 runs at 0 ms and step 5 at 250 ms.
    b.clock.AdvanceMilliseconds(50);
  }
}

TEST(PeriodicMultiLogicDriverTest, StoppedLogicLeavesAtTheNextTick) {
  Journal journal;
  auto logics = MakeLogics(journal, 3);
  ManualBucket b;
  ASSERT_TRUE(b.bucket->Start(nullptr));
  std::vector<std::shared_ptr<Shared::ILogicDriverCtl>> ctls;
  for (auto& l : logics) ctls.push_back(b.bucket->Append(l.get(), DeltaTime(0)));
  b.Tick();
  ASSERT_EQ(b.bucket->Count(), 3);
  ctls[1]->Stop();
  // Stop on a handle only marks the logic. The bucket keeps counting it until its own next tick
  // removes it.
  EXPECT_EQ(b.bucket->Count(), 3);
  b.Tick();
  EXPECT_EQ(b.bucket->Count(), 2);
  EXPECT_EQ(logics[1]->Stopped(), 1);
  EXPECT_FALSE(ctls[1]->IsStarted());
  b.Tick();
  EXPECT_EQ(logics[0]->Ticks(), 3);
  // The tick that removes a stopped logic does not tick it again, so it stays at 1 while its
  // neighbours reach 3.
  EXPECT_EQ(logics[1]->Ticks(), 1);
  EXPECT_EQ(logics[2]->Ticks(), 3);
  // The caller's handle outlives the bucket's: calls on it stay harmless.
  ctls[1]->Stop();
  EXPECT_FALSE(ctls[1]->InvokeLogic());
}

// One logic's exception ends that logic only: it is reported, receives its
// LogicStopped, leaves the bucket, and the others tick on.
TEST(PeriodicMultiLogicDriverTest, ThrowingLogicEndsAloneAndTheRestTickOn) {
  WtfCounter wtf;
  Journal journal;
  auto logics = MakeLogics(journal, 4);
  ManualBucket b;
  ASSERT_TRUE(b.bucket->Start(nullptr));
  logics[1]->OnTick = [](int tick) {
    if (tick == 2) throw std::runtime_error("logic 1 failed");
  };
  logics[2]->OnTick = [](int tick) {
    if (tick == 2) throw 42;  // not even a standard exception
  };
  for (auto& l : logics) ASSERT_NE(b.bucket->Append(l.get(), DeltaTime(0)), nullptr);
  // Both throwing logics fail during the second of these five ticks, so their counts stay at 2
  // while the other two reach 5.
  for (int i = 0; i < 5; ++i) b.Tick();
  EXPECT_TRUE(b.driver->IsStarted());
  EXPECT_EQ(b.bucket->Count(), 2);
  EXPECT_EQ(logics[0]->Ticks(), 5);
  EXPECT_EQ(logics[1]->Ticks(), 2);
  EXPECT_EQ(logics[2]->Ticks(), 2);
  EXPECT_EQ(logics[3]->Ticks(), 5);
  EXPECT_EQ(logics[1]->Stopped(), 1);
  EXPECT_EQ(logics[2]->Stopped(), 1);
  // The bucket walks its logics from the last one appended.
  EXPECT_EQ(wtf.What(), (std::vector<std::string>{"non-standard exception", "logic 1 failed"}));
  // Destroying the bucket gives LogicStopped to the two logics still running; the two that threw
  // already had theirs and must not get another.
  b.bucket.reset();
  for (auto& l : logics) EXPECT_EQ(l->Stopped(), 1);
}

// Stopping the underlying driver gives every logic one LogicStopped: those
// ticking, those appended since the last tick, and those appended after.
TEST(PeriodicMultiLogicDriverTest, StoppingTheBucketStopsEveryLogicOnce) {
  Journal journal;
  auto ticking = MakeLogics(journal, 3);
  auto pending = MakeLogics(journal, 2);
  ScriptedLogic late(journal);
  ManualBucket b;
  ASSERT_TRUE(b.bucket->Start(nullptr));
  for (auto& l : ticking) b.bucket->Append(l.get(), DeltaTime(0));
  b.Tick();
  for (auto& l : pending) b.bucket->Append(l.get(), DeltaTime(0));
  // This only requests the stop. The tick that follows ends the logics, both those taken in and
  // those pending, without ticking any of them.
  b.bucket->Stop();
  b.Tick();
  EXPECT_EQ(b.bucket->Count(), 0);
  for (auto& l : ticking) {
    EXPECT_EQ(l->Ticks(), 1);
    EXPECT_EQ(l->Stopped(), 1);
  }
  for (auto& l : pending) {
    EXPECT_EQ(l->Ticks(), 0);
    EXPECT_EQ(l->Stopped(), 1);
  }
  EXPECT_EQ(b.bucket->Append(&late, DeltaTime(0)), nullptr);
  // The three ticking and two pending logics were started. The late one was turned away before its
  // LogicStarted could run.
  EXPECT_EQ(journal.Count("started"), 5);
  b.bucket.reset();
  EXPECT_EQ(journal.Count("stopped"), 5);
}

TEST(PeriodicMultiLogicDriverTest, DestroyingABucketStopsWhatRuns) {
  Journal journal;
  auto logics = MakeLogics(journal, 3);
  {
    ManualBucket b;
    ASSERT_TRUE(b.bucket->Start(nullptr));
    // Three stages are covered at destruction: the first logic has ticked, the second is still
    // pending, and the third was never appended and so must not be stopped.
    b.bucket->Append(logics[0].get(), DeltaTime(0));
    b.Tick();
    b.bucket->Append(logics[1].get(), DeltaTime(0));
  }
  EXPECT_EQ(logics[0]->Stopped(), 1);
  EXPECT_EQ(logics[1]->Stopped(), 1);
  EXPECT_EQ(logics[2]->Stopped(), 0);
}

// On a real thread, appended from several threads at once: every logic
// starts on its appender's thread, ticks on the bucket's thread one at a
// time, and stops once.
TEST(PeriodicMultiLogicDriverTest, ThreadedBucketWithConcurrentAppends) {
  constexpr int THREADS = 4;
  constexpr int PER_THREAD = 25;
  Journal journal;
  auto logics = MakeLogics(journal, THREADS * PER_THREAD);
  std::atomic<int> inBucket{0};
  std::atomic<int> overlaps{0};
  for (auto& l : logics) {
    l->OnTick = [&](int) {
      // fetch_add returns the value from before the addition, so anything but 0 means that another
      // logic of this bucket is in its tick at the same moment.
      if (inBucket.fetch_add(1) != 0) overlaps.fetch_add(1);
      inBucket.fetch_sub(1);
    };
  }
  {
    PeriodicMultiLogicDriver bucket(std::make_unique<Shared::PeriodicLogicThreadedDriver>(DeltaTime(1)));
    ASSERT_TRUE(bucket.Start(nullptr));
    std::vector<std::thread> appenders;
    for (int t = 0; t < THREADS; ++t) {
      // t is captured by value because the loop goes on changing it while the threads run. It
      // selects a separate range of logics: thread 2 with i = 3 appends number 53.
      appenders.emplace_back([&, t] {
        for (int i = 0; i < PER_THREAD; ++i) {
          EXPECT_NE(bucket.Append(logics[size_t(t * PER_THREAD + i)].get(), DeltaTime(0)), nullptr);
        }
      });
    }
    // The joins come before the ASSERT below, which may return from the test while the thread
    // objects would still be joinable.
    for (auto& a : appenders) a.join();
    ASSERT_TRUE(journal.WaitUntil([&] {
      for (auto& l : logics) {
        if (l->Ticks() < 2) return false;
      }
      return true;
    }));
  }
  EXPECT_EQ(overlaps.load(), 0);
  for (auto& l : logics) {
    EXPECT_EQ(l->Stopped(), 1);
    EXPECT_NE(l->StartedOn(), l->TickOn());
  }
}

class RecordingMonitor : public Shared::IPerformanceMonitor {
 public:
  Shared::SystemTimeSpan UpdatePeriod() const override { return Shared::SystemTimeSpan(0, 0, 1); }
  void Set(double performance) override { figures.push_back(performance); }
  std::vector<double> figures;
};

// A bucket busy for 250 ms of every second reports about 0.25, about once a
// second.
TEST(PeriodicMultiLogicDriverTest, LoadFiguresReachTheMonitor) {
  RecordingMonitor monitor;
  Journal journal;
  ScriptedLogic logic(journal);
  ManualBucket b(&monitor);
  // The logic moves the clock itself, so the bucket measures each of its ticks as 25 ms of work.
  // The loop adds 75 ms of idle time, and 25 of 100 is the expected 0.25.
  logic.OnTick = [&](int) { b.clock.AdvanceMilliseconds(25); };
  ASSERT_TRUE(b.bucket->Start(nullptr));
  b.bucket->Append(&logic, DeltaTime(0));
  for (int i = 0; i < 50; ++i) {  // five seconds in ticks of 100 ms
    b.Tick();
    b.clock.AdvanceMilliseconds(75);
  }
  // The last tick begins at 4900 ms, so at about one figure a second there is room for four or
  // five.
  ASSERT_GE(monitor.figures.size(), 4u);
  ASSERT_LE(monitor.figures.size(), 5u);
  for (double f : monitor.figures) EXPECT_NEAR(f, 0.25, 0.03);
}

TEST(WorkTimeAggregatorTest, RoundsAndSharesByWorkers) {
  RecordingMonitor monitor;
  ManualTickSource clock;
  // A worker count of 0 is taken as 1, which keeps the division by workers defined.
  Shared::WorkTimeAggregator aggregator(&monitor, 0, clock);
  EXPECT_EQ(aggregator.Workers(), 1);
  aggregator.Flush();  // no time has passed: nothing to report
  EXPECT_TRUE(monitor.figures.empty());
  struct Load {
    int64_t ticks;  // 100 ns
    int64_t ms;
  };
  // With 10000 ticks to the millisecond, 0.4 becomes 0, 0.5 becomes 1, 1.49 becomes 1, 2.5 becomes
  // 3 and -0.3 becomes 0. The sum of 5 ms over the 10 ms that pass gives a figure of 0.5.
  const Load loads[] = {{4000, 0}, {5000, 1}, {14900, 1}, {25000, 3}, {-3000, 0}};
  int64_t sum = 0;
  for (const Load& l : loads) {
    aggregator.Register(Shared::SystemTimeSpan(l.ticks));
    sum += l.ms;
  }
  clock.AdvanceMilliseconds(10);
  aggregator.Flush();
  ASSERT_EQ(monitor.figures.size(), 1u);
  EXPECT_DOUBLE_EQ(monitor.figures[0], double(sum) / 10.0);

  // The work is shared among the workers: 200 ms over an interval of 100 ms with 4 workers is 200
  // / 400 = 0.5.
  Shared::WorkTimeAggregator four(&monitor, 4, clock);
  four.Register(Shared::SystemTimeSpan::FromMilliseconds(200));
  clock.AdvanceMilliseconds(100);
  four.Flush();
  EXPECT_DOUBLE_EQ(monitor.figures.back(), 0.5);
  clock.AdvanceMilliseconds(100);
  four.Flush();  // the sum starts anew
  EXPECT_DOUBLE_EQ(monitor.figures.back(), 0.0);
}

// Multi-bucket driver over buckets ticked by hand.
struct ManualBuckets {
  explicit ManualBuckets(int n, int32_t period = 10) {
    std::vector<std::unique_ptr<Shared::IPeriodicLogicDriver>> list;
    for (int i = 0; i < n; ++i) {
      auto manual = std::make_unique<PeriodicLogicManualDriver>(DeltaTime(period));
      // Saved before the move so that the test can tick the drivers one by one; drivers[i] belongs
      // to bucket i. The pointers are valid as long as multi lives.
      drivers.push_back(manual.get());
      list.push_back(std::move(manual));
    }
    multi = std::make_unique<PeriodicMultiLogicMultiDriver>(std::move(list), clock, clock);
  }
  ManualTickSource clock;
  std::vector<PeriodicLogicManualDriver*> drivers;
  std::unique_ptr<PeriodicMultiLogicMultiDriver> multi;
};

TEST(PeriodicMultiLogicMultiDriverTest, NextLogicGoesToTheLeastLoadedBucket) {
  Journal journal;
  auto logics = MakeLogics(journal, 5);
  ManualBuckets m(3);
  ASSERT_TRUE(m.multi->Start(nullptr));
  // Appends with a tick of the chosen bucket after each: 1,0,0 / 1,1,0 /
  // 1,1,1 / 2,1,1.
  const int expectedBucket[] = {0, 1, 2, 0};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(m.multi->Append(logics[size_t(i)].get(), DeltaTime(0)), nullptr);
    // The choice of bucket goes by Count, which changes only at a tick. Without ticking here, the
    // next append would see the old counts and pick the same bucket again.
    for (auto* d : m.drivers) d->Tick();
    EXPECT_EQ(m.multi->Bucket(expectedBucket[i]).Count(), i < 3 ? 1 : 2) << i;
  }
  // Counts 2, 1, 1: the second bucket, the first of the smallest.
  ASSERT_NE(m.multi->Append(logics[4].get(), DeltaTime(0)), nullptr);
  m.drivers[1]->Tick();
  EXPECT_EQ(m.multi->Bucket(1).Count(), 2);
  EXPECT_EQ(m.multi->Count(), 5);
  // Only the second bucket was ticked after this append, so a single tick of the logic confirms
  // where it went.
  EXPECT_EQ(logics[4]->Ticks(), 1);
}

TEST(PeriodicMultiLogicMultiDriverTest, AppendsBetweenTicksAllGoToOneBucket) {
  Journal journal;
  auto logics = MakeLogics(journal, 10);
  ManualBuckets m(2);
  ASSERT_TRUE(m.multi->Start(nullptr));
  Shared::PeriodicLogicMultiRunner runner(*m.multi);
  // Pending logics are not in Count, so both buckets show 0 for all ten appends, and each tie goes
  // to the first bucket.
  for (auto& l : logics) ASSERT_NE(runner.Run(l.get(), DeltaTime(0)), nullptr);
  for (auto* d : m.drivers) d->Tick();
  EXPECT_EQ(m.multi->Bucket(0).Count(), 10);
  EXPECT_EQ(m.multi->Bucket(1).Count(), 0);
  m.multi->Stop();
  // Stop takes effect when each bucket next ticks, so both drivers are ticked once more before the
  // counts are read.
  for (auto* d : m.drivers) d->Tick();
  EXPECT_EQ(m.multi->Count(), 0);
  for (auto& l : logics) EXPECT_EQ(l->Stopped(), 1);
}

TEST(PeriodicMultiLogicMultiDriverTest, ConstructionNeedsDriversOfOnePeriod) {
  struct Case {
    std::vector<int32_t> periods;
    const char* error;  // null: fine
  };
  const Case cases[] = {
      {{}, "Drivers list is empty"},
      {{10, 20}, "Drivers have different periods"},
      {{10, 10, 11}, "Drivers have different periods"},
      {{10, 10}, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<Shared::IPeriodicLogicDriver>> list;
    for (int32_t p : c.periods) list.push_back(std::make_unique<PeriodicLogicManualDriver>(DeltaTime(p)));
    try {
      PeriodicMultiLogicMultiDriver multi(std::move(list));
      // Reached only when the constructor did not throw, so the case must be one that expects no
      // error.
      EXPECT_EQ(c.error, nullptr);
      EXPECT_EQ(multi.Period(), DeltaTime(c.periods.front()));
    } catch (const Shared::InvalidOperationException& e) {
      // Comes before the text comparison, so an exception in a case that expects none ends the
      // test here.
      ASSERT_NE(c.error, nullptr);
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST(PeriodicMultiLogicMultiDriverTest, FailedStartStopsTheBucketsStartedBefore) {
  Journal journal;
  ScriptedLogic squatter(journal);
  ScriptedLogic logic(journal);
  ManualBuckets m(3);
  // The third bucket's driver is already in use and refuses a second start.
  ASSERT_TRUE(m.drivers[2]->Start(&squatter, nullptr));
  EXPECT_FALSE(m.multi->Start(nullptr));
  // The failed start has asked this bucket to stop, but it has not ticked since and still accepts
  // a logic. The next tick then ends that logic with LogicStopped and no tick of its own.
  ASSERT_NE(m.multi->Bucket(0).Append(&logic, DeltaTime(0)), nullptr);
  m.drivers[0]->Tick();
  m.drivers[1]->Tick();
  EXPECT_EQ(logic.Stopped(), 1);
  EXPECT_EQ(logic.Ticks(), 0);
  EXPECT_FALSE(m.drivers[0]->IsStarted());
  EXPECT_FALSE(m.drivers[1]->IsStarted());
}

}  // namespace

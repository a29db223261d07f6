/*
 * Drives WorkStoryProcessor, whose workers tick due jobs while the processor's own tick reports
 * finished, crashed and hung ones. Most tests use SyncRig, where workers, processor and clock all
 * advance by hand on the test's thread, so each step has an exact result. HangRig puts the workers
 * on real threads and blocks a job at a gate to make it miss its deadline. TestJob and Reports
 * record what happened, and tests end by waiting until retired workers are gone. The middle group
 * runs periodic logics as jobs through the work-story runner.
 */
#include "core/workstory/WorkStoryProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/logic/PeriodicMultiLogicDriver.h"
#include "core/tests/LogicTestSupport.h"
#include "core/time/Stopwatch.h"
#include "core/workstory/PeriodicLogicWorkStoryDriver.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"

namespace {

using LogicTest::Gate;
using LogicTest::Journal;
using LogicTest::ScriptedLogic;
using Shared::DateTime;
using Shared::DeltaTime;
using Shared::IWorkStory;
using Shared::ManualTickSource;
using Shared::PeriodicLogicManualDriver;
using Shared::WorkStoryProcessor;
using Shared::WorkstoryState;

// A job on a given clock: ticks every `period`, finishes after `finishAfter`
// ticks (never when negative), records overlapping ticks and its threads.
class TestJob : public IWorkStory, public Shared::IHasTextForm {
 public:
  TestJob(std::string name, const Shared::IDateTimeProvider& clock, int32_t period, int32_t maxTick,
          int finishAfter = -1)
      : mName(std::move(name)), mPeriod(period), mMaxTick(maxTick), mFinishAfter(finishAfter) {
    // Due from the moment it is made, so the first worker tick at the same clock reading takes it.
    mNext.SetTime(clock.Now());
  }

  bool IsFinished() const override { return mFinished.load(); }
  DateTime NextTickTime() const override { return mNext.Time(); }
  DeltaTime MaxTickTime() const override { return DeltaTime(mMaxTick); }
  void Tick(DateTime now) override {
    // fetch_add returns the earlier value, so anything but 0 means that another tick of this job
    // has not left yet. Such overlaps are counted rather than asserted here, because this runs on
    // worker threads.
    if (mInside.fetch_add(1) != 0) mOverlaps.fetch_add(1);
    const int tick = mTicks.fetch_add(1) + 1;
    {
      std::lock_guard<std::mutex> lock(mThreadsLock);
      mThreads.insert(std::this_thread::get_id());
      mLastThread = std::this_thread::get_id();
    }
    // Set before OnTick runs, so a callback can replace it through SetNext, as the "eager" job
    // does to stay due.
    mNext.SetTime(now.AddMilliseconds(mPeriod));
    try {
      if (OnTick) OnTick(tick, now);
    } catch (...) {
      // Leaves the counter balanced before the exception goes on to the worker. The finish check
      // below is skipped, so a throwing tick does not mark the job as finished.
      mInside.fetch_sub(1);
      throw;
    }
    // With finishAfter 0 the first tick already ends the job, since 1 >= 0; with -1 the first
    // condition keeps it running for good.
    if (mFinishAfter >= 0 && tick >= mFinishAfter) mFinished = true;
    mInside.fetch_sub(1);
  }
  std::string ToString() const override { return mName; }

  void SetNext(DateTime next) { mNext.SetTime(next); }
  int Ticks() const { return mTicks.load(); }
  int Overlaps() const { return mOverlaps.load(); }
  // Takes the lock because a test reads this while the worker is still inside Tick.
  std::thread::id LastThread() const {
    std::lock_guard<std::mutex> lock(mThreadsLock);
    return mLastThread;
  }

  // Not guarded by a lock, so it has to be set before the job is added to a processor.
  std::function<void(int tick, DateTime now)> OnTick;

 private:
  std::string mName;
  int32_t mPeriod;
  int32_t mMaxTick;
  int mFinishAfter;
  Shared::ThreadSafeDateTime mNext;
  std::atomic<bool> mFinished{false};
  std::atomic<int> mTicks{0};
  std::atomic<int> mInside{0};
  std::atomic<int> mOverlaps{0};
  mutable std::mutex mThreadsLock;
  std::set<std::thread::id> mThreads;
  std::thread::id mLastThread;
};

// What the processor reported, in order.
struct Reports {
  // The entry is stored before the journal is told: a test woken by WaitForCount("finished") then
  // finds it in the list. The lock is released first, so the journal is never called with it held.
  void Finished(const std::shared_ptr<IWorkStory>& job, WorkstoryState state) {
    {
      std::lock_guard<std::mutex> lock(mLock);
      mFinished.emplace_back(job.get(), state);
    }
    journal.Add("finished");
  }
  void Hung(const std::shared_ptr<IWorkStory>& job, std::thread::id thread) {
    {
      std::lock_guard<std::mutex> lock(mLock);
      mHung.emplace_back(job.get(), thread);
    }
    journal.Add("hung");
  }
  // Returns a copy made under the lock, so the caller can walk it while more reports arrive.
  std::vector<std::pair<IWorkStory*, WorkstoryState>> FinishedList() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mFinished;
  }
  std::vector<std::pair<IWorkStory*, std::thread::id>> HungList() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mHung;
  }
  // The callback holds a plain pointer to this object, so Reports has to outlive the processor
  // that was given it.
  WorkStoryProcessor::OnFinish FinishCallback() {
    return [this](const std::shared_ptr<IWorkStory>& j, WorkstoryState s) { Finished(j, s); };
  }
  WorkStoryProcessor::OnHung HungCallback() {
    return [this](const std::shared_ptr<IWorkStory>& j, std::thread::id t) { Hung(j, t); };
  }

  Journal journal;

 private:
  mutable std::mutex mLock;
  std::vector<std::pair<IWorkStory*, WorkstoryState>> mFinished;
  std::vector<std::pair<IWorkStory*, std::thread::id>> mHung;
};

// Retired workers are destroyed on pool threads; a test ends once they are.
bool RetiredWorkersGone() {
  // Polls with a time limit, so a worker that never ends makes the test fail instead of hanging
  // it. The count is read through the class and not through one processor, so it still works after
  // the processor is destroyed.
  const auto deadline = std::chrono::steady_clock::now() + LogicTest::DEADLINE;
  while (WorkStoryProcessor::RetiringWorkers() != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Everything on the test's thread: the workers are logics of a bucket over a
// manual driver, the processor runs on another manual driver, all on one
// manual clock.
struct SyncRig {
  explicit SyncRig(int workers, bool start = true, Shared::IPerformanceMonitor* monitor = nullptr) {
    auto manual = std::make_unique<PeriodicLogicManualDriver>(DeltaTime(1));
    // Taken before the move: the bucket owns the driver from here on, and this pointer is valid
    // only while the bucket lives.
    workerDriver = manual.get();
    bucket = std::make_unique<Shared::PeriodicMultiLogicDriver>(std::move(manual), nullptr, clock, clock);
    bucket->Start(nullptr);
    runner = std::make_unique<Shared::PeriodicLogicMultiRunner>(*bucket);
    processor = std::make_unique<WorkStoryProcessor>(*runner, workers, DeltaTime(0), reports.FinishCallback(),
                                                     reports.HungCallback(), monitor, clock, clock);
    // Without this start the processor exists but refuses jobs, which is the state the refusal
    // tests ask for with start = false.
    if (start) processorDriver.Start(processor.get(), nullptr);
    workerDriver->Tick();  // the workers join the bucket
  }
  ~SyncRig() {
    // The processor goes first because its workers run in the bucket. The check comes last, since
    // with the bucket gone nothing is left to keep a retired worker waiting for a tick.
    processor.reset();
    bucket.reset();
    EXPECT_TRUE(RetiredWorkersGone());
  }
  void TickWorkers() { workerDriver->Tick(); }
  void TickProcessor() { processorDriver.Tick(); }
  // Worker tick, processor tick, then the clock moves on.
  void Round(int64_t advanceMs) {
    // Workers go first, so a job that ends in this round is reported by the processor in the same
    // round and at the same clock reading.
    TickWorkers();
    TickProcessor();
    clock.AdvanceMilliseconds(advanceMs);
  }

  // The clock and the reports are declared before the members that use them, so they are destroyed
  // after them.
  ManualTickSource clock;
  Reports reports;
  PeriodicLogicManualDriver* workerDriver;
  std::unique_ptr<Shared::PeriodicMultiLogicDriver> bucket;
  std::unique_ptr<Shared::PeriodicLogicMultiRunner> runner;
  std::unique_ptr<WorkStoryProcessor> processor;
  PeriodicLogicManualDriver processorDriver{DeltaTime(10)};
};

TEST(WorkStoryProcessorTest, JobsRunUntilDoneAndAreReportedOnce) {
  std::vector<std::shared_ptr<TestJob>> jobs;
  SyncRig rig(2);
  const int finishAfter[] = {1, 3, 5};
  for (int i = 0; i < 3; ++i) {
    jobs.push_back(std::make_shared<TestJob>("job" + std::to_string(i), rig.clock, 10, 100, finishAfter[i]));
    ASSERT_TRUE(rig.processor->AddJob(jobs.back()));
  }
  EXPECT_EQ(rig.processor->JobsCount(), 3);
  // Period and advance are both 10 ms, so a running job gets one tick a round and the three end in
  // rounds 1, 3 and 5. The rounds left over would reveal an extra tick or a second report.
  for (int round = 0; round < 10; ++round) rig.Round(10);
  const auto finished = rig.reports.FinishedList();
  ASSERT_EQ(finished.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The jobs end in different rounds, so the order of the reports is known.
    EXPECT_EQ(finished[size_t(i)].first, jobs[size_t(i)].get());
    EXPECT_EQ(finished[size_t(i)].second, WorkstoryState::Done);
    EXPECT_EQ(jobs[size_t(i)]->Ticks(), finishAfter[i]);
  }
  EXPECT_EQ(rig.processor->JobsCount(), 0);
  EXPECT_EQ(rig.processor->WaitingJobs(), 0);
}

TEST(WorkStoryProcessorTest, AddJobRefusals) {
  SyncRig rig(1);
  SyncRig idle(1, false);
  auto finished = std::make_shared<TestJob>("done", rig.clock, 10, 100, 0);
  // Ticked by hand: finishAfter is 0, so this one tick makes the job finished before it is
  // offered.
  finished->Tick(rig.clock.Now());
  auto fresh = std::make_shared<TestJob>("fresh", rig.clock, 10, 100);
  EXPECT_FALSE(rig.processor->AddJob(nullptr));
  EXPECT_FALSE(rig.processor->AddJob(finished));
  EXPECT_FALSE(idle.processor->AddJob(fresh));
  EXPECT_FALSE(idle.processor->IsStarted());
  EXPECT_EQ(idle.processor->JobsCount(), 0);
  // The refusal by the idle processor left no mark on the job, so another one still takes it.
  EXPECT_TRUE(rig.processor->AddJob(fresh));
  EXPECT_EQ(rig.processor->JobsCount(), 1);
  rig.processor->Stop();
  rig.TickProcessor();
  rig.TickWorkers();  // the retired worker ends at its next tick
  EXPECT_FALSE(rig.processor->IsStarted());
  EXPECT_FALSE(rig.processor->AddJob(std::make_shared<TestJob>("late", rig.clock, 10, 100)));
}

// A worker tick takes every job that is due, in due order, and ticks again
// a job that is still due after its tick.
TEST(WorkStoryProcessorTest, AWorkerTickDrainsEveryDueJob) {
  SyncRig rig(1);
  std::vector<std::string> order;
  auto early = std::make_shared<TestJob>("early", rig.clock, 100, 100);
  auto late = std::make_shared<TestJob>("late", rig.clock, 100, 100);
  auto eager = std::make_shared<TestJob>("eager", rig.clock, 100, 100);
  // Due at +5 ms, with early at -5 and eager at 0. The jobs are added in another order than their
  // due times, so the result cannot come from the order of adding.
  late->SetNext(rig.clock.Now().AddMilliseconds(5));
  early->SetNext(rig.clock.Now().AddMilliseconds(-5));
  early->OnTick = [&](int, DateTime) { order.push_back("early"); };
  late->OnTick = [&](int, DateTime) { order.push_back("late"); };
  eager->OnTick = [&](int tick, DateTime now) {
    order.push_back("eager");
    // Overrides the time 100 ms ahead that Tick has just set. The third tick leaves that time
    // alone, which ends the loop within the worker's tick.
    if (tick < 3) eager->SetNext(now);  // still due
  };
  ASSERT_TRUE(rig.processor->AddJob(late));
  ASSERT_TRUE(rig.processor->AddJob(eager));
  ASSERT_TRUE(rig.processor->AddJob(early));
  rig.TickWorkers();
  // One worker tick gives all four entries; late is missing because its time is still 5 ms away.
  EXPECT_EQ(order, (std::vector<std::string>{"early", "eager", "eager", "eager"}));
  rig.clock.AdvanceMilliseconds(5);
  rig.TickWorkers();
  EXPECT_EQ(order.back(), "late");
  // None of the jobs is finished, so each is back in the queue after its tick.
  EXPECT_EQ(rig.processor->WaitingJobs(), 3);
}

TEST(WorkStoryProcessorTest, CrashingJobIsReportedAndTheWorkerGoesOn) {
  WtfCounter wtf;
  SyncRig rig(1);
  auto crashing = std::make_shared<TestJob>("crashing", rig.clock, 10, 100);
  auto steady = std::make_shared<TestJob>("steady", rig.clock, 10, 100);
  crashing->OnTick = [](int, DateTime) { throw std::runtime_error("job failed"); };
  ASSERT_TRUE(rig.processor->AddJob(crashing));
  ASSERT_TRUE(rig.processor->AddJob(steady));
  rig.TickWorkers();
  EXPECT_EQ(crashing->Ticks(), 1);
  EXPECT_EQ(steady->Ticks(), 1);  // in the same worker tick
  // The worker only notes the crash; the finish callback comes with the processor's tick.
  rig.TickProcessor();
  const auto finished = rig.reports.FinishedList();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].first, crashing.get());
  EXPECT_EQ(finished[0].second, WorkstoryState::Crashed);
  EXPECT_EQ(wtf.What(), std::vector<std::string>{"job failed"});
  rig.clock.AdvanceMilliseconds(10);
  rig.Round(10);
  // The clock has reached the next due time of both jobs, but only steady ticks again, so a
  // crashed job is not queued once more.
  EXPECT_EQ(crashing->Ticks(), 1);
  EXPECT_EQ(steady->Ticks(), 2);
  EXPECT_EQ(rig.processor->JobsCount(), 1);
}

TEST(WorkStoryProcessorTest, ThrowingFinishCallbackIsReportedAndTheNextReportFollows) {
  WtfCounter wtf;
  ManualTickSource clock;
  auto manual = std::make_unique<PeriodicLogicManualDriver>(DeltaTime(1));
  PeriodicLogicManualDriver* workerDriver = manual.get();
  Shared::PeriodicMultiLogicDriver bucket(std::move(manual), nullptr, clock, clock);
  ASSERT_TRUE(bucket.Start(nullptr));
  Shared::PeriodicLogicMultiRunner runner(bucket);
  std::vector<IWorkStory*> reported;
  {
    // The inner block destroys the processor before the bucket is stopped, in the same order as
    // SyncRig does.
    WorkStoryProcessor processor(
        runner, 1, DeltaTime(0),
        [&](const std::shared_ptr<IWorkStory>& job, WorkstoryState) {
          reported.push_back(job.get());
          // The job is recorded before the throw, so both reports are counted although the first
          // one fails.
          if (reported.size() == 1) throw std::runtime_error("finish callback failed");
        },
        {}, nullptr, clock, clock);
    PeriodicLogicManualDriver processorDriver(DeltaTime(0));
    ASSERT_TRUE(processorDriver.Start(&processor, nullptr));
    auto a = std::make_shared<TestJob>("a", clock, 10, 100, 1);
    auto b = std::make_shared<TestJob>("b", clock, 10, 100, 1);
    ASSERT_TRUE(processor.AddJob(a));
    ASSERT_TRUE(processor.AddJob(b));
    workerDriver->Tick();
    // As in SyncRig, one tick lets the worker join the bucket. The next can then run both jobs,
    // which finish after a single tick each.
    workerDriver->Tick();
    processorDriver.Tick();
    // One processor tick delivers both reports, so the exception of the first callback is caught
    // for each report and not around the whole loop.
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(processor.JobsCount(), 0);
  }
  EXPECT_EQ(wtf.What(), std::vector<std::string>{"finish callback failed"});
  bucket.Stop();
  // The bucket's stop needs one more tick of its manual driver before the retired worker can go.
  workerDriver->Tick();
  EXPECT_TRUE(RetiredWorkersGone());
}

// Keeps each figure it is given, with an update period of one second. It has no lock, as its test
// runs everything on one thread.
class RecordingMonitor : public Shared::IPerformanceMonitor {
 public:
  Shared::SystemTimeSpan UpdatePeriod() const override { return Shared::SystemTimeSpan(0, 0, 1); }
  void Set(double performance) override { figures.push_back(performance); }
  std::vector<double> figures;
};

// Worker ticks busy for 250 ms of every second, shared by two workers'
// worth of time: the processor reports about 0.125 once a second.
TEST(WorkStoryProcessorTest, WorkersLoadReachesTheMonitor) {
  RecordingMonitor monitor;
  SyncRig rig(2, true, &monitor);
  // The long maximum tick time keeps the job from being taken for hung while it moves the clock
  // itself.
  auto job = std::make_shared<TestJob>("busy", rig.clock, 1000, 60000);
  // Moving the manual clock inside the tick makes the worker look busy for 250 ms; the round adds
  // the other 750, so the job is due again a full second later.
  job->OnTick = [&](int, DateTime) { rig.clock.AdvanceMilliseconds(250); };
  ASSERT_TRUE(rig.processor->AddJob(job));
  for (int round = 0; round < 6; ++round) rig.Round(750);
  EXPECT_EQ(job->Ticks(), 6);
  // The processor ticks at 250, 1250 and so on up to 5250 ms, and six such ticks enclose five
  // periods of a second. Each full period has 250 busy ms out of 2 * 1000 for two workers, which
  // is 0.125.
  ASSERT_EQ(monitor.figures.size(), 5u);
  // The first period also holds the time before the first report.
  for (size_t i = 1; i < monitor.figures.size(); ++i) EXPECT_DOUBLE_EQ(monitor.figures[i], 0.125);
}

// --- Work-story driver ---

TEST(PeriodicLogicWorkStoryDriverTest, RefusedWhenTheProcessorIsNotStarted) {
  Journal journal;
  ScriptedLogic logic(journal);
  SyncRig rig(1, false);
  Shared::PeriodicLogicWorkStoryRunner runner(*rig.processor, DeltaTime(100), nullptr);
  // A refused logic gets no control object, but it still sees a matching start and stop, so what
  // it set up in its start can be released.
  EXPECT_EQ(runner.Run(&logic, DeltaTime(10)), nullptr);
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"started", "stopped"}));
}

TEST(PeriodicLogicWorkStoryDriverTest, TicksAtMostOncePerMillisecond) {
  Journal journal;
  ScriptedLogic logic(journal);
  SyncRig rig(1);
  Shared::PeriodicLogicWorkStoryRunner runner(*rig.processor, DeltaTime(100), nullptr);
  auto ctl = runner.Run(&logic, DeltaTime(0));
  ASSERT_NE(ctl, nullptr);
  // Run starts the logic on the caller's thread, before a worker has seen the job.
  EXPECT_EQ(logic.StartedOn(), std::this_thread::get_id());
  for (int i = 0; i < 3; ++i) rig.TickWorkers();
  // Three worker ticks at one clock reading give a single logic tick: a period of 0 is raised to 1
  // ms, so the job is not due again until the clock moves.
  EXPECT_EQ(logic.Ticks(), 1);
  EXPECT_TRUE(ctl->InvokeLogic());  // recorded, but the job waits for its time
  rig.TickWorkers();
  EXPECT_EQ(logic.Ticks(), 1);
  rig.clock.AdvanceMilliseconds(1);
  rig.TickWorkers();
  rig.TickWorkers();
  EXPECT_EQ(logic.Ticks(), 2);
  // The control is the driver itself, and it shows the raised period rather than the 0 that was
  // asked for.
  EXPECT_EQ(std::dynamic_pointer_cast<Shared::IPeriodicLogicDriver>(ctl)->Period(), DeltaTime(1));
}

TEST(PeriodicLogicWorkStoryDriverTest, StopEndsTheLogicAtItsNextTimeAndTheJobIsDone) {
  Journal journal;
  ScriptedLogic logic(journal);
  SyncRig rig(1);
  Shared::PeriodicLogicWorkStoryRunner runner(*rig.processor, DeltaTime(100), nullptr);
  auto ctl = runner.Run(&logic, DeltaTime(50));
  ASSERT_NE(ctl, nullptr);
  // The logic ticks at 0 ms, which puts its next time at 50 ms; the clock then stands at 10.
  rig.Round(10);
  ASSERT_EQ(logic.Ticks(), 1);
  ctl->Stop();
  // Stop is only a request. The logic counts as started until the job's next due tick carries it
  // out.
  EXPECT_TRUE(ctl->IsStarted());
  rig.Round(10);  // at 10 ms: not due
  EXPECT_EQ(logic.Stopped(), 0);
  // The clock goes from 20 to 50 ms, exactly the due time, so the next worker tick performs the
  // stop.
  rig.clock.AdvanceMilliseconds(30);
  rig.Round(10);  // at 50 ms
  EXPECT_EQ(logic.Stopped(), 1);
  EXPECT_FALSE(ctl->IsStarted());
  EXPECT_EQ(ctl->Log(), &Shared::FrontLogger());
  const auto finished = rig.reports.FinishedList();
  ASSERT_EQ(finished.size(), 1u);
  // The control and the job are one object seen through two interfaces. The cast is needed because
  // the report holds the job's address as an IWorkStory.
  EXPECT_EQ(finished[0].first, dynamic_cast<IWorkStory*>(ctl.get()));
  EXPECT_EQ(finished[0].second, WorkstoryState::Done);
  // The tick that ends the logic does not call its OnTick once more.
  EXPECT_EQ(logic.Ticks(), 1);
}

TEST(PeriodicLogicWorkStoryDriverTest, ThrowingLogicEndsWithStopAndTheJobCrashes) {
  WtfCounter wtf;
  Journal journal;
  ScriptedLogic logic(journal);
  logic.OnTick = [](int tick) {
    if (tick == 2) throw std::runtime_error("logic failed");
  };
  SyncRig rig(1);
  Shared::PeriodicLogicWorkStoryRunner runner(*rig.processor, DeltaTime(100), nullptr);
  auto ctl = runner.Run(&logic, DeltaTime(10));
  ASSERT_NE(ctl, nullptr);
  // The logic ticks at 0 ms and throws at 10 ms. The two further rounds show that it is neither
  // ticked nor stopped again.
  for (int i = 0; i < 4; ++i) rig.Round(10);
  EXPECT_EQ(logic.Ticks(), 2);
  EXPECT_EQ(logic.Stopped(), 1);
  // Reported by the logic's manual driver and again by the worker that
  // reports the job crashed.
  EXPECT_EQ(wtf.What(), (std::vector<std::string>{"logic failed", "logic failed"}));
  const auto finished = rig.reports.FinishedList();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].second, WorkstoryState::Crashed);
}

// --- On threads ---

TEST(WorkStoryProcessorTest, FourWorkersHundredJobsNeverOneJobOnTwoWorkers) {
  constexpr int JOBS = 100;
  constexpr int TICKS = 5;
  Reports reports;
  std::vector<std::shared_ptr<TestJob>> jobs;
  // The real clock, since threads must reach the due times without the test moving time on.
  const Shared::IDateTimeProvider& clock = Shared::HighResDateTimeProvider::Instance();
  {
    // Declared before the processor and so destroyed after it, as the processor runs its workers
    // through this runner.
    Shared::PeriodicLogicThreadedRunner runner(nullptr, 0);
    WorkStoryProcessor processor(runner, 4, DeltaTime(1), reports.FinishCallback(), reports.HungCallback());
    Shared::PeriodicLogicThreadedDriver processorDriver(DeltaTime(1));
    ASSERT_TRUE(processorDriver.Start(&processor, nullptr));
    for (int i = 0; i < JOBS; ++i) {
      // A maximum of 60 s for a tick keeps a slow machine from turning a delayed job into a hung
      // one.
      jobs.push_back(std::make_shared<TestJob>("job" + std::to_string(i), clock, 1, 60000, TICKS));
      ASSERT_TRUE(processor.AddJob(jobs.back()));
    }
    ASSERT_TRUE(reports.journal.WaitForCount("finished", JOBS));
    // Read on the test's thread straight after the last report, so it relies on a job leaving the
    // count before its finish callback runs.
    EXPECT_EQ(processor.JobsCount(), 0);
  }
  EXPECT_TRUE(RetiredWorkersGone());
  // Counts reports by address. The jobs vector still holds the jobs, so no address can have been
  // reused for another one.
  std::map<IWorkStory*, int> seen;
  for (const auto& [job, state] : reports.FinishedList()) {
    EXPECT_EQ(state, WorkstoryState::Done);
    ++seen[job];
  }
  EXPECT_EQ(seen.size(), size_t(JOBS));
  for (const auto& job : jobs) {
    EXPECT_EQ(seen[job.get()], 1);
    EXPECT_EQ(job->Ticks(), TICKS);
    // A worker that took a job before another had left it would show up here.
    EXPECT_EQ(job->Overlaps(), 0);
  }
  EXPECT_TRUE(reports.HungList().empty());
}

// Workers on their own threads; the processor and the clock in the test's
// hands. The job holds its worker until the test lets it go.
struct HangRig {
  explicit HangRig(int workers)
      : runner(nullptr, 0),
        processor(std::make_unique<WorkStoryProcessor>(runner, workers, DeltaTime(1), reports.FinishCallback(),
                                                       reports.HungCallback(), nullptr, clock)) {
    processorDriver.Start(processor.get(), nullptr);
    job = std::make_shared<TestJob>("hang-job", clock, 10, 100);
    // Only the first tick blocks. The journal entry is written before the gate, so a test that
    // waits for "inside" knows that the worker is held. The lambda uses this rig, which therefore
    // must outlive the worker's tick.
    job->OnTick = [this](int tick, DateTime) {
      if (tick != 1) return;
      reports.journal.Add("inside");
      gate.Pass();
    };
  }
  ~HangRig() {
    // Has to come first: a worker still held at the gate could never end, and the wait below would
    // run to its deadline.
    gate.Open();
    processor.reset();
    EXPECT_TRUE(RetiredWorkersGone());
  }
  // Collects the workers' addresses for comparison only; they are not followed, because a replaced
  // worker may be gone by then.
  std::vector<const WorkStoryProcessor::Worker*> Workers() const {
    std::vector<const WorkStoryProcessor::Worker*> list;
    for (int i = 0; i < processor->WorkerSlots(); ++i) list.push_back(processor->WorkerAt(i));
    return list;
  }

  ManualTickSource clock;
  Gate gate;
  Reports reports;
  Shared::PeriodicLogicThreadedRunner runner;
  std::unique_ptr<WorkStoryProcessor> processor;
  PeriodicLogicManualDriver processorDriver{DeltaTime(0)};
  std::shared_ptr<TestJob> job;
};

// A job past its deadline is declared hung once: reported, handed to the
// hung callback with its worker's thread, the worker replaced. The worker,
// once back, drops the job: no second report, no re-queue, no second tick.
TEST(WorkStoryProcessorTest, HungJobIsReportedOnceAndDroppedByItsLateWorker) {
  Testing::LogCapture capture;
  HangRig rig(2);
  ASSERT_TRUE(rig.processor->AddJob(rig.job));
  ASSERT_TRUE(rig.reports.journal.WaitForCount("inside", 1));
  // Noted while the job is held, so that the slots can be compared after the replacement.
  const auto before = rig.Workers();

  // The tick began at 0 ms with a limit of 100, so 99 ms must not count as hung and exactly 100
  // must.
  rig.clock.AdvanceMilliseconds(99);  // deadline at 100 ms: not yet
  rig.processorDriver.Tick();
  EXPECT_TRUE(rig.reports.HungList().empty());
  rig.clock.AdvanceMilliseconds(1);  // at the deadline
  rig.processorDriver.Tick();
  // A second tick at the same time shows that the job is not declared hung again.
  rig.processorDriver.Tick();

  const auto hung = rig.reports.HungList();
  ASSERT_EQ(hung.size(), 1u);
  EXPECT_EQ(hung[0].first, rig.job.get());
  // The callback is given the thread that is stuck in the job, which is the one the job noted as
  // it entered Tick.
  EXPECT_EQ(hung[0].second, rig.job->LastThread());
  EXPECT_NE(hung[0].second, std::this_thread::get_id());
  auto finished = rig.reports.FinishedList();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].first, rig.job.get());
  EXPECT_EQ(finished[0].second, WorkstoryState::Hung);
  EXPECT_EQ(rig.processor->JobsCount(), 0);
  const auto after = rig.Workers();
  int replaced = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_NE(after[i], nullptr);
    // Only the slot of the stuck worker changes; the other keeps its worker, and neither slot is
    // left empty.
    replaced += before[i] != after[i] ? 1 : 0;
  }
  EXPECT_EQ(replaced, 1);

  // Lets the late worker return from the tick. It is gone before the checks below, so what it did
  // with the job is final.
  rig.gate.Open();
  ASSERT_TRUE(RetiredWorkersGone());
  for (int i = 0; i < 3; ++i) {
    // The job's period is 10 ms, so these steps pass several times at which it would tick again
    // had it been queued.
    rig.clock.AdvanceMilliseconds(50);
    rig.processorDriver.Tick();
  }
  EXPECT_EQ(rig.job->Ticks(), 1);
  EXPECT_EQ(rig.processor->WaitingJobs(), 0);
  EXPECT_EQ(rig.processor->JobsCount(), 0);
  EXPECT_EQ(rig.reports.FinishedList().size(), 1u);
  int detected = 0;
  int dropped = 0;
  for (const auto& line : capture.Formatted()) {
    detected += line == "ERROR WORKSTORY HUNG DETECTED!!!" ? 1 : 0;
    // The job appears in the log under its ToString text, here "hang-job".
    dropped += line == "ERROR Work 'hang-job' hung" ? 1 : 0;
  }
  EXPECT_EQ(detected, 1);
  EXPECT_EQ(dropped, 1);
}

TEST(WorkStoryProcessorTest, ThrowingHungCallbackStillReportsTheJob) {
  WtfCounter wtf;
  HangRig rig(1);
  WorkStoryProcessor::OnHung throwing = [](const std::shared_ptr<IWorkStory>&, std::thread::id) {
    throw std::runtime_error("hung callback failed");
  };
  // A processor of its own with the throwing callback, same workers' runner.
  rig.processor = std::make_unique<WorkStoryProcessor>(rig.runner, 1, DeltaTime(1), rig.reports.FinishCallback(),
                                                       throwing, nullptr, rig.clock);
  // A driver of its own is needed, as the rig's was started with the processor that has just been
  // replaced.
  PeriodicLogicManualDriver driver(DeltaTime(0));
  ASSERT_TRUE(driver.Start(rig.processor.get(), nullptr));
  ASSERT_TRUE(rig.processor->AddJob(rig.job));
  ASSERT_TRUE(rig.reports.journal.WaitForCount("inside", 1));
  rig.clock.AdvanceMilliseconds(100);
  driver.Tick();
  // The job is still reported as hung after the callback threw, so the exception must be caught
  // before the finish report is made.
  ASSERT_EQ(rig.reports.FinishedList().size(), 1u);
  EXPECT_EQ(rig.reports.FinishedList()[0].second, WorkstoryState::Hung);
  EXPECT_EQ(wtf.What(), std::vector<std::string>{"hung callback failed"});
}

// Stopping and destroying the processor return while a job still hangs.
TEST(WorkStoryProcessorTest, StoppingNeverWaitsForAHungJob) {
  HangRig rig(2);
  ASSERT_TRUE(rig.processor->AddJob(rig.job));
  ASSERT_TRUE(rig.reports.journal.WaitForCount("inside", 1));
  // Runs on another thread, so that a stop which waits for the job shows up as a timeout and does
  // not block the test.
  auto stopping = std::async(std::launch::async, [&] {
    rig.processorDriver.StopAndTick();
    rig.processor.reset();
  });
  // The result is kept and checked only after the gate is open. Leaving the test here would first
  // destroy the future, whose destructor waits for the async task, while the rig's destructor had
  // not yet opened the gate.
  const bool returned = stopping.wait_for(LogicTest::DEADLINE) == std::future_status::ready;
  rig.gate.Open();
  stopping.wait();
  EXPECT_TRUE(returned);
  EXPECT_TRUE(RetiredWorkersGone());
  EXPECT_TRUE(rig.reports.FinishedList().empty());  // jobs left at the stop stay unreported
  // The held tick ran to its end after the processor was destroyed, and nothing ticked the job
  // again.
  EXPECT_EQ(rig.job->Ticks(), 1);
}

}  // namespace

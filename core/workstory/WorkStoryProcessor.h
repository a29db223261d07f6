#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/collections/PriorityQueue.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "core/logic/PeriodicLogic.h"
#include "core/logic/WorkTimeAggregator.h"
#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"
#include "core/time/Stopwatch.h"
#include "core/time/Time.h"

namespace Shared {

enum class WorkstoryState : int32_t { InProgress = 0, Done = 1, Hung = 2, Crashed = 3 };

// A short job repeated at its own times.
class IWorkStory {
 public:
  virtual ~IWorkStory() = default;
  virtual bool IsFinished() const = 0;
  // When the job wants its next tick (UTC).
  virtual DateTime NextTickTime() const = 0;
  // The longest one tick may take before the job counts as hung.
  virtual DeltaTime MaxTickTime() const = 0;
  virtual void Tick(DateTime now) = 0;
};

class IWorkStoryProcessor {
 public:
  virtual ~IWorkStoryProcessor() = default;
  virtual bool AddJob(std::shared_ptr<IWorkStory> job) = 0;
};

// Runs many work stories on a fixed pool of workers and watches for jobs
// that hang. Waiting jobs sit in one queue by next tick time; each worker
// tick takes every job that is due, ticks it and puts it back. A job whose
// tick outlasts its MaxTickTime is declared hung on the processor's tick:
// it is reported once (the hung callback gets the job and the worker's
// thread), its worker is retired and replaced. A retired worker that comes
// back from the job logs "Work '...' hung", drops the job and ends, so the
// job is neither re-queued nor reported twice. Reports and callbacks run on
// the processor's own thread.
//
// The processor is itself a periodic logic: hand it to any driver. Neither
// stopping nor destroying it waits for a worker: retired workers end on
// their own threads and are destroyed off them. Jobs still waiting when it
// stops stay unreported.
class WorkStoryProcessor : public IPeriodicLogic, public IWorkStoryProcessor {
 public:
  using OnFinish = std::function<void(const std::shared_ptr<IWorkStory>& job, WorkstoryState state)>;
  using OnHung = std::function<void(const std::shared_ptr<IWorkStory>& job, std::thread::id thread)>;

  // The waiting jobs, earliest first. A look that finds nothing due takes
  // no lock.
  class JobsPool {
   public:
    void Append(std::shared_ptr<IWorkStory> job);
    // The earliest job due at or before `tillTime`, or null.
    std::shared_ptr<IWorkStory> Extract(DateTime tillTime);
    int32_t Size() const { return mSize.load(std::memory_order_acquire); }

   private:
    std::mutex mLock;
    PriorityQueue<DateTime, std::shared_ptr<IWorkStory>> mJobs;
    ThreadSafeDateTime mHeadTime;
    std::atomic<int32_t> mSize{0};
  };

  struct FinishedJob {
    std::shared_ptr<IWorkStory> Job;
    WorkstoryState State = WorkstoryState::InProgress;
  };

  // What the processor and its workers share; a worker that outlives the
  // processor keeps it alive until it ends.
  struct Core {
    Core(IPerformanceMonitor* monitor, int32_t workers, const IDateTimeProvider& clock, const ITickSource& ticks);
    // A worker tick's time into the load sum (when measured).
    void LogWork(SystemTimeSpan elapsed) {
      if (mWorkAggregator) mWorkAggregator->Register(elapsed);
    }
    JobsPool mJobs;
    TinyConcurrentQueue<FinishedJob> mFinished;
    std::unique_ptr<WorkTimeAggregator> mWorkAggregator;
    const IDateTimeProvider* mClock;
    const ITickSource* mTicks;
  };

  class Worker final : public IPeriodicLogic {
   public:
    explicit Worker(std::shared_ptr<Core> owner);

    bool LogicStarted(ILogicDriverCtl* driver) override;
    void LogicTick() override;
    void LogicStopped() override;

    // Asks its driver to stop; no further job is taken.
    void Stop();
    // In a job tick past the job's deadline.
    bool CheckForHung() const;
    // The thread running the current job tick (none between job ticks).
    std::thread::id CurrentThread() const { return mCurThread.load(std::memory_order_acquire); }
    IWorkStory* CurrentJob() const { return mCurJob.load(std::memory_order_acquire); }
    // Its driver has ended it (LogicStopped has run).
    bool HasEnded() const { return mEnded.load(std::memory_order_acquire); }

    // The processor's side of a hung job: takes the job out of the worker's
    // hands when it is still in its tick past the deadline. Null otherwise.
    std::shared_ptr<IWorkStory> TryClaimHung(std::thread::id& thread);

    // Stops the worker and hands it and its driver over to itself: both are
    // destroyed off the worker's thread once its driver has ended it (at
    // once when it already has).
    static void Retire(std::shared_ptr<Worker> worker, std::shared_ptr<ILogicDriverCtl> driver);

   private:
    std::shared_ptr<Core> mOwner;
    std::atomic<ILogicDriverCtl*> mDriver{nullptr};
    std::atomic<std::thread::id> mCurThread{};
    ThreadSafeDateTime mCurJobEndTime;
    std::atomic<IWorkStory*> mCurJob{nullptr};
    Stopwatch mTimer;
    std::atomic<bool> mStopping{false};

    // The current job's hold and whether the processor has claimed it.
    std::mutex mClaimLock;
    std::shared_ptr<IWorkStory> mCurJobHold;
    bool mClaimed = false;

    // Retirement: the worker's own hold on itself and its driver.
    std::mutex mRetireLock;
    std::atomic<bool> mEnded{false};
    std::shared_ptr<Worker> mSelf;
    std::shared_ptr<ILogicDriverCtl> mSelfDriver;
  };

  // Starts `driverPoolSize` workers at once through `driverSource` (not
  // owned; it must outlive the processor's last replacement of a worker),
  // each with `tickPeriod`. `onHung` may be empty. Jobs' times and deadlines
  // are read on `clock`, worker ticks measured on `ticks`.
  WorkStoryProcessor(IPeriodicLogicRunner& driverSource, int32_t driverPoolSize, DeltaTime tickPeriod,
                     OnFinish onFinish, OnHung onHung, IPerformanceMonitor* monitor = nullptr,
                     const IDateTimeProvider& clock = HighResDateTimeProvider::Instance(),
                     const ITickSource& ticks = SteadyTickSource::Instance());
  ~WorkStoryProcessor() override;
  WorkStoryProcessor(const WorkStoryProcessor&) = delete;
  WorkStoryProcessor& operator=(const WorkStoryProcessor&) = delete;

  bool LogicStarted(ILogicDriverCtl* driver) override;
  void LogicTick() override;
  void LogicStopped() override;
  // False for a null or finished job and whenever the processor is not started.
  bool AddJob(std::shared_ptr<IWorkStory> job) override;

  void Stop();
  bool IsStarted() const { return mDriver.load(std::memory_order_acquire) != nullptr; }
  // Jobs accepted and not yet reported.
  int32_t JobsCount() const { return mActiveJobsCount.load(std::memory_order_acquire); }
  int32_t WaitingJobs() const { return mCore->mJobs.Size(); }
  const IDateTimeProvider& Clock() const { return *mCore->mClock; }

  // Worker slots (inspected from the processor's thread).
  int32_t WorkerSlots() const { return static_cast<int32_t>(mWorkers.size()); }
  const Worker* WorkerAt(int32_t slot) const { return mWorkers[static_cast<size_t>(slot)].mWorker.get(); }

  // Retired workers, process-wide, whose threads have not yet ended them.
  static int32_t RetiringWorkers();

  // A job's end, reported on the processor's next tick (any thread).
  void OnFinished(std::shared_ptr<IWorkStory> job, WorkstoryState state);
  // Replaces `worker` in its slot by a new one, or empties the slot.
  void OnAborted(const Worker* worker);

 private:
  struct Slot {
    std::shared_ptr<Worker> mWorker;
    std::shared_ptr<ILogicDriverCtl> mDriver;
  };

  Slot StartWorker();
  void RetireAll();

  IPeriodicLogicRunner* mDriverSource;
  std::vector<Slot> mWorkers;
  std::shared_ptr<Core> mCore;
  DeltaTime mTickPeriod;
  OnFinish mOnFinish;
  OnHung mOnHung;
  std::atomic<ILogicDriverCtl*> mDriver{nullptr};
  std::atomic<int32_t> mActiveJobsCount{0};
  SystemTimeSpan mStatisticsFlushPeriod;
  DateTime mStatisticsFlushTime;
};

}  // namespace Shared

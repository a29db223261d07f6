/*
 * Ticks queued jobs on a set of replaceable workers and reports how each one ended. AddJob puts a
 * job in the shared pool; a worker's LogicTick extracts it when due, ticks it, and either queues
 * it again or passes it to the finished queue, which the processor's LogicTick drains into the
 * callbacks. That same tick looks for overdue jobs, and the claim flag settles whether the worker
 * or the processor disposes of such a job. Workers share ownership of the Core, so a stuck one can
 * still finish after the processor is gone.
 */
#include "core/workstory/WorkStoryProcessor.h"

#include "platform/threading/ThreadPool.h"

namespace Shared {

namespace {

// Retired workers whose drivers have ended them, waiting to be destroyed on
// a pool thread. Reachable through a pointer that is never freed, so that
// what a stopping process can no longer destroy is not a leak.
struct Retired {
  std::shared_ptr<WorkStoryProcessor::Worker> mWorker;
  std::shared_ptr<ILogicDriverCtl> mDriver;
};
std::mutex gRetiredLock;
std::vector<Retired>* gRetired = new std::vector<Retired>();
// Raised in Retire for a worker that has not ended yet, lowered once that worker has been
// destroyed. A worker that had already ended when retired is not counted.
std::atomic<int32_t> gRetiring{0};

void DestroyRetired() {
  std::vector<Retired> batch;
  {
    std::lock_guard<std::mutex> lock(gRetiredLock);
    // Swapped out so that the destructors run without the lock: resetting a driver may wait for a
    // thread, and LogicStopped needs this lock on other workers' threads.
    batch.swap(*gRetired);
  }
  for (Retired& retired : batch) {
    // The driver first: it may join the worker's thread, which is past the
    // worker by now.
    retired.mDriver.reset();
    retired.mWorker.reset();
    gRetiring.fetch_sub(1, std::memory_order_acq_rel);
  }
}

// A job whose text form throws must not break off the worker's handling of a hung job, so a fixed
// text stands in.
std::string JobText(const IWorkStory& job) {
  try {
    return TextFormOf(job);
  } catch (...) {
    return "~?!";
  }
}

}  // namespace

// --- Jobs pool ---

void WorkStoryProcessor::JobsPool::Append(std::shared_ptr<IWorkStory> job) {
  // The key is fixed here: a job that changes its next tick time while queued keeps its place.
  // Reading it before locking keeps the job's own code out of the lock.
  const DateTime key = job->NextTickTime();
  std::lock_guard<std::mutex> lock(mLock);
  mJobs.Enqueue(key, std::move(job));
  mHeadTime.SetTime(mJobs.TopKeyRef());
  // Stored after the head time, so that a reader who sees this count without the lock also sees a
  // head time at least as recent.
  mSize.store(mJobs.Count(), std::memory_order_release);
}

std::shared_ptr<IWorkStory> WorkStoryProcessor::JobsPool::Extract(DateTime tillTime) {
  if (mSize.load(std::memory_order_acquire) < 1 || mHeadTime.Time() > tillTime) return nullptr;
  std::lock_guard<std::mutex> lock(mLock);
  // Checked again because another worker may have taken the head job between the look above and
  // the lock.
  if (mJobs.Count() < 1 || mJobs.TopKeyRef() > tillTime) return nullptr;
  DateTime key;
  std::shared_ptr<IWorkStory> job;
  mJobs.Pop(key, job);
  mHeadTime.SetTime(mJobs.Count() > 0 ? mJobs.TopKeyRef() : DateTime::MinValue());
  mSize.store(mJobs.Count(), std::memory_order_release);
  return job;
}

// --- Shared part ---

WorkStoryProcessor::Core::Core(IPerformanceMonitor* monitor, int32_t workers, const IDateTimeProvider& clock,
                               const ITickSource& ticks)
    : mClock(&clock), mTicks(&ticks) {
  if (monitor != nullptr) mWorkAggregator = std::make_unique<WorkTimeAggregator>(monitor, workers, clock);
}

// --- Worker ---

WorkStoryProcessor::Worker::Worker(std::shared_ptr<Core> owner)
    : mOwner(std::move(owner)), mTimer(*mOwner->mTicks) {}

bool WorkStoryProcessor::Worker::LogicStarted(ILogicDriverCtl* driver) {
  mDriver.store(driver, std::memory_order_release);
  return true;
}

// Meets Retire under mRetireLock, and whichever comes second arranges the destruction. If Retire
// was first, mSelf is set and the pair goes to the pool; if not, Retire finds mEnded set and
// releases both itself.
void WorkStoryProcessor::Worker::LogicStopped() {
  mDriver.store(nullptr, std::memory_order_release);
  std::shared_ptr<Worker> self;
  std::shared_ptr<ILogicDriverCtl> driver;
  {
    std::lock_guard<std::mutex> lock(mRetireLock);
    mEnded.store(true, std::memory_order_release);
    // Moving the holds out breaks the worker's ownership of itself, without which it would never
    // be freed.
    self = std::move(mSelf);
    driver = std::move(mSelfDriver);
  }
  if (!self) return;
  // Not here: this is the driver's own thread.
  {
    std::lock_guard<std::mutex> lock(gRetiredLock);
    gRetired->push_back(Retired{std::move(self), std::move(driver)});
  }
  Platform::Threading::ThreadPool::Default().QueueUserWorkItem(&DestroyRetired);
}

void WorkStoryProcessor::Worker::Stop() {
  mStopping.store(true, std::memory_order_release);
  if (ILogicDriverCtl* driver = mDriver.load(std::memory_order_acquire)) driver->Stop();
}

// A tick begun at 1000 ms with a limit of 200 ms counts as hung from 1200 ms on. This look takes
// no lock, so TryClaimHung tests the deadline again under one.
bool WorkStoryProcessor::Worker::CheckForHung() const {
  if (mCurThread.load(std::memory_order_acquire) == std::thread::id()) return false;
  return mCurJobEndTime.Time() <= mOwner->mClock->Now();
}

std::shared_ptr<IWorkStory> WorkStoryProcessor::Worker::TryClaimHung(std::thread::id& thread) {
  if (!CheckForHung()) return nullptr;
  std::lock_guard<std::mutex> lock(mClaimLock);
  // The worker may have come back meanwhile.
  if (mClaimed || !mCurJobHold || mCurJobEndTime.Time() > mOwner->mClock->Now()) return nullptr;
  // Makes later calls return null, so a job is claimed once, and tells the worker to drop it when
  // its tick returns.
  mClaimed = true;
  thread = mCurThread.load(std::memory_order_acquire);
  return mCurJobHold;
}

void WorkStoryProcessor::Worker::LogicTick() {
  mTimer.Restart();
  Core& core = *mOwner;
  bool hung = false;
  while (!mStopping.load(std::memory_order_acquire)) {
    // One reading serves as the due limit, the job's tick time and the start of its deadline.
    const DateTime now = core.mClock->Now();
    std::shared_ptr<IWorkStory> job = core.mJobs.Extract(now);
    if (!job) break;

    mCurJobEndTime.SetTime(
        now.AddTicks(int64_t(job->MaxTickTime().MilliSeconds()) * SystemTimeSpan::TicksPerMillisecond));
    {
      std::lock_guard<std::mutex> lock(mClaimLock);
      mCurJobHold = job;
      mClaimed = false;
    }
    // Set after the deadline: CheckForHung takes a non-empty id to mean that the deadline belongs
    // to a running job.
    mCurThread.store(std::this_thread::get_id(), std::memory_order_release);
    mCurJob.store(job.get(), std::memory_order_release);

    WorkstoryState state = WorkstoryState::InProgress;
    try {
      job->Tick(now);
      state = job->IsFinished() ? WorkstoryState::Done : WorkstoryState::InProgress;
    } catch (...) {
      LogicDetail::ReportCurrentException(nullptr);
      state = WorkstoryState::Crashed;
    }

    bool claimed = false;
    {
      // Reading the claim and clearing the hold in one locked step leaves no gap: either the
      // processor claimed the job before this, or it finds no hold afterwards.
      std::lock_guard<std::mutex> lock(mClaimLock);
      claimed = mClaimed;
      mCurJob.store(nullptr, std::memory_order_release);
      mCurThread.store(std::thread::id(), std::memory_order_release);
      mCurJobHold.reset();
    }
    if (claimed) {
      // Declared hung and reported by the processor, which has replaced
      // this worker: the job is dropped here.
      LogFront::e("Work '{0}' hung", JobText(*job));
      hung = true;
      Stop();
      break;
    }
    if (state == WorkstoryState::InProgress) {
      // Append asks the job for its next tick time, which its tick has had the chance to move on.
      // A job already due again may be taken in this same loop.
      core.mJobs.Append(std::move(job));
    } else {
      core.mFinished.Put(FinishedJob{std::move(job), state});
    }
  }
  mTimer.Stop();
  // The time of a tick that ended in a hung job stays out of the load figures.
  if (!hung) core.LogWork(mTimer.Elapsed());
}

void WorkStoryProcessor::Worker::Retire(std::shared_ptr<Worker> worker, std::shared_ptr<ILogicDriverCtl> driver) {
  if (!worker) return;
  // The shared pointer is moved into the worker itself below, so a plain pointer is needed to
  // reach it.
  Worker* self = worker.get();
  self->mStopping.store(true, std::memory_order_release);
  if (driver) driver->Stop();
  {
    std::lock_guard<std::mutex> lock(self->mRetireLock);
    if (!self->mEnded.load(std::memory_order_acquire)) {
      // Counted before the lock is released, since the worker may end and be destroyed right after
      // that.
      gRetiring.fetch_add(1, std::memory_order_acq_rel);
      self->mSelf = std::move(worker);
      self->mSelfDriver = std::move(driver);
      return;
    }
  }
  // Already ended: its thread is done with it.
  driver.reset();
  worker.reset();
}

// --- Processor ---

WorkStoryProcessor::WorkStoryProcessor(IPeriodicLogicRunner& driverSource, int32_t driverPoolSize,
                                       DeltaTime tickPeriod, OnFinish onFinish, OnHung onHung,
                                       IPerformanceMonitor* monitor, const IDateTimeProvider& clock,
                                       const ITickSource& ticks)
    : mDriverSource(&driverSource),
      mWorkers(static_cast<size_t>(driverPoolSize > 0 ? driverPoolSize : 0)),
      mCore(std::make_shared<Core>(monitor, driverPoolSize, clock, ticks)),
      mTickPeriod(tickPeriod),
      mOnFinish(std::move(onFinish)),
      mOnHung(std::move(onHung)),
      mStatisticsFlushPeriod(monitor != nullptr ? monitor->UpdatePeriod() : SystemTimeSpan::Zero()) {
  // Workers run before the processor itself is started, but find no jobs, as AddJob refuses them
  // until LogicStarted.
  for (Slot& slot : mWorkers) slot = StartWorker();
}

WorkStoryProcessor::~WorkStoryProcessor() { RetireAll(); }

int32_t WorkStoryProcessor::RetiringWorkers() { return gRetiring.load(std::memory_order_acquire); }

WorkStoryProcessor::Slot WorkStoryProcessor::StartWorker() {
  Slot slot;
  slot.mWorker = std::make_shared<Worker>(mCore);
  slot.mDriver = mDriverSource->Run(slot.mWorker.get(), mTickPeriod);
  // Without a driver the slot stays empty, and LogicTick passes over it.
  if (!slot.mDriver) slot.mWorker.reset();
  return slot;
}

// Leaves empty slots behind, so the destructor may call it again after LogicStopped.
void WorkStoryProcessor::RetireAll() {
  for (Slot& slot : mWorkers) {
    if (slot.mWorker) Worker::Retire(std::move(slot.mWorker), std::move(slot.mDriver));
    slot = Slot{};
  }
}

bool WorkStoryProcessor::LogicStarted(ILogicDriverCtl* driver) {
  mStatisticsFlushTime = mCore->mClock->Now() + mStatisticsFlushPeriod;
  mDriver.store(driver, std::memory_order_release);
  return true;
}

void WorkStoryProcessor::LogicStopped() {
  mDriver.store(nullptr, std::memory_order_release);
  RetireAll();
}

void WorkStoryProcessor::Stop() {
  if (ILogicDriverCtl* driver = mDriver.load(std::memory_order_acquire)) driver->Stop();
}

bool WorkStoryProcessor::AddJob(std::shared_ptr<IWorkStory> job) {
  if (!job || mDriver.load(std::memory_order_acquire) == nullptr || job->IsFinished()) return false;
  // Counted before the job is queued; otherwise a fast worker could finish it and have it reported
  // first, taking the count below zero.
  mActiveJobsCount.fetch_add(1, std::memory_order_acq_rel);
  mCore->mJobs.Append(std::move(job));
  return true;
}

void WorkStoryProcessor::OnFinished(std::shared_ptr<IWorkStory> job, WorkstoryState state) {
  mCore->mFinished.Put(FinishedJob{std::move(job), state});
}

void WorkStoryProcessor::OnAborted(const Worker* worker) {
  for (Slot& slot : mWorkers) {
    // Empty slots hold a null worker, so a null argument would match them without the second test.
    if (slot.mWorker.get() != worker || worker == nullptr) continue;
    Worker::Retire(std::move(slot.mWorker), std::move(slot.mDriver));
    slot = StartWorker();
  }
}

void WorkStoryProcessor::LogicTick() {
  for (Slot& slot : mWorkers) {
    if (!slot.mWorker) continue;
    if (slot.mWorker->HasEnded()) {
      // Its driver ended it on its own: the pool keeps its size.
      OnAborted(slot.mWorker.get());
      continue;
    }
    std::thread::id thread;
    std::shared_ptr<IWorkStory> job = slot.mWorker->TryClaimHung(thread);
    if (!job) continue;
    LogFront::e("WORKSTORY HUNG DETECTED!!!");
    if (mOnHung) {
      try {
        mOnHung(job, thread);
      } catch (...) {
        LogicDetail::ReportCurrentException(nullptr);
      }
    }
    OnAborted(slot.mWorker.get());
    // Queued before the drain below, so the finish callback gets the Hung state in this same tick,
    // after the hung callback.
    OnFinished(std::move(job), WorkstoryState::Hung);
  }

  FinishedJob report;
  while (mCore->mFinished.TryPop(report)) {
    // Lowered before the callback, so a JobsCount read inside it no longer includes this job.
    mActiveJobsCount.fetch_sub(1, std::memory_order_acq_rel);
    if (mOnFinish) {
      try {
        mOnFinish(report.Job, report.State);
      } catch (...) {
        LogicDetail::ReportCurrentException(nullptr);
      }
    }
    // Lets go of the job now instead of holding it until the next report or the end of the tick.
    report = FinishedJob{};
  }

  const DateTime now = mCore->mClock->Now();
  // Without a monitor the period is zero and this branch is entered on each tick, hence the test
  // for an aggregator. The next flush is counted from now, so missed ones are not made up.
  if (mStatisticsFlushTime <= now) {
    mStatisticsFlushTime = now + mStatisticsFlushPeriod;
    if (mCore->mWorkAggregator) mCore->mWorkAggregator->Flush();
  }
}

}  // namespace Shared

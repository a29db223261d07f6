/*
 * Runs many logics on the ticks of one driver, and spreads logics over several such buckets.
 * Append starts a logic on the calling thread and passes it through a concurrent queue; the next
 * LogicTick moves it into mLogics, which Append itself never touches. mDriverCtl is non-null from
 * LogicStarted to LogicStopped, and Append, Stop and the destructor read it to learn whether the
 * bucket runs. The multi-driver holds no logics itself: it picks a bucket by its count and
 * forwards the call.
 */
#include "core/logic/PeriodicMultiLogicDriver.h"

#include "core/Exceptions.h"
#include "core/concurrent/TinyConcurrentQueue.h"

namespace Shared {

PeriodicMultiLogicDriver::PeriodicMultiLogicDriver(std::unique_ptr<IPeriodicLogicDriver> driver,
                                                   IPerformanceMonitor* monitor, const IDateTimeProvider& clock,
                                                   const ITickSource& ticks)
    : mPendingToAppend(std::make_unique<TinyConcurrentQueue<Pending>>(), &StopAndTickPending),
      mDriver(std::move(driver)),
      mStatisticsFlushPeriod(monitor != nullptr ? monitor->UpdatePeriod() : SystemTimeSpan::Zero()),
      mTimer(ticks),
      mLog(&FrontLogger()),
      mClock(&clock) {
  if (monitor != nullptr) mWorkAggregator = std::make_unique<WorkTimeAggregator>(monitor, 1, clock);
}

// The driver has to go while the whole bucket is still alive. Members declared after mDriver, such
// as mDriverCtl and mCount, would otherwise be destroyed before it, and LogicStopped writes to
// them.
PeriodicMultiLogicDriver::~PeriodicMultiLogicDriver() {
  // A threaded or pooled driver stops this bucket as it goes; a manual one
  // leaves that to us.
  mDriver.reset();
  if (mDriverCtl.load(std::memory_order_acquire) != nullptr) LogicStopped();
  mPendingToAppend.CloseValve();
}

// The valve's handler for logics still in the queue when it closes. LogicStopped counts on it,
// because its own loop walks only mLogics.
void PeriodicMultiLogicDriver::StopAndTickPending(Pending driver) {
  if (driver) driver->StopAndTick();
}

bool PeriodicMultiLogicDriver::Start(ILevelLogger* logger) {
  mLog = LogicDetail::OrFront(logger);
  return mDriver != nullptr && mDriver->Start(this, mLog);
}

void PeriodicMultiLogicDriver::Stop() {
  if (ILogicDriverCtl* ctl = mDriverCtl.load(std::memory_order_acquire)) ctl->Stop();
}

std::shared_ptr<ILogicDriverCtl> PeriodicMultiLogicDriver::Append(IPeriodicLogic* logic, DeltaTime period) {
  if (mDriverCtl.load(std::memory_order_acquire) == nullptr) return nullptr;
  auto driver = std::make_shared<PeriodicLogicManualDriver>(period);
  if (!driver->Start(logic, mLog)) return nullptr;
  // Crossing threads by the queue lets LogicTick walk mLogics without a lock.
  mPendingToAppend.Put(driver);
  return driver;
}

bool PeriodicMultiLogicDriver::LogicStarted(ILogicDriverCtl* driver) {
  // The flush time is set before the release store that opens the bucket to Append.
  mStatisticsFlushTime = mClock->Now() + mStatisticsFlushPeriod;
  mDriverCtl.store(driver, std::memory_order_release);
  return true;
}

void PeriodicMultiLogicDriver::LogicTick() {
  mTimer.Restart();
  const DateTime now = mClock->Now();

  Pending pending;
  while (mPendingToAppend.TryPop(pending)) mLogics.push_back(std::move(pending));

  ptrdiff_t last = static_cast<ptrdiff_t>(mLogics.size()) - 1;
  // Walking down from the end lets a stopped logic be replaced by the last one, which has already
  // had its tick. With four logics, if index 1 stops, the logic at 3 moves to 1, last becomes 2
  // and the walk goes on at 0: none is skipped or ticked twice, and the vector shrinks to 3.
  for (ptrdiff_t i = last; i >= 0; --i) {
    PeriodicLogicManualDriver& driver = *mLogics[static_cast<size_t>(i)];
    try {
      driver.Tick(now);
    } catch (...) {
      // The manual driver has reported it and marked itself Stopped; the
      // logic ends here, the rest of the bucket ticks on.
      try {
        driver.Logic()->LogicStopped();
      } catch (...) {
        LogicDetail::ReportCurrentException(mLog);
      }
    }
    if (!driver.IsStarted()) {
      if (i != last) mLogics[static_cast<size_t>(i)] = std::move(mLogics[static_cast<size_t>(last)]);
      mLogics[static_cast<size_t>(last)].reset();
      --last;
    }
  }
  mLogics.resize(static_cast<size_t>(last + 1));
  mCount.store(static_cast<int32_t>(mLogics.size()), std::memory_order_release);

  mTimer.Stop();
  if (mWorkAggregator) {
    mWorkAggregator->Register(mTimer.Elapsed());
    // The next flush counts from this tick, not from the time it was due: with a period of 1000
    // ms, a flush due at 5000 but reached at 5030 puts the next one at 6030.
    if (mStatisticsFlushTime <= now) {
      mStatisticsFlushTime = now + mStatisticsFlushPeriod;
      mWorkAggregator->Flush();
    }
  }
}

void PeriodicMultiLogicDriver::LogicStopped() {
  mDriverCtl.store(nullptr, std::memory_order_release);
  // Closed before the walk below, so that a late Append cannot leave a logic waiting for a tick
  // that will not come.
  mPendingToAppend.CloseValve();
  for (size_t i = mLogics.size(); i-- > 0;) mLogics[i]->StopAndTick();
  mLogics.clear();
  mCount.store(0, std::memory_order_release);
}

PeriodicMultiLogicMultiDriver::PeriodicMultiLogicMultiDriver(std::vector<std::unique_ptr<IPeriodicLogicDriver>> drivers,
                                                             const IDateTimeProvider& clock, const ITickSource& ticks) {
  if (drivers.empty()) throw InvalidOperationException("Drivers list is empty");
  // The whole list is checked before any driver is moved out of it. The first pass tests front()
  // for null before its Period is read, so later passes can compare against it.
  for (const auto& driver : drivers) {
    if (driver == nullptr) throw InvalidOperationException("Drivers list is empty");
    if (driver->Period() != drivers.front()->Period()) {
      throw InvalidOperationException("Drivers have different periods");
    }
  }
  mPeriod = drivers.front()->Period();
  for (auto& driver : drivers) {
    mBuckets.push_back(std::make_unique<PeriodicMultiLogicDriver>(std::move(driver), nullptr, clock, ticks));
  }
}

// Adds up separate atomic reads, so buckets that tick meanwhile may be counted at different ticks.
int32_t PeriodicMultiLogicMultiDriver::Count() const {
  int32_t sum = 0;
  for (const auto& bucket : mBuckets) sum += bucket->Count();
  return sum;
}

bool PeriodicMultiLogicMultiDriver::Start(ILevelLogger* logger) {
  for (size_t i = 0; i < mBuckets.size(); ++i) {
    if (mBuckets[i]->Start(logger)) continue;
    for (size_t k = 0; k < i; ++k) mBuckets[k]->Stop();
    return false;
  }
  return true;
}

// Counts change only when a bucket ticks or stops, so appends made between ticks see the same
// figures and pick the same bucket. With counts 4, 2, 2 the strict comparison picks index 1. If
// the chosen bucket refuses, no other is tried.
std::shared_ptr<ILogicDriverCtl> PeriodicMultiLogicMultiDriver::Append(IPeriodicLogic* logic, DeltaTime period) {
  PeriodicMultiLogicDriver* chosen = mBuckets.front().get();
  int32_t fewest = chosen->Count();
  for (size_t i = 1; i < mBuckets.size(); ++i) {
    const int32_t count = mBuckets[i]->Count();
    if (count < fewest) {
      fewest = count;
      chosen = mBuckets[i].get();
    }
  }
  return chosen->Append(logic, period);
}

void PeriodicMultiLogicMultiDriver::Stop() {
  for (auto& bucket : mBuckets) bucket->Stop();
}

}  // namespace Shared

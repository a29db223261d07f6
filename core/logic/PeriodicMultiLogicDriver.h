#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/concurrent/ConcurrentQueueValve.h"
#include "core/logic/PeriodicLogic.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/logic/WorkTimeAggregator.h"
#include "core/time/DateTimeProviders.h"
#include "core/time/Stopwatch.h"

namespace Shared {

// Many logics on one driver's ticks.
class IPeriodicMultiLogicDriver {
 public:
  virtual ~IPeriodicMultiLogicDriver() = default;
  // Logics running, as of the last tick.
  virtual int32_t Count() const = 0;
  virtual bool Start(ILevelLogger* logger) = 0;
  // Starts `logic` (LogicStarted on the calling thread) with its own period;
  // it ticks from the next tick of the underlying driver on. Null when the
  // driver does not run or the logic refused.
  virtual std::shared_ptr<ILogicDriverCtl> Append(IPeriodicLogic* logic, DeltaTime period) = 0;
  virtual void Stop() = 0;
};

// A bucket: itself the logic of one underlying driver, it ticks every
// appended logic through a manual driver of its own on each tick, with one
// time reading for all. A logic's exception ends that logic alone (it is
// reported and the logic receives LogicStopped); the others go on ticking.
// When the underlying driver stops the bucket, every logic receives
// LogicStopped once, those appended but not yet ticked included.
//
// The bucket owns its underlying driver; destroying the bucket destroys the
// driver first and stops whatever still runs.
class PeriodicMultiLogicDriver : public IPeriodicMultiLogicDriver, public IPeriodicLogic {
 public:
  // `monitor` (may be null) and the clocks are not owned. Logic schedules
  // run on `clock`, the tick measurement on `ticks`.
  explicit PeriodicMultiLogicDriver(std::unique_ptr<IPeriodicLogicDriver> driver,
                                    IPerformanceMonitor* monitor = nullptr,
                                    const IDateTimeProvider& clock = HighResDateTimeProvider::Instance(),
                                    const ITickSource& ticks = SteadyTickSource::Instance());
  ~PeriodicMultiLogicDriver() override;
  PeriodicMultiLogicDriver(const PeriodicMultiLogicDriver&) = delete;
  PeriodicMultiLogicDriver& operator=(const PeriodicMultiLogicDriver&) = delete;

  int32_t Count() const override { return mCount.load(std::memory_order_acquire); }
  bool Start(ILevelLogger* logger) override;
  std::shared_ptr<ILogicDriverCtl> Append(IPeriodicLogic* logic, DeltaTime period) override;
  void Stop() override;

  bool LogicStarted(ILogicDriverCtl* driver) override;
  void LogicTick() override;
  void LogicStopped() override;

  ILevelLogger* Log() const { return mLog; }
  IPeriodicLogicDriver* Driver() const { return mDriver.get(); }

 private:
  using Pending = std::shared_ptr<PeriodicLogicManualDriver>;

  static void StopAndTickPending(Pending driver);

  std::vector<Pending> mLogics;
  ConcurrentQueueValve<Pending> mPendingToAppend;
  std::unique_ptr<IPeriodicLogicDriver> mDriver;
  std::atomic<ILogicDriverCtl*> mDriverCtl{nullptr};
  std::unique_ptr<WorkTimeAggregator> mWorkAggregator;
  SystemTimeSpan mStatisticsFlushPeriod;
  DateTime mStatisticsFlushTime;
  Stopwatch mTimer;
  ILevelLogger* mLog;
  std::atomic<int32_t> mCount{0};
  const IDateTimeProvider* mClock;
};

// Spreads logics over several buckets of one common period, each appended
// logic to the bucket that held the fewest at its last tick (ties to the
// first).
class PeriodicMultiLogicMultiDriver : public IPeriodicMultiLogicDriver {
 public:
  // Throws InvalidOperationException "Drivers list is empty" or "Drivers
  // have different periods".
  explicit PeriodicMultiLogicMultiDriver(std::vector<std::unique_ptr<IPeriodicLogicDriver>> drivers,
                                         const IDateTimeProvider& clock = HighResDateTimeProvider::Instance(),
                                         const ITickSource& ticks = SteadyTickSource::Instance());

  int32_t Count() const override;
  // Starts the buckets in order; when one fails, stops those started.
  bool Start(ILevelLogger* logger) override;
  std::shared_ptr<ILogicDriverCtl> Append(IPeriodicLogic* logic, DeltaTime period) override;
  void Stop() override;

  DeltaTime Period() const { return mPeriod; }
  int32_t BucketCount() const { return static_cast<int32_t>(mBuckets.size()); }
  PeriodicMultiLogicDriver& Bucket(int32_t index) const { return *mBuckets[static_cast<size_t>(index)]; }

 private:
  std::vector<std::unique_ptr<PeriodicMultiLogicDriver>> mBuckets;
  DeltaTime mPeriod;
};

// A runner that appends to a multi-logic driver (not owned).
class PeriodicLogicMultiRunner : public IPeriodicLogicRunner {
 public:
  explicit PeriodicLogicMultiRunner(IPeriodicMultiLogicDriver& driver) : mDriver(&driver) {}
  std::shared_ptr<ILogicDriverCtl> Run(IPeriodicLogic* logic, DeltaTime period) override {
    return mDriver->Append(logic, period);
  }

 private:
  IPeriodicMultiLogicDriver* mDriver;
};

}  // namespace Shared

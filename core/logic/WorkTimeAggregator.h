#pragma once

#include <atomic>
#include <cstdint>

#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"

namespace Shared {

// Where a host wants load figures: how often, and the figure itself (the
// share of the time the measured workers were busy, 1.0 = fully busy).
class IPerformanceMonitor {
 public:
  virtual ~IPerformanceMonitor() = default;
  virtual SystemTimeSpan UpdatePeriod() const = 0;
  virtual void Set(double performance) = 0;
};

// Sums the work time of `workers` workers and reports it, at each Flush, as
// the share of the time since the previous Flush. Register may come from
// several threads at once; Flush from one thread at a time.
class WorkTimeAggregator {
 public:
  // `monitor` and `clock` are not owned.
  WorkTimeAggregator(IPerformanceMonitor* monitor, int64_t workers,
                     const IDateTimeProvider& clock = HighResDateTimeProvider::Instance());

  // Adds the span's milliseconds, rounded half up.
  void Register(SystemTimeSpan currentLoad);
  // Reports sum / (elapsed x workers) and starts a new sum. With no time
  // elapsed on the clock nothing is reported and the sum is kept.
  void Flush();

  int64_t Workers() const { return mWorkers; }

 private:
  IPerformanceMonitor* mMonitor;
  int64_t mWorkers;
  std::atomic<int64_t> mTime{0};
  DateTime mFlushTime;
  const IDateTimeProvider* mClock;
};

}  // namespace Shared

/*
 * Gathers work time in an atomic sum that Flush turns into a load share.
 */
#include "core/logic/WorkTimeAggregator.h"

#include <algorithm>

namespace Shared {

WorkTimeAggregator::WorkTimeAggregator(IPerformanceMonitor* monitor, int64_t workers, const IDateTimeProvider& clock)
    : mMonitor(monitor), mWorkers(std::max<int64_t>(workers, 1)), mFlushTime(clock.Now()), mClock(&clock) {}

void WorkTimeAggregator::Register(SystemTimeSpan currentLoad) {
  const int64_t ms = static_cast<int64_t>(currentLoad.TotalMilliseconds() + 0.5);
  mTime.fetch_add(ms, std::memory_order_acq_rel);
}

// With 2 workers, 500 ms of work over 1000 ms reports 0.25.
void WorkTimeAggregator::Flush() {
  const DateTime now = mClock->Now();
  const double elapsed = (now - mFlushTime).TotalMilliseconds();
  if (elapsed <= 0) return;
  // Reading and clearing in one exchange keeps a concurrent Register from being lost: it lands in
  // this sum or the next.
  const int64_t time = mTime.exchange(0, std::memory_order_acq_rel);
  mFlushTime = now;
  if (mMonitor != nullptr) mMonitor->Set(double(time) / (elapsed * double(mWorkers)));
}

}  // namespace Shared

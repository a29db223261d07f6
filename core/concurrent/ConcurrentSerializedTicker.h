#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace Shared::Concurrent {

// Turns ticks from any number of threads into runs of one action that never
// overlap, one run per tick. The thread whose tick finds the ticker idle runs
// the action until every tick that arrived meanwhile has had its run.
class ConcurrentSerializedTicker {
 public:
  // `onTick` must be set.
  explicit ConcurrentSerializedTicker(std::function<void()> onTick);
  ConcurrentSerializedTicker(const ConcurrentSerializedTicker&) = delete;
  ConcurrentSerializedTicker& operator=(const ConcurrentSerializedTicker&) = delete;

  // Requests one run. When a run throws, the ticking thread still runs the
  // ticks owed by the others and then passes the first exception on (later
  // ones are reported to the log), so the ticker never stays stuck.
  void Tick();

  // Ticks received and not yet run, the run in progress included.
  int32_t Pending() const { return mCount.load(std::memory_order_acquire); }

 private:
  std::function<void()> mOnTick;
  std::atomic<int32_t> mCount{0};
};

}  // namespace Shared::Concurrent

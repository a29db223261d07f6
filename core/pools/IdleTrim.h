#pragma once

// Process-wide pools keep what comes back for the next burst, up to bounds
// sized for peak load. Once the load has fallen off, that store is memory a
// process no longer needs: the servers watch their connection counts and,
// when one has fallen to a quarter of its peak, have every registered pool
// give back its idle objects beyond a small resting store.

#include <atomic>
#include <cstdint>

namespace Shared::Pooling {

class IdleTrim {
 public:
  // A pool's trimming step. Registered steps are never removed: the pools
  // that register are process-wide and never destroyed. Any thread.
  static void Register(void (*trim)());
  // Runs every registered step. Any thread; steps of a concurrent trim may
  // run twice, which costs nothing.
  static void TrimAll();
  // Runs of TrimAll so far.
  static int64_t Runs() { return sRuns.load(std::memory_order_relaxed); }

 private:
  static inline std::atomic<int64_t> sRuns{0};
};

// The servers' rule: a trim once the count of connections (sessions) has
// fallen to a quarter of its highest value since the last trim, when that
// peak was at least MinPeak. Single-threaded: its owner's tick calls it.
class IdleTrimWatch {
 public:
  static constexpr int32_t MinPeak = 64;

  // The count now; true when it ran a trim.
  bool Observe(int32_t count);
  int32_t Peak() const { return mPeak; }

 private:
  int32_t mPeak = 0;
};

}  // namespace Shared::Pooling

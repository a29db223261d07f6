#pragma once

// Counts the memory manager's collections of generations 0 and 1 during a
// battle and estimates the intervals between them from when the counter sees
// them (it is ticked with the memory statistics, so several collections seen
// at once share the elapsed time evenly).

#include <array>
#include <cstdint>
#include <vector>

#include "core/time/DateTimeProviders.h"
#include "platform/memory/MemoryManager.h"

namespace Telemetry::Telemetries {

class GCCounter {
 public:
  static constexpr int32_t GENERATIONS_COUNT = 2;
  // Intervals kept per generation; one more makes the counter invalid.
  static constexpr size_t MaxDurations = 10000;

  // The process's memory manager and the UTC clock.
  GCCounter();
  // Neither is owned; both outlive the counter.
  GCCounter(Platform::Memory::IMemoryManager& memory, const Shared::IDateTimeProvider& clock);

  bool Valid() const { return mValid; }
  bool Collecting() const { return mCollecting; }

  void Begin();
  // Only while collecting: the new collections of each generation since the
  // last tick share the time since the last one seen.
  void Tick();
  void AddDuration(int32_t generation, double interval);
  void End();

  // Collections since Begin (until End, else up to End).
  int32_t GetGCCount(int32_t generation) const;
  // The mean interval in milliseconds; -1 without one.
  double GetAverageGCInterval(int32_t generation) const;
  const std::vector<double>& Durations(int32_t generation) const { return mDurations.at(size_t(generation)); }

 private:
  int64_t NowMs() const;
  int32_t CurrentCount(int32_t generation) const;

  Platform::Memory::IMemoryManager* mMemory;
  const Shared::IDateTimeProvider* mClock;
  std::array<int32_t, GENERATIONS_COUNT> mLastCounts{};
  std::array<int32_t, GENERATIONS_COUNT> mBeginCounts{};
  std::array<int32_t, GENERATIONS_COUNT> mEndCounts{};
  std::array<int64_t, GENERATIONS_COUNT> mLastApproxTimes{-1, -1};
  std::array<std::vector<double>, GENERATIONS_COUNT> mDurations;
  bool mCollecting = false;
  bool mValid = false;
};

}  // namespace Telemetry::Telemetries

/*
 * Estimates collection intervals by polling running counts and comparing them with the last ones
 * seen. Begin takes the baselines, Tick turns growth into intervals in milliseconds, and End
 * freezes the counts. The two getters then report per generation, and GetGCCount can also be asked
 * while collecting.
 */
#include "serializer/telemetry/GCCounter.h"

#include "core/Exceptions.h"
#include "core/time/UnixTime.h"

namespace Telemetry::Telemetries {

namespace {
// Turns a generation number into an array index, raising for one outside 0 and 1 instead of
// reading past the arrays.
size_t Generation(int32_t generation) {
  if (generation < 0 || generation >= GCCounter::GENERATIONS_COUNT)
    throw Shared::ArgumentOutOfRangeException("generation");
  return size_t(generation);
}
}  // namespace

GCCounter::GCCounter() : GCCounter(Platform::Memory::MemoryManager(), Shared::UtcNowDateTimeProvider::Instance()) {}

GCCounter::GCCounter(Platform::Memory::IMemoryManager& memory, const Shared::IDateTimeProvider& clock)
    : mMemory(&memory), mClock(&clock) {}

int64_t GCCounter::NowMs() const { return Shared::UnixTime::DateTimeToUnixTimeMs(mClock->Now()); }

int32_t GCCounter::CurrentCount(int32_t generation) const { return mMemory->CollectionCount(generation); }

void GCCounter::Begin() {
  mCollecting = true;
  mValid = true;
  for (int32_t g = 0; g < GENERATIONS_COUNT; ++g) {
    const int32_t count = CurrentCount(g);
    mBeginCounts[size_t(g)] = count;
    mLastCounts[size_t(g)] = count;
    // -1 means that no collection has been seen since Begin, so there is no start to measure an
    // interval from.
    mLastApproxTimes[size_t(g)] = -1;
  }
}

void GCCounter::Tick() {
  if (!mCollecting) return;
  for (int32_t g = 0; g < GENERATIONS_COUNT; ++g) {
    const size_t i = size_t(g);
    const int32_t count = CurrentCount(g);
    // Without growth the last time stays as it is, so the next interval spans all the quiet ticks
    // before it.
    if (count <= mLastCounts[i]) continue;
    const int64_t now = NowMs();
    // The first sighting just sets the time. If the count is then 1 at 1000 ms and 4 at 1600 ms,
    // three collections share 600 ms and 200 is added three times.
    if (mLastApproxTimes[i] > 0) {
      const int64_t added = int64_t(count) - mLastCounts[i];
      const double interval = double(now - mLastApproxTimes[i]) / double(added);
      for (int64_t n = 0; n < added; ++n) {
        AddDuration(g, interval);
        // Once the list is full every further interval is dropped alike.
        if (mDurations[i].size() >= MaxDurations && n + 1 < added) {
          mValid = false;
          break;
        }
      }
    }
    mLastCounts[i] = count;
    mLastApproxTimes[i] = now;
  }
}

void GCCounter::AddDuration(int32_t generation, double interval) {
  std::vector<double>& durations = mDurations[Generation(generation)];
  if (durations.size() < MaxDurations) {
    durations.push_back(interval);
  } else {
    mValid = false;
  }
}

void GCCounter::End() {
  mCollecting = false;
  for (int32_t g = 0; g < GENERATIONS_COUNT; ++g) mEndCounts[size_t(g)] = CurrentCount(g);
}

int32_t GCCounter::GetGCCount(int32_t generation) const {
  const size_t i = Generation(generation);
  // Live while collecting, frozen afterwards: a baseline of 5 and an end count of 12 give 7,
  // whatever the process collects later.
  return (mCollecting ? CurrentCount(generation) : mEndCounts[i]) - mBeginCounts[i];
}

double GCCounter::GetAverageGCInterval(int32_t generation) const {
  const std::vector<double>& durations = mDurations[Generation(generation)];
  if (durations.empty()) return -1;
  double sum = 0;
  for (const double d : durations) sum += d;
  return sum / double(durations.size());
}

}  // namespace Telemetry::Telemetries

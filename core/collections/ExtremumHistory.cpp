/*
 * Feeds the same random values to the history and to a deque holding every sample of the last 1000
 * ms, then after each push compares a full rescan of the deque with the history's extreme.
 */
#include "core/collections/ExtremumHistory.h"

#include <deque>
#include <random>
#include <string>
#include <utility>

#include "core/ut/UnitTest.h"

namespace Shared {

// The provider only satisfies the base constructor; the overridden Now() reads mNow instead.
ExtremumUT::ExtremumUT(SystemTimeSpan period) : ExtremumHistory<int32_t>(period, UtcNowDateTimeProvider::Instance()) {}

void ExtremumUT::UT(::UT::IUTest& test) {
  ExtremumUT history(SystemTimeSpan::FromTicks(1000 * SystemTimeSpan::TicksPerMillisecond));
  history.mNow = DateTime();

  std::deque<std::pair<int64_t, int32_t>> window;  // (elapsed ms, value)
  window.emplace_back(0, 123);
  history.Push(123);

  // Any sequence must pass; the seed only goes into a failure's description.
  const uint64_t seed = static_cast<uint64_t>(DateTime::UtcNow().Ticks());
  std::mt19937_64 random(seed);
  int64_t elapsed = 0;
  for (int32_t i = 0; i < 100000; ++i) {
    const int32_t step = static_cast<int32_t>(random() % 10);
    const int32_t value = static_cast<int32_t>(random() % 1000);
    // Moves before Push, which stamps and expires samples by this clock; a step of 0 gives samples
    // equal times.
    history.mNow = history.mNow.AddTicks(int64_t(step) * SystemTimeSpan::TicksPerMillisecond);
    elapsed += step;
    history.Push(value);
    // A sample exactly 1000 ms old stays, as in Push.
    window.emplace_back(elapsed, value);
    while (!window.empty() && elapsed - window.front().first > 1000) window.pop_front();
    int32_t max = INT32_MIN;
    for (const auto& sample : window) {
      if (sample.second > max) max = sample.second;
    }
    test.Check([seed, i] { return "seed " + std::to_string(seed) + ", push " + std::to_string(i); })
        .Equal(max, history.Extremum());
  }
}

}  // namespace Shared

#include "battle/common/descriptions/SubtractiveRandom.h"

#include <chrono>

namespace Shared::Battle::Common {

namespace {

int32_t MillisecondsSinceStart() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  return int32_t(uint32_t(uint64_t(ms)));
}

}  // namespace

SubtractiveRandom::SubtractiveRandom() : SubtractiveRandom(MillisecondsSinceStart()) {}

SubtractiveRandom::SubtractiveRandom(int32_t seed) : mSeed(seed) {
  // The sign is folded in before the array is seeded: the magnitude alone
  // would give -N the stream of N and the smallest seed that of the
  // largest. A seed of 0 or above starts as it always did; a negative one
  // takes its magnitude (0 for the smallest seed, whose magnitude has no
  // 32-bit form) and starts its array from a step of 2 instead of 1, so
  // that it never starts where a seed of the other sign does.
  const bool negative = seed < 0;
  const uint32_t magnitude = negative ? (0u - uint32_t(seed)) & uint32_t(MBIG) : uint32_t(seed);
  uint32_t current = uint32_t(MSEED) - magnitude;
  SeedArray[55] = int32_t(current);
  uint32_t step = negative ? 2u : 1u;
  for (int32_t i = 1; i < 55; ++i) {
    const int32_t k = (21 * i) % 55;
    SeedArray[k] = int32_t(step);
    step = current - step;
    if (int32_t(step) < 0) step += uint32_t(MBIG);
    current = uint32_t(SeedArray[k]);
  }
  for (int32_t pass = 1; pass < 5; ++pass) {
    for (int32_t i = 1; i < 56; ++i) {
      uint32_t v = uint32_t(SeedArray[i]) - uint32_t(SeedArray[1 + (i + 30) % 55]);
      if (int32_t(v) < 0) v += uint32_t(MBIG);
      SeedArray[i] = int32_t(v);
    }
  }
  inext = 0;
  inextp = 21;
}

double SubtractiveRandom::GetSampleForLargeRange() {
  int32_t r = InternalSample();
  if (InternalSample() % 2 == 0) r = -r;
  return (double(r) + 2147483646.0) / 4294967293.0;
}

int32_t SubtractiveRandom::NextLargeRange(int32_t minValue, int64_t range) {
  const double scaled = GetSampleForLargeRange() * double(range);
  // The product lies within [0, 2^32), so the 64-bit truncation is exact.
  const int64_t offset = int64_t(scaled);
  return int32_t(uint32_t(uint64_t(offset) + uint64_t(int64_t(minValue))));
}

void SubtractiveRandom::NextBytes(std::span<uint8_t> buffer) {
  for (uint8_t& b : buffer) b = uint8_t(uint32_t(InternalSample()));
}

}  // namespace Shared::Battle::Common

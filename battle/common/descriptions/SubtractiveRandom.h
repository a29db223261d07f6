#pragma once

// The battle's seeded random generator: every random decision of a battle
// draws from it, and a replay reproduces a battle from the seed alone, so
// the sequence for a seed is fixed bit for bit (Knuth's subtractive
// generator in one exact form). Every 32-bit seed starts a stream of its
// own: the seeding folds the seed's sign in, not only its magnitude. All state
// arithmetic is unsigned 32-bit so that the wrap-around is defined.

#include <cstdint>
#include <span>

namespace Shared::Battle::Common {

class IRandomShared {
 public:
  virtual ~IRandomShared() = default;
  // 0 to 2147483646.
  virtual int32_t Next() = 0;
  // minValue to maxValue - 1 for minValue < maxValue; the arguments are not checked.
  virtual int32_t Next(int32_t minValue, int32_t maxValue) = 0;
  // 0 to maxValue - 1 for a positive maxValue.
  virtual int32_t Next(int32_t maxValue) = 0;
  // [0, 1).
  virtual double NextDouble() = 0;
  // Each byte the low 8 bits of one sample.
  virtual void NextBytes(std::span<uint8_t> buffer) = 0;
};

class SubtractiveRandom final : public IRandomShared {
 public:
  static constexpr int32_t MBIG = 2147483647;
  static constexpr int32_t MSEED = 161803398;
  static constexpr int32_t MZ = 0;

  // Seeded with the milliseconds since the system started.
  SubtractiveRandom();
  explicit SubtractiveRandom(int32_t seed);

  int32_t Seed() const { return mSeed; }
  // Does not change the state.
  void SetSeed(int32_t seed) { mSeed = seed; }

  int32_t Next() override { return InternalSample(); }
  int32_t Next(int32_t minValue, int32_t maxValue) override {
    const int64_t range = int64_t(maxValue) - int64_t(minValue);
    if (range <= int64_t(MBIG)) [[likely]] {
      return int32_t(uint32_t(minValue) + uint32_t(TruncToInt32(Sample() * double(range))));
    }
    return NextLargeRange(minValue, range);
  }
  int32_t Next(int32_t maxValue) override { return TruncToInt32(Sample() * double(maxValue)); }
  double NextDouble() override { return Sample(); }
  void NextBytes(std::span<uint8_t> buffer) override;

 private:
  double Sample() { return double(InternalSample()) * (1.0 / double(MBIG)); }
  // Truncation toward zero; out of range gives the 32-bit minimum.
  static int32_t TruncToInt32(double v) {
    return (v > -2147483649.0 && v < 2147483648.0) ? int32_t(v) : INT32_MIN;
  }

  int32_t InternalSample() {
    int32_t locINext = inext + 1;
    if (locINext >= 56) locINext = 1;
    int32_t locINextp = inextp + 1;
    if (locINextp >= 56) locINextp = 1;
    uint32_t r = uint32_t(SeedArray[locINext]) - uint32_t(SeedArray[locINextp]);
    if (r == uint32_t(MBIG)) --r;
    if (int32_t(r) < 0) r += uint32_t(MBIG);
    SeedArray[locINext] = int32_t(r);
    inext = locINext;
    inextp = locINextp;
    return int32_t(r);
  }
  double GetSampleForLargeRange();
  // Two samples for a range wider than 2147483647.
  int32_t NextLargeRange(int32_t minValue, int64_t range);

  int32_t inext = 0;
  int32_t inextp = 0;
  int32_t mSeed = 0;
  int32_t SeedArray[56] = {};
};

}  // namespace Shared::Battle::Common

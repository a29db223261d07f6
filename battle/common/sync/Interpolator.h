#pragma once

// The jitter buffers of a sending peer's pipe. Each tick a pipe may release
// only as much logic time as the local clock advanced; a reserve that stays
// high for long is drained 6 % faster, one above the maximum is cut back at
// once. InterpolatorSmart is a second policy over a decaying histogram of
// the reserve.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

using Common::PlayerRole;

class Interpolator {
 public:
  static constexpr int32_t Levels = 20;
  static constexpr int32_t LevelStepMs = 50;

  Interpolator(PlayerRole role, int32_t maxBufferMs) : mRole(role), mMaxBuffer(maxBufferMs) {}

  bool CanMove(DeltaTime delta) const { return delta <= mInterpolation; }
  void AddBuffer(DeltaTime length) { mBuffer += length; }
  void MoveTime(DeltaTime delta) {
    mBuffer -= delta;
    mInterpolation -= delta;
  }
  void MoveInterpolation(DeltaTime dt) { mInterpolation += PrepareInterpolation(dt, mBuffer - mInterpolation); }
  // A frame the budget covers waits for another peer: the budget goes, so
  // that no burst is saved up meanwhile.
  void ClumpInterpolation();
  DeltaTime GetInterpolationBuffer() const { return mInterpolation; }
  DeltaTime Buffer() const { return mBuffer; }
  // How much the budget grows this tick; `allowed` is the reserve.
  DeltaTime PrepareInterpolation(DeltaTime dt, DeltaTime allowed);
  int32_t Counter(int32_t level) const { return mFromTouchHead[static_cast<size_t>(level)]; }
  // (20 - i)^2 x 20 + 2000 ms.
  static constexpr int32_t LevelLimit(int32_t level) { return (Levels - level) * (Levels - level) * 20 + 2000; }

 private:
  PlayerRole mRole;
  DeltaTime mBuffer;
  DeltaTime mInterpolation;
  std::array<int32_t, Levels> mFromTouchHead{};
  int32_t mMaxBuffer;
};

class InterpolatorSmart {
 public:
  static constexpr int32_t MaxLatency = 1500;  // ms
  static constexpr double HalfRelaxDistributionDuration = 3.0;
  static constexpr double LatencyWeight = 0.5;
  static const double KRelax;  // 0.5^(1/3000) per millisecond

  class Distribution {
   public:
    Distribution(double span, int32_t spanSize);
    double SpanSlice() const { return mSpan2 / static_cast<double>(mValues.size()); }
    double LowerWeight() const { return mLowerSum / (mLowerSum + mUpperSum); }
    double UpperWeight() const { return mUpperSum / (mUpperSum + mLowerSum); }
    void Add(double value, double weight);
    void Relax(double k);
    void Shift(bool up);
    // (lower, upper) weights after the shift, without shifting.
    std::pair<double, double> GetWeightsAfterShiftUp() const;
    std::pair<double, double> GetWeightsAfterShiftDown() const;
    int32_t MiddleIndex() const { return mMiddleIndex; }
    double Slot(int32_t i) const { return mValues[static_cast<size_t>(i)]; }
    double LowerSum() const { return mLowerSum; }
    double UpperSum() const { return mUpperSum; }

   private:
    int32_t Wrap(int32_t i) const {
      const int32_t n = static_cast<int32_t>(mValues.size());
      return ((i % n) + n) % n;
    }
    double mSpan2;
    std::vector<double> mValues;
    int32_t mMiddleIndex;
    double mLowerSum = 0;
    double mUpperSum = 0;
  };

  explicit InterpolatorSmart(PlayerRole role) : mRole(role), mDistribution(1.0, 20) {}

  bool CanMove(DeltaTime delta) const { return delta <= mBuffer && delta <= mInterpolation; }
  void AddBuffer(DeltaTime length) { mBuffer += length; }
  void MoveTime(DeltaTime delta) {
    mBuffer -= delta;
    mInterpolation -= delta;
  }
  void MoveInterpolation(DeltaTime dt);
  void ClumpInterpolation();
  DeltaTime GetInterpolationBuffer() const { return mInterpolation; }
  const Distribution& GetDistribution() const { return mDistribution; }

 private:
  PlayerRole mRole;
  DeltaTime mBuffer;
  DeltaTime mInterpolation;
  Distribution mDistribution;
};

}  // namespace Shared::Battle::Trusted

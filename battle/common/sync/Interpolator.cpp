/*
 * Works out how much logic time a pipe may release. In both classes the buffer is the frame time
 * received and the interpolation is the budget that may be spent; the difference is the reserve.
 * Interpolator grows the budget by the tick's dt and corrects it from per-level timers, while
 * InterpolatorSmart also moves it in 50 ms steps by weighing a fading ring of past reserves.
 * MoveTime later takes released frames off both amounts.
 */
#include "battle/common/sync/Interpolator.h"

#include <cmath>

#include "core/Numeric.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

void Interpolator::ClumpInterpolation() {
  Log::w("{0}", mRole.ToString() + ": clumpInterpolation: " + mInterpolation.ToString());
  mInterpolation = DeltaTime::Zero();
}

DeltaTime Interpolator::PrepareInterpolation(DeltaTime dt, DeltaTime allowed) {
  const int32_t a = (allowed - dt).MilliSeconds();
  // With less reserve than the tick asks for, the budget gets just what is left, so it does not
  // pass the buffer, and the level timers start over.
  if (a < 0) {
    mFromTouchHead.fill(0);
    return allowed;
  }
  bool exceeded = false;
  for (int32_t i = 0; i < Levels; ++i) {
    int32_t& counter = mFromTouchHead[static_cast<size_t>(i)];
    // A leftover of 120 ms gives 120 / 50 = 2, so levels 0 and 1 keep timing and the others
    // restart. Level 0 trips above 10000 ms, level 19 above 2020 ms.
    if (i < a / LevelStepMs) {
      counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(dt.MilliSeconds()));
      if (counter > LevelLimit(i)) exceeded = true;
    } else {
      counter = 0;
    }
  }
  if (exceeded) dt = DeltaTime(Numeric::TruncToInt32(static_cast<double>(dt.MilliSeconds()) * 1.06));
  if (a <= mMaxBuffer) return dt;
  // Leaves exactly the maximum in reserve: with 1000 ms allowed, dt 50 and a maximum of 700, 300
  // ms is granted.
  return allowed - DeltaTime(mMaxBuffer);
}

// ---------------------------------------------------------------------------

const double InterpolatorSmart::KRelax = std::pow(0.5, 1.0 / 3000.0);

InterpolatorSmart::Distribution::Distribution(double span, int32_t spanSize)
    : mSpan2(2.0 * span), mValues(static_cast<size_t>(2 * spanSize), 0.0), mMiddleIndex(spanSize) {}

// With span 1.0 and 20 slots a side, 0.12 s lands at k = 2, while 1.2 s fits no slot and counts
// only in the sums.
void InterpolatorSmart::Distribution::Add(double value, double weight) {
  const int32_t n = static_cast<int32_t>(mValues.size());
  const int32_t k = Numeric::TruncToInt32(static_cast<double>(n) * value / mSpan2);
  if (k >= -n / 2 && k < n / 2) mValues[static_cast<size_t>(Wrap(mMiddleIndex + k))] += weight;
  if (value >= 0) {
    mUpperSum += weight;
  } else {
    mLowerSum += weight;
  }
}

void InterpolatorSmart::Distribution::Relax(double k) {
  mLowerSum *= k;
  mUpperSum *= k;
  for (double& v : mValues) v *= k;
}

// An upward shift hands the crossed slot to the lower side, then empties the farthest lower slot,
// which the ring reuses as its highest one; a downward shift mirrors this.
void InterpolatorSmart::Distribution::Shift(bool up) {
  const int32_t half = static_cast<int32_t>(mValues.size()) / 2;
  if (up) {
    const double w = mValues[static_cast<size_t>(mMiddleIndex)];
    mUpperSum -= w;
    mLowerSum += w;
    double& below = mValues[static_cast<size_t>(Wrap(mMiddleIndex - half))];
    mLowerSum -= below;
    below = 0;
    mMiddleIndex = Wrap(mMiddleIndex + 1);
  } else {
    mMiddleIndex = Wrap(mMiddleIndex - 1);
    const double w = mValues[static_cast<size_t>(mMiddleIndex)];
    mLowerSum -= w;
    mUpperSum += w;
    double& below = mValues[static_cast<size_t>(Wrap(mMiddleIndex - half))];
    mUpperSum -= below;
    below = 0;
  }
}

std::pair<double, double> InterpolatorSmart::Distribution::GetWeightsAfterShiftUp() const {
  const int32_t half = static_cast<int32_t>(mValues.size()) / 2;
  const double w = mValues[static_cast<size_t>(mMiddleIndex)];
  const double upper = mUpperSum - w;
  const double lower = mLowerSum + w - mValues[static_cast<size_t>(Wrap(mMiddleIndex - half))];
  return {lower / (lower + upper), upper / (upper + lower)};
}

std::pair<double, double> InterpolatorSmart::Distribution::GetWeightsAfterShiftDown() const {
  const int32_t half = static_cast<int32_t>(mValues.size()) / 2;
  const int32_t middle = Wrap(mMiddleIndex - 1);
  const double w = mValues[static_cast<size_t>(middle)];
  const double lower = mLowerSum - w;
  const double upper = mUpperSum + w - mValues[static_cast<size_t>(Wrap(middle - half))];
  return {lower / (lower + upper), upper / (upper + lower)};
}

void InterpolatorSmart::MoveInterpolation(DeltaTime dt) {
  mInterpolation += dt;
  mDistribution.Relax(std::pow(KRelax, static_cast<double>(dt.MilliSeconds())));
  DeltaTime latency = mBuffer - mInterpolation;
  if (latency.MilliSeconds() > MaxLatency) {
    mInterpolation += latency - DeltaTime(MaxLatency);
    latency = DeltaTime(MaxLatency);
  }
  mDistribution.Add(latency.Seconds(), dt.Seconds());
  const double threshold = mDistribution.SpanSlice() * LatencyWeight;
  const auto down = mDistribution.GetWeightsAfterShiftDown();
  if (mDistribution.LowerWeight() - down.first > down.second * threshold) {
    mDistribution.Shift(false);
    // Taking 50 ms off the budget raises the latency by one 0.05 s slot, so ring and budget must
    // shift together.
    mInterpolation -= DeltaTime(50);
  } else {
    const auto up = mDistribution.GetWeightsAfterShiftUp();
    if (up.first - mDistribution.LowerWeight() < mDistribution.UpperWeight() * threshold) {
      mDistribution.Shift(true);
      mInterpolation += DeltaTime(50);
    }
  }
  Log::i("mBuffer = {0}", mBuffer.MilliSeconds());
}

void InterpolatorSmart::ClumpInterpolation() {
  Log::w("ClumpInterpolation: {0}", mInterpolation.ToString());
  mInterpolation = DeltaTime::Zero();
}

}  // namespace Shared::Battle::Trusted

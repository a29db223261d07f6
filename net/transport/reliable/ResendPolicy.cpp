#include "net/transport/reliable/ResendPolicy.h"

#include <algorithm>

namespace Transport::Protocols::Reliable::Delivery {

void RoundTripEstimator::Sample(SystemTimeSpan roundTrip) {
  const int64_t sample = std::max<int64_t>(0, roundTrip.Ticks());
  if (!mHasSample) {
    mHasSample = true;
    mSmoothed = sample;
    mVariation = sample / 2;
    return;
  }
  const int64_t error = sample > mSmoothed ? sample - mSmoothed : mSmoothed - sample;
  mVariation = (3 * mVariation + error) / 4;
  mSmoothed = (7 * mSmoothed + sample) / 8;
}

SystemTimeSpan ResendTimer::Timeout() const {
  const int64_t floor = std::max<int64_t>(0, mSettings.mMinTimeout.Ticks());
  const int64_t ceiling = std::max(floor, mSettings.mMaxTimeout.Ticks());
  int64_t base = mSettings.mInitialTimeout.Ticks();
  if (mEstimator.HasSample()) {
    // Both stay far below the range: round trips are measured in ticks of a
    // real clock between two sends.
    base = mEstimator.Smoothed().Ticks() + 4 * mEstimator.Variation().Ticks();
  }
  return SystemTimeSpan(std::clamp(base, floor, ceiling));
}

SystemTimeSpan ResendTimer::RetryDelay(int32_t attempts) const {
  const int32_t sends = std::max(1, attempts);
  if (mSettings.mMode == ResendSettings::Mode::Fixed) {
    return SystemTimeSpan(int64_t(sends) * mSettings.mFixedStep.Ticks());
  }
  const int64_t ceiling = std::max(mSettings.mMinTimeout.Ticks(), mSettings.mMaxTimeout.Ticks());
  int64_t delay = Timeout().Ticks();
  // Doubled once per send after the first, stopping at the ceiling.
  for (int32_t i = 1; i < sends && delay > 0 && delay < ceiling; ++i) delay *= 2;
  return SystemTimeSpan(std::min(delay, ceiling));
}

}  // namespace Transport::Protocols::Reliable::Delivery

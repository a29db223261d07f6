/*
 * Serializes the rewarded-video settings and computes how much time one video takes off. The
 * calculator sees building and craft settings through one interface, so the same rounding and
 * limits apply to both.
 */
#include "meta/buildings/RewardedVideoDescriptions.h"

#include <cmath>

#include "core/Numeric.h"
#include "log/Log.h"

namespace Shared::CommonData::Yal {

bool RewardedVideoBuildingSpeedupDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mSpeedupPercent);
  dst.Add(SpeedupStepMinutes);
  dst.Add(MinSpeedupMinutes);
  dst.Add(MaxSpeedupMinutes);
  dst.Add(MaxSpeedupsPerBuilding);
  dst.Add(MaxSpeedupsSum);
  // Unlike the craft settings, this layout ends with a record list, whose result becomes the
  // method's.
  return dst.Add(BuildingRequirements);
}

bool RewardedVideoCraftSpeedupDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mSpeedupPercent);
  dst.Add(SpeedupStepMinutes);
  dst.Add(MinSpeedupMinutes);
  dst.Add(MaxSpeedupMinutes);
  dst.Add(MaxSpeedupsPerOrder);
  dst.Add(MaxSpeedupsSum);
  return true;
}

bool RewardedVideoItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ResetHour);
  if (!dst.Add(BuildingSpeedups)) return false;
  if (!dst.Add(CraftSpeedups)) return false;
  if (!dst.Add(OfferWallRequirements)) return false;
  return ItemBaseDescription::Serialize(dst);
}

SystemTimeSpan RewardedVideoSpeedupTimeCalculator::Calculate(const IRewardedVideoSpeedupDescription& description,
                                                             SystemTimeSpan time) {
  const SystemTimeSpan minTime = description.MinSpeedupTime();
  const double step = description.SpeedupStep().TotalSeconds();
  // Written as a negation so that NaN is caught along with zero and negative steps.
  if (!(step > 0)) {
    // A zero step would divide to NaN or infinity, which no duration holds.
    Log::e("RewardedVideoSpeedupTimeCalculator.Calculate() speed-up step of {0} s is not positive; the minimum speed-up is used",
           step);
    return minTime;
  }
  const double seconds = time.TotalSeconds();
  // The share of the duration, counted in steps. For 50 minutes, 25 percent and a 5 minute step,
  // 750 s / 300 s gives 2.5, which rounds to 2 steps, or 10 minutes.
  const double r = seconds / 100.0 * double(description.SpeedupPercent()) / step;
  const double n = Numeric::RoundHalfEven(r);
  const SystemTimeSpan t = SystemTimeSpan::FromSeconds(step * n);
  // The limits are returned as they are, without rounding to a step. A very short task still gets
  // the full minimum.
  if (t < minTime) return minTime;
  const SystemTimeSpan maxTime = description.MaxSpeedupTime();
  if (t > maxTime) return maxTime;
  return t;
}

}  // namespace Shared::CommonData::Yal

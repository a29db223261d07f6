/*
 * Advances a view time by the frame time, corrects its distance from the end of the allowed span,
 * and clamps it into that span as the last step. The three variants differ in the correction:
 * jumps and small steps, a proportional change of rate, or none. Each stores the span it was given
 * for its view.
 */
#include "client/battle/world/Interpolators.h"

#include <algorithm>

#include "log/Log.h"

namespace Client::Battle::Untrusted::Interpolators {

namespace {

// A view time outside the span is never kept; the empty span contains no
// time at all, so it warns on every call while it lasts.
Time ClampIntoSpan(Time viewTime, const TimeSpan& allowedTime, bool warn) {
  if (!allowedTime.Contains(viewTime)) {
    if (warn) Shared::Log::w("{0} must be in {1}", viewTime, allowedTime);
    return allowedTime.Clamp(viewTime);
  }
  return viewTime;
}

}  // namespace

void BufferedInterpolator::PrepareInterpolation(DeltaTime dTime, TimeSpan allowedTime) {
  mAllowedTimeSpan = allowedTime;
  mViewTime += dTime;
  const int32_t buffer = (allowedTime.End() - mViewTime).MilliSeconds();
  if (buffer < mTargetBuffer) {
    mLastTouchtHeadTime = mViewTime;
    if (buffer < 0) mViewTime = allowedTime.End();
  } else if (buffer > MAX_BUFFER_MS) {
    // With the end at 1000 ms and the view at 700 ms, the buffer of 300 exceeds 200 and the view
    // jumps to 800.
    mViewTime = allowedTime.End() - DeltaTime(MAX_BUFFER_MS);
  } else if ((mViewTime - mLastHitTailTime) >= DeltaTime(CATCH_UP_PERIOD_MS) &&
             (mViewTime - mLastTouchtHeadTime) > mAvgDuration) {
    mLastHitTailTime = mViewTime;
    mViewTime += DeltaTime(1);
  }
  mViewTime = ClampIntoSpan(mViewTime, allowedTime, true);
}

void ConstantBufferInterpolator::PrepareInterpolation(DeltaTime dTime, TimeSpan allowedTime) {
  mAllowedTimeSpan = allowedTime;
  mViewTime += dTime;
  const DeltaTime gap = (allowedTime.End() - mTargetBuffer) - mViewTime;
  // With a 100 ms target and a 50 ms gap, 0.5 is limited to 0.3, so a 20 ms frame gains 6 ms more.
  // A zero dTime therefore corrects nothing.
  const float scale = std::clamp(gap / mTargetBuffer, -0.3f, 0.3f);
  mViewTime += dTime * scale;
  mViewTime = ClampIntoSpan(mViewTime, allowedTime, ShowLogs);
}

void TrivialInterpolator::PrepareInterpolation(DeltaTime dTime, TimeSpan allowedTime) {
  mAllowedTimeSpan = allowedTime;
  mViewTime += dTime;
  mViewTime = ClampIntoSpan(mViewTime, allowedTime, ShowLogs);
}

std::unique_ptr<IInterpolator> ConstructConstantBufferInterpolator(DeltaTime targetBuffer) {
  return std::make_unique<ConstantBufferInterpolator>(targetBuffer);
}

std::unique_ptr<IInterpolator> ConstructTrivialInterpolator() { return std::make_unique<TrivialInterpolator>(); }

}  // namespace Client::Battle::Untrusted::Interpolators

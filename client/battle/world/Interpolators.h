#pragma once

// View-time interpolators: each owns the battle time the client shows (the
// view time) and, once per visual frame and again after every applied
// chunk, advances it by the real time that passed and keeps it inside the
// span it may show (from the start of the last applied chunk to the end of
// what has arrived, never past the visual time). They differ in how far
// behind the end of that span the view time trails and how it catches up.

#include <cstdint>
#include <memory>

#include "core/time/Time.h"

namespace Client::Battle::Untrusted::Interpolators {

using Shared::DeltaTime;
using Shared::Time;
using Shared::TimeSpan;

class IInterpolatorView {
 public:
  virtual ~IInterpolatorView() = default;
  virtual Time ViewTime() const = 0;
  // Milliseconds the view time should trail the end of the allowed span.
  virtual int32_t TargetBuffer() const = 0;
  // The span of the last call.
  virtual TimeSpan AllowedTimeSpan() const = 0;
};

// Every interpolator is also its own view.
class IInterpolator : public virtual IInterpolatorView {
 public:
  // `dTime` may be zero (the re-clamp after an applied chunk).
  virtual void PrepareInterpolation(DeltaTime dTime, TimeSpan allowedTime) = 0;
};

// Trails the end by the target buffer: jumps to 200 ms behind when it
// falls further back, and after the buffer has stayed at or above the
// target for AvgDuration gains 1 ms per at least 50 ms of view time.
class BufferedInterpolator : public IInterpolator {
 public:
  static constexpr int32_t MAX_BUFFER_MS = 200;
  static constexpr int32_t CATCH_UP_PERIOD_MS = 50;

  BufferedInterpolator(Time curTime, DeltaTime targetLag)
      : mViewTime(curTime),
        mLastHitTailTime(curTime),
        mLastTouchtHeadTime(curTime),
        mTargetBuffer(targetLag.MilliSeconds()) {}

  void PrepareInterpolation(DeltaTime dTime, TimeSpan allowedTime) override;

  Time ViewTime() const override { return mViewTime; }
  void SetViewTime(Time time) { mViewTime = time; }
  int32_t TargetBuffer() const override { return mTargetBuffer; }
  void SetTargetBuffer(int32_t ms) { mTargetBuffer = ms; }
  DeltaTime AvgDuration() const { return mAvgDuration; }
  void SetAvgDuration(DeltaTime duration) { mAvgDuration = duration; }
  TimeSpan AllowedTimeSpan() const override { return mAllowedTimeSpan; }
  Time LastHitTailTime() const { return mLastHitTailTime; }
  Time LastTouchtHeadTime() const { return mLastTouchtHeadTime; }

 private:
  Time mViewTime;
  Time mLastHitTailTime;
  Time mLastTouchtHeadTime;
  int32_t mTargetBuffer;
  DeltaTime mAvgDuration = DeltaTime(2000);
  TimeSpan mAllowedTimeSpan = TimeSpan::ZeroFromZero();
};

// Runs the view time between 70 % and 130 % of real time, in proportion to
// how far the lag is from the target.
class ConstantBufferInterpolator : public IInterpolator {
 public:
  explicit ConstantBufferInterpolator(DeltaTime targetBuffer) : mTargetBuffer(targetBuffer) {}

  void PrepareInterpolation(DeltaTime dTime, TimeSpan allowedTime) override;

  Time ViewTime() const override { return mViewTime; }
  int32_t TargetBuffer() const override { return mTargetBuffer.MilliSeconds(); }
  TimeSpan AllowedTimeSpan() const override { return mAllowedTimeSpan; }

  bool ShowLogs = false;

 private:
  DeltaTime mTargetBuffer;
  Time mViewTime = Time::Zero();
  TimeSpan mAllowedTimeSpan = TimeSpan::ZeroFromZero();
};

// Advances with real time and only clamps.
class TrivialInterpolator : public IInterpolator {
 public:
  void PrepareInterpolation(DeltaTime dTime, TimeSpan allowedTime) override;

  Time ViewTime() const override { return mViewTime; }
  int32_t TargetBuffer() const override { return 0; }
  TimeSpan AllowedTimeSpan() const override { return mAllowedTimeSpan; }

  bool ShowLogs = false;

 private:
  Time mViewTime = Time::Zero();
  TimeSpan mAllowedTimeSpan = TimeSpan::ZeroFromZero();
};

std::unique_ptr<IInterpolator> ConstructConstantBufferInterpolator(DeltaTime targetBuffer);
std::unique_ptr<IInterpolator> ConstructTrivialInterpolator();

}  // namespace Client::Battle::Untrusted::Interpolators

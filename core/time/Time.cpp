/*
 * Implements logic-time division, saturating scaling and the interval operations. A span stores
 * its end and length, so its start is derived by subtraction. Constructors turn reversed input
 * into a forward span after asserting, and the combining methods build their results from raw
 * fields. Start, End and Length assert on Empty and return zero, so callers that accept Empty test
 * for it first.
 */
#include "core/time/Time.h"

#include <cmath>
#include <limits>

#include "core/diag/Diagnostics.h"

namespace Shared {

float DeltaTime::operator/(DeltaTime o) const {
  if (o.mDeltaMs == 0) {
    if (mDeltaMs > 0) return std::numeric_limits<float>::max();
    if (mDeltaMs < 0) return -std::numeric_limits<float>::max();
    return std::numeric_limits<float>::quiet_NaN();
  }
  return static_cast<float>(mDeltaMs) / static_cast<float>(o.mDeltaMs);
}

DeltaTime DeltaTime::CropInfinity(DeltaTime a, float factor) {
  // Double holds every 32-bit value exactly, whereas float would round 2147483647 up. Infinity is
  // not sticky: halved, it becomes 1073741823.
  const double product = static_cast<double>(a.mDeltaMs) * static_cast<double>(factor);
  // NaN fails the comparison and saturates too.
  if (product < static_cast<double>(INFINITY_MS)) return DeltaTime(Numeric::TruncToInt32(product));
  return Infinity();
}

std::string DeltaTime::ToString() const { return std::to_string(mDeltaMs); }

std::string Time::ToString() const { return "[T:" + std::to_string(mTimeMs) + "]"; }

TimeSpan::TimeSpan(Time startTime, DeltaTime length) : mLength(length.MilliSeconds()) {
  if (mLength >= 0) {
    mEndTime = (startTime + length).MilliSeconds();
  } else {
    DBG_ASSERT(false);
    // The given start becomes the end: start 100 with length -30 gives [70; 100].
    mLength = Numeric::WrapNeg(mLength);
    mEndTime = startTime.MilliSeconds();
  }
}

TimeSpan::TimeSpan(DeltaTime length, Time endTime) : mLength(length.MilliSeconds()) {
  if (mLength >= 0) {
    mEndTime = endTime.MilliSeconds();
  } else {
    DBG_ASSERT(false);
    mLength = Numeric::WrapNeg(mLength);
    // Subtracting the negative length moves the end later: length -30 with end 100 gives [100;
    // 130].
    mEndTime = (endTime - length).MilliSeconds();
  }
}

TimeSpan::TimeSpan(Time startTime, Time endTime) : mLength((endTime - startTime).MilliSeconds()) {
  if (mLength >= 0) {
    mEndTime = endTime.MilliSeconds();
  } else {
    DBG_ASSERT(false);
    mLength = (startTime - endTime).MilliSeconds();
    mEndTime = startTime.MilliSeconds();
  }
}

Time TimeSpan::Start() const {
  if (IsEmpty()) {
    DBG_ASSERT(false);
    return Time::Zero();
  }
  return Time(Numeric::WrapSub(mEndTime, mLength));
}

Time TimeSpan::End() const {
  if (IsEmpty()) {
    DBG_ASSERT(false);
    return Time::Zero();
  }
  return Time(mEndTime);
}

DeltaTime TimeSpan::Length() const {
  if (IsEmpty()) {
    DBG_ASSERT(false);
    return DeltaTime::Zero();
  }
  return DeltaTime(mLength);
}

bool TimeSpan::Contains(Time time) const {
  if (IsEmpty()) return false;
  // Both ends count as inside, so a zero-length span contains its one instant.
  return Start() <= time && time <= End();
}

bool TimeSpan::Contains(const TimeSpan& span) const {
  if (IsEmpty() || span.IsEmpty()) return false;
  return span.End() <= End() && span.Start() >= Start();
}

Time TimeSpan::Clamp(Time time) const {
  const Time end = End();
  const Time start = Start();
  return Time::Max(Time::Min(time, end), start);
}

// The factor is not limited to 0..1: on [100; 250], 0.5 gives 175 and 2 gives 400.
Time TimeSpan::Lerp(float t01) const { return Start() + Length() * t01; }

TimeSpan TimeSpan::Merge(const TimeSpan& s1, const TimeSpan& s2) {
  if (s1.IsEmpty()) return s2;
  if (s2.IsEmpty()) return s1;
  // Spans should touch in order. After a failed check the result still covers both and any gap:
  // [100; 250] and [300; 400] give [100; 400].
  DBG::Diagnostics::Assert(s1.End() == s2.Start(), "TimeSpan merge : {0} + {1}", s1, s2);
  const Time start = Time::Min(s1.Start(), s2.Start());
  const Time end = Time::Max(s1.End(), s2.End());
  return FromFields(end.MilliSeconds(), (end - start).MilliSeconds());
}

TimeSpan TimeSpan::Prolong(Time tillTime) const {
  if (IsEmpty()) return FromFields(tillTime.MilliSeconds(), 0);
  const Time end = End();
  DBG_ASSERT(end <= tillTime);
  if (end > tillTime) return *this;
  // Length grows by as much as the end moves, which keeps the start: [100; 250] prolonged to 300
  // has length 200.
  return FromFields(tillTime.MilliSeconds(), Numeric::WrapAdd(mLength, (tillTime - end).MilliSeconds()));
}

TimeSpan TimeSpan::Shrink(Time fromTime) const {
  if (IsEmpty()) return *this;
  const bool inside = Contains(fromTime);
  DBG_ASSERT(inside);
  if (inside) return FromFields(mEndTime, (End() - fromTime).MilliSeconds());
  // Outside the span, nothing is left but a zero-length span at the requested time.
  return FromFields(fromTime.MilliSeconds(), 0);
}

std::string TimeSpan::ToString() const {
  std::string text = "[";
  // Uses the raw fields because Start would assert on Empty.
  text += std::to_string(Numeric::WrapSub(mEndTime, mLength));
  text += "; ";
  text += std::to_string(mEndTime);
  text += ']';
  return text;
}

}  // namespace Shared

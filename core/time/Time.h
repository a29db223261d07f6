#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>

#include "core/Numeric.h"
#include "core/time/DateTime.h"

// Logic time: whole milliseconds in signed 32-bit integers. Ordinary
// arithmetic wraps on overflow; the CropInfinity operations saturate at
// Infinity (2147483647), which the other operators treat as a plain number.
namespace Shared {

class Time;

// A duration in milliseconds; may be negative.
class DeltaTime {
 public:
  static constexpr int32_t INFINITY_MS = 2147483647;

  constexpr DeltaTime() = default;
  constexpr explicit DeltaTime(int32_t ms) : mDeltaMs(ms) {}
  // Seconds x 1000 rounded to the nearest integer, ties to even.
  explicit DeltaTime(double seconds) : mDeltaMs(SecondsToMs(seconds)) {}

  static constexpr DeltaTime Zero() { return DeltaTime(0); }
  static constexpr DeltaTime OneSec() { return DeltaTime(1000); }
  static constexpr DeltaTime Infinity() { return DeltaTime(INFINITY_MS); }

  static constexpr DeltaTime FromMiliseconds(int32_t ms) { return DeltaTime(ms); }
  static DeltaTime FromSeconds(double seconds) { return DeltaTime(seconds); }
  // The span's total milliseconds truncated toward zero.
  static DeltaTime FromSystemTimeSpan(SystemTimeSpan span) {
    return DeltaTime(Numeric::TruncToInt32(span.TotalMilliseconds()));
  }

  constexpr int32_t MilliSeconds() const { return mDeltaMs; }
  constexpr double Seconds() const { return mDeltaMs / 1000.0; }
  constexpr bool IsZero() const { return mDeltaMs == 0; }
  constexpr bool IsInfinity() const { return mDeltaMs == INFINITY_MS; }

  static constexpr DeltaTime Max(DeltaTime a, DeltaTime b) { return a.mDeltaMs >= b.mDeltaMs ? a : b; }
  static constexpr DeltaTime Min(DeltaTime a, DeltaTime b) { return a.mDeltaMs <= b.mDeltaMs ? a : b; }

  // t1 - t2.
  static constexpr DeltaTime Delta(Time t1, Time t2);

  constexpr bool operator==(const DeltaTime&) const = default;
  constexpr auto operator<=>(const DeltaTime&) const = default;

  constexpr DeltaTime operator-() const { return DeltaTime(Numeric::WrapNeg(mDeltaMs)); }
  constexpr DeltaTime operator+(DeltaTime o) const { return DeltaTime(Numeric::WrapAdd(mDeltaMs, o.mDeltaMs)); }
  constexpr DeltaTime operator-(DeltaTime o) const { return DeltaTime(Numeric::WrapSub(mDeltaMs, o.mDeltaMs)); }
  constexpr DeltaTime operator*(int32_t k) const { return DeltaTime(Numeric::WrapMul(mDeltaMs, k)); }
  friend constexpr DeltaTime operator*(int32_t k, DeltaTime d) { return d * k; }
  // Truncates toward zero; a divisor of 0 gives 0 ms, -1 negates.
  constexpr DeltaTime operator/(int32_t k) const {
    return k == 0 ? DeltaTime(0) : DeltaTime(Numeric::WrapDiv(mDeltaMs, k));
  }
  // In single precision: ms x scale + 0.5, truncated toward zero.
  DeltaTime operator*(float scale) const {
    const float product = static_cast<float>(mDeltaMs) * scale;
    const float shifted = product + 0.5f;
    return DeltaTime(Numeric::TruncToInt32(shifted));
  }
  friend DeltaTime operator*(float scale, DeltaTime d) { return d * scale; }
  // ms1 / ms2 in single precision; by zero: +-3.4028235e38, or NaN for 0 / 0.
  float operator/(DeltaTime o) const;

  DeltaTime& operator+=(DeltaTime o) { return *this = *this + o; }
  DeltaTime& operator-=(DeltaTime o) { return *this = *this - o; }

  // a + b without overflow, saturating at Infinity.
  static constexpr DeltaTime CropInfinity(DeltaTime a, DeltaTime b) {
    const int64_t sum = int64_t(a.mDeltaMs) + int64_t(b.mDeltaMs);
    return sum < INFINITY_MS ? DeltaTime(static_cast<int32_t>(sum)) : Infinity();
  }
  // a x factor in double precision, truncated; Infinity at or above it and for NaN.
  static DeltaTime CropInfinity(DeltaTime a, float factor);

  int32_t GetHashCode() const { return mDeltaMs; }
  std::string ToString() const;  // "1500"

 private:
  static int32_t SecondsToMs(double seconds) {
    return Numeric::TruncToInt32(Numeric::RoundHalfEven(seconds * 1000.0));
  }
  friend class Time;

  int32_t mDeltaMs = 0;
};

// A point on a logic clock in milliseconds; negative values are valid.
class Time {
 public:
  static constexpr int32_t INFINITY_MS = 2147483647;

  constexpr Time() = default;
  constexpr explicit Time(int32_t ms) : mTimeMs(ms) {}
  explicit Time(double seconds) : mTimeMs(DeltaTime::SecondsToMs(seconds)) {}

  static constexpr Time Zero() { return Time(0); }
  static constexpr Time SecondInPast() { return Time(-1000); }
  static constexpr Time Infinity() { return Time(INFINITY_MS); }

  static constexpr Time FromMiliseconds(int32_t ms) { return Time(ms); }
  static Time FromSeconds(double seconds) { return Time(seconds); }

  constexpr int32_t MilliSeconds() const { return mTimeMs; }
  constexpr double Seconds() const { return mTimeMs / 1000.0; }
  constexpr DeltaTime FromZero() const { return DeltaTime(mTimeMs); }
  constexpr bool IsZero() const { return mTimeMs == 0; }
  constexpr bool IsInfinity() const { return mTimeMs == INFINITY_MS; }

  static constexpr Time Max(Time a, Time b) { return a.mTimeMs >= b.mTimeMs ? a : b; }
  static constexpr Time Min(Time a, Time b) { return a.mTimeMs <= b.mTimeMs ? a : b; }

  constexpr int32_t CompareTo(Time other) const {
    return mTimeMs < other.mTimeMs ? -1 : (mTimeMs > other.mTimeMs ? 1 : 0);
  }
  constexpr bool operator==(const Time&) const = default;
  constexpr auto operator<=>(const Time&) const = default;

  constexpr Time operator+(DeltaTime d) const { return Time(Numeric::WrapAdd(mTimeMs, d.mDeltaMs)); }
  friend constexpr Time operator+(DeltaTime d, Time t) { return t + d; }
  constexpr Time operator-(DeltaTime d) const { return Time(Numeric::WrapSub(mTimeMs, d.mDeltaMs)); }
  constexpr DeltaTime operator-(Time o) const { return DeltaTime(Numeric::WrapSub(mTimeMs, o.mTimeMs)); }
  Time& operator+=(DeltaTime d) { return *this = *this + d; }
  Time& operator-=(DeltaTime d) { return *this = *this - d; }

  // time + delta without overflow, saturating at Infinity: use these where
  // the duration may be infinite.
  static constexpr Time CropInfinity(Time t, DeltaTime d) {
    const int64_t sum = int64_t(t.mTimeMs) + int64_t(d.mDeltaMs);
    return sum < INFINITY_MS ? Time(static_cast<int32_t>(sum)) : Infinity();
  }
  static constexpr Time CropInfinity(DeltaTime d, Time t) { return CropInfinity(t, d); }

  int32_t GetHashCode() const { return mTimeMs; }
  std::string ToString() const;  // "[T:2500]"

  // A value model of the serializer: one signed 32-bit value, written and
  // read by the same call (a template, so that core needs no serializer
  // code).
  template <class TSerializer>
  bool Serialize(TSerializer& dst) {
    dst.Add(mTimeMs);
    return true;
  }

 private:
  int32_t mTimeMs = 0;
};

constexpr DeltaTime DeltaTime::Delta(Time t1, Time t2) { return t1 - t2; }

// An interval of logic time given by its end and its length. Spans made by
// the validating constructors have a length >= 0; Empty (end -1, length -1)
// is the only span with a negative length. Misuse reports an assertion and
// goes on with a repaired value.
class TimeSpan {
 public:
  constexpr TimeSpan() = default;  // ZeroFromZero
  // Unchecked: end = endTime, length = endTime - startTime.
  constexpr TimeSpan(int32_t startTime, int32_t endTime)
      : mEndTime(endTime), mLength(Numeric::WrapSub(endTime, startTime)) {}
  TimeSpan(Time startTime, DeltaTime length);
  TimeSpan(DeltaTime length, Time endTime);
  TimeSpan(Time startTime, Time endTime);

  static constexpr TimeSpan Empty() { return FromFields(-1, -1); }
  static constexpr TimeSpan ZeroFromZero() { return FromFields(0, 0); }

  constexpr bool IsEmpty() const { return mEndTime == -1 && mLength == -1; }
  Time Start() const;
  Time End() const;
  DeltaTime Length() const;

  bool Contains(Time time) const;
  bool Contains(const TimeSpan& span) const;
  Time Clamp(Time time) const;
  Time Lerp(float t01) const;

  static TimeSpan Merge(const TimeSpan& s1, const TimeSpan& s2);
  TimeSpan Prolong(Time tillTime) const;
  TimeSpan Shrink(Time fromTime) const;

  // Shifted later or earlier, the length kept; Empty stays Empty.
  constexpr TimeSpan operator+(DeltaTime d) const {
    return IsEmpty() ? *this : FromFields(Numeric::WrapAdd(mEndTime, d.MilliSeconds()), mLength);
  }
  constexpr TimeSpan operator-(DeltaTime d) const {
    return IsEmpty() ? *this : FromFields(Numeric::WrapSub(mEndTime, d.MilliSeconds()), mLength);
  }

  constexpr bool operator==(const TimeSpan&) const = default;

  // The raw fields, for the serializer and its extensions.
  constexpr int32_t EndTimeMs() const { return mEndTime; }
  constexpr int32_t LengthMs() const { return mLength; }
  static constexpr TimeSpan FromFields(int32_t endTime, int32_t length) {
    TimeSpan s;
    s.mEndTime = endTime;
    s.mLength = length;
    return s;
  }

  int32_t GetHashCode() const { return mEndTime ^ mLength; }
  std::string ToString() const;  // "[100; 250]"; Empty is "[0; -1]"

  // A value model of the serializer: the end, then the length, each a
  // signed 32-bit value.
  template <class TSerializer>
  bool Serialize(TSerializer& dst) {
    dst.Add(mEndTime);
    dst.Add(mLength);
    return true;
  }

 private:
  int32_t mEndTime = 0;
  int32_t mLength = 0;
};

}  // namespace Shared

template <>
struct std::hash<Shared::DeltaTime> {
  size_t operator()(const Shared::DeltaTime& v) const noexcept { return std::hash<int32_t>()(v.GetHashCode()); }
};
template <>
struct std::hash<Shared::Time> {
  size_t operator()(const Shared::Time& v) const noexcept { return std::hash<int32_t>()(v.GetHashCode()); }
};
template <>
struct std::hash<Shared::TimeSpan> {
  size_t operator()(const Shared::TimeSpan& v) const noexcept { return std::hash<int32_t>()(v.GetHashCode()); }
};

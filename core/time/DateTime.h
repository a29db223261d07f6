#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Shared {

// The platform's signed duration in 100-nanosecond ticks.
class SystemTimeSpan {
 public:
  static constexpr int64_t TicksPerMillisecond = 10000;
  static constexpr int64_t TicksPerSecond = 10000000;
  static constexpr int64_t TicksPerMinute = 600000000;
  static constexpr int64_t TicksPerHour = 36000000000;
  static constexpr int64_t TicksPerDay = 864000000000;

  constexpr SystemTimeSpan() = default;
  constexpr explicit SystemTimeSpan(int64_t ticks) : mTicks(ticks) {}
  // (hours, minutes, seconds) and (days, hours, minutes, seconds, milliseconds);
  // a total beyond the range saturates at the largest whole millisecond.
  constexpr SystemTimeSpan(int32_t hours, int32_t minutes, int32_t seconds)
      : mTicks(MsToTicks((int64_t(hours) * 3600 + int64_t(minutes) * 60 + seconds) * 1000)) {}
  constexpr SystemTimeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t ms)
      : mTicks(MsToTicks((int64_t(days) * 86400 + int64_t(hours) * 3600 + int64_t(minutes) * 60 + seconds) * 1000 +
                         ms)) {}

  static constexpr SystemTimeSpan Zero() { return SystemTimeSpan(0); }
  static constexpr SystemTimeSpan MinValue() { return SystemTimeSpan(INT64_MIN); }
  static constexpr SystemTimeSpan MaxValue() { return SystemTimeSpan(INT64_MAX); }
  static constexpr SystemTimeSpan FromTicks(int64_t t) { return SystemTimeSpan(t); }
  // value * scale rounded half away from zero to a whole millisecond, as the
  // platform did; beyond the range it saturates at the largest whole
  // millisecond (the platform threw), NaN gives Zero.
  static SystemTimeSpan FromMilliseconds(double ms);
  static SystemTimeSpan FromSeconds(double s);
  static SystemTimeSpan FromMinutes(double m);
  static SystemTimeSpan FromHours(double h);
  static SystemTimeSpan FromDays(double d);

  constexpr int64_t Ticks() const { return mTicks; }
  double TotalMilliseconds() const;  // clamped to the range of whole-millisecond values
  double TotalSeconds() const { return double(mTicks) / TicksPerSecond; }
  double TotalMinutes() const { return double(mTicks) / TicksPerMinute; }
  double TotalHours() const { return double(mTicks) / TicksPerHour; }
  double TotalDays() const { return double(mTicks) / TicksPerDay; }
  constexpr int32_t Days() const { return int32_t(mTicks / TicksPerDay); }
  constexpr int32_t Hours() const { return int32_t((mTicks / TicksPerHour) % 24); }
  constexpr int32_t Minutes() const { return int32_t((mTicks / TicksPerMinute) % 60); }
  constexpr int32_t Seconds() const { return int32_t((mTicks / TicksPerSecond) % 60); }
  constexpr int32_t Milliseconds() const { return int32_t((mTicks / TicksPerMillisecond) % 1000); }

  constexpr SystemTimeSpan operator-() const { return SystemTimeSpan(int64_t(0ull - uint64_t(mTicks))); }
  constexpr SystemTimeSpan operator+(SystemTimeSpan o) const {
    return SystemTimeSpan(int64_t(uint64_t(mTicks) + uint64_t(o.mTicks)));
  }
  constexpr SystemTimeSpan operator-(SystemTimeSpan o) const {
    return SystemTimeSpan(int64_t(uint64_t(mTicks) - uint64_t(o.mTicks)));
  }
  constexpr auto operator<=>(const SystemTimeSpan&) const = default;

  // "[-][d.]hh:mm:ss[.fffffff]"
  std::string ToString() const;

 private:
  static constexpr int64_t MAX_WHOLE_MS = INT64_MAX / TicksPerMillisecond;
  static constexpr int64_t MsToTicks(int64_t ms) {
    return ms > MAX_WHOLE_MS ? MAX_WHOLE_MS * TicksPerMillisecond
                            : (ms < -MAX_WHOLE_MS ? -MAX_WHOLE_MS * TicksPerMillisecond : ms * TicksPerMillisecond);
  }

  int64_t mTicks = 0;
};

enum class DateTimeKind : int32_t { Unspecified = 0, Utc = 1, Local = 2 };

enum class DayOfWeek : int32_t { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// The platform's calendar date-time: 100-nanosecond ticks since
// 0001-01-01 00:00:00 with a kind. Comparisons look at the ticks only.
class DateTime {
 public:
  static constexpr int64_t MaxTicks = 3155378975999999999;  // 9999-12-31 23:59:59.9999999
  static constexpr int64_t UnixEpochTicks = 621355968000000000;

  constexpr DateTime() = default;
  // Ticks outside 0 .. MaxTicks are clamped into the range.
  constexpr explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified)
      : mTicks(ticks < 0 ? 0 : (ticks > MaxTicks ? MaxTicks : ticks)), mKind(kind) {}
  // Calendar constructor; an invalid date gives MinValue.
  DateTime(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0, int32_t second = 0,
           int32_t millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

  static constexpr DateTime MinValue() { return DateTime(); }
  static constexpr DateTime MaxValue() { return DateTime(MaxTicks); }
  static DateTime UtcNow();
  static DateTime Now();  // local time
  static bool IsLeapYear(int32_t year);
  static int32_t DaysInMonth(int32_t year, int32_t month);

  constexpr int64_t Ticks() const { return mTicks; }
  constexpr DateTimeKind Kind() const { return mKind; }
  int32_t Year() const;
  int32_t Month() const;
  int32_t Day() const;
  int32_t DayOfYear() const;
  Shared::DayOfWeek DayOfWeek() const;
  constexpr int32_t Hour() const { return int32_t((mTicks / SystemTimeSpan::TicksPerHour) % 24); }
  constexpr int32_t Minute() const { return int32_t((mTicks / SystemTimeSpan::TicksPerMinute) % 60); }
  constexpr int32_t Second() const { return int32_t((mTicks / SystemTimeSpan::TicksPerSecond) % 60); }
  constexpr int32_t Millisecond() const { return int32_t((mTicks / SystemTimeSpan::TicksPerMillisecond) % 1000); }
  constexpr DateTime Date() const { return DateTime(mTicks - mTicks % SystemTimeSpan::TicksPerDay, mKind); }
  constexpr SystemTimeSpan TimeOfDay() const { return SystemTimeSpan(mTicks % SystemTimeSpan::TicksPerDay); }

  static constexpr DateTime SpecifyKind(DateTime v, DateTimeKind kind) { return DateTime(v.mTicks, kind); }
  // Local -> UTC and back through the machine's time zone; an Unspecified
  // value is taken as local by ToUniversalTime and as UTC by ToLocalTime.
  DateTime ToUniversalTime() const;
  DateTime ToLocalTime() const;

  // Ticks and kind in one 64-bit word (kind in the two top bits). The unused
  // kind value 3 reads as Local, ticks past MaxTicks are clamped.
  constexpr int64_t ToBinary() const {
    return int64_t((uint64_t(uint32_t(mKind) & 3u) << 62) | uint64_t(mTicks));
  }
  static constexpr DateTime FromBinary(int64_t data) {
    const uint64_t kind = (uint64_t(data) >> 62) & 3u;
    return DateTime(int64_t(uint64_t(data) & 0x3FFFFFFFFFFFFFFFull),
                    kind == 3 ? DateTimeKind::Local : static_cast<DateTimeKind>(kind));
  }

  // Additions saturate at MinValue and MaxValue (the platform threw).
  DateTime Add(SystemTimeSpan span) const { return DateTime(SaturatingAdd(span.Ticks()), mKind); }
  DateTime AddMilliseconds(double ms) const { return Add(SystemTimeSpan::FromMilliseconds(ms)); }
  DateTime AddSeconds(double s) const { return Add(SystemTimeSpan::FromSeconds(s)); }
  DateTime AddMinutes(double m) const { return Add(SystemTimeSpan::FromMinutes(m)); }
  DateTime AddHours(double h) const { return Add(SystemTimeSpan::FromHours(h)); }
  DateTime AddDays(double d) const { return Add(SystemTimeSpan::FromDays(d)); }
  DateTime AddTicks(int64_t t) const { return DateTime(SaturatingAdd(t), mKind); }

  DateTime operator+(SystemTimeSpan s) const { return Add(s); }
  DateTime operator-(SystemTimeSpan s) const { return Add(-s); }
  SystemTimeSpan operator-(DateTime o) const { return SystemTimeSpan(mTicks - o.mTicks); }
  constexpr bool operator==(const DateTime& o) const { return mTicks == o.mTicks; }
  constexpr std::strong_ordering operator<=>(const DateTime& o) const { return mTicks <=> o.mTicks; }

  // Standard ("d", "D", "t", "T", "g", "G", "s", "u", "o", "r", "M", "Y") and
  // custom ("yyyy-MM-dd HH:mm:ss,fff", "HH:mm", quoted literals, '\' escapes)
  // date-time format strings, invariant culture. An empty format is "G".
  // Returns false, appending nothing, for an invalid format.
  bool AppendFormatted(std::string& out, std::string_view format) const;
  std::string ToString(std::string_view format = {}) const;  // invalid format gives the "G" form

 private:
  // Inline: drivers move their schedules with it on every tick.
  int64_t SaturatingAdd(int64_t ticks) const {
    // mTicks is within 0 .. MaxTicks, so only the far ends can overflow.
    if (ticks > 0 && ticks > MaxTicks - mTicks) return MaxTicks;
    if (ticks < 0 && ticks < -mTicks) return 0;
    return mTicks + ticks;
  }

  int64_t mTicks = 0;
  DateTimeKind mKind = DateTimeKind::Unspecified;
};

}  // namespace Shared

template <>
struct std::hash<Shared::DateTime> {
  size_t operator()(const Shared::DateTime& v) const noexcept { return std::hash<int64_t>()(v.Ticks()); }
};
template <>
struct std::hash<Shared::SystemTimeSpan> {
  size_t operator()(const Shared::SystemTimeSpan& v) const noexcept { return std::hash<int64_t>()(v.Ticks()); }
};

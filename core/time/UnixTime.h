#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/DateTime.h"

namespace Shared {

// UNIX seconds (signed 32-bit) and milliseconds (signed 64-bit) against the
// calendar date-times, and countdown texts against the server's clock.
class UnixTime {
 public:
  static constexpr int64_t MILLIS_PER_SEC = 1000;
  static constexpr DateTime BEGIN_EPOCH = DateTime(DateTime::UnixEpochTicks, DateTimeKind::Utc);

  static int32_t UnixTimeNow();
  // 0 for the minimum date-time; else seconds since the epoch of the UTC
  // value, truncated toward zero.
  static int32_t DateTimeToUnixTime(DateTime dt);
  static int64_t UnixTimeNowMs();
  static int64_t DateTimeToUnixTimeMs(DateTime dt);

  static int32_t MillisToSec(int64_t millis) { return static_cast<int32_t>(millis / MILLIS_PER_SEC); }
  static int64_t SecToMillis(int32_t seconds) { return int64_t(seconds) * MILLIS_PER_SEC; }

  // The server's idea of now: the current UTC time plus the offset.
  static DateTime UnixTimeNowServer(SystemTimeSpan serverTimeDelta);

  // The minimum date-time below 1; else a UTC date-time after the epoch.
  static DateTime UnixTimeToDateTime(int64_t seconds);
  static DateTime UnixTimeToDateTimeMs(int64_t milliseconds);

  // `format` filled with {0} = whole minutes and {1} = the seconds left,
  // written "00": FloatToTime(125.7f, "{0}:{1}") is "2:05".
  static std::string FloatToTime(float value, std::string_view format);
  // "hh:mm" left until the server time stamp, hours may take more digits;
  // "0:00" once it has passed.
  static std::string GetHoursMinutesTimerByServerTimestamp(int64_t serverTimeStamp, SystemTimeSpan serverToLocalDelta);

  static int32_t FutureUnixTime(int32_t offset);
  static int64_t FutureUnixTimeMs(int64_t offsetMs);
  static bool IsExpiredTime(int32_t timeSec) { return UnixTimeNow() >= timeSec; }
  static bool IsExpiredTimeMs(int64_t timeMs) { return UnixTimeNowMs() >= timeMs; }
};

class DateTimeExtensions {
 public:
  static int32_t ToUnixTime(DateTime dt) { return UnixTime::DateTimeToUnixTime(dt); }
  static std::optional<int32_t> ToUnixTime(std::optional<DateTime> dt) {
    if (!dt) return std::nullopt;
    return UnixTime::DateTimeToUnixTime(*dt);
  }
};

}  // namespace Shared

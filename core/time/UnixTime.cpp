/*
 * Converts between date-times and UNIX counts by way of 100-ns ticks, and formats countdown texts.
 * Date-times are brought to UTC before the epoch is subtracted. The minimum date-time stands for
 * "no time": it becomes 0, and counts below 1 turn back into it.
 */
#include "core/time/UnixTime.h"

#include "core/Numeric.h"
#include "core/NumberText.h"
#include "core/diag/PositionalFormat.h"

namespace Shared {

namespace {

int64_t TicksSinceEpoch(DateTime dt) { return dt.ToUniversalTime().Ticks() - UnixTime::BEGIN_EPOCH.Ticks(); }

DateTime EpochPlusTicks(int64_t count, int64_t ticksPerUnit) {
  // Dividing the available range first shows whether the multiplication below would pass the
  // largest date-time; such counts saturate there. Callers pass counts of at least 1.
  const int64_t room = (DateTime::MaxTicks - DateTime::UnixEpochTicks) / ticksPerUnit;
  if (count > room) return DateTime(DateTime::MaxTicks, DateTimeKind::Utc);
  return DateTime(DateTime::UnixEpochTicks + count * ticksPerUnit, DateTimeKind::Utc);
}

void AppendTwoDigits(std::string& out, int64_t v) {
  if (!Numeric::AppendFormatted(out, v, "00")) Numeric::AppendInteger(out, v);
}

}  // namespace

int32_t UnixTime::UnixTimeNow() { return DateTimeToUnixTime(DateTime::UtcNow()); }

int32_t UnixTime::DateTimeToUnixTime(DateTime dt) {
  if (dt == DateTime::MinValue()) return 0;
  // Division truncates toward zero, so half a second before the epoch gives 0, not -1.
  const int64_t seconds = TicksSinceEpoch(dt) / SystemTimeSpan::TicksPerSecond;
  // Past the 32-bit range the platform's conversion gave the minimum value.
  return Numeric::TruncToInt32(static_cast<double>(seconds));
}

int64_t UnixTime::UnixTimeNowMs() { return DateTimeToUnixTimeMs(DateTime::UtcNow()); }

int64_t UnixTime::DateTimeToUnixTimeMs(DateTime dt) {
  if (dt == DateTime::MinValue()) return 0;
  return TicksSinceEpoch(dt) / SystemTimeSpan::TicksPerMillisecond;
}

DateTime UnixTime::UnixTimeNowServer(SystemTimeSpan serverTimeDelta) { return DateTime::UtcNow() + serverTimeDelta; }

DateTime UnixTime::UnixTimeToDateTime(int64_t seconds) {
  if (seconds < 1) return DateTime::MinValue();
  return EpochPlusTicks(seconds, SystemTimeSpan::TicksPerSecond);
}

DateTime UnixTime::UnixTimeToDateTimeMs(int64_t milliseconds) {
  if (milliseconds < 1) return DateTime::MinValue();
  return EpochPlusTicks(milliseconds, SystemTimeSpan::TicksPerMillisecond);
}

std::string UnixTime::FloatToTime(float value, std::string_view format) {
  const int32_t s = Numeric::TruncToInt32(value);
  const int32_t minutes = s / 60;
  std::string seconds;
  AppendTwoDigits(seconds, s % 60);
  // Seconds are passed as finished text so that their leading zero survives: 125 becomes 2 and
  // "05".
  const LogArg args[] = {LogArg(minutes), LogArg(seconds)};
  return FormatPositional(format, args);
}

std::string UnixTime::GetHoursMinutesTimerByServerTimestamp(int64_t serverTimeStamp,
                                                            SystemTimeSpan serverToLocalDelta) {
  // The offset moves local UTC onto the server's clock before the subtraction.
  const int64_t remaining = serverTimeStamp - DateTimeToUnixTime(DateTime::UtcNow() + serverToLocalDelta);
  if (remaining < 0) return "0:00";
  std::string out;
  AppendTwoDigits(out, remaining / 3600);
  out += ':';
  // Leftover seconds are dropped: 3725 gives "01:02", and 59 gives "00:00", distinct from the
  // "0:00" of a passed stamp.
  AppendTwoDigits(out, (remaining % 3600) / 60);
  return out;
}

// The sum wraps past the 32-bit range, so a very large offset can yield a time in the past.
int32_t UnixTime::FutureUnixTime(int32_t offset) { return Numeric::WrapAdd(offset, UnixTimeNow()); }

int64_t UnixTime::FutureUnixTimeMs(int64_t offsetMs) { return Numeric::WrapAdd(offsetMs, UnixTimeNowMs()); }

}  // namespace Shared

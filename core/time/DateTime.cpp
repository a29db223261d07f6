/*
 * Turns tick counts into calendar fields, text and zone-shifted times, and back. Calendar reads go
 * through CivilFromTicks, which splits a day number into year, month and day, while the calendar
 * constructor runs the opposite way through DaysToYear and the month tables. Zone conversion asks
 * the C library for the offset at a UTC instant and, for a local time, tests candidate offsets
 * against it. Formatting expands a one-letter format to a pattern, which FormatCustom then walks
 * character by character. FormatCustom may leave partial text on failure, so AppendFormatted cuts
 * the output back to its old length.
 */
#include "core/time/DateTime.h"

#include <cmath>
#include <ctime>

#include "core/NumberText.h"

namespace Shared {

namespace {

constexpr int64_t TICKS_PER_MS = SystemTimeSpan::TicksPerMillisecond;
constexpr int64_t TICKS_PER_SECOND = SystemTimeSpan::TicksPerSecond;
constexpr int64_t TICKS_PER_DAY = SystemTimeSpan::TicksPerDay;
// The largest whole number of milliseconds a span can hold.
constexpr int64_t MAX_MILLISECONDS = INT64_MAX / TICKS_PER_MS;

// Cycle lengths of the Gregorian calendar: 1461 days in 4 years, 36524 in 100 (the century year
// loses its leap day), 146097 in 400 (one leap day comes back).
constexpr int32_t DAYS_PER_YEAR = 365;
constexpr int32_t DAYS_PER4_YEARS = DAYS_PER_YEAR * 4 + 1;
constexpr int32_t DAYS_PER100_YEARS = DAYS_PER4_YEARS * 25 - 1;
constexpr int32_t DAYS_PER400_YEARS = DAYS_PER100_YEARS * 4 + 1;

// Entry m - 1 is the number of days before month m, and entry m the number up to its end. The
// thirteenth entry lets December be measured like the other months.
constexpr int32_t DAYS_TO_MONTH365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int32_t DAYS_TO_MONTH366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

const char* const MONTH_NAMES[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const MONTH_ABBREV[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed by the DayOfWeek value, so the order must match that enum, Sunday first.
const char* const DAY_NAMES[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const DAY_ABBREV[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Milliseconds (already scaled) to a span, rounded half away from zero to a
// whole millisecond and saturated at the whole-millisecond range; NaN is zero.
SystemTimeSpan FromScaledMilliseconds(double value, double scale) {
  const double ms = value * scale;
  if (std::isnan(ms)) return SystemTimeSpan::Zero();
  // The cast below truncates toward zero, so moving half a unit away from zero first does the
  // rounding: 1.5 becomes 2.0 and gives 2, -1.5 gives -2, and 0.4 becomes 0.9 and gives 0.
  const double rounded = ms + (ms >= 0 ? 0.5 : -0.5);
  // Both limits are tested before the cast, because converting a double outside the int64_t range
  // is undefined.
  if (rounded >= double(MAX_MILLISECONDS)) return SystemTimeSpan(MAX_MILLISECONDS * TICKS_PER_MS);
  if (rounded <= -double(MAX_MILLISECONDS)) return SystemTimeSpan(-MAX_MILLISECONDS * TICKS_PER_MS);
  return SystemTimeSpan(int64_t(rounded) * TICKS_PER_MS);
}

// Days since 0001-01-01 of the first day of `year`.
int64_t DaysToYear(int32_t year) {
  // Counts the full years before this one, adding one leap day per 4 years, less one per 100, plus
  // one per 400. For 2024, y is 2023: 738395 + 505 - 20 + 5 = 738885.
  const int64_t y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

struct Civil {
  int32_t year, month, day, dayOfYear;
};

// Peels off 400-, 100-, 4- and 1-year cycles, leaving n as the zero-based day of the year. Day
// 738944 gives y400 = 5, y100 = 0, y4 = 5, y1 = 3 and n = 59, which is year 2024, day 60, February
// 29.
Civil CivilFromTicks(int64_t ticks) {
  int32_t n = int32_t(ticks / TICKS_PER_DAY);
  const int32_t y400 = n / DAYS_PER400_YEARS;
  n -= y400 * DAYS_PER400_YEARS;
  int32_t y100 = n / DAYS_PER100_YEARS;
  // Day 146096 of the cycle divided by 36524 gives 4, though there are only centuries 0 to 3;
  // without the correction that December 31 would fall into the next year.
  if (y100 == 4) y100 = 3;  // the last day of a 400-year cycle
  n -= y100 * DAYS_PER100_YEARS;
  const int32_t y4 = n / DAYS_PER4_YEARS;
  n -= y4 * DAYS_PER4_YEARS;
  int32_t y1 = n / DAYS_PER_YEAR;
  if (y1 == 4) y1 = 3;  // the last day of a leap year
  n -= y1 * DAYS_PER_YEAR;
  Civil c{};
  c.year = y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1;
  c.dayOfYear = n + 1;
  // The fourth year of a group is leap, except in the last group of a century (y4 is 24), where
  // only the fourth century's closing year is.
  const bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
  const int32_t* days = leap ? DAYS_TO_MONTH366 : DAYS_TO_MONTH365;
  // No month is longer than 32 days, so n / 32 cannot overshoot. The loop stops by December at the
  // latest, since n is below the table's last entry.
  int32_t m = (n >> 5) + 1;  // a first guess never past the month
  while (n >= days[m]) ++m;
  c.month = m;
  c.day = n - days[m - 1] + 1;
  return c;
}

struct ZoneInfo {
  int64_t offset;  // seconds east of UTC
  bool dst;
};

// The machine's zone at the UTC instant `utcSeconds`.
ZoneInfo ZoneAtUtc(int64_t utcSeconds) {
  const time_t t = time_t(utcSeconds);
  struct tm local {};
  // When the C library cannot convert the instant, the zone counts as UTC without daylight saving.
  if (!localtime_r(&t, &local)) return {0, false};
  return {int64_t(local.tm_gmtoff), local.tm_isdst > 0};
}

int64_t LocalOffsetAtUtc(int64_t utcSeconds) { return ZoneAtUtc(utcSeconds).offset; }

// Seconds east of UTC for a local wall-clock time given as seconds since the
// epoch read as if it were UTC. A local time that occurs twice (clocks set
// back) or never (clocks set forward) takes the standard-time offset, as the
// platform's zone lookup does. Assumes at most one change within a day.
int64_t LocalOffsetAtLocal(int64_t localSeconds) {
  // The offsets a day earlier and a day later are the two candidates around a possible change. One
  // fits if the UTC instant it leads to really has that offset.
  const ZoneInfo before = ZoneAtUtc(localSeconds - 86400);
  const ZoneInfo after = ZoneAtUtc(localSeconds + 86400);
  const bool beforeFits = ZoneAtUtc(localSeconds - before.offset).offset == before.offset;
  if (before.offset == after.offset) {
    if (beforeFits) return before.offset;
    return ZoneAtUtc(localSeconds - before.offset).offset;  // a change of rules only, not of offset
  }
  const bool afterFits = ZoneAtUtc(localSeconds - after.offset).offset == after.offset;
  // With +1 h before and +2 h after a change at 01:00 UTC, local 02:30 never occurs: it leads to
  // 01:30 or 00:30 UTC, and neither fits. When clocks go back, both fit. Only a single fit decides
  // here.
  if (beforeFits != afterFits) return beforeFits ? before.offset : after.offset;
  // Twice or never: the standard-time one of the two.
  if (before.dst != after.dst) return before.dst ? after.offset : before.offset;
  return before.offset;
}

// Plain division truncates toward zero, which would put instants before 1970 in the wrong second:
// -5 ticks must be second -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int64_t ClampTicks(int64_t ticks) { return ticks < 0 ? 0 : (ticks > DateTime::MaxTicks ? DateTime::MaxTicks : ticks); }

void AppendDigits(std::string& out, int64_t value, int minDigits) { Numeric::AppendPadded(out, value, minDigits); }

// The count is the number of 'z' characters: 1 and 2 print hours only, 3 adds the minutes. For
// -12600 seconds the sign is '-', the hours 3 and the minutes 30; leftover seconds are dropped.
void AppendOffset(std::string& out, int64_t offsetSeconds, int count) {
  out.push_back(offsetSeconds < 0 ? '-' : '+');
  const int64_t a = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  const int64_t hours = a / 3600;
  const int64_t minutes = (a / 60) % 60;
  if (count == 1) {
    AppendDigits(out, hours, 1);
  } else {
    AppendDigits(out, hours, 2);
    if (count >= 3) {
      out.push_back(':');
      AppendDigits(out, minutes, 2);
    }
  }
}

size_t RepeatCount(std::string_view f, size_t i) {
  size_t n = 1;
  while (i + n < f.size() && f[i + n] == f[i]) ++n;
  return n;
}

// The offset from UTC printed by 'z' and 'K' for a value of this kind.
int64_t OffsetForFormat(const DateTime& v) {
  // An Unspecified value is treated as local time here, as in ToUniversalTime.
  if (v.Kind() == DateTimeKind::Utc) return 0;
  const int64_t localSeconds = FloorDiv(v.Ticks() - DateTime::UnixEpochTicks, TICKS_PER_SECOND);
  return LocalOffsetAtLocal(localSeconds);
}

// Each case sets n to the number of format characters it used up, and the loop advances by that.
// Returning false leaves what was already appended in place for the caller to remove.
bool FormatCustom(std::string& out, const DateTime& v, std::string_view f) {
  // Keeps the 'F' case from removing a '.' that was in the output before this call.
  const size_t start = out.size();
  const Civil c = CivilFromTicks(v.Ticks());
  size_t i = 0;
  while (i < f.size()) {
    const char ch = f[i];
    size_t n = 1;
    switch (ch) {
      case 'y':
        n = RepeatCount(f, i);
        // One or two letters print the year within its century, so 2024 gives 24; longer runs
        // print the whole year with the run length as minimum width.
        if (n <= 2) AppendDigits(out, c.year % 100, int(n));
        else AppendDigits(out, c.year, int(n));
        break;
      case 'M':
        n = RepeatCount(f, i);
        if (n <= 2) AppendDigits(out, c.month, int(n));
        else out += (n == 3 ? MONTH_ABBREV : MONTH_NAMES)[c.month - 1];
        break;
      case 'd':
        n = RepeatCount(f, i);
        if (n <= 2) {
          AppendDigits(out, c.day, int(n));
        } else {
          const int dow = int(v.DayOfWeek());
          out += (n == 3 ? DAY_ABBREV : DAY_NAMES)[dow];
        }
        break;
      case 'h': {
        n = RepeatCount(f, i);
        int h = v.Hour() % 12;
        if (h == 0) h = 12;
        AppendDigits(out, h, n >= 2 ? 2 : 1);
        break;
      }
      case 'H':
        n = RepeatCount(f, i);
        AppendDigits(out, v.Hour(), n >= 2 ? 2 : 1);
        break;
      case 'm':
        n = RepeatCount(f, i);
        AppendDigits(out, v.Minute(), n >= 2 ? 2 : 1);
        break;
      case 's':
        n = RepeatCount(f, i);
        AppendDigits(out, v.Second(), n >= 2 ? 2 : 1);
        break;
      case 'f':
      case 'F': {
        n = RepeatCount(f, i);
        // A tick is a tenth of a microsecond, so a second has only seven decimal digits to show.
        if (n > 7) return false;
        int64_t frac = v.Ticks() % TICKS_PER_SECOND;
        // Cuts the fraction to n digits without rounding: 1234567 with "fff" is divided four times
        // and gives 123.
        for (size_t k = n; k < 7; ++k) frac /= 10;
        if (ch == 'f') {
          AppendDigits(out, frac, int(n));
        } else {
          int digits = int(n);
          // 'F' drops trailing zeros: 120 with three digits becomes 12 with two. A zero fraction
          // runs down to no digits at all.
          while (digits > 0 && frac % 10 == 0) {
            frac /= 10;
            --digits;
          }
          if (digits > 0) {
            AppendDigits(out, frac, digits);
          } else if (out.size() > start && out.back() == '.') {
            out.pop_back();  // no fraction: drop the separator before it
          }
        }
        break;
      }
      case 't':
        n = RepeatCount(f, i);
        if (n == 1) out.push_back(v.Hour() < 12 ? 'A' : 'P');
        else out += v.Hour() < 12 ? "AM" : "PM";
        break;
      case 'g':
        n = RepeatCount(f, i);
        out += "A.D.";
        break;
      case 'K':
        // An Unspecified value prints nothing for 'K', unlike 'z', which prints the local offset.
        if (v.Kind() == DateTimeKind::Utc) out.push_back('Z');
        else if (v.Kind() == DateTimeKind::Local) AppendOffset(out, OffsetForFormat(v), 3);
        break;
      case 'z':
        n = RepeatCount(f, i);
        AppendOffset(out, OffsetForFormat(v), n >= 3 ? 3 : int(n));
        break;
      case ':':
      case '/':
        out.push_back(ch);
        break;
      case '\'':
      // A quoted literal ends at the same quote character that opened it, so the other kind may
      // appear inside. A backslash takes the next character as it is, even a quote.
      case '"': {
        size_t k = i + 1;
        bool closed = false;
        while (k < f.size()) {
          const char q = f[k];
          if (q == ch) {
            closed = true;
            break;
          }
          if (q == '\\') {
            if (k + 1 >= f.size()) return false;
            out.push_back(f[k + 1]);
            k += 2;
            continue;
          }
          out.push_back(q);
          ++k;
        }
        if (!closed) return false;
        // Covers both quotes: for 'GMT' k stands 4 past i, so 5 characters are consumed.
        n = k - i + 1;
        break;
      }
      case '%': {
        // One specifier on its own, e.g. "%d" for the day alone.
        if (i + 1 >= f.size() || f[i + 1] == '%') return false;
        // AppendFormatted reads a lone "d" as a standard format, so "%d" is the way to ask for the
        // bare specifier. As "%%" is refused, the recursion goes one level deep at most.
        const char one[1] = {f[i + 1]};
        if (!FormatCustom(out, v, std::string_view(one, 1))) return false;
        n = 2;
        break;
      }
      case '\\':
        if (i + 1 >= f.size()) return false;
        out.push_back(f[i + 1]);
        n = 2;
        break;
      default:
        out.push_back(ch);
        break;
    }
    i += n;
  }
  return true;
}

}  // namespace

// ---- SystemTimeSpan ----

SystemTimeSpan SystemTimeSpan::FromMilliseconds(double ms) { return FromScaledMilliseconds(ms, 1.0); }
SystemTimeSpan SystemTimeSpan::FromSeconds(double s) { return FromScaledMilliseconds(s, 1000.0); }
SystemTimeSpan SystemTimeSpan::FromMinutes(double m) { return FromScaledMilliseconds(m, 60000.0); }
SystemTimeSpan SystemTimeSpan::FromHours(double h) { return FromScaledMilliseconds(h, 3600000.0); }
SystemTimeSpan SystemTimeSpan::FromDays(double d) { return FromScaledMilliseconds(d, 86400000.0); }

double SystemTimeSpan::TotalMilliseconds() const {
  const double ms = double(mTicks) / double(TicksPerMillisecond);
  if (ms > double(MAX_MILLISECONDS)) return double(MAX_MILLISECONDS);
  if (ms < -double(MAX_MILLISECONDS)) return -double(MAX_MILLISECONDS);
  return ms;
}

std::string SystemTimeSpan::ToString() const {
  std::string out;
  uint64_t t = uint64_t(mTicks);
  if (mTicks < 0) {
    out.push_back('-');
    // Negated as unsigned, because the magnitude of INT64_MIN does not fit in int64_t.
    t = 0ull - t;
  }
  const uint64_t days = t / uint64_t(TicksPerDay);
  uint64_t rest = t % uint64_t(TicksPerDay);
  if (days != 0) {
    AppendDigits(out, int64_t(days), 1);
    out.push_back('.');
  }
  AppendDigits(out, int64_t(rest / uint64_t(TicksPerHour)), 2);
  rest %= uint64_t(TicksPerHour);
  out.push_back(':');
  AppendDigits(out, int64_t(rest / uint64_t(TicksPerMinute)), 2);
  rest %= uint64_t(TicksPerMinute);
  out.push_back(':');
  AppendDigits(out, int64_t(rest / uint64_t(TicksPerSecond)), 2);
  rest %= uint64_t(TicksPerSecond);
  // The fraction appears only when it is not zero, and then with seven digits, one for each
  // decimal place of a tick.
  if (rest != 0) {
    out.push_back('.');
    AppendDigits(out, int64_t(rest), 7);
  }
  return out;
}

// ---- DateTime ----

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                   int32_t millisecond, DateTimeKind kind)
    : mKind(kind) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    // Only the ticks fall back to zero; the kind passed in is kept.
    mTicks = 0;
    return;
  }
  const int32_t* days = IsLeapYear(year) ? DAYS_TO_MONTH366 : DAYS_TO_MONTH365;
  // Both month and day count from 1, hence the two subtractions. For 2024-03-01 this is 738885 +
  // 60 + 1 - 1 = 738945.
  const int64_t totalDays = DaysToYear(year) + days[month - 1] + day - 1;
  mTicks = totalDays * TICKS_PER_DAY + (int64_t(hour) * 3600 + int64_t(minute) * 60 + second) * TICKS_PER_SECOND +
           int64_t(millisecond) * TICKS_PER_MS;
}

DateTime DateTime::UtcNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  const int64_t ticks = UnixEpochTicks + int64_t(ts.tv_sec) * TICKS_PER_SECOND + int64_t(ts.tv_nsec) / 100;
  return DateTime(ticks, DateTimeKind::Utc);
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

bool DateTime::IsLeapYear(int32_t year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

int32_t DateTime::DaysInMonth(int32_t year, int32_t month) {
  // Zero days for a month outside 1 to 12, so no day number can be valid in it.
  if (month < 1 || month > 12) return 0;
  const int32_t* days = IsLeapYear(year) ? DAYS_TO_MONTH366 : DAYS_TO_MONTH365;
  return days[month] - days[month - 1];
}

// These accessors each repeat the whole calendar split; FormatCustom does it once and reuses the
// fields.
int32_t DateTime::Year() const { return CivilFromTicks(mTicks).year; }
int32_t DateTime::Month() const { return CivilFromTicks(mTicks).month; }
int32_t DateTime::Day() const { return CivilFromTicks(mTicks).day; }
int32_t DateTime::DayOfYear() const { return CivilFromTicks(mTicks).dayOfYear; }
Shared::DayOfWeek DateTime::DayOfWeek() const {
  // 0001-01-01 was a Monday.
  return static_cast<Shared::DayOfWeek>((mTicks / TICKS_PER_DAY + 1) % 7);
}

DateTime DateTime::ToUniversalTime() const {
  if (mKind == DateTimeKind::Utc) return *this;
  const int64_t localSeconds = FloorDiv(mTicks - UnixEpochTicks, TICKS_PER_SECOND);
  const int64_t offset = LocalOffsetAtLocal(localSeconds);
  // The offset is applied to the full ticks, so the part below a second survives. Clamping matters
  // near year 1 and year 9999, where the shift could leave the range.
  return DateTime(ClampTicks(mTicks - offset * TICKS_PER_SECOND), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
  if (mKind == DateTimeKind::Local) return *this;
  const int64_t utcSeconds = FloorDiv(mTicks - UnixEpochTicks, TICKS_PER_SECOND);
  // A UTC instant has exactly one offset, so no candidates need testing in this direction.
  const int64_t offset = LocalOffsetAtUtc(utcSeconds);
  return DateTime(ClampTicks(mTicks + offset * TICKS_PER_SECOND), DateTimeKind::Local);
}

bool DateTime::AppendFormatted(std::string& out, std::string_view format) const {
  const size_t start = out.size();
  bool ok;
  if (format.size() == 1) {
    // A copy, since 'r' and 'U' print the value moved to UTC.
    DateTime v = *this;
    std::string_view pattern;
    switch (format[0]) {
      case 'd': pattern = "MM/dd/yyyy"; break;
      case 'D': pattern = "dddd, dd MMMM yyyy"; break;
      case 'f': pattern = "dddd, dd MMMM yyyy HH:mm"; break;
      case 'F': pattern = "dddd, dd MMMM yyyy HH:mm:ss"; break;
      case 'g': pattern = "MM/dd/yyyy HH:mm"; break;
      case 'G': pattern = "MM/dd/yyyy HH:mm:ss"; break;
      case 'm': case 'M': pattern = "MMMM dd"; break;
      case 'o': case 'O': pattern = "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK"; break;
      case 'r': case 'R':
        // Only a Local value is moved; an Unspecified one is printed unchanged, whereas 'U' below
        // converts it as local time.
        if (v.mKind == DateTimeKind::Local) v = v.ToUniversalTime();
        pattern = "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
        break;
      case 's': pattern = "yyyy'-'MM'-'dd'T'HH':'mm':'ss"; break;
      case 't': pattern = "HH:mm"; break;
      case 'T': pattern = "HH:mm:ss"; break;
      // The 'Z' is a quoted literal: the value is printed without conversion, whatever its kind.
      case 'u': pattern = "yyyy'-'MM'-'dd HH':'mm':'ss'Z'"; break;
      case 'U':
        v = v.ToUniversalTime();
        pattern = "dddd, dd MMMM yyyy HH:mm:ss";
        break;
      case 'y': case 'Y': pattern = "yyyy MMMM"; break;
      default: return false;
    }
    ok = FormatCustom(out, v, pattern);
  } else if (format.empty()) {
    ok = FormatCustom(out, *this, "MM/dd/yyyy HH:mm:ss");
  } else {
    ok = FormatCustom(out, *this, format);
  }
  if (!ok) out.resize(start);
  return ok;
}

std::string DateTime::ToString(std::string_view format) const {
  std::string out;
  // The failed attempt leaves the string empty, so the "G" text stands alone. Its pattern holds
  // only valid specifiers and separators, so the second call succeeds.
  if (!AppendFormatted(out, format)) AppendFormatted(out, "G");
  return out;
}

}  // namespace Shared

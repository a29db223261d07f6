/*
 * Checks a tick-based time span and calendar date: their construction, arithmetic, conversion
 * between UTC and local time, and text output. Most tests compare a table of inputs with literal
 * results, while one walks day by day through 400 years beside its own simple calendar. Bad input
 * is expected to give a clamped or default value, or a false result, not an exception. Tests whose
 * results depend on the time zone use a fixture that sets TZ for the process and puts it back
 * afterwards, so they must not run beside other code that reads the zone. Equality of dates
 * ignores the kind, which is why Kind() is checked separately.
 */
#include "core/time/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>

using namespace Shared;

namespace {

// Ticks in one millisecond, 10,000: further down 15000 ticks read as 1.5 ms.
constexpr int64_t MS = SystemTimeSpan::TicksPerMillisecond;

// One argument is a tick count, three are hours, minutes and seconds, and five add days in front
// and milliseconds at the end. Parts that exceed their unit carry over, so 25 hours have a Days()
// of 1, and on a negative span the parts are negative too.
TEST(SystemTimeSpanTest, ConstructorsAndParts) {
  const SystemTimeSpan s(1, 2, 3, 4, 5);
  EXPECT_EQ(s.Ticks(), ((((1LL * 24 + 2) * 60 + 3) * 60 + 4) * 1000 + 5) * MS);
  EXPECT_EQ(s.Days(), 1);
  EXPECT_EQ(s.Hours(), 2);
  EXPECT_EQ(s.Minutes(), 3);
  EXPECT_EQ(s.Seconds(), 4);
  EXPECT_EQ(s.Milliseconds(), 5);
  const SystemTimeSpan n = -s;
  EXPECT_EQ(n.Days(), -1);
  EXPECT_EQ(n.Hours(), -2);
  EXPECT_EQ(n.Milliseconds(), -5);
  EXPECT_EQ(SystemTimeSpan(25, 0, 0).Days(), 1);
  EXPECT_EQ(SystemTimeSpan(0, 90, 0), SystemTimeSpan(1, 30, 0));
  EXPECT_DOUBLE_EQ(SystemTimeSpan(0, 0, 90).TotalMinutes(), 1.5);
  EXPECT_DOUBLE_EQ(SystemTimeSpan(36, 0, 0).TotalDays(), 1.5);
  EXPECT_LT(SystemTimeSpan(1), SystemTimeSpan(2));
  // Totals beyond the range saturate at the largest whole millisecond.
  EXPECT_EQ(SystemTimeSpan(INT32_MAX, 0, 0).Ticks(), INT64_MAX / MS * MS);
  // The negative end is the mirror image of the positive one, so it stays a little above MinValue.
  // Days and hours are both extreme here, which makes the sum overflow 64-bit ticks unless the
  // constructor guards against it.
  EXPECT_EQ(SystemTimeSpan(INT32_MIN, INT32_MIN, 0, 0, 0).Ticks(), -(INT64_MAX / MS * MS));
  // These parts are exactly the largest whole millisecond, so the limit is reached here without
  // clamping.
  EXPECT_EQ(SystemTimeSpan(10675199, 2, 48, 5, 477).Ticks(), INT64_MAX / MS * MS);
  // Also proves that the constructor and Ticks() can be evaluated at compile time.
  static_assert(SystemTimeSpan(0, 0, 1).Ticks() == SystemTimeSpan::TicksPerSecond);
  // Arithmetic wraps instead of overflowing.
  EXPECT_EQ((SystemTimeSpan::MaxValue() + SystemTimeSpan(1)), SystemTimeSpan::MinValue());
  // The lowest 64-bit value has no positive counterpart, so negating it wraps back to itself.
  EXPECT_EQ(-SystemTimeSpan::MinValue(), SystemTimeSpan::MinValue());
}

// Halves round away from zero: 1.5 becomes 2 and -1.5 becomes -2, while -0.4 becomes 0. NaN gives
// an empty span, and values too large for the range, infinity included, stop at the largest whole
// millisecond with their sign kept. Such doubles must be caught before the cast, since converting
// them to an integer is undefined in C++.
TEST(SystemTimeSpanTest, FromRoundsToTheNearestMillisecond) {
  const struct {
    SystemTimeSpan got;
    int64_t ms;
  } cases[] = {
      {SystemTimeSpan::FromMilliseconds(1.5), 2},
      {SystemTimeSpan::FromMilliseconds(1.4999), 1},
      {SystemTimeSpan::FromMilliseconds(-1.5), -2},
      {SystemTimeSpan::FromMilliseconds(-0.4), 0},
      {SystemTimeSpan::FromMilliseconds(0.0001), 0},
      {SystemTimeSpan::FromSeconds(2.25), 2250},
      {SystemTimeSpan::FromSeconds(-0.0004), 0},
      {SystemTimeSpan::FromMinutes(1.5), 90000},
      {SystemTimeSpan::FromHours(-0.5), -1800000},
      {SystemTimeSpan::FromDays(1), 86400000},
      {SystemTimeSpan::FromMilliseconds(std::numeric_limits<double>::quiet_NaN()), 0},
      {SystemTimeSpan::FromMilliseconds(1e300), INT64_MAX / MS},
      {SystemTimeSpan::FromDays(-1e20), -(INT64_MAX / MS)},
      {SystemTimeSpan::FromSeconds(std::numeric_limits<double>::infinity()), INT64_MAX / MS},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got.Ticks(), c.ms * MS) << c.ms;
}

TEST(SystemTimeSpanTest, TotalMillisecondsIsClamped) {
  EXPECT_DOUBLE_EQ(SystemTimeSpan(15000).TotalMilliseconds(), 1.5);
  EXPECT_DOUBLE_EQ(SystemTimeSpan(-15000).TotalMilliseconds(), -1.5);
  // The exact quotient would have a fraction of about .58, which the clamp removes. The whole
  // number is below 2^53, so the double holds it exactly and plain equality works.
  EXPECT_EQ(SystemTimeSpan::MaxValue().TotalMilliseconds(), double(INT64_MAX / MS));
  EXPECT_EQ(SystemTimeSpan::MinValue().TotalMilliseconds(), -double(INT64_MAX / MS));
  EXPECT_DOUBLE_EQ(SystemTimeSpan(0, 0, 3).TotalSeconds(), 3.0);
}

// The day part appears when it isn't zero, and so does the fraction, which then has seven digits.
// 100 hours are 4 days and 4 hours, hence "4.04:00:00". MinValue ends in 808, one tick more than
// MaxValue, so its digits can't be produced by first negating the signed value.
TEST(SystemTimeSpanTest, ToString) {
  const struct {
    SystemTimeSpan v;
    const char* text;
  } cases[] = {
      {SystemTimeSpan::Zero(), "00:00:00"},
      {SystemTimeSpan(1, 2, 3), "01:02:03"},
      {SystemTimeSpan(1, 2, 3, 4, 500), "1.02:03:04.5000000"},
      {SystemTimeSpan(-SystemTimeSpan(0, 0, 1)), "-00:00:01"},
      {SystemTimeSpan(1), "00:00:00.0000001"},
      {SystemTimeSpan(-1), "-00:00:00.0000001"},
      {SystemTimeSpan(100, 0, 0), "4.04:00:00"},
      {SystemTimeSpan::MaxValue(), "10675199.02:48:05.4775807"},
      {SystemTimeSpan::MinValue(), "-10675199.02:48:05.4775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.ToString(), c.text);
}

TEST(DateTimeCalendar, ConstructorAndGetters) {
  const DateTime d(2019, 1, 2, 3, 4, 5, 6);
  EXPECT_EQ(d.Year(), 2019);
  EXPECT_EQ(d.Month(), 1);
  EXPECT_EQ(d.Day(), 2);
  EXPECT_EQ(d.Hour(), 3);
  EXPECT_EQ(d.Minute(), 4);
  EXPECT_EQ(d.Second(), 5);
  EXPECT_EQ(d.Millisecond(), 6);
  EXPECT_EQ(d.DayOfYear(), 2);
  EXPECT_EQ(d.DayOfWeek(), DayOfWeek::Wednesday);
  EXPECT_EQ(d.Kind(), DateTimeKind::Unspecified);
  // Date() drops the time of day and TimeOfDay() keeps just that, so together they make up the
  // whole value.
  EXPECT_EQ(d.Date(), DateTime(2019, 1, 2));
  EXPECT_EQ(d.TimeOfDay(), SystemTimeSpan(0, 3, 4, 5, 6));

  // Tick 0 is the first day of year 1, a Monday. This and the next fixed weekdays anchor the
  // calendar that the long walk checks in relative terms.
  EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
  EXPECT_EQ(DateTime(1, 1, 1).DayOfWeek(), DayOfWeek::Monday);
  EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
  EXPECT_EQ(DateTime(1970, 1, 1).DayOfWeek(), DayOfWeek::Thursday);
  EXPECT_EQ(DateTime(2000, 1, 1).DayOfWeek(), DayOfWeek::Saturday);
  // The constructor resolves milliseconds, so the last value it can build lies 9999 ticks before
  // the last tick of the year 9999.
  EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).Ticks() + 9999, DateTime::MaxTicks);
  EXPECT_EQ(DateTime::MaxValue().Year(), 9999);
  EXPECT_EQ(DateTime::MaxValue().DayOfYear(), 365);
  EXPECT_EQ(DateTime(2000, 12, 31).DayOfYear(), 366);
  EXPECT_EQ(DateTime(2000, 2, 29).Day(), 29);
  EXPECT_EQ(DateTime(2019, 1, 2, 0, 0, 0, 0, DateTimeKind::Utc).Kind(), DateTimeKind::Utc);
}

// One component is out of range in each entry, and the whole date then becomes MinValue; nothing
// is carried over into the next month or day. 1900 has no 29 February because a century year is a
// leap year only when divisible by 400.
TEST(DateTimeCalendar, InvalidDatesGiveMinValue) {
  const DateTime bad[] = {DateTime(1900, 2, 29), DateTime(2019, 13, 1), DateTime(2019, 0, 1), DateTime(2019, 4, 31),
                          DateTime(0, 1, 1),     DateTime(10000, 1, 1), DateTime(2019, 1, 1, 24), DateTime(2019, 1, 1, 0, 60),
                          DateTime(2019, 1, 1, 0, 0, -1), DateTime(2019, 1, 1, 0, 0, 0, 1000)};
  for (const DateTime& d : bad) EXPECT_EQ(d, DateTime::MinValue());
  EXPECT_TRUE(DateTime::IsLeapYear(2000));
  EXPECT_FALSE(DateTime::IsLeapYear(1900));
  EXPECT_TRUE(DateTime::IsLeapYear(2024));
  EXPECT_EQ(DateTime::DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DateTime::DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DateTime::DaysInMonth(2023, 13), 0);
  // The tick constructor clamps to the valid range at both ends.
  EXPECT_EQ(DateTime(-5).Ticks(), 0);
  EXPECT_EQ(DateTime(INT64_MAX).Ticks(), DateTime::MaxTicks);
}

TEST(DateTimeCalendar, EveryDayOfFourCenturiesRoundTrips) {
  // Walk day by day across a full 400-year cycle, including 1600, 1700 and 2000.
  int64_t ticks = DateTime(1600, 1, 1).Ticks();
  int32_t year = 1600, month = 1, day = 1, dayOfYear = 1;
  // The first weekday is taken from the class itself, so the loop checks that weekdays follow one
  // another, not that the first one is right.
  int dow = int(DateTime(ticks).DayOfWeek());
  // 400 years have 400 * 365 + 97 leap days = 146097 days. The two extra rounds step into the next
  // cycle, ending on 2000-01-02.
  for (int i = 0; i < 146097 + 2; ++i, ticks += SystemTimeSpan::TicksPerDay) {
    const DateTime d(ticks);
    ASSERT_EQ(d.Year(), year);
    ASSERT_EQ(d.Month(), month);
    ASSERT_EQ(d.Day(), day);
    ASSERT_EQ(d.DayOfYear(), dayOfYear);
    ASSERT_EQ(int(d.DayOfWeek()), dow);
    // The opposite direction: the parts kept by the loop must lead back to the same ticks.
    ASSERT_EQ(DateTime(year, month, day).Ticks(), ticks);
    dow = (dow + 1) % 7;
    ++dayOfYear;
    // DaysInMonth is asked about the month just walked, before month and year move on; the other
    // way round, the length of the wrong month would be used.
    if (++day > DateTime::DaysInMonth(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
        dayOfYear = 1;
      }
    }
  }
}

// Results keep the kind and stop at MinValue or MaxValue. The methods taking a double round to
// whole milliseconds, while AddTicks keeps single ticks.
TEST(DateTimeArithmetic, AddSaturatesAtTheEnds) {
  const DateTime d(2019, 1, 2, 3, 4, 5, 6, DateTimeKind::Utc);
  EXPECT_EQ(d.AddDays(1), DateTime(2019, 1, 3, 3, 4, 5, 6));
  EXPECT_EQ(d.AddDays(1).Kind(), DateTimeKind::Utc);
  EXPECT_EQ(d.AddHours(-4), DateTime(2019, 1, 1, 23, 4, 5, 6));
  EXPECT_EQ(d.AddMinutes(56), DateTime(2019, 1, 2, 4, 0, 5, 6));
  EXPECT_EQ(d.AddSeconds(0.5), DateTime(2019, 1, 2, 3, 4, 5, 506));
  EXPECT_EQ(d.AddMilliseconds(0.6), DateTime(2019, 1, 2, 3, 4, 5, 7));  // whole milliseconds
  EXPECT_EQ(d.AddTicks(3).Ticks(), d.Ticks() + 3);
  EXPECT_EQ(d + SystemTimeSpan(1, 0, 0), DateTime(2019, 1, 2, 4, 4, 5, 6));
  EXPECT_EQ(d - SystemTimeSpan(1, 0, 0), DateTime(2019, 1, 2, 2, 4, 5, 6));
  EXPECT_EQ(DateTime(2019, 1, 3) - DateTime(2019, 1, 2), SystemTimeSpan(24, 0, 0));

  EXPECT_EQ(DateTime::MaxValue().AddDays(1), DateTime::MaxValue());
  // The plain sum wouldn't fit into 64 bits, so the limit has to be detected without computing it
  // first.
  EXPECT_EQ(DateTime::MaxValue().AddTicks(INT64_MAX), DateTime::MaxValue());
  EXPECT_EQ(DateTime::MaxValue().AddTicks(INT64_MIN), DateTime::MinValue());
  EXPECT_EQ(DateTime::MinValue().AddTicks(-1), DateTime::MinValue());
  // The huge amount is clamped as a span first, and that span is still longer than the whole
  // calendar, so the date ends at MaxValue.
  EXPECT_EQ(DateTime::MinValue().AddMilliseconds(1e300), DateTime::MaxValue());
  EXPECT_EQ(d.Add(SystemTimeSpan::MinValue()), DateTime::MinValue());
  // NaN becomes a zero span, which leaves the date as it was.
  EXPECT_EQ(d.AddDays(std::numeric_limits<double>::quiet_NaN()), d);
}

TEST(DateTimeArithmetic, BinaryAndHash) {
  const DateTime d(2019, 1, 2, 3, 4, 5, 6, DateTimeKind::Local);
  const DateTime back = DateTime::FromBinary(d.ToBinary());
  EXPECT_EQ(back, d);
  EXPECT_EQ(back.Kind(), DateTimeKind::Local);
  EXPECT_EQ(DateTime::FromBinary(DateTime::MaxValue().ToBinary()), DateTime::MaxValue());
  // Stored words with the unused kind 3 or ticks past the end stay valid.
  EXPECT_EQ(DateTime::FromBinary(int64_t(0xC000000000000005ull)).Kind(), DateTimeKind::Local);
  // The top two bits hold the kind and the lower 62 the ticks. Here the kind bits are 01, giving
  // Utc, and the tick bits are all ones, which is beyond MaxTicks and gets clamped.
  EXPECT_EQ(DateTime::FromBinary(int64_t(0x7FFFFFFFFFFFFFFFull)), DateTime::MaxValue());
  EXPECT_EQ(DateTime::FromBinary(int64_t(0x7FFFFFFFFFFFFFFFull)).Kind(), DateTimeKind::Utc);
  EXPECT_EQ(DateTime::SpecifyKind(d, DateTimeKind::Utc).Kind(), DateTimeKind::Utc);
  // Comparisons ignore the kind.
  EXPECT_EQ(DateTime::SpecifyKind(d, DateTimeKind::Utc), d);
  // Equal values need equal hashes, so the hash must ignore the kind as well. The first two
  // entries collapse into one, leaving two.
  std::unordered_set<DateTime> set{d, DateTime::SpecifyKind(d, DateTimeKind::Utc), DateTime(2019, 1, 2)};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_LT(DateTime(2019, 1, 2), d);
}

// Runs the body under a fixed POSIX time zone and restores the machine's.
class DateTimeZoneTest : public ::testing::Test {
 protected:
  // tzset makes the C library read TZ again. Without it, a conversion might still use the zone set
  // before.
  void UseZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  void SetUp() override {
    // The text is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    if (const char* tz = std::getenv("TZ")) mSaved = tz;
  }
  // Runs after a failed assertion too, so the test zone doesn't leak into later tests. A variable
  // that was unset is removed again, since an empty TZ doesn't mean the same as a missing one.
  void TearDown() override {
    if (mSaved) setenv("TZ", mSaved->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ wasn't set before the test.
  std::optional<std::string> mSaved;
};

TEST_F(DateTimeZoneTest, ConvertsThroughTheMachineZone) {
  // POSIX offsets count westward, so CET-1 is one hour ahead of UTC. Summer time runs from the
  // last Sunday in March, at the default 02:00, to the last Sunday in October at 03:00.
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  const DateTime winterUtc(2019, 1, 2, 3, 4, 5, 6, DateTimeKind::Utc);
  const DateTime winterLocal = winterUtc.ToLocalTime();
  EXPECT_EQ(winterLocal.Kind(), DateTimeKind::Local);
  EXPECT_EQ(winterLocal, DateTime(2019, 1, 2, 4, 4, 5, 6));
  EXPECT_EQ(winterLocal.ToUniversalTime(), winterUtc);
  EXPECT_EQ(winterLocal.ToUniversalTime().Kind(), DateTimeKind::Utc);
  const DateTime summerUtc(2019, 7, 1, 23, 30, 0, 0, DateTimeKind::Utc);
  // Summer time adds two hours, which moves 23:30 to 01:30 on the next day.
  EXPECT_EQ(summerUtc.ToLocalTime(), DateTime(2019, 7, 2, 1, 30, 0, 0));
  EXPECT_EQ(summerUtc.ToLocalTime().ToUniversalTime(), summerUtc);
  // Converting to the kind it already has changes nothing.
  EXPECT_EQ(winterUtc.ToUniversalTime(), winterUtc);
  EXPECT_EQ(winterLocal.ToLocalTime(), winterLocal);
  // Unspecified is local for ToUniversalTime and UTC for ToLocalTime.
  const DateTime unspecified(2019, 1, 2, 12, 0, 0);
  EXPECT_EQ(unspecified.ToUniversalTime(), DateTime(2019, 1, 2, 11, 0, 0));
  EXPECT_EQ(unspecified.ToLocalTime(), DateTime(2019, 1, 2, 13, 0, 0));
  // The ends of the range clamp.
  EXPECT_EQ(DateTime::MinValue().ToUniversalTime(), DateTime::MinValue());
  EXPECT_EQ(DateTime::MaxValue().ToLocalTime(), DateTime::MaxValue());
  EXPECT_EQ(DateTime(1, 1, 1, 5, 0, 0, 0, DateTimeKind::Utc).ToLocalTime(), DateTime(1, 1, 1, 6, 0, 0));
}

TEST_F(DateTimeZoneTest, ChangesOfOffsetUseStandardTimeWhenAmbiguous) {
  // Europe: clocks go 02:00 -> 03:00 on 2019-03-31 and 03:00 -> 02:00 on 2019-10-27.
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  // At 01:30 the clocks haven't changed yet, so one hour is subtracted. The skipped 02:30 also
  // uses the standard offset and becomes 01:30 UTC, the same instant as 03:30 summer time.
  EXPECT_EQ(DateTime(2019, 3, 31, 1, 30, 0).ToUniversalTime(), DateTime(2019, 3, 31, 0, 30, 0));
  EXPECT_EQ(DateTime(2019, 3, 31, 2, 30, 0).ToUniversalTime(), DateTime(2019, 3, 31, 1, 30, 0));  // skipped
  EXPECT_EQ(DateTime(2019, 3, 31, 3, 30, 0).ToUniversalTime(), DateTime(2019, 3, 31, 1, 30, 0));
  EXPECT_EQ(DateTime(2019, 10, 27, 2, 30, 0).ToUniversalTime(), DateTime(2019, 10, 27, 1, 30, 0));  // twice
  EXPECT_EQ(DateTime(2019, 10, 27, 1, 30, 0).ToUniversalTime(), DateTime(2019, 10, 26, 23, 30, 0));
  // Two UTC instants an hour apart map to the same local time. Going back picks standard time, so
  // the earlier one, 00:30 UTC, wouldn't survive a round trip.
  EXPECT_EQ(DateTime(2019, 10, 27, 0, 30, 0, 0, DateTimeKind::Utc).ToLocalTime(), DateTime(2019, 10, 27, 2, 30, 0));
  EXPECT_EQ(DateTime(2019, 10, 27, 1, 30, 0, 0, DateTimeKind::Utc).ToLocalTime(), DateTime(2019, 10, 27, 2, 30, 0));

  // US: clocks go 02:00 -> 03:00 on 2019-03-10 and 02:00 -> 01:00 on 2019-11-03.
  UseZone("EST5EDT,M3.2.0,M11.1.0");
  // Standard time is five hours behind UTC, so 01:30 becomes 06:30; daylight time would have given
  // 05:30.
  EXPECT_EQ(DateTime(2019, 11, 3, 1, 30, 0).ToUniversalTime(), DateTime(2019, 11, 3, 6, 30, 0));  // twice
  EXPECT_EQ(DateTime(2019, 3, 10, 2, 30, 0).ToUniversalTime(), DateTime(2019, 3, 10, 7, 30, 0));  // skipped
  EXPECT_EQ(DateTime(2019, 7, 4, 12, 0, 0).ToUniversalTime(), DateTime(2019, 7, 4, 16, 0, 0));
}

TEST_F(DateTimeZoneTest, OffsetSpecifiers) {
  // Half an hour in the offset shows which specifiers print minutes: zzz does, while zz and z
  // print hours alone, with and without padding.
  UseZone("IST-5:30");
  const DateTime local(2019, 1, 2, 3, 4, 5, 6, DateTimeKind::Local);
  EXPECT_EQ(local.ToString("zzz"), "+05:30");
  EXPECT_EQ(local.ToString("zz"), "+05");
  // A single letter would be taken as a standard format; the percent sign makes it a custom
  // specifier.
  EXPECT_EQ(local.ToString("%z"), "+5");
  EXPECT_EQ(local.ToString("%K"), "+05:30");
  EXPECT_EQ(local.ToString("o"), "2019-01-02T03:04:05.0060000+05:30");
  EXPECT_EQ(local.ToString("r"), "Tue, 01 Jan 2019 21:34:05 GMT");  // local goes to UTC first
  EXPECT_EQ(local.ToString("U"), "Tuesday, 01 January 2019 21:34:05");
  const DateTime utc = DateTime::SpecifyKind(local, DateTimeKind::Utc);
  EXPECT_EQ(utc.ToString("zzz"), "+00:00");
  EXPECT_EQ(utc.ToString("%K"), "Z");
  EXPECT_EQ(utc.ToString("o"), "2019-01-02T03:04:05.0060000Z");
  const DateTime unspecified = DateTime::SpecifyKind(local, DateTimeKind::Unspecified);
  // K prints nothing for an unspecified kind, whereas zzz falls back to the offset of the
  // machine's zone.
  EXPECT_EQ(unspecified.ToString("%K"), "");
  EXPECT_EQ(unspecified.ToString("zzz"), "+05:30");
  EXPECT_EQ(unspecified.ToString("o"), "2019-01-02T03:04:05.0060000");
  UseZone("HST10");
  // The same value now prints another offset, because it is looked up when formatting and isn't
  // stored in the date.
  EXPECT_EQ(local.ToString("zzz"), "-10:00");
  EXPECT_EQ(local.ToString("%z"), "-10");
}

TEST(DateTimeClock, NowIsNearTheSystemClock) {
  // The system clock itself, not time(): glibc reads a coarse clock there
  // that can lag the precise one across a second's boundary.
  const auto unixSeconds = [] {
    return int64_t(std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count());
  };
  const int64_t before = unixSeconds();
  const DateTime now = DateTime::UtcNow();
  const int64_t after = unixSeconds();
  EXPECT_EQ(now.Kind(), DateTimeKind::Utc);
  // Whole seconds since 1970, cut off in the same way as in the lambda. Reading the clock before
  // and after UtcNow gives bounds that hold even if a second passes in between.
  const int64_t seconds = (now.Ticks() - DateTime::UnixEpochTicks) / SystemTimeSpan::TicksPerSecond;
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  const DateTime local = DateTime::Now();
  EXPECT_EQ(local.Kind(), DateTimeKind::Local);
  // Now() and UtcNow() are separate clock readings, so the difference is held to a margin and not
  // to zero.
  EXPECT_LT(std::llabs((local.ToUniversalTime() - now).Ticks()), 3600 * SystemTimeSpan::TicksPerSecond);
}

TEST(DateTimeFormat, CustomSpecifiers) {
  const DateTime d(2019, 1, 2, 3, 4, 5, 6);
  // 120 ms and 3456 ticks make a fraction of 1203456, whose zero in third place tells f from F:
  // fff prints 120, while FFF drops the zero and prints 12.
  const DateTime pm = DateTime(2009, 11, 23, 15, 7, 9, 120).AddTicks(3456);
  // The number of repeated letters sets width or form: M is a number, MMM a short name and MMMM
  // the full one. Midnight and noon are both 12 on the h clock. Quoted text is copied, so 'it''s'
  // is two quoted pieces that join to "its", and a backslash takes the next character literally.
  // The last row is a lone letter and thus a standard format.
  const struct {
    DateTime v;
    const char* f;
    const char* text;
  } cases[] = {
      {d, "yyyy-MM-dd HH:mm:ss,fff", "2019-01-02 03:04:05,006"},
      {d, "HH:mm", "03:04"},
      {d, "yy yyy yyyyy", "19 2019 02019"},
      {DateTime(5, 3, 4), "%y", "5"},
      {DateTime(5, 3, 4), "yy", "05"},
      {DateTime(5, 3, 4), "yyy", "005"},
      {d, "M MM MMM MMMM MMMMM", "1 01 Jan January January"},
      {d, "d dd ddd dddd ddddd", "2 02 Wed Wednesday Wednesday"},
      {pm, "h hh hhh H HH", "3 03 03 15 15"},
      {DateTime(2019, 1, 1, 0, 5, 0), "h:mm tt", "12:05 AM"},
      {DateTime(2019, 1, 1, 12, 5, 0), "hh:mm t", "12:05 P"},
      {pm, "m mm s ss", "7 07 9 09"},
      {pm, "f ff fff ffff fffff ffffff fffffff", "1 12 120 1203 12034 120345 1203456"},
      {pm, "F FF FFF FFFF FFFFFFF", "1 12 12 1203 1203456"},
      {d, "ss.FFF", "05.006"},
      {DateTime(2019, 1, 2, 3, 4, 5), "ss.FFF", "05"},  // the point goes with an empty fraction
      {DateTime(2019, 1, 2, 3, 4, 5, 500), "ss.FFF", "05.5"},
      {DateTime(2019, 1, 2, 3, 4, 5), "ss,FFF", "05,"},
      {d, "yyyy/MM/dd", "2019/01/02"},
      {d, "'Year' yyyy \"at\" HH", "Year 2019 at 03"},
      {d, "'it''s'", "its"},
      {d, "\\y\\M yyyy", "yM 2019"},
      {d, "'a\\'b'", "a'b"},
      {d, "%d", "2"},
      {d, "%H%m", "34"},
      {d, "gg yyyy", "A.D. 2019"},
      {d, "[HH]", "[03]"},
      {d, "T", "03:04:05"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.ToString(c.f), c.text) << c.f;
}

// A format of one letter picks a whole pattern, and an empty one acts like G. Case matters for d,
// f, t and g but not for m, y, o and r. The u pattern appends Z without converting the time. No
// zone is fixed here, so the rows use unspecified and UTC values, whose output doesn't depend on
// the machine.
TEST(DateTimeFormat, StandardFormats) {
  const DateTime d(2019, 1, 2, 3, 4, 5, 6);
  const DateTime u(2019, 1, 2, 3, 4, 5, 6, DateTimeKind::Utc);
  const struct {
    DateTime v;
    const char* f;
    const char* text;
  } cases[] = {
      {d, "d", "01/02/2019"},
      {d, "D", "Wednesday, 02 January 2019"},
      {d, "f", "Wednesday, 02 January 2019 03:04"},
      {d, "F", "Wednesday, 02 January 2019 03:04:05"},
      {d, "t", "03:04"},
      {d, "T", "03:04:05"},
      {d, "g", "01/02/2019 03:04"},
      {d, "G", "01/02/2019 03:04:05"},
      {d, "", "01/02/2019 03:04:05"},
      {d, "s", "2019-01-02T03:04:05"},
      {d, "u", "2019-01-02 03:04:05Z"},
      {d, "o", "2019-01-02T03:04:05.0060000"},
      {u, "O", "2019-01-02T03:04:05.0060000Z"},
      {u, "r", "Wed, 02 Jan 2019 03:04:05 GMT"},
      {u, "R", "Wed, 02 Jan 2019 03:04:05 GMT"},
      {d, "M", "January 02"},
      {d, "m", "January 02"},
      {d, "Y", "2019 January"},
      {d, "y", "2019 January"},
      {DateTime::MaxValue(), "o", "9999-12-31T23:59:59.9999999"},
      {DateTime::MinValue(), "s", "0001-01-01T00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.ToString(c.f), c.text) << c.f;
}

// Rejected are unknown single letters, more than seven fraction digits, quotes left open, and a
// backslash or percent sign with nothing usable after it. ToString then falls back to the general
// pattern.
TEST(DateTimeFormat, InvalidFormatsAppendNothing) {
  const DateTime d(2019, 1, 2, 3, 4, 5, 6);
  for (const char* f : {"x", "Q", "fffffffff", "FFFFFFFF", "'open", "\"open", "HH\\", "%", "%%", "'a\\"}) {
    std::string out = "keep";
    EXPECT_FALSE(d.AppendFormatted(out, f)) << f;
    // Formats such as "HH\" begin with a valid part, so this also proves that no partial output is
    // left behind.
    EXPECT_EQ(out, "keep") << f;
    EXPECT_EQ(d.ToString(f), "01/02/2019 03:04:05") << f;
  }
  std::string out = "at ";
  EXPECT_TRUE(d.AppendFormatted(out, "HH:mm"));
  EXPECT_EQ(out, "at 03:04");
}

}  // namespace

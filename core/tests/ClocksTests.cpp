/*
 * Checks conversion between date-times and Unix time, the formatting of durations, the clock
 * providers and a date-time holder shared between threads. Conversions use fixed values, with the
 * minimum date-time and timestamp 0 standing for each other. Tests that read the real clock take
 * readings in a known order and allow some slack, because time passes between calls. The last test
 * runs writers against a reader to show that value and kind change together.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/time/DateTimeProviders.h"
#include "core/time/UnixTime.h"

using Shared::DateTime;
using Shared::DateTimeKind;
using Shared::SystemTimeSpan;
using Shared::UnixTime;

namespace {
// The kind is set explicitly because conversion to Unix time shifts local times to UTC first,
// which would make the expected numbers depend on the machine's time zone.
DateTime Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return DateTime(y, mo, d, h, mi, s, ms, DateTimeKind::Utc);
}
}  // namespace

TEST(UnixTimeTest, DateTimeToUnixTimeTruncatesTowardZero) {
  // The minimum date-time gives 0, not the large negative number that its distance from 1970 would
  // yield.
  EXPECT_EQ(UnixTime::DateTimeToUnixTime(DateTime::MinValue()), 0);
  EXPECT_EQ(UnixTime::DateTimeToUnixTimeMs(DateTime::MinValue()), 0);
  EXPECT_EQ(UnixTime::DateTimeToUnixTime(Utc(1970, 1, 1, 0, 0, 1, 900)), 1);
  // Half a second before the epoch is -0.5 s, which truncates to 0 where rounding down would give
  // -1. The millisecond form keeps it as -500.
  EXPECT_EQ(UnixTime::DateTimeToUnixTime(Utc(1969, 12, 31, 23, 59, 59, 500)), 0);
  EXPECT_EQ(UnixTime::DateTimeToUnixTimeMs(Utc(1969, 12, 31, 23, 59, 59, 500)), -500);
  EXPECT_EQ(UnixTime::DateTimeToUnixTime(Utc(2021, 3, 4, 5, 6, 7)), 1614834367);
  EXPECT_EQ(UnixTime::DateTimeToUnixTimeMs(Utc(2021, 3, 4, 5, 6, 7, 89)), 1614834367089);
  EXPECT_EQ(UnixTime::DateTimeToUnixTime(UnixTime::BEGIN_EPOCH), 0);
  // A local time is converted to UTC first.
  const DateTime local = Utc(2021, 3, 4, 5, 6, 7).ToLocalTime();
  EXPECT_EQ(local.Kind(), DateTimeKind::Local);
  EXPECT_EQ(UnixTime::DateTimeToUnixTime(local), 1614834367);
  // Beyond the 32-bit seconds: the platform's conversion gave the minimum.
  EXPECT_EQ(UnixTime::DateTimeToUnixTime(Utc(2100, 1, 1, 0, 0, 0)), INT32_MIN);
}

TEST(UnixTimeTest, UnixTimeToDateTime) {
  // Zero and negative timestamps become the minimum date-time, not 1970 or earlier. The epoch
  // itself therefore does not survive a round trip: it converts to 0 and comes back as MinValue.
  // The earliest whole second that does is 1.
  EXPECT_EQ(UnixTime::UnixTimeToDateTime(0), DateTime::MinValue());
  EXPECT_EQ(UnixTime::UnixTimeToDateTime(-5), DateTime::MinValue());
  EXPECT_EQ(UnixTime::UnixTimeToDateTimeMs(0), DateTime::MinValue());
  const DateTime dt = UnixTime::UnixTimeToDateTime(1614834367);
  EXPECT_EQ(dt, Utc(2021, 3, 4, 5, 6, 7));
  EXPECT_EQ(dt.Kind(), DateTimeKind::Utc);
  EXPECT_EQ(UnixTime::UnixTimeToDateTimeMs(1614834367089), Utc(2021, 3, 4, 5, 6, 7, 89));
  EXPECT_EQ(UnixTime::UnixTimeToDateTime(1), Utc(1970, 1, 1, 0, 0, 1));
  // Far beyond the calendar: the last date-time, not an overflow.
  EXPECT_EQ(UnixTime::UnixTimeToDateTime(INT64_MAX), DateTime::MaxValue());
  EXPECT_EQ(UnixTime::UnixTimeToDateTimeMs(INT64_MAX), DateTime::MaxValue());
}

TEST(UnixTimeTest, MillisAndSeconds) {
  // Division truncates toward zero, so -1.5 s becomes -1 and 1.999 s becomes 1.
  EXPECT_EQ(UnixTime::MillisToSec(-1500), -1);
  EXPECT_EQ(UnixTime::MillisToSec(1999), 1);
  EXPECT_EQ(UnixTime::SecToMillis(-3), -3000);
  // The product needs 64 bits, so the seconds must be widened before they are multiplied.
  EXPECT_EQ(UnixTime::SecToMillis(INT32_MAX), 2147483647000LL);
  EXPECT_EQ(UnixTime::MILLIS_PER_SEC, 1000);
}

TEST(UnixTimeTest, NowAndFutures) {
  const int64_t before = UnixTime::DateTimeToUnixTimeMs(DateTime::UtcNow());
  const int64_t nowMs = UnixTime::UnixTimeNowMs();
  const int32_t now = UnixTime::UnixTimeNow();
  EXPECT_GE(nowMs, before);
  EXPECT_LE(nowMs - before, 5000);
  // The two values come from separate clock readings that may fall on either side of a second
  // boundary, hence the tolerance of 1.
  EXPECT_LE(std::abs(int64_t(now) - nowMs / 1000), 1);
  // The clock is read again inside the call, so the result may be later than now + 100 but not
  // earlier.
  EXPECT_GE(UnixTime::FutureUnixTime(100), now + 100);
  EXPECT_GE(UnixTime::FutureUnixTimeMs(100), nowMs + 100);
  EXPECT_TRUE(UnixTime::IsExpiredTime(now - 1));
  EXPECT_FALSE(UnixTime::IsExpiredTime(now + 1000));
  // The clock may still show nowMs here, so a deadline equal to the present moment must count as
  // expired.
  EXPECT_TRUE(UnixTime::IsExpiredTimeMs(nowMs));
  EXPECT_FALSE(UnixTime::IsExpiredTimeMs(nowMs + 1000000));
  const DateTime server = UnixTime::UnixTimeNowServer(SystemTimeSpan(1, 0, 0));
  const int64_t ahead = UnixTime::DateTimeToUnixTime(server) - now;
  // One hour ahead is 3600 seconds; the upper margin covers the time that passed since now was
  // read.
  EXPECT_GE(ahead, 3599);
  EXPECT_LE(ahead, 3605);
}

TEST(UnixTimeTest, FloatToTime) {
  // The fraction is dropped: 125 s is 2 minutes and 5 seconds. Seconds are padded to two digits,
  // minutes are not.
  EXPECT_EQ(UnixTime::FloatToTime(125.7f, "{0}:{1}"), "2:05");
  // Rounding instead of truncating would turn this into 1:00.
  EXPECT_EQ(UnixTime::FloatToTime(59.99f, "{0}:{1}"), "0:59");
  // There is no hours part, so minutes run on past 59.
  EXPECT_EQ(UnixTime::FloatToTime(3600.0f, "{0} min {1} s"), "60 min 00 s");
  EXPECT_EQ(UnixTime::FloatToTime(0.0f, "{0}:{1}"), "0:00");
}

TEST(UnixTimeTest, HoursMinutesTimer) {
  // 3725 s is 1 h 2 min 5 s, and the timer shows only hours and minutes. With the one-hour delta
  // further down, 7230 - 3600 leaves 3630 s, shown as 01:00.
  const SystemTimeSpan none;
  // A few seconds of slack: the clock may tick between the two readings.
  EXPECT_EQ(UnixTime::GetHoursMinutesTimerByServerTimestamp(UnixTime::UnixTimeNow() + 3725, none), "01:02");
  // 100 hours and 30 seconds: hours do not wrap into days.
  EXPECT_EQ(UnixTime::GetHoursMinutesTimerByServerTimestamp(UnixTime::UnixTimeNow() + 360030, none), "100:00");
  // A moment already past gives a fixed zero text with a single hour digit, unlike the padded form
  // above.
  EXPECT_EQ(UnixTime::GetHoursMinutesTimerByServerTimestamp(UnixTime::UnixTimeNow() - 10, none), "0:00");
  // The delta moves the local clock towards the server's.
  EXPECT_EQ(UnixTime::GetHoursMinutesTimerByServerTimestamp(UnixTime::UnixTimeNow() + 7230, SystemTimeSpan(1, 0, 0)),
            "01:00");
}

TEST(DateTimeExtensionsTest, OptionalForms) {
  EXPECT_EQ(Shared::DateTimeExtensions::ToUnixTime(Utc(1970, 1, 1, 0, 1, 0)), 60);
  // An empty optional stays empty and does not turn into timestamp 0.
  EXPECT_FALSE(Shared::DateTimeExtensions::ToUnixTime(std::optional<DateTime>()).has_value());
  EXPECT_EQ(Shared::DateTimeExtensions::ToUnixTime(std::optional<DateTime>(Utc(1970, 1, 1, 0, 1, 0))), 60);
}

TEST(DateTimeProvidersTest, ProvidersFollowTheClock) {
  Shared::IDateTimeProvider& utc = Shared::UtcNowDateTimeProvider::Instance();
  EXPECT_EQ(&utc, &Shared::UtcNowDateTimeProvider::Instance());
  const DateTime a = DateTime::UtcNow();
  const DateTime b = utc.Now();
  EXPECT_EQ(b.Kind(), DateTimeKind::Utc);
  EXPECT_GE(b, a);
  EXPECT_LT((b - a).TotalSeconds(), 5.0);
  const DateTime local = Shared::NowDateTimeProvider::Instance().Now();
  EXPECT_EQ(local.Kind(), DateTimeKind::Local);
  // The local reading is converted back to UTC before subtracting, otherwise the zone offset would
  // be part of the difference.
  EXPECT_LT(std::abs((local.ToUniversalTime() - b).TotalSeconds()), 5.0);
}

TEST(DateTimeProvidersTest, HighResClockIsPreciseUtc) {
  EXPECT_TRUE(Shared::HighResDateTime::IsAvailable());
  const DateTime a = DateTime::UtcNow();
  const DateTime h = Shared::HighResDateTime::UtcNow();
  const DateTime b = DateTime::UtcNow();
  EXPECT_EQ(h.Kind(), DateTimeKind::Utc);
  // The ordinary clock may be coarser; allow a millisecond either way.
  EXPECT_GE(h.Ticks(), a.Ticks() - SystemTimeSpan::TicksPerMillisecond);
  EXPECT_LE(h.Ticks(), b.Ticks() + SystemTimeSpan::TicksPerMillisecond);
  // Sub-millisecond resolution: successive readings differ below 1 ms.
  bool fine = false;
  // One reading can fall exactly on a whole millisecond, so up to 1000 are tried, and the first
  // with a remainder ends the loop.
  for (int i = 0; i < 1000 && !fine; ++i) {
    const int64_t t = Shared::HighResDateTime::UtcNow().Ticks();
    fine = t % SystemTimeSpan::TicksPerMillisecond != 0;
  }
  EXPECT_TRUE(fine);
}

TEST(ThreadSafeDateTimeTest, KeepsKindAndWholeValues) {
  Shared::ThreadSafeDateTime holder;
  EXPECT_EQ(holder.Time(), DateTime::MinValue());
  const DateTime local(2020, 5, 6, 7, 8, 9, 10, DateTimeKind::Local);
  holder.SetTime(local);
  EXPECT_EQ(holder.Time(), local);
  EXPECT_EQ(holder.Time().Kind(), DateTimeKind::Local);
  // Now returns the stored time and does not read a clock.
  EXPECT_EQ(holder.Now(), local);
  Shared::ThreadSafeDateTime made(Utc(2001, 1, 1, 0, 0, 0));
  EXPECT_EQ(made.Now().Kind(), DateTimeKind::Utc);

  // Writers store one of two values; a reader never sees a torn mix.
  const DateTime v1(0x0123456789ABCLL, DateTimeKind::Utc);
  // The two values differ in their upper and lower halves and in kind, so a mix of parts from both
  // would match neither.
  const DateTime v2(0x2000000000000000LL, DateTimeKind::Local);
  Shared::ThreadSafeDateTime shared(v1);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      // Adding w puts the writers in opposite phase: at i = 0 the first stores v2 and the second
      // v1.
      for (int i = 0; i < 20000; ++i) shared.SetTime((i + w) % 2 ? v1 : v2);
    });
  }
  threads.emplace_back([&] {
    while (!stop.load()) {
      const DateTime r = shared.Time();
      // Ticks and kind are compared as a pair, so the ticks of one value with the kind of the
      // other count as bad.
      if (!(r.Ticks() == v1.Ticks() && r.Kind() == v1.Kind()) && !(r.Ticks() == v2.Ticks() && r.Kind() == v2.Kind())) {
        bad.fetch_add(1);
      }
    }
  });
  // The writers are joined before stop is set, which keeps the reader checking for as long as they
  // write. The reader ends only on stop, so joining it earlier would hang.
  threads[0].join();
  threads[1].join();
  stop = true;
  threads[2].join();
  EXPECT_EQ(bad.load(), 0);
}

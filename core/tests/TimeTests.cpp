/*
 * Pins the millisecond arithmetic of DeltaTime, Time and TimeSpan to exact results, edge cases
 * included. The tests build up from conversion and rounding of durations, through points in time
 * shifted by a duration, to spans made of two points. Plain integer operators wrap at the 32-bit
 * limits, while the CropInfinity functions stop at Infinity. Span functions that get unsuitable
 * input still return a value and report through the log, so those tests hold a LogCapture and
 * compare its texts in order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "testing/LogCapture.h"
#include "core/time/Time.h"

using Testing::LogCapture;
using Shared::DeltaTime;
using Shared::Time;
using Shared::TimeSpan;
using ::testing::ElementsAre;

TEST(DeltaTimeTest, FromSecondsRoundsHalfToEven) {
  struct Case {
    double seconds;
    int32_t ms;
  } cases[] = {{1.0005, 1000}, {1.0015, 1002}, {0.0025, 2}, {0.0035, 4}, {-0.0025, -2}, {1.5, 1500}, {-2.0, -2000}};
  for (const Case& c : cases) {
    EXPECT_EQ(DeltaTime::FromSeconds(c.seconds).MilliSeconds(), c.ms) << c.seconds;
    // The argument type picks the unit: a double is read as seconds, an integer as milliseconds.
    // DeltaTime(1.5) is 1500 ms, and DeltaTime(1500) below is 1.5 s.
    EXPECT_EQ(DeltaTime(c.seconds).MilliSeconds(), c.ms) << c.seconds;
    EXPECT_EQ(Time::FromSeconds(c.seconds).MilliSeconds(), c.ms) << c.seconds;
  }
  // Out of the 32-bit range (and NaN) the conversion gives the minimum, the same bits on every peer.
  EXPECT_EQ(DeltaTime::FromSeconds(1e10).MilliSeconds(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(DeltaTime::FromSeconds(std::nan("")).MilliSeconds(), std::numeric_limits<int32_t>::min());
  // Here the fraction of a millisecond is cut toward zero instead of rounded, so both signs mirror
  // each other; flooring would give -2 for the negative span.
  EXPECT_EQ(DeltaTime::FromSystemTimeSpan(Shared::SystemTimeSpan(15999)).MilliSeconds(), 1);
  EXPECT_EQ(DeltaTime::FromSystemTimeSpan(Shared::SystemTimeSpan(-15999)).MilliSeconds(), -1);
  EXPECT_DOUBLE_EQ(DeltaTime(1500).Seconds(), 1.5);
}

TEST(DeltaTimeTest, IntegerArithmeticWraps) {
  EXPECT_EQ((DeltaTime(7) / 2).MilliSeconds(), 3);
  EXPECT_EQ((DeltaTime(-7) / 2).MilliSeconds(), -3);
  // Dividing by integer zero yields 0 instead of trapping, unlike the ratio of two DeltaTimes
  // tested further down.
  EXPECT_EQ((DeltaTime(7) / 0).MilliSeconds(), 0);
  EXPECT_EQ((DeltaTime(7) / -1).MilliSeconds(), -7);
  // The true quotient, 2147483648, does not fit in 32 bits. The built-in division is undefined for
  // this pair, so the operator has to treat it apart.
  EXPECT_EQ((DeltaTime(INT32_MIN) / -1).MilliSeconds(), INT32_MIN);
  EXPECT_EQ((-DeltaTime(INT32_MIN)).MilliSeconds(), INT32_MIN);
  // Infinity is just INT32_MAX, so plain addition steps over it to INT32_MIN and the result no
  // longer counts as infinite. Use CropInfinity where Infinity must stick.
  EXPECT_EQ((DeltaTime::Infinity() + DeltaTime(1)).MilliSeconds(), INT32_MIN);
  EXPECT_FALSE((DeltaTime::Infinity() + DeltaTime(1)).IsInfinity());
  EXPECT_EQ((DeltaTime(INT32_MIN) - DeltaTime(1)).MilliSeconds(), INT32_MAX);
  // The product is 2^32, whose low 32 bits are all zero.
  EXPECT_EQ((DeltaTime(0x40000000) * 4).MilliSeconds(), 0);
  EXPECT_EQ((3 * DeltaTime(5)).MilliSeconds(), 15);
  EXPECT_EQ(DeltaTime::Delta(Time(10), Time(25)).MilliSeconds(), -15);
  EXPECT_EQ(DeltaTime::Max(DeltaTime(3), DeltaTime(-4)), DeltaTime(3));
  EXPECT_EQ(DeltaTime::Min(DeltaTime(3), DeltaTime(-4)), DeltaTime(-4));
  EXPECT_TRUE(DeltaTime(0).IsZero());
  EXPECT_TRUE(DeltaTime(1) < DeltaTime(2) && DeltaTime(2) >= DeltaTime(2) && DeltaTime(3) != DeltaTime(2));
}

TEST(DeltaTimeTest, FloatScalingAndRatio) {
  // Float scaling sends ties upward, not to even: 500.5 gives 501, and -1.5 gives -1. Half to even
  // would give 500 and -2.
  EXPECT_EQ((DeltaTime(1001) * 0.5f).MilliSeconds(), 501);
  EXPECT_EQ((DeltaTime(-3) * 0.5f).MilliSeconds(), -1);
  EXPECT_EQ((0.25f * DeltaTime(1000)).MilliSeconds(), 250);
  EXPECT_EQ((DeltaTime(1000) * std::nanf("")).MilliSeconds(), INT32_MIN);

  EXPECT_TRUE(std::isnan(DeltaTime(0) / DeltaTime(0)));
  // Over a zero divisor the ratio is the largest finite float with the sign of the dividend, not a
  // float infinity; only 0 / 0 gives NaN.
  EXPECT_EQ(DeltaTime(5) / DeltaTime(0), 3.4028235e38f);
  EXPECT_EQ(DeltaTime(-5) / DeltaTime(0), -3.4028235e38f);
  EXPECT_FLOAT_EQ(DeltaTime(3) / DeltaTime(4), 0.75f);
}

TEST(DeltaTimeTest, CropInfinitySaturates) {
  // The true sum is INT32_MAX + 500, which the plain operator would wrap to a negative duration.
  EXPECT_EQ(DeltaTime::CropInfinity(DeltaTime(INT32_MAX - 500), DeltaTime(1000)), DeltaTime::Infinity());
  EXPECT_EQ(DeltaTime::CropInfinity(DeltaTime(-5), DeltaTime(3)).MilliSeconds(), -2);
  EXPECT_EQ(DeltaTime::CropInfinity(DeltaTime::Infinity(), DeltaTime(0)), DeltaTime::Infinity());
  EXPECT_EQ(DeltaTime::CropInfinity(DeltaTime(1000), 2.5f).MilliSeconds(), 2500);
  EXPECT_EQ(DeltaTime::CropInfinity(DeltaTime(-1001), 0.5f).MilliSeconds(), -500);
  EXPECT_EQ(DeltaTime::CropInfinity(DeltaTime(2000000000), 2.0f), DeltaTime::Infinity());
  // Zero times infinity is NaN in float arithmetic, so an infinite factor has to win before the
  // product counts.
  EXPECT_EQ(DeltaTime::CropInfinity(DeltaTime(0), std::numeric_limits<float>::infinity()), DeltaTime::Infinity());
}

TEST(TimeTest, ArithmeticComparisonAndText) {
  EXPECT_EQ(Time::SecondInPast().MilliSeconds(), -1000);
  EXPECT_EQ((Time(100) + DeltaTime(50)).MilliSeconds(), 150);
  EXPECT_EQ((DeltaTime(50) + Time(100)).MilliSeconds(), 150);
  EXPECT_EQ((Time(100) - DeltaTime(150)).MilliSeconds(), -50);
  EXPECT_EQ((Time(100) - Time(150)).MilliSeconds(), -50);
  EXPECT_EQ((Time::Infinity() + DeltaTime(1)).MilliSeconds(), INT32_MIN);
  // The result is the sign only: 5 against 7 gives -1, not the difference -2.
  EXPECT_EQ(Time(5).CompareTo(Time(7)), -1);
  EXPECT_EQ(Time(7).CompareTo(Time(7)), 0);
  EXPECT_EQ(Time(9).CompareTo(Time(7)), 1);
  EXPECT_EQ(Time(9).FromZero(), DeltaTime(9));
  EXPECT_EQ(Time::Max(Time(1), Time(2)), Time(2));
  EXPECT_EQ(Time::Min(Time(1), Time(2)), Time(1));
  EXPECT_EQ(Time(2500).ToString(), "[T:2500]");
  EXPECT_EQ(DeltaTime(1500).ToString(), "1500");
  EXPECT_EQ(DeltaTime(-3).ToString(), "-3");
  EXPECT_DOUBLE_EQ(Time(-250).Seconds(), -0.25);
  // Equal times must hash alike and compare equal, or the duplicate Time(1) would stay as a third
  // element.
  std::unordered_set<Time> set{Time(1), Time(1), Time(2)};
  EXPECT_EQ(set.size(), 2u);
}

TEST(TimeTest, CropInfinity) {
  for (int32_t d : {0, 1, 1000, INT32_MAX}) {
    EXPECT_EQ(Time::CropInfinity(Time::Infinity(), DeltaTime(d)), Time::Infinity()) << d;
    // The last delta, INT32_MAX, is itself Infinity, so this also covers infinite plus infinite,
    // where a wrapping sum would give -2.
    EXPECT_EQ(Time::CropInfinity(DeltaTime(d), Time::Infinity()), Time::Infinity()) << d;
  }
  EXPECT_EQ(Time::CropInfinity(Time(100), DeltaTime::Infinity()), Time::Infinity());
  EXPECT_EQ(Time::CropInfinity(Time(100), DeltaTime(-50)).MilliSeconds(), 50);
}

TEST(TimeSpanTest, ValuesAndText) {
  EXPECT_TRUE(TimeSpan::Empty().IsEmpty());
  // Empty is stored as an end one below the start. A span from 0 to 0 has length 0 but is not
  // empty, because it still holds one point.
  EXPECT_EQ(TimeSpan::Empty().EndTimeMs(), -1);
  EXPECT_EQ(TimeSpan::Empty().LengthMs(), -1);
  EXPECT_EQ(TimeSpan::Empty().ToString(), "[0; -1]");
  EXPECT_EQ(TimeSpan::ZeroFromZero().ToString(), "[0; 0]");
  EXPECT_FALSE(TimeSpan::ZeroFromZero().IsEmpty());
  const TimeSpan span(100, 250);
  EXPECT_EQ(span.ToString(), "[100; 250]");
  EXPECT_EQ(span.Start(), Time(100));
  EXPECT_EQ(span.End(), Time(250));
  EXPECT_EQ(span.Length(), DeltaTime(150));
  // The hash mixes the end with the length, not with the start: 250 ^ 150 is 108.
  EXPECT_EQ(span.GetHashCode(), 250 ^ 150);
  // Argument types decide the meaning: time then delta is start and length, delta then time is
  // length and end. Here 15 - 5 gives the start 10.
  EXPECT_EQ(TimeSpan(Time(10), DeltaTime(5)), TimeSpan(10, 15));
  EXPECT_EQ(TimeSpan(DeltaTime(5), Time(15)), TimeSpan(10, 15));
  EXPECT_EQ(TimeSpan(Time(10), Time(15)), TimeSpan(10, 15));
  EXPECT_NE(TimeSpan(10, 15), TimeSpan(10, 16));
  EXPECT_EQ((span + DeltaTime(5)).ToString(), "[105; 255]");
  EXPECT_EQ((span - DeltaTime(5)).ToString(), "[95; 245]");
  EXPECT_TRUE((TimeSpan::Empty() + DeltaTime(5)).IsEmpty());
  EXPECT_TRUE((TimeSpan::Empty() - DeltaTime(5)).IsEmpty());
}

TEST(TimeSpanTest, ValidatingConstructorsRepairAndReport) {
  LogCapture log;
  // Reversed ends are swapped, not rejected. With a length of -30 from 100 the computed end is 70,
  // so the span becomes [70; 100]; each repair logs one assertion.
  EXPECT_EQ(TimeSpan(Time(100), Time(40)).ToString(), "[40; 100]");
  EXPECT_EQ(TimeSpan(Time(100), DeltaTime(-30)).ToString(), "[70; 100]");
  EXPECT_EQ(TimeSpan(DeltaTime(-30), Time(100)).ToString(), "[100; 130]");
  EXPECT_THAT(log.Texts(), ElementsAre("Assertion failed in TimeSpan.TimeSpan()", "Assertion failed in TimeSpan.TimeSpan()",
                                       "Assertion failed in TimeSpan.TimeSpan()"));
}

TEST(TimeSpanTest, ContainsAndClamp) {
  LogCapture log;
  const TimeSpan span(0, 10);
  EXPECT_TRUE(span.Contains(Time(0)));
  EXPECT_TRUE(span.Contains(Time(10)));
  EXPECT_FALSE(span.Contains(Time(11)));
  EXPECT_FALSE(span.Contains(Time(-1)));
  EXPECT_FALSE(TimeSpan::Empty().Contains(Time(0)));
  EXPECT_TRUE(span.Contains(TimeSpan(2, 10)));
  EXPECT_TRUE(span.Contains(span));
  EXPECT_FALSE(span.Contains(TimeSpan(2, 11)));
  // An empty span is contained in nothing, although its start 0 lies inside [0; 10].
  EXPECT_FALSE(span.Contains(TimeSpan::Empty()));
  EXPECT_FALSE(TimeSpan::Empty().Contains(span));
  EXPECT_EQ(span.Clamp(Time(-5)), Time(0));
  EXPECT_EQ(span.Clamp(Time(5)), Time(5));
  EXPECT_EQ(span.Clamp(Time(50)), Time(10));
  // Must come before the calls on Empty below, which do log.
  EXPECT_TRUE(log.Lines().empty());

  // The order of the two texts shows that Clamp reads the end before the start. Both fall back to
  // 0 on an empty span.
  EXPECT_EQ(TimeSpan::Empty().Clamp(Time(5)), Time(0));
  EXPECT_THAT(log.Texts(), ElementsAre("Assertion failed in TimeSpan.End()", "Assertion failed in TimeSpan.Start()"));
  log.Clear();
  // Length() reports and answers 0 for an empty span, whereas LengthMs() gives the raw -1.
  EXPECT_EQ(TimeSpan::Empty().Length(), DeltaTime(0));
  EXPECT_THAT(log.Texts(), ElementsAre("Assertion failed in TimeSpan.Length()"));
}

TEST(TimeSpanTest, LerpUsesFloatScaling) {
  // The offset is 50.5 and the tie goes up to 51, as in DeltaTime times float.
  EXPECT_EQ(TimeSpan(0, 101).Lerp(0.5f), Time(51));
  EXPECT_EQ(TimeSpan(100, 200).Lerp(0.0f), Time(100));
  EXPECT_EQ(TimeSpan(100, 200).Lerp(1.0f), Time(200));
}

TEST(TimeSpanTest, Merge) {
  LogCapture log;
  EXPECT_EQ(TimeSpan::Merge(TimeSpan(0, 10), TimeSpan(10, 30)).ToString(), "[0; 30]");
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(TimeSpan::Merge(TimeSpan::Empty(), TimeSpan(5, 6)), TimeSpan(5, 6));
  EXPECT_EQ(TimeSpan::Merge(TimeSpan(5, 6), TimeSpan::Empty()), TimeSpan(5, 6));
  // The spans leave a gap from 10 to 20. The result still covers both, gap included, but the merge
  // is reported; touching at 10 above is not.
  EXPECT_EQ(TimeSpan::Merge(TimeSpan(0, 10), TimeSpan(20, 30)).ToString(), "[0; 30]");
  EXPECT_THAT(log.Texts(), ElementsAre("Assertion failed: TimeSpan merge : [0; 10] + [20; 30]"));
}

TEST(TimeSpanTest, ProlongAndShrink) {
  LogCapture log;
  EXPECT_EQ(TimeSpan::Empty().Prolong(Time(7)).ToString(), "[7; 7]");
  EXPECT_EQ(TimeSpan(0, 10).Prolong(Time(25)).ToString(), "[0; 25]");
  EXPECT_EQ(TimeSpan(0, 10).Prolong(Time(10)).ToString(), "[0; 10]");
  EXPECT_EQ(TimeSpan(0, 10).Shrink(Time(4)).ToString(), "[4; 10]");
  EXPECT_TRUE(TimeSpan::Empty().Shrink(Time(4)).IsEmpty());
  EXPECT_TRUE(log.Lines().empty());

  // A time before the current end cannot prolong: the span stays as it was and the call is
  // reported.
  EXPECT_EQ(TimeSpan(0, 10).Prolong(Time(5)).ToString(), "[0; 10]");
  // Shrinking past the end collapses the span to the requested time, 15, which lies outside the
  // old span.
  EXPECT_EQ(TimeSpan(0, 10).Shrink(Time(15)).ToString(), "[15; 15]");
  EXPECT_THAT(log.Texts(), ElementsAre("Assertion failed in TimeSpan.Prolong()", "Assertion failed in TimeSpan.Shrink()"));
}

/*
 * Pins the arithmetic of a running sample series, its histogram and a normal density to fixed
 * numbers. Samples go in through Add and the statistics are read back afterwards; Values and
 * Histogram need a series built with true, because without it the samples are not kept. Histogram
 * hands out a lazy sequence, which Collect runs through to give the checks a plain vector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/Exceptions.h"
#include "core/statistics/Seria.h"

using Shared::Statistics::NormalDistribution;
using Shared::Statistics::Seria;

namespace {
std::vector<Seria::HistogramElement> Collect(Seria::HistogramSequence seq) {
  std::vector<Seria::HistogramElement> out;
  for (const auto& e : seq) out.push_back(e);
  return out;
}
}  // namespace

TEST(SeriaTest, EmptySeries) {
  Seria s;
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Expectation(), 0.0);
  EXPECT_EQ(s.Variance(), 0.0);
  EXPECT_EQ(s.Deviation(), 0.0);
  // With no samples the extremes stay at the largest and the lowest double, so the first ordinary
  // sample can replace both.
  EXPECT_EQ(s.Min(), 1.7976931348623157e308);
  EXPECT_EQ(s.Max(), -1.7976931348623157e308);
}

TEST(SeriaTest, MomentsAndExtremes) {
  Seria s;
  for (double v : {1.0, 2.0, 3.0, 4.0}) s.Add(v);
  EXPECT_EQ(s.Count(), 4);
  EXPECT_DOUBLE_EQ(s.Expectation(), 2.5);
  // The squared deviations 2.25 + 0.25 + 0.25 + 2.25 add up to 5 and are divided by the count 4,
  // not by 3.
  EXPECT_DOUBLE_EQ(s.Variance(), 1.25);
  EXPECT_DOUBLE_EQ(s.Deviation(), std::sqrt(1.25));
  EXPECT_EQ(s.Min(), 1.0);
  EXPECT_EQ(s.Max(), 4.0);
}

TEST(SeriaTest, ValuesOnlyWhenCollecting) {
  Seria plain(false);
  plain.Add(1);
  try {
    (void)plain.Values();
    FAIL();
  } catch (const Shared::InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "Values were not collected, use Seria(true) constructor");
  }
  Seria collecting(true);
  for (double v : {3.0, 1.0, 2.0}) collecting.Add(v);
  EXPECT_EQ(collecting.Values(), (std::vector<double>{3.0, 1.0, 2.0}));
}

TEST(SeriaTest, HistogramBuckets) {
  Seria s(true);
  for (double v : {4.0, 0.0, 3.0, 1.0, 2.0}) s.Add(v);
  const auto buckets = Collect(s.Histogram(2));
  ASSERT_EQ(buckets.size(), 2u);
  // The range 0 to 4 splits at 2, and a value on the inner edge counts in the lower bucket: 0, 1
  // and 2 make three, 3 and 4 make two.
  EXPECT_EQ(buckets[0], (Seria::HistogramElement{0.0, 2.0, 3}));
  EXPECT_EQ(buckets[1], (Seria::HistogramElement{2.0, 4.0, 2}));
  EXPECT_TRUE(Collect(s.Histogram(0)).empty());
  EXPECT_TRUE(Collect(s.Histogram(-3)).empty());
  const auto four = Collect(s.Histogram(4));
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[0].Count, 2);  // the minimum falls in bucket 0
  EXPECT_EQ(four[3].Till, 4.0);
  int total = 0;
  for (const auto& b : four) total += b.Count;
  EXPECT_EQ(total, 5);
}

TEST(SeriaTest, HistogramIsLazyAndFailsAtFirstStep) {
  Seria plain;
  plain.Add(1);
  auto seq = plain.Histogram(3);  // nothing computed yet
  EXPECT_THROW(seq.begin(), Shared::InvalidOperationException);
  EXPECT_THROW(seq.MoveNext(), Shared::InvalidOperationException);

  // The samples are read at the first step, not when the sequence is made.
  Seria s(true);
  auto later = s.Histogram(1);
  s.Add(5);
  s.Add(7);
  ASSERT_TRUE(later.MoveNext());
  EXPECT_EQ(later.Current(), (Seria::HistogramElement{5.0, 7.0, 2}));
  EXPECT_FALSE(later.MoveNext());
  // begin() starts a new pass.
  EXPECT_EQ(Collect(later).size(), 1u);
}

TEST(NormalDistributionTest, Density) {
  const NormalDistribution standard(0.0, 1.0);
  EXPECT_NEAR(standard.F(0.0), 0.3989422804014327, 1e-15);
  EXPECT_NEAR(standard.F(1.0), 0.24197072451914337, 1e-15);
  EXPECT_DOUBLE_EQ(standard.F(-1.0), standard.F(1.0));
  // The second argument is the variance: 4 means a deviation of 2, so 12 lies one deviation from
  // the mean and the density is 0.24197 / 2.
  const NormalDistribution shifted(10.0, 4.0);
  EXPECT_NEAR(shifted.F(12.0), 0.12098536225957168, 1e-15);
}

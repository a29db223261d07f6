/*
 * Tests a sliding-window maximum and minimum whose samples are stamped by a clock the test moves
 * by hand. A push both adds a sample and drops expired ones, while reading returns the extremum as
 * of the last push. Hand-traced cases come first, then a long random run against a plain window.
 */
#include "core/collections/ExtremumHistory.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <utility>

#include "core/tests/CollectionsTestSupport.h"

namespace {

using CollectionsTest::ManualClock;
using CollectionsTest::Seconds;

TEST(ExtremumHistoryTest, DefaultBeforeFirstPushThenFirstValue) {
  ManualClock clock;
  Shared::IntMaxHistory max(Seconds(1), clock);
  Shared::IntMinHistory min(Seconds(1), clock);
  EXPECT_EQ(max.Extremum(), 0);
  EXPECT_EQ(min.Extremum(), 0);
  // Values on the far side of the initial 0 show that the first push replaces it instead of being
  // compared with it.
  max.Push(-5);
  min.Push(5);
  EXPECT_EQ(max.Extremum(), -5);
  EXPECT_EQ(min.Extremum(), 5);
}

TEST(ExtremumHistoryTest, MaximumLeavesWindowAndRescans) {
  ManualClock clock;
  Shared::IntMaxHistory h(Seconds(1), clock);
  clock.SetMs(0);
  h.Push(5);
  clock.SetMs(500);
  h.Push(3);
  clock.SetMs(900);
  h.Push(4);
  EXPECT_EQ(h.Extremum(), 5);
  EXPECT_EQ(h.StoredCount(), 3);
  clock.SetMs(1200);
  h.Push(1);
  // At 1200 ms the 5 is 1200 ms old and leaves; a rescan of 3, 4 and 1 finds 4. The 4 and the 1
  // stay stored.
  EXPECT_EQ(h.Extremum(), 4);
  EXPECT_EQ(h.StoredCount(), 2);  // 3 trimmed: older than the 4
  clock.SetMs(50000);
  EXPECT_EQ(h.Extremum(), 4);  // reading never looks at the clock
}

TEST(ExtremumHistoryTest, SampleExactlyOnePeriodOldStays) {
  ManualClock clock;
  Shared::IntMaxHistory h(Seconds(1), clock);
  clock.SetMs(0);
  h.Push(9);
  clock.SetMs(1000);
  h.Push(1);
  // An age of exactly 1000 ms is still inside the window; at 1001 ms the 9 is out.
  EXPECT_EQ(h.Extremum(), 9);
  clock.SetMs(1001);
  h.Push(1);
  EXPECT_EQ(h.Extremum(), 1);
}

TEST(ExtremumHistoryTest, EqualPushEmptiesStoredSamples) {
  ManualClock clock;
  Shared::IntMinHistory h(Seconds(1), clock);
  clock.SetMs(0);
  h.Push(7);
  clock.SetMs(100);
  h.Push(9);
  clock.SetMs(200);
  h.Push(7);
  // The second 7 equals the minimum and outlives both earlier samples, so neither can matter again
  // and one entry is enough.
  EXPECT_EQ(h.Extremum(), 7);
  EXPECT_EQ(h.ExtremumsNumber(), 1);
  EXPECT_EQ(h.StoredCount(), 1);
  clock.SetMs(300);
  h.Push(12);
  clock.SetMs(400);
  h.Push(10);
  clock.SetMs(1300);  // the 7 of 200 ms leaves
  h.Push(11);
  // Left are 12, exactly 1000 ms old, 10 and 11, so the minimum is 10.
  EXPECT_EQ(h.Extremum(), 10);
}

// Both directions against a plain window on a hand-moved clock.
TEST(ExtremumHistoryTest, MatchesPlainWindow) {
  // A fixed seed makes a failing index repeatable.
  std::mt19937 random(31337);
  ManualClock clock;
  Shared::IntMaxHistory max(Seconds(1), clock);
  Shared::IntMinHistory min(Seconds(1), clock);
  std::deque<std::pair<int64_t, int32_t>> window;
  int64_t now = 0;
  for (int i = 0; i < 20000; ++i) {
    // Steps of 0 to 39 ms let samples share a timestamp, and 100 possible values make equal
    // extremes common.
    now += int64_t(random() % 40);
    clock.SetMs(now);
    const int32_t value = int32_t(random() % 100) - 50;
    max.Push(value);
    min.Push(value);
    window.emplace_back(now, value);
    while (now - window.front().first > 1000) window.pop_front();
    int32_t hi = INT32_MIN, lo = INT32_MAX;
    for (auto& s : window) {
      hi = std::max(hi, s.second);
      lo = std::min(lo, s.second);
    }
    ASSERT_EQ(max.Extremum(), hi) << i;
    ASSERT_EQ(min.Extremum(), lo) << i;
  }
}

}  // namespace

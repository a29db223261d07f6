#include "core/collections/TemporaryMap.h"

#include <gtest/gtest.h>

#include <string>

#include "core/tests/CollectionsTestSupport.h"
#include "testing/LogCapture.h"

namespace {

using Testing::LogCapture;
using CollectionsTest::ManualClock;
using CollectionsTest::Seconds;
using Map = Shared::TemporaryMap<std::string, int>;

bool Has(Map& m, ManualClock& clock, double atSeconds, const std::string& key) {
  clock.SetSeconds(atSeconds);
  int v = 0;
  return m.TryGetValue(key, v);
}

TEST(TemporaryMapTest, EntryNeverLookedUpIsDroppedByFirstPass) {
  ManualClock clock;
  Map m(clock, Seconds(10));
  clock.SetSeconds(0);
  EXPECT_TRUE(m.Add("a", 1));
  EXPECT_FALSE(Has(m, clock, 1, "b"));
  EXPECT_EQ(m.Count(), 0);
  EXPECT_FALSE(Has(m, clock, 1, "a"));
}

TEST(TemporaryMapTest, PassAtInsertionInstantKeepsEntry) {
  ManualClock clock;
  Map m(clock, Seconds(10));
  clock.SetSeconds(3);
  m.Add("a", 1);
  EXPECT_FALSE(Has(m, clock, 3, "x"));
  EXPECT_EQ(m.Count(), 1);
}

TEST(TemporaryMapTest, LookedUpEntryStaysWhileItKeepsBeingLookedUp) {
  ManualClock clock;
  Map m(clock, Seconds(10));
  clock.SetSeconds(0);
  m.Add("a", 1);
  EXPECT_TRUE(Has(m, clock, 1, "a"));   // checked at once, next check at 11 s
  EXPECT_FALSE(Has(m, clock, 5, "x"));  // not due
  EXPECT_EQ(m.Count(), 1);
  EXPECT_TRUE(Has(m, clock, 12, "a"));  // due and used again: next check at 22 s
  EXPECT_FALSE(Has(m, clock, 21, "x"));
  EXPECT_EQ(m.Count(), 1);
  EXPECT_FALSE(Has(m, clock, 23, "x"));  // silent since 12 s: dropped
  EXPECT_EQ(m.Count(), 0);
}

// A sender that was looked up once must not stay for ever: remote
// addresses would otherwise grow the map without bound.
TEST(TemporaryMapTest, EntryLookedUpOnceExpires) {
  ManualClock clock;
  Map m(clock, Seconds(10));
  clock.SetSeconds(0);
  for (int i = 0; i < 100; ++i) m.Add("peer" + std::to_string(i), i);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(Has(m, clock, 0, "peer" + std::to_string(i)));
  EXPECT_FALSE(Has(m, clock, 0.5, "other"));
  EXPECT_EQ(m.Count(), 100);
  // The pass at 0.5 s gave every entry a check at 10.5 s and cleared its flag.
  EXPECT_FALSE(Has(m, clock, 11, "other"));
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.PendingChecks(), 0);
}

TEST(TemporaryMapTest, DuplicateAddIsReportedAndKeepsOldElement) {
  ManualClock clock;
  Map m(clock, Seconds(10));
  LogCapture log;
  EXPECT_TRUE(m.Add("a", 1));
  EXPECT_FALSE(m.Add("a", 2));
  ASSERT_EQ(log.Formatted().size(), 1u);
  EXPECT_EQ(log.Formatted()[0].rfind("ERROR Exception : ", 0), 0u) << log.Formatted()[0];
  int v = 0;
  EXPECT_TRUE(m.TryGetValue("a", v));
  EXPECT_EQ(v, 1);
}

TEST(TemporaryMapTest, OnlyAddsRunNoExpiry) {
  ManualClock clock;
  Map m(clock, Seconds(1));
  for (int i = 0; i < 50; ++i) {
    clock.SetSeconds(i * 10);
    m.Add(std::to_string(i), i);
  }
  EXPECT_EQ(m.Count(), 50);
}

TEST(TemporaryMapTest, RemoveThenAddChecksTheNewEntryByItsOwnTime) {
  ManualClock clock;
  Map m(clock, Seconds(10));
  clock.SetSeconds(0);
  m.Add("a", 1);
  clock.SetSeconds(0);
  EXPECT_TRUE(m.Remove("a"));
  EXPECT_FALSE(m.Remove("a"));
  clock.SetSeconds(2);
  m.Add("a", 2);
  EXPECT_EQ(m.PendingChecks(), 2);
  // The stale check of the removed entry (0 s) is skipped; the new entry's
  // own check (2 s) is not due yet.
  EXPECT_FALSE(Has(m, clock, 2, "x"));
  EXPECT_EQ(m.Count(), 1);
  EXPECT_EQ(m.PendingChecks(), 1);
  // Not looked up: dropped when its own check comes.
  EXPECT_FALSE(Has(m, clock, 3, "x"));
  EXPECT_EQ(m.Count(), 0);

  // Looked up: the new entry stays.
  clock.SetSeconds(10);
  m.Add("b", 1);
  m.Remove("b");
  clock.SetSeconds(11);
  m.Add("b", 2);
  EXPECT_TRUE(Has(m, clock, 12, "b"));
  EXPECT_TRUE(Has(m, clock, 13, "b"));
  EXPECT_EQ(m.Count(), 1);
}

}  // namespace

namespace {

// An owner whose lookups stopped (senders gone silent) runs the passes
// itself; what it drops is what a lookup at that moment would drop, and the
// tables give their storage back once they empty out.
TEST(TemporaryMapTest, ExpireWithoutLookupsDropsSilentEntriesAndGivesStorageBack) {
  ManualClock clock;
  Shared::TemporaryMap<int32_t, int32_t> m(clock, Seconds(10));
  clock.SetSeconds(0);
  for (int32_t i = 0; i < 2000; ++i) m.Add(i, i);
  int32_t v = 0;
  for (int32_t i = 0; i < 10; ++i) EXPECT_TRUE(m.TryGetValue(i, v));  // nothing due at 0 s
  const int32_t grown = m.QueueCapacity();
  EXPECT_GE(grown, 2000);
  clock.SetSeconds(1);
  m.Expire();
  EXPECT_EQ(m.Count(), 10);  // the ten looked up stay another period
  clock.SetSeconds(5);
  m.Expire();
  EXPECT_EQ(m.Count(), 10);  // not due before 11 s
  EXPECT_GT(m.PendingChecks(), 0);
  clock.SetSeconds(12);
  m.Expire();
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.PendingChecks(), 0);
  EXPECT_LE(m.QueueCapacity(), 16);
  // Room again for as many as before, from a small start.
  clock.SetSeconds(13);
  for (int32_t i = 0; i < 2000; ++i) EXPECT_TRUE(m.Add(i, i));
  EXPECT_EQ(m.Count(), 2000);
}

}  // namespace

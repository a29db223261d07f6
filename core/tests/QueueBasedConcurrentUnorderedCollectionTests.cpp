#include "core/concurrent/QueueBasedConcurrentUnorderedCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/ConcurrentQueueStress.h"

namespace {

using Shared::QueueBasedConcurrentUnorderedCollection;

TEST(QueueBasedConcurrentUnorderedCollectionTest, SegmentsOfAtLeastTen) {
  QueueBasedConcurrentUnorderedCollection<int> c(3);
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(c.Put(i));
  EXPECT_EQ(c.SegmentCount(), 3);  // two retired full, one current
  std::vector<int> got;
  int v = 0;
  for (int i = 0; i < 25; ++i) {
    ASSERT_TRUE(c.TryPop(v)) << i;
    got.push_back(v);
  }
  EXPECT_FALSE(c.TryPop(v));
  EXPECT_EQ(v, 0);
  std::sort(got.begin(), got.end());
  for (int i = 0; i < 25; ++i) EXPECT_EQ(got[size_t(i)], i);
}

TEST(QueueBasedConcurrentUnorderedCollectionTest, RetiredSegmentsAreReused) {
  QueueBasedConcurrentUnorderedCollection<std::string> c(10);
  std::string v;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 35; ++i) ASSERT_TRUE(c.Put(std::to_string(i)));
    for (int i = 0; i < 35; ++i) ASSERT_TRUE(c.TryPop(v));
    EXPECT_FALSE(c.TryPop(v));
  }
  EXPECT_LE(c.SegmentCount(), 5);
}

class QueueBasedConcurrentUnorderedCollectionStressTest : public ::testing::TestWithParam<int> {};

// Small segments switch all the time, so values land in retired segments and
// must be found by the scans.
TEST_P(QueueBasedConcurrentUnorderedCollectionStressTest, ExactlyOnce) {
  QueueBasedConcurrentUnorderedCollection<uint64_t> c(GetParam());
  ConcurrentQueueStress::Run({4, 4, 15000, false}, [&](uint64_t v) { return c.Put(v); },
                             [&](uint64_t& v) { return c.TryPop(v); });
}

INSTANTIATE_TEST_SUITE_P(SegmentSizes, QueueBasedConcurrentUnorderedCollectionStressTest, ::testing::Values(10, 100));

}  // namespace

namespace {

// A burst spreads values over many segments; once they are taken out a trim
// frees the retired segments, and the collection goes on serving.
TEST(QueueBasedConcurrentUnorderedCollectionTest, ATrimFreesTheSegmentsABurstLeftEmpty) {
  QueueBasedConcurrentUnorderedCollection<int> c(10);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(c.Put(i));
  EXPECT_EQ(c.SegmentCount(), 100);
  // Nothing is empty yet: the full segments stay.
  EXPECT_EQ(c.TrimSegments(), 0);
  EXPECT_EQ(c.SegmentCount(), 100);
  int v = 0;
  for (int i = 0; i < 995; ++i) ASSERT_TRUE(c.TryPop(v));
  EXPECT_EQ(c.TrimSegments(2), 97);
  EXPECT_EQ(c.SegmentCount(), 3);
  EXPECT_EQ(c.Count(), 5);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(c.Put(1000 + i));
  std::vector<int> rest;
  while (c.TryPop(v)) rest.push_back(v);
  EXPECT_EQ(rest.size(), 45u);
  EXPECT_EQ(c.Count(), 0);
  c.TrimSegments();
  EXPECT_EQ(c.SegmentCount(), 1);
  ASSERT_TRUE(c.Put(7));
  ASSERT_TRUE(c.TryPop(v));
  EXPECT_EQ(v, 7);
}

// Trims run over and over while producers and consumers go on: every value
// is taken exactly once, and no call enters a freed segment (the sanitizers
// see to that).
TEST(QueueBasedConcurrentUnorderedCollectionTest, TrimsWhileInUseLoseNothing) {
  QueueBasedConcurrentUnorderedCollection<uint64_t> c(10);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> freed{0};
  std::thread trimmer([&] {
    while (!stop.load(std::memory_order_acquire)) {
      freed.fetch_add(c.TrimSegments(), std::memory_order_relaxed);
      std::this_thread::yield();
    }
  });
  ConcurrentQueueStress::Run({3, 3, 20000, false}, [&](uint64_t v) { return c.Put(v); },
                             [&](uint64_t& v) { return c.TryPop(v); });
  stop.store(true, std::memory_order_release);
  trimmer.join();
  EXPECT_EQ(c.Count(), 0);
  EXPECT_GT(freed.load(), 0);
}

}  // namespace

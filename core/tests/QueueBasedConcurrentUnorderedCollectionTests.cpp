#include "core/concurrent/QueueBasedConcurrentUnorderedCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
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

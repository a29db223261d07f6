/*
 * Tests a bounded queue that refuses a Put when full and a TryPop when empty instead of waiting.
 * Single-threaded tests fix which slot a value lands in, the edge capacities and the release of
 * taken values. A parameterized stress test then runs several producers and consumers through a
 * shared harness.
 */
#include "core/concurrent/LimitedConcurrentQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "core/tests/ConcurrentQueueStress.h"

namespace {

using Shared::LimitedConcurrentQueue;

TEST(LimitedConcurrentQueueTest, RefusesBeyondCapacityAndWraps) {
  LimitedConcurrentQueue<int> q(3);
  EXPECT_TRUE(q.Put(1));
  EXPECT_TRUE(q.Put(2));
  EXPECT_TRUE(q.Put(3));
  EXPECT_FALSE(q.Put(4));
  int v = 0;
  ASSERT_TRUE(q.TryPop(v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(q.Put(4));  // sequence 4 goes to slot 4 mod 3 = 1
  // The refused Put used up no sequence number; otherwise the value 4 would have landed in slot 2.
  EXPECT_EQ(q._DebugSlot(1), 4);
  for (int want : {2, 3, 4}) {
    ASSERT_TRUE(q.TryPop(v));
    EXPECT_EQ(v, want);
  }
  EXPECT_FALSE(q.TryPop(v));
  // A failed pop resets the output, which still held 4.
  EXPECT_EQ(v, 0);
}

TEST(LimitedConcurrentQueueTest, CapacityOneReusesSlotZero) {
  LimitedConcurrentQueue<int> q(1);
  EXPECT_TRUE(q.Put(1));
  EXPECT_FALSE(q.Put(2));
  int v = 0;
  for (int s = 1; s <= 3; ++s) {
    // The first value was already put before the loop.
    if (s > 1) {
      ASSERT_TRUE(q.Put(s));
    }
    EXPECT_EQ(q._DebugSlot(0), s);
    ASSERT_TRUE(q.TryPop(v));
    EXPECT_EQ(v, s);
  }
}

TEST(LimitedConcurrentQueueTest, CapacityZeroRefusesEverything) {
  LimitedConcurrentQueue<int> q(0);
  int v = 7;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(q.Put(i));
    EXPECT_FALSE(q.TryPop(v));
    EXPECT_EQ(v, 0);
  }
}

TEST(LimitedConcurrentQueueTest, NegativeCapacityIsAnError) {
  EXPECT_THROW(LimitedConcurrentQueue<int>(-1), std::invalid_argument);
}

TEST(LimitedConcurrentQueueTest, TakenValueLeavesItsSlot) {
  LimitedConcurrentQueue<std::shared_ptr<int>> q(4);
  auto p = std::make_shared<int>(5);
  q.Put(p);
  EXPECT_EQ(p.use_count(), 2);
  std::shared_ptr<int> out;
  ASSERT_TRUE(q.TryPop(out));
  // The popped copy counts as an owner too, so it is dropped first; a count of 1 then proves that
  // the slot kept no reference.
  out.reset();
  EXPECT_EQ(p.use_count(), 1);
}

TEST(LimitedConcurrentQueueTest, PowerOfTwoCapacityWrapsToo) {
  LimitedConcurrentQueue<std::string> q(4);
  std::string v;
  // Each round fills and drains all four slots, so positions wrap five times, and the refused Put
  // must not disturb the order.
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(q.Put(std::to_string(round * 10 + i)));
    EXPECT_FALSE(q.Put("x"));
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(q.TryPop(v));
      EXPECT_EQ(v, std::to_string(round * 10 + i));
    }
  }
}

struct StressCase {
  int producers;
  int consumers;
  int32_t capacity;
  uint32_t perProducer;
};

class LimitedConcurrentQueueStressTest : public ::testing::TestWithParam<StressCase> {};

TEST_P(LimitedConcurrentQueueStressTest, ExactlyOnceInProducerOrder) {
  const StressCase c = GetParam();
  LimitedConcurrentQueue<uint64_t> q(c.capacity);
  // The lambdas pass on the queue's own results, so the harness learns of every refusal.
  ConcurrentQueueStress::Run({c.producers, c.consumers, c.perProducer, true},
                             [&](uint64_t v) { return q.Put(v); },
                             [&](uint64_t& v) { return q.TryPop(v); });
}

// The small capacities force constant wrapping and refusals: in the third shape 100000 values pass
// through 64 slots.
INSTANTIATE_TEST_SUITE_P(Shapes, LimitedConcurrentQueueStressTest,
                         ::testing::Values(StressCase{2, 1, 1000, 100000}, StressCase{2, 2, 1000, 100000},
                                           StressCase{4, 4, 64, 25000}, StressCase{3, 3, 7, 10000}));

}  // namespace

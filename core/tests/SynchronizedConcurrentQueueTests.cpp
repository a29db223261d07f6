/*
 * Drives the locked queue and stack through size limits, order, a throwing assignment and
 * multi-threaded stress. Put returns false when full; TryPop returns false when empty and resets
 * its output. The two classes read their limit differently: 0 and -5 mean unlimited for the queue,
 * while the stack takes -1 as unlimited and refuses every value at 0 or -2.
 */
#include "core/concurrent/SynchronizedConcurrentQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/tests/ConcurrentQueueStress.h"
#include "core/tests/ThrowingValue.h"

namespace {

using Shared::SynchronizedConcurrentQueue;
using Shared::SynchronizedConcurrentStack;

TEST(SynchronizedConcurrentQueueTest, MaximumSize) {
  SynchronizedConcurrentQueue<int> unlimited(0);
  EXPECT_EQ(unlimited.MaxCapacity(), -1);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(unlimited.Put(i));
  EXPECT_EQ(SynchronizedConcurrentQueue<int>(-5).MaxCapacity(), -1);

  SynchronizedConcurrentQueue<int> q(2);
  EXPECT_TRUE(q.Put(1));
  EXPECT_TRUE(q.Put(2));
  EXPECT_FALSE(q.Put(3));
  int v = 0;
  ASSERT_TRUE(q.TryPop(v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(q.Put(3));
  ASSERT_TRUE(q.TryPop(v));
  EXPECT_EQ(v, 2);
  ASSERT_TRUE(q.TryPop(v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(q.TryPop(v));
  // v still held 3 from the last pop, so 0 shows that a failed pop overwrites the output.
  EXPECT_EQ(v, 0);
}

TEST(SynchronizedConcurrentQueueTest, FailureInsideReleasesTheLock) {
  SynchronizedConcurrentQueue<ThrowingValue> q(0);
  EXPECT_THROW(q.Put(ThrowingValue(-1)), std::runtime_error);
  ThrowingValue v;
  // Put runs on a second thread because a lock left held by the throw would block it, while a
  // re-entrant lock would let the same thread through unnoticed.
  std::thread other([&] { EXPECT_TRUE(q.Put(ThrowingValue(7))); });
  other.join();
  ASSERT_TRUE(q.TryPop(v));
  // Getting 7 first shows that the refused value left no element behind.
  EXPECT_EQ(v.v, 7);
}

TEST(SynchronizedConcurrentQueueTest, StressExactlyOnceInProducerOrder) {
  SynchronizedConcurrentQueue<uint64_t> q(0);
  ConcurrentQueueStress::Run({3, 3, 20000, true}, [&](uint64_t v) { return q.Put(v); },
                             [&](uint64_t& v) { return q.TryPop(v); });
  SynchronizedConcurrentQueue<uint64_t> bounded(16);
  ConcurrentQueueStress::Run({3, 2, 10000, true}, [&](uint64_t v) { return bounded.Put(v); },
                             [&](uint64_t& v) { return bounded.TryPop(v); });
}

TEST(SynchronizedConcurrentStackTest, MaximumSizeAndOrder) {
  SynchronizedConcurrentStack<int> unlimited(-1);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(unlimited.Put(i));

  for (int refusing : {0, -2}) {
    SynchronizedConcurrentStack<int> none(refusing);
    EXPECT_FALSE(none.Put(1)) << refusing;
  }

  SynchronizedConcurrentStack<int> s(2);
  EXPECT_TRUE(s.Put(1));
  EXPECT_TRUE(s.Put(2));
  EXPECT_FALSE(s.Put(3));
  int v = 0;
  ASSERT_TRUE(s.TryPop(v));
  EXPECT_EQ(v, 2);
  ASSERT_TRUE(s.TryPop(v));
  EXPECT_EQ(v, 1);
  // A value other than 0, so that the reset by the failed pop is visible.
  v = 9;
  EXPECT_FALSE(s.TryPop(v));
  EXPECT_EQ(v, 0);
}

TEST(SynchronizedConcurrentStackTest, StressExactlyOnce) {
  SynchronizedConcurrentStack<uint64_t> s(-1);
  // The last setting is false, unlike in the queue runs: a stack returns the newest value first,
  // so producer order cannot be expected.
  ConcurrentQueueStress::Run({3, 3, 20000, false}, [&](uint64_t v) { return s.Put(v); },
                             [&](uint64_t& v) { return s.TryPop(v); });
}

}  // namespace

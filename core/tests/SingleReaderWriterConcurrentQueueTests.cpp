#include "core/concurrent/SingleReaderWriterConcurrentQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/tests/ConcurrentQueueStress.h"
#include "core/tests/ThrowingValue.h"

namespace {

using Shared::SingleReaderWriterConcurrentQueue;

TEST(SingleReaderWriterConcurrentQueueTest, FifoOnOneThread) {
  SingleReaderWriterConcurrentQueue<std::string> q(2);
  std::string v = "x";
  EXPECT_FALSE(q.TryPop(v));
  EXPECT_EQ(v, "");
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(q.Put(std::to_string(i)));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(q.TryPop(v));
    EXPECT_EQ(v, std::to_string(i));
  }
  for (int i = 10; i < 15; ++i) EXPECT_TRUE(q.Put(std::to_string(i)));
  for (int i = 5; i < 15; ++i) {
    ASSERT_TRUE(q.TryPop(v));
    EXPECT_EQ(v, std::to_string(i));
  }
  EXPECT_FALSE(q.TryPop(v));
}

TEST(SingleReaderWriterConcurrentQueueTest, WriterAndReaderKeepOrder) {
  SingleReaderWriterConcurrentQueue<int> q(10);
  constexpr int ITEM_COUNT = 100000;
  std::thread writer([&] {
    for (int i = 1; i <= ITEM_COUNT; ++i) q.Put(i);
  });
  int expected = 1, wrong = 0, v = 0;
  while (expected <= ITEM_COUNT) {
    if (!q.TryPop(v)) {
      std::this_thread::yield();
      continue;
    }
    if (v != expected) ++wrong;
    expected = v + 1;
  }
  writer.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(q.TryPop(v));
}

// Small initial capacities make both queues grow while the other side runs.
TEST(SingleReaderWriterConcurrentQueueTest, HarnessOneWriterOneReader) {
  struct Case {
    int32_t initialCapacity;
    uint32_t values;
  };
  for (const Case c : {Case{16, 100000}, Case{1, 50000}, Case{2, 50000}, Case{100, 50000}}) {
    SCOPED_TRACE(c.initialCapacity);
    SingleReaderWriterConcurrentQueue<uint64_t> q(c.initialCapacity);
    ConcurrentQueueStress::Run({1, 1, c.values, true}, [&](uint64_t v) { return q.Put(v); },
                               [&](uint64_t& v) { return q.TryPop(v); });
  }
}

// The writer stops after each burst until the reader has taken all of it, so
// every value must come out on the strength of the Puts already made: a Put
// whose swap signal got lost would leave its value behind for good (the test
// gives up at a deadline rather than hang).
TEST(SingleReaderWriterConcurrentQueueTest, EveryBurstComesOutWithoutFurtherPuts) {
  for (const int burst : {1, 2, 3, 17}) {
    SCOPED_TRACE(burst);
    SingleReaderWriterConcurrentQueue<int> q(2);
    const int total = 2000 * burst;
    std::atomic<int> taken{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      for (int next = 1; next <= total && !stop.load();) {
        for (int i = 0; i < burst; ++i) EXPECT_TRUE(q.Put(next++));
        while (taken.load(std::memory_order_acquire) < next - 1 && !stop.load()) std::this_thread::yield();
      }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int expected = 1, wrong = 0, v = 0;
    while (expected <= total) {
      if (q.TryPop(v)) {
        if (v != expected) ++wrong;
        expected = v + 1;
        taken.store(v, std::memory_order_release);
        continue;
      }
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::yield();
    }
    stop.store(true);
    writer.join();
    EXPECT_EQ(expected - 1, total);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(q.TryPop(v));
  }
}

// Values that own heap memory cross intact and in order: the hand-over of a
// queue must publish what the other side wrote into it (under the thread
// sanitizer a missing ordering shows as a race).
TEST(SingleReaderWriterConcurrentQueueTest, OwningValuesCrossIntact) {
  SingleReaderWriterConcurrentQueue<std::string> q(4);
  constexpr int ITEM_COUNT = 20000;
  auto text = [](int i) { return std::string(40, char('a' + i % 26)) + std::to_string(i); };
  std::thread writer([&] {
    for (int i = 0; i < ITEM_COUNT; ++i) q.Put(text(i));
  });
  int next = 0, wrong = 0;
  std::string v;
  while (next < ITEM_COUNT) {
    if (!q.TryPop(v)) {
      std::this_thread::yield();
      continue;
    }
    if (v != text(next)) ++wrong;
    ++next;
  }
  writer.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(q.TryPop(v));
  EXPECT_EQ(v, "");
}

// A failing Put must give the writer's queue back, or the reader's next swap
// would wait for it forever.
TEST(SingleReaderWriterConcurrentQueueTest, FailedPutGivesTheQueueBack) {
  SingleReaderWriterConcurrentQueue<ThrowingValue> q(4);
  ASSERT_TRUE(q.Put(ThrowingValue(1)));
  EXPECT_THROW(q.Put(ThrowingValue(-1)), std::runtime_error);
  ASSERT_TRUE(q.Put(ThrowingValue(2)));
  ThrowingValue v;
  ASSERT_TRUE(q.TryPop(v));
  EXPECT_EQ(v.v, 1);
  ASSERT_TRUE(q.TryPop(v));
  EXPECT_EQ(v.v, 2);
  EXPECT_FALSE(q.TryPop(v));
}

}  // namespace

namespace {

// A burst grows both rings; a quiet spell gives the growth back, the order
// of what comes after is kept, and a steady load does not shrink the rings
// under it.
TEST(SingleReaderWriterConcurrentQueueTest, RingsGrownByABurstShrinkOnceItIsOver) {
  using Queue = SingleReaderWriterConcurrentQueue<int>;
  Queue q(10);
  EXPECT_EQ(q.SlotCount(), 32);
  int v = 0;
  int next = 0;
  // Two bursts that land in different rings.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 5000; ++i) q.Put(next + i);
    for (int i = 0; i < 5000; ++i) {
      ASSERT_TRUE(q.TryPop(v));
      ASSERT_EQ(v, next + i);
    }
    next += 5000;
  }
  EXPECT_EQ(q.SlotCount(), 2 * 8192);
  // A load that keeps coming: the rings stay as they are.
  for (int tick = 0; tick < 3 * Queue::IdlePollsBeforeTrim; ++tick) {
    q.Put(next);
    ASSERT_TRUE(q.TryPop(v));
    ASSERT_EQ(v, next++);
    EXPECT_FALSE(q.TryPop(v));
  }
  EXPECT_EQ(q.SlotCount(), 2 * 8192);
  for (int i = 0; i < 2 * Queue::IdlePollsBeforeTrim; ++i) EXPECT_FALSE(q.TryPop(v));
  EXPECT_EQ(q.SlotCount(), 32);
  for (int i = 0; i < 100; ++i) q.Put(next + i);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(q.TryPop(v));
    ASSERT_EQ(v, next + i);
  }
  EXPECT_FALSE(q.TryPop(v));
}

// The writer keeps putting in bursts with pauses while the reader trims in
// its quiet spells: every value arrives once, in order.
TEST(SingleReaderWriterConcurrentQueueTest, TrimsBetweenBurstsKeepEveryValueInOrder) {
  SingleReaderWriterConcurrentQueue<int> q(4);
  constexpr int BURSTS = 40;
  constexpr int PER_BURST = 2000;
  std::atomic<int> consumed{0};
  std::thread writer([&] {
    int n = 0;
    for (int b = 0; b < BURSTS; ++b) {
      for (int i = 0; i < PER_BURST; ++i) q.Put(++n);
      // Wait for the reader to drain and spin through a quiet spell.
      while (consumed.load(std::memory_order_acquire) < n) std::this_thread::yield();
    }
  });
  int taken = 0;
  int outOfOrder = 0;
  int v = 0;
  // Runs until everything came; the writer waits for each burst to be taken.
  while (taken < BURSTS * PER_BURST) {
    if (q.TryPop(v)) {
      if (v != taken + 1) ++outOfOrder;
      ++taken;
      consumed.store(taken, std::memory_order_release);
    }
  }
  writer.join();
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_FALSE(q.TryPop(v));
}

}  // namespace

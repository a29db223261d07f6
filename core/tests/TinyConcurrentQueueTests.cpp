#include "core/concurrent/TinyConcurrentQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/concurrent/EpochReclaimer.h"
#include "core/tests/ConcurrentQueueStress.h"

namespace {

using Shared::TinyConcurrentQueue;
using Shared::Concurrent::EpochReclaimer;

// Counts live instances, so that a node that is never freed shows.
struct Counted {
  static inline std::atomic<int64_t> sLive{0};
  int64_t v = 0;
  Counted() { sLive.fetch_add(1); }
  explicit Counted(int64_t x) : v(x) { sLive.fetch_add(1); }
  Counted(const Counted& o) : v(o.v) { sLive.fetch_add(1); }
  Counted& operator=(const Counted&) = default;
  ~Counted() { sLive.fetch_sub(1); }
};

TEST(TinyConcurrentQueueTest, NewQueueIsEmptyWithDefaultHead) {
  TinyConcurrentQueue<int> q;
  int v = 42;
  EXPECT_FALSE(q.TryPop(v));
  EXPECT_EQ(v, 0);
  EXPECT_EQ(q._DebugElements(), std::vector<int>{0});
}

TEST(TinyConcurrentQueueTest, FifoAndHeadKeepsLastTaken) {
  TinyConcurrentQueue<int> q;
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(q.Put(i));
  EXPECT_EQ(q._DebugElements(), (std::vector<int>{0, 1, 2, 3}));
  int v = 0;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(q.TryPop(v));
    EXPECT_EQ(v, i);
  }
  EXPECT_FALSE(q.TryPop(v));
  EXPECT_EQ(v, 0);
  EXPECT_EQ(q._DebugElements(), std::vector<int>{3});
  EXPECT_TRUE(q.Put(4));
  ASSERT_TRUE(q.TryPop(v));
  EXPECT_EQ(v, 4);
}

TEST(TinyConcurrentQueueTest, WorksThroughTheContract) {
  std::unique_ptr<Shared::IConcurrentQueue<std::string>> q = std::make_unique<TinyConcurrentQueue<std::string>>();
  Shared::IConsumer<std::string>& in = *q;
  Shared::IProducer<std::string>& out = *q;
  in.Put("a");
  in.Put(std::string(100, 'b'));
  std::string v;
  ASSERT_TRUE(out.TryPop(v));
  EXPECT_EQ(v, "a");
  ASSERT_TRUE(out.TryPop(v));
  EXPECT_EQ(v, std::string(100, 'b'));
  EXPECT_FALSE(out.TryPop(v));
  EXPECT_EQ(v, "");
}

// Values span several segments: order and the head's last taken value hold
// across a segment's end, also when the queue runs empty right there.
TEST(TinyConcurrentQueueTest, FifoAcrossSegments) {
  constexpr int SLOTS = int(TinyConcurrentQueue<int>::SLOTS);
  TinyConcurrentQueue<int> q;
  for (int i = 1; i <= SLOTS; ++i) q.Put(i);
  int v = 0;
  for (int i = 1; i <= SLOTS; ++i) {
    ASSERT_TRUE(q.TryPop(v));
    ASSERT_EQ(v, i);
  }
  EXPECT_FALSE(q.TryPop(v));
  EXPECT_EQ(q._DebugElements(), std::vector<int>{SLOTS});
  for (int i = SLOTS + 1; i <= 3 * SLOTS + 5; ++i) q.Put(i);
  const std::vector<int> all = q._DebugElements();
  ASSERT_EQ(all.size(), size_t(2 * SLOTS + 6));
  EXPECT_EQ(all.front(), SLOTS);
  EXPECT_EQ(all.back(), 3 * SLOTS + 5);
  for (int i = SLOTS + 1; i <= 3 * SLOTS + 5; ++i) {
    ASSERT_TRUE(q.TryPop(v));
    ASSERT_EQ(v, i);
  }
  EXPECT_FALSE(q.TryPop(v));
  EXPECT_EQ(q._DebugElements(), std::vector<int>{3 * SLOTS + 5});
}

// A value whose copy throws leaves its slot to be stepped over: the queue
// goes on with the next value, and nothing leaks.
struct Fragile {
  static inline std::atomic<int64_t> sLive{0};
  int v = 0;
  bool fail = false;
  Fragile() { sLive.fetch_add(1); }
  Fragile(int x, bool f) : v(x), fail(f) { sLive.fetch_add(1); }
  Fragile(const Fragile& o) : v(o.v), fail(o.fail) {
    if (fail) throw std::runtime_error("copy");
    sLive.fetch_add(1);
  }
  Fragile& operator=(const Fragile&) = default;
  ~Fragile() { sLive.fetch_sub(1); }
};

TEST(TinyConcurrentQueueTest, AValueThatFailsToCopyIsSkipped) {
  const int64_t before = Fragile::sLive.load();
  {
    TinyConcurrentQueue<Fragile> q;
    q.Put(Fragile(1, false));
    // The argument is made in place; the copy into the slot throws.
    EXPECT_THROW(q.Put(Fragile(2, true)), std::runtime_error);
    q.Put(Fragile(3, false));
    Fragile v;
    ASSERT_TRUE(q.TryPop(v));
    EXPECT_EQ(v.v, 1);
    ASSERT_TRUE(q.TryPop(v));
    EXPECT_EQ(v.v, 3);
    EXPECT_FALSE(q.TryPop(v));
  }
  EpochReclaimer::Collect();
  EXPECT_EQ(Fragile::sLive.load(), before);
}

TEST(TinyConcurrentQueueTest, DestructorFreesUntakenValues) {
  const int64_t before = Counted::sLive.load();
  {
    TinyConcurrentQueue<Counted> q;
    for (int i = 0; i < 100; ++i) q.Put(Counted(i));
    Counted c;
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(q.TryPop(c));
  }
  EpochReclaimer::Collect();
  EXPECT_EQ(Counted::sLive.load(), before);
}

// Producers that start together on a fresh queue race to claim the last
// slots of a segment and to link the next one; the values that spill over
// must neither be lost nor duplicated, and each producer's order holds.
// Many short rounds put the boundary under the race again and again.
TEST(TinyConcurrentQueueTest, SegmentBoundaryUnderSeveralProducers) {
  constexpr uint32_t SLOTS = TinyConcurrentQueue<uint64_t>::SLOTS;
  constexpr uint32_t PRODUCERS = 4;
  // Three segments and one value more, spread over the producers.
  constexpr uint32_t PER_PRODUCER = (3 * SLOTS) / PRODUCERS + 1;
  for (int round = 0; round < 50; ++round) {
    TinyConcurrentQueue<uint64_t> q;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (uint32_t p = 0; p < PRODUCERS; ++p) {
      threads.emplace_back([&, p] {
        ready.fetch_add(1);
        while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
        for (uint32_t i = 0; i < PER_PRODUCER; ++i) q.Put(ConcurrentQueueStress::Tag(p, i));
      });
    }
    while (ready.load() < int(PRODUCERS)) std::this_thread::yield();
    go.store(true, std::memory_order_release);
    for (auto& t : threads) t.join();
    std::vector<uint32_t> nextSeq(PRODUCERS, 0);
    uint64_t v = 0;
    uint32_t taken = 0;
    while (q.TryPop(v)) {
      const uint32_t p = ConcurrentQueueStress::ProducerOf(v);
      ASSERT_LT(p, PRODUCERS);
      ASSERT_EQ(ConcurrentQueueStress::SeqOf(v), nextSeq[p]) << "round " << round;
      ++nextSeq[p];
      ++taken;
    }
    ASSERT_EQ(taken, PRODUCERS * PER_PRODUCER) << "round " << round;
  }
}

// A consumer that read the head and was then held up keeps its segment
// alive: segments that others drain and retire meanwhile are freed only once
// it has left. The values a segment holds (taken ones too) are destroyed
// with it, which makes the freeing visible.
TEST(TinyConcurrentQueueTest, RetiredSegmentsWaitForAParkedConsumer) {
  constexpr int64_t SLOTS = int64_t(TinyConcurrentQueue<Counted>::SLOTS);
  // Nothing of earlier tests left to free on this thread.
  for (int i = 0; i < 3; ++i) EpochReclaimer::Collect();
  ASSERT_EQ(EpochReclaimer::PendingOnThisThread(), 0u);
  const int64_t before = Counted::sLive.load();
  {
    TinyConcurrentQueue<Counted> q;
    for (int64_t i = 0; i < 5 * SLOTS; ++i) q.Put(Counted(i));
    std::atomic<int> stage{0};
    std::thread parked([&] {
      EpochReclaimer::Guard guard;
      Counted first;
      // Inside its guard, as inside TryPop between reading the head and
      // taking a slot.
      EXPECT_TRUE(q.TryPop(first));
      EXPECT_EQ(first.v, 0);
      stage.store(1, std::memory_order_release);
      while (stage.load(std::memory_order_acquire) != 2) std::this_thread::yield();
    });
    while (stage.load(std::memory_order_acquire) != 1) std::this_thread::yield();
    Counted c;
    for (int64_t i = 1; i < 5 * SLOTS; ++i) {
      ASSERT_TRUE(q.TryPop(c));
      ASSERT_EQ(c.v, i);
    }
    EXPECT_FALSE(q.TryPop(c));
    // The first four segments are drained and retired; the fifth is the head
    // and keeps the value taken last. Nothing may be freed yet: every slot
    // still holds its copy, besides `c` and the parked thread's `first`.
    for (int i = 0; i < 3; ++i) EpochReclaimer::Collect();
    EXPECT_EQ(EpochReclaimer::PendingOnThisThread(), 4u);
    EXPECT_EQ(Counted::sLive.load(), before + 5 * SLOTS + 2);
    stage.store(2, std::memory_order_release);
    parked.join();
    for (int i = 0; i < 3; ++i) EpochReclaimer::Collect();
    EXPECT_EQ(EpochReclaimer::PendingOnThisThread(), 0u);
    // The fifth segment's copies and `c` are left.
    EXPECT_EQ(Counted::sLive.load(), before + SLOTS + 1);
    // The queue goes on from where it rests.
    q.Put(Counted(-1));
    ASSERT_TRUE(q.TryPop(c));
    EXPECT_EQ(c.v, -1);
  }
  EpochReclaimer::Collect();
  EXPECT_EQ(Counted::sLive.load(), before);
}

// Values of several sizes and alignments (so several slots to a cache line,
// or one): each keeps its own slot, in order, across segment ends.
template <class T>
class TinyConcurrentQueueSizesTest : public ::testing::Test {};

struct Byte {
  uint8_t v = 0;
};
struct Twelve {
  uint32_t v = 0, a = 0, b = 0;
};
struct Sixteen {
  uint32_t v = 0, a = 0, b = 0, c = 0;
};
struct Forty {
  uint64_t v = 0, a = 0, b = 0, c = 0, d = 0;
};
using ValueSizes = ::testing::Types<Byte, Twelve, Sixteen, Forty>;
TYPED_TEST_SUITE(TinyConcurrentQueueSizesTest, ValueSizes);

TYPED_TEST(TinyConcurrentQueueSizesTest, EverySlotKeepsItsValueInOrder) {
  constexpr uint32_t SLOTS = TinyConcurrentQueue<TypeParam>::SLOTS;
  constexpr uint32_t ITEM_COUNT = 3 * SLOTS + 7;
  TinyConcurrentQueue<TypeParam> q;
  for (uint32_t i = 0; i < ITEM_COUNT; ++i) {
    TypeParam t;
    t.v = static_cast<decltype(t.v)>(i);
    q.Put(t);
  }
  TypeParam t;
  for (uint32_t i = 0; i < ITEM_COUNT; ++i) {
    ASSERT_TRUE(q.TryPop(t));
    ASSERT_EQ(uint32_t(t.v), i % (uint32_t(1) << std::min<size_t>(8 * sizeof(t.v), 31)));
  }
  EXPECT_FALSE(q.TryPop(t));
}

struct StressCase {
  int producers;
  int consumers;
  uint32_t perProducer;
};

class TinyConcurrentQueueStressTest : public ::testing::TestWithParam<StressCase> {};

// Every value is taken exactly once and each producer's order is kept, also
// with several consumers; afterwards every retired node is freed.
TEST_P(TinyConcurrentQueueStressTest, ExactlyOnceInProducerOrder) {
  const StressCase c = GetParam();
  const int64_t before = Counted::sLive.load();
  {
    TinyConcurrentQueue<uint64_t> q;
    ConcurrentQueueStress::Run({c.producers, c.consumers, c.perProducer, true},
                               [&](uint64_t v) { return q.Put(v); },
                               [&](uint64_t& v) { return q.TryPop(v); });
  }
  {
    TinyConcurrentQueue<Counted> q;
    std::vector<std::thread> threads;
    std::atomic<int64_t> taken{0};
    const int64_t total = int64_t(c.producers) * 2000;
    for (int p = 0; p < c.producers; ++p) {
      threads.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) q.Put(Counted(i));
      });
    }
    for (int k = 0; k < c.consumers; ++k) {
      threads.emplace_back([&] {
        Counted v;
        while (taken.load() < total) {
          if (q.TryPop(v)) taken.fetch_add(1);
        }
      });
    }
    for (auto& t : threads) t.join();
  }
  for (int i = 0; i < 3; ++i) EpochReclaimer::Collect();
  EXPECT_EQ(EpochReclaimer::PendingOnThisThread(), 0u);
  EXPECT_EQ(Counted::sLive.load(), before);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TinyConcurrentQueueStressTest,
                         ::testing::Values(StressCase{2, 1, 100000}, StressCase{2, 2, 100000},
                                           StressCase{4, 4, 25000}));

}  // namespace

#include "core/concurrent/TinyConcurrentQueue.h"

#include <gtest/gtest.h>

#include <atomic>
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
  constexpr int kSlots = int(TinyConcurrentQueue<int>::kSlots);
  TinyConcurrentQueue<int> q;
  for (int i = 1; i <= kSlots; ++i) q.Put(i);
  int v = 0;
  for (int i = 1; i <= kSlots; ++i) {
    ASSERT_TRUE(q.TryPop(v));
    ASSERT_EQ(v, i);
  }
  EXPECT_FALSE(q.TryPop(v));
  EXPECT_EQ(q._DebugElements(), std::vector<int>{kSlots});
  for (int i = kSlots + 1; i <= 3 * kSlots + 5; ++i) q.Put(i);
  const std::vector<int> all = q._DebugElements();
  ASSERT_EQ(all.size(), size_t(2 * kSlots + 6));
  EXPECT_EQ(all.front(), kSlots);
  EXPECT_EQ(all.back(), 3 * kSlots + 5);
  for (int i = kSlots + 1; i <= 3 * kSlots + 5; ++i) {
    ASSERT_TRUE(q.TryPop(v));
    ASSERT_EQ(v, i);
  }
  EXPECT_FALSE(q.TryPop(v));
  EXPECT_EQ(q._DebugElements(), std::vector<int>{3 * kSlots + 5});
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

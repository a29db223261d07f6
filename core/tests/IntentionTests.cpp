/*
 * Tests two small concurrency helpers. An Intention moves one way, from no intention through a
 * pending one to a realized one, and each step succeeds for one caller only; an AtomicBox holds a
 * value that readers must see whole. Both are tried first on one thread, or with a single write,
 * and then under competing threads.
 */
#include "core/concurrent/Intention.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/concurrent/AtomicBox.h"

namespace {

using Shared::Concurrent::AtomicBox;
using Shared::Concurrent::Intention;
using State = Intention::State;

TEST(IntentionTest, SetThenRealizeEachOnce) {
  Intention i;
  EXPECT_EQ(i.CurState(), State::NoIntention);
  EXPECT_TRUE(i.Set());
  EXPECT_FALSE(i.Set());
  EXPECT_EQ(i.CurState(), State::HasIntention);
  EXPECT_TRUE(i.TryToRealize());
  EXPECT_FALSE(i.TryToRealize());
  // Realizing is final: a used intention cannot be requested again.
  EXPECT_FALSE(i.Set());
  EXPECT_EQ(i.CurState(), State::HadIntention);
}

TEST(IntentionTest, RealizeWithoutRequestDoesNothing) {
  Intention i;
  EXPECT_FALSE(i.TryToRealize());
  EXPECT_EQ(i.CurState(), State::NoIntention);
}

TEST(IntentionTest, SetAndRealize) {
  Intention fresh;
  EXPECT_TRUE(fresh.SetAndRealize());
  EXPECT_EQ(fresh.CurState(), State::HadIntention);
  EXPECT_FALSE(fresh.SetAndRealize());

  Intention requested;
  ASSERT_TRUE(requested.Set());
  // Succeeds although the request was already made, because the result tells whether this call did
  // the realizing.
  EXPECT_TRUE(requested.SetAndRealize());
  EXPECT_FALSE(requested.TryToRealize());
}

TEST(IntentionTest, ConcurrentRacesHaveOneWinnerPerStep) {
  for (int round = 0; round < 50; ++round) {
    Intention i;
    std::atomic<int> sets{0}, realizes{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        // Spins until all four threads exist, so that they compete instead of running one after
        // another.
        while (!go.load(std::memory_order_acquire)) {
        }
        if (t % 2 == 0) {
          if (i.Set()) sets.fetch_add(1);
          if (i.TryToRealize()) realizes.fetch_add(1);
        } else if (i.SetAndRealize()) {
          realizes.fetch_add(1);
        }
      });
    }
    go.store(true, std::memory_order_release);
    for (auto& t : threads) t.join();
    // May be 0: if an odd thread does both steps first, neither Set succeeds. Exactly one
    // realization happens in any interleaving.
    EXPECT_LE(sets.load(), 1);
    EXPECT_EQ(realizes.load(), 1);
    EXPECT_EQ(i.CurState(), State::HadIntention);
  }
}

enum class Phase : int32_t { A = 0, B = 1, C = 2 };

TEST(AtomicBoxTest, DefaultThenSetValue) {
  AtomicBox<Phase> box;
  EXPECT_EQ(box.Value(), Phase::A);
  box.SetValue(Phase::C);
  EXPECT_EQ(box.Value(), Phase::C);
}

TEST(AtomicBoxTest, ReadersSeeOnlyWrittenValues) {
  // The two halves cancel out in every written value and in the default, so a mix of two writes
  // shows up as a != -b.
  struct Pair {
    int64_t a = 0;
    int64_t b = 0;
  };
  AtomicBox<Pair> box;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int64_t v = 1; v <= 5000; ++v) box.SetValue(Pair{v, -v});
    stop.store(true);
  });
  std::vector<std::thread> readers;
  std::atomic<int> torn{0};
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const Pair p = box.Value();
        if (p.a != -p.b) torn.fetch_add(1);
      }
    });
  }
  writer.join();
  for (auto& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(box.Value().a, 5000);
}

}  // namespace

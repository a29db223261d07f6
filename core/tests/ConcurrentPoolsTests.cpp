/*
 * Tests the shared object pools: repeated and concurrent access gives the same instance, a
 * released object comes back unchanged, and counted wrappers can be made and released by several
 * threads at once. The pools outlive a single test, so each test releases what it acquires.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "core/bytes/ConcurrentPools.h"
#include "core/bytes/PooledByteSegments.h"

using Shared::ConcurrentPools;

namespace {
struct Plain {
  int mValue = 0;
};
struct Big {
  char mBytes[4096] = {};
};
}  // namespace

TEST(ConcurrentPoolsTests, SharedInstancesAreMadeOnce) {
  EXPECT_EQ(&ConcurrentPools::Pow2ByteArrays(), &ConcurrentPools::Pow2ByteArrays());
  EXPECT_EQ(&ConcurrentPools::ByteArraySegments(), &ConcurrentPools::ByteArraySegments());
  EXPECT_EQ(&ConcurrentPools::UnsafePool<Plain>::Instance(), &ConcurrentPools::UnsafePool<Plain>::Instance());
  std::vector<Shared::IConcurrentPool<Plain*>*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // Each thread writes only its own element of a vector sized beforehand, so no lock is needed.
    threads.emplace_back([&, i] { seen[i] = &ConcurrentPools::UnsafePoolLarge<Plain>::Instance(); });
  }
  for (auto& t : threads) t.join();
  for (auto* pool : seen) EXPECT_EQ(pool, seen[0]);
}

TEST(ConcurrentPoolsTests, PlainObjectsComeBackAsTheyWere) {
  auto& pool = ConcurrentPools::UnsafePool<Plain>::Instance();
  Plain* a = pool.Acquire();
  a->mValue = 42;
  pool.Release(a);
  Plain* b = pool.Acquire();
  EXPECT_EQ(b, a);  // no hooks: the caller resets what it gives back
  EXPECT_EQ(b->mValue, 42);
  pool.Release(b);
  auto& large = ConcurrentPools::UnsafePoolLarge<Big>::Instance();
  Big* big = large.Acquire();
  large.Release(big);
  EXPECT_EQ(large.Acquire(), big);
  large.Release(big);
}

TEST(ConcurrentPoolsTests, CountedObjectsAcrossThreads) {
  constexpr int THREADS = 4;
  constexpr int ROUNDS = 2000;
  std::atomic<int> dead{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&] {
      std::vector<Shared::CollectableByteArraySegmentWrapper*> held;
      for (int i = 0; i < ROUNDS; ++i) {
        auto* w = Shared::CollectableByteArraySegmentWrapper::Construct(1 + i % 64);
        // A wrapper must start alive with exactly one reference, whether it is new or reused.
        // Failures are counted here and checked after the joins.
        if (!w->IsAlive() || w->RefCount() != 1) ++dead;
        held.push_back(w);
        // Keeping up to 16 wrappers out at once makes each thread hold several different ones.
        // 2000 rounds are exactly 125 batches, so the loop after this one finds nothing left.
        if (held.size() == 16) {
          for (auto* h : held) h->Release();
          held.clear();
        }
      }
      for (auto* h : held) h->Release();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(dead.load(), 0);
}

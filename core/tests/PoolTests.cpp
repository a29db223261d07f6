/*
 * Checks plain, concurrent, keyed and per-thread object pools by pointer identity and by a shared
 * count of living objects. Tests about ownership note the count first, let the pool go or
 * overflow, and compare, so a leaked object or one deleted twice shows up as a difference. The
 * keyed pools pair a classifier that rounds sizes up with a constructor that builds the sub-pool
 * for a class. The threaded tests hold their workers on a flag until all have been started, so
 * that their calls overlap.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "core/collections/TrivialCollections.h"
#include "core/concurrent/LimitedConcurrentQueue.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "core/pools/Pool.h"
#include "testing/LogCapture.h"
#include "core/tests/PoolTestSupport.h"

using namespace Shared;
using namespace Shared::Pooling;
using PoolTests::ScopedContext;
using Testing::LogCapture;
using ::testing::ElementsAre;

namespace PoolTestsNs {
// Atomic because the threaded tests build objects from several workers at once. Tests compare it
// with its value at their own start and never with zero, since other tests may have left objects
// alive.
std::atomic<int> gAlive{0};
struct Thing {
  Thing() { gAlive.fetch_add(1); }
  explicit Thing(int size) : mSize(size) { gAlive.fetch_add(1); }
  ~Thing() { gAlive.fetch_sub(1); }
  int mSize = 0;
};

// Sub-pools by size class: 1..8 -> 8, 9..16 -> 16, ...
class SizedPool final : public Pooling::Pool<Thing*, int> {
 public:
  using Pool<Thing*, int>::Pool;

 protected:
  // Integer division rounds up to a multiple of 8: 3 gives 10 / 8 * 8 = 8 and 12 gives 19 / 8 * 8
  // = 16.
  int32_t Classify(int size) override { return (size + 7) / 8 * 8; }
  // Must agree with the overload for sizes, or an object would go back to another sub-pool than it
  // came from. A sub-pool builds its objects with mSize equal to its key, and a key maps to
  // itself: 8 gives 15 / 8 * 8 = 8.
  int32_t Classify(Thing* obj) override { return (obj->mSize + 7) / 8 * 8; }
};

class SizedSubPoolCtor final : public IConstructor<IPool<Thing*>*, int32_t> {
 public:
  // Counts sub-pools, not objects, so a test can tell how many classes were really opened.
  std::atomic<int> mBuilt{0};
  IPool<Thing*>* Construct(int32_t key) override {
    mBuilt.fetch_add(1);
    // The lambda copies key because it runs later, whenever the sub-pool needs a new object, long
    // after this call has returned.
    return new Pooling::Pool<Thing*>(
        std::make_unique<LambdaConstructor<Thing*>>([key] { return new Thing(key); }));
  }
};

class ConcurrentSizedPool final : public Pooling::ConcurrentPool<Thing*, int> {
 public:
  using ConcurrentPool<Thing*, int>::ConcurrentPool;

 protected:
  int32_t Classify(int size) override { return (size + 7) / 8 * 8; }
  int32_t Classify(Thing* obj) override { return (obj->mSize + 7) / 8 * 8; }
};

class ConcurrentSubPoolCtor final : public IConstructor<IConcurrentPool<Thing*>*, int32_t> {
 public:
  std::atomic<int> mBuilt{0};
  IConcurrentPool<Thing*>* Construct(int32_t key) override {
    mBuilt.fetch_add(1);
    return new ConcurrentPool<Thing*>(std::make_unique<LambdaConstructor<Thing*>>([key] { return new Thing(key); }),
                                      16);
  }
};
}  // namespace PoolTestsNs
using PoolTestsNs::gAlive;
using PoolTestsNs::Thing;

TEST(PoolTests, PlainPoolReusesOldestFirstAndOwnsIdleObjects) {
  const int before = gAlive.load();
  {
    DefaultPool<Thing*> pool;
    Thing* a = pool.Acquire();
    Thing* b = pool.Acquire();
    EXPECT_NE(a, b);
    EXPECT_EQ(gAlive.load(), before + 2);
    pool.Release(a);
    pool.Release(b);
    // A null release is accepted and leaves the order alone: a and b still come out next, in that
    // order.
    pool.Release(nullptr);
    EXPECT_EQ(pool.Acquire(), a);
    EXPECT_EQ(pool.Acquire(), b);
    // Both must be idle again before the scope ends. The pool frees what it holds, so an object
    // still out would leave the count too high.
    pool.Release(a);
    pool.Release(b);
  }
  EXPECT_EQ(gAlive.load(), before);  // idle objects go with the pool
}

TEST(PoolTests, BoundedStoreDropsWhatItCannotHold) {
  const int before = gAlive.load();
  ConcurrentPool<Thing*> pool(&DefaultConstructor<Thing*>::Instance,
                              std::make_unique<LimitedConcurrentQueue<Thing*>>(2));
  Thing* t[3] = {pool.Acquire(), pool.Acquire(), pool.Acquire()};
  // The store takes two, so the third release finds it full and the object is deleted: before + 3
  // - 1 = before + 2.
  for (Thing* x : t) pool.Release(x);
  EXPECT_EQ(gAlive.load(), before + 2);
}

TEST(PoolTests, ConstructorExceptionPassesThrough) {
  // The return type is spelled out because the body only throws; without it the lambda would be
  // deduced to return void.
  Pooling::Pool<Thing*> pool(std::make_unique<LambdaConstructor<Thing*>>([]() -> Thing* { throw std::runtime_error("x"); }));
  EXPECT_THROW(pool.Acquire(), std::runtime_error);
}

TEST(PoolTests, KeyedPoolBuildsOneSubPoolPerKey) {
  const int before = gAlive.load();
  {
    // Declared ahead of the pool, which keeps a plain pointer to it: locals die in reverse order,
    // so the constructor outlives its user.
    PoolTestsNs::SizedSubPoolCtor ctor;
    PoolTestsNs::SizedPool pool(&ctor, std::make_unique<TrivialDictionary<int32_t, IPool<Thing*>*>>());
    Thing* a = pool.Acquire(3);
    EXPECT_EQ(a->mSize, 8);
    Thing* b = pool.Acquire(5);
    pool.Release(a);
    // 7 falls into class 8 just as 3 did, so the idle object serves it and nothing new is built.
    EXPECT_EQ(pool.Acquire(7), a);
    Thing* c = pool.Acquire(12);
    EXPECT_EQ(c->mSize, 16);
    // The sizes 3, 5, 7 and 12 make two classes, 8 and 16, hence two sub-pools for four requests.
    EXPECT_EQ(ctor.mBuilt.load(), 2);
    pool.Release(a);
    pool.Release(b);
    pool.Release(c);
    pool.Release(nullptr);

    LogCapture log;
    // (100 + 7) / 8 * 8 = 104, a class without a sub-pool. The pool still takes the object over:
    // the count after the scope balances only if the refused object is deleted.
    Thing* stray = new Thing(100);
    pool.Release(stray);  // key 104 was never asked for
    EXPECT_THAT(log.Texts(), ElementsAre("Error!!!"));
  }
  EXPECT_EQ(gAlive.load(), before);
}

TEST(PoolTests, ConcurrentKeyedPoolLosesNothing) {
  const int before = gAlive.load();
  {
    PoolTestsNs::ConcurrentSubPoolCtor ctor;
    PoolTestsNs::ConcurrentSizedPool pool(&ctor,
                                          std::make_unique<TrivialConcurrentDictionary<int32_t, IPool<Thing*>*>>());
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // t is captured by value, as the loop changes it while the workers run; the rest is shared
      // by reference and outlives them through the joins.
      threads.emplace_back([&, t] {
        while (!go.load()) {
        }
        for (int i = 0; i < 2000; ++i) {
          // Sizes run from 1 to 32 and so meet the four keys 8, 16, 24 and 32. The offset t makes
          // the workers cross class borders at different rounds.
          Thing* x = pool.Acquire(1 + (i + t) % 32);
          EXPECT_EQ(x->mSize % 8, 0);
          pool.Release(x);
        }
      });
    }
    go = true;
    for (auto& th : threads) th.join();
    EXPECT_GE(ctor.mBuilt.load(), 4);  // a race may build a twin that loses the add
  }
  EXPECT_EQ(gAlive.load(), before);
}

TEST(PoolTests, ConcurrentPoolHandsEachObjectToOneThread) {
  ConcurrentPool<Thing*> pool(&DefaultConstructor<Thing*>::Instance, 32);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  std::atomic<int> clashes{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      while (!go.load()) {
      }
      for (int i = 0; i < 5000; ++i) {
        Thing* x = pool.Acquire();
        // A fresh or returned object carries 0. Reading 1 means that another thread holds the same
        // object between its two writes.
        if (x->mSize != 0) clashes.fetch_add(1);
        x->mSize = 1;  // marks it as in use
        // Must be cleared before the release, since the next holder would count a leftover 1 as a
        // clash.
        x->mSize = 0;
        pool.Release(x);
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(clashes.load(), 0);
}

TEST(ThreadStaticPoolTests, EachThreadHasItsOwnPool) {
  ScopedContext ctx;
  Thing* a = ThreadStaticPools::ConstructRaw<Thing*>();
  ThreadStaticPools::ReleaseRaw<Thing*>(nullptr);
  Thing* inB = nullptr;
  std::thread([&] {
    ScopedContext other;
    // The object joins the pool of the thread that releases it, not of the one that built it.
    ThreadStaticPool<Thing*>::Release(a);
    // Taking it out again before the inner context ends keeps it from going with that context's
    // idle objects, so the outer thread can still release it at the end.
    inB = ThreadStaticPool<Thing*>::Acquire();
    EXPECT_EQ(inB, a);  // the object joined B's pool
  }).join();
  Thing* again = ThreadStaticPool<Thing*>::Acquire();
  EXPECT_NE(again, a);  // A's pool never saw it
  // The shared handle works on the calling thread's pool, so what it takes back here is what it
  // hands out next.
  IPool<Thing*>& handle = ThreadStaticPool<Thing*>::Instance;
  handle.Release(again);
  EXPECT_EQ(handle.Acquire(), again);
  ThreadStaticPools::ReleaseRaw(again);
  ThreadStaticPools::ReleaseRaw(inB);
}

TEST(PoolTests, ArrayCtorMakesZeroFilledArraysOfItsLength) {
  ArrayCtor ctor(5);
  Pooling::Pool<std::vector<uint8_t>*> pool(&ctor);
  std::vector<uint8_t>* a = pool.Acquire();
  EXPECT_EQ(*a, std::vector<uint8_t>(5, 0));
  (*a)[0] = 7;
  pool.Release(a);
  // The only idle array comes back, so this is a again and the release below returns it once more.
  EXPECT_EQ((*pool.Acquire())[0], 7);  // pools never clear
  pool.Release(a);
  // A negative length is treated as 0 instead of being passed on as a huge unsigned size.
  EXPECT_EQ(ArrayCtor(-3).Size(), 0);
}

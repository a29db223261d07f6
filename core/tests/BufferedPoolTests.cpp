#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/concurrent/LimitedConcurrentQueue.h"
#include "core/pools/BufferedPool.h"
#include "core/tests/BufferedPoolTestTypes.h"
#include "testing/LogCapture.h"

using namespace Shared;
using namespace Shared::Pooling;
using Testing::LogCapture;
using ::testing::ElementsAre;

using BufferedPoolTestsNs::Blob;
using BufferedPoolTestsNs::gAlive;

namespace {
class CountingCtor final : public IConstructor<Blob*> {
 public:
  std::atomic<int> mBuilt{0};
  Blob* Construct() override {
    mBuilt.fetch_add(1);
    return new Blob();
  }
};

using Collection = IConcurrentUnorderedCollection<ConcurrentBuffered::Bucket<Blob*>*>;
class BoundedCollections final : public IConstructor<std::unique_ptr<Collection>> {
 public:
  explicit BoundedCollections(int capacity) : mCapacity(capacity) {}
  std::unique_ptr<Collection> Construct() override {
    return std::make_unique<LimitedConcurrentQueue<ConcurrentBuffered::Bucket<Blob*>*>>(mCapacity);
  }
  int mCapacity;
};
}  // namespace

TEST(BufferedPoolTests, FirstAcquireBuildsOneObjectAndReleaseComesBackFirst) {
  const int before = gAlive.load();
  {
    CountingCtor ctor;
    SmallObjectBufferedPool<Blob*> pool(&ctor);
    EXPECT_EQ(ctor.mBuilt.load(), 0);
    EXPECT_EQ(pool.Accessor().Distribution(), 10);
    Blob* a = pool.Acquire();
    EXPECT_EQ(ctor.mBuilt.load(), 1);
    Blob* b = pool.Acquire();
    pool.Release(b);
    EXPECT_EQ(pool.Acquire(), b);
    EXPECT_EQ(ctor.mBuilt.load(), 2);
    pool.Release(a);
    pool.Release(b);
    pool.Release(nullptr);
  }
  EXPECT_EQ(gAlive.load(), before);
}

TEST(BufferedPoolTests, BucketsFillAndParkAsDescribed) {
  const int before = gAlive.load();
  {
    CountingCtor ctor;
    BoundedCollections collections(8);
    BufferedPool<Blob*> pool(4, 1, &ctor, collections);
    EXPECT_EQ(pool.Accessor().Distribution(), 2);  // at least two sub-pools
    std::vector<Blob*> blobs;
    for (int i = 0; i < 9; ++i) blobs.push_back(new Blob());
    // 2 x bucketSize releases fill sub-pool 0's two buckets: the full-side one
    // had 4 virtual objects, each release replaces one.
    for (int i = 0; i < 8; ++i) pool.Release(blobs[size_t(i)]);
    pool.Release(blobs[8]);  // parks the empty-side bucket, starts a fresh one
    EXPECT_EQ(ctor.mBuilt.load(), 0);
    // Taking them back: the fresh bucket's object first.
    EXPECT_EQ(pool.Acquire(), blobs[8]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pool.Acquire(), blobs[size_t(3 - i)]);
    // The parked full bucket comes back when both are empty.
    std::vector<Blob*> rest;
    for (int i = 0; i < 4; ++i) rest.push_back(pool.Acquire());
    EXPECT_THAT(rest, ElementsAre(blobs[7], blobs[6], blobs[5], blobs[4]));
    EXPECT_EQ(ctor.mBuilt.load(), 0);
    Blob* built = pool.Acquire();  // a virtually full bucket builds one
    EXPECT_EQ(ctor.mBuilt.load(), 1);
    for (Blob* b : blobs) pool.Release(b);
    pool.Release(built);
  }
  EXPECT_EQ(gAlive.load(), before);
}

TEST(BufferedPoolTests, RefusedBucketsAreReportedAndDropped) {
  const int before = gAlive.load();
  {
    CountingCtor ctor;
    BoundedCollections collections(0);  // refuses every bucket
    BufferedPool<Blob*> pool(1, 1, &ctor, collections);
    LogCapture log;
    Blob* a = new Blob();
    Blob* b = new Blob();
    Blob* c = new Blob();
    pool.Release(a);  // into the full-side bucket (replacing its virtual one)
    pool.Release(b);  // into the empty-side bucket
    pool.Release(c);  // the full empty-side bucket is refused
    EXPECT_THAT(log.Texts(), ElementsAre("Full buckets overflow in BufferedPool<BufferedPoolTestsNs::Blob*>"));
    log.Clear();
    EXPECT_EQ(pool.Acquire(), c);
    EXPECT_EQ(pool.Acquire(), a);
    Blob* built = pool.Acquire();  // the empty bucket is refused; a new one builds
    EXPECT_THAT(log.Texts(), ElementsAre("Free buckets pool overflow in BufferedPool<BufferedPoolTestsNs::Blob*>"));
    EXPECT_EQ(ctor.mBuilt.load(), 1);
    delete c;
    delete a;
    delete built;
  }
  EXPECT_EQ(gAlive.load(), before);
}

TEST(BufferedPoolTests, ZeroSizedBucketsFailLoudly) {
  CountingCtor ctor;
  BoundedCollections collections(4);
  BufferedPool<Blob*> pool(0, 2, &ctor, collections);
  EXPECT_THROW(pool.Acquire(), InvalidOperationException);
  LogCapture log;
  pool.Release(new Blob());
  EXPECT_THAT(log.Texts(), ElementsAre("Empty bucket overflow in BufferedPool<BufferedPoolTestsNs::Blob*>. Wtf!"));
  // Each throw gives its sub-pool back: with two sub-pools a leak would hang here.
  for (int i = 0; i < 3; ++i) EXPECT_THROW(pool.Acquire(), InvalidOperationException);
}

TEST(BufferedPoolTests, ManyThreadsNeverShareAnObject) {
  const int before = gAlive.load();
  {
    CountingCtor ctor;
    LargeObjectBufferedPool<Blob*> pool(&ctor);
    LogCapture log;
    std::atomic<bool> go{false};
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
      threads.emplace_back([&] {
        while (!go.load()) {
        }
        Blob* held[5];
        for (int round = 0; round < 400; ++round) {
          for (auto& h : held) {
            h = pool.Acquire();
            if (h->mUsers.fetch_add(1) != 0) clashes.fetch_add(1);
          }
          for (auto* h : held) {
            h->mUsers.fetch_sub(1);
            pool.Release(h);
          }
        }
      });
    }
    go = true;
    for (auto& th : threads) th.join();
    EXPECT_EQ(clashes.load(), 0);
    // More callers than sub-pools: the waits are logged, never fatal.
    for (const auto& text : log.Texts()) {
      EXPECT_THAT(text, ::testing::MatchesRegex("LOCK on LOAD from thread .*#[0-9]+ in PoolAccessor<.*>"));
    }
  }
  EXPECT_EQ(gAlive.load(), before);
}

// What pools and tables give back once a burst is over: the servers' trim
// rule, the process-wide buffer pool's resting store, and containers that
// emptied out.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/Pow2ByteArrayPool.h"
#include "core/collections/CapacityTrim.h"
#include "core/concurrent/NodeRecycler.h"
#include "core/pools/BufferedPool.h"
#include "core/pools/IdleTrim.h"
#include "core/diag/LogFront.h"

namespace {

using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::IMemoryBufferHolder;
using Shared::Buffer::MemoryBufferPoolExt;
using Shared::Pooling::IdleTrim;
using Shared::Pooling::IdleTrimWatch;

// A trim runs when the count is at most a quarter of the peak: after 200, a count of 51 does
// nothing and 50 trims. The peak then restarts from the current count. In the third case 400 falls
// to 100 and trims, so the next trim waits for 25, not for 30. A peak of 63 is too small to trim
// even at 0.
TEST(IdleTrimTests, TheWatchTrimsOnceTheCountFellToAQuarterOfItsPeak) {
  struct Case {
    std::string Name;
    std::vector<int32_t> Counts;
    // Trims expected after each count.
    std::vector<int32_t> Trims;
  };
  const std::vector<Case> cases = {
      {"a burst that ends", {10, 200, 100, 51, 50, 0}, {0, 0, 0, 0, 1, 1}},
      {"a small peak never trims", {63, 0, 63, 0}, {0, 0, 0, 0}},
      {"the peak starts anew after a trim", {400, 100, 90, 30, 25, 24}, {0, 1, 1, 1, 2, 2}},
      {"a count that stays up", {1000, 900, 700, 300, 251}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    IdleTrimWatch watch;
    // The run counter is shared by the whole process, so only its growth since this point is
    // compared.
    const int64_t start = IdleTrim::Runs();
    for (size_t i = 0; i < c.Counts.size(); ++i) {
      watch.Observe(c.Counts[i]);
      EXPECT_EQ(IdleTrim::Runs() - start, c.Trims[i]) << c.Name << " after count " << c.Counts[i];
    }
  }
}

TEST(IdleTrimTests, ATrimLeavesTheStoreItsRestingBuffersAndTheRestIsFreed) {
  ConcurrentUsageMemoryBufferPool pool(&Shared::FrontLogger());  // a store of 2000
  std::vector<IMemoryBufferHolder*> holders;
  for (int i = 0; i < 2000; ++i) {
    holders.push_back(MemoryBufferPoolExt::Allocate(&pool));
    // Leaves four bytes in each buffer, so that the zero count further down shows that reused
    // buffers were cleared.
    holders.back()->ShowBufferUnsafe()->PushInt32(i, false);
  }
  for (IMemoryBufferHolder* h : holders) h->Release();
  // The burst's buffers all stay idle until a trim.
  EXPECT_EQ(pool.TrimIdle(), 2000 - ConcurrentUsageMemoryBufferPool::RestingIdleBuffers);
  // A second trim finds nothing above the resting number.
  EXPECT_EQ(pool.TrimIdle(), 0);
  // Those kept still serve, cleared.
  std::vector<IMemoryBufferHolder*> again;
  for (int i = 0; i < ConcurrentUsageMemoryBufferPool::RestingIdleBuffers; ++i) {
    again.push_back(MemoryBufferPoolExt::Allocate(&pool));
    EXPECT_EQ(again.back()->ShowBufferUnsafe()->Count(), 0);
  }
  for (IMemoryBufferHolder* h : again) h->Release();
  // The argument replaces the default number of idle buffers to keep.
  EXPECT_EQ(pool.TrimIdle(3), ConcurrentUsageMemoryBufferPool::RestingIdleBuffers - 3);
}

TEST(IdleTrimTests, TheProcessWidePoolTrimsWithEveryRun) {
  ConcurrentUsageMemoryBufferPool* pool = ConcurrentUsageMemoryBufferPool::Instance();
  std::vector<IMemoryBufferHolder*> holders;
  for (int i = 0; i < 500; ++i) holders.push_back(MemoryBufferPoolExt::Allocate(pool));
  for (IMemoryBufferHolder* h : holders) h->Release();
  // Nothing here calls the pool directly: the process-wide run has to reach it. TrimIdle(0) then
  // frees whatever is still idle, and its return value serves as the measurement.
  IdleTrim::TrimAll();
  // At most the resting store was left behind.
  EXPECT_LE(pool->TrimIdle(0), ConcurrentUsageMemoryBufferPool::RestingIdleBuffers);
}

// Nodes of a queue type of its own, so that no other test shares its lists.
struct TrimTestNode {
  char mBytes[64];
};
using TrimTestRecycler = Shared::Concurrent::NodeRecycler<TrimTestNode>;

TEST(IdleTrimTests, TheNodeRecyclersSharedListKeepsOneChainAfterATrim) {
  // The blocks are allocated on the test thread but freed on another, whose end passes them to the
  // shared list. Joining that thread first makes the exact count below reliable.
  constexpr int BLOCKS = 3000;
  std::vector<void*> blocks;
  for (int i = 0; i < BLOCKS; ++i) blocks.push_back(TrimTestRecycler::Allocate());
  // Freed on a thread that then ends: every block reaches the shared list.
  std::thread([&] {
    for (void* b : blocks) TrimTestRecycler::Free(b);
  }).join();
  EXPECT_EQ(TrimTestRecycler::SharedBlocks(), static_cast<size_t>(BLOCKS));
  IdleTrim::TrimAll();
  EXPECT_GT(TrimTestRecycler::SharedBlocks(), 0u);
  // A trim stops at one batch at most, yet does not empty the list.
  EXPECT_LE(TrimTestRecycler::SharedBlocks(), static_cast<size_t>(TrimTestRecycler::BATCH));
  // What is left still serves.
  void* again = TrimTestRecycler::Allocate();
  ASSERT_NE(again, nullptr);
  TrimTestRecycler::Free(again);
}

// Counts constructions minus destructions, which makes it visible when a pool really deletes an
// object rather than storing it.
struct CountedObject {
  static inline std::atomic<int> sLive{0};
  CountedObject() { ++sLive; }
  ~CountedObject() { --sLive; }
};

TEST(IdleTrimTests, ABufferedPoolKeepsAFewIdleObjectsPerBucketAfterATrim) {
  using Pool = Shared::Pooling::SmallObjectBufferedPool<CountedObject*>;
  {
    Pool pool(&Shared::DefaultConstructor<CountedObject*>::Instance);
    std::vector<CountedObject*> taken;
    for (int i = 0; i < 2000; ++i) taken.push_back(pool.Acquire());
    for (CountedObject* o : taken) pool.Release(o);
    EXPECT_EQ(CountedObject::sLive.load(), 2000);
    // The number returned has to match the objects actually destroyed.
    const int32_t dropped = pool.TrimIdle();
    EXPECT_EQ(CountedObject::sLive.load(), 2000 - dropped);
    // Ten sub-pools of two buckets each keep their resting objects at most.
    EXPECT_LE(CountedObject::sLive.load(), 10 * 2 * Pool::RestingPerBucket);
    // Some of these pointers now refer to deleted objects, so they are dropped before the pool is
    // used again.
    taken.clear();
    for (int i = 0; i < 300; ++i) taken.push_back(pool.Acquire());
    for (CountedObject* o : taken) {
      ASSERT_NE(o, nullptr);
      pool.Release(o);
    }
  }
  // Every object was released before the scope ended, so the pool's destructor has to delete them
  // all.
  EXPECT_EQ(CountedObject::sLive.load(), 0);
}

TEST(IdleTrimTests, TheSegmentPoolFreesIdleVectorObjectsBeyondItsRestingStore) {
  // Declared before the segment pool that is built on it, and therefore destroyed after it.
  Shared::Pooling::Pow2ByteArrayConcurrentPool arrays(1000);
  Shared::Pooling::ByteArraySegmentConcurrentPool segments(arrays);
  std::vector<Shared::ByteArraySegment> taken;
  for (int i = 0; i < 1000; ++i) taken.push_back(segments.Acquire(100));
  // Boxes in use and idle boxes both count: 1000 now, and after the trim the 500 still out plus
  // the resting ones.
  EXPECT_EQ(segments.BoxCount(), 1000u);
  // Half come back: a trim frees those beyond the resting store and leaves
  // the segments still out alone.
  for (int i = 0; i < 500; ++i) segments.Release(taken[static_cast<size_t>(i)]);
  EXPECT_EQ(segments.TrimIdle(), 500 - Shared::Pooling::ByteArraySegmentPool::RestingIdleBoxes);
  EXPECT_EQ(segments.BoxCount(), 500u + Shared::Pooling::ByteArraySegmentPool::RestingIdleBoxes);
  for (int i = 500; i < 1000; ++i) {
    Shared::ByteArraySegment& s = taken[static_cast<size_t>(i)];
    // The trim must not touch segments that are still held, so validity and length are checked
    // before they go back.
    ASSERT_TRUE(s.IsValid());
    EXPECT_EQ(s.Count(), 100);
    segments.Release(s);
  }
}

TEST(IdleTrimTests, ContainersGiveBackStorageOnceUnderAnEighthFull) {
  std::unordered_set<int32_t> table;
  for (int32_t i = 0; i < 2000; ++i) table.insert(i);
  const size_t grown = table.bucket_count();
  for (int32_t i = 300; i < 2000; ++i) table.erase(i);
  // Erasing does not shrink the bucket array, so only an explicit trim can. An eighth of 2000 is
  // 250: 300 elements keep the storage, 10 give it back.
  EXPECT_FALSE(Shared::CapacityTrim::TrimBuckets(table));  // 300 of about 2000: kept
  EXPECT_EQ(table.bucket_count(), grown);
  for (int32_t i = 10; i < 300; ++i) table.erase(i);
  EXPECT_TRUE(Shared::CapacityTrim::TrimBuckets(table));
  EXPECT_LE(table.bucket_count(), Shared::CapacityTrim::KeptSlots);
  EXPECT_EQ(table.size(), 10u);
  EXPECT_TRUE(table.contains(9));

  std::unordered_map<int32_t, int32_t> small;
  for (int32_t i = 0; i < 40; ++i) small[i] = i;
  small.clear();
  EXPECT_FALSE(Shared::CapacityTrim::TrimBuckets(small));  // within the resting size

  std::vector<int32_t> list(2000);
  // Making a vector smaller leaves its capacity alone, so 2000 slots remain for the trim to judge:
  // 100 is under the 250 limit, while 300 below is over it.
  list.resize(100);
  EXPECT_TRUE(Shared::CapacityTrim::TrimStorage(list));
  EXPECT_EQ(list.capacity(), 100u);
  std::vector<int32_t> busy(2000);
  busy.resize(300);
  EXPECT_FALSE(Shared::CapacityTrim::TrimStorage(busy));
  EXPECT_EQ(busy.capacity(), 2000u);
}

}  // namespace

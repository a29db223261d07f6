/*
 * Checks byte array pools that round a request up to a power of two and keep idle arrays by
 * length, in a plain and a concurrent form, with segment pools and an allocator on top. Arrays
 * travel by move: an empty vector stands for no array, and a buffer is recognised by its data
 * pointer, which a move leaves unchanged. Idle arrays come back with their old bytes. The
 * concurrent pool's stores are bounded, so surplus returns are freed, and TrimIdle cuts the stores
 * down further.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/bytes/Pow2ByteArrayPool.h"
#include "testing/LogCapture.h"

using Testing::LogCapture;
using Shared::ByteArraySegment;
using Shared::Pooling::ByteArraySegmentConcurrentPool;
using Shared::Pooling::ByteArraySegmentPool;
using Shared::Pooling::ByteVector;
using Shared::Pooling::Pow2ByteArrayConcurrentPool;
using Shared::Pooling::Pow2ByteArrayPool;
using Shared::Serialization::AllocatorFromPool;
using ::testing::Contains;

TEST(Pow2ByteArrayPoolTests, RequestsAreServedByTheirPowerOfTwoClass) {
  Pow2ByteArrayPool plain;
  Pow2ByteArrayConcurrentPool concurrent(1000);
  // The list type is spelled out because the two addresses have different types, from which no
  // common element type can be deduced.
  for (Shared::IPool<ByteVector, int32_t>* pool :
       std::initializer_list<Shared::IPool<ByteVector, int32_t>*>{&plain, &concurrent}) {
    // A request for 0 gets an array of length 1, as an empty vector would mean no array. An exact
    // power such as 128 stays, while 129 goes up to 256.
    struct Case {
      int32_t request;
      size_t length;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {128, 128}, {129, 256}, {1000, 1024}, {1024, 1024}};
    for (const Case& c : cases) {
      ByteVector a = pool->Acquire(c.request);
      EXPECT_EQ(a.size(), c.length) << c.request;
      pool->Release(std::move(a));
      // The caller's variable must end up empty, so that it keeps no second hold on a buffer the
      // pool may hand to someone else.
      EXPECT_TRUE(a.empty());
    }
  }
}

TEST(Pow2ByteArrayPoolTests, ReturnedArraysComeBackWithTheirContents) {
  Pow2ByteArrayConcurrentPool pool(1000);
  ByteVector a = pool.Acquire(1000);
  a[3] = 77;
  const uint8_t* storage = a.data();
  // Free takes the variable itself and empties it, whereas Release needs an explicit move.
  pool.Free(a);
  EXPECT_TRUE(a.empty());
  // 600 and 1000 both round up to 1024, so the same buffer comes back with its 77 in place.
  // Callers must not expect zeros.
  ByteVector b = pool.Acquire(600);
  EXPECT_EQ(b.data(), storage);
  EXPECT_EQ(b[3], 77);
  pool.Release(std::move(b));

  Pow2ByteArrayPool plain;
  ByteVector c = plain.Acquire(5);
  ByteVector d = plain.Acquire(5);
  const uint8_t* first = c.data();
  plain.Release(std::move(c));
  plain.Release(std::move(d));
  EXPECT_EQ(plain.IdleCount(8), 2);
  EXPECT_EQ(plain.Acquire(8).data(), first);  // oldest idle first
}

TEST(Pow2ByteArrayPoolTests, ArraysOfOtherLengthsAreDroppedWithAnError) {
  Pow2ByteArrayConcurrentPool pool(10);
  Pow2ByteArrayPool plain;
  LogCapture log;
  // 1000 is not a power of two, so no class can hold the array; it is reported and dropped, and
  // the next request for 1000 gets 1024 bytes as usual.
  ByteVector odd(1000);
  pool.Release(std::move(odd));
  EXPECT_THAT(log.Texts(), Contains("Error!!!"));
  EXPECT_NE(pool.Acquire(1000).size(), 1000u);
  log.Clear();
  // 64 is a fitting length, but this plain pool has served no request of that class, so it refuses
  // the array as well.
  ByteVector neverRequested(64);
  plain.Release(std::move(neverRequested));
  EXPECT_THAT(log.Texts(), Contains("Error!!!"));
  EXPECT_EQ(plain.IdleCount(64), 0);
  log.Clear();
  pool.Release(ByteVector());  // the null array
  EXPECT_TRUE(log.Texts().empty());
}

TEST(Pow2ByteArrayPoolTests, RequestsOutsideTheClasses) {
  Pow2ByteArrayPool plain;
  EXPECT_TRUE(plain.Acquire(-5).empty());
  Pow2ByteArrayConcurrentPool pool(10);
  EXPECT_TRUE(pool.Acquire(-1).empty());
  // Length 0 is no class of its own, even though a request for 0 is served.
  EXPECT_FALSE(pool.HasClass(0));
}

TEST(Pow2ByteArrayPoolTests, SegmentsHaveTheRequestedCountOverAPooledArray) {
  Pow2ByteArrayConcurrentPool base(1000);
  ByteArraySegmentConcurrentPool segments(base);
  ByteArraySegment s = segments.Acquire(5);
  ASSERT_TRUE(s.IsValid());
  EXPECT_EQ(s.Count(), 5);
  EXPECT_EQ(s.Offset(), 0);
  EXPECT_EQ(s.Array()->size(), 8u);
  const uint8_t* storage = s.Array()->data();
  // The pool takes back the whole array behind a segment, whatever part the segment shows. Hand in
  // just one segment per array, or the same array would be returned twice.
  segments.Release(s.Sub(1, 2));  // offset and count do not matter
  ByteVector again = base.Acquire(8);
  EXPECT_EQ(again.data(), storage);
  base.Release(std::move(again));

  segments.Release(ByteArraySegment());  // ignored
  // A count of 0 gives a valid segment over an array of length 1; a negative count, as in the last
  // check, gives an invalid one.
  ByteArraySegment zero = segments.Acquire(0);
  EXPECT_TRUE(zero.IsValid());
  EXPECT_EQ(zero.Count(), 0);
  EXPECT_EQ(zero.Array()->size(), 1u);
  segments.Release(zero);

  Pow2ByteArrayPool plainBase;
  ByteArraySegmentPool plainSegments(plainBase);
  ByteArraySegment p = plainSegments.Acquire(100);
  EXPECT_EQ(p.Array()->size(), 128u);
  plainSegments.Release(p);
  EXPECT_EQ(plainBase.IdleCount(128), 1);
  EXPECT_FALSE(plainSegments.Acquire(-1).IsValid());
}

TEST(Pow2ByteArrayPoolTests, AllocatorGrowsInsideThePool) {
  Pow2ByteArrayConcurrentPool pool(1000);
  AllocatorFromPool allocator(&pool);
  ByteVector buffer = allocator.Allocate(128);
  ASSERT_EQ(buffer.size(), 128u);
  for (int i = 0; i < 128; ++i) buffer[i] = static_cast<uint8_t>(i);
  const uint8_t* old = buffer.data();
  // Growing takes an array of the larger class, copies the old bytes over and returns the old
  // array to the pool, which is why the next request for 128 finds it.
  ByteVector grown = allocator.Reallocate(std::move(buffer), 256);
  ASSERT_EQ(grown.size(), 256u);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(grown[i], i);
  ByteVector back = pool.Acquire(128);
  EXPECT_EQ(back.data(), old);
  allocator.Deallocate(std::move(grown));
  EXPECT_EQ(pool.Acquire(200).size(), 256u);
}

TEST(Pow2ByteArrayPoolTests, ConcurrentUseNeverHandsOneArrayToTwoThreads) {
  Pow2ByteArrayConcurrentPool pool(16);
  ByteArraySegmentConcurrentPool segments(pool);
  constexpr int THREADS = 4;
  constexpr int ROUNDS = 3000;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < ROUNDS; ++i) {
        // 7 and 300 share no factor, so 300 rounds go through all sizes from 1 to 300 and touch
        // the classes from 1 to 512; 3000 rounds do this ten times.
        const int32_t size = 1 + (i * 7 + t) % 300;
        ByteVector a = pool.Acquire(size);
        ByteArraySegment s = segments.Acquire(size);
        // The array is filled with t and the segment with t + 100, values 0 to 3 and 100 to 103,
        // which cannot meet. An array handed out twice shows a foreign mark, even when one thread
        // got it from both pools.
        std::fill(a.begin(), a.end(), static_cast<uint8_t>(t));
        std::vector<uint8_t> mark(static_cast<size_t>(size), static_cast<uint8_t>(t + 100));
        s.CopyFrom(0, mark, 0, size);
        // Invites another thread to run between writing and checking, when a shared array would be
        // overwritten.
        std::this_thread::yield();
        for (uint8_t b : a) {
          if (b != t) ++failures;
        }
        for (int32_t k = 0; k < size; ++k) {
          if (s[k] != t + 100) ++failures;
        }
        pool.Release(std::move(a));
        segments.Release(s);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

// Every class keeps a bounded store: what comes back past it is freed, so a
// burst of arrays (or many connections that each held some) does not stay
// held. What is kept is served again before anything new is made.
TEST(Pow2ByteArrayPoolTests, EveryClassKeepsOnlyABoundedStore) {
  struct Case {
    int32_t length;
    int32_t kept;
  };
  // 64 * 1024, 1024 * 64 and 4096 * 16 all make 64 KiB, while 65536 * 128 and (1 << 20) * 8 make 8
  // MiB. Long arrays at the edges keep more than that: 1 << 15 keeps 16 where 64 KiB would allow
  // 2, and 1 << 26 keeps 2.
  for (const Case& c : {Case{1 << 20, 8}, Case{1 << 16, 128}, Case{1 << 26, 2}, Case{1 << 15, 16},
                        Case{4096, 16}, Case{1024, 64}, Case{64, 1024}, Case{1, 65536}, Case{0, 0}}) {
    EXPECT_EQ(Pow2ByteArrayConcurrentPool::KeptArrays(c.length), c.kept) << c.length;
  }
  Pow2ByteArrayConcurrentPool pool(1000);
  std::vector<ByteVector> out;
  // All 100 are out at the same time, so they are distinct arrays. Of their returns 8 stay and 92
  // are freed.
  for (int i = 0; i < 100; ++i) out.push_back(pool.Acquire(1 << 20));
  for (ByteVector& a : out) pool.Release(std::move(a));
  EXPECT_EQ(pool.IdleCount(1 << 20), 8);
  out.clear();
  for (int i = 0; i < 8; ++i) out.push_back(pool.Acquire(1 << 20));
  EXPECT_EQ(pool.IdleCount(1 << 20), 0);
  for (ByteVector& a : out) pool.Release(std::move(a));
  EXPECT_EQ(pool.IdleCount(1 << 20), 8);

  // 2,000 arrays of 1 KiB come back; 64 stay, and those are what the next
  // requests get.
  std::vector<ByteVector> small;
  for (int i = 0; i < 2000; ++i) small.push_back(pool.Acquire(1024));
  std::vector<const uint8_t*> storage;
  for (ByteVector& a : small) {
    // The address has to be noted before the move, which leaves a empty.
    storage.push_back(a.data());
    pool.Release(std::move(a));
  }
  EXPECT_EQ(pool.IdleCount(1024), 64);
  // A full store turns away the newcomer, not an older array, so the kept ones are the first 64
  // released. They are sorted for the binary search below.
  storage.resize(64);
  std::sort(storage.begin(), storage.end());
  for (int i = 0; i < 64; ++i) {
    ByteVector again = pool.Acquire(1024);
    EXPECT_TRUE(std::binary_search(storage.begin(), storage.end(), again.data())) << i;
    // Holding on to the array forces the next round to draw another one, so 64 rounds empty the
    // store.
    small[static_cast<size_t>(i)] = std::move(again);
  }
  EXPECT_EQ(pool.IdleCount(1024), 0);
  // Only the first 64 entries hold arrays by now; the others were emptied by their release and are
  // ignored as null arrays.
  for (ByteVector& a : small) pool.Release(std::move(a));
  EXPECT_EQ(pool.IdleCount(1024), 64);
}

namespace {

// The bounded stores are for a load that goes on; a trim leaves each class
// its resting few, and the pool serves as before.
TEST(Pow2ByteArrayPoolTests, ATrimLeavesEveryClassItsRestingArrays) {
  struct Case {
    int32_t length;
    int32_t returned;
    int32_t kept;
    int32_t resting;
  };
  Pow2ByteArrayConcurrentPool pool(1000);
  // Each returned count exceeds the kept count, so every store here is full before the trim.
  const std::vector<Case> cases = {{32, 3000, 2048, 16}, {1024, 100, 64, 16}, {4096, 20, 16, 4}, {1 << 20, 10, 8, 2}};
  for (const Case& c : cases) {
    std::vector<ByteVector> out;
    for (int i = 0; i < c.returned; ++i) out.push_back(pool.Acquire(c.length));
    for (ByteVector& a : out) pool.Release(std::move(a));
    EXPECT_EQ(pool.IdleCount(c.length), c.kept) << c.length;
    EXPECT_EQ(Pow2ByteArrayConcurrentPool::RestingArrays(c.length), c.resting) << c.length;
  }
  // The result is the number of arrays let go: 2032 + 48 + 12 + 6 = 2098. A second trim finds
  // nothing above the resting counts and gives 0.
  EXPECT_EQ(pool.TrimIdle(), (2048 - 16) + (64 - 16) + (16 - 4) + (8 - 2));
  for (const Case& c : cases) {
    EXPECT_EQ(pool.IdleCount(c.length), c.resting) << c.length;
  }
  EXPECT_EQ(pool.TrimIdle(), 0);
  // 20 rounds up to 32, so one of the 16 resting arrays goes out and 15 remain until it is
  // released.
  ByteVector a = pool.Acquire(20);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(pool.IdleCount(32), 15);
  pool.Release(std::move(a));
  EXPECT_EQ(pool.IdleCount(32), 16);
}

}  // namespace

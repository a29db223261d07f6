/*
 * Exercises a per-thread pool of byte vectors kept by length, and the reference-counted ByteArray
 * objects that draw on it. Freeing a vector moves its storage into the pool, and the last release
 * of a pooled ByteArray gives back the object and, where the pool owns it, the data. Reuse is
 * proved by comparing storage addresses and free counts, which is reliable because each test runs
 * in its own singleton context. Count misuse shows up as log text, not as an exception, so those
 * tests capture the log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "core/bytes/ByteArray.h"
#include "core/bytes/BytesPool.h"
#include "core/pools/ObjectPool.h"
#include "testing/LogCapture.h"
#include "core/threading/ThreadSingleton.h"

using Testing::LogCapture;
using Shared::ByteArray;
using Shared::BytesPool;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Each test gets fresh per-thread pools.
class BytesPoolTests : public ::testing::Test {
 protected:
  // Activate hands back the context that was current before, or null if there was none. TearDown
  // needs it to leave the thread as it was found.
  void SetUp() override {
    mPrevious = mContext.Activate();
  }
  void TearDown() override {
    // The context is freed while it is still the active one; only afterwards is the previous
    // context restored, or none left active.
    mContext.Free();
    if (mPrevious != nullptr) {
      mPrevious->Activate();
    } else {
      mContext.Deactivate();
    }
  }

  Shared::ThreadSingletonContext mContext;
  Shared::ThreadSingletonContext* mPrevious = nullptr;
};

}  // namespace

TEST_F(BytesPoolTests, SmallArraysByExactLengthWithOldContents) {
  std::vector<uint8_t> a = BytesPool::Allocate(1023);
  ASSERT_EQ(a.size(), 1023u);
  EXPECT_EQ(a[5], 0);
  a[5] = 42;
  const uint8_t* storage = a.data();
  BytesPool::Free(a);
  // Free empties the caller's vector because its storage now belongs to the pool.
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(BytesPool::FreeCount(1023), 1);
  std::vector<uint8_t> b = BytesPool::Allocate(1023);
  EXPECT_EQ(b.data(), storage);
  // A reused array is not cleared, so callers must not expect zeros from Allocate. Only the fresh
  // array above started at 0.
  EXPECT_EQ(b[5], 42);
  EXPECT_EQ(BytesPool::FreeCount(1023), 0);
  BytesPool::Free(b);
}

TEST_F(BytesPoolTests, LargeArraysOnlyAtPowersOfTwo) {
  std::vector<uint8_t> a = BytesPool::AllocateNoLess(1500);
  ASSERT_EQ(a.size(), 2048u);
  const uint8_t* storage = a.data();
  BytesPool::Free(a);
  // 1500 and 1025 both round up to 2048, so the second request finds the array freed by the first.
  std::vector<uint8_t> b = BytesPool::AllocateNoLess(1025);
  EXPECT_EQ(b.data(), storage);

  std::vector<uint8_t> odd(1500);
  // 1500 is above the small sizes and not a power of two, so the storage is dropped instead of
  // pooled. The caller's vector is emptied all the same.
  BytesPool::Free(odd);
  EXPECT_TRUE(odd.empty());
  EXPECT_EQ(BytesPool::FreeCount(1500), 0);
  std::vector<uint8_t> fresh = BytesPool::Allocate(1500);
  EXPECT_EQ(fresh.size(), 1500u);
  BytesPool::Free(b);
}

TEST_F(BytesPoolTests, AllocateNoLessPrefersTheExactLength) {
  std::vector<uint8_t> exact(100);
  const uint8_t* storage = exact.data();
  // The pool takes a vector it did not allocate and files it under its size, here 100.
  BytesPool::Free(exact);
  std::vector<uint8_t> got = BytesPool::AllocateNoLess(100);
  EXPECT_EQ(got.data(), storage);
  EXPECT_EQ(got.size(), 100u);
  // The only 100-byte array is still held by got, so the request falls back to the next power of
  // two, 128.
  std::vector<uint8_t> rounded = BytesPool::AllocateNoLess(100);
  EXPECT_EQ(rounded.size(), 128u);
  std::vector<uint8_t> zero = BytesPool::AllocateNoLess(0);
  EXPECT_EQ(zero.size(), 1u);
}

TEST_F(BytesPoolTests, Reallocate) {
  std::vector<uint8_t> a;
  // An empty vector is valid input and simply receives a new array of the requested length.
  BytesPool::Reallocate(a, 10);
  ASSERT_EQ(a.size(), 10u);
  for (int i = 0; i < 10; ++i) a[i] = static_cast<uint8_t>(i + 1);
  const uint8_t* storage = a.data();
  {
    LogCapture log;
    // Asking for the present length is logged as an assertion, and the array keeps its storage and
    // contents.
    BytesPool::Reallocate(a, 10);
    EXPECT_THAT(log.Texts(), Contains(HasSubstr("Assertion failed: BytesPool.Reallocate")));
  }
  EXPECT_EQ(a.data(), storage);
  // Growing copies the 10 old bytes into a 16-byte array and frees the old one to the pool. The
  // last 6 bytes are not checked, since a pooled array may hold old contents.
  BytesPool::Reallocate(a, 16);
  ASSERT_EQ(a.size(), 16u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a[i], i + 1);
  EXPECT_EQ(BytesPool::FreeCount(10), 1);
  std::vector<uint8_t> old = BytesPool::Allocate(10);
  EXPECT_EQ(old.data(), storage);
}

TEST_F(BytesPoolTests, PoolsArePerThread) {
  std::vector<uint8_t> a(64);
  BytesPool::Free(a);
  // Starting at -1 makes a result of 0 prove that the other thread really ran the query.
  int32_t seenOnOtherThread = -1;
  std::thread([&] { seenOnOtherThread = BytesPool::FreeCount(64); }).join();
  EXPECT_EQ(seenOnOtherThread, 0);
  EXPECT_EQ(BytesPool::FreeCount(64), 1);
}

TEST_F(BytesPoolTests, ByteArrayFactories) {
  ByteArray* a = ByteArray::Allocate(100);
  EXPECT_EQ(a->Length(), 100);
  EXPECT_EQ(a->Data().size(), 100u);
  // A new ByteArray starts with one reference, which the caller owns and must release.
  EXPECT_EQ(a->RefCount(), 1);
  a->Release();

  ByteArray* b = ByteArray::AllocateNoLess(100);  // the 100-byte array is free now
  EXPECT_EQ(b->Data().size(), 100u);
  // With the 100-byte array held by b, c gets 128 bytes of storage. Length stays at the requested
  // 100, so readers must go by Length and not by the size of Data; DataCopy trims to it.
  ByteArray* c = ByteArray::AllocateNoLess(100);
  EXPECT_EQ(c->Length(), 100);
  EXPECT_EQ(c->Data().size(), 128u);
  EXPECT_EQ(c->DataCopy().size(), 100u);
  b->Release();
  c->Release();

  std::vector<uint8_t> src = {1, 2, 3, 4, 5};
  ByteArray* d = ByteArray::Allocate(src, 1, 3);
  EXPECT_EQ(d->Length(), 3);
  EXPECT_EQ(d->DataCopy(), (std::vector<uint8_t>{2, 3, 4}));
  std::vector<uint8_t> pooledCopy = d->DataCopyFromPool();
  EXPECT_EQ(pooledCopy, (std::vector<uint8_t>{2, 3, 4}));
  // The copy came from the pool and belongs to the caller, so releasing d does not give it back.
  BytesPool::Free(pooledCopy);
  d->Release();
  // Offset 3 plus count 3 reaches 6, beyond the 5 source bytes.
  EXPECT_THROW(ByteArray::Allocate(src, 3, 3), std::invalid_argument);
  EXPECT_THROW(ByteArray::Allocate(src, -1, 1), std::invalid_argument);
}

TEST_F(BytesPoolTests, ByteArrayReturnsWithItsDataOnTheLastRelease) {
  ByteArray* a = ByteArray::Allocate(300);
  const uint8_t* storage = a->Data().data();
  EXPECT_EQ(a->AddRef(), a);
  // The count goes from 2 to 1, so neither the data nor the object may reach its pool yet.
  a->Release();
  EXPECT_EQ(BytesPool::FreeCount(300), 0);
  EXPECT_EQ(Shared::ObjectPool<ByteArray>::Current().FreeObjectsCount(), 0);
  a->Release();
  EXPECT_EQ(BytesPool::FreeCount(300), 1);
  EXPECT_EQ(Shared::ObjectPool<ByteArray>::Current().FreeObjectsCount(), 1);
  ByteArray* again = ByteArray::Allocate(300);
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->Data().data(), storage);
  EXPECT_EQ(again->RefCount(), 1);
  again->Release();
}

TEST_F(BytesPoolTests, AssumedDataNeverEntersThePool) {
  std::vector<uint8_t> data(256);
  // Without the third argument the data is treated as foreign, and release does not pool it.
  ByteArray* a = ByteArray::AssumeControl(std::move(data));
  EXPECT_EQ(a->Length(), 256);
  a->Release();
  EXPECT_EQ(BytesPool::FreeCount(256), 0);

  std::vector<uint8_t> fromPool = BytesPool::Allocate(256);
  ByteArray* b = ByteArray::AssumeControl(std::move(fromPool), 200, true);
  EXPECT_EQ(b->Length(), 200);
  b->Release();
  // The array is filed under its real size of 256, not under the length of 200 given to the
  // ByteArray.
  EXPECT_EQ(BytesPool::FreeCount(256), 1);
}

TEST_F(BytesPoolTests, ByteArrayCountMisuseIsLogged) {
  LogCapture log;
  ByteArray* a = ByteArray::Allocate(8);
  a->Release();
  a->Release();  // count 0 -> -1
  EXPECT_THAT(log.Texts(), Contains("Release ByteArray when mRefCount = 0"));
  EXPECT_EQ(a->RefCount(), -1);
  log.Clear();
  a->Release();  // lower still, silently
  EXPECT_TRUE(log.Texts().empty());
  // Still 1: the extra releases did not put the object into the pool again, which would let two
  // callers receive it.
  EXPECT_EQ(Shared::ObjectPool<ByteArray>::Current().FreeObjectsCount(), 1);

  ByteArray* b = ByteArray::Allocate(8);  // the same object; restoring it asserts
  EXPECT_EQ(b, a);
  EXPECT_EQ(b->RefCount(), 1);
  b->Release();

  ByteArray own(std::vector<uint8_t>(4), 4);
  own.Release();  // count 0; no pool takes it
  log.Clear();
  // The call is logged but still counts, taking the reference count from 0 to 1.
  own.AddRef();
  EXPECT_THAT(log.Texts(), Contains("AddRef ByteArray when mRefCount = 0"));
  EXPECT_EQ(own.RefCount(), 1);
}

TEST_F(BytesPoolTests, ConstructedByteArrayIsRefusedByThePool) {
  LogCapture log;
  ByteArray own(std::vector<uint8_t>(16), 16);
  own.Release();
  EXPECT_THAT(log.Texts(), Contains("Incorrect pool usage of type ByteArray"));
}

TEST_F(BytesPoolTests, ReleaseOnAnotherThreadIsRefused) {
  LogCapture log;
  ByteArray* a = ByteArray::Allocate(40);
  std::thread([&] { a->Release(); }).join();  // deleted there, not pooled
  // Pools belong to threads, so an object released away from the thread that allocated it is
  // refused, and its data does not return here either.
  EXPECT_THAT(log.Texts(), Contains("Incorrect pool usage of type ByteArray"));
  EXPECT_EQ(BytesPool::FreeCount(40), 0);
}

TEST_F(BytesPoolTests, PrecachedByteArraysHoldNoData) {
  // Precaching fills the pool with bare objects; the data arrives when one is taken out, as
  // AssumeControl does below.
  Shared::ObjectPool<ByteArray>::Precache(3);
  EXPECT_EQ(Shared::ObjectPool<ByteArray>::Current().FreeObjectsCount(), 3);
  ByteArray* a = ByteArray::AssumeControl(std::vector<uint8_t>{1, 2});
  EXPECT_EQ(a->Data().size(), 2u);
  a->Release();
}

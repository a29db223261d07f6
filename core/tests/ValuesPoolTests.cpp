/*
 * Checks ValuesPool, which hands out vectors by length and keeps freed ones for reuse, by
 * comparing the addresses of arrays before and after a Free. Free and Reallocate change the
 * caller's pointer, so the tests keep copies to recognise an array that comes back. Each test
 * opens a ScopedContext before it touches the pool, and the second thread opens its own. Misuse is
 * checked through the captured log, or through an exception for a negative length.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <list>
#include <thread>
#include <vector>

#include "core/pools/ValuesPool.h"
#include "testing/LogCapture.h"
#include "core/tests/PoolTestSupport.h"

using Shared::ValuesPool;
using PoolTests::ScopedContext;
using Testing::LogCapture;
using ::testing::ElementsAre;

TEST(ValuesPoolTests, ExactLengthsAreReusedNewestFirst) {
  ScopedContext ctx;
  auto* empty = ValuesPool<int>::Allocate(0);
  EXPECT_TRUE(empty->empty());
  auto* keepEmpty = empty;
  // Free takes the pointer by reference and sets it to null, hence the copy made just before.
  // Empty arrays are pooled like others.
  ValuesPool<int>::Free(empty);
  EXPECT_EQ(empty, nullptr);
  EXPECT_EQ(ValuesPool<int>::Allocate(0), keepEmpty);
  ValuesPool<int>::Free(keepEmpty);

  auto* a = ValuesPool<int>::Allocate(7);
  auto* b = ValuesPool<int>::Allocate(7);
  auto* ka = a;
  auto* kb = b;
  (*a)[0] = 42;
  ValuesPool<int>::Free(a);
  ValuesPool<int>::Free(b);
  auto* first = ValuesPool<int>::Allocate(7);
  auto* second = ValuesPool<int>::Allocate(7);
  // b was freed last and comes back first, so idle arrays of one length behave as a stack.
  EXPECT_EQ(first, kb);
  EXPECT_EQ(second, ka);
  EXPECT_EQ((*second)[0], 42);  // never cleared
  ValuesPool<int>::Free(first);
  ValuesPool<int>::Free(second);
  int* nothing = nullptr;
  (void)nothing;
  std::vector<int>* none = nullptr;
  // Freeing a null pointer is accepted and does nothing that this test would notice.
  ValuesPool<int>::Free(none);
}

TEST(ValuesPoolTests, LongArraysOnlyAtPowersOfTwo) {
  ScopedContext ctx;
  auto& pool = ValuesPool<float>::Current();
  auto* odd = ValuesPool<float>::Allocate(1500);
  ValuesPool<float>::Free(odd);
  // 1500 is not a power of two, so the array is not kept on Free, while 2048 below is.
  EXPECT_EQ(pool.IdleCount(1500), 0);
  auto* pow = ValuesPool<float>::Allocate(2048);
  auto* keep = pow;
  ValuesPool<float>::Free(pow);
  EXPECT_EQ(pool.IdleCount(2048), 1);
  EXPECT_EQ(ValuesPool<float>::Allocate(2048), keep);
  // The two lengths on either side of the limit: 1023 is kept at its exact length although it is
  // no power of two, and 1024 is kept because it is one.
  auto* s = ValuesPool<float>::Allocate(1023);
  auto* l = ValuesPool<float>::Allocate(1024);
  ValuesPool<float>::Free(s);
  ValuesPool<float>::Free(l);
  EXPECT_EQ(pool.IdleCount(1023), 1);
  EXPECT_EQ(pool.IdleCount(1024), 1);
  ValuesPool<float>::Free(keep);
}

TEST(ValuesPoolTests, AllocateNoLessTriesTwoLengths) {
  ScopedContext ctx;
  auto* fresh = ValuesPool<int>::AllocateNoLess(5);
  // With nothing idle, the request for 5 is rounded up to the next power of two, 8.
  EXPECT_EQ(fresh->size(), 8u);
  ValuesPool<int>::Free(fresh);
  auto* eight = ValuesPool<int>::AllocateNoLess(5);
  EXPECT_EQ(eight->size(), 8u);
  auto* five = ValuesPool<int>::Allocate(5);
  auto* keepFive = five;
  ValuesPool<int>::Free(five);
  // An idle array of exactly 5 is preferred to a new one of 8, so a caller may get the exact
  // length or the rounded one and must read size().
  EXPECT_EQ(ValuesPool<int>::AllocateNoLess(5), keepFive);
  ValuesPool<int>::Free(keepFive);
  ValuesPool<int>::Free(eight);
  EXPECT_EQ(ValuesPool<int>::NextPow2(0), 1);
  EXPECT_EQ(ValuesPool<int>::NextPow2(1), 1);
  EXPECT_EQ(ValuesPool<int>::NextPow2(17), 32);
  EXPECT_EQ(ValuesPool<int>::NextPow2(1 << 30), 1 << 30);
}

TEST(ValuesPoolTests, LengthsAboveTwoToTheThirtyAreRefused) {
  ScopedContext ctx;
  LogCapture log;
  // The next power of two would be 2^31, which does not fit a signed 32-bit int, so -1 marks the
  // failure.
  EXPECT_EQ(ValuesPool<int>::NextPow2((1 << 30) + 1), -1);
  EXPECT_EQ(ValuesPool<int>::NextPow2(2147483647), -1);
  EXPECT_EQ(ValuesPool<int>::AllocateNoLess((1 << 30) + 1), nullptr);  // returns, does not spin
  EXPECT_THAT(log.Texts(), ElementsAre("ValuesPool<int>.AllocateNoLess: length 1073741825 is above 1073741824"));
}

TEST(ValuesPoolTests, ReallocateKeepsContentAndFreesTheOld) {
  ScopedContext ctx;
  LogCapture log;
  auto* a = ValuesPool<int>::Allocate(std::vector<int>{1, 2, 3, 4});
  EXPECT_THAT(*a, ElementsAre(1, 2, 3, 4));
  auto* old = a;
  ValuesPool<int>::Reallocate(a, 10);
  EXPECT_EQ(a->size(), 10u);
  EXPECT_THAT(std::vector<int>(a->begin(), a->begin() + 4), ElementsAre(1, 2, 3, 4));
  // The old array went back to the pool under its own length, 4, after its contents had been
  // copied.
  EXPECT_EQ(ValuesPool<int>::Current().IdleCount(4), 1);
  EXPECT_EQ(ValuesPool<int>::Allocate(4), old);
  ValuesPool<int>::Reallocate(a, 10);  // not above: an assertion, nothing else
  EXPECT_EQ(a->size(), 10u);
  EXPECT_THAT(log.Texts(), ElementsAre("Assertion failed in ValuesPool.ReallocImpl()"));
  std::vector<int>* none = nullptr;
  // A null pointer is treated as an array yet to be made, so this acts as Allocate(3).
  ValuesPool<int>::Reallocate(none, 3);
  EXPECT_EQ(none->size(), 3u);
  std::list<int> src{9, 8};
  auto* fromList = ValuesPool<int>::Allocate(src);
  EXPECT_THAT(*fromList, ElementsAre(9, 8));
  ValuesPool<int>::Free(fromList);
  ValuesPool<int>::Free(none);
  ValuesPool<int>::Free(a);
  ValuesPool<int>::Free(old);
}

TEST(ValuesPoolTests, NegativeLengthIsAnIndexError) {
  ScopedContext ctx;
  EXPECT_THROW(ValuesPool<int>::Allocate(-1), std::out_of_range);
}

TEST(ValuesPoolTests, SecondFreeIsNotStoredTwice) {
  ScopedContext ctx;
  LogCapture log;
  auto* a = ValuesPool<int>::Allocate(3);
  // Free sets a to null, so the second Free needs this copy to reach the same array again.
  auto* alias = a;
  ValuesPool<int>::Free(a);
  ValuesPool<int>::Free(alias);
  // The second Free must not add the array again, or two later callers would be given the same
  // vector.
  EXPECT_EQ(ValuesPool<int>::Current().IdleCount(3), 1);
  EXPECT_THAT(log.Texts(), ElementsAre("Assertion failed: ValuesPool Warning: array of type int freed twice"));
}

TEST(ValuesPoolTests, ArraysMigrateToTheFreeingThread) {
  ScopedContext ctx;
  auto* a = ValuesPool<int>::Allocate(6);
  auto* keep = a;
  std::vector<int>* gotThere = nullptr;
  // The array is freed into the pool of the thread that calls Free, and the next Allocate there
  // returns it.
  std::thread([&] {
    ScopedContext other;
    ValuesPool<int>::Free(a);
    gotThere = ValuesPool<int>::Allocate(6);
    EXPECT_EQ(gotThere, keep);
  }).join();
  // The allocating thread's pool received nothing. Once this thread frees the array, it becomes
  // idle here.
  EXPECT_EQ(ValuesPool<int>::Current().IdleCount(6), 0);
  ValuesPool<int>::Free(gotThere);
  EXPECT_EQ(ValuesPool<int>::Current().IdleCount(6), 1);
}

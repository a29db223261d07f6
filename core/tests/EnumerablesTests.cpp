/*
 * Checks the enumerators and enumerable views over arrays, vectors and pooled collections. The
 * plain views read storage owned by the caller, while a collectable enumerable owns its elements
 * and goes back to its object pool when an enumeration ends, whether by reaching the end, leaving
 * the loop or calling Dispose. The pool tests first open a scoped context, then allocate, fill and
 * walk the object, and finally read the pool's counts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pools/Enumerables.h"
#include "core/pools/ObjectPool.h"
#include "core/tests/PoolTestSupport.h"

using namespace Shared;
using PoolTests::ScopedContext;
using ::testing::ElementsAre;

namespace EnumerablesTestsNs {
// Copies what the two hooks receive, so that a test can still compare it after the enumeration has
// handed the object back and its own elements are gone.
class Watched final : public CollectableEnumerable<int> {
 public:
  std::vector<int> mMoves;
  std::vector<int> mCollected;

 protected:
  void OnMoveTo(const int& element) override { mMoves.push_back(element); }
  void OnCollect(std::vector<int>& data) override { mCollected = data; }
};
}  // namespace EnumerablesTestsNs
using EnumerablesTestsNs::Watched;

TEST(ArrayEnumeratorTests, EmptyArray) {
  std::vector<int> empty;
  ArrayEnumerator<int> e = ArrayEnumerable<int>(empty).GetEnumerator();
  EXPECT_THROW(e.UntypedCurrent(), InvalidOperationException);
  EXPECT_FALSE(e.MoveNext());
  // The failed step counts too: with no elements, one MoveNext takes the position to 1.
  EXPECT_EQ(e.Position(), 1);
  EXPECT_THROW(e.UntypedCurrent(), InvalidOperationException);
}

TEST(ArrayEnumeratorTests, StepsEndAndReset) {
  const std::string data[] = {"a", "b"};
  ArrayEnumerator<std::string> e(data, 2);
  // Off an element Current still returns a value, whereas UntypedCurrent throws, both before the
  // first step and after the end.
  EXPECT_EQ(e.Current(), "");
  EXPECT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), "a");
  EXPECT_EQ(e.UntypedCurrent(), "a");
  EXPECT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), "b");
  EXPECT_FALSE(e.MoveNext());
  EXPECT_FALSE(e.MoveNext());
  // Two successful steps and the first failed one make 3; the second failed MoveNext does not
  // advance the position further.
  EXPECT_EQ(e.Position(), 3);
  EXPECT_EQ(e.Current(), "");
  EXPECT_THROW(e.UntypedCurrent(), InvalidOperationException);
  e.Reset();
  EXPECT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), "a");
}

TEST(ArrayEnumerableTests, CountIndexAndLoop) {
  std::vector<int> v{4, 5, 6};
  ArrayEnumerable<int> view(v);
  EXPECT_EQ(view.Count(), 3);
  EXPECT_EQ(view[2], 6);
  EXPECT_THROW(view[3], ArgumentOutOfRangeException);
  std::vector<int> seen;
  for (int x : view) seen.push_back(x);
  EXPECT_THAT(seen, ElementsAre(4, 5, 6));
}

TEST(ListEnumerableTests, FollowsTheList) {
  std::vector<int> v{1};
  ListEnumerable<int> view(v);
  EXPECT_EQ(view.Count(), 1);
  // The push may reallocate the vector, so the view has to go through the list itself and not
  // through a remembered pointer or size.
  v.push_back(2);
  EXPECT_EQ(view.Count(), 2);
  EXPECT_EQ(view[1], 2);
  int sum = 0;
  for (int x : view) sum += x;
  EXPECT_EQ(sum, 3);
}

TEST(AppendListEnumeratorTests, VisitsElementsAppendedDuringTheWalk) {
  std::vector<std::string> list{"a"};
  AppendListEnumerator<std::string> e(list);
  std::vector<std::string> seen;
  while (e.MoveNext()) {
    seen.push_back(e.Current());
    // Appending while standing on the last element: the next MoveNext must look at the size the
    // list has then, or "b" would be missed.
    if (e.Current() == "a") list.push_back("b");
  }
  EXPECT_THAT(seen, ElementsAre("a", "b"));
  EXPECT_FALSE(e.MoveNext());
  EXPECT_EQ(e.Current(), "");
}

TEST(CollectableEnumerableTests, FullEnumerationReturnsItToItsPool) {
  ScopedContext ctx;
  Watched* w = ObjectPool<Watched>::Allocate();
  w->Add(10);
  w->Add(std::vector<int>{20});
  const int extra[] = {30};
  w->Add(std::span<const int>(extra));
  EXPECT_EQ(w->Count(), 3);
  EXPECT_EQ((*w)[1], 20);
  std::vector<int> seen;
  for (const int& x : *w) seen.push_back(x);
  EXPECT_THAT(seen, ElementsAre(10, 20, 30));
  EXPECT_THAT(w->mMoves, ElementsAre(10, 20, 30));
  EXPECT_THAT(w->mCollected, ElementsAre(10, 20, 30));
  // The elements are gone by now, yet OnCollect received all three, so the hook has to run before
  // the list is emptied.
  EXPECT_EQ(w->Count(), 0);
  EXPECT_EQ(ObjectPool<Watched>::Current().FreeObjectsCount(), 1);
  EXPECT_TRUE(w->IsCollected());
}

TEST(CollectableEnumerableTests, LeavingEarlyStillReturnsIt) {
  ScopedContext ctx;
  Watched* w = ObjectPool<Watched>::Allocate();
  w->Add(std::vector<int>{1, 2, 3});
  for (const int& x : *w) {
    EXPECT_EQ(x, 1);
    // Leaving the loop destroys its enumerator, and that alone returns the object. OnMoveTo has
    // seen just the 1, while OnCollect still gets the whole list.
    break;
  }
  EXPECT_THAT(w->mMoves, ElementsAre(1));
  EXPECT_THAT(w->mCollected, ElementsAre(1, 2, 3));
  EXPECT_EQ(ObjectPool<Watched>::Current().FreeObjectsCount(), 1);

  // The explicit form: Dispose releases once, however often it is called.
  Watched* again = ObjectPool<Watched>::Allocate();
  EXPECT_EQ(again, w);
  again->Add(7);
  {
    auto e = again->GetEnumerator();
    EXPECT_THROW(e.UntypedCurrent(), InvalidOperationException);
    EXPECT_TRUE(e.MoveNext());
    EXPECT_EQ(e.UntypedCurrent(), 7);
    EXPECT_FALSE(e.MoveNext());
    // One element visited plus the failed step gives 2.
    EXPECT_EQ(e.Position(), 2);
    e.Dispose();
    e.Dispose();
  }
  // The two Dispose calls and the end of the scope together count as one return: one object free,
  // none in use.
  EXPECT_EQ(ObjectPool<Watched>::Current().FreeObjectsCount(), 1);
  EXPECT_EQ(ObjectPool<Watched>::Current().UsingCount(), 0);
}

TEST(CollectableEnumerableTests, PlainPooledEnumerable) {
  ScopedContext ctx;
  auto* e = ObjectPool<CollectableEnumerable<std::string>>::Allocate();
  e->Add("x");
  std::string all;
  for (const std::string& s : *e) all += s;
  EXPECT_EQ(all, "x");
  EXPECT_EQ(ObjectPool<CollectableEnumerable<std::string>>::Current().FreeObjectsCount(), 1);
}

/*
 * Tests pooled lists: plain ones handed out by Lists, and collectable ones that come from an
 * object pool and return to it by Release. Free takes the caller's pointer by reference and sets
 * it to null, so tests keep a second copy when they need to recognize the object later. Each test
 * opens a scoped context before it touches a pool, since the exact counts depend on what the pools
 * already hold.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/pools/Lists.h"
#include "testing/LogCapture.h"
#include "core/tests/PoolTestSupport.h"

using namespace Shared;
using PoolTests::ScopedContext;
using Testing::LogCapture;
using ::testing::ElementsAre;

namespace ListsTestsNs {
// Notes its id before calling the base Release, because the object may be back in its pool once
// that returns. Recording is off while the static pointer is null.
class Token final : public Collectable {
 public:
  static inline std::vector<int>* sReleased = nullptr;
  int mId = 0;
  void Release() override {
    if (sReleased) sReleased->push_back(mId);
    Collectable::Release();
  }

 protected:
  void Collect() override {}
};
}  // namespace ListsTestsNs
using ListsTestsNs::Token;

TEST(ListsTests, AllocateCountsAndReusesWithCapacity) {
  ScopedContext ctx;
  auto& stats = Lists<int>::Statistics();
  List<int>* list = Lists<int>::Allocate();
  EXPECT_TRUE(list->empty());
  EXPECT_EQ(stats.PeakUsedCount(), 1);
  EXPECT_EQ(stats.UsingCount(), 1);
  EXPECT_EQ(stats.TotalAllocatedCount(), 1);
  for (int i = 0; i < 100; ++i) list->push_back(i);
  List<int>* keep = list;
  Lists<int>::Free(list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(stats.UsingCount(), 0);
  List<int>* again = Lists<int>::Allocate();
  EXPECT_EQ(again, keep);
  EXPECT_TRUE(again->empty());
  // The pool empties a list but keeps its storage, so reuse saves the growth to 100 elements.
  EXPECT_GE(again->capacity(), 100u);
  EXPECT_EQ(stats.PeakUsedCount(), 1);
  // Handing out a stored list counts as an allocation as well, while the peak stays at 1.
  EXPECT_EQ(stats.TotalAllocatedCount(), 2);
  Lists<int>::Free(again);
  List<int>* none = nullptr;
  // Freeing null is accepted and leaves the pool's count unchanged.
  Lists<int>::Free(none);
  EXPECT_EQ(stats.FreeObjectsCount(), 1);
}

TEST(ListsTests, PrecacheLeavesUsingCountAlone) {
  ScopedContext ctx;
  List<float>* a = Lists<float>::Allocate();
  List<float>* b = Lists<float>::Allocate();
  Lists<float>::Free(a);
  Lists<float>::Free(b);
  auto& stats = Lists<float>::Statistics();
  const int peak = stats.PeakUsedCount(), total = stats.TotalAllocatedCount(), usingCount = stats.UsingCount();
  // Tops the pool up to a total rather than adding to it: two lists are idle already, so three are
  // created. Asking for 2 afterwards changes nothing.
  Lists<float>::Precache(5);
  EXPECT_EQ(stats.FreeObjectsCount(), 5);
  EXPECT_EQ(stats.UsingCount(), usingCount);
  EXPECT_EQ(stats.PeakUsedCount(), peak + 3);
  EXPECT_EQ(stats.TotalAllocatedCount(), total + 3);
  Lists<float>::Precache(2);
  EXPECT_EQ(stats.FreeObjectsCount(), 5);
}

TEST(ListsTests, ListFreedOnAnotherThreadJoinsThatThreadsPool) {
  ScopedContext ctx;
  LogCapture log;
  List<std::string>* list = Lists<std::string>::Allocate();
  list->push_back("x");
  List<std::string>* received = nullptr;
  std::thread([&] {
    ScopedContext other;
    Lists<std::string>::Free(list);
    EXPECT_EQ(Lists<std::string>::Current().FreeObjectsCount(), 1);
    received = Lists<std::string>::Allocate();
    received->push_back("y");
    // Back to the main thread, which frees it into its own pool.
  }).join();
  // Freeing a list on a thread that did not allocate it is allowed and must log nothing.
  EXPECT_TRUE(log.Lines().empty());
  Lists<std::string>::Free(received);
  EXPECT_EQ(Lists<std::string>::Current().FreeObjectsCount(), 1);
}

TEST(ListsTests, SecondFreeIsNotStoredTwice) {
  ScopedContext ctx;
  LogCapture log;
  List<int>* list = Lists<int>::Allocate();
  // The first Free sets its argument to null, so a second free of the same list needs another
  // pointer to it.
  List<int>* alias = list;
  Lists<int>::Free(list);
  Lists<int>::Free(alias);
  EXPECT_THAT(log.Texts(), ElementsAre("Assertion failed: Lists Warning: list of type int freed twice"));
  EXPECT_EQ(Lists<int>::Current().FreeObjectsCount(), 1);
  List<int>* x = Lists<int>::Allocate();
  List<int>* y = Lists<int>::Allocate();
  // If the list had been stored twice, both calls would return the same object.
  EXPECT_NE(x, y);
  Lists<int>::Free(x);
  Lists<int>::Free(y);
}

TEST(CollectableListTests, ListOperationsAndPooling) {
  ScopedContext ctx;
  auto* list = ObjectPool<CollectableList<int>>::Allocate();
  list->Add(1);
  list->Add(3);
  list->Insert(1, 2);
  list->AddRange(std::vector<int>{4, 5});
  EXPECT_EQ(list->Count(), 5);
  EXPECT_EQ((*list)[2], 3);
  EXPECT_EQ(list->IndexOf(4), 3);
  EXPECT_EQ(list->IndexOf(9), -1);
  EXPECT_TRUE(list->Contains(5));
  EXPECT_TRUE(list->Remove(1));
  EXPECT_FALSE(list->Remove(1));
  // The earlier removal left 2, 3, 4, 5, so this drops the 2.
  list->RemoveAt(0);
  EXPECT_EQ(list->ToArray(), (std::vector<int>{3, 4, 5}));
  std::vector<int> target(5, 0);
  list->CopyTo(target, 1);
  EXPECT_EQ(target, (std::vector<int>{0, 3, 4, 5, 0}));
  // Three elements from index 3 would need six places, and the target has five.
  EXPECT_THROW(list->CopyTo(target, 3), ArgumentException);
  EXPECT_THROW((*list)[3], ArgumentOutOfRangeException);
  EXPECT_THROW(list->RemoveAt(-1), ArgumentOutOfRangeException);
  EXPECT_THROW(list->Insert(4, 0), ArgumentOutOfRangeException);
  EXPECT_FALSE(list->IsReadOnly());
  int sum = 0;
  for (int v : *list) sum += v;
  EXPECT_EQ(sum, 12);
  // Read before Release, since the list belongs to the pool afterwards.
  const size_t capacity = list->Data().capacity();
  auto* keep = list;
  list->Release();
  auto* again = ObjectPool<CollectableList<int>>::Allocate();
  EXPECT_EQ(again, keep);
  EXPECT_EQ(again->Count(), 0);
  EXPECT_EQ(again->Data().capacity(), capacity);
  again->Release();
}

TEST(CollectableListTests, FreeReleasesElementsInOrderThenTheList) {
  ScopedContext ctx;
  std::vector<int> released;
  // Points to a local vector, so it has to be cleared again before this test returns.
  Token::sReleased = &released;
  auto* list = ObjectPool<CollectableList<Token*>>::Allocate();
  Token* a = ObjectPool<Token>::Allocate();
  Token* c = ObjectPool<Token>::Allocate();
  a->mId = 1;
  c->mId = 3;
  list->Add(a);
  list->Add(nullptr);
  list->Add(c);
  auto* keep = list;
  // Null elements are skipped. The tokens go back to their own pool and the emptied list to its
  // pool, as the counts below confirm.
  CollectableList<Token>::Free(list);
  Token::sReleased = nullptr;
  EXPECT_EQ(list, nullptr);
  EXPECT_THAT(released, ElementsAre(1, 3));
  EXPECT_EQ(keep->Count(), 0);
  EXPECT_EQ(ObjectPool<CollectableList<Token*>>::Current().FreeObjectsCount(), 1);
  EXPECT_EQ(ObjectPool<Token>::Current().FreeObjectsCount(), 2);
  CollectableList<Token*>* none = nullptr;
  CollectableList<Token>::Free(none);
}

TEST(ListHelperTests, RemovesEveryEqualElementKeepingOrder) {
  std::vector<int> list{5, 3, 5, 7};
  EXPECT_EQ(ListHelper<int>::RemoveAllThatEqualTo(list, 5), 2);
  EXPECT_THAT(list, ElementsAre(3, 7));
  EXPECT_EQ(ListHelper<int>::RemoveAllThatEqualTo(list, 9), 0);
  EXPECT_THAT(list, ElementsAre(3, 7));
  std::vector<std::string> words{"a", "b", "a"};
  EXPECT_EQ(ListHelper<std::string>::RemoveAllThatEqualTo(words, "a"), 2);
  EXPECT_THAT(words, ElementsAre("b"));
}

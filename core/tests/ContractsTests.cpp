/*
 * Tests the helpers that walk read-only arrays and drain producers, and a comparer that goes by
 * identity. An array walk fixes its length at the start but reads each element when asked, while a
 * producer walk removes items as it steps and ends at the first failed TryPop. The arrays and
 * queues are changed during the loops to show this difference.
 */
#include "core/collections/Contracts.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "core/collections/CycleQueue.h"

namespace {

using Shared::Ext_IProducer;
using Shared::IROArray_Ext;

// An array whose count the test controls.
class VectorArray final : public Shared::IROArray<std::string> {
 public:
  std::vector<std::string> items;
  int32_t Count() const override { return int32_t(items.size()); }
  // Answers a position outside the array with a visible marker, so a test can tell that the
  // indexer was really asked.
  std::string Item(int32_t id) const override { return id >= 0 && id < Count() ? items[size_t(id)] : "past-end"; }
};

TEST(ContractsROArrayWalkTest, YieldsPositionsInOrderAndDefaultOutside) {
  VectorArray array;
  array.items = {"a", "b", "c"};
  std::vector<std::string> seen;
  for (const std::string& s : IROArray_Ext::Enumerate(array)) seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));

  auto e = IROArray_Ext::Enumerate(array).GetEnumerator();
  EXPECT_EQ(e.Current(), "");  // before the first step
  while (e.MoveNext()) {
  }
  EXPECT_EQ(e.Current(), "");  // after the last
  EXPECT_FALSE(e.MoveNext());

  VectorArray empty;
  int visited = 0;
  // The added 1 makes even an empty string count as a visit, so a total of 0 proves that the body
  // never ran.
  for (const std::string& s : IROArray_Ext::Enumerate(empty)) visited += int(s.size()) + 1;
  EXPECT_EQ(visited, 0);
}

TEST(ContractsROArrayWalkTest, SeesCountOfItsStartAndElementsLive) {
  VectorArray array;
  array.items = {"a", "b"};
  std::vector<std::string> seen;
  auto e = IROArray_Ext::Enumerate(array).GetEnumerator();
  // The array grows on every pass, so a walk that read the count again would never end; this one
  // makes two steps.
  while (e.MoveNext()) {
    array.items.push_back("grown");  // not visited
    array.items[1] = "B";             // seen live
    seen.push_back(e.Current());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "B"}));

  // A shrinking array: the indexer decides what a position past its end yields.
  VectorArray shrinking;
  shrinking.items = {"x", "y", "z"};
  seen.clear();
  auto s = IROArray_Ext::Enumerate(shrinking).GetEnumerator();
  while (s.MoveNext()) {
    // Shrinks once, during the first step. The walk keeps its count of 3, so its last step asks
    // for position 2, which is now past the end.
    if (shrinking.items.size() == 3) shrinking.items.pop_back();
    seen.push_back(s.Current());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"x", "y", "past-end"}));
}

TEST(ContractsProducerDrainTest, EnumerateDrainsInQueueOrder) {
  Shared::CycleQueue<int> q;
  q.Put(1);
  q.Put(2);
  q.Put(3);
  std::vector<int> seen;
  for (int v : Ext_IProducer::Enumerate(q)) seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(q.Count(), 0);

  q.Put(1);
  q.Put(2);
  q.Put(3);
  for (int v : Ext_IProducer::Enumerate(q)) {
    EXPECT_EQ(v, 1);
    break;
  }
  // Leaving the loop early costs only the item already delivered: nothing is fetched ahead, so 2
  // and 3 remain.
  EXPECT_EQ(q.Count(), 2);

  auto e = Ext_IProducer::Enumerate(q).GetEnumerator();
  EXPECT_EQ(e.Current(), 0);
  EXPECT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), 2);
  EXPECT_TRUE(e.MoveNext());
  EXPECT_FALSE(e.MoveNext());
  EXPECT_EQ(e.Current(), 0);  // what the failed TryPop stored
}

TEST(ContractsProducerDrainTest, ForAllTakesItemsPutDuringTheLoop) {
  Shared::CycleQueue<int> q;
  q.Put(3);
  std::vector<int> seen;
  Ext_IProducer::ForAll(&q, [&](int v) {
    seen.push_back(v);
    // Each item puts its successor until 0 puts none, so 3 yields 3, 2, 1, 0 and the loop then
    // finds the queue empty.
    if (v > 0) q.Put(v - 1);
  });
  EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(q.Count(), 0);

  bool called = false;
  // A null producer counts as empty. The cast is needed because a bare nullptr would not tell the
  // template the item type.
  Ext_IProducer::ForAll(static_cast<Shared::IProducer<int>*>(nullptr), [&](int) { called = true; });
  EXPECT_FALSE(called);
}

// Two objects with the same value are equal here, so only a comparison by address can tell them
// apart.
struct EqualByValue {
  int value;
  bool operator==(const EqualByValue& o) const { return value == o.value; }
};

TEST(ContractsReferenceComparerTest, ComparesIdentityOnly) {
  EqualByValue a{1}, b{1};
  ASSERT_TRUE(a == b);
  Shared::ReferenceComparer<EqualByValue*> comparer;
  EXPECT_FALSE(comparer.Equals(&a, &b));
  EXPECT_TRUE(comparer.Equals(&a, &a));
  EXPECT_TRUE(comparer.Equals(nullptr, nullptr));
  EXPECT_EQ(comparer.GetHashCode(nullptr), 0);
  EXPECT_EQ(comparer.GetHashCode(&a), comparer.GetHashCode(&a));

  // The comparer serves as both hash and equality. The two equal objects stay separate entries,
  // and only the repeated address is dropped.
  std::unordered_set<EqualByValue*, Shared::ReferenceComparer<EqualByValue*>, Shared::ReferenceComparer<EqualByValue*>>
      set;
  set.insert(&a);
  set.insert(&b);
  set.insert(&a);
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace

/*
 * Checks a binary heap queue with the smallest key on top, down to the position of its entries,
 * because the heap moves alone decide how ties leave. Positions start at 1 and the parent of i is
 * i / 2. StorageOf reads the layout, DrainData the pop order, and a plain heap built from swaps
 * supplies the expected layout under random operations. References from FindData and Enumerate
 * stand for a position, so the tests also fix what they give once entries have moved or gone.
 */
#include "core/collections/PriorityQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/time/Time.h"

namespace {

using Shared::PriorityQueue;
using Shared::PriorityQueueEx;
using Shared::QueueEnumerationOrder;

using Storage = std::vector<std::pair<int, int>>;

// Lists entries by heap position, not by key, and leaves the queue unchanged. Two heaps with the
// same entries in different places therefore compare as unequal.
template <class Q>
Storage StorageOf(Q& q, QueueEnumerationOrder order = QueueEnumerationOrder::HeadToTail) {
  Storage out;
  for (auto& ref : q.Enumerate(order)) out.emplace_back(ref.ShowKey(), ref.ShowData());
  return out;
}

// Empties the queue, so it has to come after the checks that read the layout.
template <class Q>
std::vector<int> DrainData(Q& q) {
  std::vector<int> out;
  Shared::KeyValuePair<int, int> e;
  while (q.TryPop(e)) out.push_back(e.Value);
  return out;
}

// The heap moves written out step by step with swaps, as a reference for the
// queue's hole-moving implementation.
class ReferenceHeap {
 public:
  // Index 0 holds a dummy, which puts the root at 1 and the children of i at 2 * i and 2 * i + 1.
  // Count leaves the dummy out.
  std::vector<int> keys{0}, data{0};
  int Count() const { return int(keys.size()) - 1; }
  void Swap(int a, int b) {
    std::swap(keys[size_t(a)], keys[size_t(b)]);
    std::swap(data[size_t(a)], data[size_t(b)]);
  }
  int Cmp(int a, int b) const { return a < b ? -1 : (a > b ? 1 : 0); }
  void Up(int id) {
    while (id > 1) {
      int p = id / 2;
      // An equal parent stops the climb, so a new entry stays below an older one with the same
      // key.
      if (Cmp(keys[size_t(id)], keys[size_t(p)]) >= 0) return;
      Swap(id, p);
      id = p;
    }
  }
  void Down(int id) {
    int n = Count();
    if (id > n) return;
    while (id <= n) {
      int l = 2 * id;
      if (l > n) return;
      int c = l;
      // Of two equal children the right one is taken. This choice decides the order of ties and
      // has to match the queue's.
      if (l + 1 <= n && Cmp(keys[size_t(l)], keys[size_t(l + 1)]) >= 0) c = l + 1;
      // A child that is only equal does not move up. With four equal keys the last entry, 4,
      // replaces the popped top and stays there, which gives the order 1, 4, 3, 2.
      if (Cmp(keys[size_t(c)], keys[size_t(id)]) >= 0) return;
      Swap(c, id);
      id = c;
    }
  }
  void Enqueue(int k, int d) {
    keys.push_back(k);
    data.push_back(d);
    Up(Count());
  }
  bool TryPop(int& k, int& d) {
    if (Count() == 0) return false;
    k = keys[1];
    d = data[1];
    // The last entry fills the gap at the top. If it was the only one it is copied onto itself and
    // removed, and Down(1) returns at once as the heap is empty.
    keys[1] = keys.back();
    data[1] = data.back();
    keys.pop_back();
    data.pop_back();
    Down(1);
    return true;
  }
  bool Update(int id, int key) {
    if (id < 1 || id > Count()) return false;
    // Compares the old key with the new one: negative means the key grew and the entry may sink,
    // positive means it shrank and may rise, and zero moves nothing.
    int c = Cmp(keys[size_t(id)], key);
    keys[size_t(id)] = key;
    if (c < 0) Down(id);
    else if (c > 0) Up(id);
    return true;
  }
  bool RemoveAt(int id) {
    if (id < 1 || id > Count()) return false;
    Swap(id, Count());
    keys.pop_back();
    data.pop_back();
    // Without this test, removing the last position would go on to repair a place that no longer
    // exists.
    if (id <= Count()) {
      // The replacement may come from another branch and be smaller than its new parent, so it can
      // have to rise as well as sink. The check for id > 1 keeps the root from being compared with
      // the dummy at index 0.
      if (id > 1 && Cmp(keys[size_t(id)], keys[size_t(id / 2)]) < 0) Up(id);
      else Down(id);
    }
    return true;
  }
  Storage Contents() const {
    Storage s;
    for (int i = 1; i <= Count(); ++i) s.emplace_back(keys[size_t(i)], data[size_t(i)]);
    return s;
  }
};

TEST(PriorityQueueTest, PopsSmallestKeyFirst) {
  PriorityQueue<int, int> q;
  for (int k : {5, 3, 8, 1}) q.Enqueue(k, k * 10);
  EXPECT_EQ(q.TopKey(), 1);
  EXPECT_EQ(q.Peek(), 10);
  EXPECT_EQ(q.SortedKeys(), (std::vector<int>{1, 3, 5, 8}));
  EXPECT_EQ(q.Count(), 4);  // SortedKeys leaves the queue alone
  EXPECT_EQ(q.Dequeue(), 10);
  EXPECT_EQ(q.Dequeue(), 30);
  EXPECT_EQ(q.Dequeue(), 50);
  EXPECT_EQ(q.Dequeue(), 80);
  // An empty queue gives the default value instead of throwing, so a result of 0 alone does not
  // tell whether an entry was there.
  EXPECT_EQ(q.Dequeue(), 0);
  // Filled with 7 to show that a failed TryPop overwrites the entry with defaults rather than
  // leaving it untouched.
  Shared::KeyValuePair<int, int> e{7, 7};
  EXPECT_FALSE(q.TryPop(e));
  EXPECT_EQ(e.Key, 0);
  EXPECT_EQ(e.Value, 0);
}

TEST(PriorityQueueTest, EmptyAndClearedQueues) {
  PriorityQueue<int, std::string> q;
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.TopKey(), 0);
  EXPECT_EQ(q.Peek(), "");
  q.Enqueue(3, "x");
  Shared::KeyValuePair<int, std::string> e;
  EXPECT_TRUE(q.TryPop(e));
  EXPECT_EQ(e.Value, "x");
  EXPECT_EQ(q.Count(), 0);
  q.Enqueue(1, "a");
  q.Enqueue(2, "b");
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.Peek(), "");
  // A cleared queue must accept entries again and put the new one on top.
  EXPECT_TRUE(q.Put({4, "d"}));
  EXPECT_EQ(q.Peek(), "d");
}

// Ties leave in the order the heap moves give, which every peer must share.
TEST(PriorityQueueTest, TieOrderAndStorageOrder) {
  struct Case {
    const char* name;
    Storage enqueued;  // (key, data)
    Storage storage;   // positions 1..n after the enqueues
    std::vector<int> popOrder;
  };
  // In "two pairs" the entry (1, 4) arrives at position 4, passes (2, 1) at position 2 and stops
  // below the equal key of (1, 2). Once 2 and 4 have left, (2, 3) has been moved from the end to
  // the top and stays above the equal (2, 1), so 3 leaves before 1.
  const std::vector<Case> cases = {
      {"three equal", {{1, 1}, {1, 2}, {1, 3}}, {{1, 1}, {1, 2}, {1, 3}}, {1, 3, 2}},
      {"four equal", {{1, 1}, {1, 2}, {1, 3}, {1, 4}}, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}, {1, 4, 3, 2}},
      {"two pairs", {{2, 1}, {1, 2}, {2, 3}, {1, 4}}, {{1, 2}, {1, 4}, {2, 3}, {2, 1}}, {2, 4, 3, 1}},
      {"descending", {{3, 1}, {2, 2}, {1, 3}}, {{1, 3}, {3, 1}, {2, 2}}, {3, 2, 1}},
      {"five equal",
       {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}},
       {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}},
       {1, 5, 4, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PriorityQueue<int, int> q;
    for (auto [k, d] : c.enqueued) q.Enqueue(k, d);
    EXPECT_EQ(StorageOf(q), c.storage);
    Storage reversed(c.storage.rbegin(), c.storage.rend());
    EXPECT_EQ(StorageOf(q, QueueEnumerationOrder::TailToHead), reversed);
    // Values follows the storage positions, not the order of the keys.
    std::vector<int> values(q.Values().begin(), q.Values().end());
    std::vector<int> storageData;
    for (auto& p : c.storage) storageData.push_back(p.second);
    EXPECT_EQ(values, storageData);
    EXPECT_EQ(DrainData(q), c.popOrder);
  }
}

TEST(PriorityQueueTest, MatchesStepwiseReferenceUnderRandomOperations) {
  // A fixed seed repeats the same run, so a step number from a failure can be reached again.
  std::mt19937 random(2024);
  PriorityQueue<int, int> q;
  ReferenceHeap ref;
  for (int step = 0; step < 20000; ++step) {
    const int op = int(random() % 10);
    const int key = int(random() % 16);  // many ties
    if (op < 4) {
      // The step number as data makes each entry unique, so that swapped ties show up in the
      // comparison.
      q.Enqueue(key, step);
      ref.Enqueue(key, step);
    } else if (op < 6) {
      Shared::KeyValuePair<int, int> e;
      int k = 0, d = 0;
      const bool any = ref.TryPop(k, d);
      ASSERT_EQ(q.TryPop(e), any);
      if (any) {
        EXPECT_EQ(e.Key, k);
        EXPECT_EQ(e.Value, d);
      }
    } else if (op < 8) {
      // Gives ids from 0 to Count + 1, one beyond each end of the valid range, so that refusals
      // are compared too. It also keeps the divisor above zero for an empty heap.
      const int id = int(random() % uint32_t(ref.Count() + 2));
      EXPECT_EQ(q.UpdateKeyAtIndex(id, key), ref.Update(id, key));
    } else {
      const int id = int(random() % uint32_t(ref.Count() + 2));
      EXPECT_EQ(q.RemoveAtIndex(id), ref.RemoveAt(id));
    }
    // Stops at the first difference, as all later steps would differ as a consequence.
    ASSERT_EQ(StorageOf(q), ref.Contents()) << "step " << step;
  }
}

TEST(PriorityQueueTest, UpdateAndRemoveAtIndex) {
  PriorityQueue<int, int> q;
  for (int k : {1, 5, 3, 7, 6, 4}) q.Enqueue(k, k);
  // Storage: 1, 5, 3, 7, 6, 4.
  ASSERT_EQ(StorageOf(q), (Storage{{1, 1}, {5, 5}, {3, 3}, {7, 7}, {6, 6}, {4, 4}}));

  const Storage before = StorageOf(q);
  EXPECT_TRUE(q.UpdateKeyAtIndex(2, 5));  // equal key: nothing moves
  EXPECT_EQ(StorageOf(q), before);

  EXPECT_TRUE(q.UpdateKeyAtIndex(2, 0));  // shrinks: rises to the top
  EXPECT_EQ(q.TopKey(), 0);
  // The update changed the key alone: the entry now has key 0 but still carries its data 5.
  EXPECT_EQ(q.Peek(), 5);
  EXPECT_TRUE(q.UpdateKeyAtIndex(1, 9));  // grows: sinks
  EXPECT_EQ(q.TopKey(), 1);

  // Valid positions run from 1 to Count, so 0 and Count + 1 are refused without any change.
  EXPECT_FALSE(q.RemoveAtIndex(0));
  EXPECT_FALSE(q.UpdateKeyAtIndex(q.Count() + 1, 2));
  EXPECT_FALSE(q.RemoveAtIndex(q.Count() + 1));

  // Removing the last position moves nothing else.
  const Storage s = StorageOf(q);
  EXPECT_TRUE(q.RemoveAtIndex(q.Count()));
  EXPECT_EQ(StorageOf(q), Storage(s.begin(), s.end() - 1));

  // A middle removal whose replacement is smaller than the parent moves it up.
  PriorityQueue<int, int> m;
  for (int k : {1, 10, 2, 11, 12, 3, 4}) m.Enqueue(k, k);
  ASSERT_EQ(StorageOf(m), (Storage{{1, 1}, {10, 10}, {2, 2}, {11, 11}, {12, 12}, {3, 3}, {4, 4}}));
  EXPECT_TRUE(m.RemoveAtIndex(4));  // 11 out, 4 replaces it under 10 and rises
  // 4 stops at position 2, below the smaller 1, and 10 has taken its place at position 4. A repair
  // that only let entries sink would leave 4 under 10.
  EXPECT_EQ(StorageOf(m), (Storage{{1, 1}, {4, 4}, {2, 2}, {10, 10}, {12, 12}, {3, 3}}));
  EXPECT_EQ(DrainData(m), (std::vector<int>{1, 2, 3, 4, 10, 12}));
}

TEST(PriorityQueueTest, DataRefLifecycle) {
  PriorityQueueEx<int, int> q;
  q.Enqueue(5, 50);
  q.Enqueue(6, 60);
  auto ref = q.FindData(60);
  ASSERT_TRUE(ref.IsValid());
  EXPECT_EQ(ref.ShowKey(), 6);
  EXPECT_EQ(ref.ShowData(), 60);
  EXPECT_TRUE(ref.Update(1));
  // The new key carried the entry to the top, so the reference no longer fits its position. It
  // turns invalid, and a second update through it is refused.
  EXPECT_FALSE(ref.IsValid());
  EXPECT_FALSE(ref.Update(2));
  EXPECT_EQ(q.Peek(), 60);

  auto top = q.FindData([](const int& d) { return d == 60; });
  ASSERT_TRUE(top.IsValid());
  EXPECT_TRUE(top.Remove());
  // Removal does not end the reference: position 1 is still occupied, now by the entry with data
  // 50. Do not take a valid reference for proof that it still means the same entry.
  EXPECT_TRUE(top.IsValid());
  EXPECT_EQ(q.Count(), 1);
  EXPECT_EQ(q.Peek(), 50);

  // A default reference answers reads with default values and refuses changes, so callers need not
  // check it first.
  PriorityQueueEx<int, int>::DataRef invalid;
  EXPECT_FALSE(invalid.IsValid());
  EXPECT_EQ(invalid.ShowKey(), 0);
  EXPECT_EQ(invalid.ShowData(), 0);
  EXPECT_FALSE(invalid.Update(3));
  EXPECT_FALSE(invalid.Remove());

  // A predicate that matches nothing, an empty function, a null and an unknown value all end in an
  // invalid reference and not in an exception.
  EXPECT_FALSE(q.FindData([](const int&) { return false; }).IsValid());
  EXPECT_FALSE(q.FindData(std::function<bool(const int&)>()).IsValid());
  EXPECT_FALSE(q.FindData(nullptr).IsValid());
  EXPECT_FALSE(q.FindData(77).IsValid());

  // A reference left past the end: reads are reported and give the default.
  auto stale = q.FindData(50);
  // The queue is now empty while the reference still stands for position 1.
  q.Dequeue();
  EXPECT_EQ(stale.ShowData(), 0);
  EXPECT_FALSE(stale.Update(1));
}

TEST(PriorityQueueTest, KeyUpdatesDuringWalks) {
  // HeadToTail with shrinking keys and TailToHead with growing keys meet
  // every entry exactly once although entries move.
  for (QueueEnumerationOrder order : {QueueEnumerationOrder::HeadToTail, QueueEnumerationOrder::TailToHead}) {
    PriorityQueue<int, int> q;
    std::mt19937 random(7);
    // Keys lie between 10 and 59, so the 0 set during the walk from the head is smaller than any
    // key not yet visited.
    for (int i = 0; i < 200; ++i) q.Enqueue(int(random() % 50) + 10, i);
    std::vector<int> visits(200, 0);
    int walked = 0;
    for (auto& ref : q.Enumerate(order)) {
      ++walked;
      ++visits[size_t(ref.ShowData())];
      const int key = ref.ShowKey();
      // From the head, a shrinking key rises and pushes entries down from positions already
      // visited. From the tail, a growing key sinks and pulls up entries already visited. In both
      // cases the positions still ahead stay as they were; the opposite pairings could skip or
      // repeat entries.
      ref.Update(order == QueueEnumerationOrder::HeadToTail ? 0 : key + 1);
    }
    EXPECT_EQ(walked, 200);
    for (int v : visits) EXPECT_EQ(v, 1);
  }
  PriorityQueue<int, int> empty;
  EXPECT_EQ(StorageOf(empty).size(), 0u);
  EXPECT_EQ(StorageOf(empty, QueueEnumerationOrder::TailToHead).size(), 0u);
  // An order outside the enumeration walks nothing, even before emptiness matters to the caller.
  EXPECT_EQ(StorageOf(empty, static_cast<QueueEnumerationOrder>(5)).size(), 0u);
}

TEST(PriorityQueueTest, EnumeratorEndsAndResets) {
  PriorityQueue<int, int> q;
  q.Enqueue(1, 1);
  q.Enqueue(2, 2);
  auto e = q.Enumerate(QueueEnumerationOrder::TailToHead).GetEnumerator();
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current().Position(), 2);
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current().Position(), 1);
  EXPECT_FALSE(e.MoveNext());
  // Past the end Current gives an invalid reference, and further MoveNext calls keep returning
  // false.
  EXPECT_FALSE(e.Current().IsValid());
  EXPECT_FALSE(e.MoveNext());
  q.Enqueue(3, 3);
  // Reset starts from the tail as it is now, so the entry added after the first walk, at position
  // 3, comes first.
  e.Reset();
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current().Position(), 3);
}

TEST(PriorityQueueTest, TimeKeysUseCompareTo) {
  PriorityQueueEx<Shared::Time, std::pair<int, int>> q;
  q.Enqueue(Shared::Time(300), {1, 0});
  q.Enqueue(Shared::Time(100), {2, 0});
  q.Enqueue(Shared::Time(200), {3, 0});
  EXPECT_EQ(q.TopKey(), Shared::Time(100));
  // Finds the entry by comparing the whole pair, so both numbers have to match.
  auto ref = q.FindData(std::pair<int, int>{1, 0});
  ASSERT_TRUE(ref.IsValid());
  // 50 is below the smallest key, 100, so this entry moves from last to first.
  ref.Update(Shared::Time(50));
  EXPECT_EQ(q.Dequeue().first, 1);
  EXPECT_EQ(q.Dequeue().first, 2);
}

}  // namespace

/*
 * Checks a ring-buffer queue against hand-written expectations and against std::deque used as a
 * reference model. The small tests pin capacity rounding, refusal when full, head position,
 * out-of-range access and enumeration, while the later ones drive long mixed sequences and compare
 * contents afterwards. Walk and WalkByEnumerator copy a queue into a vector, so whole contents can
 * be compared in one expectation. Where a reference deque is used, each operation must be applied
 * to both containers in the same order, or later comparisons lose their meaning.
 */
#include "core/collections/CycleQueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Shared::CycleQueue;
using Shared::QueueEnumerationOrder;

// Goes through the range-for interface of the enumerable. Elements are copied out, so the result
// stays valid when the queue changes later.
template <class T>
std::vector<T> Walk(const CycleQueue<T>& q, QueueEnumerationOrder order) {
  std::vector<T> out;
  for (const T& v : q.Enumerate(order)) out.push_back(v);
  return out;
}

// Drives the same enumeration by hand through MoveNext and Current. It must agree with Walk, which
// is why the enumeration test runs both on the same queue.
template <class T>
std::vector<T> WalkByEnumerator(const CycleQueue<T>& q, QueueEnumerationOrder order) {
  std::vector<T> out;
  auto e = q.Enumerate(order).GetEnumerator();
  while (e.MoveNext()) out.push_back(e.Current());
  e.Dispose();
  return out;
}

// The request is rounded up to the nearest power of two and a request of 0 still gives one slot.
// For example, 16 stays 16 while 17 becomes 32.
TEST(CycleQueueTest, CapacityIsRoundedUpToPowerOfTwo) {
  struct Case {
    int32_t requested;
    int32_t expected;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {10, 16}, {16, 16}, {17, 32}, {1000, 1024}};
  for (const Case& c : cases) {
    CycleQueue<int> q(c.requested, true);
    EXPECT_EQ(q.Capacity(), c.expected) << c.requested;
    EXPECT_EQ(q.Count(), 0);
  }
  CycleQueue<int> byDefault;
  EXPECT_EQ(byDefault.Capacity(), 16);
  EXPECT_EQ(byDefault.Count(), 0);
  EXPECT_TRUE(byDefault.CanGrow());
}

// A full queue that may not grow returns false at either end and keeps its contents. Popping 1
// frees a single slot, so Put(5) succeeds and the queue is full again with 2, 3, 4, 5.
TEST(CycleQueueTest, NonGrowableFullQueueRefusesAtBothEnds) {
  CycleQueue<int> q(4, false);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(q.Put(i));
  EXPECT_FALSE(q.Put(5));
  EXPECT_FALSE(q.EnqueueToHead(0));
  EXPECT_EQ(q.Count(), 4);
  EXPECT_EQ(q.Capacity(), 4);
  EXPECT_EQ(Walk(q, QueueEnumerationOrder::HeadToTail), (std::vector<int>{1, 2, 3, 4}));
  int v = 0;
  EXPECT_TRUE(q.TryPop(v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(q.Put(5));
  EXPECT_EQ(Walk(q, QueueEnumerationOrder::HeadToTail), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_FALSE(q.EnqueueToHead(9));
}

// Pins the ring layout that every peer sees: where the head sits after
// growth and head insertion.
TEST(CycleQueueTest, GrowthAndHeadInsertionLayout) {
  // One operation plus the state expected right after it, so a wrong layout is caught at the step
  // that caused it and not just at the end.
  struct Step {
    char op;  // 'p' Put, 'h' EnqueueToHead, 'o' TryPop
    // Not read for 'o'; the popped value is compared with the front of the reference deque
    // instead.
    int value;
    int32_t capacity;
    int32_t headIndex;
  };
  struct Case {
    const char* name;
    int32_t capacity;
    std::vector<Step> steps;
    std::vector<int> contents;
  };
  // Growth lays the elements out again from slot 0. In the wrapped case three pops leave the head
  // at 3, so 4, 5, 6, 7 lie in slots 3, 0, 1, 2; Put(8) doubles the ring to 8 and the head returns
  // to 0. Head insertion into a full ring grows first and then steps back from 0, so the head
  // lands in the last new slot: 3 when 2 grows to 4, 7 when 4 grows to 8.
  const std::vector<Case> cases = {
      {"put grows from head 0", 2, {{'p', 1, 2, 0}, {'p', 2, 2, 0}, {'p', 3, 4, 0}}, {1, 2, 3}},
      {"put grows from wrapped head",
       4,
       {{'p', 1, 4, 0}, {'p', 2, 4, 0}, {'p', 3, 4, 0}, {'o', 0, 4, 1}, {'o', 0, 4, 2}, {'o', 0, 4, 3},
        {'p', 4, 4, 3}, {'p', 5, 4, 3}, {'p', 6, 4, 3}, {'p', 7, 4, 3}, {'p', 8, 8, 0}},
       {4, 5, 6, 7, 8}},
      {"head insertion into empty wraps to last slot", 4, {{'h', 1, 4, 3}}, {1}},
      {"head insertion keeps walking back", 4, {{'p', 1, 4, 0}, {'h', 2, 4, 3}, {'h', 3, 4, 2}}, {3, 2, 1}},
      {"head insertion into full queue with head 0 grows",
       2,
       {{'p', 1, 2, 0}, {'p', 2, 2, 0}, {'h', 0, 4, 3}},
       {0, 1, 2}},
      {"head insertion into full wrapped queue grows",
       4,
       {{'p', 1, 4, 0}, {'p', 2, 4, 0}, {'o', 0, 4, 1}, {'p', 3, 4, 1}, {'p', 4, 4, 1}, {'p', 5, 4, 1},
        {'h', 9, 8, 7}},
       {9, 2, 3, 4, 5}},
      {"pop to empty keeps head index", 4, {{'p', 1, 4, 0}, {'p', 2, 4, 0}, {'o', 0, 4, 1}, {'o', 0, 4, 2},
                                            {'p', 7, 4, 2}}, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CycleQueue<int> q(c.capacity, true);
    std::deque<int> ref;
    for (const Step& s : c.steps) {
      int v = 0;
      switch (s.op) {
        case 'p': EXPECT_TRUE(q.Put(s.value)); ref.push_back(s.value); break;
        case 'h': EXPECT_TRUE(q.EnqueueToHead(s.value)); ref.push_front(s.value); break;
        // The front of the deque is read before pop_front removes it, since it is the expected
        // value of this pop.
        case 'o': EXPECT_TRUE(q.TryPop(v)); EXPECT_EQ(v, ref.front()); ref.pop_front(); break;
      }
      EXPECT_EQ(q.Capacity(), s.capacity);
      EXPECT_EQ(q.HeadIndex(), s.headIndex);
      EXPECT_EQ(q.Count(), static_cast<int32_t>(ref.size()));
    }
    EXPECT_EQ(Walk(q, QueueEnumerationOrder::HeadToTail), c.contents);
    std::vector<int> reversed(c.contents.rbegin(), c.contents.rend());
    EXPECT_EQ(Walk(q, QueueEnumerationOrder::TailToHead), reversed);
    for (int32_t i = 0; i < q.Count(); ++i) EXPECT_EQ(q[i], c.contents[size_t(i)]);
    EXPECT_EQ(q.Head(), c.contents.front());
    EXPECT_EQ(q.Tail(), c.contents.back());
  }
}

// Inserting at the head of an empty queue steps back from slot 0 to the last slot, 15 in the
// default ring of 16. With one element, head, tail and index 0 must all name that slot.
TEST(CycleQueueTest, HeadTailAndIndexerOfSingleElement) {
  CycleQueue<int> q;
  EXPECT_TRUE(q.EnqueueToHead(42));
  EXPECT_EQ(q.Head(), 42);
  EXPECT_EQ(q.Tail(), 42);
  EXPECT_EQ(q.Item(0), 42);
  EXPECT_EQ(q.HeadIndex(), q.Capacity() - 1);
}

// A failed pop still overwrites its output with a default value, so a caller can't mistake an old
// value for a popped one. The shared_ptr element type makes copies left behind in the ring visible
// through the use count.
TEST(CycleQueueTest, TryPopOfEmptyGivesDefaultAndPopClearsSlot) {
  CycleQueue<std::shared_ptr<int>> q(2, true);
  std::shared_ptr<int> out = std::make_shared<int>(5);
  EXPECT_FALSE(q.TryPop(out));
  EXPECT_EQ(out, nullptr);

  auto element = std::make_shared<int>(7);
  q.Put(element);
  // One reference is the local variable, the other is the copy in the ring.
  EXPECT_EQ(element.use_count(), 2);
  EXPECT_TRUE(q.TryPop(out));
  EXPECT_EQ(out, element);
  // Drops the popped copy first, so that a count above 1 could come just from the ring.
  out.reset();
  EXPECT_EQ(element.use_count(), 1);  // the freed slot holds no copy
}

// Valid indexes end at Count, not at Capacity: with two elements in four slots, index 2 is inside
// the storage but still out of range. Reads there give 0, TryAt gives null and writes are ignored.
TEST(CycleQueueTest, IndexerOutsideRangeGivesDefaultAndSetChangesNothing) {
  CycleQueue<int> q(4, true);
  q.Put(1);
  q.Put(2);
  EXPECT_EQ(q[-1], 0);
  EXPECT_EQ(q[2], 0);
  EXPECT_EQ(q.Item(2), 0);
  EXPECT_EQ(q.At(5), 0);
  EXPECT_EQ(q.TryAt(2), nullptr);
  q.SetItem(-1, 9);
  q.SetItem(2, 9);
  EXPECT_EQ(Walk(q, QueueEnumerationOrder::HeadToTail), (std::vector<int>{1, 2}));
  q.SetItem(1, 9);
  *q.TryAt(0) = 8;
  EXPECT_EQ(Walk(q, QueueEnumerationOrder::HeadToTail), (std::vector<int>{8, 9}));
}

TEST(CycleQueueTest, ClearForgetsElementsAndKeepsCapacity) {
  CycleQueue<int> q(2, true);
  q.Put(1);
  q.Put(2);
  // The third element makes the ring of 2 grow to 4, the capacity that Clear is expected to keep.
  q.Put(3);
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.Capacity(), 4);
  EXPECT_TRUE(Walk(q, QueueEnumerationOrder::HeadToTail).empty());
  q.Put(10);
  EXPECT_EQ(q.Head(), 10);
  EXPECT_EQ(q.Tail(), 10);
  EXPECT_EQ(q[0], 10);
  EXPECT_EQ(q.Count(), 1);
}

TEST(CycleQueueTest, EnumerationInBothOrders) {
  // Elements 1, 2, 3 laid down from every head index of a capacity-4 ring.
  for (int shift = 0; shift < 4; ++shift) {
    CycleQueue<int> q(4, false);
    int v = 0;
    // Every Put and TryPop pair moves the head on by one slot and leaves the queue empty. With
    // shift 3 the elements 1, 2, 3 then lie in slots 3, 0, 1, so both walks have to cross the end
    // of the storage.
    for (int i = 0; i < shift; ++i) {
      q.Put(0);
      q.TryPop(v);
    }
    q.Put(1);
    q.Put(2);
    q.Put(3);
    EXPECT_EQ(q.HeadIndex(), shift);
    EXPECT_EQ(Walk(q, QueueEnumerationOrder::HeadToTail), (std::vector<int>{1, 2, 3})) << shift;
    EXPECT_EQ(Walk(q, QueueEnumerationOrder::TailToHead), (std::vector<int>{3, 2, 1})) << shift;
    EXPECT_EQ(WalkByEnumerator(q, QueueEnumerationOrder::HeadToTail), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(WalkByEnumerator(q, QueueEnumerationOrder::TailToHead), (std::vector<int>{3, 2, 1}));
    std::vector<int> byRange;
    for (int x : q) byRange.push_back(x);
    EXPECT_EQ(byRange, (std::vector<int>{1, 2, 3}));
    // An order value of 2 gives an empty walk; it doesn't fall back to one of the two directions.
    EXPECT_TRUE(Walk(q, static_cast<QueueEnumerationOrder>(2)).empty());
  }
  CycleQueue<int> empty;
  EXPECT_TRUE(Walk(empty, QueueEnumerationOrder::HeadToTail).empty());
  EXPECT_TRUE(Walk(empty, QueueEnumerationOrder::TailToHead).empty());
}

// Once the end is reached, MoveNext keeps returning false and Current stays on the element visited
// last, here 1 because the walk runs from tail to head.
TEST(CycleQueueTest, EnumeratorStopsAndKeepsLastElement) {
  CycleQueue<int> q;
  q.Put(1);
  q.Put(2);
  auto e = q.Enumerate(QueueEnumerationOrder::TailToHead).GetEnumerator();
  EXPECT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), 2);
  EXPECT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), 1);
  EXPECT_FALSE(e.MoveNext());
  EXPECT_FALSE(e.MoveNext());
  EXPECT_EQ(e.Current(), 1);
}

TEST(CycleQueueTest, EnumeratorFixesItsPositionsWhenMade) {
  // Four slots leave room for the third element, so the later Put changes the count without
  // replacing the storage under the live enumerator.
  CycleQueue<int> q(4, true);
  q.Put(1);
  q.Put(2);
  auto enumerable = q.Enumerate();
  auto e = enumerable.GetEnumerator();
  q.Put(3);  // not visited by the earlier enumerator
  std::vector<int> seen;
  while (e.MoveNext()) seen.push_back(e.Current());
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  // A fresh enumerator from the same enumerable sees the queue as it is now.
  seen.clear();
  for (int v : enumerable) seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(CycleQueueTest, BehavesAsDequeUnderRandomOperations) {
  // The constant seed repeats the same sequence on every run, so a failure can be reproduced.
  std::mt19937 random(12345);
  for (bool canGrow : {true, false}) {
    CycleQueue<std::string> q(3, canGrow);
    std::deque<std::string> ref;
    for (int step = 0; step < 20000; ++step) {
      // Values 0 and 1 put, 2 inserts at the head, 3 pops and 4 overwrites an element. Insertions
      // come up about three times as often as pops, so the growable queue keeps growing and the
      // other one is often full.
      const int op = int(random() % 5);
      const std::string value = std::to_string(step);
      if (op <= 1) {
        // The limit is the rounded capacity of 4, not the 3 asked for. Fit is worked out before
        // the call, because the deque itself never refuses an element.
        const bool fits = canGrow || int32_t(ref.size()) < q.Capacity();
        EXPECT_EQ(q.Put(value), fits);
        if (fits) ref.push_back(value);
      } else if (op == 2) {
        const bool fits = canGrow || int32_t(ref.size()) < q.Capacity();
        EXPECT_EQ(q.EnqueueToHead(value), fits);
        if (fits) ref.push_front(value);
      } else if (op == 3) {
        // Starts with a text that no step inserts, so a failed pop that leaves it untouched is
        // noticed.
        std::string out = "x";
        const bool any = !ref.empty();
        ASSERT_EQ(q.TryPop(out), any);
        if (any) {
          EXPECT_EQ(out, ref.front());
          ref.pop_front();
        } else {
          EXPECT_EQ(out, "");
        }
      } else if (!ref.empty()) {
        // The branch is entered just for a non-empty deque, which keeps the remainder from
        // dividing by zero.
        const int32_t i = int32_t(random() % ref.size());
        EXPECT_EQ(q[i], ref[size_t(i)]);
        q.SetItem(i, value);
        ref[size_t(i)] = value;
      }
      // ASSERT ends the test at the first step where the sizes part; going on would index one
      // container beyond its end.
      ASSERT_EQ(q.Count(), int32_t(ref.size()));
    }
    EXPECT_EQ(Walk(q, QueueEnumerationOrder::HeadToTail), std::vector<std::string>(ref.begin(), ref.end()));
    EXPECT_EQ(Walk(q, QueueEnumerationOrder::TailToHead), std::vector<std::string>(ref.rbegin(), ref.rend()));
    if (!canGrow) {
      EXPECT_EQ(q.Capacity(), 4);
    }
  }
}

// An alignment of 128 is more than plain operator new usually guarantees, so the ring has to
// request it for its storage.
struct alignas(128) OverAligned {
  int32_t value = 0;
  bool operator==(const OverAligned& o) const { return value == o.value; }
};

// Large storages (allocated on a cache-line boundary) and over-aligned
// elements keep their order through wrapped growths.
TEST(CycleQueueTest, LargeAndOverAlignedRingsGrowInOrder) {
  CycleQueue<int64_t> ints(1024, true);
  CycleQueue<OverAligned> aligned(4, true);
  std::deque<int64_t> ref;
  int64_t v = 0;
  OverAligned a;
  for (int64_t i = 0; i < 700; ++i) {
    ints.Put(i);
    aligned.Put(OverAligned{int32_t(i)});
    ref.push_back(i);
  }
  // Leaves 50 elements with the head far into the ring, so the insertions that follow wrap around
  // before the next growth.
  for (int i = 0; i < 650; ++i) {
    ints.TryPop(v);
    aligned.TryPop(a);
    ref.pop_front();
  }
  for (int64_t i = 700; i < 5000; ++i) {
    if (i % 3 == 0) {
      // Negative values mark elements inserted at the head, which makes a mix-up of the two ends
      // show in the comparison.
      ints.EnqueueToHead(-i);
      aligned.EnqueueToHead(OverAligned{int32_t(-i)});
      ref.push_front(-i);
    } else {
      ints.Put(i);
      aligned.Put(OverAligned{int32_t(i)});
      ref.push_back(i);
    }
  }
  // 50 elements remain and 4300 are added, giving 4350, which is more than 4096 and so needs 8192
  // slots.
  EXPECT_EQ(ints.Capacity(), 8192);
  // The size of a type is a multiple of its alignment, so one aligned slot implies that the whole
  // array is aligned.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&aligned.Head()) % 128, 0u);
  ASSERT_EQ(ints.Count(), int32_t(ref.size()));
  ASSERT_EQ(aligned.Count(), int32_t(ref.size()));
  for (int32_t i = 0; i < ints.Count(); ++i) {
    ASSERT_EQ(ints[i], ref[size_t(i)]) << i;
    ASSERT_EQ(aligned[i].value, int32_t(ref[size_t(i)])) << i;
  }
}

// The four references name the same object, so a write through one interface must be seen through
// the others. SetItem replaces the 4 at the head, and the pop through IQueue therefore returns 6.
TEST(CycleQueueTest, UsableThroughItsContracts) {
  CycleQueue<int> q;
  Shared::IQueue<int>& queue = q;
  Shared::IArray<int>& array = q;
  const Shared::IROArray<int>& roArray = q;
  const Shared::ICountable& countable = q;
  EXPECT_TRUE(queue.Put(4));
  EXPECT_TRUE(queue.Put(5));
  array.SetItem(0, 6);
  EXPECT_EQ(roArray.Item(0), 6);
  EXPECT_EQ(countable.Count(), 2);
  int v = 0;
  EXPECT_TRUE(queue.TryPop(v));
  EXPECT_EQ(v, 6);
}

}  // namespace

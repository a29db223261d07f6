// The AI engine's containers: when lists grow, what ReSize exposes, which
// pooled array a size gets, and how snapshot indexes carry across ticks.

#include <gtest/gtest.h>

#include <vector>

#include "battle/trusted/ai/AiContainers.h"

namespace {

using namespace Shared::Battle::Trusted::Ai;

// The range ends at the count and not at the capacity, so old values behind the last item do not
// show up here.
std::vector<int32_t> Items(const ListGrowable<int32_t>& list) { return std::vector<int32_t>(list.begin(), list.end()); }

}  // namespace

// Growth comes after the write and not before the next one, so after an Add there is always at
// least one free slot and the capacity is above the count.
TEST(AiListGrowable, GrowsRightAfterTheAddThatFillsTheLastSlot) {
  ListGrowable<int32_t> list;
  EXPECT_EQ(list.Capacity(), 1);
  list.Add(7);  // fills the only slot: 2 x 1
  EXPECT_EQ(list.Capacity(), 2);
  list.Add(8);  // 2 x 2
  EXPECT_EQ(list.Capacity(), 4);
  list.Add(9);
  EXPECT_EQ(list.Capacity(), 4);
  list.Add(10);
  EXPECT_EQ(list.Capacity(), 8);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{7, 8, 9, 10}));
  ListGrowable<int32_t> sized(3);
  sized.Add(1);
  sized.Add(2);
  EXPECT_EQ(sized.Capacity(), 3);
  // The third item fills the last of the 3 slots, so the capacity doubles from the given size, 2 x
  // 3 = 6, and is not rounded to a power of two.
  sized.Add(3);
  EXPECT_EQ(sized.Capacity(), 6);
}

TEST(AiListGrowable, ReSizeExposesOnlyDefaultsAndClearKeepsTheStorage) {
  struct Case {
    const char* line;
    int32_t newSize;
    int32_t capacity;
    std::vector<int32_t> items;
  } cases[] = {
      // Three items in a capacity of 8, the old values 4 and 5 behind them.
      {"shrink: nothing cleared", 2, 8, {1, 2}},
      {"grow within: exposed slots cleared", 6, 8, {1, 2, 3, 0, 0, 0}},
      {"at the capacity: 2 x newSize", 8, 16, {1, 2, 3, 0, 0, 0, 0, 0}},
      {"past it", 11, 22, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ListGrowable<int32_t> list(8);
    for (int32_t v : {1, 2, 3, 4, 5}) list.Add(v);
    // Cuts the count to 3 but leaves 4 and 5 in slots 3 and 4. A later ReSize that exposes those
    // slots has to clear them, or the old values would come back as items.
    list.ReSize(3);
    // A new size equal to the capacity already grows: 8 in 8 gives 16, while 6 in 8 stays. This
    // keeps a free slot behind the items, as Add does.
    list.ReSize(c.newSize);
    EXPECT_EQ(list.Count(), c.newSize) << c.line;
    EXPECT_EQ(list.Capacity(), c.capacity) << c.line;
    EXPECT_EQ(Items(list), c.items) << c.line;
  }
  ListGrowable<int32_t> list(4);
  list.Add(5);
  list.Add(6);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 4);
  EXPECT_EQ(list[1], 6);  // old values stay until overwritten
  // Brings back the two slots that held 5 and 6. They read as 0, so clearing is put off from Clear
  // to the ReSize that needs it.
  list.ReSize(2);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 0}));
  EXPECT_THROW(list[4], Shared::IndexOutOfRangeException);
  EXPECT_NO_THROW(list[3]);  // checked against the capacity only
}

TEST(AiListGrowable, TheEnumeratorReadsTheCountLive) {
  ListGrowable<int32_t> list;
  list.Add(1);
  auto e = list.GetEnumerator();
  EXPECT_EQ(e.Current(), 0);
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), 1);
  // Reaching the end does not finish the enumerator. It compares with the current count on each
  // MoveNext, so the item added next is picked up from where it stopped.
  EXPECT_FALSE(e.MoveNext());
  list.Add(2);
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), 2);
  e.Reset();
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), 1);
  std::vector<int32_t> copy(4, -1);
  list.CopyTo(copy, 1);
  EXPECT_EQ(copy, (std::vector<int32_t>{-1, 1, 2, -1}));
  // Two items from position 3 would need a length of 5 and the target has 4, so the call throws.
  EXPECT_THROW(list.CopyTo(copy, 3), Shared::ArgumentException);
  list.Fill(9);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{9, 9}));
}

// A size is rounded up to a power of two, with 2 as the least: 5 gives 8, 8 stays 8, 65 gives 128.
// The 16 given to the pool is no upper limit, as 60 and more are served too.
TEST(AiArrayPool, SizesByTheHighestBitAndReusesFreedArrays) {
  ArrayPool<int32_t> pool(1, 16);
  const struct {
    int32_t size;
    size_t length;
  } cases[] = {{1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {60, 64}, {64, 64}, {65, 128}};
  for (const auto& c : cases) {
    std::vector<int32_t>* array = pool.AllocateArray(c.size);
    EXPECT_EQ(array->size(), c.length) << c.size;
    pool.Free(array);
  }
  // Size 0 takes nothing from the pool: every caller gets the same shared empty array, which is
  // why Free has to drop it instead of keeping it for reuse.
  EXPECT_EQ(pool.AllocateArray(0), ArrayPool<int32_t>::EmptyArray());
  EXPECT_TRUE(ArrayPool<int32_t>::EmptyArray()->empty());
  pool.Free(ArrayPool<int32_t>::EmptyArray());  // dropped

  // Last in, first out, cleared on the way out.
  std::vector<int32_t>* a = pool.AllocateArray(5);
  std::vector<int32_t>* b = pool.AllocateArray(6);
  (*a)[0] = 11;
  (*b)[7] = 12;
  // Sizes 5 to 8 share one class, so b, freed last, answers the request for 7 and a the one for 8.
  // Neither may be used between its Free and the next allocation.
  pool.Free(a);
  pool.Free(b);
  EXPECT_EQ(pool.AllocateArray(7), b);
  EXPECT_EQ((*b)[7], 0);
  EXPECT_EQ(pool.AllocateArray(8), a);
  EXPECT_EQ((*a)[0], 0);
  TypeArray<int32_t> typed = pool.AllocateTypeArray(3);
  // The view remembers the 3 asked for while its array has 4 slots. Index checks go by the array,
  // so index 3 passes and 4 throws; loops must stop at Length() themselves.
  EXPECT_EQ(typed.Length(), 3);
  EXPECT_EQ(typed.Array()->size(), 4u);
  typed[3] = 4;  // within the array, past the logical length
  EXPECT_THROW(typed[4], Shared::IndexOutOfRangeException);
  EXPECT_THROW(pool.AllocateArray(-1), Shared::ArgumentOutOfRangeException);
}

TEST(AiArrayPool, ForOverwriteHandsOutTheSameArraysWithTheirOldValues) {
  ArrayPool<int32_t> pool(1, 16);
  std::vector<int32_t>* a = pool.AllocateArray(5);
  (*a)[0] = 21;
  (*a)[7] = 22;
  pool.Free(a);
  // The array freed last of the size class, as AllocateArray would pick,
  // and nothing cleared.
  std::vector<int32_t>* again = pool.AllocateArrayForOverwrite(6);
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->size(), 8u);
  EXPECT_EQ((*again)[0], 21);
  EXPECT_EQ((*again)[7], 22);
  // Given back so that the typed allocation below finds the same array at the top of its size
  // class.
  pool.Free(again);
  TypeArray<int32_t> typed = pool.AllocateTypeArrayForOverwrite(7);
  EXPECT_EQ(typed.Array(), a);
  EXPECT_EQ(typed.Length(), 7);
  EXPECT_EQ(typed[7], 22);  // within the array, past the logical length
  EXPECT_EQ(typed.Data(), a->data());
  EXPECT_THROW(typed[8], Shared::IndexOutOfRangeException);
  EXPECT_THROW(typed[-1], Shared::IndexOutOfRangeException);
  EXPECT_EQ(pool.AllocateArrayForOverwrite(0), ArrayPool<int32_t>::EmptyArray());
  EXPECT_THROW(pool.AllocateArrayForOverwrite(-1), Shared::ArgumentOutOfRangeException);
  // A view of no array reads nothing.
  const TypeArray<int32_t> none;
  EXPECT_EQ(none.Data(), nullptr);
  EXPECT_THROW(none[0], Shared::IndexOutOfRangeException);
}

TEST(AiArrayPool, StartCapacitiesFallByAQuarterAboveTheExpectedSize) {
  // The class of 64 is the first that can hold the expected 60, so it is the last with the full
  // start capacity of 5.
  ArrayPool<int32_t> pool(5, 60);
  // Sizes 2 to 64 start with 5 slots and two arrays; 128 with 1.25 -> 1 and none.
  for (int32_t i = 0; i <= 5; ++i) {
    EXPECT_EQ(pool.SizedPool(i).Size(), 2 << i);
    EXPECT_EQ(pool.SizedPool(i).Capacity(), 5) << i;
    EXPECT_EQ(pool.SizedPool(i).FreeCount(), 2) << i;
  }
  EXPECT_EQ(pool.SizedPool(6).Capacity(), 1);
  EXPECT_EQ(pool.SizedPool(6).FreeCount(), 0);
  EXPECT_EQ(pool.SizedPool(9).FreeCount(), 0);
  // With a start capacity of 1 no class has arrays made in advance; each is made at its first
  // request. Index 29 is size 2 << 29, the largest power of two an int32_t holds.
  ArrayPool<int32_t> lazy(1, 60);
  for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(lazy.SizedPool(i).FreeCount(), 0) << i;
}

TEST(AiAbstractPool, PopsWhatWasPushedLastAndMakesTheRest) {
  // Used directly, a sized pool makes arrays of exactly the length given, here 3. The rounding to
  // powers of two is the work of ArrayPool.
  ArrayPoolSized<int32_t> pool(3, 1);
  std::vector<int32_t>* first = pool.Pop();  // made, not kept
  EXPECT_EQ(pool.AllocateCount(), 1);
  EXPECT_EQ(pool.FreeCount(), 0);
  std::vector<int32_t>* second = pool.Pop();
  pool.Push(first);
  pool.Push(second);  // the stack of 1 doubles
  EXPECT_EQ(pool.Capacity(), 2);
  EXPECT_EQ(pool.Pop(), second);
  EXPECT_EQ(pool.Pop(), first);
  // Four pops but two arrays made: the count rises only when the stack is empty, not when a pushed
  // array is handed out again.
  EXPECT_EQ(pool.AllocateCount(), 2);
  EXPECT_EQ(first->size(), 3u);
}

TEST(AiIndexMap, KeepsEveryKeyAcrossGrowthAndForgetsThemOnClear) {
  IndexMap<int32_t> map;
  int32_t value = -5;
  EXPECT_FALSE(map.TryGetValue(7, value));
  // Keys that share low bits, past several doublings of the table.
  for (int32_t k = 0; k < 300; ++k) map.Set(k * 1024, k);
  map.Set(5 * 1024, 99);  // replaced, not added
  EXPECT_EQ(map.Count(), 300);
  for (int32_t k = 0; k < 300; ++k) {
    ASSERT_TRUE(map.TryGetValue(k * 1024, value)) << k;
    EXPECT_EQ(value, k == 5 ? 99 : k);
  }
  EXPECT_FALSE(map.TryGetValue(300 * 1024, value));
  map.Clear();
  EXPECT_EQ(map.Count(), 0);
  // Key 0 was really in the map, so this also shows that an emptied slot is not taken for an entry
  // with key 0.
  EXPECT_FALSE(map.TryGetValue(0, value));
  EXPECT_FALSE(map.TryGetValue(5 * 1024, value));
  map.Set(5 * 1024, 1);
  ASSERT_TRUE(map.TryGetValue(5 * 1024, value));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(map.Count(), 1);
}

TEST(AiIndexesHolder, CarriesIndexesFromTheTickBefore) {
  IndexesHolder<int32_t> holder;
  int32_t old = -5;
  // Tick 1: units 10, 20, 30 at 0, 1, 2.
  holder.ToNextTick();
  EXPECT_FALSE(holder.UpdateIndex(10, 0, old));
  // An unknown id sets old to 0, which is also a valid index. Only the returned bool tells the two
  // apart.
  EXPECT_EQ(old, 0);
  holder.UpdateIndex(20, 1, old);
  holder.UpdateIndex(30, 2, old);
  // Tick 2: 20 gone, 30 first, 40 new.
  holder.ToNextTick();
  // The table gets one slot per unit of the tick before, as soon as the tick starts, and
  // UpdateIndex then fills it.
  EXPECT_EQ(holder.OldToNewIndexes().Count(), 3);
  ASSERT_TRUE(holder.UpdateIndex(30, 0, old));
  EXPECT_EQ(old, 2);
  ASSERT_TRUE(holder.UpdateIndex(10, 1, old));
  EXPECT_EQ(old, 0);
  EXPECT_FALSE(holder.UpdateIndex(40, 2, old));
  const auto& map = holder.OldToNewIndexes();
  // Read by old index: 10 moved from 0 to 1, 20 at 1 is gone and stays -1, 30 moved from 2 to 0.
  // Unit 40 is new and has no slot.
  EXPECT_EQ((std::vector<int32_t>{map[0], map[1], map[2]}), (std::vector<int32_t>{1, -1, 0}));
  EXPECT_EQ(holder.IdMap().Count(), 3);
  // Tick 3 starts from tick 2's map only.
  holder.ToNextTick();
  EXPECT_EQ(holder.IdMap().Count(), 0);
  // Unit 20 was known in tick 1 but missed tick 2, so it counts as new. Unit 40 was at 2 in tick 2
  // and is found.
  EXPECT_FALSE(holder.UpdateIndex(20, 0, old));
  EXPECT_TRUE(holder.UpdateIndex(40, 1, old));
  EXPECT_EQ(old, 2);
}

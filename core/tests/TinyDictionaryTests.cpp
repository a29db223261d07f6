/*
 * Checks a dictionary whose enumeration order is part of its contract: entries come out in the
 * order they were added, except that a removal moves the last entry into the gap. The tests cover
 * that order through removal, growth, copy and move, and the different answers of the lookup and
 * insert functions to missing or duplicate keys. Enumerators are also driven by hand to show what
 * they give before the first entry and after the last.
 */
#include "core/collections/TinyDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Dict = Shared::TinyDictionary<int, std::string>;
using Entries = std::vector<std::pair<int, std::string>>;

// Collects the entries in enumeration order, so a comparison with a literal list checks the order
// as well as the content.
Entries EntriesOf(const Dict& d) {
  Entries out;
  for (const auto& p : d) out.emplace_back(p.Key, p.Value);
  return out;
}

TEST(TinyDictionaryTest, NewDictionaryIsEmpty) {
  Dict d;
  EXPECT_EQ(d.Count(), 0);
  EXPECT_EQ(d.Capacity(), 10);
  std::string v = "x";
  EXPECT_FALSE(d.TryGetValue(1, v));
  // A failed lookup overwrites the output with a default value; the earlier "x" does not survive.
  EXPECT_EQ(v, "");
  EXPECT_THROW(d.Item(1), Shared::KeyNotFoundException);
  auto e = d.GetEnumerator();
  EXPECT_FALSE(e.MoveNext());
  EXPECT_FALSE(d.ContainsKey(1));
  EXPECT_EQ(d.TryGet(1), nullptr);
}

// The order after removals is what peers enumerate: the last entry fills
// the hole.
TEST(TinyDictionaryTest, OrderAfterRemovals) {
  struct Case {
    const char* name;
    std::vector<int> adds;
    std::vector<int> removes;
    std::vector<int> expectedKeys;
  };
  // Traced for removals 1, 3 from {1, 2, 3}: 3 moves into the first place, giving {3, 2}; then 2
  // moves there, giving {2}. Removing the last entry moves nothing.
  const std::vector<Case> cases = {
      {"remove first", {1, 2, 3}, {1}, {3, 2}},
      {"remove first then last", {1, 2, 3}, {1, 3}, {2}},
      {"remove middle", {1, 2, 3, 4}, {2}, {1, 4, 3}},
      {"remove last", {1, 2, 3}, {3}, {1, 2}},
      {"remove absent", {1, 2}, {7}, {1, 2}},
      {"remove all", {1, 2}, {1, 2}, {}},
      {"readd after remove appends", {1, 2, 3}, {2}, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dict d;
    for (int k : c.adds) EXPECT_TRUE(d.Add(k, std::to_string(k * 10)));
    for (int k : c.removes) {
      // Read before the removal, since Remove must report whether the key was there.
      const bool present = d.ContainsKey(k);
      EXPECT_EQ(d.Remove(k), present);
    }
    std::vector<int> keys;
    for (const auto& p : d) {
      keys.push_back(p.Key);
      EXPECT_EQ(p.Value, std::to_string(p.Key * 10));
    }
    EXPECT_EQ(keys, c.expectedKeys);
    EXPECT_EQ(d.Count(), int32_t(c.expectedKeys.size()));
  }
  Dict d;
  d.Add(1, "a");
  d.Add(2, "b");
  d.Add(3, "c");
  d.Remove(2);
  // Key 2 is absent by now, so SetItem appends it behind 3 instead of returning it to its old
  // place.
  d.SetItem(2, "B");
  EXPECT_EQ(EntriesOf(d), (Entries{{1, "a"}, {3, "c"}, {2, "B"}}));
}

TEST(TinyDictionaryTest, GrowsPastTenEntries) {
  Dict d;
  for (int k = 0; k < 11; ++k) d.SetItem(k * 7, std::to_string(k));
  // The eleventh entry exceeds the initial capacity of 10 and doubles it; growing must not disturb
  // the order checked below.
  EXPECT_EQ(d.Capacity(), 20);
  EXPECT_EQ(d.Count(), 11);
  for (int k = 0; k < 11; ++k) EXPECT_EQ(d.Item(k * 7), std::to_string(k));
  std::vector<int> keys;
  for (const auto& p : d) keys.push_back(p.Key);
  EXPECT_EQ(keys, (std::vector<int>{0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 70}));
}

TEST(TinyDictionaryTest, AddVariantsAndIndexerSet) {
  Dict d;
  EXPECT_TRUE(d.Add(5, "old"));
  // On a duplicate key, Add answers false and AddOrThrow throws, both leaving the old value; only
  // SetItem replaces it.
  EXPECT_FALSE(d.Add(5, "new"));
  EXPECT_EQ(d.Item(5), "old");
  EXPECT_THROW(d.AddOrThrow(5, "new"), Shared::ArgumentException);
  EXPECT_EQ(d.Item(5), "old");
  d.SetItem(5, "set");
  EXPECT_EQ(d.Item(5), "set");
  EXPECT_EQ(d.Count(), 1);
  d.AddOrThrow(6, "six");
  std::string v;
  EXPECT_TRUE(d.TryGetValue(6, v));
  EXPECT_EQ(v, "six");
  Shared::IMap<int, std::string>& map = d;
  EXPECT_FALSE(map.Add(6, "again"));
  EXPECT_TRUE(map.Remove(6));
  EXPECT_FALSE(map.TryGetValue(6, v));
}

TEST(TinyDictionaryTest, ClearEmptiesAndKeepsCapacity) {
  Dict d;
  for (int k = 0; k < 12; ++k) d.Add(k, "v");
  d.Clear();
  EXPECT_EQ(d.Count(), 0);
  // Twelve entries had grown the capacity to 20, and Clear drops the entries but not that room.
  EXPECT_EQ(d.Capacity(), 20);
  EXPECT_TRUE(EntriesOf(d).empty());
  EXPECT_FALSE(d.ContainsKey(3));
}

TEST(TinyDictionaryTest, EnumeratorProtocol) {
  Dict d;
  d.Add(1, "a");
  d.Add(2, "b");
  auto e = d.GetEnumerator();
  EXPECT_THROW(e.CurrentChecked(), Shared::InvalidOperationException);
  // Outside the entries Current gives a default entry, while CurrentChecked throws. The same holds
  // after the end.
  EXPECT_EQ(e.Current().Key, 0);
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.CurrentChecked().Value, "a");
  d.SetItem(2, "B");  // replaced in place: shows through
  d.Add(3, "c");      // appended later: not visited
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current().Value, "B");
  EXPECT_FALSE(e.MoveNext());
  // Repeated on purpose: once at the end, further calls must keep answering false.
  EXPECT_FALSE(e.MoveNext());
  EXPECT_THROW(e.CurrentChecked(), Shared::InvalidOperationException);
  EXPECT_EQ(e.Current().Value, "");
  e.Reset();
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current().Key, 1);
}

TEST(TinyDictionaryTest, CopyAndMoveKeepOrder) {
  Dict d;
  d.Add(3, "c");
  d.Add(1, "a");
  Dict copy(d);
  EXPECT_EQ(EntriesOf(copy), (Entries{{3, "c"}, {1, "a"}}));
  Dict moved(std::move(d));
  EXPECT_EQ(EntriesOf(moved), (Entries{{3, "c"}, {1, "a"}}));
  // The standard library promises only a valid but unspecified state after a move; this class goes
  // further, being empty and ready for new entries.
  EXPECT_EQ(d.Count(), 0);
  d.Add(9, "z");
  EXPECT_EQ(EntriesOf(d), (Entries{{9, "z"}}));
}

}  // namespace

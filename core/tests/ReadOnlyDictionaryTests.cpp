/*
 * Checks a view that forwards reads to a dictionary it does not copy, and answers calls that would
 * change it with NotSupportedException. The tests build the view over a local map, then compare
 * what the view reports with the map itself, including after the map changes. The third template
 * argument selects the wrapped map type, which also sets the enumeration order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/collections/ReadOnlyDictionary.h"

using Shared::Collections::NotSupportedException;
using Shared::Collections::ReadOnlyDictionary;

namespace {
// Runs one modifying call and passes only if it throws with the exact read-only text. A call that
// returns normally reaches ADD_FAILURE, and an exception of another type escapes and fails the
// test.
template <class F>
void ExpectReadOnly(F&& f) {
  try {
    f();
    ADD_FAILURE() << "no error";
  } catch (const NotSupportedException& e) {
    EXPECT_STREQ(e.what(), "This dictionary is read-only");
  }
}
}  // namespace

TEST(ReadOnlyDictionaryTest, ReadsForwardToTheWrappedDictionary) {
  std::unordered_map<int, std::string> table{{1, "one"}, {2, "two"}};
  ReadOnlyDictionary<int, std::string> view(table);
  EXPECT_EQ(view.Count(), 2);
  EXPECT_TRUE(view.IsReadOnly());
  EXPECT_EQ(view[1], "one");
  EXPECT_EQ(view.Item(2), "two");
  EXPECT_TRUE(view.ContainsKey(2));
  EXPECT_FALSE(view.ContainsKey(3));
  std::string value = "stale";
  EXPECT_TRUE(view.TryGetValue(1, value));
  EXPECT_EQ(value, "one");
  EXPECT_FALSE(view.TryGetValue(5, value));
  // A missed lookup clears the output, so the "one" left by the earlier hit does not survive.
  EXPECT_EQ(value, "");
  EXPECT_TRUE(view.Contains({1, "one"}));
  // Contains compares key and value: key 1 exists, but with "one".
  EXPECT_FALSE(view.Contains({1, "uno"}));
  EXPECT_FALSE(view.Contains({7, "one"}));
  EXPECT_THROW(view[3], Shared::KeyNotFoundException);

  // Later changes through the owner's reference show through the view.
  table[3] = "three";
  EXPECT_EQ(view.Count(), 3);
  EXPECT_EQ(view[3], "three");
}

TEST(ReadOnlyDictionaryTest, EveryChangeIsRefused) {
  std::unordered_map<int, std::string> table{{1, "one"}};
  ReadOnlyDictionary<int, std::string> view(table);
  ExpectReadOnly([&] { view.Add(2, "two"); });
  ExpectReadOnly([&] { view.Add({2, "two"}); });
  ExpectReadOnly([&] { view.Remove(1); });
  ExpectReadOnly([&] { view.Remove({1, "one"}); });
  ExpectReadOnly([&] { view.SetItem(1, "uno"); });
  ExpectReadOnly([&] { view.Clear(); });
  EXPECT_STREQ(decltype(view)::ReadOnlyException().what(), "This dictionary is read-only");
  // The refused calls must also leave the map untouched, not merely throw.
  EXPECT_EQ(table, (std::unordered_map<int, std::string>{{1, "one"}}));
}

TEST(ReadOnlyDictionaryTest, EnumerationKeysValuesAndCopyFollowTheWrappedOrder) {
  std::map<std::string, int> ordered{{"b", 2}, {"a", 1}, {"c", 3}};
  ReadOnlyDictionary<std::string, int, std::map<std::string, int>> view(ordered);
  std::vector<std::string> keys(view.Keys().begin(), view.Keys().end());
  std::vector<int> values(view.Values().begin(), view.Values().end());
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(view.Keys().Count(), 3);
  std::vector<std::pair<std::string, int>> pairs;
  for (const auto& [k, v] : view) pairs.emplace_back(k, v);
  EXPECT_EQ(pairs.front(), (std::pair<std::string, int>{"a", 1}));

  std::vector<std::pair<std::string, int>> target(5);
  // Three pairs go to slots 1 to 3 of five, leaving slots 0 and 4 at their defaults. Starting at 3
  // leaves two slots for three pairs, an ArgumentException, while -1 and 6 lie outside the target
  // and are range errors.
  view.CopyTo(std::span(target), 1);
  EXPECT_EQ(target[1].first, "a");
  EXPECT_EQ(target[3].first, "c");
  EXPECT_EQ(target[4].first, "");
  EXPECT_THROW(view.CopyTo(std::span(target), 3), Shared::ArgumentException);
  EXPECT_THROW(view.CopyTo(std::span(target), -1), Shared::ArgumentOutOfRangeException);
  EXPECT_THROW(view.CopyTo(std::span(target), 6), Shared::ArgumentOutOfRangeException);
}

TEST(ReadOnlyDictionaryTest, DefaultViewOwnsAnEmptyDictionaryAndCopiesStayValid) {
  ReadOnlyDictionary<int, int> empty;
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.begin(), empty.end());
  ReadOnlyDictionary<int, int> copy = empty;
  ReadOnlyDictionary<int, int> moved = std::move(copy);
  EXPECT_EQ(moved.Count(), 0);

  std::unordered_map<int, int> table{{1, 10}};
  ReadOnlyDictionary<int, int> view(table);
  ReadOnlyDictionary<int, int> alias = view;
  table[2] = 20;
  EXPECT_EQ(alias.Count(), 2);
  // Assignment points alias at another dictionary, so its count falls from 2 to 0.
  alias = empty;
  EXPECT_EQ(alias.Count(), 0);
}

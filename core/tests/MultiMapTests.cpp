/*
 * Checks a map that keeps several values per key and numbers every added pair from one counter
 * shared by all keys. A lookup by key alone gives the newest value, while a lookup by key and
 * number gives exactly that pair. A failed lookup empties the output string.
 */
#include "core/collections/MultiMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Map = Shared::MultiMap<std::string, std::string>;
using Shared::MultiMapKey;

TEST(MultiMapTest, NumbersAndLookups) {
  Map m;
  EXPECT_TRUE(m.Add("k", "a"));
  EXPECT_TRUE(m.Add("k", "b"));
  EXPECT_TRUE(m.Add("j", "c"));
  std::string v;
  EXPECT_TRUE(m.TryGetValue("k", v));
  EXPECT_EQ(v, "b");
  EXPECT_TRUE(m.TryGetValue(MultiMapKey<std::string>("k", 0), v));
  EXPECT_EQ(v, "a");
  EXPECT_TRUE(m.TryGetValue(MultiMapKey<std::string>("k", 1), v));
  EXPECT_EQ(v, "b");
  EXPECT_TRUE(m.TryGetValue(MultiMapKey<std::string>("j", 2), v));
  EXPECT_EQ(v, "c");
  v = "x";
  // Number 0 exists, but under "k"; key and number must both match.
  EXPECT_FALSE(m.TryGetValue(MultiMapKey<std::string>("j", 0), v));
  EXPECT_EQ(v, "");
}

TEST(MultiMapTest, RemovedNodesAreReusedNewestFirst) {
  Map m;
  m.Add("k", "a");
  m.Add("k", "b");
  m.Add("j", "c");
  // Removes both values of the key at once. Their numbers are not given out again: the next two
  // pairs get 3 and 4.
  EXPECT_TRUE(m.Remove("k"));
  std::string v = "x";
  EXPECT_FALSE(m.TryGetValue("k", v));
  EXPECT_EQ(v, "");
  m.Add("n", "d");
  m.Add("k", "e");
  std::vector<std::pair<std::string, int>> seen;
  for (const auto& e : m.GetEnumerator()) seen.emplace_back(e.Value, e.Key.Id);
  // Sorted first, so the check does not depend on the order in which keys are enumerated.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"c", 2}, {"d", 3}, {"e", 4}}));
  EXPECT_TRUE(m.TryGetValue("k", v));
  EXPECT_EQ(v, "e");
  EXPECT_FALSE(m.TryGetValue(MultiMapKey<std::string>("k", 0), v));
  EXPECT_FALSE(m.Remove("missing"));
}

TEST(MultiMapTest, ValuesNewestFirstWithinKey) {
  Map m;
  m.Add("a", "a1");
  m.Add("b", "b1");
  m.Add("a", "a2");
  std::vector<std::string> values(m.Values().begin(), m.Values().end());
  ASSERT_EQ(values.size(), 3u);
  const auto a2 = std::find(values.begin(), values.end(), "a2");
  const auto a1 = std::find(values.begin(), values.end(), "a1");
  ASSERT_NE(a2, values.end());
  ASSERT_NE(a1, values.end());
  EXPECT_EQ(a1 - a2, 1);  // adjacent, newest first
  Map empty;
  EXPECT_TRUE(empty.Values().begin() == empty.Values().end());
}

}  // namespace

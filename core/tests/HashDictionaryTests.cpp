/*
 * Checks that a hash dictionary enumerates by slot position: a new key goes to the end unless a
 * removal left a hole, which is then filled first. One test walks through small hand-written
 * cases, one covers lookups, duplicates and missing keys, and the last runs random operations
 * against a plain vector model. Contents are compared in enumeration order, so correct lookups
 * alone do not pass.
 */
#include "core/collections/HashDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Shared::HashDictionary;

template <class K, class V>
std::vector<K> KeysOf(const HashDictionary<K, V>& d) {
  std::vector<K> keys;
  for (const auto& [k, v] : d) keys.push_back(k);
  return keys;
}

TEST(HashDictionaryTest, EnumeratesInInsertionOrderAndRefillsTheLatestHoleFirst) {
  struct Case {
    const char* name;
    std::vector<int> add;
    std::vector<int> remove;
    std::vector<int> addAfter;
    std::vector<int> expected;
  };
  // Holes are reused last in, first out. In "latest hole first", removing 1 and then 9 frees
  // positions 1 and 2; 7 takes position 2, 8 takes position 1, giving 5, 8, 7, 3.
  const Case cases[] = {
      {"plain insertion", {5, 1, 9, 3}, {}, {}, {5, 1, 9, 3}},
      {"hole is refilled in place", {5, 1, 9, 3}, {1}, {7}, {5, 7, 9, 3}},
      {"latest hole first", {5, 1, 9, 3}, {1, 9}, {7, 8}, {5, 8, 7, 3}},
      {"holes then new slots", {5, 1, 9}, {5}, {6, 2}, {6, 1, 9, 2}},
      {"remove all then add", {1, 2, 3}, {1, 2, 3}, {4, 5, 6, 7}, {6, 5, 4, 7}},
      {"growth keeps order", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {4}, {40, 11}, {1, 2, 3, 40, 5, 6, 7, 8, 9, 10, 11}},
  };
  for (const Case& c : cases) {
    HashDictionary<int, int> d;
    for (int k : c.add) EXPECT_TRUE(d.TryAdd(k, k * 10)) << c.name;
    for (int k : c.remove) EXPECT_TRUE(d.Remove(k)) << c.name;
    for (int k : c.addAfter) EXPECT_TRUE(d.TryAdd(k, k * 10)) << c.name;
    EXPECT_EQ(KeysOf(d), c.expected) << c.name;
    EXPECT_EQ(d.Count(), static_cast<int32_t>(c.expected.size())) << c.name;
    for (int k : c.expected) EXPECT_EQ(d.At(k), k * 10) << c.name;
  }
}

TEST(HashDictionaryTest, LookupsDuplicatesAndMissingKeys) {
  HashDictionary<std::string, int> d;
  EXPECT_FALSE(d.ContainsKey("a"));
  EXPECT_FALSE(d.Remove("a"));
  d.Add("a", 1);
  EXPECT_FALSE(d.TryAdd("a", 2));
  EXPECT_THROW(d.Add("a", 3), Shared::ArgumentException);
  EXPECT_EQ(d.At("a"), 1);
  EXPECT_THROW(d.At("b"), Shared::KeyNotFoundException);
  // Starts at -1 so that the 0 below proves a failed lookup overwrites the output.
  int v = -1;
  EXPECT_FALSE(d.TryGetValue("b", v));
  EXPECT_EQ(v, 0);
  // Indexing a missing key inserts it with value 0, so the sum stored is 5.
  d["b"] += 5;
  d.Set("a", 7);
  EXPECT_TRUE(d.TryGetValue("a", v));
  EXPECT_EQ(v, 7);
  EXPECT_EQ(*d.TryGet("b"), 5);
  EXPECT_EQ(d.TryGet("c"), nullptr);
  d.Clear();
  EXPECT_EQ(d.Count(), 0);
  EXPECT_EQ(d.begin(), d.end());
  d.Add("z", 1);
  EXPECT_EQ(KeysOf(d), std::vector<std::string>{"z"});
}

// Gives every key the same hash, so only key equality can tell entries apart.
struct CollidingHash {
  size_t operator()(int) const { return 42; }
};

TEST(HashDictionaryTest, AgreesWithAReferenceModelUnderRandomChurnAndCollisions) {
  // Reference: a vector of slots that mimics the order rule directly.
  std::mt19937 rng(12345);
  HashDictionary<int, int, CollidingHash> d;
  std::vector<std::pair<int, int>> slots;  // key -1 marks a free slot
  std::vector<size_t> freeSlots;
  for (int step = 0; step < 4000; ++step) {
    // With 64 keys over 4000 steps, duplicate adds and successful removals both come up often.
    // Keys are never negative, so a free slot's -1 cannot match one.
    const int key = static_cast<int>(rng() % 64);
    auto it = std::find_if(slots.begin(), slots.end(), [&](auto& s) { return s.first == key; });
    if (rng() % 3 == 0) {
      EXPECT_EQ(d.Remove(key), it != slots.end());
      if (it != slots.end()) {
        it->first = -1;
        freeSlots.push_back(static_cast<size_t>(it - slots.begin()));
      }
    } else {
      EXPECT_EQ(d.TryAdd(key, step), it == slots.end());
      if (it == slots.end()) {
        if (!freeSlots.empty()) {
          slots[freeSlots.back()] = {key, step};
          freeSlots.pop_back();
        } else {
          slots.push_back({key, step});
        }
      }
    }
    std::vector<std::pair<int, int>> expected;
    for (auto& s : slots)
      if (s.first >= 0) expected.push_back(s);
    std::vector<std::pair<int, int>> actual(d.begin(), d.end());
    // Stops at the first difference, since later steps would only repeat it.
    ASSERT_EQ(actual, expected) << "step " << step;
  }
}

}  // namespace

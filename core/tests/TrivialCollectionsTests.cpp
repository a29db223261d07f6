/*
 * Checks the simple dictionary, set, queue and stack wrappers, whose operations answer with a bool
 * instead of throwing on a duplicate, a missing key or an empty container. The concurrent
 * dictionary is also filled by several threads at once, and the queue is run through long uneven
 * sequences to check its order and count.
 */
#include "core/collections/TrivialCollections.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(TrivialDictionaryTest, AddKeepsOldValueOnDuplicate) {
  Shared::TrivialDictionary<std::string, int> d;
  EXPECT_TRUE(d.Add("a", 1));
  EXPECT_FALSE(d.Add("a", 2));
  int v = 0;
  EXPECT_TRUE(d.TryGetValue("a", v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(d.Remove("a"));
  EXPECT_FALSE(d.Remove("a"));
  // Set to a nonzero value so that the reset to the default on a miss shows.
  v = 7;
  EXPECT_FALSE(d.TryGetValue("a", v));
  EXPECT_EQ(v, 0);
}

TEST(TrivialConcurrentDictionaryTest, OperationsAnswerWithBool) {
  Shared::TrivialConcurrentDictionary<int, std::string> d;
  Shared::IConcurrentMap<int, std::string>& map = d;
  EXPECT_TRUE(map.Add(1, "one"));
  EXPECT_FALSE(map.Add(1, "uno"));
  std::string v;
  EXPECT_TRUE(map.TryGetValue(1, v));
  EXPECT_EQ(v, "one");
  EXPECT_TRUE(map.Remove(1));
  EXPECT_FALSE(map.Remove(1));
  EXPECT_FALSE(map.TryGetValue(1, v));
  EXPECT_EQ(v, "");
}

TEST(TrivialConcurrentDictionaryTest, ManyThreadsAddDistinctKeys) {
  Shared::TrivialConcurrentDictionary<int, int> d;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&d, t] {
      for (int i = 0; i < 2000; ++i) {
        // Each thread's own keys start at t * 10000 and span 2000, so these ranges never overlap.
        d.Add(t * 10000 + i, i);
        int v;
        // Key i / 2 was put in by this same thread or an earlier winner, so the lookup runs on
        // present keys while others write.
        d.TryGetValue(t * 10000 + i / 2, v);
        d.Add(i, t);  // contended key: exactly one thread wins
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(d.Count(), 4 * 2000);  // the contended keys 0..1999 are thread 0's keys
  // Starts at 1 because thread 0's own keys are the contended ones, and their values depend on
  // which thread came first.
  for (int t = 1; t < 4; ++t) {
    int v = -1;
    EXPECT_TRUE(d.TryGetValue(t * 10000 + 5, v));
    EXPECT_EQ(v, 5);
  }
}

TEST(TrivialConcurrentSetTest, PutRemoveContains) {
  Shared::TrivialConcurrentSet<int> s;
  EXPECT_TRUE(s.Put(1));
  EXPECT_FALSE(s.Put(1));
  EXPECT_TRUE(s.Contains(1));
  EXPECT_FALSE(s.Remove(2));
  EXPECT_TRUE(s.Remove(1));
  EXPECT_FALSE(s.Contains(1));
}

TEST(TrivialQueueAndStackTest, PopOrders) {
  Shared::TrivialQueue<int> q;
  Shared::TrivialStack<int> s;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(q.Put(i));
    EXPECT_TRUE(s.Put(i));
  }
  std::vector<int> fromQueue, fromStack;
  int v = 0;
  while (q.TryPop(v)) fromQueue.push_back(v);
  EXPECT_EQ(v, 0);
  // Needed again, since the queue's last failed pop has already left 0 in v.
  v = 9;
  while (s.TryPop(v)) fromStack.push_back(v);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(fromQueue, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(fromStack, (std::vector<int>{3, 2, 1}));
}

// Puts and pops interleaved in uneven runs: the order and the count hold
// while the consumed front is reclaimed.
TEST(TrivialQueueAndStackTest, QueueKeepsItsOrderAcrossInterleavedRuns) {
  Shared::TrivialQueue<int> q;
  int next = 0;
  int expected = 0;
  for (int round = 0; round < 200; ++round) {
    // Rounds put 1 to 7 values and take 1 to 5, so a backlog builds up: 794 puts against 600 pops
    // leave 194 for the final loop.
    for (int i = 0; i < round % 7 + 1; ++i) q.Put(next++);
    for (int i = 0; i < round % 5 + 1; ++i) {
      int v = -1;
      if (!q.TryPop(v)) break;
      ASSERT_EQ(v, expected++) << round;
    }
    // The values are consecutive, so the next one to put minus the next one expected is exactly
    // the number still queued.
    ASSERT_EQ(q.Count(), next - expected) << round;
  }
  int v = -1;
  while (q.TryPop(v)) ASSERT_EQ(v, expected++);
  EXPECT_EQ(expected, next);
  EXPECT_EQ(q.Count(), 0);
  Shared::TrivialQueue<int> other;
  other.Put(5);
  // Swaps a drained queue with a filled one: the 5 must move over, and the other side must end up
  // empty.
  std::swap(q, other);
  ASSERT_TRUE(q.TryPop(v));
  EXPECT_EQ(v, 5);
  EXPECT_FALSE(other.TryPop(v));
}

}  // namespace

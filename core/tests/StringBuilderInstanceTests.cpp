/*
 * Checks a pool of string holders for reuse order, kept storage and exclusive use across threads.
 * Get takes a holder out and Dispose hands it back emptied, ready for a later Get. Scoped ties
 * that return to the end of a block.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "core/text/StringBuilderInstance.h"

using Shared::StringBuilderInstance;

TEST(StringBuilderInstanceTests, NestedGetsAreDistinctAndComeBackLastFirst) {
  auto* a = StringBuilderInstance::Get();
  auto* b = StringBuilderInstance::Get();
  EXPECT_NE(a, b);
  a->SB += "outer";
  b->SB += "inner";
  // The holder disposed last comes out first: a then b go back, so the next two Gets give b, then
  // a.
  a->Dispose();
  b->Dispose();
  auto* first = StringBuilderInstance::Get();
  auto* second = StringBuilderInstance::Get();
  EXPECT_EQ(first, b);
  EXPECT_EQ(second, a);
  EXPECT_TRUE(first->SB.empty());
  EXPECT_TRUE(second->SB.empty());
  first->Dispose();
  second->Dispose();
}

TEST(StringBuilderInstanceTests, ScopeDisposesAndKeepsCapacity) {
  const char* data = nullptr;
  size_t capacity = 0;
  {
    auto scope = StringBuilderInstance::Scoped();
    scope.SB().assign(500, 'x');
    data = scope.SB().data();
    capacity = scope.SB().capacity();
  }
  auto scope = StringBuilderInstance::Scoped();
  EXPECT_TRUE(scope.SB().empty());
  // An equal data pointer shows that the second scope got the same storage, emptied but not freed.
  EXPECT_EQ(scope.SB().data(), data);
  EXPECT_GE(scope.SB().capacity(), capacity);
}

TEST(StringBuilderInstanceTests, ThreadsNeverShareAHolder) {
  constexpr int THREADS = 4;
  // Sized before the threads start; each thread then touches only its own got[t], so no lock is
  // needed.
  std::vector<std::vector<StringBuilderInstance::StringBuilderHolder*>> got(THREADS);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) {
      }
      for (int i = 0; i < 3; ++i) got[t].push_back(StringBuilderInstance::Get());
      std::set<void*> mine(got[t].begin(), got[t].end());
      EXPECT_EQ(mine.size(), 3u);
      // Still held here, so no other thread can have them; compared below.
      for (auto* h : got[t]) h->SB = std::to_string(t);
      for (auto* h : got[t]) EXPECT_EQ(h->SB, std::to_string(t));
      for (auto* h : got[t]) h->Dispose();
    });
  }
  go = true;
  for (auto& th : threads) th.join();
}

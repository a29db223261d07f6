/*
 * Exercises a multicast event: handlers run in subscription order, and Add returns an id that
 * Remove takes. A raise works on the list as it stood when the raise began, so handlers and other
 * threads may add or remove subscriptions meanwhile. The single-threaded tests pin down that rule
 * with short call strings, and the last two check it under concurrent changes.
 */
#include "core/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Shared;

namespace {

// Packs handler, number and text into one string: Call('a', 1, "x") gives "a1x", so one comparison
// covers both the order and the arguments.
std::string Call(char who, int v, const std::string& s) {
  std::string out(1, who);
  out += std::to_string(v);
  out += s;
  return out;
}

TEST(EventTest, HandlersRunInSubscriptionOrderWithTheArguments) {
  Event<int, const std::string&> e;
  std::vector<std::string> calls;
  e.Add([&](int v, const std::string& s) { calls.push_back(Call('a', v, s)); });
  e.Add([&](int v, const std::string& s) { calls.push_back(Call('b', v, s)); });
  e.Add([&](int v, const std::string& s) { calls.push_back(Call('c', v, s)); });
  EXPECT_EQ(e.Count(), 3u);
  e.Invoke(1, "x");
  e(2, std::string("y"));
  EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x", "c1x", "a2y", "b2y", "c2y"}));
}

TEST(EventTest, RemoveAndClear) {
  Event<> e;
  std::string calls;
  const auto a = e.Add([&] { calls += 'a'; });
  const auto b = e.Add([&] { calls += 'b'; });
  const auto a2 = e.Add([&] { calls += 'a'; });
  // Handlers that do the same still get distinct ids, so removing the first leaves b and a2, and
  // the next raise yields "ba".
  EXPECT_NE(a, a2);
  EXPECT_TRUE(e.Remove(a));
  EXPECT_FALSE(e.Remove(a));
  EXPECT_FALSE(e.Remove(0));
  e();
  EXPECT_EQ(calls, "ba");
  EXPECT_TRUE(e.Remove(b));
  EXPECT_TRUE(e.Remove(a2));
  EXPECT_TRUE(e.Empty());
  e();
  EXPECT_EQ(calls, "ba");
  e.Add([&] { calls += 'c'; });
  e.Clear();
  e();
  EXPECT_EQ(calls, "ba");
  EXPECT_FALSE(e.Remove(1));
}

TEST(EventTest, ChangesDuringARaiseApplyFromTheNextRaise) {
  Event<> e;
  std::string calls;
  // Declared before the Add and captured by reference, because the handler needs ids that exist
  // only once Add has returned.
  Event<>::Subscription self = 0, later = 0;
  self = e.Add([&] {
    calls += 's';
    e.Remove(self);  // unsubscribes itself while running
    e.Remove(later);
    e.Add([&] { calls += 'n'; });
  });
  e.Add([&] { calls += 'm'; });
  later = e.Add([&] { calls += 'l'; });
  e();
  // The raise keeps the list it started with; the new handler waits.
  EXPECT_EQ(calls, "sml");
  calls.clear();
  // The first raise removed s and l and added n, which leaves m followed by n.
  e();
  EXPECT_EQ(calls, "mn");
  EXPECT_EQ(e.Count(), 2u);
}

TEST(EventTest, RaisingInsideAHandlerSeesTheCurrentList) {
  Event<int> e;
  std::vector<int> seen;
  e.Add([&](int depth) {
    seen.push_back(depth);
    // Raises the event again from within its own handler, so a raise must not hold a lock that a
    // nested one would wait for. Depths 0 to 3 give four entries.
    if (depth < 3) e(depth + 1);
  });
  e(0);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

TEST(EventTest, AddFromAnotherThreadWhileRaising) {
  constexpr int HANDLERS = 300;
  Event<std::vector<int>&> e;
  std::atomic<bool> done{false};
  std::atomic<int> badRaises{0};
  std::thread adder([&] {
    // A handler appends its own index, so a raise that sees n subscriptions must produce 0 to n-1
    // without a gap.
    for (int i = 0; i < HANDLERS; ++i) e.Add([i](std::vector<int>& ids) { ids.push_back(i); });
    done.store(true, std::memory_order_release);
  });
  int raises = 0;
  std::vector<int> ids;
  ids.reserve(HANDLERS);
  // The second condition guarantees at least one raise even if the adder finishes before this loop
  // starts.
  while (!done.load(std::memory_order_acquire) || raises == 0) {
    ids.clear();
    e(ids);
    ++raises;
    // Every raise sees a prefix of the subscriptions, in order.
    for (size_t k = 0; k < ids.size(); ++k) {
      if (ids[k] != int(k)) {
        badRaises.fetch_add(1);
        break;
      }
    }
  }
  adder.join();
  EXPECT_EQ(badRaises.load(), 0);
  ids.clear();
  e(ids);
  ASSERT_EQ(ids.size(), size_t(HANDLERS));
  for (int k = 0; k < HANDLERS; ++k) EXPECT_EQ(ids[k], k);
}

TEST(EventTest, AddAndRemoveFromThreadsWhileRaising) {
  Event<> e;
  std::atomic<int> calls{0};
  // The one handler that stays subscribed. It must run exactly once per raise, 2000 times in all,
  // however the list changes around it.
  e.Add([&] { calls.fetch_add(1, std::memory_order_relaxed); });
  std::atomic<bool> stop{false};
  std::vector<std::thread> churn;
  for (int t = 0; t < 3; ++t) {
    churn.emplace_back([&] {
      // A thread removes what it has just added, so once all have joined the count is back to 1.
      // The stop flag cuts the churn short when the raises are done.
      for (int i = 0; i < 2000 && !stop.load(); ++i) {
        const auto id = e.Add([] {});
        EXPECT_TRUE(e.Remove(id));
      }
    });
  }
  for (int i = 0; i < 2000; ++i) e();
  stop = true;
  for (auto& t : churn) t.join();
  EXPECT_EQ(calls.load(), 2000);
  EXPECT_EQ(e.Count(), 1u);
}

}  // namespace

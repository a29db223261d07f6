/*
 * Checks what a local event does when its handlers change it during a raise. Handlers run in the
 * order they were added, and the list may be extended, reduced or cleared from inside one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/LocalEvent.h"

namespace {

TEST(LocalEvent, HandlersRunInOrderAndMayChangeTheListWhileRaised) {
  Shared::LocalEvent<int> event;
  std::vector<int> calls;
  // Declared ahead because the handler captures it by reference and needs the value that Add
  // returns only later.
  Shared::LocalEvent<int>::Subscription second = 0;
  event.Add([&](int v) { calls.push_back(v); });
  second = event.Add([&](int v) {
    calls.push_back(v * 10);
    event.Remove(second);
    event.Add([&](int w) { calls.push_back(w * 100); });
  });
  event.Add([&](int v) { calls.push_back(v * 1000); });
  event.Invoke(1);
  EXPECT_EQ(calls, (std::vector<int>{1, 10, 1000})) << "a handler added while raising waits for the next raise";
  calls.clear();
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<int>{2, 2000, 200}));
  EXPECT_EQ(event.Count(), 3u);
  event.Clear();
  event.Invoke(3);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_TRUE(event.Empty());
}

TEST(LocalEvent, AHandlerMayClearTheEventAndNestedRaisesSeeTheList) {
  Shared::LocalEvent<> event;
  int runs = 0;
  event.Add([&] {
    ++runs;
    // Raises again only on the first run, which ends the recursion. The inner raise brings runs to
    // 2 and then clears the event.
    if (runs == 1) event.Invoke();
  });
  event.Add([&] { event.Clear(); });
  event.Invoke();
  EXPECT_EQ(runs, 2);
  event.Invoke();
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(event.Remove(12345));
}

}  // namespace

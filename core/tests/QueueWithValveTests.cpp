/*
 * Checks a queue that works first-in first-out until CloseValve, which passes the values still
 * queued, in order, to the first callback given to the constructor. A Put after that still returns
 * true, but its value goes to the second callback, or to the first when there is only one, and
 * nothing is queued.
 */
#include "core/collections/QueueWithValve.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

TEST(QueueWithValveTest, CloseHandsOverQueuedValuesThenRejects) {
  std::vector<int> unfinished, rejected;
  Shared::QueueWithValve<int> q([&](int v) { unfinished.push_back(v); }, [&](int v) { rejected.push_back(v); });
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(q.Put(i));
  EXPECT_EQ(q.Count(), 3);
  EXPECT_EQ(q.Head(), 1);
  q.CloseValve();
  EXPECT_EQ(unfinished, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(q.IsClosed());
  EXPECT_EQ(q.Count(), 0);
  int v = 7;
  EXPECT_FALSE(q.TryPop(v));
  // A failed TryPop resets the output, so the 7 is overwritten; Head on an empty queue likewise
  // gives a default value.
  EXPECT_EQ(v, 0);
  EXPECT_EQ(q.Head(), 0);

  EXPECT_TRUE(q.Put(4));
  EXPECT_EQ(rejected, (std::vector<int>{4}));
  EXPECT_EQ(q.Count(), 0);

  q.CloseValve();  // nothing more
  EXPECT_EQ(unfinished.size(), 3u);
  EXPECT_EQ(rejected.size(), 1u);
}

TEST(QueueWithValveTest, OpenQueueIsFifo) {
  Shared::QueueWithValve<int> q([](int) {});
  for (int i = 0; i < 40; ++i) q.Put(i);
  int v = -1;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(q.TryPop(v));
    EXPECT_EQ(v, i);
  }
  EXPECT_FALSE(q.TryPop(v));
}

TEST(QueueWithValveTest, OneProcessorServesBoth) {
  std::vector<std::shared_ptr<int>> released;
  Shared::QueueWithValve<std::shared_ptr<int>> q([&](std::shared_ptr<int> v) { released.push_back(v); });
  q.Put(std::make_shared<int>(1));
  q.CloseValve();
  q.Put(std::make_shared<int>(2));
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(*released[0], 1);
  EXPECT_EQ(*released[1], 2);
}

TEST(QueueWithValveTest, ValuesPutWhileDrainingAreDrainedToo) {
  std::vector<int> unfinished;
  std::unique_ptr<Shared::QueueWithValve<int>> q;
  q = std::make_unique<Shared::QueueWithValve<int>>([&](int v) {
    unfinished.push_back(v);
    // Put from inside the callback runs while 2 is still queued, so 10 lines up behind it and the
    // same CloseValve call drains it last.
    if (v == 1) q->Put(10);
  });
  q->Put(1);
  q->Put(2);
  q->CloseValve();
  EXPECT_EQ(unfinished, (std::vector<int>{1, 2, 10}));
}

TEST(QueueWithValveTest, ThrowingProcessorLeavesRestQueuedAndOpen) {
  std::vector<int> unfinished;
  bool fail = true;
  Shared::QueueWithValve<int> q([&](int v) {
    if (v == 2 && fail) throw std::runtime_error("broken");
    unfinished.push_back(v);
  });
  q.Put(1);
  q.Put(2);
  q.Put(3);
  EXPECT_THROW(q.CloseValve(), std::runtime_error);
  EXPECT_FALSE(q.IsClosed());
  // Value 2 had already left the queue when its callback threw, so only 3 remains and the second
  // CloseValve never sees 2 again.
  EXPECT_EQ(q.Count(), 1);
  fail = false;
  q.CloseValve();
  EXPECT_EQ(unfinished, (std::vector<int>{1, 3}));
  EXPECT_TRUE(q.IsClosed());
}

}  // namespace

#include "core/concurrent/ActionQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "core/concurrent/LimitedConcurrentQueue.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "testing/WtfCounter.h"

namespace {

// Shared record of what happened to the test actions.
struct Journal {
  std::atomic<int> invoked{0};
  std::atomic<int> failed{0};
  std::atomic<int> running{0};
  std::atomic<int> overlaps{0};
  std::atomic<bool> block{false};    // Invoke of a blocking action waits on this
  std::atomic<bool> blocked{false};  // set while a blocking action waits
};

struct TestAction : Shared::ActionQueue<TestAction>::IAction {
  Journal* journal = nullptr;
  int id = 0;
  bool blocks = false;
  bool throwsOnInvoke = false;
  bool throwsOnFail = false;

  TestAction() = default;
  TestAction(Journal* j, int i) : journal(j), id(i) {}

  void Invoke() override {
    if (journal->running.fetch_add(1) != 0) journal->overlaps.fetch_add(1);
    if (blocks) {
      journal->blocked.store(true);
      while (journal->block.load()) std::this_thread::yield();
    }
    journal->invoked.fetch_add(1);
    journal->running.fetch_sub(1);
    if (throwsOnInvoke) throw std::runtime_error("invoke failed");
  }
  void Fail() override {
    journal->failed.fetch_add(1);
    if (throwsOnFail) throw std::runtime_error("fail failed");
  }
};

using Queue = Shared::ActionQueue<TestAction>;

std::unique_ptr<Queue> MakeQueue() {
  return std::make_unique<Queue>(std::make_unique<Shared::TinyConcurrentQueue<TestAction>>());
}

TEST(ActionQueueTest, PutsFromThreeThreadsInvokeThreeTimesNeverTogether) {
  for (int round = 0; round < 20; ++round) {
    Journal j;
    auto q = MakeQueue();
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) threads.emplace_back([&, t] { EXPECT_TRUE(q->Put(TestAction(&j, t))); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(j.invoked.load(), 3);
    EXPECT_EQ(j.overlaps.load(), 0);
    EXPECT_EQ(j.failed.load(), 0);
  }
}

TEST(ActionQueueTest, ThrowingInvokeIsReportedAndTheNextRuns) {
  WtfCounter wtf;
  Journal j;
  auto q = MakeQueue();
  TestAction bad(&j, 1);
  bad.throwsOnInvoke = true;
  EXPECT_TRUE(q->Put(bad));
  EXPECT_TRUE(q->Put(TestAction(&j, 2)));
  EXPECT_EQ(j.invoked.load(), 2);
  ASSERT_EQ(wtf.Count(), 1u);
  EXPECT_EQ(wtf.What()[0], "invoke failed");
}

TEST(ActionQueueTest, ReleaseWhileInvokingFailsTheQueuedOnes) {
  Journal j;
  auto q = MakeQueue();
  j.block.store(true);
  TestAction first(&j, 1);
  first.blocks = true;
  std::thread ticking([&] { q->Put(first); });
  while (!j.blocked.load()) std::this_thread::yield();
  EXPECT_TRUE(q->Put(TestAction(&j, 2)));  // owed ticks: returns at once
  EXPECT_TRUE(q->Put(TestAction(&j, 3)));
  EXPECT_EQ(j.failed.load(), 0);
  q->Release();
  EXPECT_EQ(j.failed.load(), 2);  // the ticking thread is outside the valve during Invoke
  j.block.store(false);
  ticking.join();
  EXPECT_EQ(j.invoked.load(), 1);
  EXPECT_TRUE(q->Put(TestAction(&j, 4)));  // failed at once
  EXPECT_EQ(j.failed.load(), 3);
  EXPECT_EQ(j.invoked.load(), 1);
}

TEST(ActionQueueTest, FullBoundedQueueRefusesWithoutTick) {
  Journal j;
  Queue q(std::make_unique<Shared::LimitedConcurrentQueue<TestAction>>(1));
  j.block.store(true);
  TestAction first(&j, 1);
  first.blocks = true;
  std::thread ticking([&] { q.Put(first); });
  while (!j.blocked.load()) std::this_thread::yield();
  EXPECT_TRUE(q.Put(TestAction(&j, 2)));   // fills the one slot
  EXPECT_FALSE(q.Put(TestAction(&j, 3)));  // full: neither invoked nor failed
  j.block.store(false);
  ticking.join();
  EXPECT_EQ(j.invoked.load(), 2);
  EXPECT_EQ(j.failed.load(), 0);
}

TEST(ActionQueueTest, ThrowingFailIsReported) {
  WtfCounter wtf;
  Journal j;
  auto q = MakeQueue();
  q->Release();
  EXPECT_TRUE(q->IsReleased());
  TestAction bad(&j, 1);
  bad.throwsOnFail = true;
  EXPECT_TRUE(q->Put(bad));
  EXPECT_TRUE(q->Put(TestAction(&j, 2)));
  EXPECT_EQ(j.failed.load(), 2);
  EXPECT_EQ(j.invoked.load(), 0);
  ASSERT_EQ(wtf.Count(), 1u);
  EXPECT_EQ(wtf.What()[0], "fail failed");
}

// A lock-free queue may show nothing for a moment although an action is in
// it (an earlier Put of another thread is still linking its node); that
// moment may fall on the very tick of the hidden action. The action must run
// on a later tick all the same.
class MomentarilyEmptyQueue final : public Shared::IConcurrentQueue<TestAction> {
 public:
  bool hideNext = false;
  bool Put(TestAction value) override { return mInner.Put(std::move(value)); }
  bool TryPop(TestAction& value) override {
    if (std::exchange(hideNext, false)) {
      value = TestAction();
      return false;
    }
    return mInner.TryPop(value);
  }

 private:
  Shared::TinyConcurrentQueue<TestAction> mInner;
};

TEST(ActionQueueTest, AnActionTheQueueHidFromItsTickRunsOnTheNextOne) {
  Journal j;
  auto inner = std::make_unique<MomentarilyEmptyQueue>();
  MomentarilyEmptyQueue* queue = inner.get();
  Queue q(std::move(inner));
  queue->hideNext = true;
  EXPECT_TRUE(q.Put(TestAction(&j, 1)));
  EXPECT_EQ(j.invoked.load(), 0);
  EXPECT_TRUE(q.Put(TestAction(&j, 2)));
  EXPECT_EQ(j.invoked.load(), 2);
  EXPECT_EQ(j.failed.load(), 0);
}

// Many threads put while one releases midway: every accepted action is
// invoked or failed exactly once, and invocations never overlap.
TEST(ActionQueueTest, StressReleaseUnderLoad) {
  Journal j;
  auto q = MakeQueue();
  constexpr int THREADS = 4, PER_THREAD = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < PER_THREAD; ++i) {
        EXPECT_TRUE(q->Put(TestAction(&j, i)));
        if (t == 0 && i == PER_THREAD / 2) q->Release();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(j.invoked.load() + j.failed.load(), THREADS * PER_THREAD);
  EXPECT_GT(j.failed.load(), 0);
  EXPECT_EQ(j.overlaps.load(), 0);
}

}  // namespace

/*
 * Checks what happens to items when a valve closes or a queue is released. The first test closes
 * the valve from inside a batch and follows the remaining items to the left-over processor; the
 * second puts actions before and after Release and reads their fate from a log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/concurrent/ActionQueue.h"
#include "core/concurrent/ConcurrentQueueValve.h"
#include "core/concurrent/LimitedConcurrentQueue.h"

using namespace Shared;

TEST(ValveBatchTests, TryPopAllTakesWhatIsQueuedAndStopsAtTheClose) {
  std::vector<int> leftover;
  auto valve = std::make_unique<SingleReaderWriterConcurrentQueueValve<int>>(
      std::make_unique<LimitedConcurrentQueue<int>>(8), [&](int v) { leftover.push_back(v); });
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(valve->Put(i));
  std::vector<int> taken;
  EXPECT_EQ(valve->TryPopAll([&](int v) {
    taken.push_back(v);
    // The item being consumed still counts, so the batch returns 2, and 3, 4 and 5 are left over.
    if (v == 2) valve->CloseValve();  // closed by the consumer itself
  }),
            2);
  EXPECT_EQ(taken, (std::vector<int>{1, 2}));
  // The rest went to the left-over processor once the batch had left.
  EXPECT_EQ(leftover, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(valve->TryPopAll([&](int v) { taken.push_back(v); }), 0);
}

namespace {
// Logs its value when invoked and the negated value when failed, so one vector shows both outcome
// and order.
struct Noted final : ActionQueue<Noted>::IAction {
  std::vector<int>* mLog = nullptr;
  int mValue = 0;
  Noted() = default;
  Noted(std::vector<int>* log, int value) : mLog(log), mValue(value) {}
  void Invoke() override { mLog->push_back(mValue); }
  void Fail() override { mLog->push_back(-mValue); }
};
}  // namespace

TEST(ValveBatchTests, ActionQueuePutExTellsTheThreeOutcomes) {
  std::vector<int> log;
  auto queue = std::make_unique<ActionQueue<Noted>>(std::make_unique<LimitedConcurrentQueue<Noted>>(2));
  EXPECT_EQ(queue->PutEx(Noted(&log, 1)), ValveEnqueueResult::Ok);
  queue->Release();
  // After Release the action is refused and failed by the queue itself, which logs -2.
  EXPECT_EQ(queue->PutEx(Noted(&log, 2)), ValveEnqueueResult::Rejected);
  EXPECT_EQ(log, (std::vector<int>{1, -2}));
}

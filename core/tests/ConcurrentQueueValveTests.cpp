/*
 * Tests a valve around a queue: values pass through while it is open, closing sends what is left
 * to an unfinished processor, and later puts go to a rejected processor. Sinks record the values
 * and the delivering threads, and a gated queue can stop a put halfway or make it throw. If a put
 * is still inside when the valve closes, the drain runs on the thread of that put. The stress test
 * closes the valve amid producers and consumers and accounts for every value.
 */
#include "core/concurrent/ConcurrentQueueValve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/concurrent/LimitedConcurrentQueue.h"
#include "core/concurrent/QueueBasedConcurrentUnorderedCollection.h"
#include "core/concurrent/SingleReaderWriterConcurrentQueue.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "testing/WtfCounter.h"

namespace {

using Shared::ConcurrentQueueValve;
using Shared::ConcurrentUnorderedCollectionValve;
using Shared::IConcurrentQueue;
using Shared::LimitedConcurrentQueue;
using Shared::TinyConcurrentQueue;
using Shared::ValveEnqueueResult;

// What the processors received, in order.
struct Sink {
  // Guards both vectors, which grow together, so threads[i] is the thread that delivered
  // values[i].
  std::mutex lock;
  std::vector<int> values;
  std::vector<std::thread::id> threads;
  auto Processor() {
    // The lambda keeps a pointer to this sink, so the sink must outlive the valve; the tests
    // declare it first for that reason.
    return [this](int v) {
      std::lock_guard<std::mutex> g(lock);
      values.push_back(v);
      threads.push_back(std::this_thread::get_id());
    };
  }
};

// A concurrent queue whose Put can be held at its start, or made to throw.
class GatedQueue : public virtual IConcurrentQueue<int> {
 public:
  bool Put(int value) final {
    // Set before the wait, so whoever sees it knows that the putter is inside the valve and has
    // not stored its value yet.
    entered.store(true);
    while (hold.load()) std::this_thread::yield();
    // Thrown before the inner put, so a refused value never gets into the queue.
    if (value < 0) throw std::runtime_error("refused");
    return mInner.Put(value);
  }
  bool TryPop(int& value) final { return mInner.TryPop(value); }

  std::atomic<bool> hold{false};
  std::atomic<bool> entered{false};

 private:
  TinyConcurrentQueue<int> mInner;
};

TEST(ConcurrentQueueValveTest, OverflowKeepsTheValueWithTheCaller) {
  auto q = std::make_unique<LimitedConcurrentQueue<int>>(2);
  // Fills the queue to its limit of 2 before the valve takes it over, so the first put through the
  // valve already overflows.
  q->Put(1);
  q->Put(2);
  Sink unfinished, rejected;
  ConcurrentQueueValve<int> valve(std::move(q), unfinished.Processor(), rejected.Processor());
  EXPECT_EQ(valve.EnqueueEx(3), ValveEnqueueResult::Overflown);
  // Overflow is not rejection: Put returns false and neither processor sees the value, so the
  // caller still has it and can offer it again once a pop has made room.
  EXPECT_FALSE(valve.Put(3));
  EXPECT_TRUE(unfinished.values.empty());
  EXPECT_TRUE(rejected.values.empty());
  int v = 0;
  ASSERT_TRUE(valve.TryPop(v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(valve.EnqueueEx(3), ValveEnqueueResult::Ok);
}

TEST(ConcurrentQueueValveTest, CloseDrainsInPopOrderBeforeReturning) {
  Sink unfinished, rejected;
  ConcurrentQueueValve<int> valve(std::make_unique<TinyConcurrentQueue<int>>(), unfinished.Processor(),
                                  rejected.Processor());
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(valve.EnqueueEx(i), ValveEnqueueResult::Ok);
  valve.CloseValve();
  EXPECT_EQ(unfinished.values, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(valve.IsClosed());
  int v = 9;
  EXPECT_FALSE(valve.TryPop(v));
  // A failed TryPop still writes its output: the 9 is replaced by the default value.
  EXPECT_EQ(v, 0);
  EXPECT_EQ(valve.EnqueueEx(4), ValveEnqueueResult::Rejected);
  // Put returns true for a rejected value, because the rejected processor has dealt with it. Only
  // an overflow asks the caller to retry, so a retry loop ends once the valve is closed.
  EXPECT_TRUE(valve.Put(5));
  EXPECT_EQ(rejected.values, (std::vector<int>{4, 5}));
  valve.CloseValve();  // a second close does nothing
  EXPECT_EQ(unfinished.values.size(), 3u);
}

TEST(ConcurrentQueueValveTest, OneProcessorServesBoth) {
  Sink both;
  // With a single processor given, it receives the drained value as well as the rejected one.
  ConcurrentQueueValve<int> valve(std::make_unique<TinyConcurrentQueue<int>>(), both.Processor());
  valve.Put(1);
  valve.CloseValve();
  valve.Put(2);
  EXPECT_EQ(both.values, (std::vector<int>{1, 2}));
}

TEST(ConcurrentQueueValveTest, CloseWhileInsideEnqueueDrainsOnTheLeavingThread) {
  Sink unfinished, rejected;
  auto gated = std::make_unique<GatedQueue>();
  // Ownership moves into the valve below, so this plain pointer is the test's way to the gate and
  // is valid only while the valve lives.
  GatedQueue* q = gated.get();
  q->hold.store(true);
  ConcurrentQueueValve<int> valve(std::move(gated), unfinished.Processor(), rejected.Processor());
  // Starts as Rejected, so the Ok checked at the end must come from the put itself.
  ValveEnqueueResult inside = ValveEnqueueResult::Rejected;
  std::thread::id insideThread;
  std::thread t([&] {
    insideThread = std::this_thread::get_id();
    inside = valve.EnqueueEx(7);
  });
  while (!q->entered.load()) std::this_thread::yield();
  // Returns while the other thread is still held inside its put, so nothing has been drained yet.
  valve.CloseValve();
  {
    std::lock_guard<std::mutex> g(unfinished.lock);
    EXPECT_TRUE(unfinished.values.empty());
  }
  // Rejected without reaching the queue; a put that got there would spin on hold, which this same
  // thread clears only afterwards.
  EXPECT_EQ(valve.EnqueueEx(8), ValveEnqueueResult::Rejected);
  q->hold.store(false);
  t.join();
  // This put entered before the close, so it still counts as Ok: it stores 7 and, as the last one
  // out, drains it on its own thread.
  EXPECT_EQ(inside, ValveEnqueueResult::Ok);
  EXPECT_EQ(unfinished.values, std::vector<int>{7});
  ASSERT_EQ(unfinished.threads.size(), 1u);
  EXPECT_EQ(unfinished.threads[0], insideThread);
  EXPECT_EQ(rejected.values, std::vector<int>{8});
}

// A failure between the gate's enter and exit must not leave a holder that
// keeps the close from ever draining.
TEST(ConcurrentQueueValveTest, ThrowingCollectionStillLetsTheValveDrain) {
  Sink unfinished;
  ConcurrentQueueValve<int> valve(std::make_unique<GatedQueue>(), unfinished.Processor());
  ASSERT_TRUE(valve.Put(1));
  // The value -1 was never stored, so it is missing from the drain, while 1 and 2 on either side
  // of the failure both arrive.
  EXPECT_THROW(valve.Put(-1), std::runtime_error);
  ASSERT_TRUE(valve.Put(2));
  valve.CloseValve();
  EXPECT_EQ(unfinished.values, (std::vector<int>{1, 2}));
}

TEST(ConcurrentQueueValveTest, ThrowingUnfinishedProcessorDoesNotStopTheDrain) {
  WtfCounter wtf;
  std::vector<int> got;
  ConcurrentQueueValve<int> valve(std::make_unique<TinyConcurrentQueue<int>>(), [&](int v) {
    got.push_back(v);
    if (v == 2) throw std::runtime_error("cannot release 2");
  });
  for (int i = 1; i <= 4; ++i) valve.Put(i);
  EXPECT_NO_THROW(valve.CloseValve());
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4}));
  // The exception does not leave CloseValve but is reported exactly once, and 3 and 4 are still
  // delivered after it.
  ASSERT_EQ(wtf.Count(), 1u);
  EXPECT_EQ(wtf.What()[0], "cannot release 2");
}

TEST(ConcurrentQueueValveTest, ThrowingRejectedProcessorPassesOn) {
  ConcurrentQueueValve<int> valve(std::make_unique<TinyConcurrentQueue<int>>(), [](int) {},
                                  [](int) { throw std::logic_error("rejected"); });
  valve.CloseValve();
  // Unlike in the drain, an exception from the rejected processor reaches the caller of Put, and
  // the valve stays closed.
  EXPECT_THROW(valve.Put(1), std::logic_error);
  EXPECT_TRUE(valve.IsClosed());
}

TEST(SingleReaderWriterConcurrentQueueValveTest, WriterReaderAndClose) {
  std::vector<int> unfinished;
  Shared::SingleReaderWriterConcurrentQueueValve<int> valve(
      std::make_unique<Shared::SingleReaderWriterConcurrentQueue<int>>(4),
      [&](int v) { unfinished.push_back(v); });
  for (int i = 0; i < 10; ++i) valve.Put(i);
  int v = 0;
  ASSERT_TRUE(valve.TryPop(v));
  EXPECT_EQ(v, 0);
  valve.CloseValve();
  // One value was read and the other nine are drained in the order they were put, which also shows
  // that no put was refused.
  EXPECT_EQ(unfinished, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Producers and consumers run while one thread closes: every value offered is
// taken by a consumer, drained or rejected, exactly once.
template <class MakeCollection>
void StressClose(MakeCollection make, bool retryOverflow) {
  constexpr int PRODUCERS = 3, CONSUMERS = 3, PER_PRODUCER = 20000;
  // One counter per value: v = p * 20000 + i is unique across producers and runs from 0 to 59999.
  std::vector<std::atomic<uint8_t>> seen(size_t(PRODUCERS) * PER_PRODUCER);
  std::atomic<int> duplicates{0}, consumed{0}, drained{0}, rejected{0};
  auto mark = [&](int v) {
    if (seen[size_t(v)].fetch_add(1) != 0) duplicates.fetch_add(1);
  };
  ConcurrentUnorderedCollectionValve<int> valve(
      make(), [&](int v) { mark(v), drained.fetch_add(1); }, [&](int v) { mark(v), rejected.fetch_add(1); });
  std::atomic<int> producersDone{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < PRODUCERS; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < PER_PRODUCER; ++i) {
        const int v = p * PER_PRODUCER + i;
        // A false result means that the value is still here. A bounded queue must therefore retry,
        // or the final sum would fall short.
        while (!valve.Put(v)) {
          if (!retryOverflow) break;
          std::this_thread::yield();
        }
        // Producer 0 closes the valve after its own value 10000, so its remaining 9999 puts are
        // certain to be rejected; the check that rejected is above zero relies on this.
        if (p == 0 && i == PER_PRODUCER / 2) valve.CloseValve();
      }
      producersDone.fetch_add(1);
    });
  }
  for (int c = 0; c < CONSUMERS; ++c) {
    threads.emplace_back([&] {
      int v = 0;
      // Consumers go on until the producers are done and the valve is closed, so a queue that is
      // empty for a moment does not end them.
      while (producersDone.load() < PRODUCERS || !valve.IsClosed()) {
        if (valve.TryPop(v)) {
          mark(v);
          consumed.fetch_add(1);
        } else {
          std::this_thread::yield();
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(duplicates.load(), 0);
  // The three ways out must add up to 60000; together with no duplicates this means that no value
  // was lost.
  EXPECT_EQ(consumed.load() + drained.load() + rejected.load(), PRODUCERS * PER_PRODUCER);
  EXPECT_GT(rejected.load(), 0);
  int v = 0;
  EXPECT_FALSE(valve.TryPop(v));
}

TEST(ConcurrentQueueValveTest, StressCloseOverTinyQueue) {
  StressClose([] { return std::make_unique<TinyConcurrentQueue<int>>(); }, false);
}
TEST(ConcurrentQueueValveTest, StressCloseOverLimitedQueue) {
  StressClose([] { return std::make_unique<LimitedConcurrentQueue<int>>(64); }, true);
}
TEST(ConcurrentUnorderedCollectionValveTest, StressCloseOverSegmentedCollection) {
  // The stress test checks no order, so it also suits a collection that promises none.
  StressClose([] { return std::make_unique<Shared::QueueBasedConcurrentUnorderedCollection<int>>(16); }, false);
}

}  // namespace

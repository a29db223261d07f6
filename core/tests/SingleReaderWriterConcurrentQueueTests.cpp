#include "core/concurrent/SingleReaderWriterConcurrentQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "core/tests/ConcurrentQueueStress.h"
#include "core/tests/ThrowingValue.h"

namespace {

using Shared::SingleReaderWriterConcurrentQueue;

TEST(SingleReaderWriterConcurrentQueueTest, FifoOnOneThread) {
  SingleReaderWriterConcurrentQueue<std::string> q(2);
  std::string v = "x";
  EXPECT_FALSE(q.TryPop(v));
  EXPECT_EQ(v, "");
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(q.Put(std::to_string(i)));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(q.TryPop(v));
    EXPECT_EQ(v, std::to_string(i));
  }
  for (int i = 10; i < 15; ++i) EXPECT_TRUE(q.Put(std::to_string(i)));
  for (int i = 5; i < 15; ++i) {
    ASSERT_TRUE(q.TryPop(v));
    EXPECT_EQ(v, std::to_string(i));
  }
  EXPECT_FALSE(q.TryPop(v));
}

TEST(SingleReaderWriterConcurrentQueueTest, WriterAndReaderKeepOrder) {
  SingleReaderWriterConcurrentQueue<int> q(10);
  constexpr int kCount = 100000;
  std::thread writer([&] {
    for (int i = 1; i <= kCount; ++i) q.Put(i);
  });
  int expected = 1, wrong = 0, v = 0;
  while (expected <= kCount) {
    if (!q.TryPop(v)) {
      std::this_thread::yield();
      continue;
    }
    if (v != expected) ++wrong;
    expected = v + 1;
  }
  writer.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(q.TryPop(v));
}

TEST(SingleReaderWriterConcurrentQueueTest, HarnessOneWriterOneReader) {
  SingleReaderWriterConcurrentQueue<uint64_t> q(16);
  ConcurrentQueueStress::Run({1, 1, 100000, true}, [&](uint64_t v) { return q.Put(v); },
                             [&](uint64_t& v) { return q.TryPop(v); });
}

// A failing Put must give the writer's queue back, or the reader's next swap
// would wait for it forever.
TEST(SingleReaderWriterConcurrentQueueTest, FailedPutGivesTheQueueBack) {
  SingleReaderWriterConcurrentQueue<ThrowingValue> q(4);
  ASSERT_TRUE(q.Put(ThrowingValue(1)));
  EXPECT_THROW(q.Put(ThrowingValue(-1)), std::runtime_error);
  ASSERT_TRUE(q.Put(ThrowingValue(2)));
  ThrowingValue v;
  ASSERT_TRUE(q.TryPop(v));
  EXPECT_EQ(v.v, 1);
  ASSERT_TRUE(q.TryPop(v));
  EXPECT_EQ(v.v, 2);
  EXPECT_FALSE(q.TryPop(v));
}

}  // namespace

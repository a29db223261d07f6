#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/tests/ConcurrentQueueStress.h"

namespace {

// A clock that moves one second each time it is asked.
struct SteppingClock {
  std::atomic<int64_t> calls{0};
  std::chrono::steady_clock::time_point Now() {
    return std::chrono::steady_clock::time_point(std::chrono::seconds(calls.fetch_add(1)));
  }
};

// The failures `run` reports, from any thread.
template <class F>
std::vector<std::string> FailuresOf(F&& run) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    run();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

}  // namespace

// A queue that loses what is put, or refuses every put, would keep the
// harness waiting forever: it stops at the deadline with one failure.
TEST(ConcurrentQueueStressTest, AStuckRunStopsAtItsDeadline) {
  for (const bool refusesPuts : {false, true}) {
    SteppingClock clock;
    ConcurrentQueueStress::Options o;
    o.perProducer = 1000;
    o.deadline = std::chrono::seconds(20);
    o.now = [&] { return clock.Now(); };
    std::atomic<uint64_t> puts{0};
    const auto failures = FailuresOf([&] {
      ConcurrentQueueStress::Run(
          o,
          [&](uint64_t) {
            puts.fetch_add(1);
            return !refusesPuts;
          },
          [](uint64_t&) { return false; });
    });
    ASSERT_EQ(failures.size(), 1u) << refusesPuts;
    EXPECT_THAT(failures[0], ::testing::HasSubstr("did not finish within 20000 ms: 0 of 2000 values taken"));
    EXPECT_GE(clock.calls.load(), 20);
  }
}

// A working queue finishes long before its deadline, with no failure.
TEST(ConcurrentQueueStressTest, AWorkingQueuePasses) {
  std::mutex lock;
  std::deque<uint64_t> queue;
  ConcurrentQueueStress::Options o;
  o.perProducer = 2000;
  const auto failures = FailuresOf([&] {
    ConcurrentQueueStress::Run(
        o,
        [&](uint64_t v) {
          std::lock_guard<std::mutex> guard(lock);
          queue.push_back(v);
          return true;
        },
        [&](uint64_t& v) {
          std::lock_guard<std::mutex> guard(lock);
          if (queue.empty()) return false;
          v = queue.front();
          queue.pop_front();
          return true;
        });
  });
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

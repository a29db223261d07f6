#pragma once

// Stress harness for the concurrent queues: producers put tagged values,
// consumers take them until every value is out; then every value must have
// been taken exactly once and, for a FIFO, each consumer must have seen each
// producer's values in the order that producer put them. A run that does
// not end by its deadline (a value lost or a queue stuck) stops with a
// failure instead of hanging until the test runner's time-out.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace ConcurrentQueueStress {

inline uint64_t Tag(uint32_t producer, uint32_t seq) { return (uint64_t(producer) << 32) | seq; }
inline uint32_t ProducerOf(uint64_t v) { return uint32_t(v >> 32); }
inline uint32_t SeqOf(uint64_t v) { return uint32_t(v); }

struct Options {
  int producers = 2;
  int consumers = 2;
  uint32_t perProducer = 50000;
  bool fifo = true;
  // Far beyond what a run takes, even under the sanitizers.
  std::chrono::milliseconds deadline{120000};
  // The clock of the deadline, asked only while a thread waits for the queue.
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// `put(v)` may refuse (a full bounded queue): the producer retries at once.
// `pop(v)` returns false when nothing could be taken.
inline void Run(const Options& o, const std::function<bool(uint64_t)>& put,
                const std::function<bool(uint64_t&)>& pop) {
  const uint64_t total = uint64_t(o.producers) * o.perProducer;
  std::atomic<uint64_t> taken{0};
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::vector<uint64_t>> got(size_t(o.consumers));
  std::vector<int> orderErrors(size_t(o.consumers), 0);
  std::vector<std::thread> threads;
  const auto end = o.now() + o.deadline;
  std::atomic<bool> expired{false};
  // True once the deadline passed, for every thread.
  auto late = [&] {
    if (expired.load(std::memory_order_relaxed)) return true;
    if (o.now() < end) return false;
    expired.store(true, std::memory_order_relaxed);
    return true;
  };

  auto start = [&] {
    ready.fetch_add(1);
    while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
  };
  for (int p = 0; p < o.producers; ++p) {
    threads.emplace_back([&, p] {
      start();
      for (uint32_t s = 1; s <= o.perProducer; ++s) {
        while (!put(Tag(uint32_t(p), s))) {
          if (late()) return;
          std::this_thread::yield();
        }
      }
    });
  }
  for (int c = 0; c < o.consumers; ++c) {
    threads.emplace_back([&, c] {
      start();
      std::vector<uint32_t> last(size_t(o.producers), 0);
      std::vector<uint64_t>& mine = got[size_t(c)];
      mine.reserve(size_t(total / uint64_t(o.consumers) + 1024));
      uint64_t v = 0;
      while (taken.load(std::memory_order_relaxed) < total) {
        if (!pop(v)) {
          if (late()) return;
          std::this_thread::yield();
          continue;
        }
        taken.fetch_add(1, std::memory_order_relaxed);
        mine.push_back(v);
        const uint32_t p = ProducerOf(v);
        if (p < uint32_t(o.producers)) {
          if (o.fifo && SeqOf(v) <= last[p]) ++orderErrors[size_t(c)];
          last[p] = SeqOf(v);
        }
      }
    });
  }
  while (ready.load() < o.producers + o.consumers) std::this_thread::yield();
  go.store(true, std::memory_order_release);
  for (auto& t : threads) t.join();
  if (expired.load()) {
    ADD_FAILURE() << "the stress run did not finish within " << o.deadline.count() << " ms: "
                  << taken.load() << " of " << total << " values taken";
    return;
  }

  std::vector<std::vector<uint8_t>> seen(size_t(o.producers), std::vector<uint8_t>(o.perProducer + 1, 0));
  uint64_t duplicates = 0, foreign = 0, count = 0;
  for (const auto& list : got) {
    for (uint64_t v : list) {
      ++count;
      const uint32_t p = ProducerOf(v), s = SeqOf(v);
      if (p >= uint32_t(o.producers) || s == 0 || s > o.perProducer) {
        ++foreign;
        continue;
      }
      if (seen[p][s]++ != 0) ++duplicates;
    }
  }
  uint64_t missing = 0;
  for (const auto& per : seen) {
    for (size_t s = 1; s < per.size(); ++s) missing += per[s] == 0 ? 1 : 0;
  }
  int order = 0;
  for (int e : orderErrors) order += e;
  EXPECT_EQ(count, total);
  EXPECT_EQ(duplicates, 0u);
  EXPECT_EQ(foreign, 0u);
  EXPECT_EQ(missing, 0u);
  EXPECT_EQ(order, 0);
  uint64_t rest = 0;
  EXPECT_FALSE(pop(rest)) << "value left after the drain: " << rest;
}

}  // namespace ConcurrentQueueStress

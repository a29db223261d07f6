// The concurrent queues side by side with their peers in their fastest
// forms: the tiny queue against moodycamel::ConcurrentQueue with producer and
// consumer tokens, the limited queue against boost::lockfree::queue over a
// fixed array of the same capacity, at 1 producer/1 consumer and 4/4; the
// single-reader/single-writer queue against boost::lockfree::spsc_queue of
// the same capacity. Every iteration checks that each value arrived once. Each
// iteration moves a fixed number of values from the producers to the
// consumers; the table at the end gives each queue's time per value as a
// ratio to its peer's (below 1 is faster than the peer).

#include <benchmark/benchmark.h>
#include <concurrentqueue.h>

#include <atomic>
#include <boost/lockfree/queue.hpp>
#include <boost/lockfree/spsc_queue.hpp>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/concurrent/LimitedConcurrentQueue.h"
#include "core/concurrent/SingleReaderWriterConcurrentQueue.h"
#include "core/concurrent/TinyConcurrentQueue.h"

namespace {

constexpr uint64_t VALUES_PER_ITERATION = 1 << 18;
constexpr int32_t RING_CAPACITY = 2000;  // what the transports use
// Both single-reader queues start with room for this many values (ours grows
// past it, boost's refuses).
constexpr int32_t SPSC_CAPACITY = 1 << 16;

// Uniform access to every queue under test: each producer and consumer
// thread holds a handle of its own, which is where moodycamel keeps its
// tokens (its fastest form).
template <class Q>
struct Adapter;

template <class Q>
struct PlainAdapter {
  struct Producer {
    explicit Producer(Q& queue) : q(queue) {}
    bool Put(uint64_t v) { return q.Put(v); }
    Q& q;
  };
  struct Consumer {
    explicit Consumer(Q& queue) : q(queue) {}
    bool Pop(uint64_t& v) { return q.TryPop(v); }
    Q& q;
  };
};

using Tiny = Shared::TinyConcurrentQueue<uint64_t>;
using Limited = Shared::LimitedConcurrentQueue<uint64_t>;
using Srsw = Shared::SingleReaderWriterConcurrentQueue<uint64_t>;

template <>
struct Adapter<Tiny> : PlainAdapter<Tiny> {
  static std::unique_ptr<Tiny> Make() { return std::make_unique<Tiny>(); }
};
template <>
struct Adapter<Limited> : PlainAdapter<Limited> {
  static std::unique_ptr<Limited> Make() { return std::make_unique<Limited>(RING_CAPACITY); }
};
template <>
struct Adapter<Srsw> : PlainAdapter<Srsw> {
  static std::unique_ptr<Srsw> Make() { return std::make_unique<Srsw>(SPSC_CAPACITY); }
};

// moodycamel's unbounded queue with a producer token per producer and a
// consumer token per consumer.
using Moody = moodycamel::ConcurrentQueue<uint64_t>;
template <>
struct Adapter<Moody> {
  static std::unique_ptr<Moody> Make() { return std::make_unique<Moody>(); }
  struct Producer {
    explicit Producer(Moody& queue) : q(queue), token(queue) {}
    bool Put(uint64_t v) { return q.enqueue(token, v); }
    Moody& q;
    moodycamel::ProducerToken token;
  };
  struct Consumer {
    explicit Consumer(Moody& queue) : q(queue), token(queue) {}
    bool Pop(uint64_t& v) { return q.try_dequeue(token, v); }
    Moody& q;
    moodycamel::ConsumerToken token;
  };
};

// The bounded multi-producer peer of the limited queue: boost's lock-free
// queue over a fixed array of the same capacity, refusing when full.
using BoostBounded = boost::lockfree::queue<uint64_t, boost::lockfree::capacity<RING_CAPACITY>>;
template <>
struct Adapter<BoostBounded> {
  static std::unique_ptr<BoostBounded> Make() { return std::make_unique<BoostBounded>(); }
  struct Producer {
    explicit Producer(BoostBounded& queue) : q(queue) {}
    bool Put(uint64_t v) { return q.bounded_push(v); }
    BoostBounded& q;
  };
  struct Consumer {
    explicit Consumer(BoostBounded& queue) : q(queue) {}
    bool Pop(uint64_t& v) { return q.pop(v); }
    BoostBounded& q;
  };
};

using Spsc = boost::lockfree::spsc_queue<uint64_t, boost::lockfree::capacity<SPSC_CAPACITY>>;
template <>
struct Adapter<Spsc> {
  static std::unique_ptr<Spsc> Make() { return std::make_unique<Spsc>(); }
  struct Producer {
    explicit Producer(Spsc& queue) : q(queue) {}
    bool Put(uint64_t v) { return q.push(v); }
    Spsc& q;
  };
  struct Consumer {
    explicit Consumer(Spsc& queue) : q(queue) {}
    bool Pop(uint64_t& v) { return q.pop(v); }
    Spsc& q;
  };
};

// Moves VALUES_PER_ITERATION values from `producers` threads to `consumers`
// threads. The threads and their handles (moodycamel's tokens) are made once,
// before the timed loop, as a program with long-lived workers would; every
// iteration is one round that the main thread starts and waits out.
// Consumers count locally and publish their count only when they find the
// queue empty or every 1024 values, so the harness adds no shared write per
// value. Between rounds every thread sleeps on an atomic wait; within a
// round a consumer that finds the queue empty and a producer that finds it
// full yield, the same on both sides, so that more threads than free cores
// measure the queue rather than the scheduler. Shared machines vary between
// processes: bench.sh runs this benchmark in several processes and reports
// the median of each pair's ratios beside the extremes.
template <class Q>
void Transfer(benchmark::State& state, int producers, int consumers) {
  using A = Adapter<Q>;
  auto q = A::Make();
  const uint64_t perProducer = VALUES_PER_ITERATION / uint64_t(producers);
  const uint64_t total = perProducer * uint64_t(producers);
  // Every value 1..total goes through exactly once.
  const uint64_t expected = total * (total + 1) / 2;
  const int workers = producers + consumers;
  // The round the workers are to run (0: none yet, -1: stop) and how many
  // workers have finished it.
  std::atomic<int64_t> round{0};
  std::atomic<int> done{0};
  std::atomic<int> ready{0};
  std::atomic<uint64_t> consumed{0};
  std::atomic<uint64_t> sum{0};
  // Waits for the round after `last`, asleep; false when told to stop.
  // Nobody spins between rounds, so idle threads leave the cores to the
  // ones at work even when there are fewer cores than threads.
  auto next = [&](int64_t last) {
    for (;;) {
      const int64_t r = round.load(std::memory_order_acquire);
      if (r < 0) return false;
      if (r != last) return true;
      round.wait(r, std::memory_order_acquire);
    }
  };
  auto finished = [&] {
    done.fetch_add(1, std::memory_order_acq_rel);
    done.notify_all();
  };
  std::vector<std::thread> threads;
  threads.reserve(size_t(workers));
  for (int p = 0; p < producers; ++p) {
    threads.emplace_back([&, p] {
      typename A::Producer producer(*q);
      ready.fetch_add(1);
      const uint64_t base = uint64_t(p) * perProducer;
      for (int64_t r = 0; next(r); ++r) {
        for (uint64_t i = 1; i <= perProducer; ++i) {
          // A full bounded queue: let a consumer run.
          while (!producer.Put(base + i)) std::this_thread::yield();
        }
        finished();
      }
    });
  }
  for (int c = 0; c < consumers; ++c) {
    threads.emplace_back([&] {
      typename A::Consumer consumer(*q);
      ready.fetch_add(1);
      for (int64_t r = 0; next(r); ++r) {
        uint64_t local = 0, localSum = 0, v = 0;
        for (;;) {
          if (consumer.Pop(v)) {
            localSum += v;
            if (++local < 1024) continue;
          }
          if (local != 0) {
            consumed.fetch_add(local, std::memory_order_relaxed);
            local = 0;
          }
          if (consumed.load(std::memory_order_relaxed) >= total) break;
          // The queue was empty: let a producer run.
          std::this_thread::yield();
        }
        sum.fetch_add(localSum, std::memory_order_relaxed);
        finished();
      }
    });
  }
  while (ready.load() < workers) std::this_thread::yield();
  uint64_t checksum = 0;
  int64_t rounds = 0;
  {
    BenchSupport::AllocationCount allocations(state, double(total));
    for (auto _ : state) {
      consumed.store(0, std::memory_order_relaxed);
      sum.store(0, std::memory_order_relaxed);
      done.store(0, std::memory_order_relaxed);
      round.store(++rounds, std::memory_order_release);
      round.notify_all();
      for (int d = done.load(std::memory_order_acquire); d < workers; d = done.load(std::memory_order_acquire)) {
        done.wait(d, std::memory_order_acquire);
      }
      if (!BenchSupport::Check(state, sum.load() == expected, "values lost or duplicated")) break;
      checksum += sum.load();
    }
  }
  round.store(-1, std::memory_order_release);
  round.notify_all();
  for (auto& t : threads) t.join();
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(int64_t(state.iterations() * total));
}

#define QUEUE_BENCH(name, type, p, c)                                                \
  void name(benchmark::State& state) { Transfer<type>(state, p, c); }                \
  BENCHMARK(name)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

QUEUE_BENCH(TinyConcurrentQueue_1P1C, Tiny, 1, 1)
QUEUE_BENCH(Moodycamel_1P1C, Moody, 1, 1)
QUEUE_BENCH(TinyConcurrentQueue_4P4C, Tiny, 4, 4)
QUEUE_BENCH(Moodycamel_4P4C, Moody, 4, 4)
QUEUE_BENCH(LimitedConcurrentQueue_1P1C, Limited, 1, 1)
QUEUE_BENCH(BoostBoundedQueue_1P1C, BoostBounded, 1, 1)
QUEUE_BENCH(LimitedConcurrentQueue_4P4C, Limited, 4, 4)
QUEUE_BENCH(BoostBoundedQueue_4P4C, BoostBounded, 4, 4)
QUEUE_BENCH(SingleReaderWriterConcurrentQueue_1P1C, Srsw, 1, 1)
QUEUE_BENCH(BoostSpscQueue_1P1C, Spsc, 1, 1)

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Concurrent queues against moodycamel and boost",
                                     {
      {"TinyConcurrentQueue_1P1C", "Moodycamel_1P1C", 1.0},
      {"TinyConcurrentQueue_4P4C", "Moodycamel_4P4C", 1.5},
      {"LimitedConcurrentQueue_1P1C", "BoostBoundedQueue_1P1C", 1.0},
      {"LimitedConcurrentQueue_4P4C", "BoostBoundedQueue_4P4C", 1.5},
      {"SingleReaderWriterConcurrentQueue_1P1C", "BoostSpscQueue_1P1C"},
                                     });
}

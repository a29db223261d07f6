// The concurrent queues side by side with their peers: the lock-free queues
// against moodycamel::ConcurrentQueue at 1 producer/1 consumer and 4/4, the
// single-reader/single-writer queue against boost::lockfree::spsc_queue. Each
// iteration moves a fixed number of values from the producers to the
// consumers; the table at the end gives each queue's time per value as a
// ratio to its peer's (below 1 is faster than the peer).

#include <benchmark/benchmark.h>
#include <concurrentqueue.h>

#include <atomic>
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

constexpr uint64_t kValuesPerIteration = 1 << 18;
constexpr int32_t kRingCapacity = 2000;  // what the transports use

// Uniform access to every queue under test.
template <class Q>
struct Adapter;

template <>
struct Adapter<Shared::TinyConcurrentQueue<uint64_t>> {
  static std::unique_ptr<Shared::TinyConcurrentQueue<uint64_t>> Make() {
    return std::make_unique<Shared::TinyConcurrentQueue<uint64_t>>();
  }
  static bool Put(Shared::TinyConcurrentQueue<uint64_t>& q, uint64_t v) { return q.Put(v); }
  static bool Pop(Shared::TinyConcurrentQueue<uint64_t>& q, uint64_t& v) { return q.TryPop(v); }
};

template <>
struct Adapter<Shared::LimitedConcurrentQueue<uint64_t>> {
  static std::unique_ptr<Shared::LimitedConcurrentQueue<uint64_t>> Make() {
    return std::make_unique<Shared::LimitedConcurrentQueue<uint64_t>>(kRingCapacity);
  }
  static bool Put(Shared::LimitedConcurrentQueue<uint64_t>& q, uint64_t v) { return q.Put(v); }
  static bool Pop(Shared::LimitedConcurrentQueue<uint64_t>& q, uint64_t& v) { return q.TryPop(v); }
};

template <>
struct Adapter<Shared::SingleReaderWriterConcurrentQueue<uint64_t>> {
  static std::unique_ptr<Shared::SingleReaderWriterConcurrentQueue<uint64_t>> Make() {
    return std::make_unique<Shared::SingleReaderWriterConcurrentQueue<uint64_t>>(100);
  }
  static bool Put(Shared::SingleReaderWriterConcurrentQueue<uint64_t>& q, uint64_t v) { return q.Put(v); }
  static bool Pop(Shared::SingleReaderWriterConcurrentQueue<uint64_t>& q, uint64_t& v) { return q.TryPop(v); }
};

using Moody = moodycamel::ConcurrentQueue<uint64_t>;
template <>
struct Adapter<Moody> {
  static std::unique_ptr<Moody> Make() { return std::make_unique<Moody>(); }
  static bool Put(Moody& q, uint64_t v) { return q.enqueue(v); }
  static bool Pop(Moody& q, uint64_t& v) { return q.try_dequeue(v); }
};

// A bounded moodycamel queue: pre-sized, refusing instead of growing.
struct MoodyBounded {
  Moody q{size_t(kRingCapacity)};
};
template <>
struct Adapter<MoodyBounded> {
  static std::unique_ptr<MoodyBounded> Make() { return std::make_unique<MoodyBounded>(); }
  static bool Put(MoodyBounded& q, uint64_t v) { return q.q.try_enqueue(v); }
  static bool Pop(MoodyBounded& q, uint64_t& v) { return q.q.try_dequeue(v); }
};

using Spsc = boost::lockfree::spsc_queue<uint64_t>;
struct BoostSpsc {
  Spsc q{size_t(1) << 16};
};
template <>
struct Adapter<BoostSpsc> {
  static std::unique_ptr<BoostSpsc> Make() { return std::make_unique<BoostSpsc>(); }
  static bool Put(BoostSpsc& q, uint64_t v) { return q.q.push(v); }
  static bool Pop(BoostSpsc& q, uint64_t& v) { return q.q.pop(v); }
};

// Moves kValuesPerIteration values from `producers` threads to `consumers`
// threads. Consumers count locally and publish their count only when they
// find the queue empty or every 1024 values, so the harness adds no shared
// write per value.
template <class Q>
void Transfer(benchmark::State& state, int producers, int consumers) {
  using A = Adapter<Q>;
  auto q = A::Make();
  const uint64_t perProducer = kValuesPerIteration / uint64_t(producers);
  const uint64_t total = perProducer * uint64_t(producers);
  uint64_t checksum = 0;
  const uint64_t allocationsBefore = BenchSupport::Allocations();
  for (auto _ : state) {
    std::atomic<uint64_t> consumed{0};
    std::atomic<uint64_t> sum{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
      threads.emplace_back([&, p] {
        ready.fetch_add(1);
        while (!go.load(std::memory_order_acquire)) {
        }
        const uint64_t base = uint64_t(p) * perProducer;
        for (uint64_t i = 1; i <= perProducer; ++i) {
          while (!A::Put(*q, base + i)) {
          }
        }
      });
    }
    for (int c = 0; c < consumers; ++c) {
      threads.emplace_back([&] {
        ready.fetch_add(1);
        while (!go.load(std::memory_order_acquire)) {
        }
        uint64_t local = 0, localSum = 0, v = 0;
        for (;;) {
          if (A::Pop(*q, v)) {
            localSum += v;
            if (++local < 1024) continue;
          }
          if (local != 0) {
            consumed.fetch_add(local, std::memory_order_relaxed);
            local = 0;
          }
          if (consumed.load(std::memory_order_relaxed) >= total) break;
        }
        sum.fetch_add(localSum, std::memory_order_relaxed);
      });
    }
    while (ready.load() < producers + consumers) {
    }
    go.store(true, std::memory_order_release);
    for (auto& t : threads) t.join();
    checksum += sum.load();
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(int64_t(state.iterations() * total));
  // Heap allocations per value moved (thread start-up included).
  state.counters["allocs/value"] =
      double(BenchSupport::Allocations() - allocationsBefore) / double(state.iterations() * total);
}

#define QUEUE_BENCH(name, type, p, c)                                                \
  void name(benchmark::State& state) { Transfer<type>(state, p, c); }                \
  BENCHMARK(name)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

using Tiny = Shared::TinyConcurrentQueue<uint64_t>;
using Limited = Shared::LimitedConcurrentQueue<uint64_t>;
using Srsw = Shared::SingleReaderWriterConcurrentQueue<uint64_t>;

QUEUE_BENCH(TinyConcurrentQueue_1P1C, Tiny, 1, 1)
QUEUE_BENCH(Moodycamel_1P1C, Moody, 1, 1)
QUEUE_BENCH(TinyConcurrentQueue_4P4C, Tiny, 4, 4)
QUEUE_BENCH(Moodycamel_4P4C, Moody, 4, 4)
QUEUE_BENCH(LimitedConcurrentQueue_1P1C, Limited, 1, 1)
QUEUE_BENCH(MoodycamelBounded_1P1C, MoodyBounded, 1, 1)
QUEUE_BENCH(LimitedConcurrentQueue_4P4C, Limited, 4, 4)
QUEUE_BENCH(MoodycamelBounded_4P4C, MoodyBounded, 4, 4)
QUEUE_BENCH(SingleReaderWriterConcurrentQueue_1P1C, Srsw, 1, 1)
QUEUE_BENCH(BoostSpscQueue_1P1C, BoostSpsc, 1, 1)

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Concurrent queues against moodycamel and boost",
                                     {
      {"TinyConcurrentQueue_1P1C", "Moodycamel_1P1C"},
      {"TinyConcurrentQueue_4P4C", "Moodycamel_4P4C"},
      {"LimitedConcurrentQueue_1P1C", "MoodycamelBounded_1P1C"},
      {"LimitedConcurrentQueue_4P4C", "MoodycamelBounded_4P4C"},
      {"SingleReaderWriterConcurrentQueue_1P1C", "BoostSpscQueue_1P1C"},
                                     });
}

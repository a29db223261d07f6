// The ring deque against std::deque and the priority queue against
// std::priority_queue, side by side; the ratio of each pair is printed at the
// end (ours / theirs, below 1 means faster). Before timing, both sides of a
// pair run the case's operations on the same inputs and must give the same
// values in the same order.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/collections/CycleQueue.h"
#include "core/collections/PriorityQueue.h"

// Hot loops of both sides start on a 32-byte boundary, so that a comparison
// measures the code rather than where the linker happened to place a loop
// (on some cores a loop straddling a fetch window runs at half speed).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("align-loops=32")
#endif

namespace {

using Shared::CycleQueue;
using Shared::PriorityQueue;

void CountAllocations(benchmark::State& state, uint64_t before) {
  state.counters["allocs/iter"] = benchmark::Counter(double(BenchSupport::Allocations() - before),
                                                     benchmark::Counter::kAvgIterations);
}

std::vector<int32_t> RandomKeys(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int32_t> keys(n);
  for (auto& k : keys) k = int32_t(random() % 1000000);
  return keys;
}

// --- Agreement ----------------------------------------------------------------

struct KeyGreater {
  bool operator()(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) const {
    return a.first > b.first;
  }
};
using StdPriorityQueue = std::priority_queue<std::pair<int32_t, int32_t>, std::vector<std::pair<int32_t, int32_t>>,
                                             KeyGreater>;

// Both deques through the operations of every ring deque case at size n:
// puts and pops in steady state, puts at both ends, a fill and drain from
// empty, and indexed and reverse walks over a wrapped queue. Every value
// each side gives is recorded; the records must be equal.
bool DequesAgree(int32_t n) {
  std::vector<int64_t> ours, theirs;
  {
    CycleQueue<int32_t> q(n, true);
    int32_t v = 0;
    for (int32_t i = 0; i < n; ++i) q.Put(i);
    for (int32_t i = 0; i < 3 * n / 2 + 7; ++i) {
      q.Put(i);
      if (q.TryPop(v)) ours.push_back(v);
    }
    for (int32_t i = 0; i < n; ++i) {
      q.Put(i);
      q.EnqueueToHead(-i);
    }
    ours.push_back(q.Count());
    for (int32_t i = 0; i < q.Count(); ++i) ours.push_back(q[i]);
    for (int32_t x : q.Enumerate(Shared::QueueEnumerationOrder::TailToHead)) ours.push_back(x);
    while (q.TryPop(v)) ours.push_back(v);
    ours.push_back(q.Count());
  }
  {
    std::deque<int32_t> q;
    for (int32_t i = 0; i < n; ++i) q.push_back(i);
    for (int32_t i = 0; i < 3 * n / 2 + 7; ++i) {
      q.push_back(i);
      theirs.push_back(q.front());
      q.pop_front();
    }
    for (int32_t i = 0; i < n; ++i) {
      q.push_back(i);
      q.push_front(-i);
    }
    theirs.push_back(int64_t(q.size()));
    for (size_t i = 0; i < q.size(); ++i) theirs.push_back(q[i]);
    for (auto it = q.rbegin(); it != q.rend(); ++it) theirs.push_back(*it);
    while (!q.empty()) {
      theirs.push_back(q.front());
      q.pop_front();
    }
    theirs.push_back(int64_t(q.size()));
  }
  return ours == theirs;
}

// Both priority queues on the keys of a case: all pushed then all popped,
// then a steady state of one push and one pop. Entries of equal keys may come
// out in either order, so the records are the keys of what each pops.
bool PriorityQueuesAgree(size_t n, uint32_t seed) {
  const std::vector<int32_t> keys = RandomKeys(n + 4096, seed);
  std::vector<int32_t> ours, theirs;
  {
    PriorityQueue<int32_t, int32_t> q;
    for (size_t i = 0; i < n; ++i) q.Enqueue(keys[i], int32_t(i));
    while (q.Count() > 0) ours.push_back(keys[size_t(q.Dequeue())]);
    for (size_t i = 0; i < n; ++i) q.Enqueue(keys[i], int32_t(i));
    for (size_t i = 0; i < 4096; ++i) {
      q.Enqueue(keys[n + i], int32_t(n + i));
      ours.push_back(keys[size_t(q.Dequeue())]);
    }
  }
  {
    StdPriorityQueue q;
    for (size_t i = 0; i < n; ++i) q.emplace(keys[i], int32_t(i));
    while (!q.empty()) {
      theirs.push_back(keys[size_t(q.top().second)]);
      q.pop();
    }
    for (size_t i = 0; i < n; ++i) q.emplace(keys[i], int32_t(i));
    for (size_t i = 0; i < 4096; ++i) {
      q.emplace(keys[n + i], int32_t(n + i));
      theirs.push_back(keys[size_t(q.top().second)]);
      q.pop();
    }
  }
  return ours == theirs;
}

bool CheckDeques(benchmark::State& state) {
  return BenchSupport::Check(state, DequesAgree(int32_t(state.range(0))), "deque values differ");
}
bool CheckPriorityQueues(benchmark::State& state, uint32_t seed) {
  return BenchSupport::Check(state, PriorityQueuesAgree(size_t(state.range(0)), seed), "popped keys differ");
}

// Fills an empty queue with n elements whose storage has wrapped: half of n
// put and popped first.
void Wrap(CycleQueue<int32_t>& q, int32_t n) {
  int32_t v = 0;
  for (int32_t i = 0; i < n / 2; ++i) {
    q.Put(i);
    q.TryPop(v);
  }
  for (int32_t i = 0; i < n; ++i) q.Put(i);
}
void Wrap(std::deque<int32_t>& q, int32_t n) {
  for (int32_t i = 0; i < n / 2; ++i) {
    q.push_back(i);
    q.pop_front();
  }
  for (int32_t i = 0; i < n; ++i) q.push_back(i);
}

// --- Ring deque -------------------------------------------------------------

// Steady FIFO: a warm queue of n elements, one put and one pop per step.
void BM_CycleQueue_Fifo(benchmark::State& state) {
  if (!CheckDeques(state)) return;
  const int32_t n = int32_t(state.range(0));
  CycleQueue<int32_t> q;
  for (int32_t i = 0; i < n; ++i) q.Put(i);
  int32_t v = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (int32_t i = 0; i < 1024; ++i) {
      q.Put(i);
      q.TryPop(v);
    }
    benchmark::DoNotOptimize(v);
  }
  CountAllocations(state, before);
}
void BM_StdDeque_Fifo(benchmark::State& state) {
  if (!CheckDeques(state)) return;
  const int32_t n = int32_t(state.range(0));
  std::deque<int32_t> q;
  for (int32_t i = 0; i < n; ++i) q.push_back(i);
  int32_t v = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (int32_t i = 0; i < 1024; ++i) {
      q.push_back(i);
      v = q.front();
      q.pop_front();
    }
    benchmark::DoNotOptimize(v);
  }
  CountAllocations(state, before);
}

// Both ends: a block of puts at the tail and at the head, then pops.
void BM_CycleQueue_BothEnds(benchmark::State& state) {
  if (!CheckDeques(state)) return;
  const int32_t n = int32_t(state.range(0));
  CycleQueue<int32_t> q;
  int64_t sum = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) {
      q.Put(i);
      q.EnqueueToHead(-i);
    }
    int32_t v = 0;
    while (q.TryPop(v)) sum += v;
  }
  benchmark::DoNotOptimize(sum);
  CountAllocations(state, before);
}
void BM_StdDeque_BothEnds(benchmark::State& state) {
  if (!CheckDeques(state)) return;
  const int32_t n = int32_t(state.range(0));
  std::deque<int32_t> q;
  int64_t sum = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) {
      q.push_back(i);
      q.push_front(-i);
    }
    while (!q.empty()) {
      sum += q.front();
      q.pop_front();
    }
  }
  benchmark::DoNotOptimize(sum);
  CountAllocations(state, before);
}

// Filling a new container from empty (growth included), then draining it.
void BM_CycleQueue_FillDrain(benchmark::State& state) {
  if (!CheckDeques(state)) return;
  const int32_t n = int32_t(state.range(0));
  int64_t sum = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    CycleQueue<int32_t> q;
    for (int32_t i = 0; i < n; ++i) q.Put(i);
    int32_t v = 0;
    while (q.TryPop(v)) sum += v;
  }
  benchmark::DoNotOptimize(sum);
  CountAllocations(state, before);
}
void BM_StdDeque_FillDrain(benchmark::State& state) {
  if (!CheckDeques(state)) return;
  const int32_t n = int32_t(state.range(0));
  int64_t sum = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    std::deque<int32_t> q;
    for (int32_t i = 0; i < n; ++i) q.push_back(i);
    while (!q.empty()) {
      sum += q.front();
      q.pop_front();
    }
  }
  benchmark::DoNotOptimize(sum);
  CountAllocations(state, before);
}

// Indexed walk over a wrapped queue.
void BM_CycleQueue_IndexedWalk(benchmark::State& state) {
  if (!CheckDeques(state)) return;
  const int32_t n = int32_t(state.range(0));
  CycleQueue<int32_t> q(n, true);
  Wrap(q, n);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t i = 0; i < q.Count(); ++i) sum += q[i];
    benchmark::DoNotOptimize(sum);
  }
  CountAllocations(state, before);
}
void BM_StdDeque_IndexedWalk(benchmark::State& state) {
  if (!CheckDeques(state)) return;
  const int32_t n = int32_t(state.range(0));
  std::deque<int32_t> q;
  Wrap(q, n);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    int64_t sum = 0;
    for (size_t i = 0; i < q.size(); ++i) sum += q[i];
    benchmark::DoNotOptimize(sum);
  }
  CountAllocations(state, before);
}

// Ordered walk (enumerator against iterator).
void BM_CycleQueue_OrderedWalk(benchmark::State& state) {
  if (!CheckDeques(state)) return;
  const int32_t n = int32_t(state.range(0));
  CycleQueue<int32_t> q(n, true);
  Wrap(q, n);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t x : q.Enumerate(Shared::QueueEnumerationOrder::TailToHead)) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  CountAllocations(state, before);
}
void BM_StdDeque_OrderedWalk(benchmark::State& state) {
  if (!CheckDeques(state)) return;
  const int32_t n = int32_t(state.range(0));
  std::deque<int32_t> q;
  Wrap(q, n);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    int64_t sum = 0;
    for (auto it = q.rbegin(); it != q.rend(); ++it) sum += *it;
    benchmark::DoNotOptimize(sum);
  }
  CountAllocations(state, before);
}

// --- Priority queue ---------------------------------------------------------


// n pushes of random keys, then n pops.
void BM_PriorityQueue_PushAllPopAll(benchmark::State& state) {
  if (!CheckPriorityQueues(state, 1)) return;
  const size_t n = size_t(state.range(0));
  const std::vector<int32_t> keys = RandomKeys(n, 1);
  PriorityQueue<int32_t, int32_t> q;
  int64_t sum = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) q.Enqueue(keys[i], int32_t(i));
    while (q.Count() > 0) sum += q.Dequeue();
  }
  benchmark::DoNotOptimize(sum);
  CountAllocations(state, before);
}
void BM_StdPriorityQueue_PushAllPopAll(benchmark::State& state) {
  if (!CheckPriorityQueues(state, 1)) return;
  const size_t n = size_t(state.range(0));
  const std::vector<int32_t> keys = RandomKeys(n, 1);
  std::vector<std::pair<int32_t, int32_t>> storage;
  storage.reserve(n);
  StdPriorityQueue q(KeyGreater(), std::move(storage));
  int64_t sum = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) q.emplace(keys[i], int32_t(i));
    while (!q.empty()) {
      sum += q.top().second;
      q.pop();
    }
  }
  benchmark::DoNotOptimize(sum);
  CountAllocations(state, before);
}

// Steady state of n entries: one push and one pop per step.
void BM_PriorityQueue_Mixed(benchmark::State& state) {
  if (!CheckPriorityQueues(state, 2)) return;
  const size_t n = size_t(state.range(0));
  const std::vector<int32_t> keys = RandomKeys(n + 4096, 2);
  PriorityQueue<int32_t, int32_t> q;
  for (size_t i = 0; i < n; ++i) q.Enqueue(keys[i], int32_t(i));
  int64_t sum = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (size_t i = 0; i < 4096; ++i) {
      q.Enqueue(keys[n + i], int32_t(i));
      sum += q.Dequeue();
    }
  }
  benchmark::DoNotOptimize(sum);
  CountAllocations(state, before);
}
void BM_StdPriorityQueue_Mixed(benchmark::State& state) {
  if (!CheckPriorityQueues(state, 2)) return;
  const size_t n = size_t(state.range(0));
  const std::vector<int32_t> keys = RandomKeys(n + 4096, 2);
  StdPriorityQueue q;
  for (size_t i = 0; i < n; ++i) q.emplace(keys[i], int32_t(i));
  int64_t sum = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (size_t i = 0; i < 4096; ++i) {
      q.emplace(keys[n + i], int32_t(i));
      sum += q.top().second;
      q.pop();
    }
  }
  benchmark::DoNotOptimize(sum);
  CountAllocations(state, before);
}

BENCHMARK(BM_CycleQueue_Fifo)->Arg(64)->Arg(4096);
BENCHMARK(BM_StdDeque_Fifo)->Arg(64)->Arg(4096);
BENCHMARK(BM_CycleQueue_BothEnds)->Arg(64)->Arg(4096);
BENCHMARK(BM_StdDeque_BothEnds)->Arg(64)->Arg(4096);
BENCHMARK(BM_CycleQueue_FillDrain)->Arg(16)->Arg(10000);
BENCHMARK(BM_StdDeque_FillDrain)->Arg(16)->Arg(10000);
BENCHMARK(BM_CycleQueue_IndexedWalk)->Arg(1024)->Arg(65536);
BENCHMARK(BM_StdDeque_IndexedWalk)->Arg(1024)->Arg(65536);
BENCHMARK(BM_CycleQueue_OrderedWalk)->Arg(1024)->Arg(65536);
BENCHMARK(BM_StdDeque_OrderedWalk)->Arg(1024)->Arg(65536);
BENCHMARK(BM_PriorityQueue_PushAllPopAll)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdPriorityQueue_PushAllPopAll)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PriorityQueue_Mixed)->Arg(64)->Arg(10000);
BENCHMARK(BM_StdPriorityQueue_Mixed)->Arg(64)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Ring deque and priority queue against the standard containers",
                                     {
      {"BM_CycleQueue_", "BM_StdDeque_"},
      {"BM_PriorityQueue_", "BM_StdPriorityQueue_"},
                                     });
}

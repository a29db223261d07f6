// The per-thread pools against plain heap allocation of the same objects,
// side by side: ObjectPool<T> (Free and the object's own Release) against
// new/delete of T, Lists<T> against a new std::vector, ValuesPool against a
// new array. allocs/iter counts operator new per operation; the speed-up of
// each pair (ours / theirs, below 1 is faster) is printed at the end.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/pools/Lists.h"
#include "core/pools/ObjectPool.h"
#include "core/pools/ValuesPool.h"

namespace {

using Shared::Collectable;
using Shared::ObjectPool;

void CountAllocations(benchmark::State& state, uint64_t before, int64_t opsPerIteration) {
  state.counters["allocs/op"] = benchmark::Counter(double(BenchSupport::Allocations() - before) / double(opsPerIteration),
                                                   benchmark::Counter::kAvgIterations);
}

// A typical battle message: a few fields and a payload that Collect drops.
class Message final : public Collectable {
 public:
  int32_t mKind = 0;
  int64_t mTarget = 0;
  float mValues[8] = {};
  Message* mNext = nullptr;

 protected:
  void Collect() override {
    mKind = 0;
    mNext = nullptr;
  }
};

constexpr int kBatch = 16;  // objects alive at once in one step

void BM_ObjectPool_AllocateFree(benchmark::State& state) {
  ObjectPool<Message>::Precache(kBatch);
  Message* items[kBatch];
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (auto& item : items) {
      item = ObjectPool<Message>::Allocate();
      item->mKind = 1;
    }
    benchmark::DoNotOptimize(items);
    for (auto& item : items) ObjectPool<Message>::Free(item);
  }
  CountAllocations(state, before, kBatch);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_ObjectPool_AllocateRelease(benchmark::State& state) {
  ObjectPool<Message>::Precache(kBatch);
  Message* items[kBatch];
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (auto& item : items) {
      item = ObjectPool<Message>::Allocate();
      item->mKind = 1;
    }
    benchmark::DoNotOptimize(items);
    for (auto* item : items) item->Release();
  }
  CountAllocations(state, before, kBatch);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_NewDelete_AllocateFree(benchmark::State& state) {
  Message* items[kBatch];
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (auto& item : items) {
      item = new Message();
      item->mKind = 1;
    }
    benchmark::DoNotOptimize(items);
    for (auto* item : items) delete item;
  }
  CountAllocations(state, before, kBatch);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_ObjectPool_Lists(benchmark::State& state) {
  Shared::Lists<int32_t>::Precache(4);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    Shared::List<int32_t>* list = Shared::Lists<int32_t>::Allocate();
    for (int32_t i = 0; i < 32; ++i) list->push_back(i);
    benchmark::DoNotOptimize(list->data());
    Shared::Lists<int32_t>::Free(list);
  }
  CountAllocations(state, before, 1);
}

void BM_NewDelete_Lists(benchmark::State& state) {
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    auto* list = new std::vector<int32_t>();
    for (int32_t i = 0; i < 32; ++i) list->push_back(i);
    benchmark::DoNotOptimize(list->data());
    delete list;
  }
  CountAllocations(state, before, 1);
}

void BM_ObjectPool_ValuesPool(benchmark::State& state) {
  using Shared::ValuesPool;
  auto* warm = ValuesPool<float>::Allocate(24);
  ValuesPool<float>::Free(warm);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    auto* array = ValuesPool<float>::Allocate(24);
    (*array)[3] = 1.0f;
    benchmark::DoNotOptimize(array->data());
    ValuesPool<float>::Free(array);
  }
  CountAllocations(state, before, 1);
}

void BM_NewDelete_ValuesPool(benchmark::State& state) {
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    auto* array = new std::vector<float>(24);
    (*array)[3] = 1.0f;
    benchmark::DoNotOptimize(array->data());
    delete array;
  }
  CountAllocations(state, before, 1);
}

// Repeated, so that the ratios compare the best runs of a busy machine.
BENCHMARK(BM_ObjectPool_AllocateFree)->Repetitions(5);
BENCHMARK(BM_ObjectPool_AllocateRelease)->Repetitions(5);
BENCHMARK(BM_NewDelete_AllocateFree)->Repetitions(5);
BENCHMARK(BM_ObjectPool_Lists)->Repetitions(5);
BENCHMARK(BM_NewDelete_Lists)->Repetitions(5);
BENCHMARK(BM_ObjectPool_ValuesPool)->Repetitions(5);
BENCHMARK(BM_NewDelete_ValuesPool)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Per-thread pools against new/delete",
                                     {
      {"BM_ObjectPool_AllocateFree", "BM_NewDelete_AllocateFree"},
      {"BM_ObjectPool_AllocateRelease", "BM_NewDelete_AllocateFree"},
      {"BM_ObjectPool_Lists", "BM_NewDelete_Lists"},
      {"BM_ObjectPool_ValuesPool", "BM_NewDelete_ValuesPool"},
                                     });
}

// The per-thread pools against what a caller would write without them, side
// by side: ObjectPool<T> (Free and the object's own Release) against
// new/delete of T, a scratch list of Lists<T> against one std::vector
// reused with clear(), ValuesPool against a local std::vector of the same
// length (a pooled array is not cleared: callers write before they read).
// Each pair first checks that both sides hold the same values.
// allocs/op counts heap allocations per operation; the ratio of each pair
// (ours / theirs, below 1 is faster) is printed at the end.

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

namespace BenchPools {
// In a file of its own (bench/PoolChecks.cpp), so that it leaves the code of
// the timed loops here as it is.
bool ValuesAgree();
}  // namespace BenchPools

namespace {

using BenchPools::ValuesAgree;
using Shared::Collectable;
using Shared::ObjectPool;

void CountAllocations(benchmark::State& state, uint64_t before, int64_t opsPerIteration) {
  state.counters["allocs/op"] = benchmark::Counter(double(BenchSupport::Allocations() - before) / double(opsPerIteration),
                                                   benchmark::Counter::kAvgIterations);
}

constexpr int32_t LIST_LENGTH = 32;

// One step of the scratch-list work: fill the list.
template <class V>
int32_t* FillList(V& list) {
  for (int32_t i = 0; i < LIST_LENGTH; ++i) list.push_back(i * 3 + 1);
  return list.data();
}

// Both list sides on the same work must hold the same values.
bool ListsAgree() {
  Shared::List<int32_t>* list = Shared::Lists<int32_t>::Allocate();
  FillList(*list);
  std::vector<int32_t> reused;
  FillList(reused);
  const bool same = std::vector<int32_t>(list->begin(), list->end()) == reused;
  Shared::Lists<int32_t>::Free(list);
  return same;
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

constexpr int BATCH = 16;  // objects alive at once in one step

// A message from the pool, once freed and handed out again, starts as a new
// one does in the fields Collect resets.
bool ObjectsAgree() {
  Message* first = ObjectPool<Message>::Allocate();
  first->mKind = 5;
  first->mNext = first;
  ObjectPool<Message>::Free(first);
  Message* again = ObjectPool<Message>::Allocate();
  Message* fresh = new Message();
  const bool same = again->mKind == fresh->mKind && again->mNext == fresh->mNext;
  ObjectPool<Message>::Free(again);
  delete fresh;
  return same;
}
bool CheckObjects(benchmark::State& state) {
  return BenchSupport::Check(state, ObjectsAgree(), "a reused message differs from a new one");
}


void BM_ObjectPool_AllocateFree(benchmark::State& state) {
  if (!CheckObjects(state)) return;
  ObjectPool<Message>::Precache(BATCH);
  Message* items[BATCH];
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (auto& item : items) {
      item = ObjectPool<Message>::Allocate();
      item->mKind = 1;
    }
    benchmark::DoNotOptimize(items);
    for (auto& item : items) ObjectPool<Message>::Free(item);
  }
  CountAllocations(state, before, BATCH);
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void BM_ObjectPool_AllocateRelease(benchmark::State& state) {
  if (!CheckObjects(state)) return;
  ObjectPool<Message>::Precache(BATCH);
  Message* items[BATCH];
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (auto& item : items) {
      item = ObjectPool<Message>::Allocate();
      item->mKind = 1;
    }
    benchmark::DoNotOptimize(items);
    for (auto* item : items) item->Release();
  }
  CountAllocations(state, before, BATCH);
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void BM_NewDelete_AllocateFree(benchmark::State& state) {
  if (!CheckObjects(state)) return;
  Message* items[BATCH];
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (auto& item : items) {
      item = new Message();
      item->mKind = 1;
    }
    benchmark::DoNotOptimize(items);
    for (auto* item : items) delete item;
  }
  CountAllocations(state, before, BATCH);
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void BM_ObjectPool_Lists(benchmark::State& state) {
  if (!BenchSupport::Check(state, ListsAgree(), "list contents")) return;
  Shared::Lists<int32_t>::Precache(4);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    Shared::List<int32_t>* list = Shared::Lists<int32_t>::Allocate();
    benchmark::DoNotOptimize(FillList(*list));
    Shared::Lists<int32_t>::Free(list);
  }
  CountAllocations(state, before, 1);
}

// The peer: one vector kept by the caller and cleared for each use.
void BM_ReusedVector_Lists(benchmark::State& state) {
  if (!BenchSupport::Check(state, ListsAgree(), "list contents")) return;
  std::vector<int32_t> list;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    list.clear();
    benchmark::DoNotOptimize(FillList(list));
  }
  CountAllocations(state, before, 1);
}

void BM_ObjectPool_ValuesPool(benchmark::State& state) {
  using Shared::ValuesPool;
  if (!BenchSupport::Check(state, ValuesAgree(), "the arrays differ")) return;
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

// The peer: a local vector of the same length.
void BM_LocalVector_ValuesPool(benchmark::State& state) {
  if (!BenchSupport::Check(state, ValuesAgree(), "the arrays differ")) return;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    std::vector<float> array(24);
    array[3] = 1.0f;
    benchmark::DoNotOptimize(array.data());
  }
  CountAllocations(state, before, 1);
}

// Repeated, so that the ratios compare the best runs of a busy machine.
BENCHMARK(BM_ObjectPool_AllocateFree)->Repetitions(5);
BENCHMARK(BM_ObjectPool_AllocateRelease)->Repetitions(5);
BENCHMARK(BM_NewDelete_AllocateFree)->Repetitions(5);
BENCHMARK(BM_ObjectPool_Lists)->Repetitions(5);
BENCHMARK(BM_ReusedVector_Lists)->Repetitions(5);
BENCHMARK(BM_ObjectPool_ValuesPool)->Repetitions(5);
BENCHMARK(BM_LocalVector_ValuesPool)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Per-thread pools against plain allocation and reuse",
                                     {
      {"BM_ObjectPool_AllocateFree", "BM_NewDelete_AllocateFree"},
      {"BM_ObjectPool_AllocateRelease", "BM_NewDelete_AllocateFree"},
      {"BM_ObjectPool_Lists", "BM_ReusedVector_Lists", 1.0},
      {"BM_ObjectPool_ValuesPool", "BM_LocalVector_ValuesPool"},
                                     });
}

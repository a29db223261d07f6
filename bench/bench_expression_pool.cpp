// The per-thread formula cache against a plain map keyed by the same bytes:
// a hit with the hash the caller stored, a hit that hashes the bytes, and an
// std::unordered_map<std::string, ...> find over the bytes; misses (the
// expression read from its bytes and kept, against the map doing the same).
// The same on two threads at once ("2T"): each thread holds its own copies
// of the stored formulas (their reference counts are the thread's own, as a
// battle's data is) and its own cache; the peer's threads share the map of
// hits, which nobody writes, and keep a map each for misses. Both sides must
// find expressions of the same values for every formula first.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/bytes/ByteArray.h"
#include "core/bytes/ByteArrayEqualityComparer.h"
#include "core/threading/ThreadSingleton.h"
#include "formula/cache/ExpressionPool.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"

namespace {

using SharedCode::Shared::ByteArrayEqualityComparer;
using SharedCode::Shared::ExpressionPool;

// A few hundred distinct stored formulas, as a battle's data would carry.
struct Formulas {
  std::vector<Shared::ByteArray*> sources;
  std::vector<int32_t> hashes;
  std::vector<std::string> keys;
  std::unordered_map<std::string, Quill::Core::IExpression*> map;
  std::vector<std::unique_ptr<Quill::Core::IExpression>> owned;

  Formulas() {
    auto compiler = Quill::Compiler::Compiler::Construct();
    for (int i = 0; i < 256; ++i) {
      std::unique_ptr<Quill::Core::IExpression> expression =
          compiler->Build(std::to_string(i) + " * 2.5 + " + std::to_string(i % 7) + " / 4 - 1");
      Shared::ByteArray* stored = Quill::Serialization::BaseFactory::Instance().ExprSerialize(expression.get());
      sources.push_back(stored);
      hashes.push_back(ByteArrayEqualityComparer::CalcHashCode(stored));
      keys.emplace_back(reinterpret_cast<const char*>(stored->Data().data()), size_t(stored->Length()));
      map.emplace(keys.back(), expression.get());
      owned.push_back(std::move(expression));
      ExpressionPool::GetExpression(stored->AddRef());  // warm: every request below is a hit
    }
  }
};

Formulas& TheFormulas() {
  static Formulas formulas;
  return formulas;
}

// Both sides agree on every formula (checked once, before any timing).
bool CheckAgreement(benchmark::State& state);

void HitWithStoredHash(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  Formulas& f = TheFormulas();
  const uint64_t before = BenchSupport::Allocations();
  size_t i = 0;
  for (auto _ : state) {
    Shared::ByteArray* source = f.sources[i];
    benchmark::DoNotOptimize(ExpressionPool::GetExpression(f.hashes[i], source->AddRef()));
    i = (i + 1) & 255;
  }
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
}

void HitHashingTheBytes(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  Formulas& f = TheFormulas();
  const uint64_t before = BenchSupport::Allocations();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExpressionPool::GetExpression(f.sources[i]->AddRef()));
    i = (i + 1) & 255;
  }
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
}

void PeerFindByBytes(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  Formulas& f = TheFormulas();
  const uint64_t before = BenchSupport::Allocations();
  size_t i = 0;
  for (auto _ : state) {
    const auto it = f.map.find(f.keys[i]);
    benchmark::DoNotOptimize(it == f.map.end() ? nullptr : it->second);
    i = (i + 1) & 255;
  }
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
}

// Both sides find the same expression for every source.
bool HitsAgree() {
  Formulas& f = TheFormulas();
  for (size_t i = 0; i < f.sources.size(); ++i) {
    Quill::Core::IExpression* ours = ExpressionPool::GetExpression(f.sources[i]->AddRef());
    const auto it = f.map.find(f.keys[i]);
    if (ours == nullptr || it == f.map.end() || ours->Evaluate(nullptr)->ToString() != it->second->Evaluate(nullptr)->ToString()) return false;
  }
  return true;
}

// Sources the cache has not seen: 1024 distinct formulas, each asked once;
// then the calling thread's cache is dropped (outside the timing) and the
// round starts again.
struct FreshFormulas {
  std::vector<Shared::ByteArray*> sources;
  std::vector<std::string> keys;
  FreshFormulas() {
    auto compiler = Quill::Compiler::Compiler::Construct();
    for (int i = 0; i < 1024; ++i) {
      auto expression = compiler->Build(std::to_string(i) + " * 1.5 - " + std::to_string(i % 13) + " / 8 + 2");
      Shared::ByteArray* stored = Quill::Serialization::BaseFactory::Instance().ExprSerialize(expression.get());
      sources.push_back(stored);
      keys.emplace_back(reinterpret_cast<const char*>(stored->Data().data()), size_t(stored->Length()));
    }
  }
};

FreshFormulas& TheFreshFormulas() {
  static FreshFormulas formulas;
  return formulas;
}

// A fresh cache and a fresh read of every source give the same values.
bool MissesAgree(const std::vector<Shared::ByteArray*>& sources) {
  Shared::ThreadSingletonContext context;
  Shared::ThreadSingletonContext* previous = context.Activate();
  bool same = true;
  for (Shared::ByteArray* source : sources) {
    Quill::Core::IExpression* ours = ExpressionPool::GetExpression(source->AddRef());
    const std::unique_ptr<Quill::Core::IExpression> peer =
        Quill::Serialization::BaseFactory::Instance().ExprDeserialize(source->AddRef());
    same = same && ours != nullptr && peer != nullptr &&
           ours->Evaluate(nullptr)->ToString() == peer->Evaluate(nullptr)->ToString();
  }
  context.Free();
  if (previous != nullptr) {
    previous->Activate();
  } else {
    context.Deactivate();
  }
  return same;
}

bool CheckAgreement(benchmark::State& state) {
  static const bool same = HitsAgree() && MissesAgree(TheFreshFormulas().sources);
  return BenchSupport::Check(state, same, "expressions differ");
}

void MissOurs(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  FreshFormulas& f = TheFreshFormulas();
  Shared::ThreadSingletonContext context;
  Shared::ThreadSingletonContext* previous = context.Activate();
  BenchSupport::AllocationCount allocations(state);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExpressionPool::GetExpression(f.sources[i]->AddRef()));
    if (++i == f.sources.size()) {
      state.PauseTiming();
      context.Free();
      i = 0;
      state.ResumeTiming();
    }
  }
  context.Free();
  if (previous != nullptr) {
    previous->Activate();
  } else {
    context.Deactivate();
  }
}

// The peer on a miss: a map keyed by the bytes that reads and keeps the
// expression when it does not have it.
void MissPeer(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  FreshFormulas& f = TheFreshFormulas();
  std::unordered_map<std::string, std::unique_ptr<Quill::Core::IExpression>> map;
  BenchSupport::AllocationCount allocations(state);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& key = f.keys[i];
    auto it = map.find(key);
    if (it == map.end()) {
      it = map.emplace(key, Quill::Serialization::BaseFactory::Instance().ExprDeserialize(f.sources[i]->AddRef())).first;
    }
    benchmark::DoNotOptimize(it->second.get());
    if (++i == f.sources.size()) {
      state.PauseTiming();
      map.clear();
      i = 0;
      state.ResumeTiming();
    }
  }
}

// ---- two threads at once ----------------------------------------------------

// The calling thread's own copies of stored formulas.
struct ThreadCopies {
  std::vector<Shared::ByteArray*> sources;
  std::vector<int32_t> hashes;
  std::vector<std::string> keys;
  explicit ThreadCopies(const std::vector<Shared::ByteArray*>& from) {
    for (const Shared::ByteArray* source : from) {
      Shared::ByteArray* copy = Shared::ByteArray::AssumeControl(source->DataCopy());
      sources.push_back(copy);
      hashes.push_back(ByteArrayEqualityComparer::CalcHashCode(copy));
      keys.emplace_back(reinterpret_cast<const char*>(copy->Data().data()), size_t(copy->Length()));
    }
  }
  ~ThreadCopies() {
    for (Shared::ByteArray* source : sources) source->Release();
  }
  ThreadCopies(const ThreadCopies&) = delete;
  ThreadCopies& operator=(const ThreadCopies&) = delete;
};

void HitHashingTheBytes2T(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  ThreadCopies f(TheFormulas().sources);
  // The thread's own cache, warm: every request below is a hit.
  Shared::ThreadSingletonContext context;
  Shared::ThreadSingletonContext* previous = context.Activate();
  for (Shared::ByteArray* source : f.sources) ExpressionPool::GetExpression(source->AddRef());
  {
    BenchSupport::AllocationCount allocations(state);
    size_t i = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(ExpressionPool::GetExpression(f.sources[i]->AddRef()));
      i = (i + 1) & 255;
    }
  }
  context.Free();
  if (previous != nullptr) {
    previous->Activate();
  } else {
    context.Deactivate();
  }
}

void PeerFindByBytes2T(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  const Formulas& shared = TheFormulas();
  ThreadCopies f(shared.sources);
  BenchSupport::AllocationCount allocations(state);
  size_t i = 0;
  for (auto _ : state) {
    const auto it = shared.map.find(f.keys[i]);
    benchmark::DoNotOptimize(it == shared.map.end() ? nullptr : it->second);
    i = (i + 1) & 255;
  }
}

void MissOurs2T(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  ThreadCopies f(TheFreshFormulas().sources);
  Shared::ThreadSingletonContext context;
  Shared::ThreadSingletonContext* previous = context.Activate();
  {
    BenchSupport::AllocationCount allocations(state);
    size_t i = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(ExpressionPool::GetExpression(f.sources[i]->AddRef()));
      if (++i == f.sources.size()) {
        state.PauseTiming();
        context.Free();
        i = 0;
        state.ResumeTiming();
      }
    }
  }
  context.Free();
  if (previous != nullptr) {
    previous->Activate();
  } else {
    context.Deactivate();
  }
}

void MissPeer2T(benchmark::State& state) {
  if (!CheckAgreement(state)) return;
  ThreadCopies f(TheFreshFormulas().sources);
  std::unordered_map<std::string, std::unique_ptr<Quill::Core::IExpression>> map;
  BenchSupport::AllocationCount allocations(state);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& key = f.keys[i];
    auto it = map.find(key);
    if (it == map.end()) {
      it = map.emplace(key, Quill::Serialization::BaseFactory::Instance().ExprDeserialize(f.sources[i]->AddRef())).first;
    }
    benchmark::DoNotOptimize(it->second.get());
    if (++i == f.sources.size()) {
      state.PauseTiming();
      map.clear();
      i = 0;
      state.ResumeTiming();
    }
  }
}

BENCHMARK(HitWithStoredHash)->Name("Hit/pool-stored-hash");
BENCHMARK(HitHashingTheBytes)->Name("Hit/pool-hashing");
BENCHMARK(PeerFindByBytes)->Name("Hit/unordered_map");
BENCHMARK(MissOurs)->Name("Miss/pool");
BENCHMARK(MissPeer)->Name("Miss/unordered_map");
BENCHMARK(HitHashingTheBytes2T)->Name("Hit2T/pool-hashing")->Threads(2)->UseRealTime();
BENCHMARK(PeerFindByBytes2T)->Name("Hit2T/unordered_map")->Threads(2)->UseRealTime();
BENCHMARK(MissOurs2T)->Name("Miss2T/pool")->Threads(2)->UseRealTime();
BENCHMARK(MissPeer2T)->Name("Miss2T/unordered_map")->Threads(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Formula cache",
                                     {{"/pool-stored-hash", "/unordered_map"},
                                      {"Hit/pool-hashing", "Hit/unordered_map", 1.0},
                                      {"Miss/pool", "Miss/unordered_map"},
                                      {"Hit2T/pool-hashing", "Hit2T/unordered_map", 1.0},
                                      {"Miss2T/pool", "Miss2T/unordered_map"}});
}

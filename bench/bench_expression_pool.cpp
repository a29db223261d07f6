// The per-thread formula cache against a plain map keyed by the same bytes:
// a hit with the hash the caller stored, a hit that hashes the bytes, and an
// std::unordered_map<std::string, ...> find over the bytes.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/bytes/ByteArray.h"
#include "core/bytes/ByteArrayEqualityComparer.h"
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

void HitWithStoredHash(benchmark::State& state) {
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

BENCHMARK(HitWithStoredHash)->Name("Hit/pool-stored-hash");
BENCHMARK(HitHashingTheBytes)->Name("Hit/pool-hashing");
BENCHMARK(PeerFindByBytes)->Name("Hit/unordered_map");

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Formula cache hits",
                                     {{"/pool-stored-hash", "/unordered_map"}, {"/pool-hashing", "/unordered_map"}});
}

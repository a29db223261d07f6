// The battle's random generator against Boost's Mersenne twister
// (boost::random::mt19937 with uniform_int_distribution, the field's common
// engine), and the description store's lookup by id against a
// std::unordered_map of the same descriptions, over 500 ids. Reports heap
// allocations per call and, at the end, the time ratio of each case to its
// peer (below 1 is faster).

#include <benchmark/benchmark.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/tests/DescriptionsSupport.h"
#include "bench/BenchSupport.h"

namespace {

using namespace Shared::Battle::Common;

constexpr int kCalls = 1024;

void NextOurs(benchmark::State& state) {
  SubtractiveRandom random(12345);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    int32_t sum = 0;
    for (int i = 0; i < kCalls; ++i) sum ^= random.Next();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations() * kCalls);
}

void NextPeer(benchmark::State& state) {
  boost::random::mt19937 engine(12345);
  boost::random::uniform_int_distribution<int32_t> all(0, 2147483646);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    int32_t sum = 0;
    for (int i = 0; i < kCalls; ++i) sum ^= all(engine);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations() * kCalls);
}

// A range of the size the battle draws from (spawn presets, damage spreads).
void RangeOurs(benchmark::State& state) {
  SubtractiveRandom random(12345);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    int32_t sum = 0;
    for (int i = 0; i < kCalls; ++i) sum += random.Next(-50, 950);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations() * kCalls);
}

void RangePeer(benchmark::State& state) {
  boost::random::mt19937 engine(12345);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    int32_t sum = 0;
    // Exclusive upper bound as Next(min, max) has.
    boost::random::uniform_int_distribution<int32_t> range(-50, 949);
    for (int i = 0; i < kCalls; ++i) sum += range(engine);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations() * kCalls);
}

// 500 descriptions with spread ids, as a descriptions file gives them.
struct Store {
  Descriptions descriptions;
  std::unordered_map<int16_t, const UnitDescription*> map;
  std::vector<int16_t> ids;

  Store() {
    std::vector<std::unique_ptr<UnitDescriptionData>> units;
    for (int i = 0; i < 500; ++i) {
      const int16_t id = int16_t(1000 + (i * 37) % 9000);
      ids.push_back(id);
      units.push_back(DescriptionsTest::Unit(id, "Unit" + std::to_string(i)));
    }
    descriptions.SetDescriptionsData("bench", DescriptionsTest::UnitsBlob(std::move(units)));
    for (const int16_t id : ids) map.emplace(id, descriptions.FindUnitDescription(id));
    // Looked up in another order than stored.
    for (size_t i = 0; i < ids.size(); ++i) std::swap(ids[i], ids[(i * 7919) % ids.size()]);
  }
};

Store& TheStore() {
  static Store store;
  return store;
}

void LookupOurs(benchmark::State& state) {
  Store& store = TheStore();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (const int16_t id : store.ids) benchmark::DoNotOptimize(store.descriptions.GetUnitDescription(id));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(store.ids.size()));
  state.counters["allocs/call"] =
      double(BenchSupport::Allocations() - before) / double(state.iterations() * int64_t(store.ids.size()));
}

void LookupPeer(benchmark::State& state) {
  Store& store = TheStore();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    for (const int16_t id : store.ids) {
      const auto it = store.map.find(id);
      benchmark::DoNotOptimize(it == store.map.end() ? nullptr : it->second);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(store.ids.size()));
  state.counters["allocs/call"] =
      double(BenchSupport::Allocations() - before) / double(state.iterations() * int64_t(store.ids.size()));
}

BENCHMARK(NextOurs)->Name("Next/subtractive");
BENCHMARK(NextPeer)->Name("Next/mt19937");
BENCHMARK(RangeOurs)->Name("NextRange/subtractive");
BENCHMARK(RangePeer)->Name("NextRange/mt19937");
BENCHMARK(LookupOurs)->Name("GetUnitDescription500/store");
BENCHMARK(LookupPeer)->Name("GetUnitDescription500/unordered_map");

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Random generator and description lookups",
                                     {{"/subtractive", "/mt19937"}, {"/store", "/unordered_map"}});
}

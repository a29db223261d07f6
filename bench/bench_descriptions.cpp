// The battle's random generator against Boost's Mersenne twister
// (boost::random::mt19937 with uniform_int_distribution, the field's common
// engine), and the description store's lookup by id against a
// std::unordered_map of the same descriptions, over 500 ids (both must find
// the same descriptions, both generators stay in range); and loading a
// descriptions file of 500 units, plain and deflated (a floor: no peer reads
// the format). Reports heap allocations per call and, at the end, the time
// ratio of each case to its peer (below 1 is faster).

#include <benchmark/benchmark.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <climits>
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

constexpr int CALLS = 1024;

bool RangesAgree();

void NextOurs(benchmark::State& state) {
  if (!BenchSupport::Check(state, RangesAgree(), "values out of range")) return;
  SubtractiveRandom random(12345);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    int32_t sum = 0;
    for (int i = 0; i < CALLS; ++i) sum ^= random.Next();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * CALLS);
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations() * CALLS);
}

void NextPeer(benchmark::State& state) {
  if (!BenchSupport::Check(state, RangesAgree(), "values out of range")) return;
  boost::random::mt19937 engine(12345);
  boost::random::uniform_int_distribution<int32_t> all(0, 2147483646);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    int32_t sum = 0;
    for (int i = 0; i < CALLS; ++i) sum ^= all(engine);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * CALLS);
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations() * CALLS);
}

// A range of the size the battle draws from (spawn presets, damage spreads).
void RangeOurs(benchmark::State& state) {
  if (!BenchSupport::Check(state, RangesAgree(), "values out of range")) return;
  SubtractiveRandom random(12345);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    int32_t sum = 0;
    for (int i = 0; i < CALLS; ++i) sum += random.Next(-50, 950);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * CALLS);
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations() * CALLS);
}

void RangePeer(benchmark::State& state) {
  if (!BenchSupport::Check(state, RangesAgree(), "values out of range")) return;
  boost::random::mt19937 engine(12345);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    int32_t sum = 0;
    // Exclusive upper bound as Next(min, max) has.
    boost::random::uniform_int_distribution<int32_t> range(-50, 949);
    for (int i = 0; i < CALLS; ++i) sum += range(engine);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * CALLS);
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations() * CALLS);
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

// Both sides find the same description for every id.
bool LookupsAgree() {
  Store& store = TheStore();
  for (const int16_t id : store.ids) {
    const auto it = store.map.find(id);
    if (it == store.map.end() || it->second != store.descriptions.GetUnitDescription(id) || it->second == nullptr)
      return false;
  }
  return true;
}

// Both generators give values in the same ranges (they are different
// sequences by design: the pair compares their cost).
bool RangesAgree() {
  SubtractiveRandom random(12345);
  boost::random::mt19937 engine(12345);
  boost::random::uniform_int_distribution<int32_t> all(0, 2147483646), range(-50, 949);
  for (int i = 0; i < 10000; ++i) {
    const int32_t a = random.Next(), b = all(engine), c = random.Next(-50, 950), d = range(engine);
    if (a < 0 || a == INT32_MAX || b < 0 || b == INT32_MAX || c < -50 || c >= 950 || d < -50 || d >= 950) return false;
  }
  return true;
}

// Loading a descriptions file of 500 units, plain or deflated, into a new
// store: no library reads this format, so this is a floor (no ratio).
void LoadBlob(benchmark::State& state) {
  BenchSupport::Floor(state);
  std::vector<std::unique_ptr<UnitDescriptionData>> units;
  for (int i = 0; i < 500; ++i) units.push_back(DescriptionsTest::Unit(int16_t(1000 + i), "Unit" + std::to_string(i)));
  const std::vector<uint8_t> blob = DescriptionsTest::UnitsBlob(std::move(units), state.range(0) != 0);
  {
    Descriptions probe;
    if (!BenchSupport::Check(state, probe.SetDescriptionsData("bench", blob) && probe.FindUnitDescription(1499) != nullptr,
                             "blob not loaded")) {
      return;
    }
  }
  BenchSupport::AllocationCount allocations(state, 500);
  for (auto _ : state) {
    state.PauseTiming();
    auto descriptions = std::make_unique<Descriptions>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(descriptions->SetDescriptionsData("bench", blob));
    state.PauseTiming();
    descriptions.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 500);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(blob.size()));
}

void LookupOurs(benchmark::State& state) {
  if (!BenchSupport::Check(state, LookupsAgree(), "different descriptions found")) return;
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
  if (!BenchSupport::Check(state, LookupsAgree(), "different descriptions found")) return;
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
// Argument 0: the plain blob, 1: the deflated one.
BENCHMARK(LoadBlob)->Name("LoadDescriptions500")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Random generator and description lookups",
                                     {{"/subtractive", "/mt19937"}, {"/store", "/unordered_map"}});
}

// The sample mission of the compiled content folder, played by the headless
// PvE host on one core from the battle start to its result: logic ticks per
// second and the ratio of battle time to run time (aim: at least 1000x),
// heap allocations per tick once the battle is warm (aim: none) and the heap
// peak of one battle over what was in use before it. No peer plays a whole
// battle: the figures stand on their own.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "bench/BenchSupport.h"
#include "core/time/UnixTime.h"
#include "testing/trusted/SampleContent.h"

namespace {

using namespace Shared::Battle::Trusted;

// Ticks of the battle before the allocations are counted (10 s).
constexpr int32_t kWarmTicks = 200;

Testing::Trusted::SampleContent& Content() {
  static Testing::Trusted::SampleContent content(CLIENT_CONTENT_DIR);
  return content;
}

PveHostOptions Options() {
  PveHostOptions options;
  options.Seed = 1;
  options.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
  return options;
}

// The whole battle, built, played and torn down per iteration.
void WholeBattle(benchmark::State& state) {
  if (!BenchSupport::Check(state, Content().Loaded(), "the sample content does not load")) return;
  BenchSupport::Floor(state);
  int64_t ticks = 0;
  int64_t heapPeak = 0;
  bool finished = true;
  for (auto _ : state) {
    const int64_t before = BenchSupport::HeapBytesInUse();
    AsyncPveBattleHost host(Content().Start(), Options());
    std::string failure;
    if (!host.Begin(failure)) {
      state.SkipWithError(failure.c_str());
      return;
    }
    int64_t peak = 0;
    while (host.Tick()) peak = std::max(peak, BenchSupport::HeapBytesInUse() - before);
    const PveBattleOutcome outcome = host.End();
    finished = finished && outcome.Finished;
    ticks += outcome.Ticks;
    heapPeak = std::max(heapPeak, peak);
  }
  if (!finished) state.SkipWithError("the battle did not finish");
  state.counters["ticks/s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
  // Battle seconds per run second: 50 ms of battle per tick.
  state.counters["x real time"] =
      benchmark::Counter(double(ticks) * double(PveHostOptions::TICK_MS) / 1000.0, benchmark::Counter::kIsRate);
  state.counters["heap peak KiB"] = double(heapPeak) / 1024.0;
  state.counters["ticks/battle"] = double(ticks) / double(state.iterations());
}

// The ticks after the first ten seconds, counted one by one.
void WarmTicks(benchmark::State& state) {
  if (!BenchSupport::Check(state, Content().Loaded(), "the sample content does not load")) return;
  BenchSupport::Floor(state);
  uint64_t allocations = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<AsyncPveBattleHost>(Content().Start(), Options());
    std::string failure;
    if (!host->Begin(failure)) {
      state.SkipWithError(failure.c_str());
      return;
    }
    bool more = true;
    for (int32_t i = 0; i < kWarmTicks && more; ++i) more = host->Tick();
    state.ResumeTiming();
    const uint64_t start = BenchSupport::Allocations();
    int64_t counted = 0;
    while (more) {
      more = host->Tick();
      ++counted;
    }
    allocations += BenchSupport::Allocations() - start;
    ticks += counted;
    state.PauseTiming();
    (void)host->End();
    host.reset();
    state.ResumeTiming();
  }
  state.counters["allocs/tick"] = ticks > 0 ? double(allocations) / double(ticks) : 0.0;
  state.counters["ticks/s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
}

BENCHMARK(WholeBattle)->Name("PveBattle/whole")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WarmTicks)->Name("PveBattle/warm ticks")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "The sample PvE mission start to end on one core", {});
}

// The meta calculators a screen runs every frame: the rewarded-video
// speed-up and the battle pass milestone index. Both must not allocate; the
// peers are the same arithmetic on plain values (std::nearbyint, and
// std::upper_bound over a sorted array of star counts).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/BenchSupport.h"
#include "meta/buildings/RewardedVideoDescriptions.h"
#include "meta/events/BattlePassDescriptions.h"

namespace {

using namespace Shared::CommonData::Yal;
using Shared::SystemTimeSpan;

void SpeedupOurs(benchmark::State& state) {
  RewardedVideoBuildingSpeedupDescription d;
  d._speedupPercent = 25;
  d.SpeedupStepMinutes = 5;
  d.MinSpeedupMinutes = 10;
  d.MaxSpeedupMinutes = 240;
  int64_t seconds = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    SystemTimeSpan t = RewardedVideoSpeedupTimeCalculator::Calculate(
        d, SystemTimeSpan::FromTicks(seconds * SystemTimeSpan::TicksPerSecond));
    benchmark::DoNotOptimize(t);
    seconds = (seconds + 97) % 200000;
  }
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
}

void SpeedupPlain(benchmark::State& state) {
  const double step = 300, minS = 600, maxS = 14400;
  int64_t seconds = 0;
  for (auto _ : state) {
    double n = std::nearbyint(double(seconds) / 100.0 * 25.0 / step);
    double t = std::clamp(step * n, minS, maxS);
    benchmark::DoNotOptimize(t);
    seconds = (seconds + 97) % 200000;
  }
}

template <class M>
RecordList<M> Ladder(int count) {
  RecordList<M> list;
  for (int i = 0; i < count; ++i) {
    list.push_back(std::make_unique<M>());
    list.back()->StarsCount = i * 10;
  }
  return list;
}

void MilestoneOurs(benchmark::State& state) {
  const auto ladder = Ladder<BattlePassComponentDescription::MilestoneDescription>(int(state.range(0)));
  const int32_t top = int32_t(state.range(0)) * 10;
  int32_t stars = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(BattlePassMilestoneCalculator::GetMaxAchievedMilestoneIndex(ladder, stars));
    stars = (stars + 7) % top;
  }
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
}

void MilestoneStd(benchmark::State& state) {
  std::vector<int32_t> ladder;
  for (int i = 0; i < state.range(0); ++i) ladder.push_back(i * 10);
  const int32_t top = int32_t(state.range(0)) * 10;
  int32_t stars = 0;
  for (auto _ : state) {
    auto it = std::upper_bound(ladder.begin(), ladder.end(), stars);
    benchmark::DoNotOptimize(int32_t(it - ladder.begin()) - 1);
    stars = (stars + 7) % top;
  }
}

BENCHMARK(SpeedupOurs)->Name("Calc/RewardedVideoSpeedup/ours");
BENCHMARK(SpeedupPlain)->Name("Calc/RewardedVideoSpeedup/plain");
BENCHMARK(MilestoneOurs)->Name("Calc/MilestoneIndex/ours")->Arg(50);
BENCHMARK(MilestoneStd)->Name("Calc/MilestoneIndex/plain")->Arg(50);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Meta calculators against plain arithmetic", {{"/ours", "/plain"}});
}

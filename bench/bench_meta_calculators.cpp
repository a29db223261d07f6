// The meta calculators a screen runs every frame: the rewarded-video
// speed-up and the battle pass milestone index. Both must not allocate; the
// peers are the same arithmetic on plain values read at run time
// (std::nearbyint, and std::upper_bound over a sorted array of star counts),
// checked to give the same results first.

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

RewardedVideoBuildingSpeedupDescription Speedup() {
  RewardedVideoBuildingSpeedupDescription d;
  d.mSpeedupPercent = 25;
  d.SpeedupStepMinutes = 5;
  d.MinSpeedupMinutes = 10;
  d.MaxSpeedupMinutes = 240;
  return d;
}

bool SpeedupsAgree();

void SpeedupOurs(benchmark::State& state) {
  if (!BenchSupport::Check(state, SpeedupsAgree(), "speed-ups differ")) return;
  RewardedVideoBuildingSpeedupDescription d = Speedup();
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

// The description's values as the plain side reads them: at run time, from
// memory, as ours does (not constants the compiler could fold).
struct PlainSpeedup {
  double percent = 25, step = 300, minS = 600, maxS = 14400;
};

double PlainSeconds(const PlainSpeedup& p, int64_t seconds) {
  const double n = std::nearbyint(double(seconds) / 100.0 * p.percent / p.step);
  return std::clamp(p.step * n, p.minS, p.maxS);
}

// Both sides give the same speed-up over the whole range the timing walks.
bool SpeedupsAgree() {
  const RewardedVideoBuildingSpeedupDescription d = Speedup();
  const PlainSpeedup p;
  for (int64_t seconds = 0; seconds < 200000; seconds += 97) {
    const SystemTimeSpan t = RewardedVideoSpeedupTimeCalculator::Calculate(
        d, SystemTimeSpan::FromTicks(seconds * SystemTimeSpan::TicksPerSecond));
    if (t != SystemTimeSpan::FromSeconds(PlainSeconds(p, seconds))) return false;
  }
  return true;
}

void SpeedupPlain(benchmark::State& state) {
  if (!BenchSupport::Check(state, SpeedupsAgree(), "speed-ups differ")) return;
  PlainSpeedup p;
  benchmark::DoNotOptimize(&p);
  int64_t seconds = 0;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    double t = PlainSeconds(p, seconds);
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

// Both sides find the same milestone for every star count the timing uses.
bool MilestonesAgree(int count) {
  const auto ladder = Ladder<BattlePassComponentDescription::MilestoneDescription>(count);
  std::vector<int32_t> plain;
  for (int i = 0; i < count; ++i) plain.push_back(i * 10);
  for (int32_t stars = 0; stars < count * 10; ++stars) {
    const auto it = std::upper_bound(plain.begin(), plain.end(), stars);
    if (BattlePassMilestoneCalculator::GetMaxAchievedMilestoneIndex(ladder, stars) != int32_t(it - plain.begin()) - 1)
      return false;
  }
  return true;
}

void MilestoneOurs(benchmark::State& state) {
  if (!BenchSupport::Check(state, MilestonesAgree(int(state.range(0))), "milestones differ")) return;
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
  if (!BenchSupport::Check(state, MilestonesAgree(int(state.range(0))), "milestones differ")) return;
  std::vector<int32_t> ladder;
  for (int i = 0; i < state.range(0); ++i) ladder.push_back(i * 10);
  const int32_t top = int32_t(state.range(0)) * 10;
  int32_t stars = 0;
  BenchSupport::AllocationCount allocations(state);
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

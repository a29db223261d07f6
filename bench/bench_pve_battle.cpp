// The sample mission of the compiled content folder, played by the headless
// PvE host on one core from the battle start to its result: logic ticks per
// second and the ratio of battle time to run time (aim: at least 1000x),
// heap allocations per tick once the battle is warm (aim: none) and the heap
// peak of one battle over what was in use before it. Beside it, a mission
// of 40 spawn points, 150 scenario triggers and 300 units on the trusted
// world's rig: the script's and spawners' steps of each tick as a share of
// the 50 ms tick (aim: under 0.5 %) and their allocations per warm tick
// (aim: none). No peer plays a battle: the figures stand on their own.
// "PveBattle/20 seeds" is the whole job of a balance run: the sample
// mission played 20 times with seeds 1 to 20 in one process on one core,
// start-up and tear-down included; its row ends in "<N>x real time" (battle
// time over run time, aim: at least 2000) and counts the allocations per
// tick after each battle's first 200 ticks (aim: none).
// "PveBattle/recorded" is the battle as `client --quiet` plays it, written
// into a replay file: allocations per tick once warm, the replay's writing
// included (aim: none).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "battle/common/replay/LogWriters.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "bench/BenchSupport.h"
#include "core/time/UnixTime.h"
#include "testing/trusted/PveMission.h"
#include "testing/trusted/SampleContent.h"

namespace {

using namespace Shared::Battle::Trusted;

// Ticks of the battle before the allocations are counted (10 s).
constexpr int32_t WARM_TICKS = 200;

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
    for (int32_t i = 0; i < WARM_TICKS && more; ++i) more = host->Tick();
    state.ResumeTiming();
    const uint64_t start = BenchSupport::Allocations();
    int64_t counted = 0;
    BenchSupport::TraceAllocations(true);
    while (more) {
      more = host->Tick();
      ++counted;
    }
    BenchSupport::TraceAllocations(false);
    allocations += BenchSupport::Allocations() - start;
    ticks += counted;
    state.PauseTiming();
    (void)host->End();
    host.reset();
    state.ResumeTiming();
  }
  state.counters["allocs/tick"] = ticks > 0 ? double(allocations) / double(ticks) : 0.0;
  state.counters["ticks/s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
  if (BenchSupport::TraceAllocations(false)) {
    std::fprintf(stderr, "== warm ticks: %llu allocations over %lld ticks of %lld battles\n",
                 static_cast<unsigned long long>(allocations), static_cast<long long>(ticks),
                 static_cast<long long>(state.iterations()));
    BenchSupport::PrintAllocationStacks();
  }
}

// The battle as `client --quiet` plays it: recorded into a replay file that
// is closed and published at the end. Counts the allocations of every tick
// after the warm-up, the replay's writing included.
void RecordedTicks(benchmark::State& state) {
  if (!BenchSupport::Check(state, Content().Loaded(), "the sample content does not load")) return;
  BenchSupport::Floor(state);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_pve_battle." + std::to_string(::getpid()));
  uint64_t allocations = 0;
  int64_t ticks = 0;
  std::string digest;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    Shared::Battle::Common::PublishedFileLogWriter writer(folder.string(), "recorded.replay.zip", "bench", true);
    PveHostOptions options = Options();
    options.Record = &writer;
    auto host = std::make_unique<AsyncPveBattleHost>(Content().Start(), options);
    std::string failure;
    if (!host->Begin(failure)) {
      state.SkipWithError(failure.c_str());
      return;
    }
    bool more = true;
    for (int32_t i = 0; i < WARM_TICKS && more; ++i) more = host->Tick();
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
    const PveBattleOutcome outcome = host->End();
    writer.Close();
    host.reset();
    if (!outcome.Finished || (!digest.empty() && outcome.Digest != digest)) {
      state.SkipWithError("the recorded battle did not end as the first");
      break;
    }
    digest = outcome.Digest;
    state.ResumeTiming();
  }
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  state.counters["allocs/tick"] = ticks > 0 ? double(allocations) / double(ticks) : 0.0;
  state.counters["ticks/s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
  state.SetLabel("floor, digest " + digest);
}

// The 20 battles of one balance job, one after another.
constexpr int32_t JOB_SEEDS = 20;

// The ticks of a battle past its warm-up; its own function, so that a
// profiler can be told to look at these alone.
[[gnu::noinline]] int32_t PlayWarm(AsyncPveBattleHost& host) {
  int32_t ticks = 0;
  while (host.Tick()) ++ticks;
  return ticks + 1;
}

double ThreadSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void JobOfSeeds(benchmark::State& state) {
  if (!BenchSupport::Check(state, Content().Loaded(), "the sample content does not load")) return;
  BenchSupport::Floor(state);
  int64_t ticks = 0;
  int64_t warmTicks = 0;
  uint64_t warmAllocations = 0;
  bool finished = true;
  double seconds = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    for (int32_t seed = 1; seed <= JOB_SEEDS; ++seed) {
      PveHostOptions options = Options();
      options.Seed = seed;
      options.BattleId = seed;
      AsyncPveBattleHost host(Content().Start(), options);
      std::string failure;
      if (!host.Begin(failure)) {
        state.SkipWithError(failure.c_str());
        return;
      }
      bool more = true;
      for (int32_t tick = 0; tick < WARM_TICKS && more; ++tick) more = host.Tick();
      if (more) {
        const uint64_t allocations = BenchSupport::Allocations();
        warmTicks += PlayWarm(host);
        warmAllocations += BenchSupport::Allocations() - allocations;
      }
      const PveBattleOutcome outcome = host.End();
      finished = finished && outcome.Finished;
      ticks += outcome.Ticks;
    }
    seconds += ThreadSeconds() - start;
  }
  if (!finished) state.SkipWithError("a battle did not finish");
  const double battleSeconds = double(ticks) * double(PveHostOptions::TICK_MS) / 1000.0;
  // Over the core's own time (the thread's), so that what else runs on a
  // shared machine does not count against the job.
  const double times = seconds > 0 ? battleSeconds / seconds : 0.0;
  state.counters["x real time"] = times;
  state.counters["ticks/battle"] = double(ticks) / double(std::max<int64_t>(1, int64_t(state.iterations()) * JOB_SEEDS));
  state.counters["allocs/tick"] = warmTicks > 0 ? double(warmAllocations) / double(warmTicks) : 0.0;
  state.SetLabel("floor, " + std::to_string(int64_t(times)) + "x real time");
}

// --- The script and spawner steps of a large mission -----------------------

constexpr int32_t SPAWN_POINTS = 40;
constexpr int32_t TRIGGERS_PER_KIND = 50;
constexpr int32_t MISSION_WARM_TICKS = 100;
constexpr double TICK_NS = 50.0 * 1e6;

// 40 creep points of 8 and 7 units in turn (300 units), all in their first
// wave at once; 150 triggers: 50 repeating timers, 50 unit deaths and 50
// waiting for the completion of a spawn point each.
Testing::Trusted::PveMission::Points MissionPoints() {
  Testing::Trusted::PveMission::Points points;
  for (int32_t i = 0; i < SPAWN_POINTS; ++i) {
    const std::vector<int16_t> descriptions(size_t(i % 2 == 0 ? 8 : 7), int16_t(8 + i % 2));
    points.push_back(Testing::Trusted::CreepPoint(i + 1, "p" + std::to_string(i), descriptions,
                                                  "creep" + std::to_string(i % 5)));
    points.back()->Position = Geom2d::Vector(float(i % 10) * 3.0f, float(i / 10) * 3.0f);
  }
  return points;
}

std::vector<Testing::Trusted::Folder> MissionTriggers() {
  using Testing::Trusted::Folder;
  std::vector<Folder> triggers;
  int32_t id = 1;
  for (int32_t i = 0; i < TRIGGERS_PER_KIND; ++i) {
    triggers.push_back(Folder()
                           .Int("ID", id++)
                           .Int("Type", PVETriggerType::Timer)
                           .Bool("RunOnce", false)
                           .Float("ACTIVATION_TIME", 0.5f + float(i) * 0.05f));
  }
  for (int32_t i = 0; i < TRIGGERS_PER_KIND; ++i) {
    triggers.push_back(Folder().Int("ID", id++).Int("Type", PVETriggerType::UnitDeath).Bool("RunOnce", false));
  }
  for (int32_t i = 0; i < TRIGGERS_PER_KIND; ++i) {
    triggers.push_back(Folder()
                           .Int("ID", id++)
                           .Int("Type", PVETriggerType::SpawnerComplete)
                           .Sub("Spawners", Folder().Int("0", 1 + i % SPAWN_POINTS)));
  }
  return triggers;
}

// The trusted steps in the local server's order, the battle script's two
// timed (their own time and allocations).
class TimedSteps final : public Shared::Battle::Common::BattleTrustedWrapper {
 public:
  using BattleTrustedWrapper::BattleTrustedWrapper;
  void ProcessBattleScript() override { Timed([this] { mBattleTrusted.ProcessBattleScript(); }); }
  void PostProcessBattleScript() override { Timed([this] { mBattleTrusted.PostProcessBattleScript(); }); }

  double Ns = 0;
  uint64_t Allocations = 0;

 private:
  template <class F>
  void Timed(F&& step) {
    const uint64_t allocations = BenchSupport::Allocations();
    const auto start = std::chrono::steady_clock::now();
    step();
    Ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    Allocations += BenchSupport::Allocations() - allocations;
  }
};

class TimedLogic final : public Shared::Battle::Common::SharedLogic {
 public:
  explicit TimedLogic(Shared::Battle::Common::IBattleTrusted& world) : Steps(world), mOrder(Steps) {}
  void OnTick(Shared::DeltaTime delta) override { mOrder.Tick(delta); }
  TimedSteps Steps;

 private:
  Shared::Battle::Common::BattleTrustedOnly mOrder;
};

void MissionSteps(benchmark::State& state) {
  BenchSupport::Floor(state);
  Testing::Trusted::PveMission mission(MissionPoints(), MissionTriggers());
  TimedLogic logic(*mission.Rig.World);
  logic.Construct(mission.Rig.Shared.get());
  const Shared::DeltaTime tick(Testing::Trusted::TrustedWorldRig::TICK_MS);
  for (int32_t i = 0; i < MISSION_WARM_TICKS; ++i) logic.Tick(tick);
  const size_t units = mission.Rig.World->UnitRepository().All().size();
  if (!BenchSupport::Check(state, units == 300 && mission.Script->Triggers().size() == 150,
                           "the mission has " + std::to_string(units) + " units and " +
                               std::to_string(mission.Script->Triggers().size()) + " triggers")) {
    return;
  }
  logic.Steps.Ns = 0;
  logic.Steps.Allocations = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    const double before = logic.Steps.Ns;
    logic.Tick(tick);
    state.SetIterationTime((logic.Steps.Ns - before) / 1e9);
    ++ticks;
  }
  const double perTick = ticks > 0 ? logic.Steps.Ns / double(ticks) : 0.0;
  state.counters["% of tick"] = perTick / TICK_NS * 100.0;
  state.counters["allocs/tick"] = ticks > 0 ? double(logic.Steps.Allocations) / double(ticks) : 0.0;
  state.counters["units"] = double(units);
}

BENCHMARK(WholeBattle)->Name("PveBattle/whole")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(JobOfSeeds)->Name("PveBattle/20 seeds")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WarmTicks)->Name("PveBattle/warm ticks")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordedTicks)->Name("PveBattle/recorded")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MissionSteps)->Name("PveScript/script and spawner steps")->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "The sample PvE mission start to end on one core", {},
                                     {{"PveBattle/20 seeds", "x real time", 2000.0, true},
                                      {"PveBattle/20 seeds", "allocs/tick", 0.0},
                                      {"PveBattle/warm ticks", "allocs/tick", 0.0},
                                      {"PveBattle/recorded", "allocs/tick", 0.0},
                                      {"PveScript/script and spawner steps", "allocs/tick", 0.0}});
}

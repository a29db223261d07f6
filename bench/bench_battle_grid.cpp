// The headless grid of the balance room: 64 battles of the sample mission
// (two weapons, 32 seeds each, a 60 s time limit so that every battle does
// the same 1200 ticks) played by the grid runner on one worker per core,
// beside the same battles posted one by one to a boost::asio::thread_pool
// of as many threads (aim: within 1.05x of its wall time), and beside the
// runner on one worker (the speed-up: at least 0.7 x cores). The three give
// the same rows, checked before timing.

#include <benchmark/benchmark.h>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bench/BenchSupport.h"
#include "devtools/battletests/BalanceRoom.h"
#include "devtools/battletests/HeadlessGrid.h"
#include "meta/database/MetaRecordRegistration.h"
#include "testing/battle/TestWorld.h"

namespace {

using namespace Devtools::BattleTests;

HeadlessContent* Content() {
  static std::unique_ptr<HeadlessContent> content = [] {
    Testing::Battle::EnsureBattleModels();
    Shared::CommonData::Yal::RegisterMetaRecords();
    std::string error;
    return HeadlessContent::Load(CLIENT_CONTENT_DIR, error);
  }();
  return content.get();
}

BalanceRoomSettings Settings() {
  BalanceRoomSettings settings;
  settings.MissionID = "mission.mossbank_ford";
  settings.HeroItemId = 1;
  settings.HeroLevel = 9;
  settings.WeaponItemId = 201;
  settings.Items = {201, 204};
  return settings;
}

int32_t Cores() { return int32_t(std::max(1u, std::thread::hardware_concurrency())); }

HeadlessGridOptions Options(int32_t jobs) {
  HeadlessGridOptions options;
  options.SeedFirst = 1;
  options.SeedLast = 32;
  options.Jobs = jobs;
  options.TimeLimitMs = 60000;
  return options;
}

// The peer: every battle its own task on boost's pool; a thread's worker
// number is given at its first task.
void BoostPool(int32_t workers, size_t count, const std::function<void(size_t, int32_t)>& playOne) {
  boost::asio::thread_pool pool{size_t(workers)};
  std::mutex lock;
  std::map<std::thread::id, int32_t> numbers;
  for (size_t i = 0; i < count; ++i) {
    boost::asio::post(pool, [&, i] {
      int32_t worker = 0;
      {
        std::lock_guard<std::mutex> guard(lock);
        worker = numbers.emplace(std::this_thread::get_id(), int32_t(numbers.size())).first->second;
      }
      playOne(i, worker);
    });
  }
  pool.join();
}

std::string Rows(int32_t jobs, bool boost) {
  HeadlessGridOptions options = Options(jobs);
  if (boost) options.Executor = BoostPool;
  const HeadlessGridReport report = RunBalanceGrid(Settings(), *Content(), options);
  return report.Started && report.Failures.empty() ? report.Rows : std::string();
}

bool SameRows() {
  static const bool same = [] {
    const std::string one = Rows(1, false);
    return !one.empty() && one == Rows(Cores(), false) && one == Rows(Cores(), true);
  }();
  return same;
}

void Grid(benchmark::State& state, int32_t jobs, bool boost) {
  if (!BenchSupport::Check(state, Content() != nullptr, "the sample content does not load")) return;
  if (!BenchSupport::Check(state, SameRows(), "the runs give other rows")) return;
  for (auto _ : state) benchmark::DoNotOptimize(Rows(jobs, boost));
  state.counters["battles"] = 64;
  state.counters["workers"] = double(jobs);
}

void BM_Grid_Cores(benchmark::State& state) { Grid(state, Cores(), false); }
void BM_BoostPool_Cores(benchmark::State& state) { Grid(state, Cores(), true); }
// The speed-up over one worker (a benchmark is set against one peer only,
// so the cores' run is timed again for this pair).
void BM_Speedup_Cores(benchmark::State& state) { Grid(state, Cores(), false); }
void BM_Speedup_OneJob(benchmark::State& state) { Grid(state, 1, false); }
BENCHMARK(BM_Grid_Cores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_BoostPool_Cores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Speedup_Cores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Speedup_OneJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  const double aim = 1.0 / (0.7 * double(Cores()));
  return BenchSupport::RunWithRatios(argc, argv, "Battle grids on every core against boost's thread pool",
                                     {
                                         {"BM_Grid_Cores", "BM_BoostPool_Cores", 1.05},
                                         {"BM_Speedup_Cores", "BM_Speedup_OneJob", aim},
                                     });
}

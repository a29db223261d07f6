// A grid of 10,000 battles of the sample mission (the balance list's two
// blades, seeds 1-5000, a 60 s time limit so that every battle does the same
// 1200 ticks) played by the client as a cluster would: eight shard processes
// of --jobs 1 at once, then --merge over their files, beside one process of
// --jobs 8 (aim: within 1.1x of its wall time). And the cores' rate: the
// shards' wall time x 8 cores per battle beside one battle played alone
// (aim: battles per second per core within 10 % of the lone battle's rate,
// a time ratio of at most 1 / 0.9). The merged text equals the one process's
// byte for byte, and the lone battles' rows are the grid's, checked before
// timing. The processes are the release client of this build (<build>/app/client).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "devtools/battletests/BalanceRoom.h"
#include "devtools/battletests/HeadlessGrid.h"
#include "core/time/UnixTime.h"
#include "meta/database/MetaRecordRegistration.h"
#include "testing/battle/TestWorld.h"

extern char** environ;

namespace {

using namespace Devtools::BattleTests;
namespace fs = std::filesystem;

constexpr int32_t SHARDS = 8;
constexpr int32_t SEEDS = 5000;
constexpr double BATTLES = 2.0 * SEEDS;

fs::path Client() { return fs::path(CLIENT_CONTENT_DIR).parent_path() / "app" / "client"; }
fs::path Work() {
  static const fs::path work = [] {
    fs::path folder = fs::temp_directory_path() / ("bench_grid_shards." + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
  }();
  return work;
}

std::vector<std::string> Grid() {
  return {"--balance", (fs::path(CLIENT_CONTENT_SOURCE_DIR) / "AsyncTest" / "BalanceWardenWeapons.xml").string(),
          "--seeds", "1-" + std::to_string(SEEDS), "--clock", "1767225600", "--time-limit", "60"};
}

// The client with `args`, its stdout into `out`; its pid (0 when it did not start).
pid_t Spawn(std::vector<std::string> args, const fs::path& out) {
  const std::string client = Client().string();
  args.insert(args.begin(), client);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, client.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool Exited0(pid_t pid) {
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One process, eight workers.
bool OneProcess(const fs::path& out) {
  std::vector<std::string> args = Grid();
  args.insert(args.end(), {"--jobs", "8"});
  return Exited0(Spawn(args, out));
}

// Eight processes of one worker at once, then the merge.
bool ShardsMerged(const fs::path& out) {
  std::vector<pid_t> pids;
  std::vector<std::string> files;
  for (int32_t k = 0; k < SHARDS; ++k) {
    files.push_back((Work() / ("shard" + std::to_string(k) + ".grid")).string());
    std::vector<std::string> args = Grid();
    args.insert(args.end(), {"--jobs", "1", "--shard", std::to_string(k) + "/" + std::to_string(SHARDS), "--out",
                             files.back()});
    pids.push_back(Spawn(args, Work() / ("shard" + std::to_string(k) + ".out")));
  }
  bool ok = true;
  for (pid_t pid : pids) ok = Exited0(pid) && ok;
  std::vector<std::string> merge = {"--merge"};
  merge.insert(merge.end(), files.rbegin(), files.rend());
  return ok && Exited0(Spawn(merge, out));
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

HeadlessContent* Content() {
  static std::unique_ptr<HeadlessContent> content = [] {
    Testing::Battle::EnsureBattleModels();
    Shared::CommonData::Yal::RegisterMetaRecords();
    std::string error;
    return HeadlessContent::Load(CLIENT_CONTENT_DIR, error);
  }();
  return content.get();
}

// Battles `first` to `first + count - 1` of the list's first blade, one
// after the other on the caller's thread (the grid's set-up, a map of its
// own, shared by `count` battles, as a shard shares it by thousands).
HeadlessGridReport LoneBattles(int32_t first, int32_t count) {
  std::string error;
  std::optional<BalanceRoomSettings> settings = ReadBalanceRoomFile(Read(Grid()[1]), error);
  if (!settings) return {};
  settings->Items.resize(1);
  HeadlessGridOptions options;
  options.SeedFirst = first;
  options.SeedLast = first + count - 1;
  options.Jobs = 1;
  options.TimeLimitMs = 60000;
  options.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
  return RunBalanceGrid(*settings, *Content(), options);
}

// Both sides give the same bytes, and the lone battles the grid's rows.
bool Same() {
  static const bool same = [] {
    if (!fs::exists(Client()) || Content() == nullptr) return false;
    if (!OneProcess(Work() / "one.txt") || !ShardsMerged(Work() / "merged.txt")) return false;
    const std::string one = Read(Work() / "one.txt");
    if (one.empty() || one != Read(Work() / "merged.txt")) return false;
    // The grid's rows start after its empty first line: seed s of the first
    // blade is row s.
    std::vector<std::string> rows;
    for (size_t start = 1, end; (end = one.find('\n', start)) != std::string::npos && rows.size() < 20; start = end + 1) {
      rows.push_back(one.substr(start, end + 1 - start));
    }
    for (int32_t seed : {1, 7, 20}) {
      const HeadlessGridReport lone = LoneBattles(seed, 1);
      if (!lone.Started || rows.size() < size_t(seed) || lone.Rows != "\n" + rows[size_t(seed - 1)]) return false;
    }
    return true;
  }();
  return same;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Grid10k_Shards8(benchmark::State& state) {
  if (!BenchSupport::Check(state, Same(), "the shards' merge is not the one run's bytes")) return;
  for (auto _ : state) {
    if (!ShardsMerged(Work() / "merged.txt")) state.SkipWithError("a shard or the merge failed");
  }
  state.counters["battles"] = BATTLES;
}

void BM_Grid10k_Jobs8(benchmark::State& state) {
  if (!BenchSupport::Check(state, Same(), "the shards' merge is not the one run's bytes")) return;
  for (auto _ : state) {
    if (!OneProcess(Work() / "one.txt")) state.SkipWithError("the run failed");
  }
  state.counters["battles"] = BATTLES;
}

// A battle's share of a core's time in the sharded grid.
void BM_BattlePerCore_Shards8(benchmark::State& state) {
  if (!BenchSupport::Check(state, Same(), "the shards' merge is not the one run's bytes")) return;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!ShardsMerged(Work() / "merged.txt")) state.SkipWithError("a shard or the merge failed");
    state.SetIterationTime(Seconds(start) * SHARDS / BATTLES);
  }
}

// One battle at a time on one core, nothing else of the grid running: a
// battle's time over 250 seeds.
void BM_BattlePerCore_Alone(benchmark::State& state) {
  if (!BenchSupport::Check(state, Same(), "the shards' merge is not the one run's bytes")) return;
  constexpr int32_t RUN = 250;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(LoneBattles(1, RUN));
    state.SetIterationTime(Seconds(start) / RUN);
  }
}

BENCHMARK(BM_Grid10k_Shards8)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Grid10k_Jobs8)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_BattlePerCore_Shards8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_BattlePerCore_Alone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  const int status = BenchSupport::RunWithRatios(argc, argv, "A grid in shard processes merged, against one process",
                                                 {
                                                     {"Grid10k_Shards8", "Grid10k_Jobs8", 1.1},
                                                     {"BattlePerCore_Shards8", "BattlePerCore_Alone", 1.0 / 0.9},
                                                 });
  std::error_code error;
  fs::remove_all(Work(), error);
  return status;
}

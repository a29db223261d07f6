// The whole run as its user starts it: `client --quiet` on the sample
// mission, one process per iteration, from the spawn to its exit (loading
// the executable and its libraries, start-up, the content check and load,
// the battle, the replay written and closed, the result lines, the exit).
// - "WholeRun/client --quiet": the process's wall time (aim: under 25 ms)
//   and the battle's time over it (aim: 3,000 times real time or more).
// - "WholeRun/start-up and load": the same process stopped by a time limit
//   of one tick, which is what the run costs besides its battle (aim: under
//   8 ms).
// Beside the wall time, each row counts the process's processor time (all
// its threads), which other work on a shared machine does not stretch.
// Every run must print the same lines as the first (the clock is fixed, and
// each run's replay is removed before the next), end with the exit code the
// battle gives and name the sample battle's digest. No peer plays a battle:
// the figures stand against their aims in the table. Allocations per warm
// tick of the same recorded battle are counted in process by bench_pve_battle
// ("PveBattle/recorded").

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchSupport.h"

extern char** environ;

namespace {

// The sample battle's digest and its length in battle seconds.
constexpr const char* DIGEST = "digest: 370ab24ef4d155abfb16620cbe32871a";
constexpr double BATTLE_SECONDS = 84.15;

struct Outcome {
  int exitCode = -1;
  std::string out;
  double seconds = 0;
  // The process's own processor time (user and system, every thread): what
  // a loaded machine does not stretch.
  double cpuSeconds = 0;
};

// Runs the client with `args`, stdout into a pipe, stderr dropped.
Outcome RunClient(const std::vector<std::string>& args) {
  Outcome outcome;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  std::string exe = CLIENT_EXE;
  argv.push_back(exe.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return outcome;
  }
  char chunk[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0) break;
    outcome.out.append(chunk, size_t(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::filesystem::path ReplayFolder() {
  return std::filesystem::temp_directory_path() / ("bench_whole_run." + std::to_string(::getpid()));
}

std::vector<std::string> Arguments(bool oneTick) {
  std::vector<std::string> args = {"--quiet", "--clock", "1767225600", "--replay-dir", ReplayFolder().string()};
  if (oneTick) {
    args.push_back("--time-limit");
    args.push_back("0.05");
  }
  return args;
}

void ClearReplays() {
  std::error_code error;
  std::filesystem::remove_all(ReplayFolder(), error);
}

void Whole(benchmark::State& state, bool oneTick) {
  BenchSupport::Floor(state);
  const std::vector<std::string> args = Arguments(oneTick);
  ClearReplays();
  // A battle ends with 0; a time limit that comes first with 1.
  const int wantedExit = oneTick ? 1 : 0;
  const Outcome first = RunClient(args);
  ClearReplays();
  if (!BenchSupport::Check(state, first.exitCode == wantedExit, "the client's exit code")) return;
  if (!oneTick && !BenchSupport::Check(state, first.out.find(DIGEST) != std::string::npos, "the sample digest")) {
    return;
  }
  double seconds = 0;
  double cpu = 0;
  for (auto _ : state) {
    const Outcome run = RunClient(args);
    ClearReplays();
    if (run.exitCode != wantedExit || run.out != first.out) {
      BenchSupport::Check(state, false, "a run printed other lines than the first");
      break;
    }
    seconds += run.seconds;
    cpu += run.cpuSeconds;
    state.SetIterationTime(run.seconds);
  }
  const double runs = double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["wall ms"] = seconds / runs * 1000.0;
  state.counters["cpu ms"] = cpu / runs * 1000.0;
  if (!oneTick) state.counters["x real time"] = seconds > 0 ? BATTLE_SECONDS * runs / seconds : 0.0;
}

void WholeRun(benchmark::State& state) { Whole(state, false); }
void StartUp(benchmark::State& state) { Whole(state, true); }

BENCHMARK(WholeRun)->Name("WholeRun/client --quiet")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(StartUp)->Name("WholeRun/start-up and load")->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "The whole run of the sample mission, one process per run", {},
                                     {{"WholeRun/client --quiet", "wall ms", 25.0},
                                      {"WholeRun/client --quiet", "x real time", 3000.0, true},
                                      {"WholeRun/start-up and load", "wall ms", 8.0}});
}

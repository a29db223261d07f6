// The application loop as ./run.sh --app runs it: the whole client against
// the doubles of testing/app/ on 127.0.0.1 (configuration and bundles host,
// account service, meta server), on one core.
//
// StartUpToLobby: real seconds from the start of a run to the lobby being
// up, on a data folder a first run has filled (the archives are cached, the
// account is known): start-up, configuration, bundles, login, meta
// connection and the lobby's start. Aim: under 1.5 s.
//
// IdleLobbyFrames: one frame of the idle lobby (1/60 s of loop time, no
// wait) once 300 frames have warmed it; allocations of the loop's thread
// per frame. Aim: none.
//
// ClientFrames: the whole client's frame at 1280x720 as a window shows it
// (the loop's frame, the windows' update, the draw list of every open
// window rendered by the SDL backend's software renderer), offscreen, on
// one core: frames per second over 5 s of the run's clock (300 frames)
// once the screen has stood 1 s, in the lobby (its offer popup closed) and
// then in the heroes screen, in one run (the offer shows once a process);
// allocations of the loop's thread per frame. Aims: 60 frames a second or
// more, no allocation.
//
// No peer does this work: all are floors.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/AppRun.h"
#include "app/AppScreen.h"
#include "bench/BenchSupport.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "bench-app-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~Folder() {
    std::error_code error;
    if (!path.empty()) fs::remove_all(path, error);
  }
};

std::FILE* Silent() {
  static std::FILE* out = std::fopen("/dev/null", "w");
  return out;
}

ClientApp::AppOptions Options(const fs::path& data) {
  ClientApp::AppOptions options;
  options.BuildFolder = fs::path(CLIENT_CONTENT_DIR).parent_path();
  options.DataDir = data.string();
  options.Output = Silent();
  return options;
}

// A run that quits at once from the lobby; false when it did not get there.
bool WarmUp(const fs::path& data) {
  ClientApp::AppOptions options = Options(data);
  bool lobby = false;
  options.AtLobby = [&lobby](const std::function<void()>&) {
    lobby = true;
    return false;
  };
  return ClientApp::RunApp(options) == 0 && lobby;
}

void StartUpToLobby(benchmark::State& state) {
  BenchSupport::Floor(state);
  Folder folder;
  if (!BenchSupport::Check(state, !folder.path.empty() && WarmUp(folder.path), "a first run reaches the lobby")) return;
  double worst = 0;
  for (auto _ : state) {
    ClientApp::AppOptions options = Options(folder.path);
    const auto started = std::chrono::steady_clock::now();
    double seconds = -1;
    options.AtLobby = [&](const std::function<void()>&) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      return false;
    };
    const int code = ClientApp::RunApp(options);
    if (code != 0 || seconds < 0) {
      state.SkipWithError("a run did not reach the lobby");
      return;
    }
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
  }
  state.counters["worst_s"] = worst;
  state.counters["aim_s"] = 1.5;
}

void IdleLobbyFrames(benchmark::State& state) {
  BenchSupport::Floor(state);
  Folder folder;
  if (!BenchSupport::Check(state, !folder.path.empty() && WarmUp(folder.path), "a first run reaches the lobby")) return;
  ClientApp::AppOptions options = Options(folder.path);
  bool ran = false;
  options.AtLobby = [&](const std::function<void()>& frame) {
    for (int i = 0; i < 300; ++i) frame();
    const uint64_t before = BenchSupport::ThreadAllocations();
    for (auto _ : state) frame();
    const double frames = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["allocs/frame"] = double(BenchSupport::ThreadAllocations() - before) / frames;
    ran = true;
    return false;
  };
  if (ClientApp::RunApp(options) != 0 || !ran) state.SkipWithError("the run did not reach the lobby");
}

// The steps: the lobby (its offer popup closed) measured between two shots,
// then the heroes screen the same way, and back to the lobby, where a run
// ends.
const char* const STEPS = R"(wait state ArvLobby within 60
wait window GenericOffer
tap GenericOffer/panel/close
wait closed GenericOffer
pause 1
shot lobby-begin
pause 5
shot lobby-end
tap MainMenuWindow/bar/heroes
wait window CharacterSelectWindow
pause 1
shot heroes-begin
pause 5
shot heroes-end
key Escape
wait closed CharacterSelectWindow
)";

// One screen's measured part: the frames between its two shots.
struct Measured {
  std::chrono::steady_clock::time_point begin;
  uint64_t before = 0;
  int32_t shots = 0;
  double seconds = -1;
  double allocations = 0;
};

void ClientFrames(benchmark::State& state) {
  BenchSupport::Floor(state);
  Folder folder;
  if (!BenchSupport::Check(state, !folder.path.empty() && WarmUp(folder.path), "a first run reaches the lobby")) return;
  // "pause 5" at 60 frames a second.
  constexpr int32_t FRAMES = 300;
  auto script = std::make_shared<ClientApp::ScreenScript>();
  std::string error;
  if (!BenchSupport::Check(state, script->Parse(STEPS, "bench", error), "the steps do not read: " + error)) return;
  Measured lobby, heroes;
  for (auto _ : state) {
    ClientApp::AppScreenOptions screen;
    screen.Width = 1280;
    screen.Height = 720;
    screen.DrawEveryFrame = true;
    screen.ContentDir = CLIENT_CONTENT_DIR;
    screen.Script = script;
    lobby = heroes = Measured{};
    screen.OnShot = [&](const std::string& name) {
      Measured& m = name.rfind("lobby", 0) == 0 ? lobby : heroes;
      if (m.shots++ == 0) {
        m.begin = std::chrono::steady_clock::now();
        m.before = BenchSupport::ThreadAllocations();
      } else {
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m.begin).count();
        m.allocations = double(BenchSupport::ThreadAllocations() - m.before) / FRAMES;
      }
    };
    const int code = ClientApp::RunAppOnScreen(Options(folder.path), screen);
    if (code != 0 || lobby.seconds <= 0 || heroes.seconds <= 0) {
      state.SkipWithError(("the run did not play its steps (exit " + std::to_string(code) + ")").c_str());
      return;
    }
    state.SetIterationTime(lobby.seconds / FRAMES);
  }
  state.counters["lobby_fps"] = FRAMES / lobby.seconds;
  state.counters["heroes_fps"] = FRAMES / heroes.seconds;
  state.counters["lobby_allocs/frame"] = lobby.allocations;
  state.counters["heroes_allocs/frame"] = heroes.allocations;
}

BENCHMARK(ClientFrames)->Name("ClientFrames/1280x720")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StartUpToLobby)->Name("StartUpToLobby/ours")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IdleLobbyFrames)->Name("IdleLobbyFrames/ours")->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // One core: the loop and every double's thread share it.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
  sched_setaffinity(0, sizeof one, &one);
  if (!ClientApp::RegisterModels()) std::fprintf(stderr, "bench_app_loop: the meta records did not all register\n");
  return BenchSupport::RunWithRatios(argc, argv, "The application loop against the loopback doubles", {},
                                     {{"ClientFrames/", "lobby_fps", 60, true},
                                      {"ClientFrames/", "heroes_fps", 60, true},
                                      {"ClientFrames/", "lobby_allocs/frame", 0},
                                      {"ClientFrames/", "heroes_allocs/frame", 0}});
}

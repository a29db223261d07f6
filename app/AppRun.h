#pragma once

// The whole client headless: the application loop from start-up through
// the configuration, the bundles, the login and the meta connection to the
// lobby, a story mission and back, against the client's offline servers
// started on loopback (servers/: the configuration and bundles host, the
// account service, the meta server with the game's rules, the analytics
// collector; offline only the first). The servers keep the player's state
// in the data folder between runs. The running client has the real
// implementation of every hook, window bridge, service and sink installed
// (AppServices.h lists them); the windows are the client's own.
//
// A run is a front end (the frame driver and the input source: headless,
// a scripted player that answers the download question, plays the first
// story mission and quits from the lobby) over the same steps. Stdout holds
// one line per state switch and the milestones (the lobby's items, wallet
// and open windows, the battle with its result and unit lines, the meta
// server's answer); an alert ends the run as a failure.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "servers/OfflineServers.h"

namespace Client::CoreLoop {
enum class CoreLoopState : int32_t;
}

namespace ClientApp {

class IAppScreen;

struct AppOptions {
  // Only the configuration and bundles host; the lobby on the sample inventory.
  bool Offline = false;
  // The data folder kept between runs; none: a fresh one, removed at the end.
  std::optional<std::string> DataDir;
  // The state the data folder keeps is moved aside first, and the run
  // starts as a new player.
  bool Reset = false;
  // The build folder (its compiled and packaged content, the bundles server folder).
  std::filesystem::path BuildFolder;
  // The tutorial's step assets and shared settings (content/tutorial of the
  // checkout); empty: the tutorial finds none and runs no step.
  std::filesystem::path TutorialFolder;
  // The built-in configuration says developersBuild: the lobby opens the
  // cheat menu beside its windows.
  bool DevelopersBuild = false;
  // Real seconds the run may take.
  double TimeLimitSeconds = 60.0;
  // The headless player's pause before its first retry of a failure an
  // alert offers to retry (each next one waits twice as long).
  std::chrono::milliseconds RetryPause{1000};
  // Where the run's lines go (a benchmark sends them away).
  std::FILE* Output = stdout;
  // The ports the offline servers ask for.
  Servers::OfflineServerPorts Ports;
  // Offline servers of another process (`client --serve servers`): the
  // folder of their connection file; none: the run starts its own.
  std::optional<std::filesystem::path> ServersFolder;
  // In the lobby, queue for a synchronous battle instead of the story
  // mission: headless a bot plays it, then the run quits (SyncBattles.h).
  enum class QueueFor { Nothing, Pvp, Coop };
  QueueFor Queue = QueueFor::Nothing;
  // The queued battle's bot checks every replayed unit (SyncBattles.h).
  bool SyncCheck = false;
  // Tests and benchmarks: called once the offline servers run, before the
  // client starts (a test puts its meta scripts in front of them).
  std::function<void(Servers::OfflineServers&)> AtServers;
  // Tests and benchmarks: called once when the lobby is first up, before
  // the scripted player starts its battle, with a function that runs one
  // frame of the loop (1/60 s, no wait). False: the player quits from the
  // lobby at once (and the run ends as done); true: it plays on.
  std::function<bool(const std::function<void()>& frame)> AtLobby;
  // Tests: asked after every frame (before the player acts on it) with the
  // loop's state; true: the player quits there and then (the engine loop's quit, whatever is open), and an
  // alert shown before it is no failure of the run.
  std::function<bool(Client::CoreLoop::CoreLoopState state)> QuitAt;
  // Tests: headless, every frame is 1/60 s run at once, never waiting for
  // its turn in real time (the loopback servers answer as frames go).
  bool FramesAtOnce = false;
  // A front end with a screen (AppScreen.h) instead of the headless one:
  // its frames and its player; not owned, outlives the run.
  IAppScreen* Screen = nullptr;
};

// Registers the data-file records and the protocol models every mode of
// the client reads; false when the meta records did not all register.
bool RegisterModels();

// 0 back in the lobby and quit; 1 a step failed, the data folder cannot be
// used or the time ran out; 3 the packaged content is missing.
int RunApp(const AppOptions& options);

}  // namespace ClientApp

#pragma once

// The whole client headless: the application loop from start-up through
// the configuration, the bundles, the login and the meta connection to the
// lobby, every outside server a double of ours on loopback (the
// configuration and bundles host, the account service, the meta server;
// offline only the first). A scripted player answers the download question
// and quits from the lobby. The windows are the client's own, over the
// window framework with the meta screens, the tutorial and (in a developers
// build) the cheat menu. Rewarded videos come from the platform layer's
// scripted ad mediation service, its key from the remote configuration. Stdout holds one line per state switch and the
// milestones (the lobby's open windows among them); an alert ends the run
// as a failure.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Testing::App {
class MetaServerDouble;
}

namespace ClientApp {

struct AppOptions {
  // Only the configuration and bundles host; the lobby on the sample inventory.
  bool Offline = false;
  // The data folder kept between runs; none: a fresh one, removed at the end.
  std::optional<std::string> DataDir;
  // The build folder (its packaged content and bundles server folder).
  std::filesystem::path BuildFolder;
  // The tutorial's step assets and shared settings (content/tutorial of the
  // checkout); empty: the tutorial finds none and runs no step.
  std::filesystem::path TutorialFolder;
  // The built-in configuration says developersBuild: the lobby opens the
  // cheat menu beside its windows.
  bool DevelopersBuild = false;
  // Real seconds the run may take.
  double TimeLimitSeconds = 60.0;
  // Where the run's lines go (a benchmark sends them away).
  std::FILE* Output = stdout;
  // Tests and benchmarks: scripts the meta double before the loop starts.
  std::function<void(Testing::App::MetaServerDouble&)> ScriptMeta;
  // Tests and benchmarks: called once when the lobby is first up, before
  // the scripted player starts its battle, with a function that runs one
  // frame of the loop (1/60 s, no wait). False: the player quits from the
  // lobby at once (and the run ends as done); true: it plays on.
  std::function<bool(const std::function<void()>& frame)> AtLobby;
};

// Registers the data-file records and the protocol models every mode of
// the client reads; false when the meta records did not all register.
bool RegisterModels();

// 0 back in the lobby and quit; 1 a step failed or the time ran out; 3 the
// packaged content is missing.
int RunApp(const AppOptions& options);

}  // namespace ClientApp

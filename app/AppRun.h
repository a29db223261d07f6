#pragma once

// The whole client headless: the application loop from start-up through
// the configuration, the bundles, the login and the meta connection to the
// lobby, every outside server a double of ours on loopback (the
// configuration and bundles host, the account service, the meta server;
// offline only the first). A scripted player answers the download question
// and quits from the lobby. Stdout holds one line per state switch and the
// milestones; an alert ends the run as a failure.

#include <filesystem>
#include <optional>
#include <string>

namespace ClientApp {

struct AppOptions {
  // Only the configuration and bundles host; the lobby on the sample inventory.
  bool Offline = false;
  // The data folder kept between runs; none: a fresh one, removed at the end.
  std::optional<std::string> DataDir;
  // The build folder (its packaged content and bundles server folder).
  std::filesystem::path BuildFolder;
  // Real seconds the run may take.
  double TimeLimitSeconds = 60.0;
};

// 0 back in the lobby and quit; 1 a step failed or the time ran out; 3 the
// packaged content is missing.
int RunApp(const AppOptions& options);

}  // namespace ClientApp

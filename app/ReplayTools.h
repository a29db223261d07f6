#pragma once

// The developers' replay tools of the application: the input replay manager
// and the performance run over it, made once and handed to the performance
// page and the battles; the page and the battles lose them when these go.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "client/battle/session/InputReplay.h"

namespace Client::Core {
class Scheduler;
}

namespace ClientApp {

struct ReplayToolsSetup {
  Client::Battle::ReplayNaming Naming;
  // The persistent data folder (the device's recordings under it).
  std::filesystem::path DataFolder;
  // The built-in resources' root (the shipped recordings under it); empty: none.
  std::filesystem::path BuiltInFolder;
  // Runs the delayed steps of forced exits and performance runs; not owned.
  Client::Core::Scheduler* Scheduler = nullptr;
  std::function<double()> RealTime;
  bool DevelopersBuild = false;
  bool RunPerformanceTest = false;
  // The client's input store, whose human input the manager records and
  // plays back while the tools live; not owned, outlives them.
  BattleInput* Input = nullptr;
};

// The "*.bytes" files under `folder`/BattleReplays, named by their path
// below it without the extension, in name order.
std::vector<Client::Battle::BinaryAsset> BuiltInReplayAssets(const std::filesystem::path& folder);

class AppReplayTools {
 public:
  explicit AppReplayTools(ReplayToolsSetup setup);
  ~AppReplayTools();
  AppReplayTools(const AppReplayTools&) = delete;
  AppReplayTools& operator=(const AppReplayTools&) = delete;

  Client::Battle::BattleReplayManager& Manager() { return *mManager; }
  Client::Battle::PerformanceTestRunner& Runner() { return *mRunner; }

 private:
  class SchedulerLink;
  class ReportLink;
  std::unique_ptr<SchedulerLink> mScheduler;
  std::unique_ptr<ReportLink> mReport;
  std::unique_ptr<Client::Battle::BattleReplayManager> mManager;
  std::unique_ptr<Client::Battle::PerformanceTestRunner> mRunner;
  BattleInput* mInput = nullptr;
};

}  // namespace ClientApp

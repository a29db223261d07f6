/*
 * Links the battle replay classes to the application's scheduler, performance page and input
 * store. Construction makes the two small adapters first, gathers the shipped recordings, builds
 * the manager over them and the runner over the manager, then publishes raw pointers to both.
 * Destruction goes the other way: the published pointers are withdrawn before the objects behind
 * them are freed.
 */
#include "app/ReplayTools.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "client/app/director/Scheduler.h"
#include "client/battle/world/BattleInput.h"
#include "devtools/battletests/PerformanceMonitoring.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"

namespace ClientApp {

namespace fs = std::filesystem;
namespace CB = Client::Battle;
using Devtools::BattleTests::PerformanceMonitoringCheats;

// The session's numbered repeating tasks over the application's scheduler:
// each task is its own callback (this link, "task{id}").
class AppReplayTools::SchedulerLink final : public CB::IScheduler {
 public:
  explicit SchedulerLink(Client::Core::Scheduler* scheduler) : mScheduler(scheduler) {}
  ~SchedulerLink() override {
    // The scheduled actions carry this object as their target, so whatever is still registered has
    // to go before the link does.
    if (mScheduler != nullptr) mScheduler->UnscheduleAllByTarget(this);
  }

  int32_t ScheduleRepeating(float intervalSeconds, std::function<void()> action) override {
    // Ids count up from 1 within one link, and one is handed out even without a scheduler;
    // removing it later then does nothing.
    const int32_t id = ++mLast;
    if (mScheduler == nullptr) {
      Shared::Log::e("Replay tools: no scheduler for a delayed step");
      return id;
    }
    mScheduler->ScheduleUpdate(Client::Core::ScheduleAction::Of(this, Method(id), std::move(action)), intervalSeconds);
    return id;
  }
  void Remove(int32_t id) override {
    // The action is found by target and method name, so the empty lambda only fills the slot:
    // removing id 3 looks for "task3" of this link.
    if (mScheduler != nullptr) mScheduler->Unschedule(Client::Core::ScheduleAction::Of(this, Method(id), [] {}), false);
  }

 private:
  static std::string Method(int32_t id) { return "task" + std::to_string(id); }
  Client::Core::Scheduler* mScheduler;
  int32_t mLast = 0;
};

// Holds no state of its own: both calls go straight to the static performance page.
class AppReplayTools::ReportLink final : public CB::IPerformanceRunReport {
 public:
  void AddErrorToReport(const std::string& text) override { PerformanceMonitoringCheats::AddErrorToReport(text); }
  void LogPerformanceReportToConsole() override { PerformanceMonitoringCheats::LogPerformanceReportToConsole(); }
};

namespace {

// "yyyy-MM-dd--HH-mm-ss" of the local time: the saved recordings' names.
std::string LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The format yields 20 characters and a terminator, which 32 bytes hold; localtime_r fills the
  // caller's struct rather than a shared static one.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d--%H-%M-%S", &local);
  return text;
}

}  // namespace

std::vector<CB::BinaryAsset> BuiltInReplayAssets(const fs::path& folder) {
  std::vector<CB::BinaryAsset> assets;
  if (folder.empty()) return assets;
  const fs::path root = folder / CB::BattleReplayStorage::BASE_FOLDER_NAME;
  // The error_code overloads keep a missing or unreadable folder from throwing; the caller then
  // gets an empty list.
  std::error_code error;
  if (!fs::is_directory(root, error)) return assets;
  fs::recursive_directory_iterator it(root, error), end;
  for (; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error) || it->path().extension() != ".bytes") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      Shared::Log::e("Replay tools: cannot read the built-in replay {0}", it->path().string());
      continue;
    }
    assets.push_back(CB::BinaryAsset{it->path().stem().string(), std::move(bytes)});
  }
  // A listing that breaks off midway is logged, and the assets read up to then are still sorted
  // and returned.
  if (error) Shared::Log::e("Replay tools: cannot list the built-in replays: {0}", error.message());
  // Directory iteration has no specified order, so sorting makes the list the same from run to
  // run.
  std::sort(assets.begin(), assets.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
  return assets;
}

AppReplayTools::AppReplayTools(ReplayToolsSetup setup)
    : mScheduler(std::make_unique<SchedulerLink>(setup.Scheduler)), mReport(std::make_unique<ReportLink>()) {
  CB::BattleReplayServices services;
  services.Naming = setup.Naming;
  services.DataFolder = setup.DataFolder;
  services.BuiltIn = BuiltInReplayAssets(setup.BuiltInFolder);
  services.Scheduler = mScheduler.get();
  services.RealTime = std::move(setup.RealTime);
  services.LocalNow = LocalNow;
  mManager = std::make_unique<CB::BattleReplayManager>(std::move(services));
  mRunner = std::make_unique<CB::PerformanceTestRunner>(*mManager, *mScheduler,
                                                        Client::YALGameConfig::Data().telemetryBattleEnabled, *mReport,
                                                        setup.DevelopersBuild, setup.RunPerformanceTest);
  mInput = setup.Input;
  if (mInput != nullptr) mInput->Replay = mManager.get();
  PerformanceMonitoringCheats::SetReplayTools(mManager.get(), mRunner.get());
}

AppReplayTools::~AppReplayTools() {
  // Each pointer is cleared only if it still is this object's: when tools B were made before tools
  // A are destroyed, A leaves B's registration in place.
  if (mInput != nullptr && mInput->Replay == mManager.get()) mInput->Replay = nullptr;
  if (PerformanceMonitoringCheats::Replays() == mManager.get()) PerformanceMonitoringCheats::SetReplayTools(nullptr, nullptr);
  // The runner was built on a reference to the manager, so it goes first. The scheduler and report
  // links, which both were given, are freed after this body as the remaining members.
  mRunner.reset();
  mManager.reset();
}

}  // namespace ClientApp

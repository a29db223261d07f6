// The "Performance monitoring" page: the report's switches and outputs and
// the replay tools (the automated performance run, built-in and local
// replays, recording).

#include <stdexcept>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/loop/BattleContexts.h"
#include "client/battle/session/InputReplay.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "devtools/battletests/InputDebugger.h"
#include "devtools/battletests/PerformanceMonitoring.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "log/Log.h"

namespace Devtools::BattleTests {

namespace {

using Cheats::CheatElement;
using Cheats::CheatList;
using Cheats::LobbyCheatsWindow;
using Client::Battle::ReplayFolder;

// Both pointers are borrowed and stay null until SetReplayTools runs, so each use tests them
// first. Whoever installed them has to set them to null before destroying the objects.
struct ReplayTools {
  Client::Battle::BattleReplayManager* Replays = nullptr;
  Client::Battle::PerformanceTestRunner* Runner = nullptr;
};

// One shared instance, made on first use. The rows ask for it at click time instead of capturing a
// tool pointer, so a page already open follows a later SetReplayTools.
ReplayTools& PageTools() {
  static ReplayTools tools;
  return tools;
}

// The pointer leads into the manager's storage, so it is fetched anew for each use and not
// captured by a row.
const ReplayFolder* StorageRoot(bool local) {
  Client::Battle::BattleReplayManager* replays = PageTools().Replays;
  if (replays == nullptr) return nullptr;
  return local ? &replays->LocalStorage().BaseFolder() : &replays->ResourcesStorage().BaseFolder();
}

// False both without a manager and with an empty root folder; the rows treat the two cases alike.
bool HasReplays(bool local) {
  const ReplayFolder* root = StorageRoot(local);
  return root != nullptr && !root->IsEmpty();
}

// The folder at `path` below the storage's root; null when it is gone.
const ReplayFolder* FolderAt(bool local, const std::vector<std::string>& path) {
  // Walks down one name per round: the path {"a", "b"} goes from the root to "a" and then to "b".
  // An empty path gives the root itself.
  const ReplayFolder* folder = StorageRoot(local);
  for (const std::string& name : path) {
    // Covers a missing storage root as well as a name the round before did not find.
    if (folder == nullptr) return nullptr;
    const ReplayFolder* next = nullptr;
    for (const auto& sub : folder->SubFolders) {
      if (sub != nullptr && sub->Name == name) {
        next = sub.get();
        break;
      }
    }
    // Stays null when no sub-folder matched. If that was the last name, the loop ends and the null
    // is the result.
    folder = next;
  }
  return folder;
}

const char* MonitorOnOff(bool on) { return on ? "On" : "Off"; }

}  // namespace

void PerformanceMonitoringCheats::SetReplayTools(Client::Battle::BattleReplayManager* replays,
                                                 Client::Battle::PerformanceTestRunner* runner) {
  PageTools().Replays = replays;
  PageTools().Runner = runner;
  // A start function the manager already has is kept; the application's own choice wins over this
  // one.
  if (replays != nullptr && !replays->HasStartLevel()) replays->SetStartLevel(&StartReplayLevel);
}

bool PerformanceMonitoringCheats::StartReplayLevel(const Client::Battle::BattleReplay& replay) {
  namespace Common = Shared::Battle::Common;
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  // Tested before anything is copied, as the start is an optional hook of the data root and the
  // rest is of no use without it.
  if (data == nullptr || !data->TryStartLevelWithContext) {
    Shared::Log::e("Replay start: no lobby to start the battle of mission '{0}' in", replay.MissionID());
    return false;
  }
  const Common::IMissionsData* missions = data->MissionsData();
  const Common::MissionInfo* mission = missions != nullptr ? missions->GetMission(replay.MissionID()) : nullptr;
  if (mission == nullptr) {
    Shared::Log::e("Replay start: no mission '{0}'", replay.MissionID());
    return false;
  }
  // The replay is const and keeps its own data; the context needs copies it can own.
  std::unique_ptr<Common::BattleTopology> topology = replay.CopyTopology();
  std::unique_ptr<Common::PlayerDataSet> players = replay.CopyPlayerSet();
  if (topology == nullptr || players == nullptr) {
    // With both parts missing, only the topology is named.
    Shared::Log::e("Replay start: the recording of mission '{0}' holds no {1}", replay.MissionID(),
                   topology == nullptr ? "topology" : "hero set");
    return false;
  }
  auto context = std::make_shared<Client::CoreLoop::AsyncBattleContext>(Common::BattleMode::AsyncPVE,
                                                                         Common::ClientId(replay.PlayerID()));
  // The context says why when the descriptions do not load.
  if (!context->SetMissionInfo(mission)) return false;
  // Handed over only once the mission was accepted; after a refusal the copies simply die with
  // this call.
  context->targetTopology = std::move(topology);
  context->playersSet = std::move(players);
  data->TryStartLevelWithContext(context);
  // True says that the context was passed on, not that the battle has begun.
  return true;
}

Client::Battle::BattleReplayManager* PerformanceMonitoringCheats::Replays() { return PageTools().Replays; }

CheatElement PerformanceMonitoringCheats::Get(LobbyCheatsWindow& cheatWindow) {
  // The page is built at the click, so its rows match the state at opening. The window is captured
  // by reference and has to outlive the entry.
  return CheatElement("Performance monitoring", [&cheatWindow] {
    cheatWindow.PushNewCheats(GetElements(cheatWindow), "Performance monitoring cheats");
  });
}

// Two kinds of rows depend on state. Some are added or left out once, while the list is built;
// others are always there and compute their label through a function, so the label can follow a
// switch without a new list.
CheatList PerformanceMonitoringCheats::GetElements(LobbyCheatsWindow& cheatWindow) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  list->push_back(CheatElement("Print Device Info", [] { PrintDeviceInfo(); }));
  if (HasReplays(false)) {
    list->push_back(CheatElement("Performance test", [] {
      // The row depends on the built-in replays, not on the runner, so the runner can be missing
      // here.
      if (PageTools().Runner == nullptr) {
        Shared::Log::e("Performance test: no performance run in this application");
        return;
      }
      PageTools().Runner->PerformanceTest();
    }));
  }
  list->push_back(CheatElement([] { return std::string("Collect FPS & Memory(") + MonitorOnOff(Enabled()) + ")"; },
                               [&cheatWindow] {
                                 // The setting is flipped before the refresh, so that the label is
                                 // read from the new value.
                                 SetEnabled(!Enabled());
                                 cheatWindow.Refresh();
                               }));
  list->push_back(CheatElement("Log results", [] { LogPerformanceReportToConsole(); }));
  if (IsTeamChatEnabled()) {
    list->push_back(CheatElement(std::string("Send to ") + REPORT_CHANNEL, [] { SendReports(); }));
  }
  list->push_back(CheatElement("Clear results", [] { Clear(); }));
  if (HasReplays(false)) {
    list->push_back(CheatElement("Builtin replays", [&cheatWindow] {
      const ReplayFolder* root = StorageRoot(false);
      // The manager may have been taken away since the row was added.
      if (root == nullptr) return;
      cheatWindow.PushNewCheats(GetElementsFromReplayFolder(false, {}, cheatWindow), root->Name);
    }));
  }
  list->push_back(CheatElement(
      [] {
        // Reads "Off" without a manager, which keeps the label usable when recording is
        // impossible.
        return std::string("Record replay(") + MonitorOnOff(PageTools().Replays != nullptr && PageTools().Replays->IsRecording()) +
               ")";
      },
      [&cheatWindow] {
        Client::Battle::BattleReplayManager* replays = PageTools().Replays;
        if (replays == nullptr) {
          Shared::Log::e("Record replay: no replay manager in this application");
          return;
        }
        replays->SetIsRecording(!replays->IsRecording());
        cheatWindow.Refresh();
      }));
  list->push_back(CheatElement([] { return std::string(HasReplays(true) ? "Local replays" : "No replays"); },
                               [&cheatWindow] {
                                 // The row stays on the page under the label "No replays", and a
                                 // click on it then does nothing.
                                 if (!HasReplays(true)) return;
                                 CheatList page = GetElementsFromReplayFolder(true, {}, cheatWindow);
                                 // Put in front of the root page only; the pages of sub-folders
                                 // are built without it.
                                 page->insert(page->begin(), CheatElement("Delete local replays", [&cheatWindow] {
                                   if (PageTools().Replays != nullptr) PageTools().Replays->ClearLocalStorage();
                                   // Leaves the page just emptied, whose remaining rows name
                                   // replays that were deleted.
                                   cheatWindow.PopOldCheats();
                                 }));
                                 // The root cannot be null here: HasReplays(true) found it at the
                                 // start of this same click.
                                 cheatWindow.PushNewCheats(page, StorageRoot(true)->Name);
                               }));
  list->push_back(CheatElement("Dump References", [] {
    Client::UI::ArvWindowResourceHelper* helper = Client::UI::ArvWindowResourceHelper::Instance();
    Shared::Log::e("{0}", helper != nullptr ? helper->ToString() : std::string("no UI asset loader"));
  }));
  list->push_back(CheatElement("Debug Input", [] { InputDebugger::Toggle(); }));
  // Raised out of the click on purpose: the crash reporting's test.
  list->push_back(CheatElement("Throw Exception", [] { throw std::runtime_error(EXCEPTION_TEXT); }));
  return list;
}

CheatList PerformanceMonitoringCheats::GetElementsFromReplayFolder(bool local, const std::vector<std::string>& path,
                                                                  LobbyCheatsWindow& cheatWindow) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  const ReplayFolder* folder = FolderAt(local, path);
  if (folder == nullptr) return list;
  for (const auto& sub : folder->SubFolders) {
    if (sub == nullptr) continue;
    // Each row carries its full path by value. In the folder {"a"}, the sub-folder "b" gets {"a",
    // "b"}, and the last name doubles as the title of its page.
    std::vector<std::string> below = path;
    below.push_back(sub->Name);
    list->push_back(CheatElement(sub->Name, [&cheatWindow, local, below] {
      cheatWindow.PushNewCheats(GetElementsFromReplayFolder(local, below, cheatWindow), below.back());
    }));
  }
  for (size_t i = 0; i < folder->BattleReplays.size(); ++i) {
    // Copied because the row can outlive the file entry it was made from; the click searches for
    // the replay by this name.
    const std::string name = folder->BattleReplays[i].Name();
    list->push_back(CheatElement(name, [local, path, name] {
      const ReplayFolder* now = FolderAt(local, path);
      Client::Battle::BattleReplayManager* replays = PageTools().Replays;
      // The folder or the manager can be gone by the time of the click, which then does nothing.
      if (now == nullptr || replays == nullptr) return;
      for (const Client::Battle::ReplayFile& file : now->BattleReplays) {
        if (file.Name() != name) continue;
        // A replay that does not read is not played; the loader says why.
        if (std::unique_ptr<Client::Battle::BattleReplay> replay = file.Load()) replays->PlayReplay(std::move(replay), name);
        // The search ends at the first file of that name, whether it loaded or not.
        return;
      }
    }));
  }
  return list;
}

}  // namespace Devtools::BattleTests

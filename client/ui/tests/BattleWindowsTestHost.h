/*
 * Gives battle window tests a HUD they can steer and inspect, plus builders for the rig options,
 * window requests, animation machines and a tower inventory. A test sets the public fields of the
 * fake HUD, lets a window ask it through the host interface, then reads the recorded answers and
 * counters. The HUD hands out pointers and callbacks into itself, so it must outlive the windows
 * that use them.
 */
#pragma once

// What the battle's window tests stand in for: the HUD module the windows
// ask, with its PvE answer channel recording every answer, and the rig over
// the framework's and the battle's windows.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/battle/session/PVEExtension.h"
#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/battle/IngameUserInputWindow.h"
#include "client/ui/battle/LevelDataStorage.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/StoryTowerModels.h"
#include "testing/app/MetaRig.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/UiRig.h"

namespace BattleWindowsTest {

// One window state report. The defaulted comparison covers all three fields, so a test can compare
// whole answers.
struct Answer {
  int32_t windowId = 0;
  bool isOpen = false;
  int32_t param = 0;
  bool operator==(const Answer&) const = default;
};

// Keeps window state reports in the order they arrive, repeats included. The other three calls are
// accepted and leave no trace, so a test cannot observe them here.
class RecordingHandler final : public Mixed::IPVEUserInputHandler {
 public:
  std::vector<Answer> answers;
  void CloseDialog(const std::optional<std::string>&) override {}
  void StopHighlight(const std::string&) override {}
  void CloseBattleHelpWindow(const std::string&) override {}
  void WindowState(int32_t windowID, bool isOpen, int32_t param) override {
    answers.push_back(Answer{windowID, isOpen, param});
  }
};

class FakeHud final : public Client::Battle::View::IHUDWindowHost {
 public:
  RecordingHandler handler;
  bool hasHandler = true;
  // While this is empty, LevelData() returns null.
  std::optional<Client::Battle::View::LevelDataStorage> level;
  // Owned here and looked up by position; the windows get raw pointers.
  std::vector<std::unique_ptr<Client::UI::AnimationMachine>> levelMachines;
  Shared::Battle::Common::BattleMode mode = Shared::Battle::Common::BattleMode::AsyncPVE;
  int32_t respawns = 0;
  int32_t coopLosses = 0;
  int32_t surrenders = 0;
  bool hasCoopLose = true;
  bool hasSurrender = true;

  // Clearing hasHandler makes the HUD answer null, which lets a test take the path without an
  // answer channel.
  Mixed::IPVEUserInputHandler* PVEUserInputHandler() override { return hasHandler ? &handler : nullptr; }
  // The pointer leads into the optional itself, so resetting `level` leaves earlier results
  // dangling.
  const Client::Battle::View::LevelDataStorage* LevelData() override { return level ? &*level : nullptr; }
  Client::UI::AnimationMachine* LevelAnimationMachine(int32_t index) override {
    // Out of range gives null: with two machines, index 1 finds the second, while -1 and 2 find
    // none. The sign is tested before the cast to an unsigned type.
    if (index < 0 || static_cast<size_t>(index) >= levelMachines.size()) return nullptr;
    return levelMachines[static_cast<size_t>(index)].get();
  }
  Shared::Battle::Common::BattleMode BattleMode() override { return mode; }
  void OnRespawn() override { ++respawns; }
  std::function<void()> OnPlayerSyncCoopLose() override {
    // An empty function tells the caller that there is no such action; otherwise the callback
    // counts its calls. It captures this object and must not run after it is gone.
    if (!hasCoopLose) return {};
    return [this] { ++coopLosses; };
  }
  std::function<void()> OnPlayerSurrender() override {
    if (!hasSurrender) return {};
    return [this] { ++surrenders; };
  }
};

inline Testing::Ui::UiRig::Options RigOptions(std::vector<std::pair<std::string, std::string>> terms = {}) {
  Testing::Ui::UiRig::Options o;
  // The lambda captures nothing, so the options may be kept after this function returns.
  o.windows = [](Client::UI::ArvWindowSettings& s) { Client::Battle::View::BattleWindowCatalogue::AddTo(s); };
  o.terms = std::move(terms);
  return o;
}

inline Shared::Battle::Trusted::ManageWindowEvent Request(int32_t windowId, int32_t param = 0,
                                                          std::string stringParam = {}) {
  Shared::Battle::Trusted::ManageWindowEvent e;
  e.WindowId = windowId;
  e.Param = param;
  e.StringParam = std::move(stringParam);
  return e;
}

// A machine with one state per tag, each `seconds` long.
inline std::unique_ptr<Client::UI::AnimationMachine> MachineWith(std::vector<int32_t> tags, float seconds) {
  // Tags {5, 7} with 0.5 seconds give two states in that order, each 0.5 long. A repeated tag gets
  // a state of its own.
  auto m = std::make_unique<Client::UI::AnimationMachine>();
  for (int32_t tag : tags) {
    Client::UI::AnimationMachine::State s;
    s.stateTag = tag;
    s.duration = seconds;
    m->states.push_back(s);
  }
  m->unscaled = true;
  return m;
}

// A data root whose inventory holds the tower building (description 22)
// at `missionId` of missions marked as checkpoints or not, with revive
// prices of one element each (currency 6, the counts given).
class TowerInventory {
 public:
  // The description has to be edited before the container is moved into the rig. The missions are
  // replaced, one for each flag, whereas the revive prices are appended: counts {10, 20} add two
  // prices, and an empty list adds none.
  TowerInventory(std::vector<bool> checkpoints, int16_t missionId, std::vector<int32_t> reviveCounts = {}) {
    auto container = MetaTesting::KindsContainer();
    auto& data = *container->TowerMissionsBuildingDataDescriptions.front();
    data.missions.clear();
    for (bool c : checkpoints) {
      data.missions.push_back(std::make_unique<Shared::CommonData::Yal::TowerMissionDescription>());
      data.missions.back()->_checkpoint = c;
    }
    for (int32_t count : reviveCounts) {
      auto price = std::make_unique<Shared::CommonData::Yal::Price>();
      price->Add(6, count);
      data.reviveHeroesPrices.push_back(std::move(price));
    }
    // The result is kept instead of asserted, so a test has to check `ok` itself.
    ok = rig.UseDatabase(std::move(container));
    auto item = std::make_unique<Shared::Meta::Common::TowerMissionsBuildingClientItem>();
    item->ItemId = Shared::ArvMeta::Items::ItemID(9000);
    item->DescId = 22;
    item->MissionId = missionId;
    std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> entries;
    entries.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Add(std::move(item)));
    // The building arrives as an Add update, after the database with its description has been
    // handed over.
    rig.Inventory().OnItemsUpdated(entries);
  }
  // Borrowed from the inventory; the caller must not delete it.
  Shared::Meta::Common::TowerMissionsBuildingClientItem* Building() { return rig.Inventory().TowerBuildingItem; }
  Testing::App::MetaRig rig;
  bool ok = false;
};

}  // namespace BattleWindowsTest

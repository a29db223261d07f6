/*
 * Drives two chains of server requests that play through missions without a battle, one for the
 * story missions and one for the daily ones. Each step starts a mission, reports it as won from
 * the start reply, and takes the next mission from the completion reply, so one mission is in
 * progress at a time. The story run works from a list collected up front and puts failed missions
 * aside for later passes; the daily run looks up its next chain afresh each step and stops at the
 * first failure. The model objects live through the shared pointers their callbacks capture, and a
 * spinner covers the screen until a closing alert.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/IWithLevelExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/battle/session/PlayerFinishBattleInfo.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowList.h"
#include "devtools/cheats/CheatPages.h"
#include "log/Log.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"

namespace Devtools::Cheats {

namespace {

using Model = ServerCheats::CompleteStoryMissionsModel;
using Shared::ArvMeta::Items::ItemID;
using Client::UI::WindowList;

// Null when no core loop data exists. The steps and reply callbacks call this again instead of
// keeping the pointer, because the data may have changed while a request was under way.
ArvMeta::PlayerInventory* CompletionInventory() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

// Every step starts so: the announcements the last mission's rewards may
// have opened go, and the spinner covers the screen again.
void BeginStep() {
  Client::UI::WaitingSpinnerWindow::CloseSpinner();
  // Without a window manager only the three closes are skipped; the spinner is still reopened.
  if (Client::UI::ArvWindowManager* m = Client::UI::ArvWindowManager::Instance()) {
    for (int32_t id : {WindowList::AccountLevelUpWindow, WindowList::NewHeroWindow, WindowList::NewShip}) {
      m->Close(id, false);
    }
  }
  Client::UI::WaitingSpinnerWindow::OpenSpinner();
}

// The report a won three-star battle of one hero gives.
Client::Battle::PlayerFinishBattleInfo WonReport(int16_t heroDescId, Client::Battle::MetaMissionType type) {
  Client::Battle::PlayerFinishBattleInfo info;
  info.MissionType = type;
  info.IsWin = true;
  info.Stars = 3;
  info.HeroDescIds = std::vector<int16_t>{heroDescId};
  Client::Battle::PlayerFinishBattleInfo::HpData hp;
  hp.Hps = 1.0f;
  // One entry, to go with the single id in HeroDescIds.
  info.HeroHps = std::vector<Client::Battle::PlayerFinishBattleInfo::HpData>{hp};
  return info;
}

// The core building is graded up once per mission started, to its top.
void GradeUpCoreBuilding(ArvMeta::PlayerInventory& inventory) {
  const auto* core = inventory.CoreBuildingItem;
  if (core == nullptr) return;
  const auto* d = dynamic_cast<const Shared::CommonData::Yal::BuildingItemDescription*>(
      ArvMeta::ItemsExtensions::TryGetDescription(core->DescId));
  // Nothing is sent at grade 0 or at the top: with a maximum of 10, a building at 9 gets the
  // command and one at 10 does not.
  if (d == nullptr || core->Grade() == 0 || core->Grade() >= ArvMeta::IWithGradesExtensions::GetMaxGrade(*d)) return;
  ServerCheats::SendCheat("gradeup " + core->ItemId.ToString());
}

}  // namespace

// Collects the missions of all difficulty levels in map order, skipping null entries. Without
// mission data the list stays empty, and Start goes straight to the closing alert. The result has
// to be held by a shared pointer, since CompleteMission calls shared_from_this.
std::shared_ptr<Model> Model::Create() {
  std::shared_ptr<Model> model(new Model());
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* map = data != nullptr ? data->MissionsData() : nullptr;
  if (map != nullptr) {
    for (Shared::Battle::Common::DifficultyLevel level : map->DifficultyLevels()) {
      const auto* difficulty = map->GetDifficulty(level);
      if (difficulty == nullptr) continue;
      for (const auto& chapter : difficulty->ChaptersInfoList) {
        if (chapter == nullptr) continue;
        for (const auto& mission : chapter->MissionsInfo) {
          if (mission != nullptr) model->missions.push_back(ActMission{chapter->Uid, mission->Uid});
        }
      }
    }
  }
  // Taken from the end: the first collected goes first.
  std::reverse(model->missions.begin(), model->missions.end());
  return model;
}

// Retries are counted on top of the first pass: a maxTryCount of 2 allows up to three passes, the
// first and two over the missions that failed.
void Model::Start() {
  tryCount = maxTryCount;
  Client::UI::WaitingSpinnerWindow::OpenSpinner();
  CompleteNextMission();
}

void Model::Finish(const std::string& text) {
  Shared::Log::d("{0}", text);
  Client::UI::BasePopupWindow::ShowAlert("", text, "Ok", {});
  // BeginStep has left the spinner open by the time a run ends, so it has to be closed here or it
  // would stay over the screen.
  Client::UI::WaitingSpinnerWindow::CloseSpinner();
}

// Takes one mission from the end of the list and starts it; the reply callbacks call back in here
// for the next. When the list runs out, the failed missions become the new list, until none failed
// or the retries are spent.
void Model::CompleteNextMission() {
  BeginStep();
  if (missions.empty()) {
    if (tryCount < 1 || secondTry.empty()) {
      Finish("All missions are completed!");
      return;
    }
    --tryCount;
    // Failed missions are also taken from the end, so a retry pass runs in reverse order of
    // failure: if A and then C failed, C is tried first. The list is now non-empty, so the call
    // below goes on to a mission and does not come back to this branch.
    missions.insert(missions.end(), secondTry.begin(), secondTry.end());
    secondTry.clear();
    CompleteNextMission();
    return;
  }
  // A copy, because pop_back destroys the element.
  const ActMission next = missions.back();
  missions.pop_back();
  ArvMeta::PlayerInventory* inventory = CompletionInventory();
  const Shared::ArvMeta::Items::HeroItem* hero = nullptr;
  if (inventory != nullptr) {
    // Only the first entry of the hero collection is used, with no check of any mission
    // requirements.
    for (const auto& [id, owned] : inventory->Heroes) {
      hero = owned;
      break;
    }
  }
  // Nothing to start the missions with: the routine ends saying why.
  if (inventory == nullptr || hero == nullptr || inventory->StoryMissions == nullptr) {
    // With no inventory the hero is null too, so that case gives the hero message.
    Finish(hero == nullptr ? "No hero to complete the story missions with!"
                           : "No story missions building to complete the missions in!");
    return;
  }
  CompleteMission(next.actUid, next.missionUid, hero, inventory->StoryMissions->ItemId);
  GradeUpCoreBuilding(*inventory);
}

void Model::OnMissionError(const std::string& actUid, const std::string& missionUid) {
  secondTry.push_back(ActMission{actUid, missionUid});
}

// Sends the start request and, once it succeeds, the won report. Each outcome leads to exactly one
// CompleteNextMission call, which keeps the chain going; a path without it would leave the run
// halted under the spinner.
void Model::CompleteMission(const std::string& actUid, const std::string& missionUid,
                            const Shared::ArvMeta::Items::HeroItem* heroItem, ItemID buildingItemId) {
  Shared::Log::d("CompleteMission({0}, {1}) Started...", actUid, missionUid);
  ArvMeta::PlayerInventory* inventory = CompletionInventory();
  ArvMeta::Items::MissionsSubService* service = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
  std::shared_ptr<Model> self = shared_from_this();
  if (service == nullptr || heroItem == nullptr) {
    // The failure must be recorded before moving on. If this was the last mission in the list, the
    // next step would otherwise find both lists empty and end the run without a retry.
    OnMissionError(actUid, missionUid);
    CompleteNextMission();
    return;
  }
  // The callbacks capture this id and copies of the two uid strings, so they don't depend on the
  // hero item or the caller's local mission still existing when the reply comes.
  const int16_t heroDescId = heroItem->DescId;
  service->StartStoryMission(
      actUid, missionUid, {heroItem->ItemId}, buildingItemId,
      [self, actUid, missionUid, heroDescId] {
        ArvMeta::PlayerInventory* now = CompletionInventory();
        ArvMeta::Items::MissionsSubService* reporter = now != nullptr ? now->ItemsService().Missions() : nullptr;
        if (reporter == nullptr) {
          self->OnMissionError(actUid, missionUid);
          self->CompleteNextMission();
          return;
        }
        // Read from the service after the start has succeeded, then used both in the report and in
        // the completion call, so the two agree.
        const auto type = reporter->CurrentMissionType();
        reporter->CompleteMission(
            WonReport(heroDescId, type), type, 0,
            [self, actUid, missionUid](const Shared::ArvMeta::ItemsDropData*) {
              Shared::Log::d("CompleteMission({0}, {1}) Completed successfully!", actUid, missionUid);
              self->CompleteNextMission();
            },
            [self, actUid, missionUid] {
              self->OnMissionError(actUid, missionUid);
              Shared::Log::d("CompleteMission({0}, {1}) Completed with validation error!", actUid, missionUid);
              self->CompleteNextMission();
            },
            [self, actUid, missionUid](NewProtocol::IRequestFail&) {
              self->OnMissionError(actUid, missionUid);
              Shared::Log::d("CompleteMission({0}, {1}) Completed with error!", actUid, missionUid);
              self->CompleteNextMission();
            });
      },
      [self, actUid, missionUid](NewProtocol::IRequestFail&) {
        self->OnMissionError(actUid, missionUid);
        Shared::Log::d("CompleteMission({0}, {1}) Can't be started because of error!", actUid, missionUid);
        self->CompleteNextMission();
      });
}

// ---- daily missions

using Daily = ServerCheats::CompleteDailyMissionsModel;
using Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient;
using Shared::ArvMeta::DailyMissions::DailyMissionsChainClient;

std::shared_ptr<Daily> Daily::Create() { return std::shared_ptr<Daily>(new Daily()); }

void Daily::ShowAlert(const std::string& text) {
  Shared::Log::d("{0}", text);
  Client::UI::BasePopupWindow::ShowAlert("", text, "Ok", {});
  Client::UI::WaitingSpinnerWindow::CloseSpinner();
}

// Returns the first non-null hero that meets the chain's requirements, or null. A chain without a
// description accepts any hero.
const Shared::ArvMeta::Items::HeroItem* Daily::GetFirstValidHero(const DailyMissionsChainClient& chain) {
  ArvMeta::PlayerInventory* inventory = CompletionInventory();
  if (inventory == nullptr) return nullptr;
  const auto* description = chain.dailyMissionChainDescription;
  for (const auto& [id, hero] : inventory->Heroes) {
    if (hero == nullptr) continue;
    if (description == nullptr || ArvMeta::RequirementsExtensions::Check(&description->HeroRequirements(), hero, false)) {
      return hero;
    }
  }
  return nullptr;
}

// Finds the first chain that is not collected, has a next mission and has a hero fit for it; a
// chain lacking such a hero is passed over for the next one. The hero is reset first, so it is
// non-null exactly when a chain is returned. The returned pointer is not owned by the caller.
const DailyMissionsChainClient* Daily::GetValidChain(const DailyMissionBuildingClient& building,
                                                     const Shared::ArvMeta::Items::HeroItem*& hero) {
  hero = nullptr;
  if (!building.MissionsChains().has_value()) return nullptr;
  for (const auto& chain : *building.MissionsChains()) {
    if (chain == nullptr || chain->Collected() || chain->NextMission() == nullptr) continue;
    if (const auto* found = GetFirstValidHero(*chain)) {
      hero = found;
      return chain.get();
    }
  }
  return nullptr;
}

void Daily::CompleteNextMission() {
  BeginStep();
  // False means that no request was sent, so no callback will follow and the run has to end here.
  if (!TryCompleteNextMission()) ShowAlert("All valid daily missions complete!");
}

// Returns true once the start request is handed to the service, not when the mission is done;
// later failures are reported by the callbacks. A failure ends the run because there is no list of
// failed chains here: the next search could pick the same chain again and repeat without end.
bool Daily::TryCompleteNextMission() {
  ArvMeta::PlayerInventory* inventory = CompletionInventory();
  const auto* building = inventory != nullptr ? inventory->DailyMissionsItem : nullptr;
  ArvMeta::Items::MissionsSubService* service = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
  if (building == nullptr || service == nullptr) return false;
  const Shared::ArvMeta::Items::HeroItem* hero = nullptr;
  const DailyMissionsChainClient* chain = GetValidChain(*building, hero);
  if (chain == nullptr || hero == nullptr) return false;
  // Kept as text for the logs and alerts, so the callbacks need not touch the chain, which may
  // have changed by then.
  const std::string chainId = chain->ChainId().ToString();
  const int16_t heroDescId = hero->DescId;
  Shared::Log::d("Complete Daily Mission Chain({0}) Started...", chainId);
  std::shared_ptr<Daily> self = shared_from_this();
  service->StartDailyMission(
      chain->ChainId(), hero->ItemId, building->ItemId,
      [self, chainId, heroDescId](const Shared::Meta::Common::StartDailyMissionRequest::Response&) {
        ArvMeta::PlayerInventory* now = CompletionInventory();
        ArvMeta::Items::MissionsSubService* reporter = now != nullptr ? now->ItemsService().Missions() : nullptr;
        if (reporter == nullptr) {
          ShowAlert("Complete Daily Mission Chain(" + chainId + ") Completed with error: no missions service");
          return;
        }
        const auto type = reporter->CurrentMissionType();
        reporter->CompleteMission(
            WonReport(heroDescId, type), type, 0,
            [self, chainId](const Shared::ArvMeta::ItemsDropData*) {
              Shared::Log::d("Complete Daily Mission Chain({0}) Completed successfully!", chainId);
              // The same chain can be chosen again while it still has a next mission, so a chain
              // of three missions takes three steps.
              self->CompleteNextMission();
            },
            [chainId] { ShowAlert("Complete Daily Mission Chain(" + chainId + ") Completed with validation error!"); },
            [chainId](NewProtocol::IRequestFail& fail) {
              ShowAlert("Complete Daily Mission Chain(" + chainId + ") Completed with error: " + fail.Error());
            });
      },
      [chainId](NewProtocol::IRequestFail& fail) {
        ShowAlert("Complete Daily Mission Chain(" + chainId + ") Can't be started because of error: " + fail.Error());
      });
  return true;
}

void ServerCheats::CompleteDailyMissions(LobbyCheatsWindow& cheatWindow) {
  // The temporary pointer is gone after this statement; if a request was started, the self
  // captured by its callback keeps the model alive.
  CompleteDailyMissionsModel::Create()->CompleteNextMission();
  cheatWindow.SetBodyVisible(false);
}

}  // namespace Devtools::Cheats

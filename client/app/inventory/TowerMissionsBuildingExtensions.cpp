/*
 * Starts and continues tower battles, and answers what the tower screens ask about timers,
 * revives, prices and floors. TryStart and TryContinue collect hero item ids and the floor's uid
 * and power, then give SendTowerStart a closure that launches the battle once the start is
 * accepted. That closure reaches the battle through the start function held in the core loop's
 * data, which may be unset. Rewards and revives are passed on to the inventory and its tower
 * service. The building record is only read here, and the inventory and core loop are looked up
 * afresh on each call because either may be absent.
 */
#include "client/app/inventory/TowerMissionsBuildingExtensions.h"

#include <memory>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/battle/session/PlayerFinishBattleInfo.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/models/StoryTowerModels.h"

namespace ArvMeta {

namespace {

constexpr int32_t TowerReturnWindowId = 97;
constexpr int32_t LoadingWindowId = 6;

// May return null, so callers test the result before using it.
PlayerInventory* TowerInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Without core loop data there is no server clock to measure against, and the result is a
// default-constructed span.
Shared::SystemTimeSpan TowerRemaining(int64_t seconds) {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->ServerTime().GetRemainingTime(seconds) : Shared::SystemTimeSpan();
}

}  // namespace

namespace {

// Sends the floor's start behind the spinner; `onSuccess` runs on the
// reply, or at once in offline mode. True when the request went out.
bool SendTowerStart(const TowerMissionsBuildingExtensions::Building& building, const std::vector<ItemID>& ids,
                    std::function<void()> onSuccess, const char* who) {
  // Opened before the connection is tested, so each way out below has to deal with an open
  // spinner.
  Client::Hooks::MetaScreens().OpenSpinner();
  if (Client::Network::MetaProtocol::IsConnected()) {
    PlayerInventory* inventory = TowerInventory();
    auto* missions = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
    if (missions == nullptr) {
      // Neither reply handler will run on this path, so the spinner is closed by hand.
      Client::Hooks::MetaScreens().CloseSpinner();
      Shared::Log::e("TowerMissionsBuildingExtensions.{0}: no missions service", who);
      return false;
    }
    missions->StartTowerMission(ids, building.ItemId, std::move(onSuccess),
                                [](NewProtocol::IRequestFail& fail) { ItemsExtensions::OnErrorResponse(&fail); });
    return true;
  }
  // Reached only without a connection: a live connection wins even when offlineMode is set.
  // onSuccess then runs before this function returns, and the result is still false because no
  // request was sent.
  if (Client::YALGameConfig::Data().offlineMode) {
    onSuccess();
    return false;
  }
  ItemsExtensions::OnNoConnection();
  return false;
}

}  // namespace

bool TowerMissionsBuildingExtensions::TryStart(const Building& building,
                                               const std::vector<const Inventory::HeroItem*>& heroes) {
  // An empty list returns silently, while a list holding only null slots gets as far as the
  // message below. Null entries are skipped, so {null, hero 5, null} gives the ids {5}.
  if (heroes.empty()) return false;
  std::vector<ItemID> ids;
  ids.reserve(heroes.size());
  for (const Inventory::HeroItem* hero : heroes) {
    if (hero != nullptr) ids.push_back(hero->ItemId);
  }
  if (ids.empty()) {
    Client::Hooks::MetaScreens().ShowInfoMessage(Client::Hooks::Localize("window/hero_not_selected"));
    return false;
  }
  const Shared::CommonData::Yal::TowerMissionDescription* floor = building.currentMission;
  if (floor == nullptr) {
    Shared::Log::e("TowerMissionsBuildingExtensions.TryStart: floor {0} has no description", building.MissionId);
    return false;
  }
  const int32_t power = floor->RequiredPower();
  const std::string missionUid = floor->MissionUid();
  // Everything is captured by value because the reply can arrive after TryStart has returned. The
  // uid and power are those of the floor at the time of the request, even if the building record
  // changes meanwhile.
  auto onSuccess = [ids, missionUid, power] {
    Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
    if (data != nullptr && data->TryStartMissionPvE) {
      data->TryStartMissionPvE(&ids, nullptr, {}, std::string(), missionUid, power, nullptr);
      // Queued only when a battle was started, so a failed start leaves no window waiting for the
      // next lobby entry.
      data->EnqueueLobbyStart([] { Client::Hooks::WindowStack().OpenExclusive(TowerReturnWindowId); });
    } else {
      Shared::Log::e("TowerMissionsBuildingExtensions.TryStart: no battle start for '{0}'", missionUid);
    }
    // Runs in both branches, since the request itself succeeded even if no battle could be
    // launched.
    ItemsExtensions::OnSuccessResponse();
  };
  return SendTowerStart(building, ids, std::move(onSuccess), "TryStart");
}

// Goes on with a tower run from the summary of the battle just finished. When no mission is in
// progress it returns false before touching any window.
bool TowerMissionsBuildingExtensions::TryContinue(const Building& building,
                                                  const Client::Battle::PlayerFinishBattleInfo& summary) {
  if (!building.MissionInProgress) return false;
  Client::Hooks::WindowStack().CloseAllFullScreenWindows();
  Client::Hooks::WindowStack().OpenExclusive(LoadingWindowId);
  const Shared::CommonData::Yal::TowerMissionDescription* floor = building.currentMission;
  if (floor == nullptr) {
    Shared::Log::e("TowerMissionsBuildingExtensions.TryContinue: floor {0} has no description", building.MissionId);
    return false;
  }
  const int32_t power = floor->RequiredPower();
  const std::string missionUid = floor->MissionUid();
  std::vector<ItemID> ids;
  PlayerInventory* inventory = TowerInventory();
  if (summary.HeroDescIds && inventory != nullptr) {
    // The summary names heroes by description id but the request needs item ids, so each is looked
    // up as the first inventory item of that description. Heroes not found are left out.
    for (int16_t descId : *summary.HeroDescIds) {
      if (const Inventory::Item* hero = inventory->TryGetFirstItem(descId)) ids.push_back(hero->ItemId);
    }
  }
  std::vector<float> hps;
  if (summary.HeroHps) {
    for (const auto& hp : *summary.HeroHps) hps.push_back(hp.Hps);
  }
  // Differs from TryStart's closure in two ways: it passes the heroes' remaining health, as a
  // non-null pointer even when the list is empty, and it queues no lobby window.
  auto onSuccess = [ids, hps, missionUid, power] {
    Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
    if (data != nullptr && data->TryStartMissionPvE) {
      data->TryStartMissionPvE(&ids, &hps, {}, std::string(), missionUid, power, nullptr);
    } else {
      Shared::Log::e("TowerMissionsBuildingExtensions.TryContinue: no battle start for '{0}'", missionUid);
    }
    ItemsExtensions::OnSuccessResponse();
  };
  SendTowerStart(building, ids, std::move(onSuccess), "TryContinue");
  // Says that the run was taken up, not that a request went out: the result of SendTowerStart is
  // not used.
  return true;
}

Shared::SystemTimeSpan TowerMissionsBuildingExtensions::GetRemainingTimeToNextResourceGenerate(const Building& building) {
  return TowerRemaining(building.GenerateTime);
}

Shared::SystemTimeSpan TowerMissionsBuildingExtensions::GetRemainingTimeToDailyRewards(const Building& building) {
  return TowerRemaining(building.DailyRewardGenerateTime);
}

void TowerMissionsBuildingExtensions::TryCollectDailyRewards(const Building& building) {
  if (PlayerInventory* inventory = TowerInventory()) inventory->TryCollectTowerDailyRewards(building);
}

void TowerMissionsBuildingExtensions::TryCollectOneTimeMissionRewards(const Building& building, int16_t missionId) {
  if (PlayerInventory* inventory = TowerInventory()) inventory->TryCollectOneTimeMissionRewards(building, missionId);
}

// With a maximum of 3, counts 0 to 2 allow a revive and 3 does not. Without a design there is no
// limit to compare with, so the answer is no.
bool TowerMissionsBuildingExtensions::CanRevive(const Building& building) {
  const auto* design = building.towerBuildingItemDescription;
  return design != nullptr && building.ReviveHeroesCount < design->MaxReviveHeroesCount();
}

const Shared::CommonData::Yal::Price* TowerMissionsBuildingExtensions::GetRevivePrice(const Building& building) {
  const auto* design = building.towerBuildingItemDescription;
  // A negative count passes CanRevive, so it is stopped here before the cast to size_t could turn
  // it into a huge index.
  if (design == nullptr || building.ReviveHeroesCount < 0 || !CanRevive(building)) return nullptr;
  // The number of revives already made is the index of the next price: the first revive reads
  // entry 0, the second entry 1.
  return design->ReviveHeroesPrices()[static_cast<size_t>(building.ReviveHeroesCount)];
}

// GetRevivePrice also applies the revive limit, so a used-up limit ends in onError just like a
// lost connection or a missing tower service. There is no offline path here.
void TowerMissionsBuildingExtensions::TryRevive(const Building& building, std::function<void()> onSuccess,
                                                std::function<void()> onError) {
  const Shared::CommonData::Yal::Price* price = GetRevivePrice(building);
  PlayerInventory* inventory = TowerInventory();
  auto* tower = inventory != nullptr ? inventory->ItemsService().Tower() : nullptr;
  if (!Client::Network::MetaProtocol::IsConnected() || price == nullptr || tower == nullptr) {
    if (onError) onError();
    return;
  }
  tower->ReviveHeroes(building.ItemId, *price, std::move(onSuccess), std::move(onError));
}

// Ids count from 0, so 10 missions give 9. Both a missing design and an empty mission list give
// -1.
int32_t TowerMissionsBuildingExtensions::GetLastMissionId(const Building& building) {
  const auto* design = building.towerBuildingItemDescription;
  return design != nullptr ? static_cast<int32_t>(design->Missions().size()) - 1 : -1;
}

bool TowerMissionsBuildingExtensions::CanGoToTower(const Building& building) {
  if (!BuildingExtensions::IsPurchased(building, false)) return false;
  // Without a design the last id is -1, so a MissionId of 0 or more is turned away here as well.
  if (building.MissionId >= GetLastMissionId(building)) return false;
  if (building.currentMission == nullptr) return false;
  const Shared::CommonData::Yal::Price* price = building.currentMission->Price();
  // A floor without a price costs nothing to enter, so the player's funds are not checked.
  if (price == nullptr) return true;
  return PriceExtensions::IsEnoughSync(PriceExtensions::ToValue(*price), false);
}

// Pads to three digits: 7 becomes "007", 42 becomes "042", and 123 or longer numbers stay as they
// are.
std::string TowerMissionsBuildingExtensions::FloorText(int32_t floor) {
  const std::string digits = std::to_string(floor);
  if (floor < 10) return "00" + digits;
  if (floor < 100) return "0" + digits;
  return digits;
}

}  // namespace ArvMeta

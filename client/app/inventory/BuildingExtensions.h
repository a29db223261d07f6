#pragma once

// The rules over the player-base buildings: purchase state, unlock level
// and mission, grade data and hero slots, rewarded-video speed-ups and the
// window of each kind; the heroes of the hero building; the mine's star
// settings, mined amount and time until full; new task and daily-mission
// lists; and the arena: a fight against a listed opponent, its ticket
// marker and its alerts. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/PlayerData.h"
#include "client/app/inventory/InventoryTypes.h"
#include "core/time/DateTime.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/database/Requirements.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/HeroModels.h"

namespace Shared::CommonData::Yal {
class HeroTaskDescription;
class HeroTaskTypeDescription;
}  // namespace Shared::CommonData::Yal
namespace Shared::ArvMeta::HeroTasks {
class PlayerHeroTaskClient;
}

namespace ArvMeta {

class BuildingExtensions {
 public:
  using BuildingItemDescription = Shared::CommonData::Yal::BuildingItemDescription;
  using BuildingItemLevel = Shared::CommonData::Yal::BuildingItemLevel;

  // Grade at least the description's start grade; a failure with the flag
  // explains that the runes building unlocks it.
  static bool IsPurchased(const Inventory::BuildingItem& itemWithGrade, bool showAlertIfFail);
  // The account level that unlocks the building, -1 for none.
  static int32_t GetUnlockLevel(const BuildingItemDescription& buildingItemDescription);
  static const Shared::CommonData::Yal::StoryMissionCompletedPlayerRequirement* GetUnlockMissionRequirement(
      const BuildingItemDescription& buildingItemDescription);
  // Null for a grade outside the table.
  static const BuildingItemLevel* GetCurrentGradeData(const Inventory::BuildingItem& buildingItem);
  static int32_t GetSlotsCount(const Inventory::BuildingItem& towerBuildingItem);
  static std::string GetLocalizedText(const BuildingItemDescription& buildingItemDescription);
  // SystemTimeSpan::MinValue() means no speed-up.
  static Shared::SystemTimeSpan GetRewardedVideoSpeedUpTime(const Inventory::BuildingItem& buildingItem);
  static Shared::SystemTimeSpan GetRewardedVideoCraftSpeedUpTime(const Inventory::CraftBuildingClientItem& craftBuildingItem);
  // The window of the building's kind; closeThenOpen closes the kind's
  // windows first.
  static void OpenBuildingWindow(const Inventory::BuildingItem& buildingItem, bool closeThenOpen);
};

class HeroBuildingExtensions {
 public:
  // The first slot only: true when it holds a hero id (heroItem the owned
  // hero, or null when not owned).
  static bool TryGetHeroItem(const Inventory::HeroBuildingItem& heroBuildingItem, const Inventory::HeroItem*& heroItem);
  static const Inventory::HeroItem* TryGetHeroItem(const Inventory::HeroSlotClient& slot);
  static const Inventory::HeroSlotClient* GetSlot(const std::vector<std::unique_ptr<Inventory::HeroSlotClient>>& slots,
                                                  uint8_t slotIndex);
};

class MineBuildingExtensions {
 public:
  using StarSettings = Shared::CommonData::Yal::MineBuildingLevelDescription::StarSettings;

  static void TryStartMining(const Inventory::MineBuildingClient& buildingItem, const Inventory::HeroItem& heroItem,
                             const Inventory::HeroSlotClient& slot);
  static void TryStopMining(const Inventory::MineBuildingClient& buildingItem, ItemID heroItemId);
  // The collected drop goes to the inventory's MineWasCollected.
  static void TryCollectMined(const Inventory::MineBuildingClient& buildingItem);
  static const StarSettings* GetBaseStarSettings(const Inventory::MineBuildingClient& buildingItem);
  // The grades of the owned heroes in the mine's slots.
  static int32_t GetCurrentStarsCount(const Inventory::MineBuildingClient& buildingItem);
  static const StarSettings* GetCurrentStarSettings(const Inventory::MineBuildingClient& buildingItem);
  static int32_t GetPackSize(const Inventory::MineBuildingClient& buildingItem);
  // The amount at the server's present moment, within 0 and the limit.
  static int32_t GetGeneratedResourceCount(const Inventory::MineBuildingClient& buildingItem);
  static bool IsFull(const Inventory::MineBuildingClient& buildingItem);
  // Until the mine is full; zero when it does not fill.
  static Shared::SystemTimeSpan GetRemainingTime(const Inventory::MineBuildingClient& buildingItem);
  // Both the small icon path of the mined resource.
  static std::string GetResourceIconSprite(const Shared::CommonData::Yal::MineBuildingItemDescription& itemDescription);
  static std::string GetResourceSmallIconSprite(const Shared::CommonData::Yal::MineBuildingItemDescription& itemDescription);
};

class HeroTaskBuildingExtensions {
 public:
  static constexpr const char* PREVIOUS_NEXT_TASK_LIST_UPDATE_DATE_KEY = "PreviousNextTaskListUpdateDate";
  static bool IsHasNewTasks(const Inventory::HeroTaskBuildingClient& heroTaskBuilding);
  static void MarkTasksAsViewed(const Inventory::HeroTaskBuildingClient& heroTaskBuilding);
  static const Shared::CommonData::Yal::HeroTaskTypeDescription* GetHeroTaskTypeDescription(
      const Shared::CommonData::Yal::HeroTaskDescription& heroTaskDescription);
  static const Shared::ArvMeta::HeroTasks::PlayerHeroTaskClient* TryGetTaskByHero(
      const Inventory::HeroTaskBuildingClient& taskBuildingItem, const Inventory::HeroItem& heroItem);
};

class DailyMissionBuildingExtensions {
 public:
  static constexpr const char* PREVIOUS_NEXT_DAILY_MISSIONS_LIST_UPDATE_DATE_KEY = "PreviousNextDailyMissionsListUpdateDate";
  static bool IsHasNewDailyMissions(const Inventory::DailyMissionBuildingClient& dailyMissionBuilding);
  static void MarkDailyMissionsAsViewed(const Inventory::DailyMissionBuildingClient& dailyMissionBuilding);
  // Some chain's next mission has an owned hero of the recommended power
  // that meets the chain's hero requirements; never during the tutorial.
  static bool IsDailyMissionReady(const Inventory::DailyMissionBuildingClient& dailyMissionBuilding);
  static bool IsNeedToShowNotification(const Inventory::DailyMissionBuildingClient& dailyMissionBuilding);
};

class AsyncPvpArenaBuildingExtensions {
 public:
  using Enemy = Inventory::AsyncPvpArenaBuildingClient::Enemy;
  static constexpr const char* SHOW_ASYNC_PVP_ARENA_INDICATOR_KEY = "ShowAsyncPvpArenaIndicator";
  static constexpr int16_t SpecialItemDescId = 115;

  // Sets the selected heroes behind the spinner, then TryStart2.
  static void TryStart(const Inventory::AsyncPvpArenaBuildingClient& asyncPvpBuildingItem,
                       const std::vector<const Inventory::HeroItem*>* heroItems, int64_t enemyPlayerId);
  static void TryStart2(const std::vector<ItemID>& heroItemIds, int64_t enemyPlayerId);
  // The listed enemy (null when not listed).
  static const Enemy* TryGetEnemyById(const Inventory::AsyncPvpArenaBuildingClient& asyncPvpBuildingItem,
                                      int64_t enemyPlayerId);
  // The recorded enemy heroes as the battle plays them, in order: the
  // mission's hero for each one's unit and skin (the installed battle
  // contexts'), with its battle items, its rune bytes at its grade and full
  // health. A record whose hero the database lacks is left out with an
  // error; none without a hero source (the lobby's battle contexts give
  // the mission's hero for a unit and skin).
  using HeroForMission = std::function<std::unique_ptr<Shared::Battle::Common::PlayerHero>(
      int16_t targetHeroId, int16_t targetSkinId, const std::string& missionId)>;
  static std::vector<std::unique_ptr<Shared::Battle::Common::PlayerHero>> ConvertForBattleFormat(
      const std::vector<std::unique_ptr<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero>>& heroes,
      const std::string& targetMissionId, const HeroForMission& heroForMission);
  // A recorded hero's battle items: the hero, its weapon (the first weapon
  // it wears, else its description's default one), the special item, its
  // parameter totals above 0 and at most two activated rune perks.
  static std::unique_ptr<Shared::Battle::Common::PlayerItems> GetPlayerItems(
      const Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero& hero);
  static bool CanGoToAsync(const Inventory::AsyncPvpArenaBuildingClient& asyncPvpBuildingItem);
  static bool IsNeedToShowIndicator(const Inventory::AsyncPvpArenaBuildingClient& asyncPvpBuildingItem);
  static void HideIndicator(const Inventory::AsyncPvpArenaBuildingClient& asyncPvpBuildingItem);
  // Forced closes of the arena screens; true when any was open.
  static bool CloseAllWindows();
  static void ShowNotAvailableDueToRearrange();
  static void CloseAllAndShowNotAvailableDueToRearrange();
  static void ShowNotAvailableJustCause();
  // The marker threshold read again from the preferences at next use.
  static void Forget();
};

}  // namespace ArvMeta

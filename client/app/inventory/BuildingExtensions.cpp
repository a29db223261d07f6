/*
 * Answers the client's questions about buildings and carries out their actions: unlock rules,
 * video speed-ups, windows, mine output, marks for new lists, and arena fights. Most helpers
 * derive their answer from an inventory item and its description and return null, -1, 0 or a
 * minimum time span when a part is missing. An arena fight runs through several callbacks:
 * TryStart saves the chosen heroes, TryStart2 finds the opponent and sends the request, and
 * OnArenaFightStartReply starts the mission. The marks for viewed lists live in the platform
 * preferences, and the arena indicator also has a cached value for the whole process.
 */
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/DailyMissionsChainClientExtensions.h"

#include <cmath>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/RequestsExtensions.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "core/Numeric.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/buildings/RewardedVideoDescriptions.h"
#include "meta/database/ItemsConstants.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/models/CraftModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/MineModels.h"
#include "platform/prefs/Preferences.h"

namespace ArvMeta {

namespace {

using Kind = Shared::CommonData::ItemType;
using Ids = Client::Hooks::MoreWindowIds;
namespace Yal = Shared::CommonData::Yal;

PlayerInventory* BuildingsInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

const Yal::ItemsDescriptions* BuildingsDatabase() {
  return Client::CoreLoop::CoreLoopData::CurrentItems();
}

const Yal::RewardedVideoItemDescription* BuildingsRewardedVideo() {
  return dynamic_cast<const Yal::RewardedVideoItemDescription*>(
      ItemsExtensions::TryGetDescription(Yal::ItemsConstants::ItemDescriptionId::RewardedVideo));
}

// The grade entry `grade` of the description, or null.
const Yal::BuildingItemLevel* BuildingGradeAt(const Yal::BuildingItemDescription* description, int32_t grade) {
  // A negative grade has to be stopped before the cast, since size_t(-1) would become a huge
  // index.
  if (description == nullptr || grade < 0) return nullptr;
  return description->BuildingGrades().At(size_t(grade));
}

const Yal::MineBuildingLevelDescription* MineGradeOf(const Inventory::MineBuildingClient& mine) {
  if (mine.mineBuildingItemDescription == nullptr || mine.Grade() < 0) return nullptr;
  const auto& grades = mine.mineBuildingItemDescription->MineBuildingGrades;
  // Grades index the list from 0, so with three entries grade 2 is the last valid one and grade 3
  // gives null. An entry can itself be null, which callers see the same way.
  return size_t(mine.Grade()) < grades.size() ? grades[size_t(mine.Grade())].get() : nullptr;
}

// The current star settings with a pack size that produces something.
const MineBuildingExtensions::StarSettings* MineProducingSettings(const Inventory::MineBuildingClient& mine) {
  const MineBuildingExtensions::StarSettings* settings = MineBuildingExtensions::GetCurrentStarSettings(mine);
  // Rejecting a pack size of 0 also protects GetRemainingTime, which divides by it.
  return settings != nullptr && settings->PackSize != 0 ? settings : nullptr;
}

Shared::SystemTimeSpan ServerRemainingTime(int64_t seconds) {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  if (data == nullptr) return Shared::SystemTimeSpan::FromSeconds(double(seconds));
  // The argument is a point in server time, not a duration. GetGeneratedResourceCount relies on a
  // point in the past giving a negative span and negates it to get the elapsed time.
  return data->ServerTime().GetRemainingTime(seconds);
}

// -1 until read from the preferences.
int32_t& ArenaIndicatorValue() {
  // Returned by reference so that the reader, the writer and Forget work on one value.
  static int32_t value = -1;
  return value;
}

int32_t ArenaTicketsOwned() {
  const PlayerInventory* inventory = BuildingsInventory();
  return inventory != nullptr
             ? inventory->GetItemsCount(Yal::ItemsConstants::ItemDescriptionId::Currency::AsyncPvpTicket, 0)
             : 0;
}

void ArenaAlert(const char* title, const char* text) {
  Client::Hooks::MetaScreens().ShowAlert(Client::Hooks::Localize(title), Client::Hooks::Localize(text),
                                         Client::Hooks::Localize("button/ok"));
}

// What the fight start keeps until the reply: the own heroes, the
// opponent's recorded team with its board name, the mission and its power.
struct ArenaFightStart {
  // Item ids in their serialized integer form, as the mission start request takes them.
  std::vector<int32_t> HeroItemIds;
  int64_t EnemyPlayerId = 0;
  std::string EnemyName;
  std::string MissionId;
  int32_t MissionPower = 0;
};

// Also called directly by TryStart2 in offline mode, so it must not assume that a server reply
// came before it.
void OnArenaFightStartReply(const std::shared_ptr<ArenaFightStart>& fight, Shared::ArvMeta::AsyncPvpArena::BattleStatus status) {
  using Status = Shared::ArvMeta::AsyncPvpArena::BattleStatus;
  switch (status) {
    case Status::Success: {
      Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
      if (data == nullptr) break;
      // The opponent's team as the building lists it at the start.
      const PlayerInventory* inventory = data->PlayerInventory();
      // The opponent is searched again by id because the building's list may have changed since
      // the request; a pointer kept from TryStart2 could dangle. If the opponent is gone, the
      // mission is still requested, with null EnemyHeroes.
      const AsyncPvpArenaBuildingExtensions::Enemy* enemy =
          inventory != nullptr && inventory->AsyncPvpBuildingItem != nullptr
              ? AsyncPvpArenaBuildingExtensions::TryGetEnemyById(*inventory->AsyncPvpBuildingItem, fight->EnemyPlayerId)
              : nullptr;
      Client::CoreLoop::MissionStartRequest start;
      start.HeroItemIds = fight->HeroItemIds;
      // Points into the building's own list and is not a copy, so the list must stay unchanged
      // while the mission request is being made.
      start.EnemyHeroes = enemy != nullptr ? &enemy->SelectedEnemyHeroes : nullptr;
      start.EnemyName = fight->EnemyName;
      start.MissionId = fight->MissionId;
      start.MissionPower = fight->MissionPower;
      data->RequestMissionPvE(start);
      // Queued for the next lobby start, so the map opens when the player is back in the lobby and
      // not over the battle that is about to load.
      data->EnqueueLobbyStart([] { Client::Hooks::WindowStack().OpenExclusive(Ids::GlobalMapWindow); });
      break;
    }
    case Status::CantBattleWhenReArrangeInProgress:
      AsyncPvpArenaBuildingExtensions::CloseAllAndShowNotAvailableDueToRearrange();
      break;
    case Status::CantBattleWithPlayer:
      AsyncPvpArenaBuildingExtensions::ShowNotAvailableJustCause();
      break;
    default:
      Shared::Log::e("AsyncPvpArenaBuildingExtensions: unknown battle status {0}", int32_t(status));
      break;
  }
  // Runs for refusals and unknown statuses as well: the request itself was answered, and the
  // common handling of an answered request is still due.
  ItemsExtensions::OnSuccessResponse();
}

}  // namespace

// ---------------------------------------------------------------- buildings

bool BuildingExtensions::IsPurchased(const Inventory::BuildingItem& itemWithGrade, bool showAlertIfFail) {
  const Yal::BuildingItemDescription* description = itemWithGrade.buildingItemDescription;
  if (description == nullptr) {
    Shared::Log::e("BuildingExtensions.IsPurchased: building {0} has no description", itemWithGrade.ItemId.ToString());
    return false;
  }
  // StartGrade is the grade at which the building counts as owned. With a StartGrade of 1, grade 0
  // is not purchased and grade 1 or higher is.
  if (itemWithGrade.Grade() >= description->StartGrade()) return true;
  if (showAlertIfFail) {
    const PlayerInventory* inventory = BuildingsInventory();
    const Inventory::RunesBuildingClientItem* runes = inventory != nullptr ? inventory->RunesBuildingItem : nullptr;
    const std::string name = runes != nullptr ? ItemsExtensions::GetLocalizedName(runes->DescId) : std::string();
    Client::Hooks::MetaScreens().ShowAlert(
        "", Client::Hooks::ReplaceArgument(Client::Hooks::Localize("window/unlock_by_building"), 0, name),
        Client::Hooks::Localize("button/ok"));
  }
  return false;
}

// The level comes from the requirements of the start grade, because reaching that grade is what
// unlocks the building. Requirements of other kinds are passed over: a story mission followed by
// account level 7 gives 7. A level requirement on another item does not count, and -1 means that
// no account level is asked for.
int32_t BuildingExtensions::GetUnlockLevel(const BuildingItemDescription& buildingItemDescription) {
  const BuildingItemLevel* start = BuildingGradeAt(&buildingItemDescription, buildingItemDescription.StartGrade());
  if (start == nullptr) return -1;
  for (const auto& requirement : start->Requirements) {
    const auto* level = dynamic_cast<const Yal::ItemLevelPlayerRequirement*>(requirement.get());
    if (level != nullptr && level->ItemDescId == Yal::ItemsConstants::ItemDescriptionId::Account) return level->Level;
  }
  return -1;
}

// Returns the first story requirement of the start grade. The pointer belongs to the description
// and lives only as long as it does; null means that no story mission is needed.
const Yal::StoryMissionCompletedPlayerRequirement* BuildingExtensions::GetUnlockMissionRequirement(
    const BuildingItemDescription& buildingItemDescription) {
  const BuildingItemLevel* start = BuildingGradeAt(&buildingItemDescription, buildingItemDescription.StartGrade());
  if (start == nullptr) return nullptr;
  for (const auto& requirement : start->Requirements) {
    if (const auto* mission = dynamic_cast<const Yal::StoryMissionCompletedPlayerRequirement*>(requirement.get())) {
      return mission;
    }
  }
  return nullptr;
}

const Yal::BuildingItemLevel* BuildingExtensions::GetCurrentGradeData(const Inventory::BuildingItem& buildingItem) {
  return BuildingGradeAt(buildingItem.buildingItemDescription, buildingItem.Grade());
}

int32_t BuildingExtensions::GetSlotsCount(const Inventory::BuildingItem& towerBuildingItem) {
  const BuildingItemLevel* grade = GetCurrentGradeData(towerBuildingItem);
  return grade != nullptr ? grade->HeroSlots : 0;
}

std::string BuildingExtensions::GetLocalizedText(const BuildingItemDescription& buildingItemDescription) {
  return Client::Hooks::Localize(buildingItemDescription.Text);
}

Shared::SystemTimeSpan BuildingExtensions::GetRewardedVideoSpeedUpTime(const Inventory::BuildingItem& buildingItem) {
  // MinValue is the answer for no speed-up in this method and the craft one below, so callers must
  // test for it before they show or add the span.
  if (!buildingItem.CanSpeedup) return Shared::SystemTimeSpan::MinValue();
  // The running upgrade leads to the next grade, and that grade's entry holds its duration: a
  // building at grade 2 is measured by the Time of grade 3. At the highest grade there is no such
  // entry and no speed-up.
  const BuildingItemLevel* next = BuildingGradeAt(buildingItem.buildingItemDescription, int32_t(buildingItem.Grade()) + 1);
  const Yal::RewardedVideoItemDescription* video = BuildingsRewardedVideo();
  if (next == nullptr || video == nullptr || video->BuildingSpeedups == nullptr) return Shared::SystemTimeSpan::MinValue();
  return Yal::RewardedVideoSpeedupTimeCalculator::Calculate(*video->BuildingSpeedups, next->Time);
}

Shared::SystemTimeSpan BuildingExtensions::GetRewardedVideoCraftSpeedUpTime(
    const Inventory::CraftBuildingClientItem& craftBuildingItem) {
  if (!craftBuildingItem.CanSpeedupCraftingOrder || !craftBuildingItem.CraftingOrderDescId) {
    return Shared::SystemTimeSpan::MinValue();
  }
  const Yal::RewardedVideoItemDescription* video = BuildingsRewardedVideo();
  const Yal::ItemsDescriptions* db = BuildingsDatabase();
  const Yal::CraftBuildingItemDescription* craft = craftBuildingItem.craftBuildingItemDescription;
  if (video == nullptr || video->CraftSpeedups == nullptr || db == nullptr || craft == nullptr) {
    return Shared::SystemTimeSpan::MinValue();
  }
  const int16_t grade = craftBuildingItem.Grade();
  // The current grade names an order list through OrderId. The range test comes first because the
  // later conditions index the vector with the grade.
  if (grade < 0 || size_t(grade) >= craft->CraftBuildingGrades.size() || !craft->CraftBuildingGrades[size_t(grade)] ||
      !craft->CraftBuildingGrades[size_t(grade)]->OrderId) {
    return Shared::SystemTimeSpan::MinValue();
  }
  const Yal::CraftBuildingOrders* orders = nullptr;
  if (!db->CraftBuildingOrders.TryGetValue(*craft->CraftBuildingGrades[size_t(grade)]->OrderId, orders) || orders == nullptr) {
    return Shared::SystemTimeSpan::MinValue();
  }
  // The running order is looked for only in the list of the current grade. An order that is not in
  // that list ends in MinValue below.
  for (const auto& order : orders->Orders) {
    if (order != nullptr && order->Id == *craftBuildingItem.CraftingOrderDescId) {
      return Yal::RewardedVideoSpeedupTimeCalculator::Calculate(*video->CraftSpeedups, order->Time());
    }
  }
  return Shared::SystemTimeSpan::MinValue();
}

void BuildingExtensions::OpenBuildingWindow(const Inventory::BuildingItem& buildingItem, bool closeThenOpen) {
  Client::Hooks::IWindowStack& windows = Client::Hooks::WindowStack();
  // Closes only on request, so each case can name its windows unconditionally. With closeThenOpen
  // the building's window is closed and then opened anew.
  auto close = [&](std::initializer_list<int32_t> ids) {
    if (!closeThenOpen) return;
    for (int32_t id : ids) windows.CloseWindow(id, false);
  };
  switch (buildingItem.ItemDescType()) {
    case Kind::HeroBuildingId:
      close({Ids::CharacterSelectWindow});
      Client::Hooks::MetaScreens().OpenWindow(Ids::CharacterSelectWindow);
      break;
    case Kind::WeaponBuildingId:
      close({Client::Hooks::WindowIds::EquipmentWindow});
      Client::Hooks::MetaScreens().OpenWindow(Client::Hooks::WindowIds::EquipmentWindow);
      break;
    case Kind::HeroTasksBuildingId:
      close({Ids::TasksWindow, Ids::TaskStartWindow});
      windows.OpenExclusive(Ids::TasksWindow);
      break;
    case Kind::StoryMissionsBuildingId:
      windows.OpenExclusive(Ids::GlobalMapWindow);
      break;
    case Kind::CoreBuildingId:
      close({Ids::Ships});
      windows.OpenExclusive(Ids::Ships);
      break;
    case Kind::DailyMissionBuildingId:
      close({Ids::GlobalMapWindow});
      windows.OpenExclusive(Ids::DailyMissionsWindow);
      break;
    case Kind::ContainersBuildingId:
      close({Ids::Boxes});
      windows.OpenExclusive(Ids::Boxes);
      break;
    case Kind::MineBuildingId:
      close({Ids::Mining});
      windows.OpenWithBuilding(Ids::Mining, buildingItem);
      break;
    case Kind::TowerMissionsBuildingId:
      close({Ids::Tower});
      windows.OpenExclusive(Ids::Tower);
      break;
    case Kind::ShopBuildingId:
      close({Ids::AsyncPvpShop});
      windows.OpenWithBuilding(Ids::AsyncPvpShop, buildingItem);
      break;
    case Kind::AsyncPvpArenaBuildingId: {
      close({Ids::MainAsyncPvp});
      const auto* arena = dynamic_cast<const Inventory::AsyncPvpArenaBuildingClient*>(&buildingItem);
      // While opponents are being reshuffled the player gets the alert in place of the arena
      // window. A running tutorial passes this test, so its steps can still open the window.
      if (arena != nullptr && arena->Reshuffling && !windows.IsTutorialRunning()) {
        AsyncPvpArenaBuildingExtensions::ShowNotAvailableDueToRearrange();
        break;
      }
      windows.OpenExclusive(Ids::MainAsyncPvp);
      break;
    }
    case Kind::CraftBuildingId: {
      close({Ids::CraftOrderSelection, Ids::CraftHeroSelection});
      const auto* craft = dynamic_cast<const Inventory::CraftBuildingClientItem*>(&buildingItem);
      // A craft building with a running order opens on the order window; without one it opens on
      // the hero choice.
      const bool ordered = craft != nullptr && craft->CraftingOrderDescId.has_value();
      windows.OpenWithBuilding(ordered ? Ids::CraftOrderSelection : Ids::CraftHeroSelection, buildingItem);
      break;
    }
    case Kind::AggregatorMissionsBuildingId:
      close({Ids::AggregatorMissions});
      Client::Hooks::MetaScreens().OpenWindow(Ids::AggregatorMissions);
      break;
    case Kind::RunesBuildingId:
      close({Ids::SecondRunesWindow});
      Client::Hooks::MetaScreens().OpenWindow(Ids::SecondRunesWindow);
      break;
    // Building kinds without a case here have no window to open, and the call does nothing.
    default:
      break;
  }
}

// ---------------------------------------------------------------- hero building

bool HeroBuildingExtensions::TryGetHeroItem(const Inventory::HeroBuildingItem& heroBuildingItem,
                                            const Inventory::HeroItem*& heroItem) {
  heroItem = nullptr;
  if (heroBuildingItem.Slots.empty() || heroBuildingItem.Slots.front() == nullptr ||
      !heroBuildingItem.Slots.front()->HeroId) {
    return false;
  }
  // True means that the first slot names a hero, not that the hero was found. If its id is not in
  // the inventory, heroItem is null and the result is still true, so callers have to test the
  // pointer too.
  heroItem = TryGetHeroItem(*heroBuildingItem.Slots.front());
  return true;
}

const Inventory::HeroItem* HeroBuildingExtensions::TryGetHeroItem(const Inventory::HeroSlotClient& slot) {
  const PlayerInventory* inventory = BuildingsInventory();
  if (inventory == nullptr || !slot.HeroId) return nullptr;
  // TryGet returns a pointer to the stored pointer. The outer one is null for an unknown id, so it
  // is tested before the inner one is read.
  Inventory::HeroItem* const* hero = inventory->Heroes.TryGet(*slot.HeroId);
  return hero != nullptr ? *hero : nullptr;
}

const Inventory::HeroSlotClient* HeroBuildingExtensions::GetSlot(
    const std::vector<std::unique_ptr<Inventory::HeroSlotClient>>& slots, uint8_t slotIndex) {
  // Slots are matched by their SlotIndex and not by their position, because the list may contain
  // null entries or be in another order.
  for (const auto& slot : slots) {
    if (slot != nullptr && slot->SlotIndex == slotIndex) return slot.get();
  }
  return nullptr;
}

// ---------------------------------------------------------------- mine

void MineBuildingExtensions::TryStartMining(const Inventory::MineBuildingClient& buildingItem,
                                            const Inventory::HeroItem& heroItem, const Inventory::HeroSlotClient& slot) {
  if (PlayerInventory* inventory = BuildingsInventory()) inventory->TryStartMining(buildingItem, heroItem, slot.SlotIndex);
}

void MineBuildingExtensions::TryStopMining(const Inventory::MineBuildingClient& buildingItem, ItemID heroItemId) {
  if (PlayerInventory* inventory = BuildingsInventory()) inventory->TryStopMining(buildingItem, heroItemId);
}

void MineBuildingExtensions::TryCollectMined(const Inventory::MineBuildingClient& buildingItem) {
  // One success action for every collect: it finds the inventory current then.
  static const std::function<void(ItemID, const Inventory::ItemsDropData*)> onCollected =
      [](ItemID buildingId, const Inventory::ItemsDropData* drop) {
        PlayerInventory* inventory = BuildingsInventory();
        if (inventory != nullptr && inventory->MineWasCollected) inventory->MineWasCollected(buildingId, drop);
      };
  if (PlayerInventory* inventory = BuildingsInventory()) inventory->TryCollectMined(buildingItem, onCollected);
}

const MineBuildingExtensions::StarSettings* MineBuildingExtensions::GetBaseStarSettings(
    const Inventory::MineBuildingClient& buildingItem) {
  const Yal::MineBuildingLevelDescription* grade = MineGradeOf(buildingItem);
  if (grade == nullptr || grade->StarsDescription == nullptr || grade->StarsDescription->empty()) return nullptr;
  // The first entry serves as the base setting, whichever heroes are in the slots;
  // GetCurrentStarSettings picks by the present star count instead.
  return grade->StarsDescription->front().get();
}

int32_t MineBuildingExtensions::GetCurrentStarsCount(const Inventory::MineBuildingClient& buildingItem) {
  // Adds up the grades of the heroes in the slots. Grades 3 and 2 with one empty slot give 5; a
  // hero id that the inventory does not know adds nothing.
  int32_t stars = 0;
  for (const auto& slot : buildingItem.Slots) {
    if (slot == nullptr) continue;
    if (const Inventory::HeroItem* hero = HeroBuildingExtensions::TryGetHeroItem(*slot)) stars += hero->Grade();
  }
  return stars;
}

const MineBuildingExtensions::StarSettings* MineBuildingExtensions::GetCurrentStarSettings(
    const Inventory::MineBuildingClient& buildingItem) {
  const Yal::MineBuildingLevelDescription* grade = MineGradeOf(buildingItem);
  if (grade == nullptr) return nullptr;
  return grade->StarSettingsFor(GetCurrentStarsCount(buildingItem));
}

int32_t MineBuildingExtensions::GetPackSize(const Inventory::MineBuildingClient& buildingItem) {
  const StarSettings* settings = GetCurrentStarSettings(buildingItem);
  // 0 means that nothing is produced, whether the settings are missing or their pack size is
  // itself 0.
  return settings != nullptr ? settings->PackSize : 0;
}

int32_t MineBuildingExtensions::GetGeneratedResourceCount(const Inventory::MineBuildingClient& buildingItem) {
  const StarSettings* settings = MineProducingSettings(buildingItem);
  // Without a start time or producing settings nothing has grown since the last update, so the
  // stored amount is returned as it is, with no limit applied.
  if (!buildingItem.lastPackGenerateTime || settings == nullptr) return buildingItem.GeneratedResourceCount;
  const int64_t elapsed = -int64_t(ServerRemainingTime(*buildingItem.lastPackGenerateTime).TotalSeconds());
  const int64_t tick = buildingItem.currentResourcePackTickSeconds;
  // Integer division counts finished packs only. With 10 stored, a tick of 60 seconds, a pack size
  // of 5 and 150 seconds elapsed, two packs give 20, and a limit of 18 cuts that to 18. A tick of
  // 0 adds nothing and avoids a division by zero.
  const int64_t packs = tick != 0 ? elapsed / tick : 0;
  // Calculated in 64 bits because a long absence can produce more than an int32_t holds; the limit
  // below brings the amount back into range before the cast.
  const int64_t count = int64_t(buildingItem.GeneratedResourceCount) + packs * settings->PackSize;
  const int64_t limit = buildingItem.currentResourceLimit;
  // A limit below zero would leave no amount at all: the amount stays at 0.
  if (count < 0) return 0;
  return int32_t(count > limit ? std::max<int64_t>(limit, 0) : count);
}

bool MineBuildingExtensions::IsFull(const Inventory::MineBuildingClient& buildingItem) {
  // A mine with a limit of 0 or less is never full; without this test an amount of 0 would already
  // reach such a limit.
  return buildingItem.currentResourceLimit > 0 &&
         GetGeneratedResourceCount(buildingItem) >= buildingItem.currentResourceLimit;
}

Shared::SystemTimeSpan MineBuildingExtensions::GetRemainingTime(const Inventory::MineBuildingClient& buildingItem) {
  const StarSettings* settings = MineProducingSettings(buildingItem);
  // Uses the stored amount and not the grown one, because the end time below is counted from the
  // same lastPackGenerateTime. Using the grown amount would count the elapsed packs twice.
  const int64_t missing = int64_t(buildingItem.currentResourceLimit) - buildingItem.GeneratedResourceCount;
  if (!buildingItem.lastPackGenerateTime || settings == nullptr || missing <= 0) return Shared::SystemTimeSpan::Zero();
  // Rounded up because the limit is reached only when a whole pack is finished. With a limit of
  // 100, 35 stored and a pack size of 20, the missing 65 need 4 packs, so a tick of 60 seconds
  // puts the end 240 seconds after the last pack time.
  const double packs = std::ceil(double(missing) / double(settings->PackSize));
  const int64_t full = int64_t(*buildingItem.lastPackGenerateTime) +
                       int64_t(packs) * int64_t(buildingItem.currentResourcePackTickSeconds);
  return ServerRemainingTime(full);
}

std::string MineBuildingExtensions::GetResourceIconSprite(const Yal::MineBuildingItemDescription& itemDescription) {
  // Both icon methods give the same small sprite, so a change to the one below affects this one
  // too.
  return GetResourceSmallIconSprite(itemDescription);
}

std::string MineBuildingExtensions::GetResourceSmallIconSprite(const Yal::MineBuildingItemDescription& itemDescription) {
  const Inventory::ItemBaseDescription* resource = ItemsExtensions::TryGetDescription(itemDescription.ResourceType);
  if (resource == nullptr) {
    Shared::Log::e("MineBuildingExtensions: the mined resource {0} is not in the database", itemDescription.ResourceType);
    return std::string();
  }
  return ItemsExtensions::GetSmallIconSpritePath(*resource);
}

// ---------------------------------------------------------------- hero tasks

bool HeroTaskBuildingExtensions::IsHasNewTasks(const Inventory::HeroTaskBuildingClient& heroTaskBuilding) {
  // Without an update date there is no list that could be new. Otherwise the list is new only if
  // its date is later than the one last viewed; an equal or earlier date is not.
  if (!heroTaskBuilding.NextTaskListUpdateDate) return false;
  return Platform::Prefs::Preferences().GetInt(PREVIOUS_NEXT_TASK_LIST_UPDATE_DATE_KEY, 0) <
         *heroTaskBuilding.NextTaskListUpdateDate;
}

void HeroTaskBuildingExtensions::MarkTasksAsViewed(const Inventory::HeroTaskBuildingClient& heroTaskBuilding) {
  // The date is stored before the update event is raised, so a listener that asks IsHasNewTasks in
  // response already gets the new answer. A missing date is stored as 0.
  Platform::Prefs::Preferences().SetInt(PREVIOUS_NEXT_TASK_LIST_UPDATE_DATE_KEY,
                                        heroTaskBuilding.NextTaskListUpdateDate.value_or(0));
  if (PlayerInventory* inventory = BuildingsInventory()) inventory->RaiseItemWasUpdated(heroTaskBuilding);
}

const Yal::HeroTaskTypeDescription* HeroTaskBuildingExtensions::GetHeroTaskTypeDescription(
    const Yal::HeroTaskDescription& heroTaskDescription) {
  const Yal::ItemsDescriptions* db = BuildingsDatabase();
  const Yal::HeroTaskTypeDescription* type = nullptr;
  // An unknown type and a missing database give the same null answer, so callers need only one
  // test.
  if (db == nullptr || !db->HeroTaskTypes.TryGetValue(heroTaskDescription.HeroTaskType, type)) return nullptr;
  return type;
}

const Shared::ArvMeta::HeroTasks::PlayerHeroTaskClient* HeroTaskBuildingExtensions::TryGetTaskByHero(
    const Inventory::HeroTaskBuildingClient& taskBuildingItem, const Inventory::HeroItem& heroItem) {
  // A hero counts as busy as soon as one slot of a task names its item id. The first such task is
  // returned and null means the hero is in none; the pointer belongs to the building.
  for (const auto& task : taskBuildingItem.PlayerHeroTasksClient) {
    if (task == nullptr) continue;
    for (const auto& slot : task->HeroTaskSlots) {
      if (slot != nullptr && slot->HeroId && *slot->HeroId == heroItem.ItemId) return task.get();
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- daily missions

bool DailyMissionBuildingExtensions::IsHasNewDailyMissions(const Inventory::DailyMissionBuildingClient& dailyMissionBuilding) {
  // Any difference counts as new, not only a later date: with 500 stored, both 800 and 300 are
  // new. A missing date reads as 0, as does a missing preference, so a building without a list
  // shows nothing new on first use.
  return dailyMissionBuilding.NextDailyMissionsListUpdateDate().value_or(0) !=
         Platform::Prefs::Preferences().GetInt(PREVIOUS_NEXT_DAILY_MISSIONS_LIST_UPDATE_DATE_KEY, 0);
}

void DailyMissionBuildingExtensions::MarkDailyMissionsAsViewed(
    const Inventory::DailyMissionBuildingClient& dailyMissionBuilding) {
  Platform::Prefs::Preferences().SetInt(PREVIOUS_NEXT_DAILY_MISSIONS_LIST_UPDATE_DATE_KEY,
                                        dailyMissionBuilding.NextDailyMissionsListUpdateDate().value_or(0));
}

bool DailyMissionBuildingExtensions::IsDailyMissionReady(const Inventory::DailyMissionBuildingClient& dailyMissionBuilding) {
  // The tutorial hides ready missions, whatever state the chains are in.
  if (Client::Hooks::WindowStack().IsTutorialRunning()) return false;
  if (!dailyMissionBuilding.MissionsChains()) return false;
  for (const auto& chain : *dailyMissionBuilding.MissionsChains()) {
    if (chain != nullptr && DailyMissionsChainClientExtensions::IsReady(*chain)) return true;
  }
  return false;
}

bool DailyMissionBuildingExtensions::IsNeedToShowNotification(
    const Inventory::DailyMissionBuildingClient& dailyMissionBuilding) {
  return IsHasNewDailyMissions(dailyMissionBuilding);
}

// ---------------------------------------------------------------- arena

void AsyncPvpArenaBuildingExtensions::TryStart(const Inventory::AsyncPvpArenaBuildingClient& asyncPvpBuildingItem,
                                               const std::vector<const Inventory::HeroItem*>* heroItems,
                                               int64_t enemyPlayerId) {
  if (heroItems == nullptr || heroItems->empty()) return;
  // Only the ids are taken from the heroes, because the next step runs in a callback and the hero
  // pointers might no longer be valid by then.
  std::vector<ItemID> ids;
  ids.reserve(heroItems->size());
  for (const Inventory::HeroItem* hero : *heroItems) {
    if (hero != nullptr) ids.push_back(hero->ItemId);
  }
  // The list was not empty, so getting here means that each entry was null. Null entries among
  // real heroes are simply left out.
  if (ids.empty()) {
    Shared::Log::e("Selected hero is null");
    return;
  }
  PlayerInventory* inventory = BuildingsInventory();
  Items::AsyncPvpArenaSubService* arena = inventory != nullptr ? inventory->ItemsService().AsyncPvpArena() : nullptr;
  if (arena == nullptr) {
    Shared::Log::e("AsyncPvpArenaBuildingExtensions.TryStart: no arena service");
    return;
  }
  // The fight is started only from the callback of the saved selection. The ids are captured by
  // value because this method has returned by then.
  arena->SetSelectedHeroes(asyncPvpBuildingItem.ItemId, ids, [ids, enemyPlayerId] { TryStart2(ids, enemyPlayerId); });
}

void AsyncPvpArenaBuildingExtensions::TryStart2(const std::vector<ItemID>& heroItemIds, int64_t enemyPlayerId) {
  PlayerInventory* inventory = BuildingsInventory();
  const Inventory::AsyncPvpArenaBuildingClient* building = inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr;
  const Enemy* enemy = building != nullptr ? TryGetEnemyById(*building, enemyPlayerId) : nullptr;
  // A found opponent also proves that the building and the inventory exist, which is why both are
  // used below without further tests.
  if (enemy == nullptr) {
    Shared::Log::e("Enemy with id = '{0}' not found", enemyPlayerId);
    return;
  }
  // Shared so that the success handler can keep the data until the reply. Names and ids are
  // copied, because the opponent entry itself may be replaced meanwhile.
  auto fight = std::make_shared<ArenaFightStart>();
  for (ItemID id : heroItemIds) fight->HeroItemIds.push_back(id.SerializeTo());
  fight->EnemyPlayerId = enemyPlayerId;
  fight->MissionPower = Shared::Numeric::TruncToInt32(enemy->TotalPower);
  fight->MissionId = building->asyncPvpItemDescription != nullptr ? building->asyncPvpItemDescription->MissionUid : "";
  fight->EnemyName = inventory->GetPlaceByPlayerId(enemyPlayerId).PlayerName;
  HideIndicator(*building);
  // From here each path has to end in the common success or error handling, or the spinner would
  // stay on the screen. This holds for the missing service and for a lost connection too.
  Client::Hooks::MetaScreens().OpenSpinner();
  if (Client::Network::MetaProtocol::IsConnected()) {
    Items::MissionsSubService* missions = inventory->ItemsService().Missions();
    if (missions == nullptr) {
      NewProtocol::RequestFail fail("no missions service");
      ItemsExtensions::OnErrorResponse(&fail);
      return;
    }
    missions->StartAsyncPVPMission(
        building->ItemId, enemyPlayerId,
        [fight](Shared::ArvMeta::AsyncPvpArena::BattleStatus status) { OnArenaFightStartReply(fight, status); },
        [](NewProtocol::IRequestFail& fail) { ItemsExtensions::OnErrorResponse(&fail); });
    return;
  }
  // Offline mode has no server to ask, so the start is treated as granted and goes through the
  // same reply handler.
  if (Client::YALGameConfig::Data().offlineMode) {
    OnArenaFightStartReply(fight, Shared::ArvMeta::AsyncPvpArena::BattleStatus::Success);
    return;
  }
  // The connection is down: the spinner would stay open for good, so the
  // start fails as a request would.
  NewProtocol::RequestFail fail("no meta connection for AsyncPvpArena.StartAsyncPvpArenaBattle");
  ItemsExtensions::OnErrorResponse(&fail);
}

// The result points into the building's list and is valid only until that list changes. Code that
// continues in a callback should keep the player id and search again.
const AsyncPvpArenaBuildingExtensions::Enemy* AsyncPvpArenaBuildingExtensions::TryGetEnemyById(
    const Inventory::AsyncPvpArenaBuildingClient& asyncPvpBuildingItem, int64_t enemyPlayerId) {
  if (!asyncPvpBuildingItem.Enemies) return nullptr;
  for (const Enemy& enemy : *asyncPvpBuildingItem.Enemies) {
    if (enemy.PlayerId == enemyPlayerId) return &enemy;
  }
  return nullptr;
}

std::vector<std::unique_ptr<Shared::Battle::Common::PlayerHero>> AsyncPvpArenaBuildingExtensions::ConvertForBattleFormat(
    const std::vector<std::unique_ptr<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero>>& heroes,
    const std::string& targetMissionId, const HeroForMission& heroForMission) {
  std::vector<std::unique_ptr<Shared::Battle::Common::PlayerHero>> converted;
  const Yal::ItemsDescriptions* db = RulesDatabase();
  // heroForMission is a std::function, and calling an empty one would throw, so it is tested
  // together with the database before the loop.
  if (db == nullptr || !heroForMission) {
    Shared::Log::e("AsyncPvpArenaBuildingExtensions.ConvertForBattleFormat({0}): no item database or battle contexts",
                   targetMissionId);
    return converted;
  }
  // Heroes that are null, unknown or refused by heroForMission are skipped, so the result can be
  // shorter than the input and positions in the two lists need not match.
  for (const auto& hero : heroes) {
    if (hero == nullptr) continue;
    const Yal::HeroItemDescription* description = nullptr;
    if (!db->Heroes.TryGetValue(hero->HeroDescId, description) || description == nullptr) {
      Shared::Log::e("Data error: the enemy hero {0} is not in the item database", hero->HeroDescId);
      continue;
    }
    // -1 marks that no skin was found and is turned into 0 for the call below. A hero without
    // SkinId and one with an unknown SkinId therefore both pass 0, while a known skin passes its
    // UnitSkinId.
    int32_t unitSkin = -1;
    const Yal::HeroSkinItemDescription* skin = nullptr;
    if (hero->SkinId && db->HeroesSkins.TryGetValue(*hero->SkinId, skin) && skin != nullptr) unitSkin = skin->UnitSkinId;
    std::unique_ptr<Shared::Battle::Common::PlayerHero> battleHero = heroForMission(
        description->HeroDescId, static_cast<int16_t>(unitSkin == -1 ? 0 : unitSkin), targetMissionId);
    if (!battleHero) {
      Shared::Log::e("AsyncPvpArenaBuildingExtensions.ConvertForBattleFormat({0}): no hero for {1}", targetMissionId,
                     hero->HeroDescId);
      continue;
    }
    battleHero->PlayerItems = GetPlayerItems(*hero);
    battleHero->SetRunes(description->GetRunesData(hero->HeroGrade));
    battleHero->SetHealthCoeff(1.0f);
    converted.push_back(std::move(battleHero));
  }
  return converted;
}

std::unique_ptr<Shared::Battle::Common::PlayerItems> AsyncPvpArenaBuildingExtensions::GetPlayerItems(
    const Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero& hero) {
  namespace Common = Shared::Battle::Common;
  auto items = std::make_unique<Common::PlayerItems>();
  const Yal::ItemsDescriptions* db = RulesDatabase();
  // Prepared as the fallback and used only if no worn weapon is found further down. It stays 0
  // when the hero is unknown or has no default weapon.
  int16_t weapon = 0;
  const Yal::HeroItemDescription* description = nullptr;
  if (db != nullptr && db->Heroes.TryGetValue(hero.HeroDescId, description) && description != nullptr) {
    if (const auto* fallback = HeroItemsExtensions::GetDefaultWeaponItemDescription(*description)) weapon = fallback->Id;
  }
  RunesByPerk runes;
  for (const auto& equipment : hero.Equipments) {
    if (equipment == nullptr) continue;
    // The first weapon the hero wears replaces its default one.
    const Shared::CommonData::ItemBaseDescription* item = nullptr;
    // The test of WeaponFirst comes first, so a later weapon cannot replace an earlier one: with
    // weapon A, another item and weapon B, the hero gets A.
    if (!items->WeaponFirst && db != nullptr && db->Items.TryGetValue(equipment->DescId, item) && item != nullptr &&
        item->ItemDescType() == Shared::CommonData::ItemType::WeaponId) {
      items->WeaponFirst = std::make_unique<Common::PlayerItem>(equipment->DescId);
    }
    // Runes are collected from each piece of equipment, including a second weapon that was not
    // taken above.
    for (const auto& rune : equipment->Runes) {
      if (rune == nullptr) continue;
      const Yal::RuneDescription* runeDescription = nullptr;
      // Runes are grouped by the perk of their description. A rune that the database does not know
      // is still kept, under perk 0.
      const int16_t perk = db != nullptr && db->Runes.TryGetValue(rune->RuneDescId, runeDescription) &&
                                   runeDescription != nullptr
                               ? runeDescription->perkId
                               : int16_t(0);
      // The groups borrow pointers from hero and are used only within this method, so they must
      // not be stored in the returned items.
      runes[perk].push_back(rune.get());
    }
  }
  items->Hero = std::make_unique<Common::PlayerItem>(hero.HeroDescId);
  if (!items->WeaponFirst) items->WeaponFirst = std::make_unique<Common::PlayerItem>(weapon);
  items->Special = std::make_unique<Common::PlayerItem>(Common::PlayerItem::DEFAULT_SPECIAL_ITEM);
  // The parameters need the database's list of ids. Without it RpgParams is left at its default,
  // while the hero, weapon and special items are still filled in.
  if (db != nullptr) {
    Shared::HashDictionary<int16_t, float> totals;
    HeroRpgParametersProviderHolder provider;
    provider->InitWithHero(hero);
    IHeroRpgParametersProviderExtensions::AccumulateRpgParameters(*provider, db->RpgParameterIds, totals);
    items->RpgParams = Common::MetaRpgParam::Map(totals, false);
  }
  for (const Common::AbilityLevel& ability : HeroItemsExtensions::GetEquippedAbilities(runes, 2)) {
    items->AdditionalPassiveAbilities.push_back(std::make_unique<Common::AbilityLevel>(ability));
  }
  return items;
}

bool AsyncPvpArenaBuildingExtensions::CanGoToAsync(const Inventory::AsyncPvpArenaBuildingClient& asyncPvpBuildingItem) {
  if (!BuildingExtensions::IsPurchased(asyncPvpBuildingItem, false)) return false;
  const Yal::Price* price =
      asyncPvpBuildingItem.asyncPvpItemDescription != nullptr ? asyncPvpBuildingItem.asyncPvpItemDescription->BattlePrice : nullptr;
  // An arena without a battle price is free to enter; otherwise the player must own enough to pay
  // it.
  if (price == nullptr) return true;
  return PriceExtensions::IsEnoughSync(PriceExtensions::ToValue(*price), false);
}

bool AsyncPvpArenaBuildingExtensions::IsNeedToShowIndicator(const Inventory::AsyncPvpArenaBuildingClient&) {
  int32_t& value = ArenaIndicatorValue();
  // The preference is read on the first question and again whenever the cached value is negative.
  // The indicator shows when the player owns more tickets than the value: with 2 stored, 3 tickets
  // show it and 2 do not.
  if (value < 0) value = Platform::Prefs::Preferences().GetInt(SHOW_ASYNC_PVP_ARENA_INDICATOR_KEY, 0);
  return value < ArenaTicketsOwned();
}

void AsyncPvpArenaBuildingExtensions::HideIndicator(const Inventory::AsyncPvpArenaBuildingClient&) {
  const int32_t threshold = ArenaTicketsOwned() - 1;
  int32_t& value = ArenaIndicatorValue();
  if (value == threshold) return;
  value = threshold;
  Platform::Prefs::Preferences().SetInt(SHOW_ASYNC_PVP_ARENA_INDICATOR_KEY, threshold);
}

bool AsyncPvpArenaBuildingExtensions::CloseAllWindows() {
  Client::Hooks::IWindowStack& stack = Client::Hooks::WindowStack();
  Client::Hooks::IEventWindows& events = Client::Hooks::EventWindows();
  bool closed = false;
  if (stack.IsWindowOpen(Ids::MainAsyncPvp)) {
    // The ticket dialog is closed before the arena window, while that window is still open.
    events.CloseArenaTicketDialog();
    // The call stands on the left of the || so that it is always made; with closed first, an
    // earlier success would skip closing this window. The same holds in the loop below.
    closed = stack.CloseWindow(Ids::MainAsyncPvp, true) || closed;
  }
  for (int32_t id : {Ids::AsyncPvpEnemies, Ids::TowerMissionStart}) {
    if (stack.IsWindowOpen(id)) closed = stack.CloseWindow(id, true) || closed;
  }
  return closed;
}

void AsyncPvpArenaBuildingExtensions::ShowNotAvailableDueToRearrange() {
  ArenaAlert("window/pvp_rearrange_in_progress_header", "window/pvp_rearrange_in_progress_text");
}

void AsyncPvpArenaBuildingExtensions::CloseAllAndShowNotAvailableDueToRearrange() {
  // The alert depends on a window having been closed, so a player who has none of the arena
  // windows open is not interrupted. ShowNotAvailableJustCause, in contrast, shows its alert in
  // either case.
  if (CloseAllWindows()) ShowNotAvailableDueToRearrange();
}

void AsyncPvpArenaBuildingExtensions::ShowNotAvailableJustCause() {
  CloseAllWindows();
  ArenaAlert("window/pvp_error_header", "window/pvp_error_text");
}

// Drops only the cached value and leaves the preference alone, so the next IsNeedToShowIndicator
// reads the stored one again.
void AsyncPvpArenaBuildingExtensions::Forget() { ArenaIndicatorValue() = -1; }

}  // namespace ArvMeta

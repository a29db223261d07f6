/*
 * Copies what the notification scheduler needs out of the live inventory into plain facts, and
 * tells how long is left until a server time. Facts looks up the current data root at each call
 * and passes the inventory to the Add helpers, which fill separate parts of one LocalPushFacts. A
 * missing building leaves its fact unset, which the scheduler takes as nothing to announce. Dates
 * are copied as they stand and become durations later through RemainingSeconds, while the gold
 * mine's remaining time is measured during the copy.
 */
#include "client/services/notifications/InventoryPushSources.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "meta/database/ItemsConstants.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/MineModels.h"
#include "meta/models/StoryTowerModels.h"

namespace Services::Notifications {

namespace {

using Ids = Shared::CommonData::Yal::ItemsConstants::ItemDescriptionId;

// Widens an optional number of another type to 64 bits. An empty optional stays empty instead of
// becoming 0, which the scheduler would take for a real date.
template <class T>
std::optional<int64_t> Wide(const std::optional<T>& value) {
  return value ? std::optional<int64_t>(*value) : std::nullopt;
}

bool Purchased(const ArvMeta::Inventory::BuildingItem& building) {
  return ArvMeta::BuildingExtensions::IsPurchased(building, false);
}

void AddBuildings(const ArvMeta::PlayerInventory& inventory, LocalPushFacts& facts) {
  for (const auto& [id, building] : inventory.Buildings) {
    if (building == nullptr) continue;
    LocalPushFacts::Building fact;
    fact.GradeUpCompleteKey = building->GradeUpCompleteKey();
    fact.IsGradingUp = building->IsGradingUp();
    fact.UpgradeEndTime = Wide(building->UpgradeEndTimeValue());
    // The containers type is recognised by a cast, not by the description id; for other buildings
    // the cast gives null and the pack times stay empty.
    if (const auto* containers = dynamic_cast<const ArvMeta::Inventory::ContainersBuildingItem*>(building)) {
      fact.IsContainers = true;
      if (containers->ContainerPackClients) {
        for (const auto& pack : *containers->ContainerPackClients) {
          // A pack without a collect time is stored with an empty value, and ScheduleChest skips
          // it just like a pack that is absent. If two packs share an id, the later one wins.
          if (pack != nullptr) fact.PackNextCollectTimes[pack->PackId] = Wide(pack->NextCollectTime);
        }
      }
    }
    facts.Buildings.push_back(std::move(fact));
    // The gold mine is recorded twice: as an ordinary building above, for its grade-up, and here
    // for its production. The building pointer is still valid after the move, since only the fact
    // was moved.
    if (building->DescId == Ids::Building::MiningGold) {
      LocalPushFacts::GoldMine mine;
      // If the building with this id is not a mine type, the fact is still set but IsMine keeps
      // its initial value; the scheduler checks IsMine before it uses the rest.
      if (const auto* mining = dynamic_cast<const Shared::ArvMeta::Mine::MineBuildingClient*>(building)) {
        mine.IsMine = true;
        mine.Purchased = Purchased(*building);
        mine.Working = mining->IsWorkInProgress();
        // This is a duration counted from now, not a date, so the scheduler adds it to the current
        // time without asking RemainingSeconds.
        mine.RemainingSeconds =
            int64_t(ArvMeta::MineBuildingExtensions::GetRemainingTime(*mining).TotalSeconds());
      }
      facts.MiningGold = mine;
    }
  }
}

void AddTasks(const ArvMeta::PlayerInventory& inventory, LocalPushFacts& facts) {
  const auto* building = inventory.TaskBuildingItem;
  // Leaves facts.TaskBuilding empty, which the scheduler tests before anything else about hero
  // tasks.
  if (building == nullptr) return;
  LocalPushFacts::HeroTaskBuilding fact;
  fact.Purchased = Purchased(*building);
  fact.NextTaskListUpdateDate = Wide(building->NextTaskListUpdateDate);
  for (const auto& task : building->PlayerHeroTasksClient) {
    if (task == nullptr) continue;
    LocalPushFacts::HeroTask entry;
    // Tasks in other states are copied too, with Executing false; the scheduler does the
    // filtering.
    entry.Executing = task->PlayerHeroTaskState == Shared::ArvMeta::HeroTasks::PlayerHeroTaskState::Executing;
    entry.ExecutingEndDate = task->ExecutingEndDate();
    fact.Tasks.push_back(entry);
  }
  facts.TaskBuilding = std::move(fact);
}

void AddMissionBuildings(const ArvMeta::PlayerInventory& inventory, LocalPushFacts& facts) {
  if (const auto* daily = inventory.DailyMissionsItem) {
    LocalPushFacts::DailyMissions fact;
    fact.Purchased = Purchased(*daily);
    fact.NextMissionsListUpdateDate = Wide(daily->NextDailyMissionsListUpdateDate());
    fact.NextReplaceDailyMissionsDate = Wide(daily->NextReplaceDailyMissionsDate);
    facts.DailyMissionsBuilding = fact;
  }
  if (const auto* tower = inventory.TowerBuildingItem) {
    // The values are given by position, so their order has to follow the members of the fact:
    // purchased first, then the time.
    facts.TowerBuilding = LocalPushFacts::Tower{Purchased(*tower), tower->DailyRewardGenerateTime};
  }
  if (const auto* craft = inventory.CraftBuildingItem) {
    facts.CraftBuilding = LocalPushFacts::Craft{Purchased(*craft), Wide(craft->CraftCompleteTime)};
  }
}

void AddArena(const ArvMeta::PlayerInventory& inventory, const Shared::CommonData::Yal::ItemsDescriptions* items,
              LocalPushFacts& facts) {
  if (const auto* arena = inventory.AsyncPvpBuildingItem) {
    LocalPushFacts::Arena fact;
    fact.Purchased = Purchased(*arena);
    fact.NextBattleAttemptGenerateTime = Wide(arena->NextBattleAttemptGenerateTime);
    const Shared::CommonData::Yal::CurrencyItemDescription* ticket = nullptr;
    // The ticket counts need the item descriptions as well as the ticket's own entry. If either is
    // missing, the counts keep their initial values and the arena fact is still recorded.
    if (items != nullptr && items->Currencies.TryGetValue(Ids::Currency::AsyncPvpTicket, ticket) && ticket != nullptr) {
      ArvMeta::CurrenciesExtensions::GetCurrentCounts(*ticket, fact.TicketCount, fact.TicketMax);
    }
    if (arena->currentLeagueDescription != nullptr) {
      // The scheduler multiplies this interval by the number of missing tickets to find when all
      // attempts are back.
      fact.AttemptIntervalSeconds = arena->currentLeagueDescription->BattleAttemptGenerateIntervalSeconds;
    }
    facts.ArenaBuilding = fact;
  }
  // Stands outside the arena block, so the season's date is recorded even when there is no arena
  // building.
  if (inventory.AsyncPvpLeaderBoard != nullptr) facts.LeaderBoardReshuffleDate = inventory.AsyncPvpLeaderBoard->ReShuffleDate;
}

void AddAccountAndEvents(const ArvMeta::PlayerInventory& inventory, LocalPushFacts& facts) {
  if (const auto* account = inventory.AccountClientItem) {
    LocalPushFacts::Account fact;
    fact.Level = account->Level();
    // Without a description the level is still recorded, while the two reminder settings keep
    // their initial values.
    if (account->accountItemDescription != nullptr) {
      fact.TutorialNotificationMaxLevel = account->accountItemDescription->TutorialNotificationMaxLevel;
      fact.TutorialNotificationTimeMinutes = account->accountItemDescription->TutorialNotificationTimeMinutes;
    }
    facts.AccountItem = fact;
  }
  if (inventory.PendingGameEvents != nullptr) {
    for (const auto& pending : inventory.PendingGameEvents->GameEvents) {
      // Pending events of other types are left out, because the scheduler reads each entry of this
      // list as a start time.
      if (pending != nullptr && pending->Type == Shared::Meta::Common::PendingGameEventType::StartTime) {
        facts.PendingGameEventStartTimes.push_back(pending->StartTime);
      }
    }
  }
  for (const auto& [id, event] : inventory.GameEvents) {
    // An event without an end adds an empty entry, which the scheduler skips.
    if (event != nullptr) facts.GameEventEndTimes.push_back(Wide(event->EndTime));
  }
}

}  // namespace

LocalPushFacts InventoryPushSources::Facts() const {
  LocalPushFacts facts;
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  // The inventory can be non-null only when the data root is, so data may be used below without
  // another test.
  if (inventory == nullptr) return facts;
  AddBuildings(*inventory, facts);
  AddTasks(*inventory, facts);
  AddMissionBuildings(*inventory, facts);
  AddArena(*inventory, data->ItemsDescriptions(), facts);
  AddAccountAndEvents(*inventory, facts);
  return facts;
}

int64_t InventoryPushSources::RemainingSeconds(int64_t serverUnixSeconds) const {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  // Zero reads as already due, and ScheduleByRemainingTime schedules nothing for it.
  if (data == nullptr) return 0;
  return int64_t(data->ServerTime().GetRemainingTime(serverUnixSeconds).TotalSeconds());
}

}  // namespace Services::Notifications

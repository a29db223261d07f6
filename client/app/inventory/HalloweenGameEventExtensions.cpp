/*
 * Computes what a Halloween event screen needs for one day: its distance from the open days, its
 * opening time, its next map and the start price. Each function reads the client item for progress
 * and the static description behind it for maps, tickets and the pass. GetNextMap is the shared
 * step for the mission id and the price, and missing data ends in null, empty or zero values.
 */
#include "client/app/inventory/HalloweenGameEventExtensions.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/events/HalloweenEventDescriptions.h"

namespace ArvMeta {

namespace {
const Shared::CommonData::Yal::HalloweenGameEventDescriptionData* HalloweenData(
    const HalloweenGameEventExtensions::Item& item) {
  const auto* description = item.halloweenGameEventDescription;
  return description != nullptr ? description->TypedData : nullptr;
}
}  // namespace

// With five days of which 0 to 2 are open, day 4 gives 4 - 2 = 2 and day 1 gives -1. With none
// open, day 0 gives 0 - (-1) = 1. An index outside the list counts as -1.
int32_t HalloweenGameEventExtensions::GetAvailabilityIndex(const Item& gameEventItem, int32_t dayIndex) {
  const auto& maps = gameEventItem.Maps;
  if (maps.empty()) return 0;
  int32_t lastOpen = -1;
  for (size_t i = maps.size(); i-- > 0;) {
    if (maps[i] != nullptr && maps[i]->Available) {
      lastOpen = int32_t(i);
      break;
    }
  }
  const int32_t day = dayIndex >= 0 && size_t(dayIndex) < maps.size() ? dayIndex : -1;
  return day - lastOpen;
}

std::optional<int64_t> HalloweenGameEventExtensions::GetNextTimeSeconds(const Item& gameEventItem, int32_t dayIndex) {
  if (!gameEventItem.NextMapAvailableTime.has_value()) return std::nullopt;
  const int64_t k = GetAvailabilityIndex(gameEventItem, dayIndex);
  // The first closed day (k = 1) gets the stored time itself, and k = 3 gets 172800 seconds more.
  // The sum is made in 64 bits, so a late 32-bit time cannot overflow.
  return int64_t(*gameEventItem.NextMapAvailableTime) + (k - 1) * 86400;
}

const Shared::CommonData::Yal::HalloweenGameEventMapDescription* HalloweenGameEventExtensions::GetNextMap(
    const Item& gameEventItem, int32_t dayIndex) {
  const auto* data = HalloweenData(gameEventItem);
  const auto* missions = data != nullptr ? data->Missions.get() : nullptr;
  if (missions == nullptr || dayIndex < 0 || size_t(dayIndex) >= missions->Days.size()) return nullptr;
  const auto* day = missions->Days[size_t(dayIndex)].get();
  if (day == nullptr || size_t(dayIndex) >= gameEventItem.Maps.size() || gameEventItem.Maps[size_t(dayIndex)] == nullptr) {
    return nullptr;
  }
  // The count of finished maps doubles as the index of the next: after 2 completed maps the result
  // is Maps[2], and a count equal to the list's size means the day is done.
  const int32_t done = gameEventItem.Maps[size_t(dayIndex)]->CompletedCount;
  if (done < 0 || size_t(done) >= day->Maps.size()) return nullptr;
  return day->Maps[size_t(done)].get();
}

std::string HalloweenGameEventExtensions::GetMissionUidByDayIndex(const Item& gameEventItem, int32_t dayIndex) {
  const auto* map = GetNextMap(gameEventItem, dayIndex);
  return map != nullptr ? map->MissionUid : std::string();
}

Shared::CommonData::Yal::ValuePrice HalloweenGameEventExtensions::GetStartMissionPrice(const Item& gameEventItem,
                                                                                       int32_t dayIndex) {
  const auto* data = HalloweenData(gameEventItem);
  const auto* tickets = data != nullptr ? data->Tickets.get() : nullptr;
  const int16_t ticket = tickets != nullptr ? tickets->TicketItemDescId : 0;
  const auto* map = GetNextMap(gameEventItem, dayIndex);
  // A finished day has no map and so is not free by itself; without the pass it still gets
  // MissionStartPrice. The ticket id stays in the price even when the count is 0.
  const bool free = (map != nullptr && map->IsFree) || HasBattlePass(gameEventItem);
  const int32_t count = free || tickets == nullptr ? 0 : tickets->MissionStartPrice;
  return Shared::CommonData::Yal::ValuePrice(Shared::CommonData::Yal::ValueItemWithCount(ticket, count));
}

bool HalloweenGameEventExtensions::HasBattlePass(const Item& gameEventItem) {
  const auto* data = HalloweenData(gameEventItem);
  const Client::CoreLoop::CoreLoopData* root = Client::CoreLoop::CoreLoopData::Current();
  const PlayerInventory* inventory = root != nullptr ? root->PlayerInventory() : nullptr;
  return data != nullptr && inventory != nullptr && inventory->TryGetFirstItem(data->BattlePassItemDescId) != nullptr;
}

}  // namespace ArvMeta

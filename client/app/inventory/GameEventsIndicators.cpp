/*
 * Decides when an event shows a notification mark, and remembers which events the player has
 * looked at today. EventsIndicators is that memory: it is loaded from preferences on first use,
 * kept in one static instance, emptied when the local day changes, and saved when a newly viewed
 * event is added. GameEventsMarks holds the rules, trying reasons specific to the event's kind
 * first, then its super offer, and the viewed list last. Viewing an event therefore silences only
 * that last reason. Day stamps from a replaceable local clock drive both the viewed list and the
 * played times.
 */
#include "client/app/inventory/GameEventsIndicators.h"

#include <algorithm>
#include <memory>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/BattlePassExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "log/Log.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/CoopModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/HalloweenModels.h"
#include "meta/models/QuestModels.h"
#include "meta/items/StoreDescriptions.h"
#include "platform/json/Json.h"
#include "platform/prefs/Preferences.h"

namespace ArvMeta {

namespace {

const PlayerInventory* MarksInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// A known store item whose price the player can pay now, without an alert.
bool CanPayStoreItem(int16_t storeItemId) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* store = data != nullptr ? data->StoreDescriptions() : nullptr;
  const Shared::CommonData::Yal::StoreItemDescription* const* item =
      store != nullptr ? store->StoreItems.TryGet(storeItemId) : nullptr;
  // An unknown id, a null entry and an item without a price all count as not payable, so none of
  // them raises a mark.
  if (item == nullptr || *item == nullptr || (*item)->Price == nullptr) return false;
  return PriceExtensions::IsEnoughSync(PriceExtensions::ToValue(*(*item)->Price), false);
}

// An empty function means the system clock. Being local to the function, the static is built on
// first use and does not depend on initialization order between source files.
std::function<Shared::DateTime()>& LocalClock() {
  static std::function<Shared::DateTime()> clock;
  return clock;
}

// Null until GameEventsMarks::Indicators first fills it, and again after Forget.
std::unique_ptr<EventsIndicators>& LoadedIndicators() {
  static std::unique_ptr<EventsIndicators> indicators;
  return indicators;
}

}  // namespace

// ---------------------------------------------------------------- viewed marks

void EventsIndicators::CheckTime() {
  const int32_t today = GameEventsMarks::DayStamp();
  // Any difference counts, so setting the clock back to an earlier day also empties the list.
  if (today == lastChangeTime) return;
  // This changes memory only; the emptied list reaches preferences with the next Save.
  if (watchedEventItemsIds.has_value()) watchedEventItemsIds->clear();
  lastChangeTime = today;
}

bool EventsIndicators::IsNeedToShowIndicator(ItemID id) {
  // The day check must come first, or yesterday's views would still hide today's mark.
  CheckTime();
  if (!watchedEventItemsIds.has_value()) return true;
  return std::find(watchedEventItemsIds->begin(), watchedEventItemsIds->end(), id.SerializeTo()) ==
         watchedEventItemsIds->end();
}

void EventsIndicators::MarkAsViewedAndSave(ItemID id) {
  CheckTime();
  if (!watchedEventItemsIds.has_value()) watchedEventItemsIds.emplace();
  // A repeated view on the same day returns before Save, so it adds no duplicate and writes
  // nothing.
  if (std::find(watchedEventItemsIds->begin(), watchedEventItemsIds->end(), id.SerializeTo()) !=
      watchedEventItemsIds->end()) {
    return;
  }
  watchedEventItemsIds->push_back(id.SerializeTo());
  Save();
}

void EventsIndicators::Save() {
  const PlayerInventory* inventory = MarksInventory();
  // Ids of events the inventory no longer holds are dropped so that the list does not keep dead
  // entries. Without an inventory it is written as it stands.
  if (watchedEventItemsIds.has_value() && inventory != nullptr) {
    auto& ids = *watchedEventItemsIds;
    // Walks from the back, so an erase shifts only entries already checked. The test runs before
    // the decrement: a size of 3 visits 2, 1, 0, and an empty list visits nothing.
    for (size_t i = ids.size(); i-- > 0;) {
      if (inventory->GameEvents.TryGet(ItemID(ids[i])) == nullptr) ids.erase(ids.begin() + std::ptrdiff_t(i));
    }
  }
  try {
    Platform::Prefs::Preferences().SetString(PLAYER_PREFS_KEY, ToJson());
  } catch (const std::exception& e) {
    Shared::Log::e("EventsIndicators.Save() {0}", std::string(e.what()));
    // After a failed write the key is removed, so the next load starts with no record instead of
    // an outdated one. The list in memory is kept.
    Platform::Prefs::Preferences().DeleteKey(PLAYER_PREFS_KEY);
  }
}

std::string EventsIndicators::ToJson() const {
  Platform::Json::OrderedValue object = Platform::Json::OrderedValue::object();
  object["lastChangeTime"] = lastChangeTime;
  if (watchedEventItemsIds.has_value()) {
    object["watchedEventItemsIds"] = *watchedEventItemsIds;
  } else {
    // Null and an empty array stay distinct: FromJson turns null back into no list, and an empty
    // array into an empty list.
    object["watchedEventItemsIds"] = nullptr;
  }
  return object.dump();
}

// Throws when the id list is malformed, and a single bad id rejects the whole record. Load catches
// this and starts with an empty one.
EventsIndicators EventsIndicators::FromJson(std::string_view text) {
  const Platform::Json::Value object = Platform::Json::ParseObject(text);
  EventsIndicators record;
  Platform::Json::Read(object, "lastChangeTime", record.lastChangeTime);
  auto it = object.find("watchedEventItemsIds");
  if (it != object.end() && !it->is_null()) {
    if (!it->is_array()) throw Platform::Json::JsonError("watchedEventItemsIds: an array wanted");
    std::vector<int32_t> ids;
    for (const auto& v : *it) {
      if (!v.is_number_integer()) throw Platform::Json::JsonError("watchedEventItemsIds: integers wanted");
      // Unsigned values are tested before conversion, because 18446744073709551615 read as int64_t
      // would become -1 and pass the signed test. 2147483647 is accepted, 2147483648 is refused.
      if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(INT32_MAX)
                                 : (v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)) {
        throw Platform::Json::JsonError("watchedEventItemsIds: a 32-bit integer wanted");
      }
      ids.push_back(int32_t(v.get<int64_t>()));
    }
    record.watchedEventItemsIds = std::move(ids);
  }
  return record;
}

EventsIndicators EventsIndicators::Load() {
  const std::string text = Platform::Prefs::Preferences().GetString(PLAYER_PREFS_KEY, "");
  EventsIndicators record;
  if (!text.empty()) {
    try {
      record = FromJson(text);
    } catch (const std::exception& e) {
      // The bad text stays until the next save replaces it.
      Shared::Log::e("EventsIndicators.Load() {0}", std::string(e.what()));
      record = EventsIndicators{};
    }
  }
  // A record saved on an earlier day is emptied here, before anyone can ask it about an event.
  record.CheckTime();
  return record;
}

// ---------------------------------------------------------------- rules

int32_t GameEventsMarks::DayStamp() {
  const Shared::DateTime now = LocalClock() ? LocalClock()() : Shared::DateTime::Now();
  // Counts whole local days since the Unix epoch and turns them into seconds, so the stamp is
  // constant within a day. 3 January 1970 at 15:30 gives 2 days, hence 172800. The clamp keeps the
  // cast in range: day 24855 gives 2147472000, which fits, while day 24856 would exceed INT32_MAX.
  const int64_t days = (now.Date().Ticks() - Shared::DateTime::UnixEpochTicks) / Shared::SystemTimeSpan::TicksPerDay;
  return int32_t(std::clamp<int64_t>(days * 86400, INT32_MIN, INT32_MAX));
}

// Passing an empty function restores the system clock.
void GameEventsMarks::SetLocalClock(std::function<Shared::DateTime()> clock) { LocalClock() = std::move(clock); }

bool GameEventsMarks::HasEvents(const Table& gameEvents) {
  for (const auto& [id, item] : gameEvents) {
    if (item != nullptr && item->Active) return true;
  }
  return false;
}

bool GameEventsMarks::HasEvents(const Inventory::PendingGameEvents* pendingGameEvents) {
  return pendingGameEvents != nullptr && !pendingGameEvents->GameEvents.empty();
}

bool GameEventsMarks::HasEvents(const Inventory::CompletedGameEvents* completedGameEvents) {
  return completedGameEvents != nullptr && !completedGameEvents->GameEvents.empty();
}

bool GameEventsMarks::IsActive(const Table& gameEvents, int16_t eventItemDescriptionId) {
  return GameEventsExtensions::HasEvent(gameEvents, eventItemDescriptionId);
}

bool GameEventsMarks::IsNeedToPlay(const Inventory::GameEventClientItem& gameEventClientItem) {
  return IsNeedToPlay(gameEventClientItem, DayStamp());
}

bool GameEventsMarks::IsNeedToPlay(const Inventory::GameEventClientItem& gameEventClientItem, int32_t currentTime) {
  // The comparison is strict, so an event played today, with stamp 172800, is not due again until
  // the next day's 259200. An event without a record reads as 0 and is due for any positive time.
  return GameEventsExtensions::GetPlayedTime(gameEventClientItem.ItemId, 0) < currentTime;
}

void GameEventsMarks::MarkAsPlayed(const Inventory::GameEventClientItem& gameEventClientItem) {
  // Stores the same day stamp that the one-argument IsNeedToPlay compares with; the two must keep
  // using the same unit.
  GameEventsExtensions::MarkAsPlayed(gameEventClientItem, DayStamp());
}

void GameEventsMarks::MarkAsViewed(const Inventory::GameEventClientItem& gameEventItem) {
  // Touches only the viewed list. The play record stays as it was, so a viewed event can still be
  // due to play.
  Indicators().MarkAsViewedAndSave(gameEventItem.ItemId);
}

bool GameEventsMarks::IsNeedToShowNotification(const Table& gameEvents) {
  for (const auto& [id, item] : gameEvents) {
    if (item != nullptr && IsNeedToShowNotification(*item)) return true;
  }
  return false;
}

// The else-if chain picks at most one kind, and a branch can only answer true. When its own reason
// fails, control falls through to the super offer and the viewed list. A quest event whose list
// the player does not hold is tested against the later kinds instead.
bool GameEventsMarks::IsNeedToShowNotification(const Inventory::GameEventClientItem& gameEvent) {
  if (const GameEventsExtensions::QuestsList* quests = GameEventsExtensions::GetQuestsListItem(gameEvent)) {
    // A quest reward ready to collect.
    for (const auto& quest : quests->Quests) {
      if (quest.State == ::Meta::Common::Yal::Quests::QuestState::Completed) return true;
    }
  } else if (const auto* store =
                 dynamic_cast<const Shared::CommonData::Yal::StoreGameEventDescription*>(gameEvent.gameEventDescription)) {
    if (store->StoreData != nullptr) {
      for (const auto& element : store->StoreData->Elements) {
        // One payable element is enough. The answer follows what the player can pay at this
        // moment, so the mark can appear or vanish without any change to the event.
        if (element != nullptr && CanPayStoreItem(element->OneStoreItem)) return true;
      }
    }
  } else if (const auto* coop = dynamic_cast<const Shared::Meta::Common::CoopGameEventClientItem*>(&gameEvent)) {
    const auto* description = coop->coopGameEventDescription;
    const auto* data = description != nullptr ? description->CoopData : nullptr;
    const PlayerInventory* inventory = MarksInventory();
    if (data != nullptr && inventory != nullptr) {
      const int32_t stars = inventory->GetItemsCount(data->StarItem, 0);
      for (const auto& reward : data->MapRewards) {
        // With 12 stars and rewards at 5, 10 and 20, the one at 20 is out of reach. If the one at
        // 5 is already collected, the one at 10 raises the mark.
        if (reward == nullptr || reward->MinStars > stars) continue;
        const auto& collected = coop->CollectedRewards;
        if (std::find(collected.begin(), collected.end(), reward->Id) == collected.end()) return true;
      }
    }
    // Even with no reward waiting, a coop event is marked each local day until it is recorded as
    // played.
    if (IsNeedToPlay(gameEvent)) return true;
  } else if (const auto* halloween =
                 dynamic_cast<const Shared::Meta::Common::HalloweenGameEventClientItem*>(&gameEvent)) {
    const auto* description = halloween->halloweenGameEventDescription;
    const auto* data = description != nullptr ? description->TypedData : nullptr;
    const auto* missions = data != nullptr ? data->Missions.get() : nullptr;
    bool open = false;
    for (size_t i = 0; missions != nullptr && i < halloween->Maps.size(); ++i) {
      const auto* map = halloween->Maps[i].get();
      // Maps and mission days are paired by index; a map beyond the last day has no counterpart
      // and is skipped.
      const auto* day = i < missions->Days.size() ? missions->Days[i].get() : nullptr;
      // A map is open while some of its day's maps remain: with 3 maps in the day, a count of 2 is
      // open and a count of 3 is finished.
      if (map != nullptr && day != nullptr && map->Available && map->CompletedCount < int32_t(day->Maps.size())) {
        open = true;
        break;
      }
    }
    // The played time is compared with the next map's time here, not with today's stamp. A missing
    // time becomes 0, and an unplayed event also reads as 0, so 0 < 0 raises no mark.
    if (open && IsNeedToPlay(gameEvent, halloween->NextMapAvailableTime.value_or(0))) return true;
  } else if (const auto* pass =
                 dynamic_cast<const Shared::Meta::Common::BattlePass::BattlePassGameEventClientItem*>(&gameEvent)) {
    if (BattlePassGameEventExtensions::HasReadyToCollectReward(*pass)) return true;
  }
  // Any kind: the event's super offer can be paid now.
  const auto* data = gameEvent.gameEventDescription != nullptr ? gameEvent.gameEventDescription->Data() : nullptr;
  const auto* visual = data != nullptr ? data->Visual.get() : nullptr;
  if (visual != nullptr && visual->SuperStoreItemId.has_value() && CanPayStoreItem(*visual->SuperStoreItemId)) return true;
  // Last reason, for every kind: the event has not been viewed today. The first call may load the
  // list from preferences.
  return Indicators().IsNeedToShowIndicator(gameEvent.ItemId);
}

bool GameEventsMarks::GetMap(const Shared::Meta::Common::CoopGameEventClientItem& coopGameEventItem,
                             const Shared::CommonData::Yal::CoopGameEventDescription::MapDescription& mapDescription,
                             Shared::Meta::Common::CoopGameEventClientItem::Map& map) {
  for (const auto& candidate : coopGameEventItem.Maps) {
    if (candidate.MapId == mapDescription.Id) {
      map = candidate;
      return true;
    }
  }
  Shared::Log::e("GameEventsExtensions.GetMap(mapId={0}) map not found", int32_t(mapDescription.Id));
  // The output is reset on failure, so the caller never sees values left from an earlier look-up.
  map = Shared::Meta::Common::CoopGameEventClientItem::Map{};
  return false;
}

const Shared::CommonData::Yal::CoopGameEventDescription::MapDescription* GameEventsMarks::GetMapDescription(
    const Shared::CommonData::Yal::CoopGameEventDescription& coopGameEventDescription,
    const Shared::Meta::Common::CoopGameEventClientItem::Map& map) {
  const auto* data = coopGameEventDescription.CoopData;
  if (data != nullptr) {
    for (const auto& description : data->MapsData) {
      if (description != nullptr && description->Id == map.MapId) return description.get();
    }
  }
  // Reached both when the event has no coop data and when no description has the map's id. Callers
  // must handle the null.
  Shared::Log::e("GameEventsExtensions.GetMapDescription(mapId={0}) mapDescription not found", int32_t(map.MapId));
  return nullptr;
}

bool GameEventsMarks::IsMapRewardCollected(
    const Shared::Meta::Common::CoopGameEventClientItem& coopGameEventItem,
    const Shared::CommonData::Yal::CoopGameEventDescription::RewardDescription& reward) {
  const auto& collected = coopGameEventItem.CollectedRewards;
  return std::find(collected.begin(), collected.end(), reward.Id) != collected.end();
}

EventsIndicators& GameEventsMarks::Indicators() {
  auto& loaded = LoadedIndicators();
  // Loads once and then serves the same instance, so views marked through one caller are seen by
  // the others. The returned reference is valid until Forget.
  if (loaded == nullptr) loaded = std::make_unique<EventsIndicators>(EventsIndicators::Load());
  return *loaded;
}

void GameEventsMarks::Forget() {
  // Nothing needs saving first, since each new view was already written when it was marked. The
  // next use reloads the list from preferences, and the clock returns to the system's.
  LoadedIndicators().reset();
  LocalClock() = nullptr;
}

}  // namespace ArvMeta

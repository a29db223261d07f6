#pragma once

// The viewed marks of the game events ("EventsIndicators": the day stamp on
// which the list was started and the raw item ids viewed that day; the list
// restarts on each new local day) and the per-event rules that decide the
// red mark and whether an event still asks to be played today.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/inventory/GameEventsExtensions.h"
#include "core/time/DateTime.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/models/CoopModels.h"

namespace ArvMeta {

class EventsIndicators {
 public:
  static constexpr const char* PLAYER_PREFS_KEY = "EventsIndicators";

  int32_t lastChangeTime = 0;
  std::optional<std::vector<int32_t>> watchedEventItemsIds;

  bool IsNeedToShowIndicator(ItemID id);
  void MarkAsViewedAndSave(ItemID id);
  // Drops the ids of events the inventory no longer holds, then writes.
  void Save();
  // An absent or unreadable text gives a fresh record (the latter logged).
  static EventsIndicators Load();
  // Throws Platform::Json::JsonError for a text that is not such a record.
  static EventsIndicators FromJson(std::string_view text);
  std::string ToJson() const;
  bool operator==(const EventsIndicators&) const = default;

 private:
  void CheckTime();
};

class GameEventsMarks {
 public:
  using Table = GameEventsExtensions::Table;

  // Whole seconds from 1970-01-01 to today's local date.
  static int32_t DayStamp();
  // The local clock the day stamp reads (the device's by default).
  static void SetLocalClock(std::function<Shared::DateTime()> clock);

  static bool HasEvents(const Table& gameEvents);
  static bool HasEvents(const Inventory::PendingGameEvents* pendingGameEvents);
  static bool HasEvents(const Inventory::CompletedGameEvents* completedGameEvents);
  static bool IsActive(const Table& gameEvents, int16_t eventItemDescriptionId);
  static bool IsNeedToPlay(const Inventory::GameEventClientItem& gameEventClientItem);
  static bool IsNeedToPlay(const Inventory::GameEventClientItem& gameEventClientItem, int32_t currentTime);
  static void MarkAsPlayed(const Inventory::GameEventClientItem& gameEventClientItem);
  static void MarkAsViewed(const Inventory::GameEventClientItem& gameEventItem);
  static bool IsNeedToShowNotification(const Table& gameEvents);
  static bool IsNeedToShowNotification(const Inventory::GameEventClientItem& gameEvent);

  // Co-op maps: the client map of a map description, the description of a
  // client map (both log when missing), whether a star tier was collected.
  static bool GetMap(const Shared::Meta::Common::CoopGameEventClientItem& coopGameEventItem,
                     const Shared::CommonData::Yal::CoopGameEventDescription::MapDescription& mapDescription,
                     Shared::Meta::Common::CoopGameEventClientItem::Map& map);
  static const Shared::CommonData::Yal::CoopGameEventDescription::MapDescription* GetMapDescription(
      const Shared::CommonData::Yal::CoopGameEventDescription& coopGameEventDescription,
      const Shared::Meta::Common::CoopGameEventClientItem::Map& map);
  static bool IsMapRewardCollected(const Shared::Meta::Common::CoopGameEventClientItem& coopGameEventItem,
                                   const Shared::CommonData::Yal::CoopGameEventDescription::RewardDescription& reward);

  // The loaded viewed marks (loaded at first use).
  static EventsIndicators& Indicators();
  static void Forget();
};

}  // namespace ArvMeta

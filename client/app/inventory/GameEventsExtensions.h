#pragma once

// The game-event look-ups the inventory's reactions, the mission requests
// and the event screens share: whether the player holds an active event (by
// description id or item id), the completed event to present first, the
// record of when an event was last played, and a quest event's quest list.

#include <cstdint>

#include "client/app/inventory/InventoryTypes.h"
#include "core/collections/HashDictionary.h"
#include "meta/events/QuestDescriptions.h"

namespace Shared::CommonData::Yal {
class BattlePassComponentDescription;
class DummyItemDescription;
class GameEventDescription;
}  // namespace Shared::CommonData::Yal
namespace Meta::Common::Yal::Quests {
class QuestsListItemClient;
}
namespace Shared::Meta::Common::BattlePass {
class BattlePassGameEventClientItem;
}

namespace ArvMeta {

class GameEventsExtensions {
 public:
  static constexpr const char* PLAYED_GAME_EVENTS_KEY = "PlayedGameEvents";
  using Table = Shared::HashDictionary<ItemID, Inventory::GameEventClientItem*>;

  static bool HasEvent(const Table& gameEvents, int16_t descriptionId);
  static bool HasEvent(const Table& gameEvents, ItemID itemId);
  // The smallest id; null for a missing or empty list.
  static const Shared::Meta::Common::CompletedGameEvent* GetEventWithMinId(
      const Inventory::CompletedGameEvents* completedGameEvents);
  // Records the time under the event's id, after dropping the records of
  // events the inventory no longer holds.
  static void MarkAsPlayed(const Inventory::GameEventClientItem& gameEventClientItem, int32_t time);
  // The recorded time, or defaultValue.
  static int32_t GetPlayedTime(ItemID itemId, int32_t defaultValue);

  using QuestsList = ::Meta::Common::Yal::Quests::QuestsListItemClient;
  using QuestDescription = Shared::CommonData::Yal::QuestListItemDataDescription::Quest;
  // The inventory's quest list a quest event runs; null for any other event
  // or when the player has no such list.
  static const QuestsList* GetQuestsListItem(const Inventory::GameEventClientItem& gameEventClientItem);
  static const QuestsList* GetQuestsListItem(const Shared::CommonData::Yal::GameEventDescription* gameEventDescription);
  // The list description's quest of `id`; null when there is none.
  static const QuestDescription* GetQuestDescription(const QuestsList& questsListItem, int16_t id);
};

// The battle pass a battle-pass marker item belongs to.
class DummyItemsExtensions {
 public:
  // The pass of the player's aggregator-missions building when its pass
  // item is the marker; null otherwise.
  static const Shared::CommonData::Yal::BattlePassComponentDescription* TryGetBattlePassDescription(
      const Shared::CommonData::Yal::DummyItemDescription& dummyItemDescription);
  // The first battle-pass event the player holds whose pass item is the
  // marker; null otherwise.
  static const Shared::Meta::Common::BattlePass::BattlePassGameEventClientItem* TryGetBattlePassGameEventItem(
      const Shared::CommonData::Yal::DummyItemDescription& dummyItemDescription);
};

}  // namespace ArvMeta

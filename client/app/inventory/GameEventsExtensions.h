#pragma once

// The game-event look-ups the inventory's reactions and the mission
// requests share: whether the player holds an active event (by description
// id or item id), the completed event to present first, and the record of
// when an event was last played.

#include <cstdint>

#include "client/app/inventory/InventoryTypes.h"
#include "core/collections/HashDictionary.h"

namespace Shared::CommonData::Yal {
class BattlePassComponentDescription;
class DummyItemDescription;
}  // namespace Shared::CommonData::Yal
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

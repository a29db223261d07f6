/*
 * These look-ups read the current player's inventory and the static descriptions, and keep one
 * small record in player prefs. Look-ups that need global data start from CoreLoopData::Current
 * and treat a missing loop, inventory or description as not found, so they return null. The play
 * record maps an event's item id to a time chosen by the caller: MarkAsPlayed writes it,
 * GetPlayedTime reads it, and both load it from prefs anew. Returned pointers stay owned by the
 * inventory or the descriptions, so callers must not free them.
 */
#include "client/app/inventory/GameEventsExtensions.h"

#include "client/app/account/PlayerPrefsDictionary.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PrefsRecords.h"
#include "meta/database/Items.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/models/AggregatorModels.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/QuestModels.h"

namespace ArvMeta {

// The table is keyed by item id, so a description id needs a full scan. An inactive item does not
// end the search, because another item of the same description may be active.
bool GameEventsExtensions::HasEvent(const Table& gameEvents, int16_t descriptionId) {
  for (const auto& [id, item] : gameEvents) {
    if (item != nullptr && item->DescId == descriptionId && item->Active) return true;
  }
  return false;
}

bool GameEventsExtensions::HasEvent(const Table& gameEvents, ItemID itemId) {
  Inventory::GameEventClientItem* const* held = gameEvents.TryGet(itemId);
  // The two null tests cover different cases: an id that is absent, and an id whose stored pointer
  // is null.
  return held != nullptr && *held != nullptr && (*held)->Active;
}

const Shared::Meta::Common::CompletedGameEvent* GameEventsExtensions::GetEventWithMinId(
    const Inventory::CompletedGameEvents* completedGameEvents) {
  if (completedGameEvents == nullptr) return nullptr;
  const Shared::Meta::Common::CompletedGameEvent* min = nullptr;
  for (const auto& event : completedGameEvents->GameEvents) {
    if (event == nullptr) continue;
    // With ids 7, 3, 5 the minimum goes from 7 to 3 and stays there. The strict comparison keeps
    // the first entry when ids are equal.
    if (min == nullptr || event->Id.SerializeTo() < min->Id.SerializeTo()) min = event.get();
  }
  return min;
}

void GameEventsExtensions::MarkAsPlayed(const Inventory::GameEventClientItem& gameEventClientItem, int32_t time) {
  Client::PlayerPrefsDictionary played = Client::PlayerPrefsDictionary::Load(PLAYED_GAME_EVENTS_KEY);
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  // Without an inventory there is nothing to compare the records with, so they are all kept and
  // only the new time is set.
  if (inventory != nullptr) {
    RemoveRecords(played, [&](const Client::PlayerPrefsDictionary::Record& record) {
      return inventory->GameEvents.TryGet(ItemID(record.id)) == nullptr;
    });
  }
  // Set after the clean-up, so the event is recorded even if the inventory does not hold it. With
  // records 4 and 9 and an inventory of 9 and 12, marking 12 leaves 9 and 12.
  played.Set(gameEventClientItem.ItemId.SerializeTo(), time);
}

int32_t GameEventsExtensions::GetPlayedTime(ItemID itemId, int32_t defaultValue) {
  return Client::PlayerPrefsDictionary::Load(PLAYED_GAME_EVENTS_KEY).Get(itemId.SerializeTo(), defaultValue);
}

const GameEventsExtensions::QuestsList* GameEventsExtensions::GetQuestsListItem(
    const Inventory::GameEventClientItem& gameEventClientItem) {
  return GetQuestsListItem(gameEventClientItem.gameEventDescription);
}

const GameEventsExtensions::QuestsList* GameEventsExtensions::GetQuestsListItem(
    const Shared::CommonData::Yal::GameEventDescription* gameEventDescription) {
  const auto* quest = dynamic_cast<const Shared::CommonData::Yal::QuestGameEventDescription*>(gameEventDescription);
  // A null description also ends here, since dynamic_cast of null yields null.
  if (quest == nullptr || quest->QuestData == nullptr ||
      quest->QuestData->EventType() != Shared::CommonData::Yal::GameEventType::Quest) {
    return nullptr;
  }
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  if (inventory == nullptr) return nullptr;
  // The inventory keys these lists by description id, which the event's quest data supplies.
  QuestsList* const* held = inventory->QuestsListsByItemDescriptionId.TryGet(quest->QuestData->QuestListDescId);
  return held != nullptr ? *held : nullptr;
}

const GameEventsExtensions::QuestDescription* GameEventsExtensions::GetQuestDescription(const QuestsList& questsListItem,
                                                                                       int16_t id) {
  const Shared::CommonData::Yal::QuestListItemDataDescription* data = questsListItem.questListItemDataDescription;
  if (data == nullptr) return nullptr;
  for (const auto& q : data->Quests) {
    if (q != nullptr && q->Id == id) return q.get();
  }
  return nullptr;
}

const Shared::CommonData::Yal::BattlePassComponentDescription* DummyItemsExtensions::TryGetBattlePassDescription(
    const Shared::CommonData::Yal::DummyItemDescription& dummyItemDescription) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  const auto* building = inventory != nullptr ? inventory->AggregatorMissionsBuildingItem : nullptr;
  const auto* description = building != nullptr ? building->aggregatorMissionsBuildingDescription : nullptr;
  const auto* pass = description != nullptr && description->Data != nullptr ? description->Data->BattlePass.get() : nullptr;
  // The condition groups as (pass exists and its item matches), so a pass with another marker item
  // gives null.
  return pass != nullptr && pass->BattlePassItemDescId == dummyItemDescription.Id ? pass : nullptr;
}

const Shared::Meta::Common::BattlePass::BattlePassGameEventClientItem* DummyItemsExtensions::TryGetBattlePassGameEventItem(
    const Shared::CommonData::Yal::DummyItemDescription& dummyItemDescription) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  const Shared::CommonData::Yal::ItemsDescriptions* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (inventory == nullptr || db == nullptr) return nullptr;
  // Two steps lead from the marker to the held item: descriptions whose pass item is the marker,
  // then inventory events of that description. If the player holds none for one description, the
  // search goes on to the next.
  for (const auto& [id, description] : db->GameEvents) {
    const auto* pass = dynamic_cast<const Shared::CommonData::Yal::BattlePassGameEventDescription*>(description);
    if (pass == nullptr || pass->TypedData == nullptr || pass->TypedData->BattlePassItemDescId != dummyItemDescription.Id) {
      continue;
    }
    for (const auto& [itemId, item] : inventory->GameEvents) {
      if (item == nullptr || item->DescId != pass->Id) continue;
      // An item of the right description but another class is passed over, not returned.
      if (const auto* owned = dynamic_cast<const Shared::Meta::Common::BattlePass::BattlePassGameEventClientItem*>(item)) {
        return owned;
      }
    }
  }
  return nullptr;
}

}  // namespace ArvMeta

#include "client/app/inventory/GameEventsExtensions.h"

#include "client/app/account/PlayerPrefsDictionary.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PrefsRecords.h"
#include "meta/models/GameEventModels.h"

namespace ArvMeta {

bool GameEventsExtensions::HasEvent(const Table& gameEvents, int16_t descriptionId) {
  for (const auto& [id, item] : gameEvents) {
    if (item != nullptr && item->DescId == descriptionId && item->Active) return true;
  }
  return false;
}

bool GameEventsExtensions::HasEvent(const Table& gameEvents, ItemID itemId) {
  Inventory::GameEventClientItem* const* held = gameEvents.TryGet(itemId);
  return held != nullptr && *held != nullptr && (*held)->Active;
}

const Shared::Meta::Common::CompletedGameEvent* GameEventsExtensions::GetEventWithMinId(
    const Inventory::CompletedGameEvents* completedGameEvents) {
  if (completedGameEvents == nullptr) return nullptr;
  const Shared::Meta::Common::CompletedGameEvent* min = nullptr;
  for (const auto& event : completedGameEvents->GameEvents) {
    if (event == nullptr) continue;
    if (min == nullptr || event->Id.SerializeTo() < min->Id.SerializeTo()) min = event.get();
  }
  return min;
}

void GameEventsExtensions::MarkAsPlayed(const Inventory::GameEventClientItem& gameEventClientItem, int32_t time) {
  Client::PlayerPrefsDictionary played = Client::PlayerPrefsDictionary::Load(PLAYED_GAME_EVENTS_KEY);
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  if (inventory != nullptr) {
    RemoveRecords(played, [&](const Client::PlayerPrefsDictionary::Record& record) {
      return inventory->GameEvents.TryGet(ItemID(record.id)) == nullptr;
    });
  }
  played.Set(gameEventClientItem.ItemId.SerializeTo(), time);
}

int32_t GameEventsExtensions::GetPlayedTime(ItemID itemId, int32_t defaultValue) {
  return Client::PlayerPrefsDictionary::Load(PLAYED_GAME_EVENTS_KEY).Get(itemId.SerializeTo(), defaultValue);
}

}  // namespace ArvMeta

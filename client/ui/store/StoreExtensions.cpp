/*
 * Answers, for one shelf entry at a time, which single item it shows, whether the player may use
 * it and whether it earns the attention mark, and hands purchases on to ArvMeta::StorePurchase.
 * The entry's kind is settled first by the casts; then the store item, stepped container or free
 * drop behind it is looked up, and the mark is decided last from that drop. A lookup that finds no
 * data root, no table or no record gives null, which the callers turn into "no drop" or "no mark".
 * The pointers handed out are borrowed from the descriptions and the inventory.
 */
#include "client/ui/store/StoreExtensions.h"

#include <utility>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/ContainersExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/inventory/StorePurchase.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "platform/device/Application.h"

namespace Client::UI {

namespace Yal = Shared::CommonData::Yal;
using Shared::CommonData::ItemBaseDescription;
using Shared::CommonData::ItemType;

namespace {

// Asked again at every call and not cached, since the current root can be replaced or be null
// between two calls.
const Client::CoreLoop::CoreLoopData* StoreData() { return Client::CoreLoop::CoreLoopData::Current(); }

ArvMeta::PlayerInventory* StoreInventory() {
  const Client::CoreLoop::CoreLoopData* data = StoreData();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

// TryGet gives the address of the stored pointer, so a missing id and an id stored with a null
// record both come out as null here.
const ItemBaseDescription* StoreItemById(int16_t id) {
  const Client::CoreLoop::CoreLoopData* data = StoreData();
  const Yal::ItemsDescriptions* items = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (items == nullptr) return nullptr;
  const ItemBaseDescription* const* found = items->Items.TryGet(id);
  return found != nullptr ? *found : nullptr;
}

// The drop for a candidate of a free or video entry: a condition container
// shows what its active condition gives, when it lets the client know.
bool StoreCandidateDrop(int16_t id, int32_t candidateCount, const ItemBaseDescription*& description, int32_t& count) {
  const ItemBaseDescription* candidate = StoreItemById(id);
  if (candidate == nullptr) {
    Shared::Log::e("StoreExtensions.GetDrop: item {0} is not in the item database", id);
    return false;
  }
  // For anything but a condition container the candidate is itself the drop, with the count it was
  // listed with.
  if (uint8_t(candidate->ItemDescType2()) != ItemType::ConditionContainerId) {
    description = candidate;
    count = candidateCount;
    return true;
  }
  const auto* container = dynamic_cast<const Yal::ConditionContainerItemDescription*>(candidate);
  const Yal::ContainerCondition* condition =
      container != nullptr ? ArvMeta::ContainersExtensions::TryGetContainerCondition(*container) : nullptr;
  // No condition to go by, or one without a usable first drop, is not an error: the container
  // itself is shown with the candidate's count.
  if (condition == nullptr || condition->DropItems == nullptr || condition->DropItems->Items.empty() ||
      condition->DropItems->Items.front() == nullptr) {
    description = candidate;
    count = candidateCount;
    return true;
  }
  // Both the item and the count now come from the condition: a container listed once whose
  // condition gives 50 of an item shows 50 of that item.
  const Yal::DropItem& first = *condition->DropItems->Items.front();
  description = StoreItemById(first.ItemDescId);
  if (description == nullptr) {
    Shared::Log::e("StoreExtensions.GetDrop: item {0} is not in the item database", first.ItemDescId);
    return false;
  }
  count = first.Count;
  return true;
}

// Holds the mark back in one case only, a currency that is already full. With a maximum of 100, a
// balance of 99 passes and 100 does not; a maximum of 0 counts as no limit. A drop that cannot be
// resolved, or is no currency, passes.
bool StoreDropTest(const StoreExtensions::ShelfItem& item) {
  const ItemBaseDescription* description = nullptr;
  int32_t count = 0;
  if (!StoreExtensions::GetDrop(item, description, count)) return true;
  if (uint8_t(description->ItemDescType2()) != ItemType::CurrencyId) return true;
  const auto* currency = dynamic_cast<const Yal::CurrencyItemDescription*>(description);
  if (currency == nullptr) return true;
  int32_t current = 0;
  int32_t maximum = 0;
  ArvMeta::CurrenciesExtensions::GetCurrentCounts(*currency, current, maximum);
  return maximum == 0 || current < maximum;
}

}  // namespace

// The kind code and the class must agree. Null for every other entry lets callers try one cast
// after another without looking at the code themselves.
const StoreExtensions::FreeShelfItem* StoreExtensions::AsFree(const ShelfItem& item) {
  return item.Type() == ShelfItem::Types::Free ? dynamic_cast<const FreeShelfItem*>(&item) : nullptr;
}

const StoreExtensions::AdsShelfItem* StoreExtensions::AsAds(const ShelfItem& item) {
  return item.Type() == ShelfItem::Types::Ads ? dynamic_cast<const AdsShelfItem*>(&item) : nullptr;
}

// Two kind codes share this card, so a plain store entry and one with a list are handled alike
// from here on.
const StoreExtensions::StoreShelfItem* StoreExtensions::AsStore(const ShelfItem& item) {
  if (item.Type() != ShelfItem::Types::Store && item.Type() != ShelfItem::Types::StoreWithList) return nullptr;
  return dynamic_cast<const StoreShelfItem*>(&item);
}

// Free and video entries carry their own list; a store entry's list sits on its store item. Null
// therefore means either an unknown kind or a store item that is not in the descriptions.
const StoreExtensions::Requirements* StoreExtensions::GetRequirements(const ShelfItem& item) {
  if (const FreeShelfItem* free = AsFree(item)) return &free->Requirements;
  if (const AdsShelfItem* ads = AsAds(item)) return &ads->Requirements;
  if (const StoreItem* store = GetStoreItemDescription(item)) return &store->Requirements;
  return nullptr;
}

const StoreExtensions::StoreItem* StoreExtensions::GetStoreItemDescription(const StoreShelfItem& item) {
  const Client::CoreLoop::CoreLoopData* data = StoreData();
  const Yal::StoreDescriptions* store = data != nullptr ? data->StoreDescriptions() : nullptr;
  if (store == nullptr) return nullptr;
  const StoreItem* const* found = store->StoreItems.TryGet(item.StoreItem);
  return found != nullptr ? *found : nullptr;
}

// Null for an entry of another kind as well as for a store entry without its item, so callers need
// not cast first.
const StoreExtensions::StoreItem* StoreExtensions::GetStoreItemDescription(const ShelfItem& item) {
  const StoreShelfItem* store = AsStore(item);
  return store != nullptr ? GetStoreItemDescription(*store) : nullptr;
}

const StoreExtensions::SteppedItem* StoreExtensions::TryGetSteppedContainerItem(const ShelfItem& item) {
  const AdsShelfItem* ads = AsAds(item);
  return ads != nullptr ? TryGetSteppedContainerItem(*ads) : nullptr;
}

// The player's own copy of the container, with its timer and ready flag. The search compares
// DescId and not the map's key, and the first match wins.
const StoreExtensions::SteppedItem* StoreExtensions::TryGetSteppedContainerItem(const AdsShelfItem& item) {
  const ArvMeta::PlayerInventory* inventory = StoreInventory();
  if (inventory == nullptr) return nullptr;
  for (const auto& entry : inventory->SteppedContainers) {
    if (entry.second != nullptr && entry.second->DescId == item.SteppedContainerId) return entry.second;
  }
  return nullptr;
}

// The static record under the same id. It can be found while the player has no such container yet,
// which is why GetDrop works from it and not from the inventory.
const StoreExtensions::SteppedDescription* StoreExtensions::TryGetSteppedContainerItemDescription(
    const AdsShelfItem& item) {
  const Client::CoreLoop::CoreLoopData* data = StoreData();
  const Yal::ItemsDescriptions* items = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (items == nullptr) return nullptr;
  const SteppedDescription* const* found = items->SteppedContainers.TryGet(item.SteppedContainerId);
  return found != nullptr ? *found : nullptr;
}

// Resolves the entry to the first item of its drop. On false the outputs are null and 0, whatever
// they held before; on true the description is not null.
bool StoreExtensions::GetDrop(const ShelfItem& item, const ItemBaseDescription*& description, int32_t& count) {
  description = nullptr;
  count = 0;
  if (AsStore(item) != nullptr) {
    const StoreItem* store = GetStoreItemDescription(item);
    if (store == nullptr || store->DropItems == nullptr || store->DropItems->Items.empty() ||
        store->DropItems->Items.front() == nullptr) {
      return false;
    }
    // Only the first drop counts, and it is taken as it stands: a condition container sold by a
    // store entry is shown as the container, unlike in the free and video branches below.
    const Yal::DropItem& first = *store->DropItems->Items.front();
    const ItemBaseDescription* found = StoreItemById(first.ItemDescId);
    if (found == nullptr) {
      Shared::Log::e("StoreExtensions.GetDrop: item {0} is not in the item database", first.ItemDescId);
      return false;
    }
    description = found;
    count = first.Count;
    return true;
  }
  bool ok = false;
  if (const FreeShelfItem* free = AsFree(item)) {
    if (free->DropItem == nullptr) return false;
    ok = StoreCandidateDrop(free->DropItem->ItemDescId, free->DropItem->Count, description, count);
  } else if (const AdsShelfItem* ads = AsAds(item)) {
    const SteppedDescription* stepped = TryGetSteppedContainerItemDescription(*ads);
    // A stepped container always drops something; a broken record gives none.
    if (stepped == nullptr || stepped->DropItems == nullptr || stepped->DropItems->Items.empty() ||
        stepped->DropItems->Items.front() == nullptr) {
      return false;
    }
    const Yal::DropItem& first = *stepped->DropItems->Items.front();
    ok = StoreCandidateDrop(first.ItemDescId, first.Count, description, count);
  }
  // StoreCandidateDrop may have written to the outputs before it failed, so they are cleared again
  // to keep the promise made on false.
  if (!ok) {
    description = nullptr;
    count = 0;
  }
  return ok;
}

// Only entries that cost no currency can ask for attention: a video's container that may be opened
// or a free pack ready to collect. Both must also pass the drop test.
bool StoreExtensions::IsNeedToShowIndicator(const ShelfItem& item) {
  if (AsAds(item) != nullptr) {
    const SteppedItem* stepped = TryGetSteppedContainerItem(item);
    if (stepped == nullptr) return false;
    // Not ready with an update time set means the container is still waiting. Not ready without a
    // time does not hold the mark back.
    if (!stepped->ReadyToOpen && stepped->NextUpdateTime.has_value()) return false;
    return StoreDropTest(item);
  }
  if (const FreeShelfItem* free = AsFree(item)) {
    const ArvMeta::PlayerInventory* inventory = StoreInventory();
    const auto* building = inventory != nullptr ? inventory->ContainersBuildingItem : nullptr;
    // The free packs live in the containers building, so before it is purchased there is nothing
    // to collect.
    if (building == nullptr || !ArvMeta::BuildingExtensions::IsPurchased(*building, false)) return false;
    const auto* pack = ArvMeta::ContainersExtensions::GetContainersPackClient(*building, free->FreeContainerPackId);
    if (pack == nullptr || pack->State != Shared::ArvMeta::Items::ContainerPackClient::PackState::WaitingForCollect) {
      return false;
    }
    return StoreDropTest(item);
  }
  return false;
}

bool StoreExtensions::IsAvailable(const ShelfItem& item) {
  return ArvMeta::RequirementsExtensions::Check(GetRequirements(item), nullptr, false);
}

// Stops at the first entry that wants the mark. Null shelves and null entries are skipped, and
// without store descriptions there is no mark.
bool StoreExtensions::IsNeedToShowStoreIndicator() {
  if (Client::Hooks::WindowStack().IsTutorialRunning()) return false;
  const Client::CoreLoop::CoreLoopData* data = StoreData();
  const Yal::StoreDescriptions* store = data != nullptr ? data->StoreDescriptions() : nullptr;
  if (store == nullptr) return false;
  for (const auto& shelf : store->Shelfs) {
    if (shelf.second == nullptr) continue;
    for (const auto& entry : shelf.second->ShelfItems) {
      if (entry != nullptr && IsNeedToShowIndicator(*entry)) return true;
    }
  }
  return false;
}

// Passes the whole record, since the price check needs it, while ForcePurchase below passes only
// the id. Both callbacks are moved on and are empty here afterwards.
void StoreExtensions::TryPurchase(const StoreItem& storeItem, int32_t count, OnSuccess onSuccess, OnError onError) {
  ArvMeta::StorePurchase::TryPurchase(storeItem, count, std::move(onSuccess), std::move(onError));
}

void StoreExtensions::ForcePurchase(const StoreItem& storeItem, int32_t count, OnSuccess onSuccess, OnError onError) {
  ArvMeta::StorePurchase::ForcePurchase(storeItem.Id, count, std::move(onSuccess), std::move(onError));
}

// The address is the prefix with the configured application id appended as it is, so the id must
// already be fit for a URL.
void StoreWrapper::OpenStorePage() {
  Platform::Device::Application::OpenURL(std::string(STORE_PAGE_PREFIX) + Client::YALGameConfig::Data().googleStoreAppID);
}

}  // namespace Client::UI

/*
 * Compares stacks of items with what the player owns and opens the windows that follow from the
 * answer. Owned counts come from one helper that reads the inventory behind RulesInventory, so
 * nothing is cached between calls. A price check walks its list to the first missing stack and, if
 * asked, hands the list to the not-enough path, which picks one stack to show. The reward
 * functions first ask whether anything in the list is visible, then either open a window with the
 * finish action or run that action at once. The drop readers and slot counters work from a drop's
 * parameter records and item descriptions.
 */
#include "client/app/inventory/ItemWithCountExtensions.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/RulesData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "log/Log.h"
#include "meta/buildings/ShelfDescriptions.h"
#include "meta/database/ItemsConstants.h"

namespace ArvMeta {

namespace Yal = Shared::CommonData::Yal;
using ItemKind = Shared::CommonData::ItemType;

// The struct is still incomplete where it declares this member of its own type, so the object has
// to be defined outside it.
const ItemWithCountExtensions::ItemWithCountComparer ItemWithCountExtensions::ItemWithCountComparer::Instance{};

namespace {

// Without an inventory nothing counts as owned, so a price of 1 or more then reads as missing.
int32_t OwnedCount(int16_t descId) {
  const PlayerInventory* inventory = RulesInventory();
  return inventory != nullptr ? inventory->GetItemsCount(descId, 0) : 0;
}

// The position in the display groups: 0 hard, 1 636, 2 dust, 3 soft, 4 others.
int32_t DisplayGroup(int16_t id) {
  const auto& order = ItemWithCountExtensions::ItemWithCountComparer::ReverseOrder;
  // Walks from the end of the array, so its last entry gets the first group: id 51 at index 3
  // gives 0, id 57 at index 1 gives 2, and id 13 at index 0 gives 3.
  for (int32_t i = 3; i >= 0; --i) {
    if (order[i] == id) return 3 - i;
  }
  return 4;
}

}  // namespace

// A negative result puts a first. The group outweighs the id: 13 (group 3) comes before 5 (group
// 4), while 5 and 8 share group 4 and fall back to the smaller id. Equal ids give 0, which
// operator() turns into false, as a sort predicate must for equal elements.
int32_t ItemWithCountExtensions::ItemWithCountComparer::Compare(int16_t a, int16_t b) const {
  const int32_t ga = DisplayGroup(a);
  const int32_t gb = DisplayGroup(b);
  if (ga != gb) return ga < gb ? -1 : 1;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---------------------------------------------------------------- counts

int32_t ItemWithCountExtensions::GetCountFromInventory(const ItemWithCount& item) { return OwnedCount(item.ItemDescId); }

int32_t ItemWithCountExtensions::GetCountFromInventory(const ValueItemWithCount& item) { return OwnedCount(item.ItemDescId); }

// The first entry with the id answers and later ones are not added: for a list of 2 and then 3
// pieces of id 7 the result is 2. A null list and an absent id both give 0.
int32_t ItemWithCountExtensions::GetItemsCount(const Yal::RecordList<ItemWithCount>* itemsWithCounts,
                                               int16_t itemDescriptionId) {
  if (itemsWithCounts == nullptr) return 0;
  for (const auto& item : *itemsWithCounts) {
    if (item != nullptr && item->ItemDescId == itemDescriptionId) return item->Count;
  }
  return 0;
}

int32_t ItemWithCountExtensions::GetItemsCount(const Yal::RecordList<DropItem>* dropItems, int16_t itemDescriptionId) {
  if (dropItems == nullptr) return 0;
  for (const auto& item : *dropItems) {
    if (item != nullptr && item->ItemDescId == itemDescriptionId) return item->Count;
  }
  return 0;
}

bool ItemWithCountExtensions::IsEnough(const ItemWithCount& item) { return OwnedCount(item.ItemDescId) >= item.Count; }

// A count below 1 is settled before the inventory is read. The two-argument overload repeats that
// test for callers that bring their own owned count.
bool ItemWithCountExtensions::IsEnough(const ValueItemWithCount& item) {
  return item.Count < 1 || IsEnough(item, OwnedCount(item.ItemDescId));
}

// Each entry is checked on its own against the full owned count: with 5 owned, entries of 3 and 4
// of the same item both pass. Null entries are skipped, and a null list is a price already met.
// The list is not const because the alert path sorts it in place, so a failed check with the alert
// on can reorder the caller's entries.
bool ItemWithCountExtensions::IsEnough(Yal::RecordList<ItemWithCount>* items, bool showAlertIfFail) {
  if (items == nullptr) return true;
  for (const auto& item : *items) {
    if (item == nullptr || IsEnough(*item)) continue;
    if (showAlertIfFail) ShowNotEnough(*items);
    return false;
  }
  return true;
}

bool ItemWithCountExtensions::IsEnough(const std::vector<ValueItemWithCount>* items, bool showAlertIfFail) {
  if (items == nullptr) return true;
  for (const ValueItemWithCount& item : *items) {
    if (item.Count < 1 || IsEnough(item)) continue;
    if (showAlertIfFail) ShowNotEnough(*items);
    return false;
  }
  return true;
}

void ItemWithCountExtensions::ShowNotEnough(Yal::RecordList<ItemWithCount>& items) {
  // The order decides which missing stack the player sees: if ids 13 and 51 are both short, 51 is
  // shown, being in the first group. The scan below must therefore come after the sort.
  Sort(items);
  for (const auto& item : items) {
    if (item == nullptr || IsEnough(*item)) continue;
    ForceShowNotEnough(ValueItemWithCount(*item));
    // One failed price opens one window, even when several stacks are short.
    return;
  }
}

// This list is const and stays unsorted, so the window is for the first missing stack in the
// caller's order.
void ItemWithCountExtensions::ShowNotEnough(const std::vector<ValueItemWithCount>& items) {
  for (const ValueItemWithCount& item : items) {
    if (item.Count < 1 || IsEnough(item)) continue;
    ForceShowNotEnough(item);
    return;
  }
}

// Does not test the balance: the window opens even if the player owns enough, so that check is
// left to the caller.
void ItemWithCountExtensions::ForceShowNotEnough(const ValueItemWithCount& item) {
  const Shared::CommonData::ItemBaseDescription* description = GetItemDescription(item);
  if (description == nullptr) {
    // The price names an item the database lacks: say which one.
    Client::Hooks::MetaScreens().ShowAlert(
        Client::Hooks::ReplaceArgument(Client::Hooks::Localize("window/not_enough_header"), 0,
                                       std::to_string(item.ItemDescId)),
        Client::Hooks::ReplaceArgument(Client::Hooks::Localize("window/not_enough_text"), 0,
                                       std::to_string(item.ItemDescId)),
        Client::Hooks::Localize("button/ok"));
    return;
  }
  // The window gets the owned count and the full price, not the difference between them.
  ItemsExtensions::OpenNotEnoughWindow(*description, OwnedCount(item.ItemDescId), item.Count);
}

// Returns the shortfall per entry, not the price: with 10 asked and 4 owned the result holds 6.
// Entries that are covered are left out, so an empty result means nothing is missing.
std::vector<Yal::ItemWithCount> ItemWithCountExtensions::GetWhatPlayerNeed(const Yal::RecordList<ItemWithCount>& items) {
  std::vector<ItemWithCount> need;
  for (const auto& item : items) {
    if (item == nullptr) continue;
    const int32_t owned = OwnedCount(item->ItemDescId);
    if (item->Count > owned) need.emplace_back(item->ItemDescId, item->Count - owned);
  }
  return need;
}

// Looks at the item's id and ignores its count. A false answer also leaves an error in the log,
// because the lookup reports each miss.
bool ItemWithCountExtensions::NeedToShowBuyWindow(const ValueItemWithCount& item) {
  return GetCurrencyExchangeStoreItemDescription(item) != nullptr;
}

const Yal::StoreItemDescription* ItemWithCountExtensions::GetCurrencyExchangeStoreItemDescription(
    const ValueItemWithCount& item) {
  const Yal::StoreDescriptions* store = RulesData() != nullptr ? RulesData()->StoreDescriptions() : nullptr;
  const Yal::ShelfDescription* const* shelf =
      store != nullptr ? store->Shelfs.TryGet(CurrencyExchangeShelf) : nullptr;
  // TryGet returns a pointer to the stored pointer, so an absent shelf and a shelf stored as null
  // are two separate cases.
  if (shelf == nullptr || *shelf == nullptr) {
    Shared::Log::e("GetCurrencyExchangeStoreItemDescription() CurrencyExchange Shelf not found");
    return nullptr;
  }
  for (const auto& shelfItem : (*shelf)->ShelfItems) {
    // Shelf items of another class fail this cast and are passed over.
    const auto* storeShelfItem = dynamic_cast<const Yal::StoreShelfItemDescription*>(shelfItem.get());
    if (storeShelfItem == nullptr) continue;
    const Yal::StoreItemDescription* const* storeItem = store->StoreItems.TryGet(storeShelfItem->StoreItem);
    if (storeItem == nullptr || *storeItem == nullptr) continue;
    const Yal::DropItems* drop = (*storeItem)->DropItems.get();
    // Only the first drop of an offer is compared: one that gives the item in second place does
    // not match.
    if (drop == nullptr || !drop->HasItems() || drop->Items[0] == nullptr) continue;
    if (drop->Items[0]->ItemDescId != item.ItemDescId) continue;
    // Requirements are checked last, for offers that already match. A failed check moves on to the
    // next shelf item instead of ending the search, so a later offer of the same item can still be
    // returned.
    if (!RequirementsExtensions::Check(&(*storeItem)->Requirements, nullptr, false)) continue;
    return *storeItem;
  }
  Shared::Log::e("GetCurrencyExchangeStoreItemDescription() storeItemDescription for {0} not found", item.ItemDescId);
  return nullptr;
}

// The sort is stable, so two stacks of the same item keep their relative order.
void ItemWithCountExtensions::Sort(Yal::RecordList<ItemWithCount>& items) {
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    // Null entries go to the end. Two nulls compare as equal, which keeps the ordering strict, and
    // the comparer below never gets a null to dereference.
    if (a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
    return ItemWithCountComparer::Instance(*a, *b);
  });
}

// ---------------------------------------------------------------- descriptions

const Shared::CommonData::ItemBaseDescription* ItemWithCountExtensions::GetItemDescription(const ItemWithCount& item) {
  return GetItemDescription(ValueItemWithCount(item));
}

const Shared::CommonData::ItemBaseDescription* ItemWithCountExtensions::GetItemDescription(
    const ValueItemWithCount& item) {
  const Shared::CommonData::ItemBaseDescription* description = ItemsExtensions::TryGetDescription(item.ItemDescId);
  if (description == nullptr) Shared::Log::e("Item description {0} is not in the item database", item.ItemDescId);
  return description;
}

// Looks up one owned item by its item id, not by a description id. The inventory keeps ownership,
// so the pointer must not be held past the item's removal.
const Inventory::Item* ItemWithCountExtensions::GetItem(const ItemIdWithCount& itemIdWithCount) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return nullptr;
  const std::unique_ptr<Inventory::Item>* item = inventory->Items.TryGet(itemIdWithCount.ItemId);
  return item != nullptr ? item->get() : nullptr;
}

// ---------------------------------------------------------------- drop parameters

int16_t ItemWithCountExtensions::GetStartLevel(const DropItem& dropItem, int16_t defaultValue) {
  // List order decides between a level record and a rune record: whichever comes first answers. A
  // null entry fails both casts and is skipped.
  for (const auto& params : dropItem.ItemParams) {
    if (const auto* level = dynamic_cast<const Yal::DropItemWithLevelParams*>(params.get())) return level->StartLevel;
    if (const auto* rune = dynamic_cast<const Yal::DropRuneItemParams*>(params.get())) return rune->Level;
  }
  return defaultValue;
}

// Works like GetStartLevel but with a declared default of 1 instead of 0, so a drop without
// parameters reads as grade 1, level 0.
int16_t ItemWithCountExtensions::GetStartGrade(const DropItem& dropItem, int16_t defaultValue) {
  for (const auto& params : dropItem.ItemParams) {
    if (const auto* grade = dynamic_cast<const Yal::DropItemWithGradeParams*>(params.get())) return grade->StartGrade;
    if (const auto* rune = dynamic_cast<const Yal::DropRuneItemParams*>(params.get())) return rune->Grade;
  }
  return defaultValue;
}

// The result points into the drop's own parameters and lives no longer than they do. Null means no
// such record, which differs from a record with an empty list.
const std::vector<int32_t>* ItemWithCountExtensions::GetLevelRpgParams(const DropItem& dropItem) {
  for (const auto& params : dropItem.ItemParams) {
    if (const auto* level = dynamic_cast<const Yal::DropItemWithLevelRpgParams*>(params.get())) {
      return &level->RpgParamInfoIndexes;
    }
  }
  return nullptr;
}

const std::vector<int32_t>* ItemWithCountExtensions::GetGradeRpgParams(const DropItem& dropItem) {
  for (const auto& params : dropItem.ItemParams) {
    if (const auto* grade = dynamic_cast<const Yal::DropItemWithGradeRpgParams*>(params.get())) {
      return &grade->RpgParamInfoIndexes;
    }
    // A rune's rows are returned as grade rows; GetLevelRpgParams has no rune case.
    if (const auto* rune = dynamic_cast<const Yal::DropRuneItemParams*>(params.get())) return &rune->RpgParamIndexes;
  }
  return nullptr;
}

const std::vector<int32_t>* ItemWithCountExtensions::GetRuneSlotsIndexes(const DropItem& dropItem) {
  for (const auto& params : dropItem.ItemParams) {
    if (const auto* slots = dynamic_cast<const Yal::DropItemWithRuneSlotsParams*>(params.get())) {
      return &slots->RuneSlotsIndexes;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- rewards

bool ItemWithCountExtensions::IsVisibleAsReward(const ItemIdWithCount& reward, const Inventory::Item*& item) {
  // Cleared before the first test, so the caller never keeps an item from an earlier call when the
  // answer is false.
  item = nullptr;
  if (reward.Count == 0) return false;
  const Inventory::Item* owned = GetItem(reward);
  // A reward the inventory does not hold yet cannot be shown.
  if (owned == nullptr || owned->itemDescription == nullptr || owned->itemDescription->HideInDrop()) return false;
  item = owned;
  return true;
}

bool ItemWithCountExtensions::IsVisibleAsReward(const DropItem& dropItem, ItemWithCountNanoPoolObject& itemWithCount,
                                                bool checkLimits) {
  // The view is filled before any test, so it describes this drop even when the result is false.
  // The fill also resolves the description that the tests below use.
  ItemWithCountNanoPoolObjectExtensions::InitByDropItem(itemWithCount, dropItem);
  const Shared::CommonData::ItemBaseDescription* description = itemWithCount.itemDescription;
  if (dropItem.Count == 0 || description == nullptr || description->HideInDrop()) return false;
  if (checkLimits && description->ItemDescType() == ItemKind::CurrencyId) {
    const auto* currency = dynamic_cast<const Yal::CurrencyItemDescription*>(description);
    if (currency != nullptr) {
      int32_t current = 0;
      int32_t max = 0;
      CurrenciesExtensions::GetCurrentCounts(*currency, current, max);
      // A full currency is hidden: 100 of 100 gives false, 99 of 100 gives true, however large the
      // drop is.
      return current < max;
    }
  }
  return true;
}

// Empty means that nothing would be shown: a list holding only zero counts, hidden items or items
// not in the inventory is empty too.
bool ItemWithCountExtensions::IsEmpty(const std::vector<ItemIdWithCount>* reward) {
  if (reward == nullptr) return true;
  for (const ItemIdWithCount& entry : *reward) {
    const Inventory::Item* item = nullptr;
    if (IsVisibleAsReward(entry, item)) return false;
  }
  return true;
}

bool ItemWithCountExtensions::IsEmpty(const std::vector<const DropItem*>* dropItems, bool checkLimits) {
  if (dropItems == nullptr) return true;
  for (const DropItem* dropItem : *dropItems) {
    if (dropItem == nullptr) continue;
    ItemWithCountNanoPoolObject* view = ItemWithCountNanoPoolObject::Retain();
    const bool visible = IsVisibleAsReward(*dropItem, *view, checkLimits);
    // The view goes back to the pool before the early return below, so no path out of the loop
    // keeps it.
    ItemWithCountNanoPoolObject::Release(view);
    if (visible) return false;
  }
  return true;
}

void ItemWithCountExtensions::ShowRewards(const Inventory::ItemsDropData* dropData, std::function<void()> onFinish) {
  if (dropData == nullptr) return;
  ShowRewards(dropData->Items, std::move(onFinish));
  // Replacement windows are opened after the reward window. If no reward was visible, the finish
  // action has already run by this point.
  ShowReplacedRewards(&dropData->ReplacedItems);
}

// Visibility is judged from the inventory, so the rewards must have been added to it before this
// call, or the window is skipped.
void ItemWithCountExtensions::ShowRewards(const std::vector<ItemIdWithCount>& rewards, std::function<void()> onFinish) {
  if (!IsEmpty(&rewards)) {
    Client::Hooks::RewardWindows().OpenRewardsWindow(rewards, std::move(onFinish));
    return;
  }
  // With nothing to show, the finish action runs inside this call, so a flow waiting for it still
  // goes on. The test is needed because calling an empty std::function throws.
  if (onFinish) onFinish();
}

void ItemWithCountExtensions::ShowRewards(const Inventory::ItemsDropData& dropData,
                                          const Inventory::ContainersBuildingItem& building,
                                          const Yal::ContainersPackDescription& pack, std::function<void()> onFinish) {
  ShowRewards(dropData.Items, building, pack, std::move(onFinish));
  ShowReplacedRewards(&dropData.ReplacedItems);
}

// Follows the same rule as the plain overload, with a box window that also takes the building and
// the pack.
void ItemWithCountExtensions::ShowRewards(const std::vector<ItemIdWithCount>& rewards,
                                          const Inventory::ContainersBuildingItem& building,
                                          const Yal::ContainersPackDescription& pack, std::function<void()> onFinish) {
  if (!IsEmpty(&rewards)) {
    Client::Hooks::StoreWindows().OpenBoxRewardsWindow(building, pack, rewards, std::move(onFinish));
    return;
  }
  if (onFinish) onFinish();
}

void ItemWithCountExtensions::ShowReplacedRewards(const std::vector<Shared::ArvMeta::ItemReplacement>* itemReplacements) {
  if (itemReplacements == nullptr) return;
  const std::string title = Client::Hooks::Localize("window/replaced_window_title");
  const std::string text = Client::Hooks::Localize("window/replaced_window_text");
  for (auto it = itemReplacements->rbegin(); it != itemReplacements->rend(); ++it) {
    Client::Hooks::RewardWindows().OpenReplacedReward(title, text, it->Item, it->Replacement);
  }
}

// The receiver gets borrowed pointers, usable only while the drop lives, and its former contents
// are lost. Null entries are copied as they are, so readers must test for them.
void ItemWithCountExtensions::ToList(const Yal::DropItems& dropItems, std::vector<const DropItem*>& receiver,
                                     int32_t maxCount) {
  receiver.clear();
  receiver.reserve(dropItems.Items.size());
  if (dropItems.HasItems()) {
    for (const auto& item : dropItems.Items) receiver.push_back(item.get());
  }
  // A limit below 1 means no limit: of 5 drops, a limit of 3 keeps the first 3 and a limit of 0
  // keeps all 5. The sign test comes first because a negative number cast to size_t would become
  // huge.
  if (maxCount >= 1 && receiver.size() > size_t(maxCount)) receiver.resize(size_t(maxCount));
}

// ---------------------------------------------------------------- slots

int32_t ItemWithCountExtensions::CountInventoryItems(const Yal::GeneratedDropItems* drop) {
  if (drop == nullptr || !drop->DropItems) return 0;
  return CountInventoryItems(&*drop->DropItems);
}

// Counts entries, not pieces: a drop of 5 of one rune adds 1. An entry whose description is not
// found adds nothing.
int32_t ItemWithCountExtensions::CountInventoryItems(const std::vector<const DropItem*>* dropItems) {
  if (dropItems == nullptr) return 0;
  int32_t count = 0;
  for (const DropItem* item : *dropItems) {
    if (item != nullptr && WillReturnInventoryItem(*item)) ++count;
  }
  return count;
}

int32_t ItemWithCountExtensions::CountInventoryItems(const Yal::RecordList<DropItem>* dropItems) {
  if (dropItems == nullptr) return 0;
  int32_t count = 0;
  for (const auto& item : *dropItems) {
    if (item != nullptr && WillReturnInventoryItem(*item)) ++count;
  }
  return count;
}

bool ItemWithCountExtensions::WillReturnInventoryItem(const ItemWithCount& item) {
  const Shared::CommonData::ItemBaseDescription* description = GetItemDescription(item);
  return description != nullptr && WillReturnInventoryItem(*description);
}

// Equipment, runes and the four container kinds listed here count; any other kind does not, so a
// new kind that should count must be added to this test.
bool ItemWithCountExtensions::WillReturnInventoryItem(const Shared::CommonData::ItemBaseDescription& description) {
  const uint8_t kind = description.ItemDescType();
  return ItemsExtensions::IsEquipment(description) || kind == ItemKind::RuneId || kind == ItemKind::ConditionContainerId ||
         kind == ItemKind::StaticContainerId || kind == ItemKind::SteppedContainerId || kind == ItemKind::ContainerId;
}

}  // namespace ArvMeta

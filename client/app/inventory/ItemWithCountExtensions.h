#pragma once

// Stacks of items: what the player owns of them and whether that is
// enough, the not-enough windows and the currency-exchange offer of a
// missing stack, the display order of mixed lists (hard, 636, dust, soft,
// then by id), and the reward half: drop parameters, which rewards are
// worth showing, the reward windows in their order, and the inventory
// slots a drop takes.

#include <cstdint>
#include <functional>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "meta/database/Drops.h"
#include "meta/database/Items.h"
#include "meta/items/StoreDescriptions.h"

namespace Shared::CommonData::Yal {
class ContainersPackDescription;
}

namespace ArvMeta {

class ItemWithCountNanoPoolObject;

class ItemWithCountExtensions {
 public:
  using ItemWithCount = Shared::CommonData::Yal::ItemWithCount;
  using ValueItemWithCount = Shared::CommonData::Yal::ValueItemWithCount;
  using DropItem = Shared::CommonData::Yal::DropItem;
  using ItemIdWithCount = Shared::ArvMeta::ItemIdWithCount;

  // The store shelf that sells currencies for hard currency.
  static constexpr int16_t CurrencyExchangeShelf = 3;

  // Hard, 636, dust, soft first (the later in ReverseOrder, the earlier),
  // then every other item; by ascending id within a group.
  struct ItemWithCountComparer {
    static const ItemWithCountComparer Instance;
    static constexpr int16_t ReverseOrder[4] = {13, 57, 636, 51};
    int32_t Compare(int16_t a, int16_t b) const;
    bool operator()(const ItemWithCount& a, const ItemWithCount& b) const { return Compare(a.ItemDescId, b.ItemDescId) < 0; }
  };

  // --- counts ---
  static int32_t GetCountFromInventory(const ItemWithCount& item);
  static int32_t GetCountFromInventory(const ValueItemWithCount& item);
  static int32_t GetItemsCount(const Shared::CommonData::Yal::RecordList<ItemWithCount>* itemsWithCounts,
                               int16_t itemDescriptionId);
  static int32_t GetItemsCount(const Shared::CommonData::Yal::RecordList<DropItem>* dropItems, int16_t itemDescriptionId);
  static bool IsEnough(const ItemWithCount& item);
  // A count below 1 is always enough.
  static bool IsEnough(const ValueItemWithCount& item);
  // The rule of the above for an owned count read already: no count asked
  // (below 1) or at least that many owned.
  static bool IsEnough(const ValueItemWithCount& item, int32_t owned) { return item.Count < 1 || owned >= item.Count; }
  static bool IsEnough(Shared::CommonData::Yal::RecordList<ItemWithCount>* items, bool showAlertIfFail);
  static bool IsEnough(const std::vector<ValueItemWithCount>* items, bool showAlertIfFail);
  // Sorts the entries for display, then the window of the first missing one.
  static void ShowNotEnough(Shared::CommonData::Yal::RecordList<ItemWithCount>& items);
  static void ShowNotEnough(const std::vector<ValueItemWithCount>& items);
  static void ForceShowNotEnough(const ValueItemWithCount& item);
  static std::vector<ItemWithCount> GetWhatPlayerNeed(const Shared::CommonData::Yal::RecordList<ItemWithCount>& items);
  static bool NeedToShowBuyWindow(const ValueItemWithCount& item);
  // The first store item of the currency-exchange shelf that gives this
  // item first and whose requirements are met; null (logged) when none.
  static const Shared::CommonData::Yal::StoreItemDescription* GetCurrencyExchangeStoreItemDescription(
      const ValueItemWithCount& item);
  static void Sort(Shared::CommonData::Yal::RecordList<ItemWithCount>& items);

  // --- descriptions and items ---
  // Null (logged as a data error) for an id the database lacks.
  static const Shared::CommonData::ItemBaseDescription* GetItemDescription(const ItemWithCount& item);
  static const Shared::CommonData::ItemBaseDescription* GetItemDescription(const ValueItemWithCount& item);
  static const Inventory::Item* GetItem(const ItemIdWithCount& itemIdWithCount);

  // --- drop parameters: the first parameter of a matching class answers ---
  static int16_t GetStartLevel(const DropItem& dropItem, int16_t defaultValue = 0);
  static int16_t GetStartGrade(const DropItem& dropItem, int16_t defaultValue = 1);
  static const std::vector<int32_t>* GetLevelRpgParams(const DropItem& dropItem);
  static const std::vector<int32_t>* GetGradeRpgParams(const DropItem& dropItem);
  static const std::vector<int32_t>* GetRuneSlotsIndexes(const DropItem& dropItem);

  // --- rewards ---
  // Count not 0 and the owned item not hidden in drops; `item` is the
  // item, or null when the reward does not show.
  static bool IsVisibleAsReward(const ItemIdWithCount& reward, const Inventory::Item*& item);
  // Fills the view from the drop; with `checkLimits` a currency shows only
  // below its current maximum.
  static bool IsVisibleAsReward(const DropItem& dropItem, ItemWithCountNanoPoolObject& itemWithCount, bool checkLimits);
  static bool IsEmpty(const std::vector<ItemIdWithCount>* reward);
  static bool IsEmpty(const std::vector<const DropItem*>* dropItems, bool checkLimits);
  // Nothing (and no finish action) without a drop.
  static void ShowRewards(const Inventory::ItemsDropData* dropData, std::function<void()> onFinish);
  static void ShowRewards(const std::vector<ItemIdWithCount>& rewards, std::function<void()> onFinish);
  static void ShowRewards(const Inventory::ItemsDropData& dropData, const Inventory::ContainersBuildingItem& building,
                          const Shared::CommonData::Yal::ContainersPackDescription& pack, std::function<void()> onFinish);
  static void ShowRewards(const std::vector<ItemIdWithCount>& rewards, const Inventory::ContainersBuildingItem& building,
                          const Shared::CommonData::Yal::ContainersPackDescription& pack, std::function<void()> onFinish);
  // One window per replacement, the last first, so the first ends on top.
  static void ShowReplacedRewards(const std::vector<Shared::ArvMeta::ItemReplacement>* itemReplacements);
  static void ToList(const Shared::CommonData::Yal::DropItems& dropItems, std::vector<const DropItem*>& receiver,
                     int32_t maxCount);

  // --- inventory slots ---
  static int32_t CountInventoryItems(const Shared::CommonData::Yal::GeneratedDropItems* drop);
  static int32_t CountInventoryItems(const std::vector<const DropItem*>* dropItems);
  static int32_t CountInventoryItems(const Shared::CommonData::Yal::RecordList<DropItem>* dropItems);
  static bool WillReturnInventoryItem(const ItemWithCount& item);
  static bool WillReturnInventoryItem(const Shared::CommonData::ItemBaseDescription& description);
};

}  // namespace ArvMeta

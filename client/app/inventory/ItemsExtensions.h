#pragma once

// The questions screens and services keep asking about items: the first
// owned item of a description, names, kind labels and icons, shards, the
// store item that sells an item, the level cap at a grade; the not-enough
// windows of a payment; the choice between the where-to-find window and
// the tooltip; and the shared outcome handlers of meta requests, which
// close the waiting spinner, log failures and show granted rewards.
// Everything reads the data root at the moment of the call.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "core/collections/HashDictionary.h"
#include "core/time/DateTime.h"
#include "meta/database/Prices.h"
#include "meta/items/ItemLevels.h"
#include "meta/items/StoreDescriptions.h"
#include "net/protocol/Declarations.h"

namespace ArvMeta {

class ItemsExtensions {
 public:
  using ItemBaseDescription = Shared::CommonData::ItemBaseDescription;

  // The first value, in enumeration order, whose item has the description
  // id (the key is not used); null when none.
  template <class K, class T>
  static T* TryGetFirstItem(const Shared::HashDictionary<K, T*>& dictionary, int16_t itemDescriptionId) {
    for (const auto& [key, item] : dictionary) {
      if (item != nullptr && item->DescId == itemDescriptionId) return item;
    }
    return nullptr;
  }
  // A held reference with the id it was taken for: an update replaces or
  // deletes the object, so the id, never the old object, finds the new one.
  template <class T>
  struct ItemLink {
    ItemID Id;
    const T* Item = nullptr;
  };
  // Replaces the link's object by the dictionary's object of its id (null
  // when gone); whether it changed. A null link stays null.
  template <class T>
  static bool RefreshLink(const Shared::HashDictionary<ItemID, T*>& dictionary, ItemLink<T>& link) {
    if (link.Item == nullptr) return false;
    T* const* current = dictionary.TryGet(link.Id);
    const T* fresh = current != nullptr ? *current : nullptr;
    const bool changed = fresh != link.Item;
    link.Item = fresh;
    return changed;
  }
  template <class T>
  static bool RefreshLinks(const Shared::HashDictionary<ItemID, T*>& dictionary, std::vector<ItemLink<T>>* links) {
    if (links == nullptr || links->empty()) return false;
    bool changed = false;
    for (ItemLink<T>& link : *links) changed = RefreshLink(dictionary, link) || changed;
    return changed;
  }
  static bool IsEqualOrBothNull(const Inventory::Item* a, const Inventory::Item* b);

  static std::string GetLocalizedName(const ItemBaseDescription& description);
  // The name of a description id; an id the database lacks is a data
  // error: logged, and the id itself stands for the name.
  static std::string GetLocalizedName(int16_t itemDescriptionId);
  static std::string GetLocalizedDescription(const ItemBaseDescription& description);
  // The kind label; none for the kinds without one.
  static std::optional<std::string> GetLocalizedTypeName(const ItemBaseDescription& description);
  static std::string GetSmallIconSpritePath(const ItemBaseDescription& description);
  static std::optional<std::string> GetIconSpritePath(const Shared::CommonData::Yal::ItemLevelUnlock& unlock,
                                                      int32_t index);
  static std::string TryGetText(const Shared::CommonData::Yal::ItemLevelUnlock& unlock, int32_t index);
  static int32_t GetShardsCount(const ItemBaseDescription& description);
  static const ItemBaseDescription* GetShardItemDescription(const ItemBaseDescription& description);
  // The first store item whose drop is exactly this one item.
  static const Shared::CommonData::Yal::StoreItemDescription* GetStoreItem(const ItemBaseDescription& description);
  // The level before the first level entry needing a grade above `grade`;
  // the maximum level when none does.
  static int32_t GetMaxLevelByGrade(const Shared::CommonData::Yal::IWithLevels& itemDescription, int32_t grade);
  static bool IsEquipment(const ItemBaseDescription& description);
  static bool IsEvent(const ItemBaseDescription& description);
  static const ItemBaseDescription* TryGetDescription(int16_t itemDescriptionId);

  // --- not enough ---
  static void OpenNotEnoughWindow(const ItemBaseDescription& itemDescription, int32_t currentCount, int32_t requiredCount);
  static void OpenDefaultNotEnoughWindow(const ItemBaseDescription& itemDescription, int32_t currentCount,
                                         int32_t requiredCount);
  static int32_t GetItemsCount(const ItemBaseDescription& itemDescription, int32_t defaultValue);
  static Shared::CommonData::Yal::ValuePrice GetValuePrice(Shared::SystemTimeSpan timeSpan);

  // --- attention marks ---
  // Whether a building shows its attention mark; none while a tutorial
  // runs, and none for a kind without a rule.
  static bool IsNeedToShowNotification(const Inventory::BuildingItem& item);

  // --- where to find ---
  // The first entry not hidden as complete decides: coming soon in the
  // info panel, else the where-to-find window; false (nothing shown)
  // without such an entry.
  static bool TryShowWhereToFind(const ItemBaseDescription& itemDescription);
  static void ShowWhereToFindOrTooltip(const ItemBaseDescription& itemDescription);
  static void ShowWhereToFindOrTooltip(const Shared::CommonData::Yal::DropItem& dropItem);

  // --- the shared outcome handlers ---
  static void OnSuccessResponse();
  static void OnCancelResponse();
  static void OnErrorResponse(const NewProtocol::IRequestFail* fail);
  static void OnErrorResponseWithoutSpinner(const NewProtocol::IRequestFail* fail);
  // A request that cannot go out (no connection, no offline switch): the
  // spinner closes and the connection alert shows.
  static void OnNoConnection();
  static void OnValidationErrorResponse();
  static void OnCompleteResponse(const Inventory::ItemsDropData* drop);
  static void OnCompleteResponseShowRewards(const Inventory::ItemsDropData* drop);
  static void OnCompleteResponseShowRewardsWithGeneratedDropItems(const Inventory::ItemsDropData* drop);
};

}  // namespace ArvMeta

#pragma once

// The design data's where-to-find entries of an item judged against the
// inventory: whether an entry is available to the player and whether the
// place it points to is already done, and the building it names.

#include <vector>

#include "client/app/inventory/InventoryTypes.h"

namespace ArvMeta {

class WhereToFindItemExtensions {
 public:
  using WhereToFindItem = Shared::CommonData::Yal::WhereToFindItem;

  // The player's first building of the entry's building id, or null.
  static const Inventory::BuildingItem* TryGetBuilding(const WhereToFindItem& entry);
  static bool IsAvailable(const WhereToFindItem& entry);
  static bool IsAvailable(const std::vector<std::unique_ptr<WhereToFindItem>>* entries);
  static const WhereToFindItem* GetFirstAvailable(const std::vector<std::unique_ptr<WhereToFindItem>>* entries);
  static bool IsComplete(const WhereToFindItem& entry);
  static bool IsCompleteCommon(const WhereToFindItem& entry);
};

}  // namespace ArvMeta

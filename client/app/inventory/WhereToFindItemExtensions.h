#pragma once

// The design data's where-to-find entries of an item judged against the
// inventory: whether an entry is available to the player and whether the
// place it points to is already done, and the building it names.

#include <string>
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
  // Whether the entry's window is open (never for the meta events window,
  // which selects its event each time).
  static bool IsAlreadyOpened(const WhereToFindItem& entry);
  // The row title: the window's title, or the mission's chapter, number
  // and name; empty for a mission the missions data lack.
  static void SetLocalizedHeaderToLabel(const WhereToFindItem& entry, std::string& label);
  // Goes where the entry points, or says why it cannot.
  static void TryToOpen(const WhereToFindItem& entry);
  static void OpenWithDefaultInitialization(const WhereToFindItem& entry);
};

class WindowDescriptionExtensions {
 public:
  // The localized title of the window's description; empty without one.
  static std::string GetLocalizedTitle(int32_t windowId);
};

}  // namespace ArvMeta

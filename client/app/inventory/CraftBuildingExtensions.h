#pragma once

// The rules over the player's craft building: its current grade, the
// order in progress and its type, the time left, the crafting hero, the
// level range of an equipment type and the grade an order needs.

#include <cstdint>

#include "client/app/inventory/InventoryTypes.h"
#include "core/time/DateTime.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"

namespace ArvMeta {

class CraftBuildingExtensions {
 public:
  using Building = Inventory::CraftBuildingClientItem;
  using Order = Shared::CommonData::Yal::CraftOrderDescription;
  using OrderType = Shared::CommonData::Yal::CraftOrderTypeDescription;
  using Level = Shared::CommonData::Yal::CraftBuildingItemLevel;
  using EquipmentType = Shared::CommonData::Yal::EquipmentTypeDescription;

  // Null when the grade is past the building's grades.
  static const Level* GetCurrentCraftBuildingGrade(const Building& building);
  static const Order* TryGetCraftingOrderDescription(const Building& building);
  static const EquipmentType* TryGetCraftingOrderDescription(const OrderType& orderType);
  // Null, with one error line, when the order's type is not in the database.
  static const OrderType* GetCraftingOrderTypeDescription(const Order& order);
  static const OrderType* TryGetCraftingOrderTypeDescription(const Building& building);
  static Shared::SystemTimeSpan GetCraftRemainingTime(const Building& building);
  static const Inventory::HeroItem* TryGetHeroItem(const Building& building);
  static bool IsCurrentGradeContainsOrder(const Building& building, const Order& order);
  static int32_t GetOrderRequiredLevel(const Shared::CommonData::Yal::CraftBuildingItemDescription& buildingDescription,
                                       const Order& order, int32_t startGrade);
  static bool GetCurrentLevelRange(const Building& building, int16_t equipmentTypeId, int16_t& min, int16_t& max);
};

}  // namespace ArvMeta

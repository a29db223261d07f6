#pragma once

// A hero's parameter totals as the rules compute them: the hero's grade and
// level tables, its skin, each worn item at its level with the runes in it,
// the multiplier parameter, the extra power share and the clamp of the
// parameter description (the item database's HeroStatistics rule).

#include <cstdint>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "meta/items/HeroStatistics.h"

namespace ArvMeta {

class ItemWithCountNanoPoolObject;

class RpgParameters {
 public:
  using Set = Shared::CommonData::Yal::HeroStatistics::Hero;
  static constexpr int32_t DEPTH = Shared::CommonData::Yal::HeroStatistics::RECURSION_BUDGET;

  // The owned hero at its grade and level with its current skin and every
  // worn item with its runes.
  static void FillWithHeroItem(Set& set, const Inventory::HeroItem& hero);
  // The same into a set filled before: its entries and their lists are
  // reused, so a warm set takes no allocation.
  static void RefillWithHeroItem(Set& set, const Inventory::HeroItem& hero);
  // An owned item at `level` with its runes, appended.
  static void AddEquipmentItem(Set& set, const Inventory::BaseEquipmentItemClient& item, int32_t level);
  // An item view (equipment description, level, level rows, rune sub-items), appended.
  static void AddEquipmentView(Set& set, const ItemWithCountNanoPoolObject& view);
  // Replaces the worn item of the equipment type by `item` (at its own level).
  static void ReplaceEquipment(Set& set, int16_t equipmentTypeId, const Inventory::BaseEquipmentItemClient& item);
  static void ReplaceEquipment(Set& set, int16_t equipmentTypeId, const ItemWithCountNanoPoolObject& view);
  // The total of the parameter at depth DEPTH; 0 without a database.
  static float Total(const Set& set, int16_t rpgParamDescId);
};

}  // namespace ArvMeta

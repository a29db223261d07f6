/*
 * Resolves the craft building's stored ids and grade number into descriptions, step by step: the
 * grade picks a level, the level lists orders, an order names an order type and that names an
 * equipment type. Each step returns null when its input is missing, so the chained methods only
 * need to pass null on. Orders are looked up in the current grade, while types come from the
 * current items database. The remaining time and the crafting hero come from the live core loop
 * data instead.
 */
#include "client/app/inventory/CraftBuildingExtensions.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/models/CraftModels.h"

namespace ArvMeta {

namespace {

const Shared::CommonData::Yal::ItemsDescriptions* CraftDatabase() {
  return Client::CoreLoop::CoreLoopData::CurrentItems();
}

const Shared::CommonData::Yal::CraftBuildingItemDescription* DescriptionOf(const CraftBuildingExtensions::Building& b) {
  return b.craftBuildingItemDescription;
}

}  // namespace

const CraftBuildingExtensions::Level* CraftBuildingExtensions::GetCurrentCraftBuildingGrade(const Building& building) {
  const auto* d = DescriptionOf(building);
  // Grade is a zero-based index: with 3 grades, 0 to 2 are accepted and 3 gives null. The entry
  // itself can also be null, so callers must check even for a grade in range.
  if (d == nullptr || building.Grade() < 0 || static_cast<size_t>(building.Grade()) >= d->CraftBuildingGrades.size()) {
    return nullptr;
  }
  return d->CraftBuildingGrades[static_cast<size_t>(building.Grade())].get();
}

// The order id is searched only among the orders of the current grade. An id that this grade does
// not list gives null, the same as no order in progress.
const CraftBuildingExtensions::Order* CraftBuildingExtensions::TryGetCraftingOrderDescription(const Building& building) {
  if (!building.CraftingOrderDescId) return nullptr;
  const Level* grade = GetCurrentCraftBuildingGrade(building);
  if (grade == nullptr || grade->Orders == nullptr) return nullptr;
  for (const auto& order : *grade->Orders) {
    if (order && order->Id == *building.CraftingOrderDescId) return order.get();
  }
  return nullptr;
}

// Despite sharing its name with the overload above, this one goes from an order type to its
// equipment type. A missing type is silent here, unlike in GetCraftingOrderTypeDescription.
const CraftBuildingExtensions::EquipmentType* CraftBuildingExtensions::TryGetCraftingOrderDescription(
    const OrderType& orderType) {
  const auto* db = CraftDatabase();
  const EquipmentType* type = nullptr;
  if (db == nullptr || !db->EquipmentTypes.TryGetValue(orderType.EquipmentTypeDescId, type)) return nullptr;
  return type;
}

const CraftBuildingExtensions::OrderType* CraftBuildingExtensions::GetCraftingOrderTypeDescription(const Order& order) {
  const auto* db = CraftDatabase();
  const OrderType* type = nullptr;
  // The error line is also written when there is no current database at all, not just for an
  // unknown type id.
  if (db == nullptr || !db->CraftOrderTypes.TryGetValue(order.CraftOrderTypeDescId, type)) {
    Shared::Log::e("CraftBuildingExtensions: order {0} has the unknown order type {1}", order.Id,
                   order.CraftOrderTypeDescId);
    return nullptr;
  }
  return type;
}

// A building with no order in progress returns null without logging; only an order whose type
// cannot be resolved reaches the error line.
const CraftBuildingExtensions::OrderType* CraftBuildingExtensions::TryGetCraftingOrderTypeDescription(
    const Building& building) {
  const Order* order = TryGetCraftingOrderDescription(building);
  return order != nullptr ? GetCraftingOrderTypeDescription(*order) : nullptr;
}

// Measured against the server's clock rather than the device's. A default time span comes back
// when no completion time is set or the core loop data is absent.
Shared::SystemTimeSpan CraftBuildingExtensions::GetCraftRemainingTime(const Building& building) {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  if (!building.CraftCompleteTime || data == nullptr) return Shared::SystemTimeSpan();
  return data->ServerTime().GetRemainingTime(*building.CraftCompleteTime);
}

const Inventory::HeroItem* CraftBuildingExtensions::TryGetHeroItem(const Building& building) {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  Inventory::HeroItem* hero = nullptr;
  if (inventory == nullptr || !building.CraftingHeroItemId ||
      !inventory->Heroes.TryGetValue(*building.CraftingHeroItemId, hero)) {
    return nullptr;
  }
  return hero;
}

// Compares addresses, not ids: the order must be the very object held by the grade's list. A copy
// with the same id gives false.
bool CraftBuildingExtensions::IsCurrentGradeContainsOrder(const Building& building, const Order& order) {
  const Level* grade = GetCurrentCraftBuildingGrade(building);
  if (grade == nullptr || grade->Orders == nullptr) return false;
  for (const auto& o : *grade->Orders) {
    if (o.get() == &order) return true;
  }
  return false;
}

// Returns the first grade index from startGrade upward that lists the order, matched by id. If
// grades 2 and 4 list it, a start of 0 gives 2 and a start of 3 gives 4; a start past the last
// grade gives -1. A negative start counts as 0, and grades without orders are skipped.
int32_t CraftBuildingExtensions::GetOrderRequiredLevel(
    const Shared::CommonData::Yal::CraftBuildingItemDescription& buildingDescription, const Order& order,
    int32_t startGrade) {
  const auto& grades = buildingDescription.CraftBuildingGrades;
  for (int32_t g = startGrade < 0 ? 0 : startGrade; static_cast<size_t>(g) < grades.size(); ++g) {
    const Level* level = grades[static_cast<size_t>(g)].get();
    if (level == nullptr || level->Orders == nullptr) continue;
    for (const auto& o : *level->Orders) {
      if (o && o->Id == order.Id) return g;
    }
  }
  return -1;
}

bool CraftBuildingExtensions::GetCurrentLevelRange(const Building& building, int16_t equipmentTypeId, int16_t& min,
                                                   int16_t& max) {
  // Both outputs are set before any early return, so a caller that ignores a false result reads -1
  // and not an old value.
  min = -1;
  max = -1;
  const Level* grade = GetCurrentCraftBuildingGrade(building);
  if (grade == nullptr || grade->Orders == nullptr) return false;
  const auto* db = CraftDatabase();
  if (db == nullptr) return false;
  for (const auto& order : *grade->Orders) {
    const OrderType* type = nullptr;
    if (!order || !db->CraftOrderTypes.TryGetValue(order->CraftOrderTypeDescId, type) || type == nullptr) continue;
    // The first order of this equipment type supplies the range; later orders of the same type are
    // not merged in, so their sequence in the grade matters.
    if (type->EquipmentTypeDescId != equipmentTypeId) continue;
    min = order->FakeMinDropItemLevel;
    max = order->FakeMaxDropItemLevel;
    return true;
  }
  return false;
}

}  // namespace ArvMeta

/*
 * Serializes craft orders, the shared lists that group them, and the craft building whose grades
 * name those lists by id. Once the tables are loaded, a pass over the grades turns the ids into
 * pointers, so grades with the same id share one list.
 */
#include "meta/buildings/CraftDescriptions.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

bool CraftOrderTypeDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(BorderColor);
  dst.Add(BackColor);
  dst.Add(Icon);
  dst.Add(EquipmentTypeDescId);
  return DescriptionBase::Serialize(dst);
}

bool CraftOrderDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(CraftOrderTypeDescId);
  dst.Add(TimeMinutes);
  if (!dst.Add(Price)) return false;
  if (!dst.Add(ConditionalDropItems)) return false;
  dst.Add(FakeMinDropItemLevel);
  dst.Add(FakeMaxDropItemLevel);
  return DescriptionBase::Serialize(dst);
}

bool CraftBuildingOrders::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Orders)) return false;
  return DescriptionBase::Serialize(dst);
}

bool CraftBuildingItemLevel::Serialize(Serializer::IBinarySerializer& dst) {
  AddNullable(dst, OrderId);
  return BuildingItemLevel::Serialize(dst);
}

void CraftBuildingItemDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  for (const auto& grade : CraftBuildingGrades) {
    // Empty entries and grades without a list id are skipped, which leaves Orders as it was, null
    // by default.
    if (!grade || !grade->OrderId) continue;
    const CraftBuildingOrders* orders = nullptr;
    if (itemsDescriptions.CraftBuildingOrders.TryGetValue(*grade->OrderId, orders) && orders) {
      // Takes the address of the list inside the table's record, so that record must stay in place
      // for as long as the grade is used.
      grade->Orders = &orders->Orders;
    }
  }
}

bool CraftBuildingItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(CraftBuildingGrades)) return false;
  if (!dst.Add(_stages)) return false;
  dst.Add(_startStageId);
  return BuildingItemDescription::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal

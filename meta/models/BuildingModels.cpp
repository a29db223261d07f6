/*
 * Serializes the owned buildings and their grade-up requests, and resolves each building's static
 * description. Derived buildings add their own fields first and then call the base, which adds the
 * building fields and ends with the item block. OnUpdate runs the other way: the base finds the
 * description first, and derived classes then narrow that pointer to their own type. CurrentGrade
 * depends on that pointer, so OnUpdate must have succeeded before it is called.
 */
#include "meta/models/BuildingModels.h"

#include "meta/database/ItemsDescriptions.h"
#include "meta/models/ModelText.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::ArvMeta::Items {

using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;
using Shared::CommonData::ItemType;

std::string BuildingItem::ToString() const {
  return Item::ToString() + ", Grade: " + std::to_string(mGrade) + ", State: " + ItemStateExtensions::AsString(State) +
         ", UpgradeEndTime: " + ModelText::OrMinusOne(mUpgradeEndTime) + ", CanSpeedup: " + ModelText::Bool(CanSpeedup);
}

bool BuildingItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mGrade);
  NullableTypesExtensions::AddNullable(dst, mUpgradeEndTime);
  dst.Add(CanSpeedup);
  dst.Add(State);
  return Item::Serialize(dst);
}

const CommonData::Yal::BuildingItemDescription& BuildingItem::FindBuilding(const ItemsDescriptions& itemsDescriptions) const {
  const CommonData::Yal::BuildingItemDescription* building = nullptr;
  if (!itemsDescriptions.Buildings.TryGetValue(DescId, building) || building == nullptr) {
    // Called only for its effect, as the result is dropped; if it raises, its error is reported
    // instead of the building-specific one below.
    FindDescription(itemsDescriptions);
    // Fail must not return, since the code after this block dereferences the pointer.
    Fail(DescId, "no building description");
  }
  return *building;
}

void BuildingItem::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  // Found before the base update, so a missing building description raises before this item
  // changes.
  const CommonData::Yal::BuildingItemDescription& building = FindBuilding(itemsDescriptions);
  Item::OnUpdate(itemsDescriptions);
  buildingItemDescription = &building;
}

// ItemDescType is virtual, so the derived class decides the key; each building type other than the
// core one shares the general key.
const char* BuildingItem::GradeUpCompleteKey() const {
  return ItemDescType() == ItemType::CoreBuildingId ? "push_local/core_building_grade_up_complete"
                                                     : "push_local/building_grade_up_complete";
}

const CommonData::Yal::ItemLevel& BuildingItem::CurrentGrade() const {
  if (buildingItemDescription == nullptr) Fail(DescId, "no building description");
  return FilledDescriptionAt(*this, buildingItemDescription->Grades(), mGrade, "grade");
}

uint8_t CoreBuildingItem::ItemDescType() const { return ItemType::CoreBuildingId; }

void CoreBuildingItem::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  BuildingItem::OnUpdate(itemsDescriptions);
  // Null when the description is of another class; the update still succeeds, so check the pointer
  // before use.
  coreBuildingItemDescription = dynamic_cast<const CommonData::Yal::CoreBuilding*>(buildingItemDescription);
}

std::string WeaponBuildingItem::ToString() const {
  // An absent item is shown through the WeaponIdNone id, so the field is present in the text
  // either way.
  return BuildingItem::ToString() + ", UpgradingItemDescId: " + ModelText::Id(UpgradingItemId.value_or(WeaponIdNone));
}

uint8_t WeaponBuildingItem::ItemDescType() const { return ItemType::WeaponBuildingId; }

bool WeaponBuildingItem::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddIdNullable(dst, UpgradingItemId);
  return BuildingItem::Serialize(dst);
}

uint8_t HeroBuildingItem::ItemDescType() const { return ItemType::HeroBuildingId; }

bool HeroBuildingItem::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = dst.Add(Slots);
  NullableTypesExtensions::AddNullable(dst, LevelsResetTimeOut);
  // The base call stands left of && so that the building block is added even if the slots failed.
  return BuildingItem::Serialize(dst) && ok;
}

void HeroBuildingItem::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  BuildingItem::OnUpdate(itemsDescriptions);
  heroBuildingItemDescription =
      dynamic_cast<const CommonData::Yal::HeroBuildingItemDescription*>(buildingItemDescription);
}

bool StartBuildingGradeUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ItemId);
  return true;
}

bool CompleteBuildingGradeUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ItemId);
  return true;
}

// The price goes along with the building id, and its result decides the outcome of the whole
// request.
bool ForceCompleteBuildingGradeUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, BuildingItemId);
  return dst.Add(Price);
}

bool FreeHeroBuildingSlotRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(SlotIndex);
  IdTypesExtensions::AddId(dst, BuildingId);
  return true;
}

}  // namespace Shared::ArvMeta::Items

namespace Meta::Common::Yal::Rune {

// The rune building adds no fields of its own, so its layout and update are those of the base
// building.
uint8_t RunesBuildingClientItem::ItemDescType() const { return Shared::CommonData::ItemType::RunesBuildingId; }

}  // namespace Meta::Common::Yal::Rune

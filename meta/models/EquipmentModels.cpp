/*
 * Serializes equipment, weapons and weapon shards, links equipment and weapons to their
 * descriptions, and covers the requests that level, grade, equip, build and dismantle equipment.
 * Equipment is stricter than a plain item: OnUpdate raises when the description has the wrong
 * class, and a weapon must also be found in the weapon table. Level and grade lookups go through
 * the description that OnUpdate stored, so they need a successful update first.
 */
#include "meta/models/EquipmentModels.h"

#include "meta/database/ItemsDescriptions.h"
#include "meta/models/ModelText.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::ArvMeta::Items {

using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;
using Shared::CommonData::ItemType;

std::string BaseEquipmentItemClient::ToString() const {
  return Item::ToString() + ", Level: " + std::to_string(mLevel) + ", Grade: " + std::to_string(mGrade) +
         ", EquippedOnHeroItemId: " + ModelText::Id(EquippedOnHeroItemId) +
         ", State: " + ItemStateExtensions::AsString(State) + ", UpgradeEndTime: " + ModelText::OrMinusOne(mUpgradeEndTime);
}

uint8_t BaseEquipmentItemClient::ItemDescType() const { return ItemType::EquipmentId; }

bool BaseEquipmentItemClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mLevel);
  dst.Add(mGrade);
  IdTypesExtensions::AddId(dst, EquippedOnHeroItemId);
  NullableTypesExtensions::AddNullable(dst, mUpgradeEndTime);
  dst.Add(State);
  dst.Add(LevelRpgParamInfoIndexes);
  dst.Add(RuneSlotsIndexes);
  // The runes use the nullable form of the id helper, while the hero id above uses the plain one;
  // the two are not interchangeable on the wire.
  IdTypesExtensions::AddIdNullable(dst, InsertedRunes);
  return Item::Serialize(dst);
}

void BaseEquipmentItemClient::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  const auto* equipment =
      dynamic_cast<const CommonData::Yal::EquipmentItemDescription*>(&FindDescription(itemsDescriptions));
  // FindDescription returns a reference, so null here means a description of another class.
  // Failing before Item::OnUpdate leaves the previous state in place.
  if (equipment == nullptr) Fail(DescId, "no equipment description");
  Item::OnUpdate(itemsDescriptions);
  equipmentItemDescription = equipment;
}

const CommonData::Yal::ItemLevel& BaseEquipmentItemClient::CurrentLevel() const {
  // Fail must not return, since the next line dereferences the pointer. CurrentGrade relies on the
  // same.
  if (equipmentItemDescription == nullptr) Fail(DescId, "no equipment description");
  return FilledDescriptionAt(*this, equipmentItemDescription->Levels(), mLevel, "level");
}

const CommonData::Yal::ItemLevel& BaseEquipmentItemClient::CurrentGrade() const {
  if (equipmentItemDescription == nullptr) Fail(DescId, "no equipment description");
  // Grades share the ItemLevel type with levels but come from a separate table, indexed by mGrade,
  // so mixing up the two would still compile.
  return FilledDescriptionAt(*this, equipmentItemDescription->Grades(), mGrade, "grade");
}

uint8_t WeaponItem::ItemDescType() const { return ItemType::WeaponId; }

void WeaponItem::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  const CommonData::Yal::WeaponItemDescription* weapon = nullptr;
  if (!itemsDescriptions.Weapons.TryGetValue(DescId, weapon) || weapon == nullptr) {
    // The returned description is unused; the call matters only for an error of its own, which
    // would then come before the weapon message below.
    FindDescription(itemsDescriptions);
    Fail(DescId, "no weapon description");
  }
  // The base looks up the same DescId again and requires an equipment description. The weapon
  // pointer is set last, so it keeps its old value if the base raises.
  BaseEquipmentItemClient::OnUpdate(itemsDescriptions);
  weaponItemDescription = weapon;
}

std::string WeaponShardItem::ToString() const {
  return ShardItem::ToString() + ", WeaponItemDescId: " + std::to_string(WeaponItemDescId);
}

uint8_t WeaponShardItem::ItemDescType() const { return ItemType::WeaponShardId; }

bool WeaponShardItem::Serialize(Serializer::IBinarySerializer& dst) {
  // The id of the weapon description, sent in addition to the shard's own block that follows.
  dst.Add(WeaponItemDescId);
  return ShardItem::Serialize(dst);
}

bool StartEquipmentLevelUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, EquipmentItemId);
  return true;
}

bool CompleteEquipmentLevelUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, EquipmentItemId);
  return true;
}

bool ForceCompleteEquipmentLevelUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, EquipmentItemId);
  return dst.Add(Price);
}

bool ForceCompleteEquipmentLevelUpRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  // The result is held back until the base class has added the code, so a failed drop does not cut
  // the message short.
  const bool ok = dst.Add(DropItems);
  return Shared::ArvMeta::Response<ResultCode>::Serialize(dst) && ok;
}

bool StartEquipmentGradeUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, EquipmentItemId);
  return true;
}

bool CompleteEquipmentGradeUpRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, EquipmentItemId);
  // Completing a grade-up names the building as well; starting one sends the equipment id alone.
  IdTypesExtensions::AddId(dst, BuildingItemId);
  return true;
}

bool HeroEquipEquipmentRequest::Serialize(Serializer::IBinarySerializer& dst) {
  // Hero first, then equipment, as in the unequip request. Both go through the same id helper, so
  // a swap would show neither in the types nor in the layout.
  IdTypesExtensions::AddId(dst, HeroItemId);
  IdTypesExtensions::AddId(dst, EquipmentItemId);
  return true;
}

bool HeroUnEquipEquipmentRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, HeroItemId);
  IdTypesExtensions::AddId(dst, EquipmentItemId);
  return true;
}

}  // namespace Shared::ArvMeta::Items

namespace Shared::Meta::Common {

bool ConstructEquipmentRequest::Serialize(Serializer::IBinarySerializer& dst) {
  // Names a description rather than an owned item, hence a plain Add instead of the id helper used
  // for item ids.
  dst.Add(DescId);
  return true;
}

bool EquipmentDeconstructRequest::Serialize(Serializer::IBinarySerializer& dst) {
  // One call takes ItemIds as a whole, so a single request can cover several items.
  Serializer::Extensions::IdTypesExtensions::AddId(dst, ItemIds);
  return true;
}

}  // namespace Shared::Meta::Common

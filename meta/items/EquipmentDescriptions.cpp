/*
 * Serializes equipment, weapons, shards, types and rarities, and computes the value shown for a
 * display parameter. Equipment starts with the item base block, and a weapon appends its fields
 * after the complete equipment block, so a field added to equipment shifts everything a weapon
 * adds. Shards and rarities put their base block last instead.
 */
#include "meta/items/EquipmentDescriptions.h"

#include "core/NumberText.h"

namespace Shared::CommonData::Yal {

bool EquipmentItemLevel::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(DeconstructDropItems)) return false;
  return ItemLevel::Serialize(dst);
}

// Scales Value by the main value only when the base parameter is ATTACK_DAMAGE; another parameter,
// or none, returns Value as it is. With Value 30, a mainValue of 300 gives 30 * 300 / 150 = 60,
// and a mainValue of 150 gives 30 again.
float EquipmentItemDescription::FakeRpgParameter::ShownValue(float mainValue) const {
  if (BaseRpgParameter && *BaseRpgParameter == RpgParam::ATTACK_DAMAGE) return Value * mainValue / 150.0f;
  return Value;
}

bool EquipmentItemDescription::FakeRpgParameter::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Name);
  dst.Add(Value);
  // The parameter may be absent, so it goes through the nullable helper instead of a plain Add.
  AddNullable(dst, BaseRpgParameter);
  dst.Add(ShowAsSeconds);
  dst.Add(InverseComparison);
  return true;
}

bool EquipmentItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!ItemBaseDescription::Serialize(dst)) return false;
  dst.Add(HeroClassDescId);
  dst.Add(EquipmentTypeDescId);
  dst.Add(EquipmentRarityDescId);
  if (!dst.Add(mLevels)) return false;
  dst.Add(mAutoLevelUp);
  if (!dst.Add(mGrades)) return false;
  dst.Add(mStartGrade);
  dst.Add(Order);
  dst.Add(MainRpgParameterDescriptionId);
  if (!dst.Add(FakeRpgParameters)) return false;
  dst.Add(LevelsRpgParamTableDescId);
  // Last field of the equipment block; for a weapon, Screenshot follows directly.
  AddNullable(dst, RuneSlots);
  return true;
}

bool WeaponItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!EquipmentItemDescription::Serialize(dst)) return false;
  dst.Add(Screenshot);
  if (!dst.Add(MainAbility)) return false;
  dst.Add(WeaponAsset);
  dst.Add(WeaponPreviewAsset);
  return true;
}

bool WeaponShardItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(WeaponItemDescId);
  return ItemBaseDescription::Serialize(dst);
}

std::string EquipmentTypeDescription::ToString() const {
  // The base text sits in its own inner brackets, ahead of the fields of this type.
  return "[[" + DescriptionBase::ToString() + "] EquipmentTypeDescription Name=" + Name + " Icon=" + Icon +
         " Order=" + Numeric::ToGeneral(Order) + "]";
}

bool EquipmentTypeDescription::Serialize(Serializer::IBinarySerializer& dst) {
  DescriptionBase::Serialize(dst);
  dst.Add(Name);
  dst.Add(Icon);
  dst.Add(Order);
  return true;
}

bool EquipmentRarityDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StarsCount);
  dst.Add(Name);
  dst.Add(Color);
  return DescriptionBase::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal

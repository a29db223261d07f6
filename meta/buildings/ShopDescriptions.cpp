/*
 * Serializes the shop's stages, slots, offers and reroll prices, and links a shop to its stages. A
 * nested record or list that fails gives false, which stops the outer record before its later
 * fields.
 */
#include "meta/buildings/ShopDescriptions.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

bool ReRollDescription::ReRollTryDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Price)) return false;
  dst.Add(MinReRollCount);
  return true;
}

bool ShopBuildingStageDescription::SlotDescription::SlotItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Weight);
  if (!dst.Add(DropItems)) return false;
  if (!dst.Add(Price)) return false;
  dst.Add(Count);
  return DescriptionBase::Serialize(dst);
}

bool ShopBuildingStageDescription::SlotDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Items)) return false;
  return DescriptionBase::Serialize(dst);
}

bool ShopBuildingStageDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(GenerateMinutes);
  if (!dst.Add(Slots)) return false;
  return StageDescription::Serialize(dst);
}

void ShopBuildingItemDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  // The serialized form holds the ids and not the pointers, so the links have to be rebuilt from
  // StageIds after loading. The pointers own nothing: the stage records must outlive them. Before
  // this call Stages() is an empty view.
  _stages = StageResolution::Resolve(StageIds, itemsDescriptions.ShopBuildingStageDescription);
}

bool ShopBuildingItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StageIds);
  dst.Add(_startStageId);
  if (!dst.Add(ReRollDescription)) return false;
  AddNullable(dst, TopPanelCurrencyLeft);
  AddNullable(dst, TopPanelCurrencyRight);
  return DefaultBuildingItemDescription::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal

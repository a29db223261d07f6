/*
 * Turns the craft building and its order requests into wire fields and text, and ties the building
 * to its static description. The wire carries plain ids, so the description pointers can be relied
 * on only after OnUpdate has run for the current stage id. Field order in each Serialize is the
 * message layout. The building handles its own fields first and the block of its base class last.
 */
#include "meta/models/CraftModels.h"

#include "meta/buildings/CraftDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/models/ModelText.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::Meta::Common {

using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;
using Shared::ArvMeta::ModelText;

std::string CraftBuildingClientItem::ToString() const {
  // A missing CraftedDrop and a present one without DropItems both become a null pointer, so
  // neither holder is dereferenced while empty.
  const CommonData::Yal::RecordList<CommonData::Yal::DropItem>* drop =
      CraftedDrop && CraftedDrop->DropItems ? &*CraftedDrop->DropItems : nullptr;
  return BuildingItem::ToString() + ", StageId: " + std::to_string(mStageId) +
         ", CraftCompleted: " + ModelText::Bool(CraftCompleted) + ", CraftCompleteTime: " + ModelText::OrEmpty(CraftCompleteTime) +
         ", CraftingHeroItemId: " + ModelText::IdOrEmpty(CraftingHeroItemId) +
         ", CraftingOrderDescId: " + ModelText::OrEmpty(CraftingOrderDescId) +
         ", CraftedDrop: " + CommonData::Yal::DropItemExtensions::AsString(drop) +
         ", CanReplaceCraftedDrop: " + ModelText::Bool(CanReplaceCraftedDrop) +
         ", CanSpeedupCraftingOrder: " + ModelText::Bool(CanSpeedupCraftingOrder);
}

uint8_t CraftBuildingClientItem::ItemDescType() const { return CommonData::ItemType::CraftBuildingId; }

bool CraftBuildingClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mStageId);
  dst.Add(CraftCompleted);
  NullableTypesExtensions::AddNullable(dst, CraftCompleteTime);
  IdTypesExtensions::AddIdNullable(dst, CraftingHeroItemId);
  NullableTypesExtensions::AddNullable(dst, CraftingOrderDescId);
  // The result of this nested object is kept and joined only at the end, so a failed drop does not
  // stop the later fields and the base block from being processed.
  const bool ok = dst.Add(CraftedDrop);
  dst.Add(CanReplaceCraftedDrop);
  dst.Add(CanSpeedupCraftingOrder);
  return BuildingItem::Serialize(dst) && ok;
}

void CraftBuildingClientItem::OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) {
  // Resolved ahead of the base update, because a description of the wrong class raises here while
  // the base state and both pointers are still untouched.
  const auto& craft = TypedBuilding<CommonData::Yal::CraftBuildingItemDescription>(itemsDescriptions, "craft building");
  BuildingItem::OnUpdate(itemsDescriptions);
  craftBuildingItemDescription = &craft;
  for (const auto& stage : craft._stages) {
    // Stages are matched by Id, not by position: with mStageId 3 and stages whose Ids are 1 and 3,
    // the second entry is taken. Null entries are skipped.
    if (stage != nullptr && stage->Id == mStageId) {
      currentStage = stage.get();
      return;
    }
  }
}

bool StartCraftOrderRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, BuildingItemId);
  IdTypesExtensions::AddId(dst, HeroItemId);
  dst.Add(OrderDescId);
  return true;
}

bool CompleteCraftOrderRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, BuildingItemId);
  return true;
}

bool ForceCompleteCraftOrderRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, BuildingItemId);
  return dst.Add(Price);
}

bool ForceCompleteCraftOrderRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  // The items come ahead of the result code, which the base class adds. The base call stands left
  // of && so that it runs even when the items failed.
  const bool ok = dst.Add(GivenItems);
  return Shared::ArvMeta::Response<ResultCode>::Serialize(dst) && ok;
}

bool CancelCraftOrderRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, BuildingItemId);
  return true;
}

}  // namespace Shared::Meta::Common

/*
 * Passes the shop building and its two requests through a binary serializer, and links a received
 * shop to its design records in OnUpdate. The order of the Add calls is the wire layout, so both
 * ends must agree on it.
 */
#include "meta/models/ShopModels.h"

#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::Meta::Common::Shop {

using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;

bool ShopBuildingSlotClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(SlotDescId);
  dst.Add(SlotItemId);
  // Kept in a local so RemainingCount is still added after a failed DropItems.
  const bool ok = dst.Add(DropItems);
  dst.Add(RemainingCount);
  return ok;
}

uint8_t ShopBuildingClient::ItemDescType() const { return CommonData::ItemType::ShopBuildingId; }

bool ShopBuildingClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mStageId);
  NullableTypesExtensions::AddNullable(dst, NextRerollTime);
  dst.Add(RerollCount);
  bool ok = dst.Add(Slots);
  ok = dst.Add(ReRollPrice) && ok;
  return BuildingItem::Serialize(dst) && ok;
}

void ShopBuildingClient::OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) {
  const auto& shop = TypedBuilding<CommonData::Yal::ShopBuildingItemDescription>(itemsDescriptions, "shop");
  BuildingItem::OnUpdate(itemsDescriptions);
  ShopBuildingItemDescription = &shop;
  // Entries can be null for stage ids without a record. With stages {null, 2}, mStageId 2 picks
  // the second entry, while mStageId 1 matches nothing and the earlier pointer stays.
  for (const CommonData::Yal::ShopBuildingStageDescription* stage : shop.TypedStages()) {
    if (stage != nullptr && stage->Id == mStageId) {
      CurrentStageDescription = stage;
      return;
    }
  }
}

bool PurchaseItemInShopRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ShopBuildingItemId);
  dst.Add(SlotDescId);
  dst.Add(SlotItemDescId);
  return true;
}

bool ForceRerollShopSlotsRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ShopBuildingItemId);
  return dst.Add(Price);
}

}  // namespace Shared::Meta::Common::Shop

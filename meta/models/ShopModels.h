#pragma once

// The player's shop building as the server sends it: its stage, the offers
// in its slots, the next automatic reroll, the rerolls made and the price
// of the next forced one; and the requests that buy a slot's offer and
// force a reroll.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/models/BuildingModels.h"

namespace Shared::CommonData::Yal {
class ShopBuildingItemDescription;
class ShopBuildingStageDescription;
}  // namespace Shared::CommonData::Yal

namespace Shared::Meta::Common::Shop {

using Shared::ArvMeta::Items::ItemID;

// One slot's current offer.
class ShopBuildingSlotClient final : public Serializer::IDataStruct {
 public:
  int16_t SlotDescId = 0;
  // The candidate drawn for the slot.
  int16_t SlotItemId = 0;
  std::unique_ptr<CommonData::Yal::GeneratedDropItems> DropItems;
  int32_t RemainingCount = 0;

  bool SoldOut() const { return RemainingCount < 1; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ShopBuildingClient final : public Shared::ArvMeta::Items::BuildingItem, public CommonData::Yal::IWithStage {
 public:
  ShopBuildingClient() = default;

  std::optional<int32_t> NextRerollTime;
  int32_t RerollCount = 0;
  std::vector<std::unique_ptr<ShopBuildingSlotClient>> Slots;
  std::unique_ptr<CommonData::Yal::Price> ReRollPrice;

  const CommonData::Yal::ShopBuildingItemDescription* ShopBuildingItemDescription = nullptr;
  // Kept when an update names a stage the description lacks.
  const CommonData::Yal::ShopBuildingStageDescription* CurrentStageDescription = nullptr;

  int16_t StageId() const override { return mStageId; }
  void SetStageId(int16_t v) { mStageId = v; }

  uint8_t ItemDescType() const override;
  // StageId, NextRerollTime, RerollCount, Slots, ReRollPrice, then the
  // building block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // A description of another class raises ItemUpdateException before
  // anything changes.
  void OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) override;

 private:
  int16_t mStageId = 0;
};

class PurchaseItemInShopRequest final : public Serializer::IDataStruct {
 public:
  PurchaseItemInShopRequest() = default;
  PurchaseItemInShopRequest(ItemID shopBuildingItemId, int16_t slotDescId, int16_t slotItemDescId)
      : ShopBuildingItemId(shopBuildingItemId), SlotDescId(slotDescId), SlotItemDescId(slotItemDescId) {}
  ItemID ShopBuildingItemId;
  int16_t SlotDescId = 0;
  int16_t SlotItemDescId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ForceRerollShopSlotsRequest final : public Serializer::IDataStruct {
 public:
  ForceRerollShopSlotsRequest() = default;
  ForceRerollShopSlotsRequest(ItemID shopBuildingItemId, std::unique_ptr<CommonData::Yal::Price> price)
      : ShopBuildingItemId(shopBuildingItemId), Price(std::move(price)) {}
  ItemID ShopBuildingItemId;
  // The reroll price the client showed.
  std::unique_ptr<CommonData::Yal::Price> Price;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common::Shop

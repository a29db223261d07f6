#pragma once

// The player's craft building as the server sends it: the one order it can
// run at a time (which order, which hero, when it ends, whether it is done
// and what it produced) and whether a rewarded video may speed it up or
// draw its drop again; and the requests that start, cancel, complete and
// force-complete the order.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/models/BuildingModels.h"

namespace Shared::CommonData::Yal {
class CraftBuildingItemDescription;
class CraftBuildingItemStageDescription;
}  // namespace Shared::CommonData::Yal

namespace Shared::Meta::Common {

using Shared::ArvMeta::Items::ItemID;

class CraftBuildingClientItem final : public Shared::ArvMeta::Items::BuildingItem, public CommonData::Yal::IWithStage {
 public:
  CraftBuildingClientItem() = default;

  // The running order is finished and waits to be collected.
  bool CraftCompleted = false;
  // Absent when no order runs.
  std::optional<int32_t> CraftCompleteTime;
  std::optional<ItemID> CraftingHeroItemId;
  std::optional<int16_t> CraftingOrderDescId;
  std::unique_ptr<CommonData::Yal::GeneratedDropItems> CraftedDrop;
  bool CanReplaceCraftedDrop = false;
  bool CanSpeedupCraftingOrder = false;

  const CommonData::Yal::CraftBuildingItemDescription* craftBuildingItemDescription = nullptr;
  // Kept when an update names a stage the description lacks.
  const CommonData::Yal::CraftBuildingItemStageDescription* currentStage = nullptr;

  int16_t StageId() const override { return mStageId; }
  void SetStageId(int16_t v) { mStageId = v; }

  // "{0}, StageId: {1}, CraftCompleted: {2}, CraftCompleteTime: {3},
  // CraftingHeroItemId: {4}, CraftingOrderDescId: {5}, CraftedDrop: {6},
  // CanReplaceCraftedDrop: {7}, CanSpeedupCraftingOrder: {8}"
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // A description of another class raises ItemUpdateException before
  // anything changes.
  void OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) override;

 private:
  int16_t mStageId = 0;
};

class StartCraftOrderRequest final : public Serializer::IDataStruct {
 public:
  StartCraftOrderRequest() = default;
  StartCraftOrderRequest(ItemID buildingItemId, ItemID heroItemId, int16_t orderDescId)
      : BuildingItemId(buildingItemId), HeroItemId(heroItemId), OrderDescId(orderDescId) {}
  ItemID BuildingItemId;
  ItemID HeroItemId;
  int16_t OrderDescId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CompleteCraftOrderRequest final : public Serializer::IDataStruct {
 public:
  CompleteCraftOrderRequest() = default;
  explicit CompleteCraftOrderRequest(ItemID buildingItemId) : BuildingItemId(buildingItemId) {}
  ItemID BuildingItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ForceCompleteCraftOrderRequest final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : uint8_t { Ok = 0, AlreadyExecuted = 1 };
  class Response;
  ForceCompleteCraftOrderRequest() = default;
  ForceCompleteCraftOrderRequest(ItemID buildingItemId, CommonData::Yal::ValuePrice price)
      : BuildingItemId(buildingItemId), Price(std::move(price)) {}
  ItemID BuildingItemId;
  // The force-complete price the client showed.
  CommonData::Yal::ValuePrice Price;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ForceCompleteCraftOrderRequest::Response final
    : public Shared::ArvMeta::Response<ForceCompleteCraftOrderRequest::ResultCode> {
 public:
  std::vector<Shared::ArvMeta::ItemIdWithCount> GivenItems;
  // The given items, then the result code.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CancelCraftOrderRequest final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : uint8_t { Ok = 0, AlreadyExecuted = 1 };
  class Response;
  CancelCraftOrderRequest() = default;
  explicit CancelCraftOrderRequest(ItemID buildingItemId) : BuildingItemId(buildingItemId) {}
  ItemID BuildingItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CancelCraftOrderRequest::Response final : public Shared::ArvMeta::Response<CancelCraftOrderRequest::ResultCode> {};

}  // namespace Shared::Meta::Common

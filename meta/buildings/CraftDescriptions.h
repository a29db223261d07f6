#pragma once

// The craft building: craft orders turned into items while a hero works on
// them. Its grade steps name shared order lists by id; post-processing links
// the lists into the steps.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/Prices.h"

namespace Shared::CommonData::Yal {

// How the screens show an order, and the equipment type it makes (type id
// 444).
class CraftOrderTypeDescription final : public DescriptionBase {
 public:
  CraftOrderTypeDescription() = default;
  uint32_t BorderColor = 0;
  uint32_t BackColor = 0;
  std::string Icon;
  int16_t EquipmentTypeDescId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// One craft order (type id 445).
class CraftOrderDescription final : public DescriptionBase {
 public:
  CraftOrderDescription() = default;
  int16_t CraftOrderTypeDescId = 0;
  int32_t TimeMinutes = 0;
  // What starting the order costs, and what it produces.
  std::unique_ptr<Yal::Price> Price;
  std::unique_ptr<Yal::ConditionalDropItems> ConditionalDropItems;
  // The item levels shown as possible results.
  int16_t FakeMinDropItemLevel = 0;
  int16_t FakeMaxDropItemLevel = 0;

  SystemTimeSpan Time() const { return MinutesSpan(TimeMinutes); }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A shared list of orders of the database's order list table (type id 546).
class CraftBuildingOrders final : public DescriptionBase {
 public:
  CraftBuildingOrders() = default;
  RecordList<CraftOrderDescription> Orders;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A grade step of the craft building (type id 448).
class CraftBuildingItemLevel final : public BuildingItemLevel {
 public:
  CraftBuildingItemLevel() = default;
  // The order list of this grade; absent when it offers none.
  std::optional<int16_t> OrderId;
  // Linked at post-processing (the list's, shared); null for none.
  const RecordList<CraftOrderDescription>* Orders = nullptr;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A stage of the craft building (type id 446): a plain stage.
class CraftBuildingItemStageDescription final : public StageDescription {
 public:
  CraftBuildingItemStageDescription() = default;
};

// The craft building (type id 447, kind CraftBuilding).
class CraftBuildingItemDescription final : public BuildingItemDescription, public IWithStages {
 public:
  CraftBuildingItemDescription() = default;

  RecordList<CraftBuildingItemLevel> CraftBuildingGrades;
  // Written in full, not as ids.
  RecordList<CraftBuildingItemStageDescription> _stages;
  int16_t _startStageId = 0;

  PtrListView<ItemLevel> Grades() const override { return CraftBuildingGrades; }
  PtrListView<BuildingItemLevel> BuildingGrades() const override { return CraftBuildingGrades; }
  int16_t StartStageId() const override { return _startStageId; }
  PtrListView<StageDescription> Stages() const override { return _stages; }

  ItemType ItemDescType2() const override { return ItemType::CraftBuilding; }
  // Links each step's order list; an id the table lacks leaves no orders.
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
  // Grades, Stages, StartStageId, then the building block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::CommonData::Yal

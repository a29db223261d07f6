#pragma once

// The shop building: slots whose offers are drawn from weighted candidates
// and rerolled on a period or for a price; and the reroll price list that
// the hero-task, daily missions and arena buildings share.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/Prices.h"

namespace Shared::CommonData::Yal {

// The prices of forced rerolls (type id 521).
class ReRollDescription final : public Serializer::IDataStruct {
 public:
  // The price from MinReRollCount rerolls made on (type id 522).
  class ReRollTryDescription final : public Serializer::IDataStruct {
   public:
    std::unique_ptr<Yal::Price> Price;
    int32_t MinReRollCount = 0;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  RecordList<ReRollTryDescription> ReRollTries;
  bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(ReRollTries); }
};

// A stage of the shop (type id 507).
class ShopBuildingStageDescription final : public StageDescription {
 public:
  // One slot of the shop (type id 508).
  class SlotDescription final : public DescriptionBase {
   public:
    // One candidate offer (type id 542).
    class SlotItemDescription final : public DescriptionBase {
     public:
      SlotItemDescription() = default;
      int32_t Weight = 0;
      std::unique_ptr<Yal::DropItems> DropItems;
      std::unique_ptr<Yal::Price> Price;
      // Purchases before the slot is sold out.
      int32_t Count = 0;
      bool Serialize(Serializer::IBinarySerializer& dst) override;
    };

    SlotDescription() = default;
    RecordList<SlotItemDescription> Items;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  ShopBuildingStageDescription() = default;

  // Minutes between two automatic rerolls.
  int32_t GenerateMinutes = 0;
  RecordList<SlotDescription> Slots;

  SystemTimeSpan ReRollPeriod() const { return MinutesSpan(GenerateMinutes); }
  // GenerateMinutes, Slots, then the stage block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The shop building (type id 506, kind ShopBuilding).
class ShopBuildingItemDescription final : public DefaultBuildingItemDescription, public IWithStages {
 public:
  ShopBuildingItemDescription() = default;

  std::vector<int16_t> StageIds;
  int16_t _startStageId = 0;
  std::unique_ptr<Yal::ReRollDescription> ReRollDescription;
  // Currencies shown on the left and right of the top panel.
  std::optional<int16_t> TopPanelCurrencyLeft;
  std::optional<int16_t> TopPanelCurrencyRight;

  // Resolved at post-processing; absent for no stage ids, holes for ids the
  // table lacks.
  std::optional<std::vector<const ShopBuildingStageDescription*>> _stages;

  int16_t StartStageId() const override { return _startStageId; }
  PtrListView<StageDescription> Stages() const override { return _stages; }
  PtrListView<ShopBuildingStageDescription> TypedStages() const { return _stages; }

  ItemType ItemDescType2() const override { return ItemType::ShopBuilding; }
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
  // StageIds, StartStageId, ReRollDescription, the two top panel currencies,
  // then the default building block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::CommonData::Yal

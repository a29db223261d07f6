#pragma once

// Containers (opened for a drop: static, by conditions, or stepped through
// cooldowns), the containers building with its stages, and its packs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/Requirements.h"

namespace Shared::CommonData::Yal {

// The base of every container kind.
class BaseContainerItemDescription : public ItemBaseDescription {
 public:
  // What opening the container gives.
  std::unique_ptr<Yal::DropItems> DropItems;

  // 0 for every container kind.
  virtual int32_t MaxCount() const { return 0; }
  // DropItems, then the item base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  BaseContainerItemDescription() = default;
  // The name is not stored.
  BaseContainerItemDescription(const std::string& /*name*/, std::unique_ptr<Yal::DropItems> dropItems)
      : DropItems(std::move(dropItems)) {}
};

// A container with one fixed drop (type id 412, kind StaticContainer).
class StaticContainerItemDescription final : public BaseContainerItemDescription {
 public:
  StaticContainerItemDescription() = default;
  StaticContainerItemDescription(int16_t id, std::unique_ptr<Yal::DropItems> dropItems)
      : BaseContainerItemDescription(std::string(), std::move(dropItems)) {
    Id = id;
  }
  ItemType ItemDescType2() const override { return ItemType::StaticContainer; }
};

// A drop that applies when its requirements hold (type id 476).
class ContainerCondition final : public Serializer::IDataStruct {
 public:
  RecordList<Requirement> Requirements;
  std::unique_ptr<Yal::DropItems> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A container whose drop depends on the requirements the player meets (type
// id 475, kind ConditionContainer).
class ConditionContainerItemDescription final : public BaseContainerItemDescription {
 public:
  ConditionContainerItemDescription() = default;
  RecordList<ContainerCondition> Conditions;
  // The client may preview which drop applies.
  bool ShowContent = false;

  ItemType ItemDescType2() const override { return ItemType::ConditionContainer; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A container stepped through cooldowns before it opens (type id 531, kind
// SteppedContainer).
class SteppedContainerItemDescription final : public BaseContainerItemDescription {
 public:
  // Type id 532.
  class StepDescription final : public Serializer::IDataStruct {
   public:
    // Minutes before the next step.
    int32_t CooldownMinutes = 0;
    std::unique_ptr<Yal::DropItems> DropItems;
    SystemTimeSpan CooldownTime() const { return MinutesSpan(CooldownMinutes); }
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  SteppedContainerItemDescription() = default;
  int32_t CooldownMinutes = 0;
  RecordList<StepDescription> Steps;
  // Item description ids shown as possible contents.
  std::vector<int16_t> FakeDropItems;

  SystemTimeSpan CooldownTime() const { return MinutesSpan(CooldownMinutes); }
  int32_t StepsCount() const { return int32_t(Steps.size()); }

  ItemType ItemDescType2() const override { return ItemType::SteppedContainer; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A container pack of the containers building (type id 473).
class ContainersPackDescription final : public DescriptionBase {
 public:
  ContainersPackDescription() = default;
  ContainersPackDescription(int32_t freeItemInterval, std::optional<int16_t> freeItemId,
                            std::optional<int16_t> oneStoreItem, std::optional<int16_t> manyStoreItem,
                            std::vector<int16_t> groupedContainers)
      : mFreeItemInterval(freeItemInterval),
        mFreeItemId(freeItemId),
        mOneStoreItem(oneStoreItem),
        mManyStoreItem(manyStoreItem),
        mGroupedContainers(std::move(groupedContainers)) {}

  std::string _name;
  std::string _icon;
  bool mShowDescription = false;
  // A free container is ready as soon as the pack is available.
  bool mFreeItemAvailableOnStart = false;
  // Carried for the server, which applies it.
  int32_t mFreeItemInterval = 0;
  std::optional<int16_t> mFreeItemId;
  // The store items that sell one container of the pack, and many.
  std::optional<int16_t> mOneStoreItem;
  std::optional<int16_t> mManyStoreItem;
  // Containers that belong to the pack.
  std::vector<int16_t> mGroupedContainers;
  std::vector<int16_t> mFakeDropItems;
  // Carried for the server, which applies it.
  uint8_t mMultiplyDropPercents = 0;
  // On the wire only under ShowDescription.
  std::string _description;

  const std::string& Name() const { return _name; }
  const std::string& Icon() const { return _icon; }
  bool ShowDescription() const { return mShowDescription; }
  // The text only when ShowDescription is set.
  std::optional<std::string> Description() const {
    if (!mShowDescription) return std::nullopt;
    return _description;
  }
  bool FreeItemAvailableOnStart() const { return mFreeItemAvailableOnStart; }
  int32_t FreeItemInterval() const { return mFreeItemInterval; }
  std::optional<int16_t> FreeItemId() const { return mFreeItemId; }
  std::optional<int16_t> OneStoreItem() const { return mOneStoreItem; }
  std::optional<int16_t> ManyStoreItem() const { return mManyStoreItem; }
  const std::vector<int16_t>& GroupedContainers() const { return mGroupedContainers; }
  const std::vector<int16_t>& FakeDropItems() const { return mFakeDropItems; }
  uint8_t MultiplyDropPercents() const { return mMultiplyDropPercents; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A stage of the containers building (type id 539).
class ContainersBuildingItemStageDescription final : public StageDescription {
 public:
  ContainersBuildingItemStageDescription() = default;
  // The packs offered at this stage.
  RecordList<ContainersPackDescription> ContainerPacks;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The containers building (type id 474, kind ContainersBuilding).
class ContainersBuildingItemDescription final : public DefaultBuildingItemDescription, public IWithStages {
 public:
  // Pack ids the client's rules single out.
  static constexpr int32_t FREE_BOX_INDEX = 0;
  static constexpr int32_t PREMIUM_BOX_INDEX = 1;
  static constexpr int32_t FREE_BOOSTER_PACK = 2;

  ContainersBuildingItemDescription() = default;

  int16_t _startStageId = 0;
  std::vector<int16_t> StageIds;
  // Resolved at post-processing; absent for no stage ids, holes for ids the
  // table lacks.
  std::optional<std::vector<const ContainersBuildingItemStageDescription*>> _stages;

  int16_t StartStageId() const override { return _startStageId; }
  PtrListView<StageDescription> Stages() const override { return _stages; }
  PtrListView<ContainersBuildingItemStageDescription> TypedStages() const { return _stages; }

  ItemType ItemDescType2() const override { return ItemType::ContainersBuilding; }
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
  // StartStageId, then StageIds (the reverse of the shop), then the default
  // building block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::CommonData::Yal

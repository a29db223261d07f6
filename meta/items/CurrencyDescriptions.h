#pragma once

// Currencies with their storage stages, compound currencies, the player
// account, the ship and the red diamond token.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "meta/database/Items.h"
#include "meta/items/ItemLevels.h"

namespace Shared::CommonData::Yal {

// A storage stage of a currency (type id 595): the most a player can hold.
class CurrencyStageDescription final : public StageDescription {
 public:
  CurrencyStageDescription() = default;
  int32_t MaxCount = 0;
  // MaxCount, then the stage block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A currency (type id 407, kind Currency).
class CurrencyItemDescription : public ItemBaseDescription, public IWithStages {
 public:
  CurrencyItemDescription() = default;

  // Where the buy button of the currency panel leads.
  RecordList<WhereToFindItem> BuyButtonLogic;
  // Keys into the currency stages, in stage order.
  std::vector<int16_t> StageIds;
  int16_t mStartStageId = 0;
  // Not on the wire: the stages of StageIds, resolved after loading; absent
  // without stage ids, a hole where a stage does not exist.
  std::optional<std::vector<const CurrencyStageDescription*>> ResolvedStages;

  ItemType ItemDescType2() const override { return ItemType::Currency; }
  int16_t StartStageId() const override { return mStartStageId; }
  PtrListView<StageDescription> Stages() const override { return PtrListView<StageDescription>(ResolvedStages); }
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
  // BuyButtonLogic, StageIds, StartStageId, then the item base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A currency that stands for several descriptions (type id 403).
class CompoundItemDescription final : public CurrencyItemDescription {
 public:
  CompoundItemDescription() = default;
  std::vector<int16_t> ItemDescIds;
  ItemType ItemDescType2() const override { return ItemType::Compound; }
  // ItemDescIds, then the currency block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The player account (type id 402): its level table and the tutorial
// reminder settings the server reads.
class AccountItemDescription final : public ItemBaseDescription, public IWithLevels {
 public:
  AccountItemDescription() = default;
  bool mAutoLevelUp = false;
  RecordList<ItemLevel> mLevels;
  int16_t TutorialNotificationMaxLevel = 0;
  int16_t TutorialNotificationTimeMinutes = 0;

  ItemType ItemDescType2() const override { return ItemType::Account; }
  bool AutoLevelUp() const override { return mAutoLevelUp; }
  PtrListView<ItemLevel> Levels() const override { return PtrListView<ItemLevel>(mLevels); }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A building seat of the ship (type id 487).
class ShipSlotDescription final : public Serializer::IDataStruct {
 public:
  int16_t buildingDescriptionId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The ship (type id 486).
class ShipItemDescription final : public ItemBaseDescription {
 public:
  ShipItemDescription() = default;
  std::string Asset;
  RecordList<ShipSlotDescription> slots;
  float order = 0;
  ItemType ItemDescType2() const override { return ItemType::Ship; }
  // Asset, slots, order, then the item base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

namespace RedDiamond {

// The token's display texts (type id 579).
class RedDiamondVisualDescription final : public Serializer::IDataStruct {
 public:
  bool ShowTextLine1 = false;
  std::string TextLine1;
  bool ShowTextLine2 = false;
  std::string TextLine2;
  bool ShowTextLine3 = false;
  std::string TextLine3;
  bool ShowTextLine4 = false;
  std::string TextLine4;
  // The game event the token points to.
  int16_t TargetEvent = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A time-limited token (type id 554).
class RedDiamondItemDescription final : public ItemBaseDescription {
 public:
  using RedDiamondVisualDescription = RedDiamond::RedDiamondVisualDescription;
  RedDiamondItemDescription() = default;
  int32_t ExpireTimeMinutes = 0;
  // Conditions that end it early.
  RecordList<AccumulatorRequirement> ExpireRequirements;
  std::unique_ptr<RedDiamondVisualDescription> Visual;

  SystemTimeSpan ExpireTime() const { return MinutesSpan(ExpireTimeMinutes); }
  ItemType ItemDescType2() const override { return ItemType::RedDiamond; }
  // ExpireTimeMinutes, ExpireRequirements, Visual, then the item base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace RedDiamond

using RedDiamond::RedDiamondItemDescription;

}  // namespace Shared::CommonData::Yal

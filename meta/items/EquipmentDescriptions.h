#pragma once

// The gear a hero wears: equipment with its level and grade tables,
// weapons, weapon shards, and the equipment types and rarities.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "meta/items/HeroDescriptions.h"

namespace Shared::CommonData::Yal {

// A level or grade step of equipment (type id 431): what breaking the item
// down at this step gives comes first.
class EquipmentItemLevel final : public ItemLevel {
 public:
  EquipmentItemLevel() = default;
  std::unique_ptr<Yal::DropItems> DeconstructDropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Equipment (type id 442, kind Equipment). The item base block comes first.
class EquipmentItemDescription : public ItemBaseDescription, public IWithLevels, public IWithGrades {
 public:
  // A display-only statistic (type id 533).
  class FakeRpgParameter final : public Serializer::IDataStruct {
   public:
    // A localization key.
    std::string Name;
    float Value = 0;
    std::optional<int16_t> BaseRpgParameter;
    bool ShowAsSeconds = false;
    bool InverseComparison = false;
    // Value x mainValue / 150 over attack damage (3), else Value.
    float ShownValue(float mainValue) const;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  EquipmentItemDescription() = default;

  int16_t HeroClassDescId = 0;
  int16_t EquipmentTypeDescId = 0;
  int16_t EquipmentRarityDescId = 0;
  RecordList<EquipmentItemLevel> mLevels;
  bool mAutoLevelUp = false;
  RecordList<EquipmentItemLevel> mGrades;
  int16_t mStartGrade = 0;
  float Order = 0;
  int16_t MainRpgParameterDescriptionId = 0;
  RecordList<FakeRpgParameter> FakeRpgParameters;
  int16_t LevelsRpgParamTableDescId = 0;
  // Key into the rune slot sets; absent for gear without rune slots.
  std::optional<int16_t> RuneSlots;

  ItemType ItemDescType2() const override { return ItemType::Equipment; }
  bool AutoLevelUp() const override { return mAutoLevelUp; }
  PtrListView<ItemLevel> Levels() const override { return PtrListView<ItemLevel>(mLevels); }
  int16_t StartGrade() const override { return ClampStartGrade(mStartGrade); }
  PtrListView<ItemLevel> Grades() const override { return PtrListView<ItemLevel>(mGrades); }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A weapon (type id 410): the equipment wire, then its own fields.
class WeaponItemDescription final : public EquipmentItemDescription {
 public:
  WeaponItemDescription() = default;
  std::string Screenshot;
  // The ability the weapon gives.
  std::unique_ptr<Battle::Common::AbilitySlotData> MainAbility;
  std::string WeaponAsset;
  std::string WeaponPreviewAsset;
  ItemType ItemDescType2() const override { return ItemType::Weapon; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The shards of a weapon (type id 411).
class WeaponShardItemDescription final : public ShardItemDescription {
 public:
  WeaponShardItemDescription() = default;
  int16_t WeaponItemDescId = 0;
  ItemType ItemDescType2() const override { return ItemType::WeaponShard; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// An equipment type, the body slot (type id 443): the base block first.
class EquipmentTypeDescription final : public DescriptionBase {
 public:
  EquipmentTypeDescription() = default;
  std::string Name;
  std::string Icon;
  float Order = 0;
  // "[[{0}] EquipmentTypeDescription Name={1} Icon={2} Order={3}]"
  std::string ToString() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// An equipment rarity (type id 420), also the rarity scale of rune grades.
class EquipmentRarityDescription final : public DescriptionBase {
 public:
  EquipmentRarityDescription() = default;
  uint8_t StarsCount = 0;
  std::string Name;
  uint32_t Color = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::CommonData::Yal

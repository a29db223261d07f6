#pragma once

// The design records of heroes: the hero item with its level and grade
// tables, classes and rarities, skins and their rarities, shards, and the
// requirements of a story-missions hero slot.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "meta/database/Items.h"
#include "meta/items/ItemLevels.h"

namespace Shared::CommonData::Yal {

// A grade start stored below 2 reads as 1.
inline int16_t ClampStartGrade(int16_t stored) { return stored >= 2 ? stored : int16_t(1); }

// A hero (type id 401, kind Hero).
class HeroItemDescription final : public ItemBaseDescription, public IWithLevels, public IWithGrades {
 public:
  HeroItemDescription() = default;

  // The hero's battle unit description.
  int16_t HeroDescId = 0;
  int16_t HeroRarityDescId = 0;
  std::vector<int16_t> HeroClassDescIds;
  RecordList<ItemLevel> mGrades;
  bool mAutoLevelUp = false;
  RecordList<ItemLevel> mLevels;
  // As stored; StartGrade() clamps it.
  int16_t mStartGrade = 0;
  int16_t DefaultWeaponItemDescriptionId = 0;
  float Order = 0;
  int16_t LevelsRpgParamTableDescId = 0;
  int16_t GradesRpgParamTableDescId = 0;
  std::vector<int16_t> HeroesSkinsDescIds;

  ItemType ItemDescType2() const override { return ItemType::Hero; }
  bool AutoLevelUp() const override { return mAutoLevelUp; }
  PtrListView<ItemLevel> Levels() const override { return PtrListView<ItemLevel>(mLevels); }
  int16_t StartGrade() const override { return ClampStartGrade(mStartGrade); }
  PtrListView<ItemLevel> Grades() const override { return PtrListView<ItemLevel>(mGrades); }

  // The active rune indices of a hero of that grade: 0 .. n-1 with
  // n = targetGrade - max(stored start grade, 1); none when n < 1. At most
  // 255 entries (a byte list).
  std::optional<std::vector<uint8_t>> GetRunesData(int32_t targetGrade) const;

  std::string ToString() const override;
  // HeroDescId, HeroRarityDescId, HeroClassDescIds, Grades, AutoLevelUp,
  // Levels, StartGrade, DefaultWeaponItemDescriptionId, Order,
  // HeroesSkinsDescIds, LevelsRpgParamTableDescId, GradesRpgParamTableDescId,
  // then the item base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A hero class (type id 418): the base block comes first.
class HeroClassDescription final : public DescriptionBase {
 public:
  HeroClassDescription() = default;
  std::string Name;
  std::string Description;
  std::string Icon;
  uint32_t Color = 0;
  // "[[{0}] HeroClassDescription: name={1}, icon={2}]"
  std::string ToString() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A hero rarity (type id 417).
class HeroRarityDescription final : public DescriptionBase {
 public:
  HeroRarityDescription() = default;
  uint8_t StarsCount = 0;
  std::string Name;
  uint32_t Color = 0;
  // StarsCount, Name, Color, then the description base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A hero skin rarity (type id 591).
class HeroSkinRarityDescription final : public DescriptionBase {
 public:
  HeroSkinRarityDescription() = default;
  std::string Name;
  uint32_t Color = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A hero skin (type id 590).
class HeroSkinItemDescription final : public ItemBaseDescription {
 public:
  HeroSkinItemDescription() = default;
  int16_t UnitSkinId = 0;
  int16_t RarityDescId = 0;
  // The shard currency that may appear in the skin's price.
  std::optional<int16_t> ShardItemDescId;
  // The store item whose price buys the skin.
  int16_t StoreItemId = 0;
  RecordList<RpgParam> RpgParamsChange;

  // The RpgParamsChange value of a statistic; 0 without an entry.
  float GetRpgParamChange(int16_t rpgParamDescId) const;

  ItemType ItemDescType2() const override { return ItemType::HeroSkin; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The base of hero and weapon shards.
class ShardItemDescription : public ItemBaseDescription {
 public:
  virtual int32_t MaxCount() const { return 0; }

 protected:
  ShardItemDescription() = default;
};

// The shards of a hero (type id 416).
class HeroShardItemDescription final : public ShardItemDescription {
 public:
  HeroShardItemDescription() = default;
  int16_t HeroItemDescId = 0;
  // Kept, never read by the client.
  std::unique_ptr<Yal::DropItems> OverloadDrop;
  ItemType ItemDescType2() const override { return ItemType::HeroShard; }
  // HeroItemDescId, OverloadDrop, then the item base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

namespace StoryMissions {

// What the player must meet before a story-missions hero slot opens (type
// id 687).
class HeroStorySlotDescription final : public Serializer::IDataStruct {
 public:
  RecordList<Requirement> Requirements;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace StoryMissions

using StoryMissions::HeroStorySlotDescription;

}  // namespace Shared::CommonData::Yal

#pragma once

// Runes: their grades with fuse odds and prices, level lists, perks that turn
// into battle abilities, and the rune slot sets of equipment.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "meta/database/Items.h"
#include "meta/items/ItemLevels.h"

namespace Shared::CommonData::Yal {

// One grade of a rune (type id 639).
class RuneGradeDescription final : public ItemLevel {
 public:
  RuneGradeDescription() = default;
  int16_t RarityRpgParamTableDescId = 0;
  // Key into the rune level lists.
  int16_t Levels = 0;
  int32_t SuccessFuseWeight = 0;
  int32_t FailFuseWeight = 0;
  int32_t FailFuseExperienceTake = 0;
  std::unique_ptr<Yal::Price> ExtractPrice;
  std::unique_ptr<Yal::Price> FusePrice;
  std::string Icon;
  std::string SmallIcon;
  std::string MicroIcon;
  // RarityRpgParamTableDescId, Levels, the two weights, ExtractPrice,
  // FusePrice, FailFuseExperienceTake, the icons, then the step block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A rune (type id 611, kind Rune).
class RuneDescription final : public ItemBaseDescription {
 public:
  RuneDescription() = default;
  RecordList<RuneGradeDescription> grades;
  int16_t StartGrade = 0;
  int16_t perkId = 0;
  int16_t MainRpgParameter = 0;
  float Order = 0;

  // Entry g of grades; null outside.
  const RuneGradeDescription* GetGrade(int32_t grade) const {
    return grade >= 0 && size_t(grade) < grades.size() ? grades[size_t(grade)].get() : nullptr;
  }
  // The smaller of grades count - 1 and rarityCount - 1.
  int32_t MaxGrade(int32_t equipmentRarityCount) const {
    const int32_t byGrades = int32_t(grades.size()) - 1;
    const int32_t byRarities = equipmentRarityCount - 1;
    return byGrades < byRarities ? byGrades : byRarities;
  }

  ItemType ItemDescType2() const override { return ItemType::Rune; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The level list of a rune grade (type id 637).
class RuneLevelsDescription final : public DescriptionBase {
 public:
  // One level (type id 638).
  class RuneLevelDescription final : public ItemLevel {
   public:
    RuneLevelDescription() = default;
    // Experience needed to reach this level from the one below.
    int32_t LevelUpExperiencePrice = 0;
    // Experience a rune at this level gives when fed to another.
    int32_t FeedingExperienceCount = 0;
    std::unique_ptr<Yal::Price> FeedingPrice;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  RuneLevelsDescription() = default;
  RecordList<RuneLevelDescription> Levels;

  int32_t MaxLevel() const { return int32_t(Levels.size()) - 1; }
  // Levels gained from `experience` starting at `level`: the next levels'
  // prices are summed while the sum stays within it, capped at the highest
  // level.
  int32_t LevelsFromExperience(int32_t level, int64_t experience) const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A rune perk (type id 613).
class RunePerkDescription final : public DescriptionBase {
 public:
  // The perk at one rune grade (type id 645).
  class RunePerkGrade final : public Serializer::IDataStruct {
   public:
    std::unique_ptr<Battle::Common::AbilitySlotData> Ability;
    std::string SetBonusDescription;
    float SetBonusDescriptionParameter1 = 0;
    float SetBonusDescriptionParameter2 = 0;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  RunePerkDescription() = default;
  std::string Icon;
  std::string MicroIcon;
  std::string Name;
  RecordList<RunePerkGrade> Grades;
  int32_t ActivateCount = 0;
  int32_t ActivatePriority = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The rune slots of equipment (type id 640).
class RuneSlotsSetDescription final : public DescriptionBase {
 public:
  // One slot (type id 641) and its weighted perk rolls (type id 642).
  class RuneSlot final : public Serializer::IDataStruct {
   public:
    class RuneSlotRollVariant final : public Serializer::IDataStruct, public IGeneratable {
     public:
      RuneSlotRollVariant() = default;
      RuneSlotRollVariant(int16_t perkId, int32_t weight) : PerkId(perkId), RollWeight(weight) {}
      int16_t PerkId = 0;
      int32_t RollWeight = 0;
      int32_t Weight() const override { return RollWeight; }
      bool Serialize(Serializer::IBinarySerializer& dst) override;
    };
    RecordList<RuneSlotRollVariant> Rolls;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  RuneSlotsSetDescription() = default;
  RecordList<RuneSlot> Slots;

  // The perk of slot i given the piece's slot indices (index 0 past them);
  // none for a slot or index outside the lists.
  std::optional<int16_t> SlotPerk(size_t slot, const std::vector<int32_t>* slotIndices) const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A worn rune for the perk rule: its perk and grade.
struct WornRune {
  int16_t PerkId = 0;
  int32_t Grade = 0;
};

// An active perk: the perk, the grade it acts at and its ability.
struct ActivePerk {
  const RunePerkDescription* Perk = nullptr;
  int32_t Grade = 0;
  const Battle::Common::AbilitySlotData* Ability = nullptr;
};

class ItemsDescriptions;
class EquipmentRarityDescription;

class RunesExtensions {
 public:
  // Grades 0 to 5 have the equipment rarities 1 to 6; another grade, or a
  // rarity the database lacks, has none (logged).
  static const EquipmentRarityDescription* GetRarityDescription(const ItemsDescriptions& db, int16_t runeId,
                                                                int32_t grade);
  // The rune's level list at a grade; null outside the grades or for a
  // missing list.
  static const RuneLevelsDescription* GetLevels(const ItemsDescriptions& db, const RuneDescription& rune,
                                                int32_t grade);
  // The first statistic of the display order whose value at the grade's
  // highest level is above 0; 0 (logged) when none is.
  static int16_t GetMainRpgParameterDescriptionId(const ItemsDescriptions& db, const RuneDescription& rune,
                                                  int32_t grade);

  static constexpr size_t MAX_ACTIVE_PERKS = 2;
  // Grouped by perk (first-seen order); a group of at least ActivateCount
  // runes acts at the grade of its ActivateCount-th highest rune; ordered by
  // priority, highest first, ties kept; the first two.
  static std::vector<ActivePerk> GetActivePerks(const std::vector<WornRune>& runes,
                                                const HashDictionary<int16_t, const RunePerkDescription*>& perks);
};

}  // namespace Shared::CommonData::Yal

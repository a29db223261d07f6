#pragma once

// The buildings of the player base: the shared bases with their grade
// tables, the grade step, the buildings that only name their kind, the hero
// building, and the stage resolution of the staged buildings.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/DescriptionBase.h"
#include "core/collections/HashDictionary.h"
#include "meta/database/DatabaseSupport.h"
#include "meta/database/Prices.h"
#include "meta/items/ItemLevels.h"

namespace Shared::CommonData::Yal {

// One step of a building's grade table (type id 413); entry g is grade g.
class BuildingItemLevel : public ItemLevel {
 public:
  BuildingItemLevel() = default;
  BuildingItemLevel(std::unique_ptr<Yal::DropItems> dropItems, SystemTimeSpan time, std::unique_ptr<Yal::Price> price,
                    RecordList<Requirement> requirements, RecordList<ItemLevelUnlock> unlocks, std::string buildingAsset,
                    uint8_t heroSlots)
      : ItemLevel(std::move(dropItems), time, std::move(price), std::move(requirements), std::move(unlocks)),
        BuildingAsset(std::move(buildingAsset)),
        HeroSlots(heroSlots) {}

  // The asset of the building's view at this grade.
  std::string BuildingAsset;
  uint8_t HeroSlots = 0;

  // BuildingAsset, HeroSlots, then the item level block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The base of every building.
class BuildingItemDescription : public ItemBaseDescription, public IWithGrades {
 public:
  // Localization keys of the building's text and of its action button.
  std::string Text;
  int16_t Position = 0;
  // The stored start grade; StartGrade() reads it.
  int16_t mBuildingStartGrade = 0;
  std::string ButtonText;
  bool ShowIdleAnimation = false;

  // Text, Position, StartGrade, ButtonText, ShowIdleAnimation, then the item
  // base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  // The grade a new building starts at: the stored value, but 1 for any
  // value below 2.
  int16_t StartGrade() const override { return mBuildingStartGrade < 2 ? int16_t(1) : mBuildingStartGrade; }
  // The grade table of the concrete class, as plain steps and as building
  // steps.
  PtrListView<ItemLevel> Grades() const override = 0;
  virtual PtrListView<BuildingItemLevel> BuildingGrades() const = 0;

 protected:
  BuildingItemDescription() = default;
  // The name is not stored (names come from the data).
  BuildingItemDescription(const std::string& name, std::string text, int16_t position, int16_t startGrade,
                          std::string buttonText);
};

// A building whose grade table is a plain list of building steps.
class DefaultBuildingItemDescription : public BuildingItemDescription {
 public:
  RecordList<BuildingItemLevel> mBuildingGrades;

  PtrListView<ItemLevel> Grades() const override { return mBuildingGrades; }
  PtrListView<BuildingItemLevel> BuildingGrades() const override { return mBuildingGrades; }

  // The grade table, then the building block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  DefaultBuildingItemDescription() = default;
  DefaultBuildingItemDescription(const std::string& name, std::string text, int16_t position,
                                 RecordList<BuildingItemLevel> grades, int16_t startGrade, std::string buttonText)
      : BuildingItemDescription(name, std::move(text), position, startGrade, std::move(buttonText)),
        mBuildingGrades(std::move(grades)) {}
};

// Type id 453.
class CoreBuilding final : public DefaultBuildingItemDescription {
 public:
  CoreBuilding() = default;
  CoreBuilding(const std::string& name, std::string text, int16_t position, RecordList<BuildingItemLevel> grades,
               int16_t startGrade, std::string buttonText)
      : DefaultBuildingItemDescription(name, std::move(text), position, std::move(grades), startGrade,
                                       std::move(buttonText)) {}
  ItemType ItemDescType2() const override { return ItemType::CoreBuilding; }
};

// Type id 461.
class WeaponBuildingItemDescription final : public DefaultBuildingItemDescription {
 public:
  WeaponBuildingItemDescription() = default;
  WeaponBuildingItemDescription(const std::string& name, std::string text, int16_t position,
                                RecordList<BuildingItemLevel> grades, int16_t startGrade, std::string buttonText)
      : DefaultBuildingItemDescription(name, std::move(text), position, std::move(grades), startGrade,
                                       std::move(buttonText)) {}
  ItemType ItemDescType2() const override { return ItemType::WeaponBuilding; }
};

// Type id 666.
class RunesBuildingItemDescription final : public DefaultBuildingItemDescription {
 public:
  RunesBuildingItemDescription() = default;
  RunesBuildingItemDescription(const std::string& name, std::string text, int16_t position,
                               RecordList<BuildingItemLevel> grades, int16_t startGrade, std::string buttonText)
      : DefaultBuildingItemDescription(name, std::move(text), position, std::move(grades), startGrade,
                                       std::move(buttonText)) {}
  ItemType ItemDescType2() const override { return ItemType::RunesBuilding; }
};

// A grade of the hero building (type id 470): a building step.
class HeroBuildingGradeDescription final : public BuildingItemLevel {
 public:
  using BuildingItemLevel::BuildingItemLevel;
};

// The hero building (type id 460): its slots hold heroes that level up.
class HeroBuildingItemDescription final : public BuildingItemDescription {
 public:
  HeroBuildingItemDescription() = default;
  HeroBuildingItemDescription(const std::string& name, std::string text, int16_t position,
                              RecordList<HeroBuildingGradeDescription> grades, int16_t startGrade,
                              std::string buttonText, std::unique_ptr<Price> heroLevelResetPrice,
                              int32_t heroLevelsResetTimeOutMinutes)
      : BuildingItemDescription(name, std::move(text), position, startGrade, std::move(buttonText)),
        mBuildingGrades(std::move(grades)),
        HeroLevelResetPrice(std::move(heroLevelResetPrice)),
        HeroLevelsResetTimeOutMinutes(heroLevelsResetTimeOutMinutes) {}

  RecordList<HeroBuildingGradeDescription> mBuildingGrades;
  // What resetting a hero's levels costs, and its time-out in minutes.
  std::unique_ptr<Price> HeroLevelResetPrice;
  int32_t HeroLevelsResetTimeOutMinutes = 0;

  const RecordList<HeroBuildingGradeDescription>& HeroBuildingGradesDescription() const { return mBuildingGrades; }
  PtrListView<ItemLevel> Grades() const override { return mBuildingGrades; }
  PtrListView<BuildingItemLevel> BuildingGrades() const override { return mBuildingGrades; }

  ItemType ItemDescType2() const override { return ItemType::HeroBuilding; }
  // Grades, HeroLevelResetPrice, HeroLevelsResetTimeOutMinutes, then the
  // building block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The stages of the shop, containers and hero-task buildings, stored as ids
// and resolved once the database is loaded.
class StageResolution {
 public:
  // Absent for no ids; otherwise one entry per id, the stage of the table
  // under it or null (a hole) when the table lacks it.
  template <class TStage>
  static std::optional<std::vector<const TStage*>> Resolve(const std::vector<int16_t>& stageIds,
                                                           const HashDictionary<int16_t, const TStage*>& table) {
    if (stageIds.empty()) return std::nullopt;
    std::vector<const TStage*> stages(stageIds.size(), nullptr);
    for (size_t i = 0; i < stageIds.size(); ++i) {
      if (const TStage* const* found = table.TryGet(stageIds[i])) stages[i] = *found;
    }
    return stages;
  }
};

}  // namespace Shared::CommonData::Yal

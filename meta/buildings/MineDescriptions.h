#pragma once

// The mine: a building that produces a resource over time while heroes work
// in its slots. Its grade steps name shared production settings by id;
// post-processing copies them into the steps.

#include <cstdint>
#include <memory>
#include <optional>

#include "meta/buildings/BuildingDescriptions.h"

namespace Shared::CommonData::Yal {

// A grade step of the mine (type id 489).
class MineBuildingLevelDescription final : public BuildingItemLevel {
 public:
  // The pack size from a sum of stars on (type id 490).
  class StarSettings final : public Serializer::IDataStruct {
   public:
    StarSettings() = default;
    StarSettings(int32_t minSumStars, int32_t packSize) : MinSumStars(minSumStars), PackSize(packSize) {}
    int32_t MinSumStars = 0;
    int32_t PackSize = 0;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  // Shared production settings of the database's star settings table (type
  // id 547).
  class StarSettingsData final : public DescriptionBase {
   public:
    StarSettingsData() = default;
    int32_t ResourcePackTickSeconds = 0;
    int32_t ResourceLimit = 0;
    RecordList<StarSettings> StarsDescription;
    // The three fields, then the id and tag.
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  MineBuildingLevelDescription() = default;

  // The grade's production settings; absent when the grade produces nothing.
  std::optional<int16_t> StarSettingsId;

  // Copied from the settings at post-processing (not written).
  int32_t ResourcePackTickSeconds = 0;
  int32_t ResourceLimit = 0;
  // The settings record's list, shared; null when none was copied.
  const RecordList<StarSettings>* StarsDescription = nullptr;

  // The setting in force for the sum of the stars of the heroes in the
  // mine's slots: from the last entry back, the first whose MinSumStars is
  // at most the sum; the first entry when none is; null without settings.
  const StarSettings* StarSettingsFor(int32_t sumStars) const;

  // StarSettingsId (presence flag, value), then the building step block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The mine (type id 488, kind MineBuilding).
class MineBuildingItemDescription final : public BuildingItemDescription {
 public:
  MineBuildingItemDescription() = default;

  RecordList<MineBuildingLevelDescription> MineBuildingGrades;
  // The resource the mine produces.
  int16_t ResourceType = 0;

  PtrListView<ItemLevel> Grades() const override { return MineBuildingGrades; }
  PtrListView<BuildingItemLevel> BuildingGrades() const override { return MineBuildingGrades; }
  ItemType ItemDescType2() const override { return ItemType::MineBuilding; }

  // Copies each step's star settings from the database's table; an id the
  // table lacks leaves the step as it is.
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
  // Grades, ResourceType, then the building block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::CommonData::Yal

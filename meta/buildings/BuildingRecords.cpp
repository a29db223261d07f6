/*
 * Enters the building records into a type registry, tying each C++ type to a numeric id and a
 * name. The calls are grouped by kind of building: plain and hero buildings, mines, the shop,
 * crafting, containers, shelves, hero tasks and rewarded videos. The function keeps no state of
 * its own; the entries go into the registry passed in, and one flag gathers the results.
 */
#include "meta/buildings/BuildingRecords.h"

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/buildings/RewardedVideoDescriptions.h"
#include "meta/buildings/ShelfDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"

namespace Shared::CommonData::Yal {

bool RegisterBuildingRecords(Battle::Common::ResourceTypeRegistry& r) {
  using Mine = MineBuildingLevelDescription;
  using ShopStage = ShopBuildingStageDescription;
  using TaskStage = HeroTaskBuildingStageDescription;
  // Stays true only while each Register call reports success. The &= operator does not
  // short-circuit, so after a failure the remaining types are still registered and the caller
  // learns only that something failed, not which type.
  bool ok = true;
  ok &= r.Register<BuildingItemLevel>(413, "BuildingItemLevel");
  // Only concrete buildings get an id; their shared bases BuildingItemDescription and
  // DefaultBuildingItemDescription have protected constructors and are not listed.
  ok &= r.Register<CoreBuilding>(453, "CoreBuilding");
  ok &= r.Register<WeaponBuildingItemDescription>(461, "WeaponBuildingItemDescription");
  ok &= r.Register<RunesBuildingItemDescription>(666, "RunesBuildingItemDescription");
  ok &= r.Register<HeroBuildingItemDescription>(460, "HeroBuildingItemDescription");
  // Adds no fields to BuildingItemLevel and inherits its Serialize, but has an id of its own, so
  // 413 and 470 name different types with the same layout.
  ok &= r.Register<HeroBuildingGradeDescription>(470, "HeroBuildingGradeDescription");

  ok &= r.Register<MineBuildingItemDescription>(488, "MineBuildingItemDescription");
  ok &= r.Register<Mine>(489, "MineBuildingLevelDescription");
  // A nested type is named by its outer type, a dot and its own name. The alias shortens only the
  // C++ side; the string spells the full name and has to be kept in step by hand.
  ok &= r.Register<Mine::StarSettings>(490, "MineBuildingLevelDescription.StarSettings");
  ok &= r.Register<Mine::StarSettingsData>(547, "MineBuildingLevelDescription.StarSettingsData");

  ok &= r.Register<ShopBuildingItemDescription>(506, "ShopBuildingItemDescription");
  ok &= r.Register<ShopStage>(507, "ShopBuildingStageDescription");
  ok &= r.Register<ShopStage::SlotDescription>(508, "ShopBuildingStageDescription.SlotDescription");
  // Two levels of nesting give a name of three parts, outermost first.
  ok &= r.Register<ShopStage::SlotDescription::SlotItemDescription>(
      542, "ShopBuildingStageDescription.SlotDescription.SlotItemDescription");
  ok &= r.Register<ReRollDescription>(521, "ReRollDescription");
  ok &= r.Register<ReRollDescription::ReRollTryDescription>(522, "ReRollDescription.ReRollTryDescription");

  ok &= r.Register<CraftOrderTypeDescription>(444, "CraftOrderTypeDescription");
  ok &= r.Register<CraftOrderDescription>(445, "CraftOrderDescription");
  ok &= r.Register<CraftBuildingItemStageDescription>(446, "CraftBuildingItemStageDescription");
  ok &= r.Register<CraftBuildingItemDescription>(447, "CraftBuildingItemDescription");
  ok &= r.Register<CraftBuildingItemLevel>(448, "CraftBuildingItemLevel");
  // Ids do not run on within a group: this one is 546 after 448, and 547 belongs to the mine's
  // StarSettingsData. Check the whole list before choosing a number for a new type; the ids here
  // are all different.
  ok &= r.Register<CraftBuildingOrders>(546, "CraftBuildingOrders");

  ok &= r.Register<StaticContainerItemDescription>(412, "StaticContainerItemDescription");
  ok &= r.Register<ContainersPackDescription>(473, "ContainersPackDescription");
  ok &= r.Register<ContainersBuildingItemDescription>(474, "ContainersBuildingItemDescription");
  ok &= r.Register<ConditionContainerItemDescription>(475, "ConditionContainerItemDescription");
  ok &= r.Register<ContainerCondition>(476, "ContainerCondition");
  ok &= r.Register<SteppedContainerItemDescription>(531, "SteppedContainerItemDescription");
  ok &= r.Register<SteppedContainerItemDescription::StepDescription>(532,
                                                                     "SteppedContainerItemDescription.StepDescription");
  ok &= r.Register<ContainersBuildingItemStageDescription>(539, "ContainersBuildingItemStageDescription");

  ok &= r.Register<ShelfDescription>(468, "ShelfDescription");
  ok &= r.Register<FreeShelfItemDescription>(592, "FreeShelfItemDescription");
  ok &= r.Register<AdsShelfItemDescription>(593, "AdsShelfItemDescription");

  ok &= r.Register<HeroTaskDescription>(425, "HeroTaskDescription");
  ok &= r.Register<HeroTasksDataContainer>(452, "HeroTasksDataContainer");
  ok &= r.Register<HeroTaskBuildingItemDescription>(454, "HeroTaskBuildingItemDescription");
  ok &= r.Register<HeroTaskSlotDescription>(457, "HeroTaskSlotDescription");
  ok &= r.Register<HeroTaskTypeDescription>(484, "HeroTaskTypeDescription");
  ok &= r.Register<TaskStage>(501, "HeroTaskBuildingStageDescription");
  ok &= r.Register<HeroTaskDifficultTypeDescription>(525, "HeroTaskDifficultTypeDescription");
  ok &= r.Register<TaskStage::HeroTaskDifficultDescription>(526,
                                                             "HeroTaskBuildingStageDescription.HeroTaskDifficultDescription");
  ok &= r.Register<TaskStage::HeroTaskDifficultDescription::HeroTaskLevelDifficultDescription>(
      527, "HeroTaskBuildingStageDescription.HeroTaskDifficultDescription.HeroTaskLevelDifficultDescription");
  // Nested in the building's item description, not in its stage, so the name starts with a
  // different outer type than the two entries above.
  ok &= r.Register<HeroTaskBuildingItemDescription::TaskListUpdateBuyDescription>(
      541, "HeroTaskBuildingItemDescription.TaskListUpdateBuyDescription");

  ok &= r.Register<RewardedVideoItemDescription>(523, "RewardedVideoItemDescription");
  ok &= r.Register<RewardedVideoBuildingSpeedupDescription>(524, "RewardedVideoBuildingSpeedupDescription");
  // The id following 524 is taken by HeroTaskDifficultTypeDescription, and this type has 594, next
  // to the shelf ids 592 and 593.
  ok &= r.Register<RewardedVideoCraftSpeedupDescription>(594, "RewardedVideoCraftSpeedupDescription");
  return ok;
}

}  // namespace Shared::CommonData::Yal

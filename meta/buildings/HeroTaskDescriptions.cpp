/*
 * Serializes the hero-task building, its stages with their task catalogues and difficulty
 * settings, and the type records that tasks refer to by id. Stages hold their tasks in full,
 * whereas the building stores stage ids and gets pointers to the stages in a pass after loading. A
 * lookup by tag then finds a task within one stage.
 */
#include "meta/buildings/HeroTaskDescriptions.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

bool HeroTaskSlotDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Requirements)) return false;
  dst.Add(Id);
  return true;
}

bool HeroTaskDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Tag);
  if (!dst.Add(HeroTaskSlots)) return false;
  if (!dst.Add(DropItems)) return false;
  if (!dst.Add(RollRequirements)) return false;
  dst.Add(RollWeight);
  dst.Add(HeroTaskType);
  dst.Add(DifficultType);
  dst.Add(MinDurationMinutes);
  dst.Add(MaxDurationMinutes);
  dst.Add(AutoOpenChest);
  return true;
}

bool HeroTaskBuildingStageDescription::HeroTaskDifficultDescription::HeroTaskLevelDifficultDescription::Serialize(
    Serializer::IBinarySerializer& dst) {
  dst.Add(DifficultType);
  dst.Add(TaskCount);
  dst.Add(MinPowerRequirement);
  dst.Add(MaxPowerRequirement);
  return true;
}

bool HeroTaskBuildingStageDescription::HeroTaskDifficultDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Requirements)) return false;
  return dst.Add(Settings);
}

bool HeroTaskBuildingStageDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(taskListUpdateMinutes);
  if (!dst.Add(HeroTaskDescriptions)) return false;
  if (!dst.Add(LevelDifficultiesSettings)) return false;
  return StageDescription::Serialize(dst);
}

bool HeroTaskBuildingItemDescription::TaskListUpdateBuyDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Price)) return false;
  dst.Add(MinRerollCount);
  return true;
}

void HeroTaskBuildingItemDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  // An id without a record leaves a null entry, so code that walks the stages must expect gaps.
  _stages = StageResolution::Resolve(StageIds, itemsDescriptions.HeroTaskBuildingStageDescription);
}

bool HeroTaskBuildingItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  // The id list precedes the start id here, the reverse of the containers building, so the two
  // layouts are not interchangeable.
  dst.Add(StageIds);
  dst.Add(_startStageId);
  dst.Add(TaskTimeMinutesStep);
  dst.Add(TaskPowerRequirementStep);
  dst.Add(ResetHour);
  // The one field of this block whose failure stops the method before the base block.
  if (!dst.Add(TaskListRerollDescriptions)) return false;
  return DefaultBuildingItemDescription::Serialize(dst);
}

bool HeroTaskTypeDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Name);
  dst.Add(BannerImageUrl);
  dst.Add(BannerColor);
  return DescriptionBase::Serialize(dst);
}

bool HeroTaskDifficultTypeDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Name);
  return DescriptionBase::Serialize(dst);
}

const HeroTaskDescription* HeroTaskBuildingItemDescriptionExtensions::HeroTask(
    const HeroTaskBuildingStageDescription& stage, const std::string& tag) {
  // A linear walk that compares the whole tag, case included. With the tags a, b, b, a search for
  // b returns the second entry.
  for (const auto& task : stage.HeroTaskDescriptions) {
    // The stage keeps ownership, so the pointer is valid only while the stage still holds this
    // task.
    if (task && task->Tag == tag) return task.get();
  }
  return nullptr;
}

}  // namespace Shared::CommonData::Yal

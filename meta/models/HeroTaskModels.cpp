/*
 * Passes the hero-task building, its tasks and the requests about them through the binary
 * serializer in a fixed field order, and links received data to the item database. Serialization
 * covers plain values such as tags and the stage id; description pointers are left out of it and
 * start as null. The building's OnUpdate fills them in, first the building's description, then the
 * stage, then each task by its tag within that stage. It therefore has to run after the ids and
 * tags are in place.
 */
#include "meta/models/HeroTaskModels.h"

#include "log/Log.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/models/ModelText.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::ArvMeta::HeroTasks {

using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;

bool PlayerHeroTaskClient::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, TaskId);
  dst.Add(Tag);
  dst.Add(Name);
  dst.Add(BannerImageUrl);
  dst.Add(Duration);
  dst.Add(PowerRequirement);
  // Add stands left of && in the next statement, so DropItems still goes through the serializer
  // when HeroTaskSlots failed, and the field order holds.
  bool ok = dst.Add(HeroTaskSlots);
  ok = dst.Add(DropItems) && ok;
  EnumTypesExtensions::AddEnumByte(dst, PlayerHeroTaskState);
  NullableTypesExtensions::AddNullable(dst, mExecutingEndDate);
  return ok;
}

StartExecutingHeroTaskRequest::StartExecutingHeroTaskRequest(std::vector<std::unique_ptr<TaskSlot>> taskSlots,
                                                             ItemID buildingItemId, HeroTaskID taskId)
    : TaskSlots(std::move(taskSlots)), BuildingItemId(buildingItemId), TaskId(taskId) {}

// Defaulted here because TaskSlot is only forward-declared inside the class, and destroying the
// vector of unique_ptr needs its full definition.
StartExecutingHeroTaskRequest::~StartExecutingHeroTaskRequest() = default;

bool StartExecutingHeroTaskRequest::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = dst.Add(TaskSlots);
  IdTypesExtensions::AddId(dst, BuildingItemId);
  IdTypesExtensions::AddId(dst, TaskId);
  return ok;
}

bool StartExecutingHeroTaskRequest::TaskSlot::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(SlotId);
  IdTypesExtensions::AddId(dst, HeroItemId);
  return true;
}

// The task id precedes the building id, the reverse of StartExecutingHeroTaskRequest.
bool CollectRewardFromHeroTaskRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, TaskId);
  IdTypesExtensions::AddId(dst, BuildingItemId);
  return true;
}

bool ForceCompleteHeroTaskRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, TaskId);
  IdTypesExtensions::AddId(dst, BuildingItemId);
  return dst.Add(Price);
}

bool ForceCompleteHeroTaskRequest::ForceCompleteHeroTaskResponse::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = dst.Add(DropItems);
  // The base call comes first in the expression, so the result code is handled even when the drop
  // failed.
  return Shared::ArvMeta::Response<ResultCode>::Serialize(dst) && ok;
}

bool ForceReRollHeroTasksRequest::Serialize(Serializer::IBinarySerializer&) { return true; }

}  // namespace Shared::ArvMeta::HeroTasks

namespace Shared::ArvMeta::Items {

using Serializer::Extensions::NullableTypesExtensions;

// Depends on the stage set by OnUpdate; with no stage the lookup is skipped and null is logged
// like an unknown tag.
const CommonData::Yal::HeroTaskDescription* HeroTaskBuildingClient::GetHeroTaskDescription(const std::string& tag) const {
  const CommonData::Yal::HeroTaskDescription* found =
      currentStageDescription ? CommonData::Yal::HeroTaskBuildingItemDescriptionExtensions::HeroTask(*currentStageDescription, tag)
                              : nullptr;
  if (found == nullptr) Log::e("HeroTaskBuildingClient.GetHeroTaskDescription(tag={0}) HeroTaskDescription not found!", tag);
  return found;
}

std::string HeroTaskBuildingClient::ToString() const {
  return BuildingItem::ToString() + ", NextTaskListUpdateDate: " + ModelText::OrMinusOne(NextTaskListUpdateDate) +
         ", StageId: " + std::to_string(mStageId);
}

uint8_t HeroTaskBuildingClient::ItemDescType() const { return CommonData::ItemType::HeroTasksBuildingId; }

bool HeroTaskBuildingClient::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = dst.Add(PlayerHeroTasksClient);
  NullableTypesExtensions::AddNullable(dst, NextTaskListUpdateDate);
  dst.Add(mStageId);
  ok = dst.Add(ReRollPrice) && ok;
  return BuildingItem::Serialize(dst) && ok;
}

void HeroTaskBuildingClient::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  const auto& building =
      TypedBuilding<CommonData::Yal::HeroTaskBuildingItemDescription>(itemsDescriptions, "hero-task building");
  BuildingItem::OnUpdate(itemsDescriptions);
  heroTaskBuildingItemDescription = &building;
  // Matches by id, not position: with mStageId 3 and stage ids 1, 3, 5 the second entry is taken.
  // Null entries are skipped.
  for (const CommonData::Yal::HeroTaskBuildingStageDescription* stage : building.TypedStages()) {
    if (stage != nullptr && stage->Id == mStageId) {
      currentStageDescription = stage;
      break;
    }
  }
  // Runs after the stage search because the lookup reads currentStageDescription. A task whose tag
  // isn't found gets null in place of its previous pointer.
  for (const auto& task : PlayerHeroTasksClient) {
    if (task) task->heroTaskDescription = GetHeroTaskDescription(task->Tag);
  }
}

}  // namespace Shared::ArvMeta::Items

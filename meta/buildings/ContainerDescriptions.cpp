/*
 * Reads or writes the container records and the building that offers them, field by field, so the
 * order of the calls is the layout of the data. Records with a base block put their own fields
 * first. A failed nested record or record list ends the call with false, while results for plain
 * values and id lists are ignored.
 */
#include "meta/buildings/ContainerDescriptions.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

bool BaseContainerItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(DropItems)) return false;
  return ItemBaseDescription::Serialize(dst);
}

bool ContainerCondition::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Requirements)) return false;
  return dst.Add(DropItems);
}

bool ConditionContainerItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Conditions)) return false;
  dst.Add(ShowContent);
  return BaseContainerItemDescription::Serialize(dst);
}

bool SteppedContainerItemDescription::StepDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(CooldownMinutes);
  return dst.Add(DropItems);
}

bool SteppedContainerItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(CooldownMinutes);
  if (!dst.Add(Steps)) return false;
  dst.Add(FakeDropItems);
  return BaseContainerItemDescription::Serialize(dst);
}

bool ContainersPackDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(_name);
  dst.Add(_icon);
  // This flag has to come before the description text, because the end of the method tests it to
  // decide whether the text is in the stream.
  dst.Add(mShowDescription);
  dst.Add(mFreeItemAvailableOnStart);
  dst.Add(mFreeItemInterval);
  AddNullable(dst, mFreeItemId);
  AddNullable(dst, mOneStoreItem);
  AddNullable(dst, mManyStoreItem);
  dst.Add(mGroupedContainers);
  dst.Add(mFakeDropItems);
  dst.Add(mMultiplyDropPercents);
  // The flag just written or read decides.
  if (mShowDescription) dst.Add(_description);
  return DescriptionBase::Serialize(dst);
}

bool ContainersBuildingItemStageDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(ContainerPacks)) return false;
  return StageDescription::Serialize(dst);
}

void ContainersBuildingItemDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  // Needs the stage table to be loaded already. The result points at the table's records, so they
  // must outlive this building.
  _stages = StageResolution::Resolve(StageIds, itemsDescriptions.ContainersBuildingItemStageDescription);
}

bool ContainersBuildingItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(_startStageId);
  dst.Add(StageIds);
  return DefaultBuildingItemDescription::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal

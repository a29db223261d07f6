/*
 * Passes the story campaign's records through the serializer field by field and links the story
 * building to its data record. Acts, missions and hero slots travel inside the data record, while
 * the building carries that record's id. Post-processing must run before the building shows those
 * lists. The order of the Add calls is the wire layout, so a field cannot be moved on its own.
 */
#include "meta/missions/StoryMissionDescriptions.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

bool StoryActReward::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RewardId);
  dst.Add(MinStarsCount);
  // A failure here ends the record at once, so Icon is not processed.
  if (!dst.Add(DropItems)) return false;
  dst.Add(Icon);
  return true;
}

bool StoryAct::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(_actUid);
  if (!dst.Add(_requirements)) return false;
  if (!dst.Add(_rewards)) return false;
  return dst.Add(_newBadgeRequirements);
}

bool StoryMission::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(_missionUid);
  dst.Add(_requiredPower);
  dst.Add(_sideMission);
  if (!dst.Add(_requirements)) return false;
  if (!dst.Add(_price)) return false;
  if (!dst.Add(_firstCompleteDropItems)) return false;
  if (!dst.Add(_secondCompleteDropItems)) return false;
  AddNullable(dst, _previewItemDescriptionId);
  return true;
}

bool StoryMissionsBuildingDataDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!DescriptionBase::Serialize(dst)) return false;
  if (!dst.Add(acts)) return false;
  if (!dst.Add(missions)) return false;
  return dst.Add(heroSlots);
}

// _acts and _missions point at this object's own members, which is why the class forbids copying:
// a copy would point into its source. The hero slots stay null until post-processing.
StoryMissionsBuildingItemDescription::StoryMissionsBuildingItemDescription(
    const std::string& name, std::string text, int16_t position, RecordList<BuildingItemLevel> grades,
    int16_t startGrade, std::string buttonText, RecordList<StoryAct> acts, RecordList<StoryMission> missions)
    : DefaultBuildingItemDescription(name, std::move(text), position, std::move(grades), startGrade,
                                     std::move(buttonText)),
      mOwnActs(std::move(acts)),
      mOwnMissions(std::move(missions)),
      _acts(&mOwnActs),
      _missions(&mOwnMissions) {}

// Borrows addresses and copies nothing, so the data record must outlive the building.
void StoryMissionsBuildingItemDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  const StoryMissionsBuildingDataDescription* data = nullptr;
  if (!itemsDescriptions.StoryMissionsBuildingDataDescription.TryGetValue(_storyMissionData, data) || !data) return;
  _acts = &data->acts;
  _missions = &data->missions;
  _heroSlots = &data->heroSlots;
}

bool StoryMissionsBuildingItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  // The data id precedes the base fields, the reverse of the data record, where the base comes
  // first.
  dst.Add(_storyMissionData);
  return DefaultBuildingItemDescription::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal

/*
 * Passes daily missions, mission chains, building stages and mission types through a binary
 * serializer, and resolves the building's stages at post-processing. As a rule a record handles
 * its own fields first and its base block last; DailyMissionTypes does the reverse. A checked Add
 * that fails ends the method with false and leaves the later fields unhandled.
 */
#include "meta/missions/DailyMissionDescriptions.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

bool DailyMissionDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(_resourceMapName);
  if (!dst.Add(RollRequirements)) return false;
  return DescriptionBase::Serialize(dst);
}

bool DailyMissionChainDescription::MissionSettings::FullCompletedNumberSettings::Serialize(
    Serializer::IBinarySerializer& dst) {
  dst.Add(_power);
  return dst.Add(_missionCompleteDrop);
}

// Builds a chain directly from values. The lists and strings are taken by value and moved into
// place, and each initialiser reads a different parameter, so the order in which the members are
// initialised does not matter.
DailyMissionChainDescription::DailyMissionChainDescription(int16_t id, std::string tag,
                                                           RecordList<MissionSettings> missions, int32_t rollWeight,
                                                           int16_t missionTypeDescId,
                                                           RecordList<PlayerRequirement> rollRequirements,
                                                           RecordList<Requirement> heroRequirements, std::string name,
                                                           std::string description)
    : _missions(std::move(missions)),
      _rollWeight(rollWeight),
      _rollRequirements(std::move(rollRequirements)),
      _missionTypeDescId(missionTypeDescId),
      _heroRequirements(std::move(heroRequirements)),
      _name(std::move(name)),
      _description(std::move(description)) {
  // Id and Tag are set in the body because an initialiser list can name only the class's own
  // members and its bases.
  Id = id;
  Tag = std::move(tag);
}

bool DailyMissionChainDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(_missions)) return false;
  dst.Add(_rollWeight);
  if (!dst.Add(_rollRequirements)) return false;
  dst.Add(_missionTypeDescId);
  if (!dst.Add(_heroRequirements)) return false;
  dst.Add(_name);
  dst.Add(_description);
  return DescriptionBase::Serialize(dst);
}

bool DailyMissionsBuildingStageDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(_dailyMissionsPool)) return false;
  if (!dst.Add(_chains)) return false;
  dst.Add(_chainsCount);
  dst.Add(_missionsChainsListUpdateMinutes);
  dst.Add(mGenerateFullListOnStageChange);
  dst.Add(ReplaceAllMissionsPeriodMinutes);
  return StageDescription::Serialize(dst);
}

void DailyMissionsBuildingItemDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  // StageIds must be filled first. Serialize carries the ids but not _stages, so a later change to
  // StageIds has no effect on _stages until this runs again.
  _stages = StageResolution::Resolve(StageIds, itemsDescriptions.DailyMissionsBuildingStageDescription);
}

bool DailyMissionsBuildingItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StageIds);
  dst.Add(_oldChainsTimeoutMinutes);
  dst.Add(_startStageId);
  dst.Add(ResetHour);
  if (!dst.Add(ForceAddChainDescriptions)) return false;
  return DefaultBuildingItemDescription::Serialize(dst);
}

bool DailyMissionTypes::Serialize(Serializer::IBinarySerializer& dst) {
  // The base block comes before the icon and colours here, so moving this call to the end, as in
  // the other records, would break the wire order.
  if (!DescriptionBase::Serialize(dst)) return false;
  dst.Add(iconTexture);
  dst.Add(colorA);
  dst.Add(colorB);
  dst.Add(textColor);
  return true;
}

}  // namespace Shared::CommonData::Yal

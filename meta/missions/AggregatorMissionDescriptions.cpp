/*
 * Passes the aggregator missions building and its data record through a binary serializer, and
 * links the two at post-processing. The order of the Add calls is the wire order, so moving a
 * field in the header changes nothing, while moving a call here changes the format. A checked Add
 * that fails ends its method at once with false, and the fields after it are not handled. The
 * building itself carries only DataId; OnPostprocess turns that id into the Data pointer, and both
 * grade accessors read through it.
 */
#include "meta/missions/AggregatorMissionDescriptions.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

bool AggregatorMissionsBuildingGradeDescription::Serialize(Serializer::IBinarySerializer& dst) {
  // The grade's own coefficients go ahead of the inherited level block; swapping the two would
  // shift the values that follow.
  dst.Add(MissionToPowerCoeffs);
  return BuildingItemLevel::Serialize(dst);
}

bool AggregatorMissionsPointsCoeffs::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(HpCoeff);
  dst.Add(TimeBasePoints);
  dst.Add(TimeCoeff);
  dst.Add(StarCoeffs);
  return true;
}

bool AggregatorMissionsMissionDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MissionUid);
  dst.Add(Weight);
  if (!dst.Add(RollRequirements)) return false;
  if (!dst.Add(StartRequirements)) return false;
  if (!dst.Add(QuestSlots)) return false;
  dst.Add(MutatorId);
  dst.Add(MissionTypeIcon);
  return true;
}

bool AggregatorMissionsMapPointDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Requirements)) return false;
  if (!dst.Add(MissionPool)) return false;
  return dst.Add(FirstCompleteReward);
}

bool AggregatorMissionsMaxMissionPowerDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Requirements)) return false;
  dst.Add(MaxMissionPower);
  return true;
}

bool AggregatorMissionMutatorVisualDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Name);
  dst.Add(Description);
  dst.Add(Icon);
  return DescriptionBase::Serialize(dst);
}

bool AggregatorMissionsLeaderBoardDescription::Range::VisualDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StartValue);
  dst.Add(FinishValue);
  return true;
}

bool AggregatorMissionsLeaderBoardDescription::Range::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Reward)) return false;
  if (!dst.Add(RewardMailMessage)) return false;
  return dst.Add(Visual);
}

bool AggregatorMissionsLeaderBoardDescription::CountRange::Serialize(Serializer::IBinarySerializer& dst) {
  // The limit comes first, then the shared part from Range. PercentRange has the same shape, but
  // its limit is a float where this one is an int32_t, so the two are not interchangeable on the
  // wire.
  dst.Add(MaxPlayersCount);
  return Range::Serialize(dst);
}

bool AggregatorMissionsLeaderBoardDescription::PercentRange::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MaxPlayersPercent);
  return Range::Serialize(dst);
}

bool AggregatorMissionsLeaderBoardDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(OpenRequirements)) return false;
  return dst.Add(Ranges);
}

bool AggregatorMissionsBuildingDataDescription::Serialize(Serializer::IBinarySerializer& dst) {
  // A false result means a partly handled record: if MapPoints fails, Grades, StarDrop and
  // PointsCoeffs are already done, while RewardBar onwards and the base block are not.
  if (!dst.Add(Grades)) return false;
  if (!dst.Add(StarDrop)) return false;
  if (!dst.Add(PointsCoeffs)) return false;
  if (!dst.Add(MapPoints)) return false;
  if (!dst.Add(RewardBar)) return false;
  if (!dst.Add(BattlePass)) return false;
  if (!dst.Add(MaxMissionPowers)) return false;
  if (!dst.Add(DailyLeaderBoard)) return false;
  if (!dst.Add(SeasonLeaderBoard)) return false;
  dst.Add(GenerateMissionsHour);
  dst.Add(SeasonChangeDaysNDay);
  dst.Add(GenerateMissionsEventNDay);
  dst.Add(ResetBattlePassEveryNDay);
  dst.Add(MinScore);
  dst.Add(aggregatorScoreIcon);
  return DescriptionBase::Serialize(dst);
}

PtrListView<ItemLevel> AggregatorMissionsBuildingItemDescription::Grades() const {
  // Data is null until OnPostprocess has run, so an early caller gets an empty list instead of a
  // null dereference. BuildingGrades exposes the same records under their more derived type.
  if (!Data) return {};
  return Data->Grades;
}

PtrListView<BuildingItemLevel> AggregatorMissionsBuildingItemDescription::BuildingGrades() const {
  if (!Data) return {};
  return Data->Grades;
}

void AggregatorMissionsBuildingItemDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  const AggregatorMissionsBuildingDataDescription* data = nullptr;
  // Both a missing key and a key that maps to null are refused, so Data is never set to null here
  // and keeps its former value when this throws.
  if (!itemsDescriptions.AggregatorMissionsBuildingDatas.TryGetValue(DataId, data) || !data) {
    throw DescriptionsLoadException("AggregatorMissionsBuildingItemDescription id=" + std::to_string(Id) +
                                    ": AggregatorMissionsBuildingDatas holds no record under DataId=" +
                                    std::to_string(DataId));
  }
  Data = data;
}

bool AggregatorMissionsBuildingItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(DataId);
  return BuildingItemDescription::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal

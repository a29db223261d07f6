/*
 * Passes the story building, the tower, their requests and replies and the tower leaderboard
 * through a binary serializer, and links the two buildings to their design records. The sequence
 * of calls in each Serialize is the wire layout; a building's own fields come first and the
 * BuildingItem block last. Methods that add nested objects return whether those adds succeeded.
 * OnUpdate needs the fields filled beforehand, since the tower looks up its mission by MissionId
 * and its hero slots by grade.
 */
#include "meta/models/StoryTowerModels.h"

#include "meta/database/ItemsDescriptions.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/models/ModelText.h"
#include "serializer/extensions/DictionaryExtensions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::ArvMeta::StoryMissions {

bool StoryAct::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ActUid);
  dst.Add(CollectedRewardsIds);
  return true;
}

bool StoryMission::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ActUid);
  dst.Add(MissionUid);
  dst.Add(Stars);
  return true;
}

}  // namespace Shared::ArvMeta::StoryMissions

namespace Shared::ArvMeta::Items {

std::string StoryMissionsBuildingItem::ToString() const {
  return BuildingItem::ToString() + ", Acts: " + std::to_string(Acts.size()) + ", Missions: " + std::to_string(Missions.size());
}

uint8_t StoryMissionsBuildingItem::ItemDescType() const { return CommonData::ItemType::StoryMissionsBuildingId; }

bool StoryMissionsBuildingItem::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = dst.Add(Acts);
  // The add stands left of the && so that it runs even when Acts failed; with the operands
  // swapped, a failure would skip Missions and shift what follows. The base call below is ordered
  // the same way.
  ok = dst.Add(Missions) && ok;
  return BuildingItem::Serialize(dst) && ok;
}

void StoryMissionsBuildingItem::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  BuildingItem::OnUpdate(itemsDescriptions);
  // Has to follow the base update, so that it reads the description this update leaves in
  // buildingItemDescription. A pointer cast yields null for a description of another class, so a
  // mismatch here raises nothing, unlike the tower's update.
  storyMissionsBuildingItemDescription =
      dynamic_cast<const CommonData::Yal::StoryMissionsBuildingItemDescription*>(buildingItemDescription);
}

}  // namespace Shared::ArvMeta::Items

namespace Shared::Meta::Common {

using Serializer::Extensions::DictionaryExtensions;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Shared::ArvMeta::ModelText;

// AvailableRewards shows how many mission ids are waiting, not the ids: a list of 3 and 5 prints
// 2.
std::string TowerMissionsBuildingClientItem::ToString() const {
  return BuildingItem::ToString() + ", MissionInProgress: " + ModelText::Bool(MissionInProgress) +
         ", MissionId: " + std::to_string(MissionId) + ", MaxMissionId: " + std::to_string(MaxMissionId) +
         ", GenerateTime: " + std::to_string(GenerateTime) + ", DailyRewardMissionId: " + std::to_string(DailyRewardMissionId) +
         ", DailyRewardAvailable: " + ModelText::Bool(DailyRewardAvailable) +
         ", AvailableRewards: " + std::to_string(AvailableRewardMissionIds.size()) +
         ", DailyRewardGenerateTime: " + std::to_string(DailyRewardGenerateTime) +
         ", ReviveHeroesCount: " + std::to_string(ReviveHeroesCount);
}

uint8_t TowerMissionsBuildingClientItem::ItemDescType() const { return CommonData::ItemType::TowerMissionsBuildingId; }

bool TowerMissionsBuildingClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MissionInProgress);
  dst.Add(MissionId);
  dst.Add(MaxMissionId);
  dst.Add(GenerateTime);
  dst.Add(DailyRewardMissionId);
  dst.Add(DailyRewardAvailable);
  // Goes before the reward list here, the other way round from ToString, so the text is no guide
  // to the layout.
  dst.Add(DailyRewardGenerateTime);
  dst.Add(AvailableRewardMissionIds);
  dst.Add(ReviveHeroesCount);
  return BuildingItem::Serialize(dst);
}

void TowerMissionsBuildingClientItem::OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) {
  const auto& tower = TypedBuilding<CommonData::Yal::TowerMissionsBuildingItemDescription>(itemsDescriptions, "tower");
  const CommonData::Yal::TowerMissionDescription* mission =
      Shared::ArvMeta::Items::DescriptionAt(*this, tower.Missions(), MissionId, "mission");
  // DescriptionAt deals with an index outside the list; this covers an index inside it whose entry
  // is null. Both checks stand ahead of the base update so that a refused update leaves the old
  // state whole.
  if (mission == nullptr) Fail(MissionId, "empty mission");
  BuildingItem::OnUpdate(itemsDescriptions);
  towerBuildingItemDescription = &tower;
  const auto grades = tower.BuildingGrades();
  // The sign is tested first because casting -1 to size_t gives a huge number. With three grades,
  // 0 to 2 rebuild the slots; 3, or a grade whose entry is null, leaves the earlier slots in
  // place.
  if (Grade() >= 0 && size_t(Grade()) < grades.size() && grades[size_t(Grade())] != nullptr) {
    Shared::ArvMeta::HeroSlotClient::MakeSlots(slots, grades[size_t(Grade())]->HeroSlots);
  }
  currentMission = mission;
}

bool PlayerShortModel::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PlayerId);
  dst.Add(PlayerName);
  dst.Add(PlayerLevel);
  return true;
}

bool StartStoryMissionRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ActUid);
  dst.Add(MissionUid);
  IdTypesExtensions::AddId(dst, HeroItemIds);
  IdTypesExtensions::AddId(dst, StoryMissionsBuildingItemId);
  dst.Add(ExpireTime);
  return true;
}

bool CompleteStoryMissionRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Stars);
  dst.Add(IsWin);
  DictionaryExtensions::AddDictionary(dst, HeroFrags);
  return true;
}

bool CompleteStoryMissionRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  // The code travels as a single byte, ahead of the reward, and the returned result is the
  // reward's alone.
  EnumTypesExtensions::AddEnumByte(dst, ResultCode);
  return dst.Add(Reward);
}

bool CollectActRewardRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, StoryMissionsBuildingItemId);
  dst.Add(ActId);
  dst.Add(RewardId);
  return true;
}

bool CollectActRewardRequest::Response::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(DropItems); }

bool StartTowerMissionRequest::Serialize(Serializer::IBinarySerializer& dst) {
  // The building id precedes the hero list, the reverse of StartStoryMissionRequest, so the two
  // layouts are not interchangeable.
  IdTypesExtensions::AddId(dst, BuildingItemId);
  IdTypesExtensions::AddId(dst, HeroItemIds);
  dst.Add(ExpireTime);
  return true;
}

bool CompleteTowerMissionRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Success);
  DictionaryExtensions::AddDictionary(dst, HeroFrags);
  return true;
}

bool CompleteTowerMissionRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, ResultCode);
  return dst.Add(Reward);
}

bool TakeTowerMissionDailyRewardRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, BuildingItemId);
  return true;
}

bool TakeTowerMissionOneTimeRewardRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, BuildingItemId);
  dst.Add(MissionId);
  return true;
}

bool ReviveHeroesTowerMissionsRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, BuildingItemId);
  return dst.Add(Price);
}

// Leaves the serializer untouched, so it cannot fail.
bool ReviveHeroesTowerMissionsRequest::Response::Serialize(Serializer::IBinarySerializer&) { return true; }

}  // namespace Shared::Meta::Common

namespace Shared::Meta::Common::LeaderBoard {

bool LeaderBoardPlayerInfo::Serialize(Serializer::IBinarySerializer& dst) {
  // The result is held back so that Place is added even when Player failed.
  const bool ok = dst.Add(Player);
  dst.Add(Place);
  return ok;
}

bool GetTowerLeaderBoardInfoRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(TopPlayersCount);
  dst.Add(PlayersAroundCount);
  return true;
}

bool GetTowerLeaderBoardInfoRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = dst.Add(TopPlayers);
  // Both lists are added whatever the first one returned, and one failure is enough to make the
  // result false.
  ok = dst.Add(PlayersAround) && ok;
  return ok;
}

}  // namespace Shared::Meta::Common::LeaderBoard

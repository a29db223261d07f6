/*
 * Serializes the player's aggregator building, its leaderboards and the related requests, and ties
 * the building to its description on update. Most records here keep going after a nested part
 * fails and report the failure at the end. Field order is the wire layout, so both ends must
 * change together.
 */
#include "meta/models/AggregatorModels.h"

#include "meta/database/ItemsDescriptions.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "serializer/extensions/DictionaryExtensions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Meta::Common {

using Serializer::Extensions::DictionaryExtensions;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;

bool AggregatorMissionsMapPointClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Index);
  dst.Add(MissionIndex);
  // The result is kept rather than returned at once, so RequiredPower and Points are still
  // processed when the quests fail.
  const bool ok = dst.Add(MissionQuests);
  dst.Add(RequiredPower);
  dst.Add(Points);
  return ok;
}

uint8_t AggregatorMissionsBuildingClientItem::ItemDescType() const {
  return CommonData::ItemType::AggregatorMissionsBuildingId;
}

bool AggregatorMissionsBuildingClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = dst.Add(MapPoints);
  // Add stands left of && on purpose: with the operands swapped, a failed MapPoints would skip
  // RewardBar and shift what follows.
  ok = dst.Add(RewardBar) && ok;
  ok = dst.Add(BattlePass) && ok;
  dst.Add(NextGenerateTime);
  dst.Add(NextBattlePassResetTime);
  dst.Add(MaxMissionPowers);
  dst.Add(SeasonNumber);
  dst.Add(HasDailyLeaderBoard);
  dst.Add(HasSeasonLeaderBoard);
  dst.Add(GenerationPointsSum);
  dst.Add(SeasonPointsSum);
  // The base fields come last, and the call is on the left so that they are processed even after
  // an earlier failure.
  return BuildingItem::Serialize(dst) && ok;
}

void AggregatorMissionsBuildingClientItem::OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) {
  // Resolved before the base update, so a wrong class throws while the item is still unchanged.
  const auto& building = TypedBuilding<CommonData::Yal::AggregatorMissionsBuildingItemDescription>(
      itemsDescriptions, "aggregator missions building");
  BuildingItem::OnUpdate(itemsDescriptions);
  aggregatorMissionsBuildingDescription = &building;
  // The description is borrowed from the building's data. Without data it becomes null, which also
  // clears a pointer left by an earlier update; an item without a battle pass is skipped.
  if (BattlePass) BattlePass->description = building.Data ? building.Data->BattlePass.get() : nullptr;
}

bool AggregatorMissionsLeaderBoardClientEntry::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PlayerId);
  dst.Add(PlayerName);
  dst.Add(Place);
  dst.Add(Points);
  dst.Add(HasBattlePass);
  dst.Add(BattlePassLevel);
  return true;
}

bool AggregatorMissionsLeaderBoardClientRange::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(Entries); }

bool AggregatorMissionsSeasonEndNotification::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(SeasonNumber);
  return dst.Add(GeneratedDropItems);
}

bool StartAggregatorMissionRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, HeroItemId);
  IdTypesExtensions::AddId(dst, BuildingItemId);
  dst.Add(MapPointIndex);
  dst.Add(ExpireTime);
  return true;
}

bool CompleteAggregatorMissionRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Stars);
  dst.Add(RemainingHp);
  dst.Add(TotalDamage);
  dst.Add(TotalHeal);
  dst.Add(Duration);
  dst.Add(IsWin);
  // The hero frags close the record, after the fixed fields.
  DictionaryExtensions::AddDictionary(dst, HeroFrags);
  return true;
}

bool CompleteAggregatorMissionRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  // The code takes one byte, such as 2 for Rerolled. The drop, stars and points follow whatever
  // its value, so a reader must not stop at a code other than Ok.
  EnumTypesExtensions::AddEnumByte(dst, ResultCode);
  const bool ok = dst.Add(DropItems);
  dst.Add(Stars);
  dst.Add(Points);
  return ok;
}

bool AggregatorMissionsGetLeaderBoardRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, BuildingId);
  // Selects the board: 0 for daily, 1 for season.
  EnumTypesExtensions::AddEnumByte(dst, LeaderBoardType);
  return true;
}

bool AggregatorMissionsGetLeaderBoardRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, ResultCode);
  // Place, GenNumber and ResetTime are still processed if the ranges fail; the failure surfaces
  // only in the return value.
  const bool ok = dst.Add(Ranges);
  dst.Add(Place);
  dst.Add(GenNumber);
  dst.Add(ResetTime);
  return ok;
}

}  // namespace Shared::Meta::Common

/*
 * Fixes the binary field order of the arena messages and ties an arena building to its static
 * descriptions. Each Serialize hands its fields to the serializer in sequence and reaches nested
 * models through the lists and pointers that hold them. The result of adding nested models or
 * prices is returned only after the remaining fields are added, so a failure does not change the
 * sequence. OnUpdate reads DescId, the grade and LeagueId, so these must be filled before it runs.
 */
#include "meta/models/ArenaModels.h"

#include <algorithm>

#include "meta/database/ItemsDescriptions.h"
#include "meta/models/ModelText.h"
#include "serializer/extensions/DictionaryExtensions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::ArvMeta::AsyncPvpArena {

using Serializer::Extensions::DictionaryExtensions;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;

// Equipment is only declared inside the class, so the members that may destroy the pointers in
// Equipments are defined here, where the type is complete.
MetaPlayerHero::MetaPlayerHero() = default;
MetaPlayerHero::~MetaPlayerHero() = default;
MetaPlayerHero::MetaPlayerHero(MetaPlayerHero&&) noexcept = default;
MetaPlayerHero& MetaPlayerHero::operator=(MetaPlayerHero&&) noexcept = default;

bool MetaPlayerHero::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(HeroDescId);
  dst.Add(HeroLevel);
  dst.Add(HeroGrade);
  const bool ok = dst.Add(Equipments);
  NullableTypesExtensions::AddNullable(dst, SkinId);
  return ok;
}

bool MetaPlayerHero::Equipment::Rune::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RuneDescId);
  dst.Add(Level);
  dst.Add(Grade);
  dst.Add(RpgParamIndexes);
  return true;
}

// The order differs from the declaration order, and from Rune, whose index list comes last; both
// ends must agree on it.
bool MetaPlayerHero::Equipment::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(LevelRpgParamInfoIndexes);
  dst.Add(DescId);
  dst.Add(Level);
  dst.Add(Grade);
  return dst.Add(Runes);
}

bool AsyncPvpArenaBuildingClient::Enemy::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PlayerId);
  const bool ok = dst.Add(SelectedEnemyHeroes);
  dst.Add(TotalPower);
  dst.Add(Place);
  dst.Add(PointsForWin);
  return ok;
}

bool AsyncPvpArenaBuildingClient::ShuffleInfoModel::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(NewLeagueId);
  dst.Add(OldLeagueId);
  dst.Add(OldPlace);
  dst.Add(BattlePlayed);
  return true;
}

// Defined outside the class because the comparer is still incomplete where Instance is declared.
const AsyncPvpArenaBuildingClient::EnemiesComparer AsyncPvpArenaBuildingClient::EnemiesComparer::Instance{};

std::string AsyncPvpArenaBuildingClient::ToString() const {
  return BuildingItem::ToString() + " ShuffleInfo exists=" + ModelText::Bool(ShuffleInfo.has_value()) +
         " NextEnemiesGenerateTime=" + ModelText::OrEmpty(NextEnemiesGenerateTime) +
         " NextBattleAttemptGenerateTime=" + ModelText::OrEmpty(NextBattleAttemptGenerateTime) +
         " BattleInProgress=" + ModelText::Bool(BattleInProgress) +
         " ReRollPrice=" + CommonData::Yal::PriceExtensions::AsString(ReRollPrice.get()) +
         " OldPlace=" + std::to_string(ShuffleInfo ? ShuffleInfo->OldPlace : 0);
}

uint8_t AsyncPvpArenaBuildingClient::ItemDescType() const { return CommonData::ItemType::AsyncPvpArenaBuildingId; }

// The arena's own fields come first and the shared building block last. Descriptions, slots and
// shuffleInfoWasViewed are local state and are not part of the data.
bool AsyncPvpArenaBuildingClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(_stageId);
  bool ok = dst.Add(Enemies);
  IdTypesExtensions::AddId(dst, SelectedHeroes);
  dst.Add(Reshuffling);
  dst.Add(LeagueId);
  NullableTypesExtensions::AddNullable(dst, NextBattleAttemptGenerateTime);
  NullableTypesExtensions::AddNullable(dst, NextEnemiesGenerateTime);
  // The call stands left of && so that it runs even when ok is already false; with the operands
  // swapped, a failed Enemies would skip this field and shift all that follow.
  ok = NullableTypesExtensions::AddNullable(dst, ShuffleInfo) && ok;
  ok = dst.Add(BuyTicketPrice) && ok;
  ok = dst.Add(ReRollPrice) && ok;
  dst.Add(BattleInProgress);
  dst.Add(NeedUpdate);
  return BuildingItem::Serialize(dst) && ok;
}

void AsyncPvpArenaBuildingClient::OnUpdate(const Items::ItemsDescriptions& itemsDescriptions) {
  // Looked up before the base update, so that a description of the wrong class raises while the
  // item still holds its earlier state.
  const auto& arena = TypedBuilding<CommonData::Yal::AsyncPvpArenaBuildingItemDescription>(itemsDescriptions, "arena");
  BuildingItem::OnUpdate(itemsDescriptions);
  asyncPvpItemDescription = &arena;
  const auto grades = arena.BuildingGrades();
  // The grade is a zero-based index: with three grades, 0 to 2 rebuild the slots, while 3 or -1
  // leaves them as they were.
  if (Grade() >= 0 && size_t(Grade()) < grades.size() && grades[size_t(Grade())] != nullptr) {
    Shared::ArvMeta::HeroSlotClient::MakeSlots(slots, grades[size_t(Grade())]->HeroSlots);
  }
  if (arena.Leagues != nullptr) {
    const auto& leagues = *arena.Leagues;
    for (size_t i = 0; i < leagues.size(); ++i) {
      if (leagues[i] && leagues[i]->LeagueId == LeagueId) {
        currentLeagueDescription = leagues[i].get();
        // The next league is the neighbour in the list, not LeagueId + 1. With ids 10, 20, 30,
        // league 20 gets 30 as next and league 30 gets itself; a null neighbour also falls back to
        // the current one. Both pointers are borrowed from the description and last only as long
        // as it does.
        const LeagueDescription* next = i + 1 < leagues.size() ? leagues[i + 1].get() : nullptr;
        nextLeagueDescription = next ? next : leagues[i].get();
        break;
      }
    }
  }
  // Enemies given as (place, player id) (3, 5), (1, 9), (1, 2) end up as (1, 2), (1, 9), (3, 5).
  // An absent list stays absent.
  if (Enemies) std::sort(Enemies->begin(), Enemies->end(), EnemiesComparer::Instance);
}

bool StartAsyncPvpArenaBattleRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, AsyncArenaPvpBuildingId);
  dst.Add(EnemyPlayerId);
  dst.Add(ExpireTime);
  return true;
}

// The status travels as one byte in which Success is 2, not 0; a response left at its defaults
// means CantBattleWithPlayer.
bool StartAsyncPvpArenaBattleRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, Status);
  return true;
}

bool FinishAsyncPvpArenaBattleRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, AsyncPvpArenaBuilding);
  dst.Add(Win);
  DictionaryExtensions::AddDictionary(dst, HeroFrags);
  return true;
}

bool FinishAsyncPvpArenaBattleRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(NewRatingRatingPoints);
  const bool ok = dst.Add(Reward);
  dst.Add(ActualResults);
  return ok;
}

bool ForceGenerateEnemiesRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, AsyncPvpArenaBuildingId);
  return dst.Add(Price);
}

bool ReceiveReshuffleRewardResponse::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(GivenItems); }

}  // namespace Shared::ArvMeta::AsyncPvpArena

namespace Meta::Common::Yal::AsyncPvpArena {

bool GetPlayerInfoRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PlayerId);
  return true;
}

// The response carries no player id, so the caller must remember which player it asked for.
// TotalPower is an integer here but a float in Enemy, so the two layouts are not interchangeable.
bool GetPlayerInfoRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PlayerName);
  const bool ok = dst.Add(SelectedEnemyHeroes);
  dst.Add(TotalPower);
  dst.Add(Place);
  dst.Add(RatingPoints);
  dst.Add(BattlePlayed);
  return ok;
}

}  // namespace Meta::Common::Yal::AsyncPvpArena

namespace Meta::ArvMeta::AsyncPvpArena {

bool GetLeaderBoardResponse::LeaderBoardPlace::Hero::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(HeroDescId);
  Serializer::Extensions::NullableTypesExtensions::AddNullable(dst, SkinId);
  return true;
}

bool GetLeaderBoardResponse::LeaderBoardPlace::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PlayerId);
  dst.Add(Place);
  dst.Add(RatingPoints);
  const bool ok = dst.Add(Heroes);
  dst.Add(Power);
  dst.Add(PlayerName);
  dst.Add(Played);
  return ok;
}

bool GetLeaderBoardResponse::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(LeagueId);
  dst.Add(ReShuffleDate);
  const bool ok = dst.Add(Places);
  dst.Add(ReShufflingInProgress);
  dst.Add(EnableLeagues);
  return ok;
}

}  // namespace Meta::ArvMeta::AsyncPvpArena

namespace Shared::Meta::Common::Pvp {

// The mask is a fixed text, so not even the key's length shows. Keep BattleSecretKey out of this
// string when adding fields.
std::string BattleFoundRequest::ToString() const {
  return "GameEventItemId: " + std::to_string(GameEventItemId.mId) + ", BattleId: " + BattleId +
         ", BattleSecretKey: ***, Address: " + Address;
}

bool FindBattleRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(HeroItemDescId);
  dst.Add(MissionId);
  dst.Add(BotsCount);
  dst.Add(StartBattle);
  dst.Add(Coop);
  dst.Add(Power);
  return true;
}

bool BattleFoundRequest::Serialize(Serializer::IBinarySerializer& dst) {
  Serializer::Extensions::IdTypesExtensions::AddId(dst, GameEventItemId);
  dst.Add(BattleId);
  dst.Add(BattleSecretKey);
  dst.Add(Address);
  return true;
}

}  // namespace Shared::Meta::Common::Pvp

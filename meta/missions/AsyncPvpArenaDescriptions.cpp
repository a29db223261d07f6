/*
 * Passes the arena building, its leagues, bots and data record through a binary serializer, and
 * fills the building from that record at post-processing. The building's own wire form holds its
 * stages and the id of the data record; the remaining arena settings travel in the record.
 * OnPostprocess looks the record up by that id, copies the plain values, strings and vectors, and
 * points at the record's larger lists and owned objects. Serialize must therefore have supplied
 * the id before OnPostprocess runs, and the record must outlive the building's use of those
 * pointers.
 */
#include "meta/missions/AsyncPvpArenaDescriptions.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

bool AsyncPvpArenaWeakEnemySettings::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RandomFromAcceptableCount);
  dst.Add(BiggestEloNotAcceptableCount);
  return true;
}

bool AsyncPvpArenaMiddleEnemySettings::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RandomFromAcceptableCount);
  dst.Add(BiggestEloNotAcceptableCount);
  return true;
}

bool AsyncPvpArenaStrongEnemySettings::Serialize(Serializer::IBinarySerializer& dst) {
  // Delta exists only for strong enemies and leads the block, so this layout cannot be exchanged
  // with the weak and middle ones, which share a two-field form.
  dst.Add(Delta);
  dst.Add(RandomFromAcceptableCount);
  dst.Add(ClosestEloNotAcceptableCount);
  return true;
}

using Arena = AsyncPvpArenaBuildingItemDescription;

bool Arena::LeagueDescription::ReshuffleRewardDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MinPlace);
  return dst.Add(Items);
}

bool Arena::LeagueDescription::BattleRewardDescription::RewardDescription::Serialize(
    Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Items)) return false;
  dst.Add(MinPlacesDiff);
  return dst.Add(AdditionalRewards);
}

bool Arena::LeagueDescription::BattleRewardDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(WinRewards)) return false;
  return dst.Add(LoseRewards);
}

bool Arena::LeagueDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(LeagueId);
  dst.Add(MinPlayersCount);
  if (!dst.Add(ReshuffleRewards)) return false;
  if (!dst.Add(BattleRewards)) return false;
  dst.Add(RiseCount);
  dst.Add(FallCount);
  dst.Add(AttemptsCount);
  dst.Add(EnemiesGenerateMinutes);
  dst.Add(BattleAttemptGenerateIntervalSeconds);
  dst.Add(Name);
  dst.Add(Description);
  dst.Add(Icon);
  dst.Add(EnableByDefault);
  // The three strength settings close the league block in the order weak, middle, strong. Each
  // accessor returns the raw pointer of its setting, so a caller sees null where a setting is
  // absent.
  if (!dst.Add(mWeakEnemy)) return false;
  if (!dst.Add(mMiddleEnemy)) return false;
  return dst.Add(mStrongEnemy);
}

bool Arena::TicketBuyDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Price)) return false;
  dst.Add(MinBuyCount);
  return true;
}

bool Arena::BotDescription::HeroDescription::EquipDescription::Rune::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RuneDescId);
  dst.Add(Level);
  dst.Add(Grade);
  dst.Add(RpgParamIndexes);
  return true;
}

bool Arena::BotDescription::HeroDescription::EquipDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mItemDescId);
  dst.Add(mBotLevel);
  dst.Add(mGrade);
  return dst.Add(Runes);
}

bool Arena::BotDescription::HeroDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mHeroDescId);
  dst.Add(mBotLevel);
  if (!dst.Add(Equipments)) return false;
  dst.Add(mGrade);
  // SkinId is a std::optional and goes through AddNullable, which keeps a hero without a skin
  // distinct from one whose skin id is 0.
  AddNullable(dst, SkinId);
  return true;
}

bool Arena::BotDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(BotId);
  if (!dst.Add(Presets)) return false;
  dst.Add(StartPoints);
  return true;
}

void Arena::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  const AsyncPvpArenaBuildingDataDescription* found = nullptr;
  // A missing or null record is not an error here, unlike in the aggregator building. On a freshly
  // built object Leagues, BotsPool, BattlePrice and the other pointers then stay null and the
  // counts stay 0, so readers must check the pointers first.
  if (!itemsDescriptions.AsyncPvpArenaBuildingDataDescription.TryGetValue(_asyncPvpArenaData, found) || !found) {
    return;
  }
  // The database owns its records and hands them out read-only; the
  // leagues stay writable for its own reshuffle sort, which runs next.
  auto* data = const_cast<AsyncPvpArenaBuildingDataDescription*>(found);
  _reArrangeCron = data->reArrangeCron;
  // This points at the record's own list, so sorting through Leagues reorders the record's leagues
  // data too. BotsNames below is a copy, and later changes to the record do not reach it.
  Leagues = &data->Leagues;
  BotsNames = data->BotsNames;
  BotsPool = &data->BotsPool;
  BotsFightImitateIntervalSeconds = data->BotsFightImitateIntervalSeconds;
  FakeLeagueMinimumLiveMinutes = data->FakeLeagueMinimumLiveMinutes;
  DefaultSelectedHeroes = data->DefaultSelectedHeroes;
  MissionUid = data->MissionUid;
  // Ownership stays with the record's unique_ptr; the building only borrows the object and must
  // not delete it. The result is null when the record has no such object.
  EnemiesReRollDescription = data->EnemiesReRollDescription.get();
  BattlePrice = data->BattlePrice.get();
  ShuffleBattlesFinishSeconds = data->ShuffleBattlesFinishSeconds;
  ClientRatingRefreshCooldownMinutes = data->ClientRatingRefreshCooldownMinutes;
  ResetHour = data->ResetHour;
  TicketBuyDescriptions = &data->TicketBuyDescriptions;
  MinPlaceDiffEnemyBot = data->MinPlaceDiffEnemyBot;
  MaxPlaceDiffEnemyBot = data->MaxPlaceDiffEnemyBot;
  GenerateFullTicketsOnReshuffle = data->GenerateFullTicketsOnReshuffle;
  BlockBattleEnemyCount = data->BlockBattleEnemyCount;
  MaxCountBattleAdditionalRewards = data->MaxCountBattleAdditionalRewards;
}

bool Arena::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(_startStageId);
  if (!dst.Add(_stages)) return false;
  // Only the id is passed. The fields that OnPostprocess fills are not part of the building's wire
  // form, so a new setting belongs in the data record's Serialize and, if the building needs it,
  // in OnPostprocess as well.
  dst.Add(_asyncPvpArenaData);
  return DefaultBuildingItemDescription::Serialize(dst);
}

bool AsyncPvpArenaBuildingDataDescription::EloThreshold::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(FromRating);
  dst.Add(K);
  return true;
}

bool AsyncPvpArenaBuildingDataDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(reArrangeCron);
  if (!dst.Add(Leagues)) return false;
  dst.Add(BotsNames);
  if (!dst.Add(BotsPool)) return false;
  dst.Add(BotsFightImitateIntervalSeconds);
  // OnPostprocess does not copy this interval to the building, nor EloThresholds and
  // EloDiffCoefficient below; code that needs them has to read the data record.
  dst.Add(BotsPowerPresetChangeIntervalSeconds);
  dst.Add(FakeLeagueMinimumLiveMinutes);
  dst.Add(DefaultSelectedHeroes);
  dst.Add(MissionUid);
  if (!dst.Add(EnemiesReRollDescription)) return false;
  if (!dst.Add(BattlePrice)) return false;
  dst.Add(ShuffleBattlesFinishSeconds);
  dst.Add(ClientRatingRefreshCooldownMinutes);
  dst.Add(ResetHour);
  if (!dst.Add(TicketBuyDescriptions)) return false;
  dst.Add(MinPlaceDiffEnemyBot);
  dst.Add(MaxPlaceDiffEnemyBot);
  dst.Add(GenerateFullTicketsOnReshuffle);
  dst.Add(BlockBattleEnemyCount);
  dst.Add(MaxCountBattleAdditionalRewards);
  if (!dst.Add(EloThresholds)) return false;
  dst.Add(EloDiffCoefficient);
  return DescriptionBase::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal

/*
 * Binds the record classes of the daily, story, tower, aggregator and arena missions to fixed type
 * ids and text names in one registry. Control runs straight down through five groups, one per
 * included description header, and a refusal does not cut the run short. Within a group the ids
 * rise, but the groups interleave: the story building's 455 lies between the tower's 451 and 464.
 * Look through all the groups before giving a new record an id.
 */
#include "meta/missions/MissionRecords.h"

#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"

namespace Shared::CommonData::Yal {

// The aliases shorten the template arguments only. The strings spell out the whole nesting with
// dots, so League goes in as AsyncPvpArenaBuildingItemDescription.LeagueDescription; renaming an
// alias must leave the string alone.
bool RegisterMissionRecords(Battle::Common::ResourceTypeRegistry& r) {
  using Chain = DailyMissionChainDescription;
  using Board = AggregatorMissionsLeaderBoardDescription;
  using ArenaItem = AsyncPvpArenaBuildingItemDescription;
  using League = ArenaItem::LeagueDescription;
  using Hero = ArenaItem::BotDescription::HeroDescription;
  using ArenaData = AsyncPvpArenaBuildingDataDescription;
  // Starts true and can only fall, since &= still evaluates its right side after a failure. If 462
  // were refused, 463 and the rest would still be tried and the result would be false.
  bool ok = true;
  ok &= r.Register<DailyMissionTypes>(430, "DailyMissionTypes");
  ok &= r.Register<DailyMissionDescription>(462, "DailyMissionDescription");
  ok &= r.Register<DailyMissionsBuildingItemDescription>(463, "DailyMissionsBuildingItemDescription");
  ok &= r.Register<Chain>(477, "DailyMissionChainDescription");
  ok &= r.Register<Chain::MissionSettings>(478, "DailyMissionChainDescription.MissionSettings");
  // The innermost of three nested levels. A chain of 3 missions with 2 completion settings each
  // uses one record of 477, three of 478 and six of 479.
  ok &= r.Register<Chain::MissionSettings::FullCompletedNumberSettings>(
      479, "DailyMissionChainDescription.MissionSettings.FullCompletedNumberSettings");
  // The building registered as 463 refers to these stages by id and resolves them at
  // post-processing, while a stage holds its missions (462) and chains (477) directly.
  ok &= r.Register<DailyMissionsBuildingStageDescription>(497, "DailyMissionsBuildingStageDescription");

  ok &= r.Register<StoryMission>(419, "StoryMission");
  ok &= r.Register<StoryAct>(422, "StoryAct");
  ok &= r.Register<StoryMissionsBuildingItemDescription>(455, "StoryMissionsBuildingItemDescription");
  // Holds the acts, missions and hero slots; the building under 455 carries just this record's id
  // and borrows the lists later.
  ok &= r.Register<StoryMissionsBuildingDataDescription>(543, "StoryMissionsBuildingDataDescription");
  ok &= r.Register<StoryActReward>(549, "StoryActReward");

  ok &= r.Register<TowerMissionsBuildingItemDescription>(451, "TowerMissionsBuildingItemDescription");
  ok &= r.Register<TowerMissionDescription>(464, "TowerMissionDescription");
  // Same split as in the story group: 451 is the building, 544 the data it names.
  ok &= r.Register<TowerMissionsBuildingDataDescription>(544, "TowerMissionsBuildingDataDescription");

  ok &= r.Register<AggregatorMissionsBuildingDataDescription>(652, "AggregatorMissionsBuildingDataDescription");
  ok &= r.Register<AggregatorMissionsBuildingItemDescription>(653, "AggregatorMissionsBuildingItemDescription");
  ok &= r.Register<AggregatorMissionsMapPointDescription>(654, "AggregatorMissionsMapPointDescription");
  ok &= r.Register<AggregatorMissionsMissionDescription>(655, "AggregatorMissionsMissionDescription");
  ok &= r.Register<AggregatorMissionsBuildingGradeDescription>(656, "AggregatorMissionsBuildingGradeDescription");
  ok &= r.Register<AggregatorMissionsPointsCoeffs>(664, "AggregatorMissionsPointsCoeffs");
  ok &= r.Register<AggregatorMissionsMaxMissionPowerDescription>(665, "AggregatorMissionsMaxMissionPowerDescription");
  ok &= r.Register<AggregatorMissionMutatorVisualDescription>(670, "AggregatorMissionMutatorVisualDescription");
  ok &= r.Register<Board>(682, "AggregatorMissionsLeaderBoardDescription");
  // Both range kinds are entered under their own ids, and the visual they refer to through Range
  // has a separate one, 686.
  ok &= r.Register<Board::PercentRange>(683, "AggregatorMissionsLeaderBoardDescription.PercentRange");
  ok &= r.Register<Board::CountRange>(684, "AggregatorMissionsLeaderBoardDescription.CountRange");
  ok &= r.Register<Board::Range::VisualDescription>(686,
                                                    "AggregatorMissionsLeaderBoardDescription.Range.VisualDescription");

  ok &= r.Register<ArenaItem>(510, "AsyncPvpArenaBuildingItemDescription");
  ok &= r.Register<AsyncPvpArenaStageDescription>(511, "AsyncPvpArenaStageDescription");
  ok &= r.Register<League>(512, "AsyncPvpArenaBuildingItemDescription.LeagueDescription");
  ok &= r.Register<League::BattleRewardDescription>(
      513, "AsyncPvpArenaBuildingItemDescription.LeagueDescription.BattleRewardDescription");
  ok &= r.Register<League::ReshuffleRewardDescription>(
      514, "AsyncPvpArenaBuildingItemDescription.LeagueDescription.ReshuffleRewardDescription");
  ok &= r.Register<ArenaItem::BotDescription>(517, "AsyncPvpArenaBuildingItemDescription.BotDescription");
  ok &= r.Register<Hero>(518, "AsyncPvpArenaBuildingItemDescription.BotDescription.HeroDescription");
  ok &= r.Register<Hero::EquipDescription>(
      519, "AsyncPvpArenaBuildingItemDescription.BotDescription.HeroDescription.EquipDescription");
  // Nested in the battle reward of 513, yet placed here because the lines follow the ids and not
  // the nesting.
  ok &= r.Register<League::BattleRewardDescription::RewardDescription>(
      534, "AsyncPvpArenaBuildingItemDescription.LeagueDescription.BattleRewardDescription.RewardDescription");
  ok &= r.Register<ArenaItem::TicketBuyDescription>(538, "AsyncPvpArenaBuildingItemDescription.TicketBuyDescription");
  ok &= r.Register<ArenaData>(545, "AsyncPvpArenaBuildingDataDescription");
  ok &= r.Register<ArenaData::EloThreshold>(599, "AsyncPvpArenaBuildingDataDescription.EloThreshold");
  ok &= r.Register<ArenaData::WeakEnemySettings>(600, "AsyncPvpArenaBuildingDataDescription.WeakEnemySettings");
  ok &= r.Register<ArenaData::MiddleEnemySettings>(601, "AsyncPvpArenaBuildingDataDescription.MiddleEnemySettings");
  ok &= r.Register<ArenaData::StrongEnemySettings>(602, "AsyncPvpArenaBuildingDataDescription.StrongEnemySettings");
  ok &= r.Register<ArenaItem::BotDescription::Preset>(603, "AsyncPvpArenaBuildingItemDescription.BotDescription.Preset");
  // Hero already stands for the first three of the five name parts, so the template argument looks
  // shorter than the string.
  ok &= r.Register<Hero::EquipDescription::Rune>(
      644, "AsyncPvpArenaBuildingItemDescription.BotDescription.HeroDescription.EquipDescription.Rune");
  // False says that at least one record was refused, not which. Nothing here takes back the
  // registrations that succeeded.
  return ok;
}

}  // namespace Shared::CommonData::Yal

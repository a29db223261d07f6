// The daily quests and the season boards on the offline meta server, over
// the sample content (content/ItemsDb.xml): the day's three chains (patrol
// 1: three missions at powers 200, 300, 400; supply 2: two, 250 and 350;
// hunt 3: one, 450), a won mission's drop given once and the chain counted
// on, the last one collecting the chain, a new day's list at midnight UTC,
// the start kept across runs; the expeditions' round and season boards.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "meta/models/AggregatorModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/HeroModels.h"
#include "net/models/EmptyModels.h"
#include "servers/tests/GameRig.h"

// A namespace of its own: the servers' sources build as one unit.
namespace QuestRulesTesting {

using ServersTesting::GameRig;
using ServersTesting::RIG_START;
namespace Daily = Shared::ArvMeta::DailyMissions;
namespace Common = Shared::Meta::Common;
using Building = Daily::DailyMissionBuildingClient;
using Chain = Daily::DailyMissionsChainClient;
using StartRequest = Common::StartDailyMissionRequest;
using CompleteResponse = Daily::CompleteDailyMissionRequest::Response;
using Shared::ArvMeta::Items::ItemID;

constexpr int16_t GOLD = 13;
constexpr int16_t HARD = 51;
constexpr int16_t DUST = 57;
constexpr const char* START = "DailyMissions.StartDailyMission";
constexpr const char* COMPLETE = "DailyMissions.CompleteDailyMission";
// The rig's day ends at 2027-01-03 00:00 UTC (the building resets at hour 0).
constexpr int64_t MIDNIGHT = RIG_START + 14 * 60 * 60;

ItemID FirstHero(GameRig& rig) {
  for (const auto& entry : rig.State().Items) {
    if (dynamic_cast<Shared::ArvMeta::Items::HeroItem*>(entry->Item.get()) != nullptr) return entry->Item->ItemId;
  }
  return ItemID::Invalid;
}

Chain* ChainOf(GameRig& rig, int16_t descId) {
  Building* building = rig.First<Building>();
  if (building == nullptr || !building->_missionsChains) return nullptr;
  for (auto& chain : *building->_missionsChains) {
    if (chain != nullptr && chain->_chainDescId == descId) return chain.get();
  }
  return nullptr;
}

StartRequest StartOf(GameRig& rig, const Serializer::Guid& chain, ItemID hero) {
  return StartRequest(chain, hero, rig.First<Building>()->ItemId, 1800);
}

// The start's result code, or -1 when it was refused.
int32_t Start(GameRig& rig, int16_t chainDescId) {
  Chain* chain = ChainOf(rig, chainDescId);
  if (chain == nullptr) return -1;
  const auto* answer = rig.AskFor<StartRequest::Response>(START, StartOf(rig, chain->_chainId, FirstHero(rig)));
  return answer != nullptr ? int32_t(answer->Result) : -1;
}

const CompleteResponse* Complete(GameRig& rig, bool won) {
  Daily::CompleteDailyMissionRequest request;
  request.Success = won;
  return rig.AskFor<CompleteResponse>(COMPLETE, request);
}

TEST(QuestRules, ANewDayOffersTheStagesChainsEachAtItsFirstMission) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  Building* building = rig.First<Building>();
  ASSERT_NE(building, nullptr);
  ASSERT_TRUE(building->_missionsChains.has_value());
  // The stage offers three chains and has three of positive weight: all of them.
  ASSERT_EQ(building->_missionsChains->size(), 3u);
  struct Expected {
    int16_t desc;
    int32_t missions;
    int32_t power;
    int32_t gold;
  };
  const Expected expected[] = {{1, 3, 200, 300}, {2, 2, 250, 400}, {3, 1, 450, 1000}};
  std::set<Serializer::Guid> ids;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.desc);
    const Chain* chain = ChainOf(rig, e.desc);
    ASSERT_NE(chain, nullptr);
    ids.insert(chain->_chainId);
    EXPECT_EQ(chain->_missionsCount, e.missions);
    EXPECT_EQ(chain->_completedMissionsCount, 0);
    EXPECT_FALSE(chain->_collected);
    ASSERT_NE(chain->_nextMission, nullptr);
    EXPECT_EQ(chain->_nextMission->RecommendedPower(), e.power);
    // The pool's one mission (the ford, id 1).
    EXPECT_EQ(chain->_nextMission->MissionDescId(), 1);
    ASSERT_NE(chain->_nextMission->DropItems(), nullptr);
    const auto& drop = chain->_nextMission->DropItems()->Items;
    const auto gold = std::find_if(drop.begin(), drop.end(), [](const auto& d) { return d->ItemDescId == GOLD; });
    ASSERT_NE(gold, drop.end());
    EXPECT_EQ((*gold)->Count, e.gold);
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(building->_nextDailyMissionsListUpdateDate, std::optional<int32_t>(int32_t(MIDNIGHT)));
  EXPECT_EQ(building->NextReplaceDailyMissionsDate, std::optional<int32_t>(int32_t(MIDNIGHT)));
}

TEST(QuestRules, AWonMissionGivesItsDropOnceAndCountsTheChainOn) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  const int64_t gold = rig.Held(GOLD);
  const int64_t dust = rig.Held(DUST);
  const int64_t hard = rig.Held(HARD);
  ASSERT_EQ(Start(rig, 1), int32_t(StartRequest::Response::ResultCode::Ok));
  const CompleteResponse* done = Complete(rig, true);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->ResultCode, Daily::CompleteDailyMissionResultCode::Ok);
  ASSERT_NE(done->DropItems, nullptr);
  EXPECT_EQ(done->DropItems->Items.size(), 2u);
  // The patrol's first mission: 300 gold and 10 dust.
  EXPECT_EQ(rig.Held(GOLD), gold + 300);
  EXPECT_EQ(rig.Held(DUST), dust + 10);
  const Chain* patrol = ChainOf(rig, 1);
  ASSERT_NE(patrol, nullptr);
  EXPECT_EQ(patrol->_completedMissionsCount, 1);
  ASSERT_NE(patrol->_nextMission, nullptr);
  EXPECT_EQ(patrol->_nextMission->RecommendedPower(), 300);
  EXPECT_FALSE(patrol->_collected);
  // Once: a second completion has no start.
  const CompleteResponse* again = Complete(rig, true);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ResultCode, Daily::CompleteDailyMissionResultCode::NotStarted);
  EXPECT_EQ(rig.Held(GOLD), gold + 300);
  // A lost mission ends the start and gives nothing.
  ASSERT_EQ(Start(rig, 1), 0);
  EXPECT_EQ(Complete(rig, false)->ResultCode, Daily::CompleteDailyMissionResultCode::Ok);
  EXPECT_EQ(ChainOf(rig, 1)->_completedMissionsCount, 1);
  EXPECT_EQ(rig.Held(GOLD), gold + 300);
  // The hunt's one mission (20 hard, 1000 gold) collects its chain.
  ASSERT_EQ(Start(rig, 3), 0);
  ASSERT_NE(Complete(rig, true), nullptr);
  EXPECT_EQ(rig.Held(HARD), hard + 20);
  EXPECT_EQ(rig.Held(GOLD), gold + 1300);
  const Chain* hunt = ChainOf(rig, 3);
  EXPECT_TRUE(hunt->_collected);
  EXPECT_EQ(hunt->_nextMission, nullptr);
  EXPECT_EQ(hunt->_completedMissionsCount, 1);
  EXPECT_NE(rig.Refusal(START, StartOf(rig, hunt->_chainId, FirstHero(rig))).find("no mission left"), std::string::npos);
}

TEST(QuestRules, StartsOfNoChainOrWithoutAHeroAreRefused) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  const Serializer::Guid patrol = ChainOf(rig, 1)->_chainId;
  // A chain of no list of the player's.
  const auto* old = rig.AskFor<StartRequest::Response>(START, StartOf(rig, Serializer::Guid(7, 7, 7, {}), FirstHero(rig)));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->Result, StartRequest::Response::ResultCode::ChainIsOld);
  EXPECT_NE(rig.Refusal(START, StartOf(rig, patrol, ItemID::DeserializeFrom(99999))).find("owns no hero 99999"),
            std::string::npos);
  StartRequest elsewhere(patrol, FirstHero(rig), ItemID::DeserializeFrom(88888), 1800);
  EXPECT_NE(rig.Refusal(START, elsewhere).find("no daily missions building 88888"), std::string::npos);
  // No price to add a chain for in the sample, and no finished chain.
  EXPECT_FALSE(rig.Refusal("DailyMissions.ForceAddChain", Shared::ArvMeta::EmptyRequest()).empty());
  // Nothing was started by any of them.
  EXPECT_EQ(Complete(rig, true)->ResultCode, Daily::CompleteDailyMissionResultCode::NotStarted);
  EXPECT_TRUE(rig.State().StartedDailyChain.empty());
}

TEST(QuestRules, MidnightRenewsTheListAndAStartOutlivesARestart) {
  Testing::TempFolder dir;
  Serializer::Guid before;
  {
    GameRig rig(dir);
    ASSERT_EQ(Start(rig, 1), 0);
    ASSERT_NE(Complete(rig, true), nullptr);
    // Started, then the servers stop.
    ASSERT_EQ(Start(rig, 1), 0);
    before = ChainOf(rig, 1)->_chainId;
  }
  {
    // The same day: the kept start completes the patrol's second mission
    // (500 gold).
    GameRig rig(dir, MIDNIGHT - 1);
    EXPECT_EQ(ChainOf(rig, 1)->_chainId, before);
    const int64_t gold = rig.Held(GOLD);
    ASSERT_NE(Complete(rig, true), nullptr);
    EXPECT_EQ(rig.Held(GOLD), gold + 500);
    EXPECT_EQ(ChainOf(rig, 1)->_completedMissionsCount, 2);
    ASSERT_EQ(Start(rig, 1), 0);
    // Past midnight the next connection finds a new list: a start of the
    // old one is over.
    rig.now = MIDNIGHT;
    rig.Connect();
    const Chain* renewed = ChainOf(rig, 1);
    ASSERT_NE(renewed, nullptr);
    EXPECT_NE(renewed->_chainId, before);
    EXPECT_EQ(renewed->_completedMissionsCount, 0);
    EXPECT_EQ(rig.First<Building>()->_nextDailyMissionsListUpdateDate,
              std::optional<int32_t>(int32_t(MIDNIGHT + 24 * 60 * 60)));
    EXPECT_EQ(Complete(rig, true)->ResultCode, Daily::CompleteDailyMissionResultCode::NotStarted);
    const auto* old = rig.AskFor<StartRequest::Response>(START, StartOf(rig, before, FirstHero(rig)));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->Result, StartRequest::Response::ResultCode::ChainIsOld);
  }
}

// ---------------------------------------------------------------- the boards

using BoardRequest = Common::AggregatorMissionsGetLeaderBoardRequest;
using Expeditions = Common::AggregatorMissionsBuildingClientItem;

const BoardRequest::Response* Board(GameRig& rig, Common::AggregatorMissionsGetLeaderBoardType type) {
  BoardRequest request;
  request.BuildingId = rig.First<Expeditions>()->ItemId;
  request.LeaderBoardType = type;
  return rig.AskFor<BoardRequest::Response>("AggregatorMissions.GetLeaderBoard", request);
}

TEST(SeasonRules, TheSeasonBoardListsTheRivalsAndThePlayer) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  Expeditions* expeditions = rig.First<Expeditions>();
  ASSERT_NE(expeditions, nullptr);
  EXPECT_TRUE(expeditions->HasDailyLeaderBoard);
  EXPECT_TRUE(expeditions->HasSeasonLeaderBoard);
  const auto* season = Board(rig, Common::AggregatorMissionsGetLeaderBoardType::Season);
  ASSERT_NE(season, nullptr);
  EXPECT_EQ(season->ResultCode, Common::AggregatorMissionsGetLeaderBoardResultCode::Ok);
  // One range of 100 places: all 30 rivals and the player, who has no
  // points yet and so comes last.
  const int32_t players = Servers::Game::SEASON_RIVALS + 1;
  ASSERT_EQ(season->Ranges.size(), 1u);
  const auto& rows = season->Ranges[0]->Entries;
  ASSERT_EQ(rows.size(), size_t(players));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->Place, int32_t(i + 1));
    EXPECT_FALSE(rows[i]->PlayerName.empty());
    if (i > 0) {
      EXPECT_LE(rows[i]->Points, rows[i - 1]->Points);
    }
  }
  EXPECT_EQ(rows.back()->PlayerId, GameRig::PLAYER);
  EXPECT_EQ(rows.back()->Points, 0);
  EXPECT_EQ(season->Place, players);
  const int64_t seasonSeconds = Servers::Game::SEASON_DAYS * 24 * 60 * 60;
  EXPECT_GT(season->ResetTime, RIG_START);
  EXPECT_LE(season->ResetTime, RIG_START + seasonSeconds);
  EXPECT_EQ((season->ResetTime - Servers::Game::SEASONS_START) % seasonSeconds, 0);
  // 2027-01-02 lies 366 days after the seasons' start: in the 14th season,
  // on its 3rd day.
  EXPECT_EQ(season->GenNumber, 14);
  EXPECT_EQ(rig.First<Expeditions>()->SeasonNumber, 14);
  const auto* round = Board(rig, Common::AggregatorMissionsGetLeaderBoardType::Daily);
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(round->GenNumber, 3);
}

TEST(SeasonRules, TheRoundBoardFillsItsRangesByCountAndShare) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  const int32_t players = Servers::Game::SEASON_RIVALS + 1;
  // The round's ranges: the first 3 places, then down to half the players.
  const auto* round = Board(rig, Common::AggregatorMissionsGetLeaderBoardType::Daily);
  ASSERT_NE(round, nullptr);
  ASSERT_EQ(round->Ranges.size(), 2u);
  ASSERT_EQ(round->Ranges[0]->Entries.size(), 3u);
  EXPECT_EQ(round->Ranges[0]->Entries[0]->Place, 1);
  ASSERT_EQ(round->Ranges[1]->Entries.size(), size_t(players / 2 - 3));
  EXPECT_EQ(round->Ranges[1]->Entries.front()->Place, 4);
  EXPECT_EQ(round->Ranges[1]->Entries.back()->Place, players / 2);
  EXPECT_EQ(round->Place, players);
  EXPECT_EQ(round->ResetTime, int32_t(MIDNIGHT));
  // The round's new missions come when its board resets.
  EXPECT_EQ(rig.First<Expeditions>()->NextGenerateTime, int32_t(MIDNIGHT));
  // With more points than all but the best rival the player is second.
  rig.First<Expeditions>()->GenerationPointsSum = round->Ranges[0]->Entries[0]->Points - 1;
  const auto* better = Board(rig, Common::AggregatorMissionsGetLeaderBoardType::Daily);
  ASSERT_NE(better, nullptr);
  EXPECT_EQ(better->Place, 2);
  EXPECT_EQ(better->Ranges[0]->Entries[1]->PlayerId, GameRig::PLAYER);
  // A building the player does not own is refused.
  BoardRequest stranger;
  stranger.BuildingId = ItemID::DeserializeFrom(77777);
  EXPECT_NE(rig.Refusal("AggregatorMissions.GetLeaderBoard", stranger).find("77777"), std::string::npos);
}

}  // namespace QuestRulesTesting

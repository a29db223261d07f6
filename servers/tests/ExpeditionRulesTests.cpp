// The expeditions on the offline meta server, over the sample content's
// season (content/ItemsDb.xml, data "season"): three points of the marsh's
// mission, a round a day from 00:00 UTC, power caps 150 and 250 (and 400
// once the marsh is won), the second point for guardians only with a pool
// entry rolled only for a player who won the marsh, the third open only to
// such a player; scores of 400 x health + (600 - 2 x seconds) times the
// stars' coefficient (1, 1.5, 2, 3), a star giving one account
// experience (item 48), first stars 200 coins, 20 dust and 10 gems, the
// reward bar 300 coins at 3 stars. The rig's clock steps the rounds.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "meta/models/AggregatorModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/QuestModels.h"
#include "net/models/EmptyModels.h"
#include "servers/tests/GameRig.h"

// Named apart: the servers' tests compile in batches together.
namespace ExpeditionRulesTesting {

using ServersTesting::GameRig;
using ServersTesting::RIG_START;
namespace Common = Shared::Meta::Common;
namespace Items = Shared::ArvMeta::Items;
using Building = Common::AggregatorMissionsBuildingClientItem;
using Items::ItemID;
using Result = Common::CompleteAggregatorMissionRequest;
using ResultCode = Common::CompleteAggregatorMissionResultCode;

constexpr const char* START = "AggregatorMissions.StartMission";
constexpr const char* COMPLETE = "AggregatorMissions.CompleteMission";
constexpr const char* COLLECT = "RewardBar.CollectReward";
constexpr int16_t WARDEN = 1;  // a guardian (class 1)
constexpr int16_t RANGER = 2;  // a marksman
constexpr int16_t COINS = 13;
constexpr int16_t DUST = 57;
constexpr int16_t STAR = 48;
constexpr int64_t DAY = 24 * 60 * 60;
// The rig's round ends at 2027-01-03 00:00 UTC.
constexpr int64_t MIDNIGHT = RIG_START + 14 * 60 * 60;

// A hero of the player's made by hand (grade 1, level 1), kept.
ItemID AddHero(GameRig& rig, int16_t descId) {
  Items::Item& hero = rig.State().Add(
      std::make_unique<Items::HeroItem>(ItemID::Invalid, descId, descId, 1, 1, std::vector<ItemID>{}, std::nullopt, 0, std::nullopt));
  rig.Keep();
  return hero.ItemId;
}

void WinTheMarsh(GameRig& rig) {
  rig.State().Story.push_back(Servers::Game::StoryProgress{"chapter.marshlands", "mission.mossbank_ford", 3, 1});
  rig.Keep();
}

Common::StartAggregatorMissionRequest StartOf(GameRig& rig, int32_t point, ItemID hero) {
  Common::StartAggregatorMissionRequest request;
  request.HeroItemId = hero;
  request.BuildingItemId = rig.First<Building>()->ItemId;
  request.MapPointIndex = point;
  return request;
}

Result ResultOf(bool won, uint8_t stars, float health, int32_t seconds) {
  Result result;
  result.IsWin = won;
  result.Stars = stars;
  result.RemainingHp = health;
  result.Duration = seconds;
  return result;
}

const Result::Response* Complete(GameRig& rig, const Result& result) { return rig.AskFor<Result::Response>(COMPLETE, result); }

int32_t StarsOf(const Common::AggregatorMissionsMapPointClient& point) {
  int32_t stars = 0;
  for (const auto& quest : point.MissionQuests) stars += quest->Completed ? 1 : 0;
  return stars;
}

TEST(ExpeditionRules, ARoundGivesEveryPointItsMissionQuestsAndPower) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  Building* building = rig.First<Building>();
  ASSERT_NE(building, nullptr);
  EXPECT_EQ(building->NextGenerateTime, int32_t(MIDNIGHT));
  EXPECT_EQ(building->MaxMissionPowers, (std::vector<float>{150.0f, 250.0f}));
  ASSERT_EQ(building->MapPoints.size(), 3u);
  const std::vector<float> powers = {150.0f, 250.0f, 250.0f};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& point = *building->MapPoints[size_t(i)];
    EXPECT_EQ(point.Index, i);
    // Every point has one entry its player may roll: the first.
    EXPECT_EQ(point.MissionIndex, 0);
    ASSERT_EQ(point.MissionQuests.size(), 2u);
    EXPECT_EQ(point.MissionQuests[0]->Index, 0);
    EXPECT_GE(point.MissionQuests[1]->Index, 0);
    EXPECT_LT(point.MissionQuests[1]->Index, i == 2 ? 2 : 1);
    EXPECT_EQ(StarsOf(point), 0);
    EXPECT_EQ(point.Points, 0);
    EXPECT_EQ(point.RequiredPower, powers[size_t(i)]);
  }
  ASSERT_NE(building->RewardBar, nullptr);
  ASSERT_EQ(building->RewardBar->Rewards.size(), 3u);
  EXPECT_FALSE(building->RewardBar->Rewards[0]->IsCollected);
  EXPECT_FALSE(building->RewardBar->Rewards[0]->IsAvailable);
  // Connecting again in the round changes nothing; the next round is new.
  building->MapPoints[0]->Points = 5;
  rig.Connect();
  EXPECT_EQ(rig.First<Building>()->MapPoints[0]->Points, 5);
  rig.now = MIDNIGHT;
  rig.Connect();
  EXPECT_EQ(rig.First<Building>()->NextGenerateTime, int32_t(MIDNIGHT + DAY));
  EXPECT_EQ(rig.First<Building>()->MapPoints[0]->Points, 0);
}

TEST(ExpeditionRules, ARollRequirementDecidesWhatAPointMayRoll) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  std::set<int32_t> rolled;
  for (int32_t round = 0; round < 24; ++round) {
    rig.now = MIDNIGHT + round * DAY;
    rig.Connect();
    rolled.insert(rig.First<Building>()->MapPoints[1]->MissionIndex);
  }
  EXPECT_EQ(rolled, std::set<int32_t>{0});
  // Once the marsh is won the harder entry (weight 3 of 4) rolls too, and
  // the third power cap applies.
  WinTheMarsh(rig);
  rolled.clear();
  for (int32_t round = 24; round < 48; ++round) {
    rig.now = MIDNIGHT + round * DAY;
    rig.Connect();
    rolled.insert(rig.First<Building>()->MapPoints[1]->MissionIndex);
  }
  EXPECT_EQ(rolled, (std::set<int32_t>{0, 1}));
  EXPECT_EQ(rig.First<Building>()->MaxMissionPowers, (std::vector<float>{150.0f, 250.0f, 400.0f}));
  EXPECT_EQ(rig.First<Building>()->MapPoints[2]->RequiredPower, 400.0f);
}

TEST(ExpeditionRules, TheServerJudgesAStartAndRefusesWithTheReason) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  const ItemID warden = AddHero(rig, WARDEN);
  const ItemID ranger = AddHero(rig, RANGER);
  const ItemID busy = AddHero(rig, WARDEN);
  static_cast<Items::HeroItem*>(rig.State().Find(busy))->State = Items::HeroItemState::Mining;
  rig.Keep();
  struct Case {
    const char* name;
    int32_t point;
    ItemID hero;
    bool otherBuilding;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"a building the player lacks", 0, warden, true, "the player has no expeditions building"},
      {"a point the season lacks", 7, warden, false, "there is no expedition 8"},
      {"a point before the marsh is won", 2, warden, false,
       "expedition 3 is closed: story mission 'mission.mossbank_ford' is won with 0 stars, 1 asked"},
      {"a hero the player lacks", 0, ItemID::DeserializeFrom(99999), false, "the player owns no hero"},
      {"a marksman where guardians go", 1, ranger, false,
       "cannot go on expedition 2: item " + std::to_string(ranger.mId) + " is not a hero of class 1"},
      {"a hero in the mine", 0, busy, false, "is busy with the mine"},
  };
  const std::string kept = rig.Kept();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Common::StartAggregatorMissionRequest request = StartOf(rig, c.point, c.hero);
    if (c.otherBuilding) request.BuildingItemId = ItemID::DeserializeFrom(77777);
    const std::string refusal = rig.Refusal(START, request);
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    EXPECT_EQ(rig.State().ExpeditionPoint, -1);
    EXPECT_EQ(rig.Kept(), kept);
  }
  // The guardian goes; the start is kept across runs.
  ASSERT_NE(rig.AskFor<Shared::ArvMeta::EmptyResponse>(START, StartOf(rig, 1, warden)), nullptr);
  EXPECT_EQ(rig.State().ExpeditionPoint, 1);
  GameRig again(dir);
  EXPECT_EQ(again.State().ExpeditionPoint, 1);
  EXPECT_EQ(again.State().ExpeditionHero, warden.mId);
  EXPECT_EQ(again.State().ExpeditionRound, int32_t(MIDNIGHT));
}

TEST(ExpeditionRules, AWonExpeditionCountsItsStarsScoreAndRewards) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  const ItemID warden = AddHero(rig, WARDEN);
  const int64_t coins = rig.Held(COINS);
  const int64_t stars = rig.Held(STAR);
  ASSERT_NE(rig.AskFor<Shared::ArvMeta::EmptyResponse>(START, StartOf(rig, 0, warden)), nullptr);
  // One battle star meets the core quest (objective 0), the grade-1 hero
  // the other: 2 stars, (400 x 0.5 + 600 - 2 x 100) x 2 = 1200 points.
  const Result::Response* won = Complete(rig, ResultOf(true, 1, 0.5f, 100));
  ASSERT_NE(won, nullptr);
  EXPECT_EQ(won->ResultCode, ResultCode::Ok);
  EXPECT_EQ(won->Stars, 2);
  EXPECT_EQ(won->Points, 1200);
  ASSERT_NE(won->DropItems, nullptr);
  EXPECT_EQ(rig.Held(COINS), coins + 200);
  EXPECT_EQ(rig.Held(STAR), stars + 2);
  Building* building = rig.First<Building>();
  EXPECT_EQ(StarsOf(*building->MapPoints[0]), 2);
  EXPECT_EQ(building->MapPoints[0]->Points, 1200);
  EXPECT_EQ(building->GenerationPointsSum, 1200);
  EXPECT_EQ(building->SeasonPointsSum, 1200);
  // A weaker win counts no points and gives no first reward again:
  // (0 + 600 - 2 x 300) x 2 = 0.
  ASSERT_NE(rig.AskFor<Shared::ArvMeta::EmptyResponse>(START, StartOf(rig, 0, warden)), nullptr);
  const Result::Response* weaker = Complete(rig, ResultOf(true, 3, 0.0f, 300));
  ASSERT_NE(weaker, nullptr);
  EXPECT_EQ(weaker->Points, 0);
  EXPECT_EQ(rig.Held(COINS), coins + 200);
  EXPECT_EQ(rig.Held(STAR), stars + 2);
  EXPECT_EQ(rig.First<Building>()->GenerationPointsSum, 1200);
  // The second point, the warden's own: its quests give 2 stars and 20 dust.
  const int64_t dust = rig.Held(DUST);
  ASSERT_NE(rig.AskFor<Shared::ArvMeta::EmptyResponse>(START, StartOf(rig, 1, warden)), nullptr);
  const Result::Response* second = Complete(rig, ResultOf(true, 1, 1.0f, 0));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Stars, 2);
  // (400 + 600) x 2 = 2000: the round's and season's sums add it.
  EXPECT_EQ(second->Points, 2000);
  EXPECT_EQ(rig.Held(DUST), dust + 20);
  EXPECT_EQ(rig.First<Building>()->GenerationPointsSum, 3200);
  // A new round starts the round's sum afresh; the season keeps its own.
  rig.now = MIDNIGHT;
  rig.Connect();
  EXPECT_EQ(rig.First<Building>()->GenerationPointsSum, 0);
  EXPECT_EQ(rig.First<Building>()->SeasonPointsSum, 3200);
}

TEST(ExpeditionRules, ACompletionAnswersNotStartedRerolledOrALoss) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  const ItemID warden = AddHero(rig, WARDEN);
  EXPECT_EQ(Complete(rig, ResultOf(true, 3, 1.0f, 0))->ResultCode, ResultCode::NotStarted);
  // Started before midnight, finished after: the round's missions are gone.
  ASSERT_NE(rig.AskFor<Shared::ArvMeta::EmptyResponse>(START, StartOf(rig, 0, warden)), nullptr);
  rig.now = MIDNIGHT + 1;
  const int64_t coins = rig.Held(COINS);
  EXPECT_EQ(Complete(rig, ResultOf(true, 3, 1.0f, 0))->ResultCode, ResultCode::Rerolled);
  EXPECT_EQ(rig.Held(COINS), coins);
  // A lost battle earns nothing and ends the start.
  ASSERT_NE(rig.AskFor<Shared::ArvMeta::EmptyResponse>(START, StartOf(rig, 0, warden)), nullptr);
  const Result::Response* lost = Complete(rig, ResultOf(false, 0, 0.0f, 60));
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->ResultCode, ResultCode::Ok);
  EXPECT_EQ(lost->Points, 0);
  EXPECT_TRUE(lost->DropItems->Items.empty());
  EXPECT_EQ(rig.Held(COINS), coins);
  EXPECT_EQ(Complete(rig, ResultOf(true, 3, 1.0f, 0))->ResultCode, ResultCode::NotStarted);
}

TEST(ExpeditionRules, TheRewardBarPaysAPointTheRoundsStarsReachOnce) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  const ItemID warden = AddHero(rig, WARDEN);
  const Common::RewardBarCollectRewardRequest collect(rig.First<Building>()->ItemId, 0);
  EXPECT_EQ(rig.Refusal(COLLECT, collect), "the reward for 3 stars needs them; this round holds 0");
  for (int32_t point = 0; point < 2; ++point) {
    ASSERT_NE(rig.AskFor<Shared::ArvMeta::EmptyResponse>(START, StartOf(rig, point, warden)), nullptr);
    ASSERT_NE(Complete(rig, ResultOf(true, 1, 1.0f, 0)), nullptr);
  }
  EXPECT_TRUE(rig.First<Building>()->RewardBar->Rewards[0]->IsAvailable);
  EXPECT_FALSE(rig.First<Building>()->RewardBar->Rewards[1]->IsAvailable);
  const int64_t coins = rig.Held(COINS);
  const auto* paid = rig.AskFor<Common::RewardBarCollectRewardRequest::Response>(COLLECT, collect);
  ASSERT_NE(paid, nullptr);
  EXPECT_EQ(rig.Held(COINS), coins + 300);
  EXPECT_TRUE(rig.First<Building>()->RewardBar->Rewards[0]->IsCollected);
  EXPECT_EQ(rig.Refusal(COLLECT, collect), "the reward for 3 stars was collected already");
  EXPECT_EQ(rig.Refusal(COLLECT, Common::RewardBarCollectRewardRequest(rig.First<Building>()->ItemId, 1)),
            "the reward for 6 stars needs them; this round holds 4");
  EXPECT_EQ(rig.Held(COINS), coins + 300);
}

}  // namespace ExpeditionRulesTesting

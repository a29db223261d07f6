// The battle pass rules and the arena leaderboard rules, worked by hand over
// small ladders and tables: progress quadruples, levels, ready rewards per
// track, reward ranges, the rise and fall zones and the shop's new-goods
// mark; and what they give for data the server should not send.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "client/app/inventory/AsyncPvpLeaderBoardExtensions.h"
#include "client/app/inventory/BattlePassExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/database/Drops.h"
#include "meta/models/BattlePassModels.h"
#include "platform/prefs/Preferences.h"
#include "testing/app/MetaRig.h"

namespace {

namespace Yal = Shared::CommonData::Yal;
using ArvMeta::AsyncPvpLeaderBoardExtensions;
using ArvMeta::BattlePassProgress;
using ArvMeta::ShopBuildingExtensions;
namespace Rules = ArvMeta::BattlePassRules;
using Milestone = Yal::BattlePassComponentDescription::MilestoneDescription;
using Ladder = Yal::RecordList<Milestone>;

// free/paid: 'i' fixed item, 'f' fake drop only, 'l' loot table only, '-' nothing.
std::unique_ptr<Milestone> Step(int32_t stars, char free = 'i', char paid = 'i') {
  // Both drop containers are allocated for each kind, '-' included, so the rules under test meet
  // an empty reward here and not a null one.
  auto m = std::make_unique<Milestone>();
  m->StarsCount = stars;
  m->Reward = std::make_unique<Yal::DropItems>();
  m->BattlePassReward = std::make_unique<Yal::DropItems>();
  // Fake drops sit in the milestone's own lists, outside DropItems, so the helper takes both
  // targets. With 'f' the drop's Items stay empty, and a rule that looks there alone finds no
  // reward.
  auto fill = [](char kind, Yal::DropItems& drop, Yal::RecordList<Yal::FakeDrop>& fake) {
    if (kind == 'i') drop.Items.push_back(std::make_unique<Yal::DropItem>(int16_t(7), 1));
    if (kind == 'f') fake.push_back(std::make_unique<Yal::FakeDropItem>());
    if (kind == 'l') drop.LootTables.push_back(std::make_unique<Yal::LootTable>());
  };
  fill(free, *m->Reward, m->FakeDrop);
  fill(paid, *m->BattlePassReward, m->BattlePassFakeDrop);
  return m;
}

// The steps take the default kinds, so each milestone holds one fixed item on both tracks. The
// star counts are used in the order given, as running totals from zero and not as the cost of one
// step.
Ladder Steps(std::vector<int32_t> stars) {
  Ladder ladder;
  for (int32_t s : stars) ladder.push_back(Step(s));
  return ladder;
}

// The next index stops at the last milestone, so the quadruple alone looks alike for "on the last
// step" and "done". Level tells them apart by counting one more once current has reached next: 59
// stars give index 2 and level 2, 60 stars give index 2 and level 3.
TEST(BattlePassRulesTest, ProgressQuadrupleLevelAndSegment) {
  const Ladder ladder = Steps({10, 30, 60});
  struct Case {
    int32_t stars;
    BattlePassProgress expected;
    int32_t level;
  };
  // {previous, current, next, nextIndex}
  const Case cases[] = {
      {0, {0, 0, 10, 0}, 0},      {9, {0, 9, 10, 0}, 0},     {10, {10, 10, 30, 1}, 1},
      {29, {10, 29, 30, 1}, 1},   {30, {30, 30, 60, 2}, 2},  {59, {30, 59, 60, 2}, 2},
      {60, {30, 60, 60, 2}, 3},   {5000, {30, 60, 60, 2}, 3},
  };
  for (const Case& c : cases) {
    const BattlePassProgress p = Rules::GetProgress(ladder, c.stars);
    EXPECT_EQ(p, c.expected) << c.stars;
    EXPECT_EQ(p.Level(), c.level) << c.stars;
  }
  // Stars past the last milestone are cut to its total: 5000 becomes 60, so the segment reads 60 -
  // 30 = 30 out of 60 - 30 = 30 and the fill is 1. In the middle, 20 stars give (20 - 10) / (30 -
  // 10) = 0.5.
  const BattlePassProgress full = Rules::GetProgress(ladder, 5000);
  EXPECT_EQ(full.SegmentValue(), 30);
  EXPECT_EQ(full.SegmentLength(), 30);
  EXPECT_FLOAT_EQ(full.SegmentFill(), 1.0f);
  EXPECT_FLOAT_EQ(Rules::GetProgress(ladder, 20).SegmentFill(), 0.5f);
  // One milestone: previous stays 0 once it is reached.
  EXPECT_EQ(Rules::GetProgress(Steps({5}), 7), (BattlePassProgress{0, 5, 5, 0}));
  EXPECT_EQ(Rules::GetProgress(Steps({5}), 7).Level(), 1);
  // No milestones and negative stars never divide by zero or index out.
  EXPECT_EQ(Rules::GetProgress(Ladder{}, 3).Level(), 1);
  EXPECT_FLOAT_EQ(Rules::GetProgress(Ladder{}, 3).SegmentFill(), 1.0f);
  // A negative count is kept as it is in the quadruple, while the fill is held at its lower end:
  // -50 out of 10 would be -5, and 0 is expected.
  EXPECT_EQ(Rules::GetProgress(ladder, -50), (BattlePassProgress{0, -50, 10, 0}));
  EXPECT_FLOAT_EQ(Rules::GetProgress(ladder, -50).SegmentFill(), 0.0f);
}

TEST(BattlePassRulesTest, MilestoneScoresAndCurrentSegment) {
  const Ladder ladder = Steps({10, 30, 60});
  // An index below the ladder scores 0 and one past its end scores as the last milestone, so 99
  // gives the same 60 as index 2. An empty ladder has no last milestone to fall back on and gives
  // 0.
  EXPECT_EQ(Rules::GetMilestoneScore(ladder, -1), 0);
  EXPECT_EQ(Rules::GetMilestoneScore(ladder, 0), 10);
  EXPECT_EQ(Rules::GetMilestoneScore(ladder, 2), 60);
  EXPECT_EQ(Rules::GetMilestoneScore(ladder, 99), 60);
  EXPECT_EQ(Rules::GetMilestoneScore(Ladder{}, 0), 0);
  struct Case {
    int32_t stars, index, score;
  };
  // The score here is the length of the current segment and not a running total. At 45 stars the
  // segment runs from 30 to 60, so index 2 comes with 30, where GetMilestoneScore would give 60.
  // From 60 stars on, the last segment stays current.
  const Case cases[] = {{0, 0, 10}, {10, 1, 20}, {45, 2, 30}, {60, 2, 30}, {900, 2, 30}, {-3, 0, 10}};
  for (const Case& c : cases) {
    // Starting from -1, which no case expects, shows that the out parameter is really written.
    int32_t score = -1;
    EXPECT_EQ(Rules::GetCurrentMilestoneAndScore(ladder, c.stars, score), c.index) << c.stars;
    EXPECT_EQ(score, c.score) << c.stars;
  }
  // The empty ladder must write the score too: a 0 left over from the caller would hide a missing
  // write, a -1 does not.
  int32_t score = -1;
  EXPECT_EQ(Rules::GetCurrentMilestoneAndScore(Ladder{}, 5, score), 0);
  EXPECT_EQ(score, 0);
}

TEST(BattlePassRulesTest, ReadyToCollectPerTrack) {
  Ladder ladder;
  // The three milestones differ by reward kind, since the kind decides whether a track has
  // anything to wait for. The star counts play no part in this test, because the reached index is
  // passed in directly.
  ladder.push_back(Step(10, 'i', 'i'));
  ladder.push_back(Step(20, 'l', 'f'));  // loot tables only: no free reward
  ladder.push_back(Step(30, 'f', '-'));
  using C = Rules::Collected;
  // The field lastReached is a milestone index, with -1 for none, and not a level. The two
  // optionals hold the indexes already collected on each track.
  struct Case {
    int32_t lastReached;
    C free, paid;
    bool hasPass, ready;
  };
  // The rows come in near pairs that differ in one input. With index 1 reached and milestone 0
  // collected on both tracks, the free track has nothing left, so the answer turns on the pass
  // alone: false without it, true with it. In the last row index 7 is treated as 2, the last
  // milestone, and gives the same answer as the row above.
  const Case cases[] = {
      {-1, std::nullopt, std::nullopt, true, false},       // nothing reached
      {0, std::nullopt, std::nullopt, false, true},        // absent array: nothing collected
      {0, C{{0}}, std::nullopt, false, false},             // premium waits without the pass
      {0, C{{0}}, std::nullopt, true, true},               // and is ready with it
      {0, C{{0}}, C{{0}}, true, false},
      {1, C{{0}}, C{{0}}, false, false},                   // milestone 1's free track is loot only
      {1, C{{0}}, C{{0}}, true, true},                     // its fake premium drop counts
      {2, C{{0, 1}}, C{{0, 1}}, true, true},               // fake free drop of milestone 2
      {2, C{{0, 1, 2}}, C{{0, 1}}, true, false},           // milestone 2 has no premium reward
      {7, C{{0, 1, 2}}, C{{0, 1}}, true, false},           // an index past the end is capped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rules::HasReadyToCollectReward(ladder, c.lastReached, c.free, c.paid, c.hasPass), c.ready)
        << c.lastReached << " pass " << c.hasPass;
  }
}

TEST(BattlePassRulesTest, ExtensionsOverTheInventory) {
  // The rig has to exist before the extension calls: they are given no star count and no pass
  // flag, and take both from the player's inventory.
  Testing::App::MetaRig rig;
  Yal::BattlePassComponentDescription pass;
  pass.StarItemDescId = 61;
  pass.BattlePassItemDescId = 62;
  // A first milestone at 0 stars is reached by a player who owns none, so the reward checks below
  // need no items in the inventory. It also makes the next index 1 from the start.
  pass.Milestones = Steps({0, 10});
  Shared::Meta::Common::BattlePassClientComponent component;
  // No stars owned: milestone 0 (0 stars) is reached, its free reward waits.
  EXPECT_EQ(ArvMeta::BattlePassExtensions::GetProgress(pass), (BattlePassProgress{0, 0, 10, 1}));
  EXPECT_TRUE(ArvMeta::BattlePassExtensions::HasReadyToCollectReward(component, pass));
  // With the free reward of milestone 0 marked as collected, its paid reward is still open, but it
  // does not count as ready because the player has no pass.
  component.CollectedRewards = std::vector<int32_t>{0};
  EXPECT_FALSE(ArvMeta::BattlePassExtensions::HasBattlePass(pass));
  EXPECT_FALSE(ArvMeta::BattlePassExtensions::HasReadyToCollectReward(component, pass));
  EXPECT_TRUE(ArvMeta::BattlePassExtensions::IsFreeCollected(component, 0));
  // The component's paid list was never filled, and an absent list reads as "not collected".
  EXPECT_FALSE(ArvMeta::BattlePassExtensions::IsPaidCollected(component, 0));
  // The difference is the current value minus the milestone's score: 0 - 10 = -10, negative while
  // stars are missing. Index -1 scores 0, so there the result is 0 - 0.
  EXPECT_EQ(ArvMeta::BattlePassExtensions::GetScoreDiffWithCurrentValue(pass, 1), -10);
  EXPECT_EQ(ArvMeta::BattlePassExtensions::GetScoreDiffWithCurrentValue(pass, -1), 0);
  // Between two milestones the sign runs the other way, later minus earlier: 10 - 0 = 10.
  EXPECT_EQ(ArvMeta::BattlePassExtensions::GetScoreDiffForMilestones(pass, 0, 1), 10);
  // An event item without its description answers nothing.
  Shared::Meta::Common::BattlePass::BattlePassGameEventClientItem item;
  EXPECT_FALSE(ArvMeta::BattlePassGameEventExtensions::HasReadyToCollectReward(item));
  EXPECT_FALSE(ArvMeta::BattlePassGameEventExtensions::HasBattlePass(item));
}

// ---------------------------------------------------------------- arena

using League = AsyncPvpLeaderBoardExtensions::League;
using Board = AsyncPvpLeaderBoardExtensions::LeaderBoard;

// Each number in minPlaces opens one reward range, in the order given. The counts default to 0, so
// a test names just those its rule reads.
std::unique_ptr<League> MakeLeague(int32_t id, std::vector<int32_t> minPlaces, int32_t minPlayers = 0,
                                   int32_t rise = 0, int32_t fall = 0) {
  auto league = std::make_unique<League>();
  league->LeagueId = id;
  for (int32_t min : minPlaces) {
    auto reward = std::make_unique<League::ReshuffleRewardDescription>();
    reward->MinPlace = min;
    league->ReshuffleRewards.push_back(std::move(reward));
  }
  league->MinPlayersCount = minPlayers;
  league->RiseCount = rise;
  league->FallCount = fall;
  return league;
}

// Places run from 1 without gaps and player ids from 1000, so the player at place 2 is 1001. Those
// who played come first: MakeBoard(30, 7) has 30 entries, of which places 1 to 7 are played.
Board MakeBoard(int32_t entries, int32_t played, std::vector<int32_t> enabled = {}) {
  Board board;
  for (int32_t i = 0; i < entries; ++i) {
    Board::LeaderBoardPlace place;
    place.PlayerId = 1000 + i;
    place.Place = i + 1;
    place.Played = i < played;
    board.Places.push_back(place);
  }
  board.EnableLeagues = std::move(enabled);
  return board;
}

TEST(ArenaLeaderBoardRulesTest, RewardRangeOfAPlace) {
  // The starts 1, 4 and 11 make the ranges 1 to 3, 4 to 10, and 11 upward without an end.
  const auto league = MakeLeague(1, {1, 4, 11});
  // Places below the first range, zero and negative ones included, fall back to index 0. The place
  // is 64 bits wide, and INT64_MAX checks that it is not narrowed before the comparison.
  const std::pair<int64_t, int32_t> cases[] = {{1, 0},  {3, 0},   {4, 1},  {10, 1}, {11, 2},
                                               {500, 2}, {0, 0},  {-7, 0}, {INT64_MAX, 2}};
  for (const auto& [place, index] : cases) {
    EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetRewardIndexByPlace(*league, place), index) << place;
  }
  // A first range that starts at 3 still answers for place 1. Index -1 is kept for a league
  // without rewards, so a caller has to check for it before indexing.
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetRewardIndexByPlace(*MakeLeague(1, {3, 10}), 1), 0);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetRewardIndexByPlace(*MakeLeague(1, {}), 1), -1);
}

TEST(ArenaLeaderBoardRulesTest, RangeBounds) {
  const auto league = MakeLeague(1, {1, 4, 11}, 20);
  // The lower bound is the place just before the range, MinPlace - 1, so the range from 4 gives 3.
  // An index outside the list gives 0, the same value as the first range here.
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMinPlaceByRewardIndex(*league, 0), 0);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMinPlaceByRewardIndex(*league, 1), 3);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMinPlaceByRewardIndex(*league, 2), 10);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMinPlaceByRewardIndex(*league, 3), 0);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMinPlaceByRewardIndex(*league, -1), 0);
  const Board seven = MakeBoard(30, 7);
  const Board twentyFive = MakeBoard(30, 25);
  // A range ends one place before the next one starts: 4 - 1 = 3 and 11 - 1 = 10. The last range
  // has no successor and ends at the larger of MinPlayersCount and the last played place: max(20,
  // 7) = 20, max(20, 25) = 25. Without a board the 20 stands alone.
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMaxPlaceByRewardIndex(*league, 0, &seven), 3);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMaxPlaceByRewardIndex(*league, 1, &seven), 10);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMaxPlaceByRewardIndex(*league, 2, &seven), 20);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMaxPlaceByRewardIndex(*league, 2, &twentyFive), 25);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMaxPlaceByRewardIndex(*league, 2, nullptr), 20);
  // Everyone played: the played count is the entry count.
  const Board all = MakeBoard(40, 40);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetLastPlayedPlace(&all), 40);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetLastPlayedPlace(nullptr), 0);
  const Board empty;
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetLastPlayedPlace(&empty), 0);
  // A hostile MinPlace at the integer's bottom does not wrap.
  const auto odd = MakeLeague(1, {INT32_MIN, INT32_MIN});
  // MinPlace - 1 does not fit an int32_t here, so the result stays at the lowest value. The second
  // reward lets the upper bound of range 0 run into the same subtraction.
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMinPlaceByRewardIndex(*odd, 0), INT32_MIN);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMaxPlaceByRewardIndex(*odd, 0, nullptr), INT32_MIN);
}

TEST(ArenaLeaderBoardRulesTest, FallZone) {
  struct Case {
    int32_t entries, played, fall, rise;
    bool board;
    int32_t min, max;
  };
  // The upper end is the entry count, raised to the lower end where it would fall below it. An
  // empty table with FallCount 2 computes min(1, 1) - 2 = -1, raised to RiseCount + 1 = 1, and so
  // gives 1 to 1. The negative FallCount gives 6 + 100 = 106, and the end follows from 5 up to
  // 106.
  const Case cases[] = {
      {30, 20, 5, 3, true, 16, 30},  // min(31, 21) - 5 = 16
      {30, 4, 5, 3, true, 4, 30},    // 0 raised to the rise zone's end + 1
      {0, 0, 5, 3, false, 4, 4},     // no leaderboard: RiseCount + 1
      {10, 10, 2, 0, true, 9, 10},   // all played: min(11, 11) - 2
      {0, 0, 2, 0, true, 1, 1},      // an empty table
      {5, 5, -100, 0, true, 106, 106},
  };
  for (const Case& c : cases) {
    const auto league = MakeLeague(1, {1}, 0, c.rise, c.fall);
    const Board board = MakeBoard(c.entries, c.played);
    const Board* held = c.board ? &board : nullptr;
    EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMinPlaceForFalling(*league, held), c.min) << c.entries << "/" << c.played;
    EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMaxPlaceForFalling(*league, held), c.max) << c.entries << "/" << c.played;
  }
  // Both candidates leave the int32_t range: 4 - INT32_MIN is above its maximum, and so is
  // INT32_MAX + 1. The expected result is the maximum itself and not a wrapped negative place.
  const auto extreme = MakeLeague(1, {1}, 0, INT32_MAX, INT32_MIN);
  const Board board = MakeBoard(3, 3);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetMinPlaceForFalling(*extreme, &board), INT32_MAX);
}

TEST(ArenaLeaderBoardRulesTest, RiseCountFollowsTheOpenLeagues) {
  Yal::RecordList<League> leagues;
  leagues.push_back(MakeLeague(1, {1}, 0, 3));
  leagues.push_back(MakeLeague(2, {1}, 0, 4));
  leagues.push_back(MakeLeague(3, {1}, 0, 5));
  const League& low = *leagues[0];
  const League& top = *leagues[2];
  // The next league is the following one in the list. A league that is not in the list gets the
  // first one, and the last league or a missing list gets null.
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::TryGetNextLeague(low, &leagues), leagues[1].get());
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::TryGetNextLeague(top, &leagues), nullptr);
  const auto stranger = MakeLeague(9, {1});
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::TryGetNextLeague(*stranger, &leagues), leagues[0].get());
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::TryGetNextLeague(low, nullptr), nullptr);

  const Board firstOnly = MakeBoard(1, 1, {1});
  const Board firstTwo = MakeBoard(1, 1, {1, 2});
  const Board topOnly = MakeBoard(1, 1, {3});
  // A player can rise only when their own league is open and the following one is open too. League
  // 1 with just {1} open gives 0, and with {1, 2} open it gives its own RiseCount of 3.
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetRiseCount(low, &firstOnly, &leagues), 0);  // next league closed
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetRiseCount(low, &firstTwo, &leagues), 3);
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetRiseCount(top, &topOnly, &leagues), 5);  // the last keeps its own
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetRiseCount(top, &firstTwo, &leagues), 0);  // itself closed
  EXPECT_EQ(AsyncPvpLeaderBoardExtensions::GetRiseCount(top, nullptr, &leagues), 0);
  EXPECT_FALSE(AsyncPvpLeaderBoardExtensions::IsEnabled(low, nullptr));
}

TEST(ArenaLeaderBoardRulesTest, RecordsAndEnemies) {
  Board board = MakeBoard(3, 3);
  board.Places.push_back(board.Places[1]);
  board.Places.back().RatingPoints = 77;  // a repeated player: the first entry answers
  AsyncPvpLeaderBoardExtensions::Place record;
  EXPECT_TRUE(AsyncPvpLeaderBoardExtensions::TryGetRecordByPlayerId(&board, 1001, record));
  EXPECT_EQ(record.Place, 2);
  EXPECT_EQ(record.RatingPoints, 0);
  EXPECT_FALSE(AsyncPvpLeaderBoardExtensions::TryGetRecordByPlayerId(&board, 5, record));
  // A failed search resets the record, so the data of player 1001 from the call before does not
  // linger in it.
  EXPECT_EQ(record, AsyncPvpLeaderBoardExtensions::Place{});
  EXPECT_FALSE(AsyncPvpLeaderBoardExtensions::TryGetRecordByPlayerId(nullptr, 1001, record));

  std::vector<AsyncPvpLeaderBoardExtensions::Enemy> enemies(2);
  enemies[0].PlayerId = 4;
  enemies[1].PlayerId = 9;
  enemies[1].PointsForWin = 12;
  const AsyncPvpLeaderBoardExtensions::Enemy* enemy = nullptr;
  EXPECT_TRUE(AsyncPvpLeaderBoardExtensions::TryGetEnemy(&enemies, 9, enemy));
  EXPECT_EQ(enemy->PointsForWin, 12);
  EXPECT_FALSE(AsyncPvpLeaderBoardExtensions::TryGetEnemy(&enemies, 3, enemy));
  // The pointer is cleared on a miss as well, where it would otherwise still point at enemy 9.
  EXPECT_EQ(enemy, nullptr);
  EXPECT_FALSE(AsyncPvpLeaderBoardExtensions::TryGetEnemy(nullptr, 9, enemy));

  AsyncPvpLeaderBoardExtensions::Building building;
  EXPECT_FALSE(AsyncPvpLeaderBoardExtensions::HasLeagueReward(building));
  // The reward shows while shuffle info is present and has not been viewed. Setting the viewed
  // flag below hides it although the info is still there.
  building.ShuffleInfo = AsyncPvpLeaderBoardExtensions::Building::ShuffleInfoModel(2, 1, 4, true);
  EXPECT_TRUE(AsyncPvpLeaderBoardExtensions::HasLeagueReward(building));
  building.shuffleInfoWasViewed = true;
  EXPECT_FALSE(AsyncPvpLeaderBoardExtensions::HasLeagueReward(building));
}

TEST(ArenaShopRulesTest, RerollMarkAndSlotItems) {
  Testing::App::MetaRig rig;
  // The viewed marks are held in static state that outlives a single test, so they are dropped at
  // the start and again at the end.
  ShopBuildingExtensions::Forget();
  ShopBuildingExtensions::Shop shop;
  shop.ItemId = ArvMeta::ItemID(55);
  EXPECT_FALSE(ShopBuildingExtensions::HasBeenRerolled(shop));  // no reroll time: never marked
  shop.NextRerollTime = 1000;
  EXPECT_TRUE(ShopBuildingExtensions::HasBeenRerolled(shop));  // never viewed
  ShopBuildingExtensions::MarkAsViewed(shop);
  EXPECT_FALSE(ShopBuildingExtensions::HasBeenRerolled(shop));
  // The stored value is the shop's NextRerollTime at the moment of viewing, keyed by its item id.
  // The exact text is compared because it has to be readable again after a restart.
  EXPECT_EQ(Platform::Prefs::Preferences().GetString("SHOP_INDICATOR_DATA", ""),
            R"({"records":[{"id":55,"value":1000}]})");
  shop.NextRerollTime = 2000;
  EXPECT_TRUE(ShopBuildingExtensions::HasBeenRerolled(shop));
  // Read again from the preferences.
  ShopBuildingExtensions::Forget();
  // The time goes back to the viewed 1000. With the marks in memory dropped, "not rerolled" can
  // only come from the stored record, as a shop without a record counts as rerolled.
  shop.NextRerollTime = 1000;
  EXPECT_FALSE(ShopBuildingExtensions::HasBeenRerolled(shop));

  using Stage = Yal::ShopBuildingStageDescription;
  Stage stage;
  auto slot = [](int16_t id, std::vector<int16_t> items) {
    auto s = std::make_unique<Stage::SlotDescription>();
    s->Id = id;
    for (int16_t item : items) {
      auto i = std::make_unique<Stage::SlotDescription::SlotItemDescription>();
      i->Id = item;
      s->Items.push_back(std::move(i));
    }
    return s;
  };
  // Two descriptions share the id 1 on purpose: the search settles on the first one and does not
  // go on to the second when the item is missing there.
  stage.Slots.push_back(slot(1, {10, 11}));
  stage.Slots.push_back(slot(1, {12}));
  // The shop is given the address of a local, so the stage has to stay alive until the pointer is
  // set to null below.
  shop.CurrentStageDescription = &stage;
  ShopBuildingExtensions::Slot shown;
  shown.SlotDescId = 1;
  shown.SlotItemId = 11;
  ASSERT_NE(ShopBuildingExtensions::GetSlotItemDescription(shop, shown), nullptr);
  EXPECT_EQ(ShopBuildingExtensions::GetSlotItemDescription(shop, shown)->Id, 11);
  shown.SlotItemId = 12;  // only in the second description of the id
  EXPECT_EQ(ShopBuildingExtensions::GetSlotItemDescription(shop, shown), nullptr);
  shown.SlotDescId = 2;
  EXPECT_EQ(ShopBuildingExtensions::GetSlotItemDescription(shop, shown), nullptr);
  shop.CurrentStageDescription = nullptr;
  EXPECT_EQ(ShopBuildingExtensions::GetSlotItemDescription(shop, shown), nullptr);
  ShopBuildingExtensions::Forget();
}

}  // namespace

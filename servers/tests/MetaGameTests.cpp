// The game the offline meta server plays, over the sample content's item
// database: a new player gets the starter inventory with the story still
// to play; a started story mission won gives the drop of its stars (the
// first completion's, then the repeat drop) into the player's currencies
// and keeps the best stars; a completion without a start, a lost battle,
// a mission outside the campaign or a hero the player does not own give
// nothing; and all of it is found again by a game over the same folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/models/CommonModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/PlayerModels.h"
#include "meta/models/StoryTowerModels.h"
#include "meta/models/ArenaModels.h"
#include "core/time/UnixTime.h"
#include "net/models/ValueWrappers.h"
#include "servers/game/ArenaRules.h"
#include "servers/game/MetaGame.h"
#include "servers/game/PlayerNames.h"
#include "servers/meta/MetaService.h"
#include "servers/meta/MetaSession.h"
#include "servers/tests/GameRig.h"
#include "testing/TempFolder.h"

namespace {

namespace Common = Shared::Meta::Common;
using Servers::Game::MetaGame;
using Servers::Game::PlayerState;
using namespace Shared::ArvMeta::Items;

constexpr int64_t PLAYER = 1000;
constexpr const char* MISSION = "mission.mossbank_ford";
constexpr const char* ACT = "chapter.marshlands";
// What content/ItemsDb.xml gives for the ford: gold (13) and dust (57).
constexpr int16_t GOLD = 13;
constexpr int16_t DUST = 57;

const Shared::CommonData::Yal::ItemsDescriptions& SampleItems() { return ServersTesting::SampleContent(); }

int64_t Currency(PlayerState& state, int16_t descId) {
  int64_t sum = 0;
  for (const auto& entry : state.Items) {
    if (auto* currency = dynamic_cast<CurrencyItem*>(entry->Item.get()); currency != nullptr && currency->DescId == descId) {
      sum += currency->Count();
    }
  }
  return sum;
}

// A game over a state folder, with a session of the player that is not
// connected (what it would push goes nowhere; the state is what counts).
struct GameFixture {
  explicit GameFixture(const Testing::TempFolder& dir)
      : game(SampleItems(), Servers::Store::StateFolder(dir.Root() / "servers")),
        service(Servers::Meta::MetaService::Options{}, &game),
        session(std::make_shared<Servers::Meta::MetaSession>(service, 1, PLAYER)) {
    game.OnPlayerConnected(*session);
  }

  PlayerState& State() {
    bool made = false;
    return game.Players().Get(PLAYER, made);
  }
  std::vector<Shared::ArvMeta::Items::ItemID> Heroes() {
    std::vector<Shared::ArvMeta::Items::ItemID> heroes;
    for (const auto& entry : State().Items) {
      if (dynamic_cast<HeroItem*>(entry->Item.get()) != nullptr) heroes.push_back(entry->Item->ItemId);
    }
    return heroes;
  }
  std::optional<Servers::Meta::RuleReply> Start(const std::string& mission, std::vector<Shared::ArvMeta::Items::ItemID> heroes) {
    Common::StartStoryMissionRequest request;
    request.ActUid = ACT;
    request.MissionUid = mission;
    request.HeroItemIds = std::move(heroes);
    return game.Answer(*session, "StoryMissions.StartStoryMission", request);
  }
  const Common::CompleteStoryMissionRequest::Response* Complete(bool win, uint8_t stars) {
    Common::CompleteStoryMissionRequest request;
    request.IsWin = win;
    request.Stars = stars;
    reply = game.Answer(*session, "StoryMissions.CompleteStoryMission", request);
    return reply ? dynamic_cast<const Common::CompleteStoryMissionRequest::Response*>(reply->Answer.get()) : nullptr;
  }

  MetaGame game;
  Servers::Meta::MetaService service;
  std::shared_ptr<Servers::Meta::MetaSession> session;
  std::optional<Servers::Meta::RuleReply> reply;
};

TEST(MetaGame, ANewPlayerGetsTheStarterInventoryWithTheStoryToPlay) {
  Testing::TempFolder dir;
  GameFixture f(dir);
  PlayerState& state = f.State();
  EXPECT_EQ(state.PlayerId, PLAYER);
  // The sample's items, the store event of the week, and the quest event
  // with its quest list.
  EXPECT_EQ(state.Items.size(), ArvMeta::PlayerInventory::BuildSampleItems(SampleItems()).size() + 3);
  EXPECT_GT(f.Heroes().size(), 0u);
  // A name of the game's own, not the sample's placeholder.
  auto* account = state.FindFirst<Shared::ArvMeta::Items::AccountClientItem>();
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->Name, Servers::Game::PlayerNameFor(PLAYER));
  auto* story = state.FindFirst<StoryMissionsBuildingItem>();
  ASSERT_NE(story, nullptr);
  EXPECT_TRUE(story->Missions.empty());
  // Every item has its own id, below the next one.
  std::set<int32_t> ids;
  for (const auto& entry : state.Items) {
    EXPECT_LT(entry->Item->ItemId.mId, state.NextItemId);
    EXPECT_TRUE(ids.insert(entry->Item->ItemId.mId).second);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.Root() / "servers" / "meta-player-1000.state"));
}

// The game's names: two words and three digits from the player's id, the
// same on every run; an account kept under the sample's placeholder name
// gets its own when the player connects, one named by the player keeps it.
TEST(MetaGame, APlayerIsNamedByTheGameUnlessNamedAlready) {
  // 1000: 1000 % 8 = 0 (Swift), 1000 / 8 % 8 = 5 (Wolf), 100 + 1000 % 900.
  EXPECT_EQ(Servers::Game::PlayerNameFor(1000), "Swift Wolf 200");
  // 77: 77 % 8 = 5 (Stout), 77 / 8 % 8 = 1 (Otter), 100 + 77.
  EXPECT_EQ(Servers::Game::PlayerNameFor(77), "Stout Otter 177");
  EXPECT_EQ(Servers::Game::PlayerNameFor(77), Servers::Game::PlayerNameFor(77));
  Testing::TempFolder dir;
  GameFixture f(dir);
  auto* account = f.State().FindFirst<Shared::ArvMeta::Items::AccountClientItem>();
  ASSERT_NE(account, nullptr);
  account->Name = "Offline";
  f.game.OnPlayerConnected(*f.session);
  EXPECT_EQ(account->Name, "Swift Wolf 200");
  account->Name = "Ann";
  f.game.OnPlayerConnected(*f.session);
  EXPECT_EQ(account->Name, "Ann");
}

TEST(MetaGame, AWonStoryMissionGivesTheDropOfItsStarsAndKeepsTheBestStars) {
  Testing::TempFolder dir;
  GameFixture f(dir);
  const int64_t gold = Currency(f.State(), GOLD);
  const int64_t dust = Currency(f.State(), DUST);
  struct Round {
    uint8_t stars;
    int64_t gold;
    int64_t dust;
    uint8_t kept;
  };
  // The first completion's drop at 2 stars (300 gold, 10 dust); then the
  // repeat drop: 3 stars 100 gold and 5 dust, 1 star 50 gold; the best
  // stars stay 3.
  const Round rounds[] = {{2, 300, 10, 2}, {3, 100, 5, 3}, {1, 50, 0, 3}};
  int64_t wantGold = gold;
  int64_t wantDust = dust;
  for (const Round& round : rounds) {
    SCOPED_TRACE(int(round.stars));
    const auto started = f.Start(MISSION, f.Heroes());
    ASSERT_TRUE(started.has_value());
    EXPECT_TRUE(started->Failure.empty()) << started->Failure;
    EXPECT_NE(dynamic_cast<const Meta::Common::Yal::StartMissionResponse*>(started->Answer.get()), nullptr);
    const auto* done = f.Complete(true, round.stars);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->ResultCode, Common::CompleteStoryMissionResultCode::Ok);
    ASSERT_NE(done->Reward, nullptr);
    EXPECT_EQ(done->Reward->Items.size(), round.dust > 0 ? 2u : 1u);
    wantGold += round.gold;
    wantDust += round.dust;
    EXPECT_EQ(Currency(f.State(), GOLD), wantGold);
    EXPECT_EQ(Currency(f.State(), DUST), wantDust);
    const auto* story = f.State().FindFirst<StoryMissionsBuildingItem>();
    ASSERT_NE(story, nullptr);
    ASSERT_EQ(story->Missions.size(), 1u);
    EXPECT_EQ(story->Missions[0]->MissionUid, MISSION);
    EXPECT_EQ(story->Missions[0]->Stars, round.kept);
  }
  ASSERT_NE(f.State().StoryOf(MISSION), nullptr);
  EXPECT_EQ(f.State().StoryOf(MISSION)->Completions, 3);
}

TEST(MetaGame, WhatIsNoWonStartedMissionGivesNothing) {
  Testing::TempFolder dir;
  GameFixture f(dir);
  const int64_t gold = Currency(f.State(), GOLD);
  // No start: NotStarted, no reward.
  const auto* unstarted = f.Complete(true, 3);
  ASSERT_NE(unstarted, nullptr);
  EXPECT_EQ(unstarted->ResultCode, Common::CompleteStoryMissionResultCode::NotStarted);
  EXPECT_TRUE(unstarted->Reward == nullptr || unstarted->Reward->Items.empty());
  // A lost battle ends the start and gives nothing; a second completion is
  // one without a start.
  ASSERT_TRUE(f.Start(MISSION, f.Heroes()).has_value());
  const auto* lost = f.Complete(false, 0);
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->ResultCode, Common::CompleteStoryMissionResultCode::Ok);
  EXPECT_TRUE(lost->Reward->Items.empty());
  EXPECT_EQ(f.Complete(true, 3)->ResultCode, Common::CompleteStoryMissionResultCode::NotStarted);
  // Refused starts: a mission outside the campaign, a hero not owned.
  const auto outside = f.Start("mission.nowhere", f.Heroes());
  ASSERT_TRUE(outside.has_value());
  EXPECT_NE(outside->Failure.find("no story mission 'mission.nowhere'"), std::string::npos) << outside->Failure;
  const auto stranger = f.Start(MISSION, {Shared::ArvMeta::Items::ItemID::DeserializeFrom(99999)});
  ASSERT_TRUE(stranger.has_value());
  EXPECT_NE(stranger->Failure.find("owns no hero 99999"), std::string::npos) << stranger->Failure;
  EXPECT_EQ(f.Complete(true, 3)->ResultCode, Common::CompleteStoryMissionResultCode::NotStarted);
  EXPECT_EQ(Currency(f.State(), GOLD), gold);
  // A request without a rule gets the plain reply.
  Common::CompletedTutorialStageRequest stage;
  stage.StageId = 4;
  EXPECT_FALSE(f.game.Answer(*f.session, "FoundersPackSetName", stage).has_value());
}

TEST(MetaGame, AGameOverTheSameFolderFindsThePlayerWhereTheFirstLeftThem) {
  Testing::TempFolder dir;
  int64_t gold = 0;
  size_t items = 0;
  {
    GameFixture first(dir);
    ASSERT_TRUE(first.Start(MISSION, first.Heroes()).has_value());
    ASSERT_NE(first.Complete(true, 3), nullptr);
    // A start kept across runs: the next completion is of it.
    ASSERT_TRUE(first.Start(MISSION, first.Heroes()).has_value());
    Common::CompletedTutorialStageRequest stage;
    stage.StageId = 7;
    first.game.OnMessage(*first.session, "TutorialCompleted", stage);
    first.game.OnMessage(*first.session, "TutorialCompleted", stage);
    gold = Currency(first.State(), GOLD);
    items = first.State().Items.size();
  }
  GameFixture second(dir);
  PlayerState& state = second.State();
  EXPECT_EQ(Currency(state, GOLD), gold);
  EXPECT_EQ(state.Items.size(), items);
  ASSERT_NE(state.StoryOf(MISSION), nullptr);
  EXPECT_EQ(state.StoryOf(MISSION)->Stars, 3);
  EXPECT_EQ(state.StartedMission, std::optional<std::string>(MISSION));
  EXPECT_EQ(state.TutorialStages, std::vector<int16_t>{7});
  // The client reads the stages done from the account item.
  const auto* account = state.FindFirst<Shared::ArvMeta::Items::AccountClientItem>();
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->CompletedTutorialStages, std::vector<int16_t>{7});
  const auto* done = second.Complete(true, 3);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->ResultCode, Common::CompleteStoryMissionResultCode::Ok);
  // The repeat drop: 100 gold at 3 stars.
  EXPECT_EQ(Currency(second.State(), GOLD), gold + 100);
}

}  // namespace

// The arena's board: a new player starts in the first league of the
// sample's arena (league 1 of three); the board holds the 24 rivals ranked
// from the top (places 1..24, points falling, each with the player's first
// three heroes) and the player below them with no fight played; the same
// state gives the same board, and a building in no league (a state kept
// before leagues were given) is placed in the first and told as changed.
TEST(MetaGame, TheServerTimeIsTheClockInUnixMilliseconds) {
  Testing::TempFolder dir;
  GameFixture f(dir);
  const int64_t before = Shared::UnixTime::DateTimeToUnixTimeMs(Shared::DateTime::UtcNow());
  Shared::ArvMeta::ServerTimeRequest request;
  auto reply = f.game.Answer(*f.session, "GetServerTime", request);
  const int64_t after = Shared::UnixTime::DateTimeToUnixTimeMs(Shared::DateTime::UtcNow());
  ASSERT_TRUE(reply.has_value());
  ASSERT_TRUE(reply->Failure.empty()) << reply->Failure;
  const auto* time = dynamic_cast<const Shared::Protocol::ObjectValueLong*>(reply->Answer.get());
  ASSERT_NE(time, nullptr);
  EXPECT_GE(time->value, before);
  EXPECT_LE(time->value, after);
}

TEST(MetaGame, TheArenaBoardRanksTheRivalsAboveTheNewPlayer) {
  using Board = ::Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse;
  using Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient;
  Testing::TempFolder dir;
  GameFixture f(dir);
  auto* arena = f.State().FindFirst<AsyncPvpArenaBuildingClient>();
  ASSERT_NE(arena, nullptr);
  EXPECT_EQ(arena->LeagueId, 1);
  Shared::ArvMeta::EmptyRequest request;
  auto reply = f.game.Answer(*f.session, "AsyncPvpArena.GetLeaderBoard", request);
  ASSERT_TRUE(reply.has_value());
  ASSERT_TRUE(reply->Failure.empty()) << reply->Failure;
  const auto* board = dynamic_cast<const Board*>(reply->Answer.get());
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->LeagueId, 1);
  EXPECT_EQ(board->EnableLeagues, (std::vector<int32_t>{1, 2, 3}));
  ASSERT_EQ(board->Places.size(), size_t(Servers::Game::ARENA_RIVALS) + 1);
  const size_t heroes = std::min<size_t>(3, f.Heroes().size());
  for (int32_t i = 0; i < Servers::Game::ARENA_RIVALS; ++i) {
    const auto& p = board->Places[size_t(i)];
    EXPECT_EQ(p.Place, i + 1);
    EXPECT_TRUE(p.Played);
    EXPECT_FALSE(p.PlayerName.empty());
    EXPECT_NE(p.PlayerId, PLAYER);
    EXPECT_EQ(p.Heroes.size(), heroes);
    if (i > 0) {
      EXPECT_LT(p.RatingPoints, board->Places[size_t(i - 1)].RatingPoints);
    }
  }
  const auto& own = board->Places.back();
  EXPECT_EQ(own.PlayerId, PLAYER);
  EXPECT_FALSE(own.Played);
  EXPECT_EQ(own.Place, Servers::Game::ARENA_RIVALS + 1);
  auto again = f.game.Answer(*f.session, "AsyncPvpArena.GetLeaderBoard", request);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(dynamic_cast<const Board*>(again->Answer.get())->Places, board->Places);

  arena->LeagueId = 0;
  EXPECT_TRUE(Servers::Game::PlaceInFirstLeague(SampleItems(), *arena));
  EXPECT_EQ(arena->LeagueId, 1);
  EXPECT_FALSE(Servers::Game::PlaceInFirstLeague(SampleItems(), *arena));
}

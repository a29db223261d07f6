// The battle results reporting against the meta server double: the request
// of each mission kind, the windows the reply calls for (at once or at the
// next lobby start), one statistics event per result, and the queue of
// results kept while not connected and sent in order at the lobby start.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "client/app/inventory/BattleResults.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/models/CurrencyModels.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/app/StatisticRecorder.h"
#include "testing/meta/MetaBytes.h"
#include "testing/meta/MetaKinds.h"

namespace {

using ArvMeta::Items::MissionsSubService;
using ArvMeta::PlayerData::BattleResults;
using Client::Battle::ExitReason;
using Client::Battle::PlayerFinishBattleInfo;
using Client::Network::MetaProtocol;
using Testing::App::MetaRig;
using Testing::App::MetaServerDouble;
using Type = MissionsSubService::MissionType;
using ItemID = Shared::ArvMeta::Items::ItemID;
namespace Common = Shared::Meta::Common;
namespace Yal = Shared::CommonData::Yal;

using Testing::Meta::Bytes;

// A substring search, so a test can name just the telling part of a line. With no lines at all the
// answer is false, which is what the EXPECT_FALSE checks on a window that must not open rely on.
bool Has(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Builds the reward part of a scripted reply. The result is uniquely owned by the reply it is put
// in, so the answer lambdas call this anew for each reply instead of sharing one drop.
std::unique_ptr<Shared::ArvMeta::ItemsDropData> Drop(std::vector<Shared::ArvMeta::ItemIdWithCount> items,
                                                     bool additional = false) {
  auto drop = std::make_unique<Shared::ArvMeta::ItemsDropData>();
  drop->Items = std::move(items);
  if (additional) {
    // The extra drop is left null unless asked for. Its item list has to be emplaced before the
    // push, since it starts out without a list. The tower and arena tests use this part to bring
    // up the video offer at the lobby start.
    drop->AdditionalDropItems = std::make_unique<Yal::GeneratedDropItems>();
    drop->AdditionalDropItems->DropItems.emplace();
    drop->AdditionalDropItems->DropItems->push_back(std::make_unique<Yal::DropItem>(3, 1));  // a weapon
  }
  return drop;
}

// Joins a client rig with a meta server double. A test may queue results first and call Connect
// later, since SetUp starts the server but does not connect to it. The usual path is: start a
// mission, script the answer to its completion, call ProcessResult, pump until the callback or a
// window shows, then compare the recorded screen lines, requests and statistics.
class BattleResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.UseDatabase(MetaTesting::KindsContainer()));
    // Borrowed from the rig's player data, not owned here.
    results = rig.Data().BattleResults();
    ASSERT_NE(results, nullptr);
    // An owned coin stack, so that a reward of it shows.
    std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> batch;
    // The id 100 is the one the scripted rewards use, so a reward of five shows up as "100:5" in
    // the rewards window line.
    batch.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Update(
        std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(100), int16_t(6), 5, int16_t(1))));
    rig.Inventory().OnItemsUpdated(batch);
    ASSERT_TRUE(server.Start());
  }
  // Runs before the members are destroyed, which matters because the state callback handed over in
  // Connect holds this and reaches into the rig.
  void TearDown() override { MetaProtocol::Shutdown(); }

  // Brings the client from not connected to connected and fills in missions, which is null until
  // then. Tests of the waiting queue call it late or not at all.
  void Connect() {
    ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), [this](auto state) {
      // The player data has to hear of the state change as well as the test. The flag alone would
      // end the wait below without the client acting on the connection.
      rig.Data().OnMetaStateChanged(int32_t(state));
      if (int32_t(state) == 1) connected = true;
    }));
    ASSERT_TRUE(rig.PumpUntil([&] { return connected; }));
    // The client's flag tells only its own side, so the server's side of the connection is awaited
    // too before requests are made.
    ASSERT_TRUE(server.WaitConnected(0));
    // The sub-services come with the connection.
    missions = rig.Inventory().ItemsService().Missions();
    ASSERT_NE(missions, nullptr);
  }

  // Returns copies of the request bodies recorded under one declaration name, in the order the
  // server lists them. A test can therefore check both the content, against Bytes of an expected
  // request, and the sending order.
  std::vector<std::vector<uint8_t>> Of(const std::string& declaration) {
    std::vector<std::vector<uint8_t>> of;
    for (const auto& [name, bytes] : server.Requests()) {
      if (name == declaration) of.push_back(bytes);
    }
    return of;
  }
  // Counts over the whole test, not per case. A loop over cases has to compare with the count so
  // far, as the co-op test does.
  size_t Count(const std::string& declaration) { return Of(declaration).size(); }

  // A story mission in progress (its start answered).
  void StartStory() {
    // The flag lives on this stack frame and the callback refers to it, so the helper pumps until
    // the answer is in before it returns. The mission must be in progress before ProcessResult,
    // because the kind of mission started decides which completion request goes out.
    bool started = false;
    missions->StartStoryMission("act", "m", {}, ItemID(9), [&] { started = true; }, {});
    ASSERT_TRUE(rig.PumpUntil([&] { return started; }));
  }

  void ScriptStory(std::vector<Shared::ArvMeta::ItemIdWithCount> items) {
    using Response = Common::CompleteStoryMissionRequest::Response;
    // The items are captured by value and copied into each reply, so one script can answer several
    // requests. The delayed results test gets two replies from a single call.
    server.ScriptAnswer<Response>("StoryMissions.CompleteStoryMission", [items] {
      auto reply = std::make_unique<Response>();
      reply->ResultCode = Common::CompleteStoryMissionResultCode::Ok;
      reply->Reward = Drop(items);
      return reply;
    });
  }

  // A win with a single hero and matching health data. MissionUid is left unset, and tests that
  // need a defeat, missing health data or a mission uid change the returned copy.
  static PlayerFinishBattleInfo Won(int32_t stars) {
    PlayerFinishBattleInfo info;
    info.IsWin = true;
    info.Stars = stars;
    info.HeroDescIds = std::vector<int16_t>{1};
    info.HeroHps = std::vector<PlayerFinishBattleInfo::HpData>{{1.0f, 10, 0}};
    return info;
  }

  // Presses the last window's button (a rewards window's close).
  void Press() {
    ASSERT_TRUE(rig.Screens().LastCallback);
    // The callback is taken out and the slot cleared before the call, because the call may open
    // the next window and store a new callback. Clearing afterwards would wipe that one, and the
    // second Press of the co-op test would find nothing.
    auto callback = std::move(rig.Screens().LastCallback);
    rig.Screens().LastCallback = nullptr;
    callback();
  }

  // Declared first, so it is destroyed last, after the recorder and the server double.
  MetaRig rig;
  Testing::App::StatisticRecorder statistics;
  MetaServerDouble server;
  bool connected = false;
  BattleResults* results = nullptr;
  // Null until Connect has run.
  MissionsSubService* missions = nullptr;
};

TEST_F(BattleResultsTest, AConnectedStoryWinShowsItsRewardsThenReportsOnceAndGoesOn) {
  Connect();
  StartStory();
  ScriptStory({{ItemID(100), 5}});
  int finished = 0;
  PlayerFinishBattleInfo info = Won(3);
  results->ProcessResult(7, info, "m.uid", "m.name", 60, [&] { ++finished; }, ExitReason::BattleFinished, false,
                         false);
  // Checked without pumping, so the spinner has to open within the ProcessResult call itself and
  // not when the reply arrives.
  EXPECT_EQ(rig.Screens().Lines.back(), "spinner open");
  ASSERT_TRUE(rig.PumpUntil([&] { return Has(rig.Screens().Lines, "rewards-window"); }));
  EXPECT_TRUE(Has(rig.Screens().Lines, "rewards-window 100:5"));
  EXPECT_EQ(finished, 0) << "not before the rewards window closed";
  EXPECT_TRUE(statistics.Finishes.empty());
  // Closing the rewards window is what completes the result: the finish callback and the
  // statistics event both come only now.
  Press();
  EXPECT_EQ(finished, 1);
  // The line carries the call's arguments: 7, the uid, the name and, as the fifth field, the 60
  // passed after the name.
  EXPECT_EQ(statistics.Finishes, std::vector<std::string>{"finish 7 m.uid m.name 1 60 1 win"});
  EXPECT_EQ(rig.Data().LobbyStartActionsCount(), 0u) << "a story win leaves nothing for the lobby";
  Common::CompleteStoryMissionRequest expected;
  expected.IsWin = true;
  expected.Stars = 3;
  ASSERT_EQ(Count("StoryMissions.CompleteStoryMission"), 1u);
  EXPECT_EQ(Of("StoryMissions.CompleteStoryMission")[0], Bytes(expected));
  EXPECT_TRUE(results->DelayedResults().empty());
}

// Two ways to fail: the server answers with a code other than Ok, or the request itself fails.
// They differ in the logged text, but both finish without a window to press, report one statistics
// event and leave the queue empty.
TEST_F(BattleResultsTest, ARefusedOrFailedResultClosesTheSpinnerLogsAndStillReportsOnce) {
  Connect();
  struct Case {
    bool failure;
    const char* log;
  };
  const Case cases[] = {{false, "Request failed with validation error"},
                        {true, "Request to 'StoryMissions.CompleteStoryMission' failed with result"}};
  for (const Case& c : cases) {
    // A fresh mission for each case, as the case before has already completed its own.
    StartStory();
    if (c.failure) {
      server.ScriptFailure("StoryMissions.CompleteStoryMission", "down");
    } else {
      using Response = Common::CompleteStoryMissionRequest::Response;
      server.ScriptAnswer<Response>("StoryMissions.CompleteStoryMission", [] {
        auto reply = std::make_unique<Response>();
        reply->ResultCode = Common::CompleteStoryMissionResultCode::NotStarted;
        return reply;
      });
    }
    statistics.Finishes.clear();
    // Created per case, so a line logged in the first case cannot satisfy the check in the second.
    Testing::LogCapture log;
    int finished = 0;
    results->ProcessResult(1, Won(1), "u", "n", 5, [&] { ++finished; }, ExitReason::BattleFinished, false, false);
    ASSERT_TRUE(rig.PumpUntil([&] { return finished > 0; })) << c.log;
    // The wait above stops at the first finish call. These extra pumps give a second one the
    // chance to show before the count is checked.
    rig.Pump(5);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(rig.Screens().Lines.back(), "spinner close");
    EXPECT_EQ(statistics.Finishes.size(), 1u);
    EXPECT_TRUE(Has(log.Formatted(), c.log)) << c.log;
    EXPECT_TRUE(results->DelayedResults().empty()) << "a refused result is not kept";
  }
}

TEST_F(BattleResultsTest, ATowerResultLeavesItsWindowsForTheNextLobbyStart) {
  Connect();
  using Response = Common::CompleteTowerMissionRequest::Response;
  struct Case {
    const char* name;
    int32_t stars;
    bool heroData;
    bool additional;
    bool tutorial;
    std::vector<std::string> lobby;  // what the lobby start opens
  };
  // Zero stars or missing hero health data each lead to "open 70", even with two stars in the
  // second case. A running tutorial holds that window back, and three stars with an extra drop
  // bring the video popup instead.
  const Case cases[] = {
      {"no stars", 0, true, false, false, {"open 70"}},
      {"no hero data", 2, false, false, false, {"open 70"}},
      {"no stars in a tutorial", 0, true, false, true, {}},
      {"a full win", 3, true, false, false, {}},
      {"an extra reward",
       3,
       true,
       true,
       false,
       {"video-popup <window/tower_rewarded_video_increase_reward_header> | "
        "<window/tower_rewarded_video_increase_reward_text> | 1 | 1 Invalid Invalid -"}},
  };
  for (const Case& c : cases) {
    bool started = false;
    missions->StartTowerMission({ItemID(7)}, ItemID(3), [&] { started = true; }, {});
    ASSERT_TRUE(rig.PumpUntil([&] { return started; }));
    server.ScriptAnswer<Response>("TowerMissions.CompleteTowerMission", [additional = c.additional] {
      auto reply = std::make_unique<Response>();
      reply->ResultCode = Common::CompleteTowerMissionResultCode::Ok;
      // The plain item list is empty, so no rewards window stands in the way and the result
      // finishes without a Press.
      reply->Reward = Drop({}, additional);
      return reply;
    });
    PlayerFinishBattleInfo info = Won(c.stars);
    // Health data is optional. Resetting it gives a result that has stars but no data, which
    // separates this case from the one without stars.
    if (!c.heroData) info.HeroHps.reset();
    bool finished = false;
    results->ProcessResult(2, info, "t", "t", 9, [&] { finished = true; }, ExitReason::BattleFinished, false, false);
    ASSERT_TRUE(rig.PumpUntil([&] { return finished; })) << c.name;
    // Drops the lines written while the result was processed, so the exact comparison below sees
    // only what the lobby start opens.
    rig.Screens().Lines.clear();
    // Switched on only around the lobby start, after the result has finished. The case thus shows
    // that the tutorial is looked at when the stored actions run.
    rig.Screens().TutorialRunning = c.tutorial;
    rig.Data().ProcessLobbyStartActions();
    rig.Screens().TutorialRunning = false;
    EXPECT_EQ(rig.Screens().Lines, c.lobby) << c.name;
  }
}

// Never connects, so missions stays null and ProcessResult has only the queue to turn to. The two
// flags are tried in all four combinations: one decides whether the result is kept, the other
// whether an alert comes before the finish callback.
TEST_F(BattleResultsTest, NotConnectedAResultWaitsUnlessLeftAndATutorialAlertComesFirst) {
  struct Case {
    bool doNotSave;
    bool tutorial;
  };
  const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  size_t queued = 0;
  for (const Case& c : cases) {
    // Cleared per case, or the alert of the third case would still be seen by a later one.
    rig.Screens().LastDialog.reset();
    int finished = 0;
    Testing::LogCapture log;
    results->ProcessResult(3, Won(1), "uid.q", "n", 4, [&] { ++finished; }, ExitReason::Manual, c.doNotSave,
                           c.tutorial);
    // The queue grows over the cases as 1, 1, 2, 2. The uid is the same each time, so this also
    // shows that equal results are appended and not merged.
    if (!c.doNotSave) ++queued;
    // Checked before the alert is confirmed: keeping the result does not wait for the player's
    // answer.
    EXPECT_EQ(results->DelayedResults().size(), queued);
    EXPECT_EQ(Has(log.Formatted(), "ADD DELAYED RESULT uid.q"), !c.doNotSave);
    EXPECT_EQ(rig.Screens().LastDialog.has_value(), c.tutorial);
    if (c.tutorial) {
      EXPECT_EQ(rig.Screens().LastDialog->Title, "<errors/server_connection_failed_title>");
      EXPECT_EQ(rig.Screens().LastDialog->Text, "<errors/server_connection_failed_text>");
      EXPECT_EQ(rig.Screens().LastDialog->ConfirmCaption, "<errors/reconnect>");
      EXPECT_EQ(finished, 0);
      // With the alert open the finish callback is held back, and confirming is what releases it,
      // so the count goes from 0 to 1 here.
      rig.Screens().LastDialog->OnConfirm();
    }
    EXPECT_EQ(finished, 1);
  }
  EXPECT_TRUE(statistics.Finishes.empty()) << "nothing reported while not connected";
}

// Queues results for stars 1, 2 and 3, gives the middle one to another player and then sends. Only
// 1 and 3 may reach the server, in that order, and the second of them only after the first one's
// rewards window was closed.
TEST_F(BattleResultsTest, DelayedResultsGoOutInOrderEachAfterTheOnesBeforeAndAnotherPlayersAreDropped) {
  // Three results of this player around one of another, while not connected.
  const int32_t stars[] = {1, 2, 3};
  for (int32_t s : stars) {
    results->ProcessResult(s, Won(s), "uid" + std::to_string(s), "n", s, {}, ExitReason::BattleFinished, false, false);
  }
  ASSERT_EQ(results->DelayedResults().size(), 3u);
  // The accessor gives a const view of the live queue, so the cast is needed to edit an entry in
  // place. The reference is used at once, before anything adds to or removes from the queue.
  BattleResults::BattleResult& stranger = const_cast<BattleResults::BattleResult&>(results->DelayedResults()[1]);
  stranger.PlayerID = 424242;
  Connect();
  StartStory();
  // The results were queued with no mission in progress: make them story ones.
  for (auto& r : const_cast<std::deque<BattleResults::BattleResult>&>(results->DelayedResults())) {
    // The kind is stored with each result and has to match the mission in progress when it is
    // sent. A mismatch gets the result dropped, as the arena test below shows.
    r.MissionType = Type::Story;
  }
  ScriptStory({{ItemID(100), 1}});
  Testing::LogCapture log;
  results->ProcessDelayedResults();
  EXPECT_TRUE(Has(log.Formatted(), "PROCESS DELAYED RESULTS 3"));
  // A set callback means the first result's rewards window is open. That result still counts as on
  // its way until the button is pressed, which is the moment the repeated call below needs.
  ASSERT_TRUE(rig.PumpUntil([&] { return static_cast<bool>(rig.Screens().LastCallback); }));
  results->ProcessDelayedResults();
  EXPECT_EQ(Count("StoryMissions.CompleteStoryMission"), 1u) << "a second call waits for the one on its way";
  Press();
  // Press cleared the slot, so a callback found here belongs to a new window, that of the third
  // result.
  ASSERT_TRUE(rig.PumpUntil([&] { return static_cast<bool>(rig.Screens().LastCallback); }));
  Press();
  // Lets the queue wind down after the last window, so the sending flag and the queue are read in
  // their final state.
  rig.Pump(10);
  EXPECT_FALSE(results->IsSendingDelayed());
  EXPECT_TRUE(results->DelayedResults().empty());
  const auto sent = Of("StoryMissions.CompleteStoryMission");
  ASSERT_EQ(sent.size(), 2u) << "the other player's result is dropped";
  Common::CompleteStoryMissionRequest first;
  first.IsWin = true;
  first.Stars = 1;
  Common::CompleteStoryMissionRequest third;
  third.IsWin = true;
  third.Stars = 3;
  EXPECT_EQ(sent[0], Bytes(first));
  EXPECT_EQ(sent[1], Bytes(third));
  // One event per result sent. The dropped one leaves no trace in the statistics either.
  EXPECT_EQ(statistics.Finishes,
            (std::vector<std::string>{"finish 1 uid1 n 1 1 1 win", "finish 3 uid3 n 1 3 1 win"}));
}

// The front result is of a kind that differs from the mission in progress. It must cost no request
// and must not block the story result behind it.
TEST_F(BattleResultsTest, AStaleArenaResultIsLoggedAndDroppedAndTheQueueGoesOn) {
  results->ProcessResult(1, Won(1), "arena", "n", 1, {}, ExitReason::BattleFinished, false, false);
  results->ProcessResult(2, Won(2), "story", "n", 2, {}, ExitReason::BattleFinished, false, false);
  auto& queue = const_cast<std::deque<BattleResults::BattleResult>&>(results->DelayedResults());
  ASSERT_EQ(queue.size(), 2u);
  // Both results were queued without a mission, so their kinds are set by hand: first the stale
  // one, then one that matches StartStory.
  queue[0].MissionType = Type::AsyncPVP;
  queue[1].MissionType = Type::Story;
  Connect();
  StartStory();
  // An empty reward opens no rewards window, so the queue can run to its end by pumping alone.
  ScriptStory({});
  Testing::LogCapture log;
  results->ProcessDelayedResults();
  ASSERT_TRUE(rig.PumpUntil([&] { return !results->IsSendingDelayed(); }));
  EXPECT_TRUE(Has(log.Formatted(), "A AsyncPVP battle result is dropped: the mission in progress is Story"));
  EXPECT_EQ(Count("AsyncPvpArena.FinishAsyncPvpArena"), 0u);
  EXPECT_EQ(Count("StoryMissions.CompleteStoryMission"), 1u) << "the next one still goes";
  EXPECT_TRUE(results->DelayedResults().empty());
}

// Only an exact 50 is changed: 49 and 51 go out as they are, while 50 goes out as 51. The result
// window shows the share that was sent, not the one passed in, so the second case expects
// "coop-result 51".
TEST_F(BattleResultsTest, ACoopShareOfExactlyHalfIsSentAsFiftyOneAndAWinShowsTheResultWindow) {
  Connect();
  using Response = Common::CompleteCoopBattleRequest::Response;
  // Scripted once for the three cases. The defeat gets the same reply with the same drop, so the
  // missing result window there comes from the defeat and not from an empty reward.
  server.ScriptAnswer<Response>("GameEvents.CompleteCoopBattle", [] {
    auto reply = std::make_unique<Response>();
    reply->ResultCode = Common::CompleteCoopBattleResultCode::Ok;
    reply->DropItems = Drop({{ItemID(100), 2}}, true);
    return reply;
  });
  struct Case {
    int32_t percent, sent;
    bool win;
  };
  const Case cases[] = {{49, 49, true}, {50, 51, true}, {51, 51, false}};
  size_t count = 0;
  for (const Case& c : cases) {
    // Takes no callback and needs no pumping, unlike the other mission starts in these tests.
    missions->StartCoopMission(ItemID(34));
    rig.Screens().Lines.clear();
    PlayerFinishBattleInfo info;
    info.IsWin = c.win;
    info.OwnHeroOutputDamagePercent = c.percent;
    info.SyncHeroDescIds = {1, 2};
    bool finished = false;
    results->ProcessResult(5, info, "c", "c", 30, [&] { finished = true; }, ExitReason::BattleFinished, false, false);
    // Waits for one more request than the earlier cases made, as the recorded requests are not
    // cleared between cases.
    ASSERT_TRUE(rig.PumpUntil([&] { return Count("GameEvents.CompleteCoopBattle") > count; }));
    ++count;
    Common::CompleteCoopBattleRequest expected;
    expected.Success = c.win;
    expected.DamagePercent = c.sent;
    expected.Duration = 30;
    EXPECT_EQ(Of("GameEvents.CompleteCoopBattle").back(), Bytes(expected)) << c.percent;
    // A defeat finishes by itself once the reply is in. There is no window to press, so the rest
    // of the loop body is for wins only.
    if (!c.win) {
      ASSERT_TRUE(rig.PumpUntil([&] { return finished; }));
      EXPECT_FALSE(Has(rig.Screens().Lines, "coop-result"));
      continue;
    }
    ASSERT_TRUE(rig.PumpUntil([&] { return Has(rig.Screens().Lines, "coop-result"); }));
    EXPECT_TRUE(Has(rig.Screens().Lines, "coop-result " + std::to_string(c.sent) + " 2 1 1"))
        << ::testing::PrintToString(rig.Screens().Lines);
    EXPECT_FALSE(finished);
    // A win has two windows in a row. The first Press must not finish the result but open the
    // rewards, and the second one finishes it.
    Press();  // the result window's button: the rewards follow
    EXPECT_TRUE(Has(rig.Screens().Lines, "rewards-window 100:2"));
    Press();
    EXPECT_TRUE(finished);
  }
  // One event for each of the three cases, the defeat included.
  EXPECT_EQ(statistics.Finishes.size(), 3u);
}

// The new place is shown whether or not the reply has a reward. Only an extra drop adds the offer,
// which comes after the place and is followed by the skip line, so the order of the lines is
// checked as well.
TEST_F(BattleResultsTest, AnArenaResultShowsItsNewPlaceAndTheOfferAtTheNextLobbyStart) {
  Connect();
  using Response = Shared::ArvMeta::AsyncPvpArena::FinishAsyncPvpArenaBattleRequest::Response;
  struct Case {
    bool reward;
    bool additional;
    std::vector<std::string> lobby;
  };
  // The same texts as the tower offer, but the numbers at the end differ, so the two strings
  // cannot be shared.
  const std::string offer =
      "video-popup <window/tower_rewarded_video_increase_reward_header> | "
      "<window/tower_rewarded_video_increase_reward_text> | 1 | 4 Invalid 0 -";
  const Case cases[] = {{false, false, {"leaderboard-place 120 -"}},
                        {true, false, {"leaderboard-place 120 -"}},
                        {true, true, {"leaderboard-place 120 -", offer, "leaderboard-skip"}}};
  for (const Case& c : cases) {
    // The start needs its own scripted Success here, set anew for each case before the mission is
    // started.
    server.ScriptAnswer<Shared::ArvMeta::AsyncPvpArena::StartAsyncPvpArenaBattleRequest::Response>(
        "AsyncPvpArena.StartAsyncPvpArenaBattle", [] {
          auto reply = std::make_unique<Shared::ArvMeta::AsyncPvpArena::StartAsyncPvpArenaBattleRequest::Response>();
          reply->Status = Shared::ArvMeta::AsyncPvpArena::BattleStatus::Success;
          return reply;
        });
    bool started = false;
    missions->StartAsyncPVPMission(ItemID(24), 77, [&](auto) { started = true; }, {});
    ASSERT_TRUE(rig.PumpUntil([&] { return started; }));
    server.ScriptAnswer<Response>("AsyncPvpArena.FinishAsyncPvpArena", [c] {
      auto reply = std::make_unique<Response>();
      // Without a reward the pointer stays null, which is a different input from a reward with an
      // empty item list. Both must lead to the same single lobby line.
      if (c.reward) reply->Reward = Drop({}, c.additional);
      reply->NewRatingRatingPoints = 120;
      return reply;
    });
    bool finished = false;
    results->ProcessResult(6, Won(1), "a", "a", 3, [&] { finished = true; }, ExitReason::BattleFinished, false, false);
    ASSERT_TRUE(rig.PumpUntil([&] { return finished; }));
    rig.Screens().Lines.clear();
    rig.Data().ProcessLobbyStartActions();
    EXPECT_EQ(rig.Screens().Lines, c.lobby);
  }
}

// The reply is Ok, but the mission uid is not in the test database. The result still finishes
// normally, and the gap shows only at the lobby start, as a log line in place of the score window.
TEST_F(BattleResultsTest, AnAggregatorWinNamesAMissionTheDataLacksAsADataError) {
  Connect();
  using Response = Common::CompleteAggregatorMissionRequest::Response;
  server.ScriptAnswer<Response>("AggregatorMissions.CompleteMission", [] {
    auto reply = std::make_unique<Response>();
    reply->ResultCode = Common::CompleteAggregatorMissionResultCode::Ok;
    reply->Points = 900;
    reply->Stars = 2;
    return reply;
  });
  bool started = false;
  missions->StartAggregatorMission(ItemID(5), ItemID(6), 0, [&] { started = true; }, {});
  ASSERT_TRUE(rig.PumpUntil([&] { return started; }));
  // Makes sure the aggregator mission is the one in progress, since the kind decides which request
  // the result below sends.
  ASSERT_EQ(missions->CurrentMissionType(), Type::Aggregator);
  PlayerFinishBattleInfo info = Won(2);
  info.MissionUid = "agg.lost";
  bool finished = false;
  results->ProcessResult(8, info, "agg.lost", "n", 3, [&] { finished = true; }, ExitReason::BattleFinished, false,
                         false);
  ASSERT_TRUE(rig.PumpUntil([&] { return finished; }));
  // Capturing starts only after the result has finished, so the error has to come from the lobby
  // start actions.
  Testing::LogCapture log;
  rig.Data().ProcessLobbyStartActions();
  EXPECT_TRUE(Has(log.Formatted(), "no mission 'agg.lost'"));
  // The lines were not cleared in this test, so this covers the time from the result up to and
  // including the lobby start.
  EXPECT_FALSE(Has(rig.Screens().Lines, "aggregator-score"));
}

// Never connects. The first call finds no connection and leaves the queue as it is. The second
// differs only in the running tutorial and empties it, so the tutorial rule holds even without a
// connection.
TEST_F(BattleResultsTest, ATutorialEmptiesTheQueueAndNothingIsSentWhileNotConnected) {
  results->ProcessResult(1, Won(1), "x", "n", 1, {}, ExitReason::BattleFinished, false, false);
  results->ProcessDelayedResults();
  EXPECT_EQ(results->DelayedResults().size(), 1u) << "kept while not connected";
  rig.Screens().TutorialRunning = true;
  results->ProcessDelayedResults();
  EXPECT_TRUE(results->DelayedResults().empty());
}

}  // namespace

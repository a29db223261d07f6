// The mission requests against the meta server double: each operation's
// model as the double received it (compared with a model the test builds
// by hand, written the same way), the remembered mission kind, and the
// reply handling of result codes, alerts and failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "client/app/inventory/BattleService.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/SubServices.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CurrencyModels.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaBytes.h"
#include "testing/meta/MetaKinds.h"

namespace {

using ArvMeta::Items::MissionsSubService;
using Client::Network::MetaProtocol;
using Testing::App::MetaRig;
using Testing::App::MetaServerDouble;
using Type = MissionsSubService::MissionType;
using ItemID = Shared::ArvMeta::Items::ItemID;
namespace Common = Shared::Meta::Common;

using Testing::Meta::Bytes;

// Shared setup for the mission tests: a client rig joined to a server double. A test calls a
// service, compares the bytes the double took with the bytes of a hand-built model, then pumps
// until the reply has run its callback. Taking the request and handling the reply are separate
// steps, so callbacks need a wait of their own.
class MissionRequests : public ::testing::Test {
 protected:
  // The order matters: the database is in place before the connection, and the server listens
  // before the rig connects. A failed ASSERT here makes gtest skip the test body, so the tests can
  // use `missions` without a null check.
  void SetUp() override {
    ASSERT_TRUE(rig.UseDatabase(MetaTesting::KindsContainer()));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(rig.Connect(server));
    missions = rig.Inventory().ItemsService().Missions();
    ASSERT_NE(missions, nullptr);
  }
  // gtest runs this before the fixture's members are destroyed, so the protocol shuts down while
  // the rig and the server still exist.
  void TearDown() override { MetaProtocol::Shutdown(); }

  // The requests of one declaration the double took.
  std::vector<std::vector<uint8_t>> Of(const std::string& declaration) {
    std::vector<std::vector<uint8_t>> of;
    for (const auto& [name, bytes] : server.Requests()) {
      if (name == declaration) of.push_back(bytes);
    }
    return of;
  }
  // Pumps until the double has taken `count` requests of the declaration;
  // the last one.
  std::vector<uint8_t> Sent(const std::string& declaration, size_t count) {
    // `count` is a total since the start of the test, not since the last call. With one request
    // already taken, asking for 1 again returns at once with the old bytes, so repeated sends must
    // ask for 2, 3 and so on. EXPECT is used because ASSERT cannot return from a function with a
    // result; on a timeout the bytes may be empty or stale and the caller's comparison still runs.
    EXPECT_TRUE(rig.PumpUntil([&] { return Of(declaration).size() >= count; })) << declaration;
    const auto of = Of(declaration);
    return of.empty() ? std::vector<uint8_t>() : of.back();
  }
  bool PumpUntil(const std::function<bool()>& done) { return rig.PumpUntil(done); }

  // Members are destroyed in reverse order, so the server goes before the rig.
  MetaRig rig;
  MetaServerDouble server;
  // Borrowed from the rig's inventory and set in SetUp; the fixture does not own it.
  MissionsSubService* missions = nullptr;
};

TEST_F(MissionRequests, StartsSendTheirModelAndRememberTheKindOnTheReply) {
  bool started = false;
  missions->StartStoryMission("act.1", "mission.1", {ItemID(5), ItemID(6)}, ItemID(9), [&] { started = true; }, {});
  Common::StartStoryMissionRequest story;
  story.ActUid = "act.1";
  story.MissionUid = "mission.1";
  story.HeroItemIds = {ItemID(5), ItemID(6)};
  story.StoryMissionsBuildingItemId = ItemID(9);
  // The test passes no expiry to the call, so the service itself has to put 1800 into the request.
  story.ExpireTime = 1800;
  EXPECT_EQ(Sent("StoryMissions.StartStoryMission", 1), Bytes(story));
  // The request being taken says nothing yet about the reply. The kind is read only after the
  // success callback has run.
  ASSERT_TRUE(PumpUntil([&] { return started; }));
  EXPECT_EQ(missions->CurrentMissionType(), Type::Story);

  // Without a success callback the reply changes nothing.
  bool towerDone = false;
  // Moves the kind from Story to Tower first, so that a later story start which wrongly stored its
  // kind would be visible as Story.
  missions->StartTowerMission({ItemID(7)}, ItemID(3), [&] { towerDone = true; }, {});
  ASSERT_TRUE(PumpUntil([&] { return towerDone; }));
  EXPECT_EQ(missions->CurrentMissionType(), Type::Tower);
  missions->StartStoryMission("a", "m", {}, ItemID(9), {}, {});
  // The total is 2 because the first story start of this test is still in the double's list.
  Sent("StoryMissions.StartStoryMission", 2);
  // There is no callback to wait for, so a fixed number of pumps gives the reply time to arrive
  // before the test checks that nothing changed.
  rig.Pump(20);
  EXPECT_EQ(missions->CurrentMissionType(), Type::Tower);
}

TEST_F(MissionRequests, AnArenaStartKeepsTheKindUnlessTheBattleCanStart) {
  using Status = Shared::ArvMeta::AsyncPvpArena::BattleStatus;
  struct Case {
    Status status;
    Type expect;
  };
  // The refused row must come first. It expects the kind to stay None, which holds only while no
  // earlier round has stored AsyncPVP.
  const Case cases[] = {{Status::CantBattleWithPlayer, Type::None}, {Status::Success, Type::AsyncPVP}};
  size_t sentCount = 0;
  for (const Case& c : cases) {
    // The status is captured by value because the reply is built later, when the double answers,
    // and not while this line runs.
    server.ScriptAnswer<Shared::ArvMeta::AsyncPvpArena::StartAsyncPvpArenaBattleRequest::Response>(
        "AsyncPvpArena.StartAsyncPvpArenaBattle", [status = c.status] {
          auto reply = std::make_unique<Shared::ArvMeta::AsyncPvpArena::StartAsyncPvpArenaBattleRequest::Response>();
          reply->Status = status;
          return reply;
        });
    // Empty means no reply yet, which keeps that state apart from any real status value.
    std::optional<Status> got;
    missions->StartAsyncPVPMission(ItemID(24), 77, [&](Status s) { got = s; }, {});
    Shared::ArvMeta::AsyncPvpArena::StartAsyncPvpArenaBattleRequest expected;
    expected.AsyncArenaPvpBuildingId = ItemID(24);
    expected.EnemyPlayerId = 77;
    expected.ExpireTime = 1800;
    // Raising the count before the call makes the wait look for this round's request instead of
    // accepting the one from the round before.
    EXPECT_EQ(Sent("AsyncPvpArena.StartAsyncPvpArenaBattle", ++sentCount), Bytes(expected));
    ASSERT_TRUE(PumpUntil([&] { return got.has_value(); }));
    // A refusal also arrives through the status callback. The caller has to look at the status,
    // since being called does not mean the battle can start.
    EXPECT_EQ(*got, c.status);
    EXPECT_EQ(missions->CurrentMissionType(), c.expect);
  }
}

TEST_F(MissionRequests, CompletingWithoutAStartedMissionFailsAtOnceAndClearsTheKind) {
  Client::Battle::PlayerFinishBattleInfo info;
  // A coop start takes effect inside the call: kind and event are checked on the next lines with
  // no pumping between.
  missions->StartCoopMission(ItemID(34));
  EXPECT_EQ(missions->CurrentMissionType(), Type::SyncPVE);
  EXPECT_EQ(missions->CurrentEventId(), ItemID(34));
  struct Case {
    Type type;
    const char* log;
  };
  // The log line follows the type passed in, not the remembered kind. By the second row the kind
  // is already None, yet SyncPVE still has to produce its own message.
  const Case cases[] = {{Type::AsyncPVP, "Use 'CollectAsyncPVPMission'!"},
                        {Type::SyncPVE, "Need command to complete"},
                        {Type::Aggregator, "Use 'CollectAggregatorMission'!"}};
  for (const Case& c : cases) {
    // A new capture per row keeps a line logged for an earlier type from satisfying this one.
    Testing::LogCapture log;
    bool called = false;
    // All three callbacks set the same flag, because for these types none of them may run, not
    // even the error callback.
    missions->CompleteMission(info, c.type, 10, [&](auto) { called = true; }, [&] { called = true; },
                              [&](NewProtocol::IRequestFail&) { called = true; });
    EXPECT_FALSE(called);
    bool logged = false;
    for (const auto& line : log.Formatted()) logged = logged || line.find(c.log) != std::string::npos;
    EXPECT_TRUE(logged) << c.log;
    // Unlike a coop finish, this path drops the event along with the kind.
    EXPECT_EQ(missions->CurrentMissionType(), Type::None);
    EXPECT_EQ(missions->CurrentEventId(), ItemID::Invalid);
  }
  std::string error;
  // Type None is the one case here that reports through the error callback. It does so before the
  // call returns, as the text is compared without pumping.
  missions->CompleteMission(info, Type::None, 0, {}, {}, [&](NewProtocol::IRequestFail& fail) { error = fail.Error(); });
  EXPECT_EQ(error, "You trying to complete not started mission");
  // Gives a request that had been queued by mistake the time to reach the double; without it the
  // check for absence could pass too early.
  rig.Pump(10);
  for (const auto& [name, bytes] : server.Requests()) {
    EXPECT_EQ(name.find("Complete"), std::string::npos) << name << ": nothing is sent";
  }
}

TEST_F(MissionRequests, AStoryFinishSendsStarsAndKillsAndHandsOnTheRewardOrTheRefusal) {
  Client::Battle::PlayerFinishBattleInfo info;
  info.IsWin = true;
  info.Stars = 3;
  // Hero key 4 has the entry 100 with value 2. The same nesting must appear in the request: key 4
  // in HeroFrags, holding a FragsData in which 100 is set to 2.
  info.HeroFrags[4].Frags = {{100, 2}};
  using Response = Common::CompleteStoryMissionRequest::Response;
  struct Case {
    Common::CompleteStoryMissionResultCode code;
    bool success, validation;
  };
  const Case cases[] = {{Common::CompleteStoryMissionResultCode::Ok, true, false},
                        {Common::CompleteStoryMissionResultCode::NotStarted, false, true}};
  size_t sentCount = 0;
  for (const Case& c : cases) {
    server.ScriptAnswer<Response>("StoryMissions.CompleteStoryMission", [code = c.code] {
      auto reply = std::make_unique<Response>();
      reply->ResultCode = code;
      // The reward is filled in for the refusal too, so the result code alone must decide which
      // callback runs.
      reply->Reward = std::make_unique<Shared::ArvMeta::ItemsDropData>();
      reply->Reward->Items = {{ItemID(1), 5}};
      return reply;
    });
    bool success = false;
    bool validation = false;
    size_t rewards = 0;
    // The 60 passed here sets no field of the expected model, so it must not alter the bytes of a
    // story finish.
    missions->CompleteMission(info, Type::Story, 60,
                              [&](const Shared::ArvMeta::ItemsDropData* drop) {
                                success = true;
                                // The drop comes as a pointer and is tested for null before use; a
                                // null drop counts as zero rewards.
                                rewards = drop != nullptr ? drop->Items.size() : 0;
                              },
                              [&] { validation = true; }, {});
    Common::CompleteStoryMissionRequest expected;
    expected.IsWin = true;
    expected.Stars = 3;
    Shared::Battle::Common::FragsData frags;
    // Data is an optional, so it needs a value before Set can be called through it.
    frags.Data.emplace();
    frags.Data->Set(100, 2);
    expected.HeroFrags.Set(4, frags);
    EXPECT_EQ(Sent("StoryMissions.CompleteStoryMission", ++sentCount), Bytes(expected));
    // Waiting for either callback lets a reply that took the wrong route fail at the exact checks
    // below instead of running into a timeout.
    ASSERT_TRUE(PumpUntil([&] { return success || validation; }));
    EXPECT_EQ(success, c.success);
    EXPECT_EQ(validation, c.validation);
    if (c.success) {
      EXPECT_EQ(rewards, 1u);
    }
  }
}

TEST_F(MissionRequests, AnAggregatorFinishSendsTheFirstHeroHealthOnlyAndRefusalsReachTheErrorCallback) {
  Client::Battle::PlayerFinishBattleInfo info;
  info.IsWin = true;
  info.Stars = 2;
  // The two entries differ in all three numbers, so a sum or the wrong entry would show. From
  // {0.5, 70, 9} the request gets RemainingHp 0.5, TotalDamage 70 and TotalHeal 9; adding the
  // second would give 71 and 10.
  info.HeroHps = std::vector<Client::Battle::PlayerFinishBattleInfo::HpData>{{0.5f, 70, 9}, {0.25f, 1, 1}};
  using Response = Common::CompleteAggregatorMissionRequest::Response;
  server.ScriptAnswer<Response>("AggregatorMissions.CompleteMission", [] {
    auto reply = std::make_unique<Response>();
    reply->ResultCode = Common::CompleteAggregatorMissionResultCode::Rerolled;
    return reply;
  });
  bool error = false;
  missions->CollectAggregatorMission(info, 42, [](const Response&) { FAIL(); }, [&] { error = true; });
  // Read straight after the call with no pumping, so the spinner has to open before the method
  // returns.
  EXPECT_EQ(rig.Screens().Lines.front(), "spinner open");
  Common::CompleteAggregatorMissionRequest expected;
  expected.IsWin = true;
  expected.Stars = 2;
  expected.RemainingHp = 0.5f;
  expected.TotalDamage = 70;
  expected.TotalHeal = 9;
  expected.Duration = 42;
  EXPECT_EQ(Sent("AggregatorMissions.CompleteMission", 1), Bytes(expected));
  ASSERT_TRUE(PumpUntil([&] { return error; }));
  EXPECT_EQ(rig.Screens().OpenSpinners, 0);

  // Without health data the three health fields are left at their defaults, while win, stars and
  // duration are still sent.
  info.HeroHps.reset();
  Common::CompleteAggregatorMissionRequest bare;
  bare.IsWin = true;
  bare.Stars = 2;
  bare.Duration = 42;
  missions->CollectAggregatorMission(info, 42, {}, {});
  EXPECT_EQ(Sent("AggregatorMissions.CompleteMission", 2), Bytes(bare)) << "no health data: zeros";
}

TEST_F(MissionRequests, ACoopFinishTakesNotEnabledAsSuccessAndNotStartedAsError) {
  using Response = Common::CompleteCoopBattleRequest::Response;
  struct Case {
    Common::CompleteCoopBattleResultCode code;
    bool success;
  };
  const Case cases[] = {{Common::CompleteCoopBattleResultCode::NotEnabled, true},
                        {Common::CompleteCoopBattleResultCode::NotStarted, false}};
  for (const Case& c : cases) {
    // Started again in each round because the finish clears the kind, and the check after it would
    // otherwise prove nothing.
    missions->StartCoopMission(ItemID(34));
    server.ScriptAnswer<Response>("GameEvents.CompleteCoopBattle", [code = c.code] {
      auto reply = std::make_unique<Response>();
      reply->ResultCode = code;
      return reply;
    });
    bool success = false;
    bool error = false;
    missions->CompleteCoopMission(true, 40, 90, {}, [&](auto) { success = true; }, [&] { error = true; });
    // Checked before the reply is awaited: the kind is cleared by the call itself, whatever the
    // server answers later.
    EXPECT_EQ(missions->CurrentMissionType(), Type::None);
    EXPECT_EQ(missions->CurrentEventId(), ItemID(34)) << "the event stays";
    ASSERT_TRUE(PumpUntil([&] { return success || error; }));
    EXPECT_EQ(success, c.success);
    // Exactly one of the two callbacks may run for a reply.
    EXPECT_EQ(error, !c.success);
  }
}

TEST_F(MissionRequests, ASeasonalReviveExplainsAMissingEventAndFailsOnItsButton) {
  using Response = Common::HalloweenGameEventReviveRequest::Response;
  struct Case {
    Common::HalloweenGameEventReviveResultCode code;
    bool alert;
    bool failAtOnce;
  };
  const Case cases[] = {{Common::HalloweenGameEventReviveResultCode::MissionNotStarted, false, true},
                        {Common::HalloweenGameEventReviveResultCode::EventNotFound, true, false}};
  for (const Case& c : cases) {
    // The screens are shared by both rounds. Old lines would end the wait below too early, and an
    // old dialog would be taken for a new alert.
    rig.Screens().Lines.clear();
    rig.Screens().LastDialog.reset();
    server.ScriptAnswer<Response>("GameEvents.HalloweenRevive", [code = c.code] {
      auto reply = std::make_unique<Response>();
      reply->ResultCode = code;
      return reply;
    });
    bool failed = false;
    missions->ReviveHeroHalloween([] { FAIL(); }, [&] { failed = true; });
    // Zero open spinners is also true before one has opened, so the wait asks for two recorded
    // lines as well.
    ASSERT_TRUE(PumpUntil([&] { return rig.Screens().OpenSpinners == 0 && rig.Screens().Lines.size() >= 2; }));
    // For MissionNotStarted the failure callback has run by now. For EventNotFound it is held back
    // until the player confirms the dialog.
    EXPECT_EQ(failed, c.failAtOnce);
    EXPECT_EQ(rig.Screens().LastDialog.has_value(), c.alert);
    if (c.alert) {
      EXPECT_EQ(rig.Screens().LastDialog->Title, "<window/alert_no_event_found_title>");
      // Presses the dialog's button by hand; this is what releases the failure callback that was
      // still pending above.
      rig.Screens().LastDialog->OnConfirm();
      EXPECT_TRUE(failed);
    }
  }
}

TEST_F(MissionRequests, AFailedSpinnerRequestClosesTheSpinnerLogsAndCallsBack) {
  // Here the request itself fails, in contrast to a normal reply that carries a refusing result
  // code.
  server.ScriptFailure("GameEvents.ReviveHero", "no such event");
  Testing::LogCapture log;
  bool failed = false;
  missions->ReviveHero([] { FAIL(); }, [&] { failed = true; });
  ASSERT_TRUE(PumpUntil([&] { return failed; }));
  // Checked with no further pumping after the callback, so the spinner must already be closed by
  // the time the caller hears of the failure.
  EXPECT_EQ(rig.Screens().OpenSpinners, 0);
  bool logged = false;
  for (const auto& line : log.Formatted()) {
    logged = logged || line.find("Request to 'GameEvents.ReviveHero' failed with result") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

}  // namespace

namespace {

TEST_F(MissionRequests, TheMatchMakerQueuesAndAFoundBattleStartsAsACoopMissionOfItsEvent) {
  ArvMeta::BattleService* battles = rig.Data().BattleService();
  ASSERT_NE(battles, nullptr);
  ASSERT_TRUE(battles->IsActive());
  bool queued = false;
  battles->EnqueueToMatchMaker(4, "map.1", 2, true, true, 900, [&] { queued = true; }, [] { FAIL(); });
  EXPECT_TRUE(queued) << "at once, no reply awaited";
  // A message is looked up in the journal, not with Sent, which searches the requests the double
  // took.
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& line : server.Journal()) {
      if (line == "message BattleRequest") return true;
    }
    return false;
  }));

  std::optional<ArvMeta::RelayBattleStart> started;
  Type typeAtStart = Type::None;
  // The kind is read inside the hook to prove the order: the coop mission must be registered
  // before the battle start is handed on. The start comes by mutable reference, so the test moves
  // it out to inspect it afterwards.
  battles->SetBattleStartHook([&](ArvMeta::RelayBattleStart& start) {
    typeAtStart = missions->CurrentMissionType();
    started = std::move(start);
  });
  // Opened before the battle is announced, so the lines logged while the message is handled are
  // covered by the key check at the end.
  Testing::LogCapture log;
  // Here the server speaks first: the message is sent from the double's session 0 without any
  // client request to answer.
  ASSERT_TRUE(server.WithSession(0, [](MetaYalProtocol& p) {
    Shared::Meta::Common::Pvp::BattleFoundRequest found;
    found.GameEventItemId = ItemID(34);
    found.BattleId = "b-1";
    found.BattleSecretKey = "relay-secret-41";
    found.Address = "127.0.0.1:7000";
    p.BattleFoundRequest.Send(found);
  }));
  ASSERT_TRUE(PumpUntil([&] { return started.has_value(); }));
  EXPECT_EQ(typeAtStart, Type::SyncPVE);
  EXPECT_EQ(missions->CurrentEventId(), ItemID(34));
  EXPECT_EQ(started->Address, "127.0.0.1:7000");
  EXPECT_EQ(started->BattleSecretKey, "relay-secret-41");
  // The battle key is passed to the hook but must never be written to the log, so no captured line
  // may contain it.
  for (const auto& line : log.Formatted()) EXPECT_EQ(line.find("relay-secret-41"), std::string::npos) << line;

  // Inactive: only the error callback, nothing sent.
  battles->Deactivate();
  bool failed = false;
  battles->EnqueueToMatchMaker(4, "map.1", 0, false, false, 0, [] { FAIL(); }, [&] { failed = true; });
  EXPECT_TRUE(failed);
  // With neither callback given, the inactive service must simply return, so it cannot call the
  // error callback without testing it first.
  battles->EnqueueToMatchMaker(4, "map.1", 0, false, false, 0, {}, {});
}

}  // namespace

namespace {

TEST_F(MissionRequests, TheGradeUpRuleShowsTheItemsGivenAndLogsAnUnknownCode) {
  using Response = Shared::ArvMeta::Items::StartBuildingGradeUpRequest::Response;
  using Code = Shared::ArvMeta::Items::StartBuildingGradeUpRequest::ResultCode;
  ArvMeta::Items::BuildingsSubService* buildings = rig.Inventory().ItemsService().Buildings();
  ASSERT_NE(buildings, nullptr);
  // A given item the inventory holds, so the rewards window has something to show.
  std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> batch;
  // Id 70 has to match the id in the scripted GivenItems.
  batch.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Update(
      std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(70), int16_t(6), 5, int16_t(50))));
  rig.Inventory().OnItemsUpdated(batch);
  struct Case {
    uint8_t code;
    bool shown;
  };
  // Codes 0 and 1 both lead to the rewards window. Code 7 stands for a value the client does not
  // know: it must show nothing, even though the reply carries items, and must be logged.
  const Case cases[] = {{0, true}, {1, true}, {7, false}};
  size_t sentCount = 0;
  for (const Case& c : cases) {
    rig.Screens().Lines.clear();
    server.ScriptAnswer<Response>("Buildings.StartBuildingGradeUp", [code = c.code] {
      auto reply = std::make_unique<Response>();
      // The raw number is cast to the enum, which is how a code outside the known ones can be
      // sent.
      reply->Result = Code(code);
      reply->GivenItems = std::make_unique<Shared::ArvMeta::ItemsDropData>();
      reply->GivenItems->Items = {{ItemID(70), 5}};
      return reply;
    });
    Testing::LogCapture log;
    buildings->StartGradeUp(ItemID(12));
    Shared::ArvMeta::Items::StartBuildingGradeUpRequest expected(ItemID(12));
    EXPECT_EQ(Sent("Buildings.StartBuildingGradeUp", ++sentCount), Bytes(expected));
    ASSERT_TRUE(PumpUntil([&] { return rig.Screens().Lines.size() >= 2; }));
    // A rewards line may follow the two lines already waited for. The extra pumps let it appear
    // before its presence or absence is judged.
    rig.Pump(2);
    // The window is recorded as item id and amount, so the drop of 5 of item 70 reads 70:5.
    const bool shown = std::find(rig.Screens().Lines.begin(), rig.Screens().Lines.end(), "rewards-window 70:5") !=
                       rig.Screens().Lines.end();
    EXPECT_EQ(shown, c.shown) << int(c.code);
    EXPECT_EQ(rig.Screens().OpenSpinners, 0);
    if (!c.shown) {
      bool logged = false;
      for (const auto& line : log.Formatted()) logged = logged || line.find("unknown grade-up result 7") != std::string::npos;
      EXPECT_TRUE(logged);
    }
  }
}

}  // namespace

namespace {

TEST_F(MissionRequests, BoxRequestsSendTheirModelsAndHandTheDropToTheCaller) {
  using Shared::ArvMeta::Items::OpenContainer;
  ArvMeta::Items::ContainersSubService* boxes = rig.Inventory().ItemsService().Containers();
  ASSERT_NE(boxes, nullptr);
  server.ScriptAnswer<Shared::ArvMeta::ItemsDropData>("OpenContainers", [] {
    auto drop = std::make_unique<Shared::ArvMeta::ItemsDropData>();
    drop->Items = {{ItemID(3), 4}};
    return drop;
  });
  // 99 marks that the callback has not run. A null drop would give 0 and the scripted drop gives
  // 1, so neither can be mistaken for it.
  size_t given = 99;
  const std::vector<OpenContainer> open = {OpenContainer(ItemID(11), 3), OpenContainer(ItemID(13), 2)};
  boxes->OpenContainers(open, [&](const Shared::ArvMeta::ItemsDropData* drop) { given = drop ? drop->Items.size() : 0; });
  // Built from the same list as the call, so the order and the counts of the boxes have to reach
  // the request unchanged.
  Shared::ArvMeta::Items::OpenContainersRequest expected(open);
  EXPECT_EQ(Sent("OpenContainers", 1), Bytes(expected));
  ASSERT_TRUE(PumpUntil([&] { return given != 99; }));
  EXPECT_EQ(given, 1u);
  EXPECT_EQ(std::count(rig.Screens().Lines.begin(), rig.Screens().Lines.end(), "rewards-window 3:4"), 0)
      << "the box screens show the drop themselves";

  bool collected = false;
  // No answer is scripted for this request, so the wait relies on the double's own default reply.
  // The empty first argument must be sent as absent, as in the model below.
  boxes->CollectAndOpen(std::nullopt, open, [&](auto) { collected = true; });
  Shared::ArvMeta::Items::CollectAndOpenRequest both(std::nullopt, open);
  EXPECT_EQ(Sent("CollectAndOpenContainers", 1), Bytes(both));
  ASSERT_TRUE(PumpUntil([&] { return collected; }));
  boxes->CollectPack(ItemID(16), 1, {});
  Shared::ArvMeta::Items::CollectPackRequest pack(ItemID(16), 1);
  EXPECT_EQ(Sent("CollectPack", 1), Bytes(pack));
}

}  // namespace

namespace {

TEST_F(MissionRequests, ARenameGoesBehindTheSpinnerAndATutorialStageAsAMessage) {
  ArvMeta::Items::AccountsSubService* accounts = rig.Inventory().ItemsService().Accounts();
  ASSERT_NE(accounts, nullptr);
  using Response = Shared::ArvMeta::RenamePlayerRequest::Response;
  server.ScriptAnswer<Response>("RenamePlayer", [] {
    auto reply = std::make_unique<Response>();
    // Busy is a refusal, but it comes in a normal reply, so the caller's callback receives it and
    // decides what to do.
    reply->SetStatus(Response::RenameStatus::Busy);
    return reply;
  });
  std::optional<Response::RenameStatus> status;
  accounts->Rename("Wren", [&](ArvMeta::Items::AccountsSubService::RenameReply& reply) {
    // Only the status is copied out, because the reply is lent to the callback by reference.
    status = reply.Response()->Status();
  });
  Shared::ArvMeta::RenamePlayerRequest expected("Wren");
  EXPECT_EQ(Sent("RenamePlayer", 1), Bytes(expected));
  ASSERT_TRUE(PumpUntil([&] { return status.has_value(); }));
  EXPECT_EQ(*status, Response::RenameStatus::Busy);
  EXPECT_EQ(rig.Screens().OpenSpinners, 0);

  accounts->CompleteTutorialStage(7);
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& line : server.Journal()) {
      if (line == "message TutorialCompleted") return true;
    }
    return false;
  }));
}

}  // namespace

namespace {

// An event with three days of two maps each, map (d, m) named "m.d.m" of
// power 100 d + m; the server's record says how many maps of each day are done.
struct SeasonalEvent {
  // The three members form a chain of pointers: item points to description, and description points
  // to data. They lead into this same object, so a copied or moved SeasonalEvent would still refer
  // to the old one. Build it in place and keep it alive while the item is in use.
  Shared::CommonData::Yal::HalloweenGameEventDescriptionData data;
  Shared::CommonData::Yal::HalloweenGameEventDescription description;
  Common::HalloweenGameEventClientItem item{ItemID(39), 39, true, 1, std::nullopt};

  explicit SeasonalEvent(std::vector<int32_t> completed) {
    data.Missions = std::make_unique<Shared::CommonData::Yal::HalloweenGameEventMissionsDescription>();
    for (int32_t d = 0; d < 3; ++d) {
      auto day = std::make_unique<Shared::CommonData::Yal::HalloweenGameEventDayDescription>();
      for (int32_t m = 0; m < 2; ++m) {
        auto map = std::make_unique<Shared::CommonData::Yal::HalloweenGameEventMapDescription>();
        map->MissionUid = "m." + std::to_string(d) + "." + std::to_string(m);
        map->MissionPower = 100 * d + m;
        day->Maps.push_back(std::move(map));
      }
      data.Missions->Days.push_back(std::move(day));
    }
    description.TypedData = &data;
    item.halloweenGameEventDescription = &description;
    // The counts are taken as given, one per day. A list shorter than three makes a record that
    // lacks a day, and values such as -1 or 2 produce map indexes outside the day.
    for (int32_t count : completed) {
      item.Maps.push_back(std::make_unique<Common::HalloweenGameEventClientMap>());
      item.Maps.back()->CompletedCount = count;
    }
  }
};

}  // namespace

TEST_F(MissionRequests, ASeasonalStartOutsideTheEventsDaysOrMapsIsRefusedAndSendsNothing) {
  Shared::ArvMeta::Items::HeroItem hero(ItemID(5), 1, 0, 0, 0, {}, std::nullopt, 0, std::nullopt);
  struct Case {
    std::vector<int32_t> completed;
    int32_t day;
    const char* log;
  };
  // Days count from 0, and a day must exist both in the description and in the server's record.
  // The next map's index is the day's CompletedCount, so with two maps only 0 and 1 are valid. In
  // the row {0, 0, 2} for day 2 the count gives map 2, one past the end.
  const Case cases[] = {
      {{0, 0, 0}, -1, "has no day -1"},
      {{0, 0, 0}, 3, "has no day 3"},
      {{0, 0}, 2, "has no day 2"},    // the server's record lacks the day
      {{0, 0, 2}, 2, "has no map 2 on day 2"},  // every map of the day done
      {{0, 0, -1}, 2, "has no map -1 on day 2"},
  };
  for (const Case& c : cases) {
    SeasonalEvent event(c.completed);
    Testing::LogCapture log;
    missions->HalloweenStartMission(hero, event.item, c.day);
    bool logged = false;
    for (const std::string& line : log.Formatted()) logged = logged || line.find(c.log) != std::string::npos;
    EXPECT_TRUE(logged) << c.log;
    // No spinner may be left open by a refusal, and this is checked without pumping, as no reply
    // will come to close one.
    EXPECT_EQ(rig.Screens().OpenSpinners, 0);
  }
  // Lets a wrongly sent request reach the double before the test claims that there is none.
  rig.Pump(10);
  EXPECT_TRUE(Of("GameEvents.HalloweenStartMission").empty());
  EXPECT_EQ(missions->CurrentMissionType(), Type::None);
}

TEST_F(MissionRequests, ASeasonalStartAsksForTheDaysNextMapAndStartsItOnTheReply) {
  std::vector<std::string> started;
  // Stands in for the real battle start and records map id, power and number of heroes as one
  // string, so a single comparison covers all three.
  rig.Data().StartMissionPvE = [&](const Client::CoreLoop::MissionStartRequest& start) {
    started.push_back(start.MissionId + " " + std::to_string(start.MissionPower) + " " +
                      std::to_string(start.HeroItemIds.size()));
  };
  Shared::ArvMeta::Items::HeroItem hero(ItemID(5), 1, 0, 0, 0, {}, std::nullopt, 0, std::nullopt);
  // Day 2 has one map done, so the next is map 1: id m.2.1 with power 100 * 2 + 1 = 201. The
  // counts of the other days, 2 and 0, differ from it, so reading the wrong day would give another
  // map.
  SeasonalEvent event({2, 0, 1});
  // Emptied first so that the count of 1 checked below comes from this start alone.
  rig.Data().ClearLobbyStartActions();
  missions->HalloweenStartMission(hero, event.item, 2);
  // The last two arguments are the day and the map index, 2 and 1; the map index is worked out by
  // the service, since the caller passes only the day.
  Common::HalloweenStartMissionRequest expected(ItemID(39), ItemID(5), 2, 1);
  EXPECT_EQ(Sent("GameEvents.HalloweenStartMission", 1), Bytes(expected));
  ASSERT_TRUE(PumpUntil([&] { return !started.empty(); }));
  EXPECT_EQ(started, std::vector<std::string>{"m.2.1 201 1"});
  EXPECT_EQ(missions->CurrentMissionType(), Type::Halloween);
  EXPECT_EQ(missions->CurrentEventId(), ItemID(39));
  EXPECT_EQ(rig.Data().LobbyStartActionsCount(), 1u);
  EXPECT_EQ(rig.Screens().OpenSpinners, 0);
  // The event is not held any more by the next lobby start: nothing opens.
  rig.Screens().Lines.clear();
  // Runs the action that the start left behind. The recorded lines were cleared just before, so
  // any screen it opened would show up here.
  rig.Data().ProcessLobbyStartActions();
  EXPECT_TRUE(rig.Screens().Lines.empty());
}

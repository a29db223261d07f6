// The application loop around one battle: the lobby's start makes the
// asynchronous context of the sample mission, BattleLoading loads its scene
// and makes the battle state machine, the bots play the battle through, the
// result goes to the battle results (sent to the meta double, or kept while
// not connected), and the loop returns through AfterBattle and the "Loading"
// scene to the lobby. The failures of a context (no nest, no scene, a battle
// that loses its connection) come back to the lobby with a log line.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/BattleResults.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/loop/BattleContexts.h"
#include "client/app/loop/BattleStates.h"
#include "client/app/network/MetaProtocol.h"
#include "meta/models/StoryTowerModels.h"
#include "client/battle/session/BattleStateMachine.h"
#include "log/setup/YALGameConfig.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"
#include "testing/app/BattleLoopRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/app/StatisticRecorder.h"
#include "testing/battle/SessionRig.h"
#include "testing/meta/MetaKinds.h"

namespace {

using Client::Battle::ExitReason;
using Client::CoreLoop::CoreLoopState;
using Testing::App::BattleLoopRig;
namespace CL = Client::CoreLoop;
namespace MetaCommon = Shared::Meta::Common;

bool Has(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// The loop with the sample content and its resource system ready.
struct LoopFixture {
  explicit LoopFixture(bool scenes = true) { ready = rig.Loaded() && rig.StartResources(scenes); }
  BattleLoopRig rig;
  Testing::App::StatisticRecorder statistics;
  bool ready = false;
};

TEST(BattleLoop, WithoutTheMetaServerTheResultWaitsForTheNextLobbyAndTheLoopGoesThroughLoading) {
  LoopFixture f;
  ASSERT_TRUE(f.ready);
  Testing::LogCapture log;
  BattleLoopRig& rig = f.rig;
  const std::string counter = CL::BattleStarter::TryCounterKey(rig.Mission().Name);
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt(counter, 0), 0);
  rig.StartSampleMission();
  EXPECT_EQ(rig.Machine().CurrentStateType(), CoreLoopState::BattleLoading);
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt(counter, 0), 1);
  EXPECT_TRUE(rig.BattleWindows().NeverSleep);
  EXPECT_EQ(rig.BattleWindows().Lines.front(), "close all forced");
  EXPECT_TRUE(Has(rig.Windows().Lines, "open 6"));
  // The battle state machine comes with the battle loading scene.
  EXPECT_EQ(rig.Machine().BattleStateMachine(), nullptr);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Machine().BattleStateMachine() != nullptr; }, 100));
  ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Battle));
  EXPECT_EQ(rig.Meta().Data().LastMissionGuid, rig.Mission().Uid);
  ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Loading));
  EXPECT_EQ(rig.Switches, (std::vector<std::string>{"BattleLoading", "Battle", "Loading"}));
  rig.RunUntil([] { return false; }, 2);
  EXPECT_EQ(rig.Machine().BattleStateMachine(), nullptr);

  // Not connected: kept for the next lobby start, with what the battle gave.
  ArvMeta::PlayerData::BattleResults* results = rig.Meta().Data().BattleResults();
  ASSERT_NE(results, nullptr);
  ASSERT_EQ(results->DelayedResults().size(), 1u);
  const auto& kept = results->DelayedResults().front();
  EXPECT_EQ(kept.MissionUID, rig.Mission().Uid);
  EXPECT_EQ(kept.MissionName, rig.Mission().Name);
  EXPECT_EQ(kept.BattleID, CL::AsyncBattleContext::UNKNOWN_BATTLE_ID);
  EXPECT_EQ(kept.ExitReason, ExitReason::BattleFinished);
  EXPECT_EQ(kept.FinishInfo.MissionUid, rig.Mission().Uid);
  // The sample mission is won by the bots.
  EXPECT_TRUE(kept.FinishInfo.IsWin);
  if (kept.FinishInfo.IsWin) {
    // A win carries the heroes' end values back from the nest's copy.
    ASSERT_TRUE(kept.FinishInfo.HeroHps.has_value());
    ASSERT_FALSE(kept.FinishInfo.HeroHps->empty());
    EXPECT_GE(kept.FinishInfo.HeroHps->front().Hps, 0.0f);
  }
  // No meta connection: no start statistics.
  EXPECT_TRUE(f.statistics.Battles.empty());
  bool exited = false;
  for (const auto& line : log.Texts()) exited |= line.rfind("Exiting state <Client.CoreLoop.BattleLoadingState> after ", 0) == 0;
  EXPECT_TRUE(exited);
}

// Connected to the meta double with a story mission in progress.
struct ConnectedFixture : LoopFixture {
  explicit ConnectedFixture(bool scenes = true) : LoopFixture(scenes) {}
  bool Connect() {
    if (!ready || !rig.Meta().UseDatabase(MetaTesting::KindsContainer()) || !server.Start()) return false;
    const bool started = Client::Network::MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), [this](auto state) {
      rig.Meta().Data().OnMetaStateChanged(int32_t(state));
      if (int32_t(state) == 1) connected = true;
    });
    if (!started || !rig.RunUntil([&] { return connected; }) || !server.WaitConnected(0)) return false;
    auto* missions = rig.Meta().Inventory().ItemsService().Missions();
    if (missions == nullptr) return false;
    bool storyStarted = false;
    missions->StartStoryMission("act", rig.Mission().Uid, {}, Shared::ArvMeta::Items::ItemID(9),
                                [&] { storyStarted = true; }, {});
    if (!rig.RunUntil([&] { return storyStarted; })) return false;
    using Response = MetaCommon::CompleteStoryMissionRequest::Response;
    server.ScriptAnswer<Response>("StoryMissions.CompleteStoryMission", [] {
      auto reply = std::make_unique<Response>();
      reply->ResultCode = MetaCommon::CompleteStoryMissionResultCode::Ok;
      reply->Reward = std::make_unique<Shared::ArvMeta::ItemsDropData>();
      return reply;
    });
    return true;
  }
  size_t Count(const std::string& declaration) const {
    size_t n = 0;
    for (const auto& [name, bytes] : server.Requests()) n += name == declaration ? 1 : 0;
    return n;
  }
  // Frames until `state`, pressing what the result's windows leave to press.
  bool RunPressingUntil(CoreLoopState state) {
    return rig.RunUntil([&] {
      if (rig.Meta().Screens().LastCallback) {
        auto press = std::move(rig.Meta().Screens().LastCallback);
        rig.Meta().Screens().LastCallback = nullptr;
        press();
      }
      return rig.Machine().CurrentStateType() == state;
    });
  }

  Testing::App::MetaServerDouble server;
  bool connected = false;
};

TEST(BattleLoop, ConnectedTheResultReachesTheMetaServerAndTheLoopReturnsThroughAfterBattleToTheLobby) {
  ConnectedFixture f;
  ASSERT_TRUE(f.Connect());
  BattleLoopRig& rig = f.rig;
  Testing::LogCapture log;
  rig.StartSampleMission();
  ASSERT_TRUE(f.RunPressingUntil(CoreLoopState::ArvLobby));
  EXPECT_EQ(rig.Switches, (std::vector<std::string>{"BattleLoading", "Battle", "AfterBattle", "ArvLobby"}));
  EXPECT_EQ(f.Count("StoryMissions.CompleteStoryMission"), 1u);
  ArvMeta::PlayerData::BattleResults* results = rig.Meta().Data().BattleResults();
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(results->DelayedResults().empty());
  // Connected: the start statistics name the battle, the mission, its kind and the heroes.
  ASSERT_EQ(f.statistics.Battles.size(), 1u);
  EXPECT_EQ(f.statistics.Battles[0], "start -137 " + rig.Mission().Uid + " 1 " + std::to_string(rig.SampleHeroes().size()));
  ASSERT_EQ(f.statistics.Finishes.size(), 1u);
  EXPECT_NE(f.statistics.Finishes[0].find(" " + rig.Mission().Uid + " "), std::string::npos);
  EXPECT_FALSE(rig.BattleWindows().NeverSleep);
  bool afterBattle = false;
  for (const auto& line : log.Texts()) afterBattle |= line.rfind("Exiting state <Client.CoreLoop.AfterBattleState> after ", 0) == 0;
  EXPECT_TRUE(afterBattle);
}

TEST(BattleLoop, OfflineModeWithoutAConnectionSkipsTheResult) {
  LoopFixture f;
  ASSERT_TRUE(f.ready);
  Client::YALGameConfig::Data().offlineMode = true;
  Testing::LogCapture log;
  f.rig.StartSampleMission();
  ASSERT_TRUE(f.rig.RunUntilState(CoreLoopState::Loading));
  EXPECT_TRUE(Has(log.Texts(), "Skip sending battle result because of offline mode"));
  EXPECT_TRUE(f.rig.Meta().Data().BattleResults()->DelayedResults().empty());
}

// A context the test steers over a scripted nest.
class ScriptedContext final : public CL::BattleContext {
 public:
  explicit ScriptedContext(Shared::Battle::Common::BattleMode mode) : CL::BattleContext(mode, Shared::Battle::Common::ClientId(1)) {}
  std::unique_ptr<Shared::Battle::IBattleNest> CreateBattleNest(Client::Battle::IBattleEventListener&,
                                                                Mixed::IPVEBattleEventListener&,
                                                                Shared::Battle::ILogicInfoPresenterProxy&) override {
    if (!MakesNest) return nullptr;
    auto nest = std::make_unique<Testing::Session::ScriptedNest>(Journal);
    Nest = nest.get();
    return nest;
  }
  bool MakesNest = true;
  std::vector<std::string> Journal;
  // Good while the battle state machine lives.
  Testing::Session::ScriptedNest* Nest = nullptr;
};

// Every way a battle fails before or in its course comes back to the lobby
// (or to Loading without a connection), with its log line.
TEST(BattleLoop, FailuresReturnToTheLobbyWithALogLine) {
  using Mode = Shared::Battle::Common::BattleMode;
  struct Case {
    const char* name;
    bool scenes;
    bool makesNest;
    Mode mode;
    // Dropped in battle.
    bool drop;
    std::vector<std::string> switches;
    std::string alert;
    std::string log;
  };
  const std::string battleServer =
      "alert errors/battleserver_connection_failed_title | <errors/battleserver_connection_failed_text> | <button/close>";
  const std::string server =
      "alert errors/server_connection_failed_title | <errors/server_connection_failed_text> | <button/close>";
  const Case cases[] = {
      {"no scene", false, true, Mode::AsyncPVE, false, {"BattleLoading", "AfterBattle", "ArvLobby"}, "",
       "BattleLoadingState: the scene 'BattleLoading' does not load, back to the lobby"},
      {"no nest", true, false, Mode::AsyncPVE, false, {"BattleLoading", "AfterBattle", "ArvLobby"}, battleServer,
       "BattleNest connect error the battle context made no nest"},
      {"dropped asynchronous", true, true, Mode::AsyncPVE, true, {"BattleLoading", "Battle", "AfterBattle", "ArvLobby"},
       server, "BattleState: the battle's connection failed: Unknown"},
      {"dropped relay", true, true, Mode::SyncPVP, true, {"BattleLoading", "Battle", "Loading"}, server,
       "BattleState: the battle's connection failed: Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectedFixture f(c.scenes);
    ASSERT_TRUE(f.Connect());
    BattleLoopRig& rig = f.rig;
    Testing::LogCapture log;
    auto context = std::make_shared<ScriptedContext>(c.mode);
    context->MakesNest = c.makesNest;
    rig.Starter().TryStartWithContext(context);
    if (c.drop) {
      ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Battle, 200));
      ASSERT_NE(context->Nest, nullptr);
      context->Nest->Drop("relay");
    }
    if (!c.alert.empty()) {
      ASSERT_TRUE(rig.RunUntil([&] { return !rig.Windows().Alerts().empty(); }, 200));
      EXPECT_EQ(rig.Windows().Alerts(), std::vector<std::string>{c.alert});
      ASSERT_TRUE(rig.Windows().PressAlert());
    }
    ASSERT_TRUE(f.RunPressingUntil(CoreLoopState(c.switches.back() == "Loading" ? CoreLoopState::Loading
                                                                                 : CoreLoopState::ArvLobby)));
    EXPECT_EQ(rig.Switches, c.switches);
    EXPECT_TRUE(Has(log.Texts(), c.log)) << c.log;
    rig.RunUntil([] { return false; }, 2);
    EXPECT_EQ(rig.Machine().BattleStateMachine(), nullptr);
  }
}

// The pause policy: a battle left in the background past its expiry ends as
// a manual exit on resume (kept as not to be saved); a pause opens the
// settings unless an after-battle window is open.
TEST(BattleLoop, ResumingAfterTheExpiryLeavesTheBattle) {
  struct Case {
    double seconds;
    bool left;
  };
  for (const Case& c : {Case{1799, false}, Case{1801, true}}) {
    SCOPED_TRACE(c.seconds);
    LoopFixture f;
    ASSERT_TRUE(f.ready);
    BattleLoopRig& rig = f.rig;
    auto context = std::make_shared<ScriptedContext>(Shared::Battle::Common::BattleMode::AsyncPVE);
    rig.Starter().TryStartWithContext(context);
    ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Battle, 200));
    rig.Machine().OnApplicationPause(true);
    rig.Clock().Advance(c.seconds);
    rig.Machine().OnApplicationPause(false);
    rig.RunUntil([] { return false; }, 20);
    EXPECT_EQ(rig.Machine().CurrentStateType(), c.left ? CoreLoopState::Loading : CoreLoopState::Battle);
    // A manual exit is reported as left, and never kept for later.
    EXPECT_EQ(f.statistics.Battles, c.left ? std::vector<std::string>{"exit mission.scripted"} : std::vector<std::string>{});
    EXPECT_TRUE(rig.Meta().Data().BattleResults()->DelayedResults().empty());
  }
}

TEST(BattleLoop, PauseOpensTheSettingsUnlessAnAfterBattleWindowIsOpen) {
  struct Case {
    std::vector<int32_t> open;
    std::vector<std::string> lines;
  };
  using W = CL::IBattleStateWindows;
  const Case cases[] = {
      {{W::BattleHud}, {"countdown hide", "settings open"}},
      {{}, {"countdown hide"}},
      {{W::BattleHud, W::IngameTowerWindow}, {"countdown hide", "tower window clear", "settings open"}},
      {{W::BattleHud, W::AfterBattleWindow}, {"countdown hide"}},
      {{W::BattleHud, W::AfterBattleAsyncPvpWindow}, {"countdown hide"}},
      {{W::BattleHud, W::AfterBattleTowerWindow}, {"countdown hide"}},
  };
  LoopFixture f;
  ASSERT_TRUE(f.ready);
  BattleLoopRig& rig = f.rig;
  auto context = std::make_shared<ScriptedContext>(Shared::Battle::Common::BattleMode::AsyncPVE);
  rig.Starter().TryStartWithContext(context);
  ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Battle, 200));
  for (const Case& c : cases) {
    rig.Windows().Open = std::set<int32_t>(c.open.begin(), c.open.end());
    rig.BattleWindows().Lines.clear();
    rig.Machine().OnApplicationPause(true);
    EXPECT_EQ(rig.BattleWindows().Lines, c.lines);
    rig.Machine().OnApplicationPause(false);
  }
  // The back key closes the topmost full-screen window, else opens the settings over the HUD.
  rig.Windows().Open = {W::BattleHud};
  rig.BattleWindows().FullScreen = {40, 41};
  rig.BattleWindows().Lines.clear();
  for (int i = 0; i < 3; ++i) {
    rig.Windows().BackKeyPending = true;
    rig.RunUntil([] { return false; }, 1);
  }
  EXPECT_EQ(rig.BattleWindows().Lines, (std::vector<std::string>{"close top 41", "close top 40", "settings open"}));
  EXPECT_EQ(rig.Machine().CurrentStateType(), CoreLoopState::Battle);
}

}  // namespace

// The application loop around one battle: the lobby's start makes the
// asynchronous context of the sample mission, BattleLoading loads its scene
// and makes the battle state machine, the bots play the battle through, the
// result goes to the battle results (sent to the meta double, or kept while
// not connected), and the loop returns through AfterBattle and the "Loading"
// scene to the lobby. The failures of a context (no nest, no scene, a battle
// that loses its connection) come back to the lobby with a log line. The
// meta double answers on threads of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/inventory/BattleResults.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/BattleService.h"
#include "client/app/loop/BattleContexts.h"
#include "client/app/loop/BattleStates.h"
#include "client/app/loop/LoopWindows.h"
#include "client/app/network/MetaProtocol.h"
#include "meta/models/StoryTowerModels.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "client/battle/session/BattleStateMachine.h"
#include "meta/models/DailyMissionModels.h"
#include "testing/battle/TestWorld.h"
#include "client/app/config/YALGameConfig.h"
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

// The application's states, each once, in the order the loop adds them.
TEST(BattleLoop, TheLoopRegistersEveryStateOnceInItsOrder) {
  std::vector<CoreLoopState> keys;
  for (const CL::StateRegistration& state : CL::CoreLoopStates()) keys.push_back(state.Key);
  EXPECT_EQ(keys, (std::vector<CoreLoopState>{
                      CoreLoopState::Start, CoreLoopState::LoadExtraData, CoreLoopState::Init, CoreLoopState::Loading,
                      CoreLoopState::ArvLobby, CoreLoopState::BattleLoading, CoreLoopState::Battle,
                      CoreLoopState::AfterBattle, CoreLoopState::Authorization, CoreLoopState::MetaServerConnect,
                      CoreLoopState::ApplicationQuit}));
}

TEST(BattleLoop, WithoutTheMetaServerTheResultWaitsForTheNextLobbyAndTheLoopGoesThroughLoading) {
  LoopFixture f;
  ASSERT_TRUE(f.ready);
  Testing::LogCapture log;
  BattleLoopRig& rig = f.rig;
  const std::string counter = CL::ArvLobbyState::TryKey(rig.Mission().Name);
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
  // The loading window follows the battle's loading below 1, then waits for the start once.
  for (const float progress : rig.BattleWindows().Progress) {
    EXPECT_GE(progress, 0.0f);
    EXPECT_LT(progress, 1.0f);
  }
  EXPECT_LE(std::count_if(rig.BattleWindows().Lines.begin(), rig.BattleWindows().Lines.end(),
                          [](const std::string& l) { return l.rfind("loading message window/waiting_other_player", 0) == 0; }),
            1);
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
    if (Throws) throw std::runtime_error("the nest's content does not read");
    auto nest = std::make_unique<Testing::Session::ScriptedNest>(Journal);
    Nest = nest.get();
    return nest;
  }
  bool MakesNest = true;
  bool Throws = false;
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
    bool throws;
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
      {"no scene", false, true, false, Mode::AsyncPVE, false, {"BattleLoading", "AfterBattle", "ArvLobby"}, "",
       "BattleLoadingState: the scene 'BattleLoading' does not load, back to the lobby"},
      {"no nest", true, false, false, Mode::AsyncPVE, false, {"BattleLoading", "AfterBattle", "ArvLobby"}, battleServer,
       "BattleNest connect error the battle context made no nest"},
      {"nest fails", true, true, true, Mode::AsyncPVE, false, {"BattleLoading", "AfterBattle", "ArvLobby"}, "",
       "BattleLoadingState: the battle could not be made: the nest's content does not read"},
      {"dropped asynchronous", true, true, false, Mode::AsyncPVE, true, {"BattleLoading", "Battle", "AfterBattle", "ArvLobby"},
       server, "BattleState: the battle's connection failed: Unknown"},
      {"dropped relay", true, true, false, Mode::SyncPVP, true, {"BattleLoading", "Battle", "Loading"}, server,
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
    context->Throws = c.throws;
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
  // The test tools' way in: the lobby's start with a context in the data root.
  ASSERT_TRUE(rig.Meta().Data().TryStartLevelWithContext);
  rig.Meta().Data().TryStartLevelWithContext(context);
  EXPECT_EQ(rig.Machine().CurrentStateType(), CoreLoopState::BattleLoading);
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

// AfterBattle waits for the "Loading" scene, then goes to the lobby unless
// a won tower battle goes on with the same heroes.
TEST(BattleLoop, AfterBattleLetsAWonTowerGoOnAndOtherwiseGoesToTheLobby) {
  using Client::Battle::MetaMissionType;
  using Client::Battle::PlayerFinishBattleInfo;
  auto tower = [](bool win, bool lists) {
    PlayerFinishBattleInfo info;
    info.MissionType = MetaMissionType::Tower;
    info.IsWin = win;
    if (lists) {
      info.HeroDescIds = std::vector<int16_t>{3};
      info.HeroHps = std::vector<PlayerFinishBattleInfo::HpData>{{0.5f, 1, 2}};
    }
    return info;
  };
  PlayerFinishBattleInfo story = tower(true, true);
  story.MissionType = MetaMissionType::Story;
  struct Case {
    const char* name;
    std::optional<PlayerFinishBattleInfo> info;
    bool goesOn;
    int32_t asked;
    CoreLoopState end;
  };
  const Case cases[] = {
      {"no info", std::nullopt, true, 0, CoreLoopState::ArvLobby},
      {"tower won, goes on", tower(true, true), true, 1, CoreLoopState::AfterBattle},
      {"tower won, does not go on", tower(true, true), false, 1, CoreLoopState::ArvLobby},
      {"tower lost", tower(false, true), true, 0, CoreLoopState::ArvLobby},
      {"tower won without hero lists", tower(true, false), true, 0, CoreLoopState::ArvLobby},
      {"story won", story, true, 0, CoreLoopState::ArvLobby},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopFixture f;
    ASSERT_TRUE(f.ready);
    int32_t asked = 0;
    CL::AfterBattleState::SetTowerContinue([&](const PlayerFinishBattleInfo& info) {
      ++asked;
      EXPECT_EQ(info.HeroDescIds, std::optional<std::vector<int16_t>>(std::vector<int16_t>{3}));
      return c.goesOn;
    });
    Testing::LogCapture log;
    CL::AfterBattleParameters parameters;
    parameters.FinishInfo = c.info;
    f.rig.Machine().SwitchStateWithParameters(CoreLoopState::AfterBattle, parameters);
    // Another scene's notification changes nothing.
    f.rig.Machine().OnLevelWasLoaded("Elsewhere");
    EXPECT_TRUE(Has(log.Texts(), "Something strange happened Elsewhere"));
    EXPECT_EQ(f.rig.Machine().CurrentStateType(), CoreLoopState::AfterBattle);
    ASSERT_TRUE(f.rig.RunUntil([&] { return f.rig.Meta().Data().CurrentSceneName == "Loading"; }, 50));
    f.rig.RunUntil([] { return false; }, 3);
    EXPECT_EQ(f.rig.Machine().CurrentStateType(), c.end);
    EXPECT_EQ(asked, c.asked);
    CL::AfterBattleState::SetTowerContinue(nullptr);
  }
}

// BattleLoading makes one battle state machine, from its own scene only.
TEST(BattleLoop, TheBattleMachineComesWithTheBattleLoadingSceneOnce) {
  LoopFixture f;
  ASSERT_TRUE(f.ready);
  auto context = std::make_shared<ScriptedContext>(Shared::Battle::Common::BattleMode::AsyncPVE);
  f.rig.Starter().TryStartWithContext(context);
  Testing::LogCapture log;
  f.rig.Machine().OnLevelWasLoaded("Lobby");
  EXPECT_EQ(f.rig.Machine().BattleStateMachine(), nullptr);
  ASSERT_TRUE(f.rig.RunUntil([&] { return f.rig.Machine().BattleStateMachine() != nullptr; }, 20));
  const Client::Battle::BattleStateMachine* made = f.rig.Machine().BattleStateMachine();
  f.rig.Machine().OnLevelWasLoaded("BattleLoading");
  EXPECT_TRUE(Has(log.Texts(), "Wrong stage 2"));
  EXPECT_EQ(f.rig.Machine().BattleStateMachine(), made);
  EXPECT_EQ(context->Journal, std::vector<std::string>{"Start"});
  // The back key is ignored while the battle loads.
  f.rig.Windows().BackKeyPending = true;
  f.rig.BattleWindows().FullScreen = {40};
  f.rig.RunUntil([] { return false; }, 1);
  EXPECT_EQ(f.rig.BattleWindows().FullScreen, std::vector<int32_t>{40});
  ASSERT_TRUE(f.rig.RunUntilState(CoreLoopState::Battle, 200));
}

// Quitting during the battle leaves it as ApplicationQuit, which reports nothing.
TEST(BattleLoop, QuittingDuringTheBattleLeavesItWithoutAResult) {
  LoopFixture f;
  ASSERT_TRUE(f.ready);
  auto context = std::make_shared<ScriptedContext>(Shared::Battle::Common::BattleMode::AsyncPVE);
  f.rig.Starter().TryStartWithContext(context);
  ASSERT_TRUE(f.rig.RunUntilState(CoreLoopState::Battle, 200));
  ASSERT_TRUE(f.rig.Machine().OnApplicationQuitEvent);
  Testing::LogCapture log;
  f.rig.Machine().OnApplicationQuitEvent();
  ASSERT_TRUE(f.rig.RunUntil([&] { return Has(log.Texts(), "Battle finished with reason: ApplicationQuit"); }, 50));
  EXPECT_EQ(f.rig.Machine().CurrentStateType(), CoreLoopState::Battle);
  EXPECT_TRUE(f.rig.Meta().Data().BattleResults()->DelayedResults().empty());
  EXPECT_TRUE(f.statistics.Finishes.empty());
}

}  // namespace

namespace {

namespace BC = Shared::Battle::Common;

// The start of an asynchronous battle as the lobby makes it, caught before
// the switch.
class CapturingStarter final : public CL::BattleStarter {
 public:
  explicit CapturingStarter(CL::CoreLoopStateMachine& machine)
      : CL::BattleStarter(machine), mPrevious(CL::SetLobbyBattleContexts(this)) {}
  ~CapturingStarter() override { CL::SetLobbyBattleContexts(mPrevious); }
  using CL::BattleStarter::TryStartWithContext;
  void TryStartWithContext(CL::CoreLoopStateMachine&, CL::BattleContextPtr context) override {
    Contexts.push_back(std::move(context));
  }
  std::vector<CL::BattleContextPtr> Contexts;

 private:
  CL::ILobbyBattleContexts* mPrevious;
};

TEST(BattleContexts, StartAsyncBattleCountsTriesAndBuildsTheTopologyAndPlayers) {
  BattleLoopRig rig;
  ASSERT_TRUE(rig.Loaded());
  CapturingStarter starter(rig.Machine());
  const BC::MissionInfo& mission = rig.Mission();
  Meta::Common::Yal::ExtraMobInfo mob;
  mob.DescId = 31;
  mob.SkinDescId = 32;
  mob.TemplateStrategyId = 33;
  const std::vector<Meta::Common::Yal::ExtraMobInfo> mobs{mob};
  for (int32_t attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    rig.Lobby().StartAsyncBattle(mission, 20, 35, 50, 1, "player", -21, "enemy", rig.SampleHeroes(), {},
                                 attempt == 1 ? &mobs : nullptr);
    EXPECT_EQ(Platform::Prefs::Preferences().GetInt("try_mission_" + mission.Name, 0), attempt);
    ASSERT_EQ(starter.Contexts.size(), size_t(attempt));
    auto* context = dynamic_cast<CL::AsyncBattleContext*>(starter.Contexts.back().get());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->BattleMode(), BC::BattleMode::AsyncPVE);
    EXPECT_EQ(context->PlayerID(), BC::ClientId(1));
    EXPECT_EQ(context->battleId, -137);
    EXPECT_EQ(context->battleScriptType, BC::BattleScriptType::BattleScene_PVE_1);
    EXPECT_EQ(context->isTutorial, CL::LoopWindows().IsTutorialRunning());
    EXPECT_EQ(context->missionInfo, &mission);
    EXPECT_NE(context->descriptions, nullptr);
    ASSERT_NE(context->targetTopology, nullptr);
    // The mob strength of the powers at this attempt, as the balance table gives it.
    auto reference = BC::BattleTopologyExt::AsyncTopology(BC::ClientId(1), mission.Type, 1, false);
    Shared::Battle::Trusted::AsyncPveBattleHost::ApplyMobCoefficients(*reference, mission, 20, 35, 50, attempt);
    EXPECT_EQ(context->targetTopology->ToString(), reference->ToString());
    EXPECT_EQ(context->targetTopology->EventUnitId, attempt == 1 ? 31 : 0);
    EXPECT_EQ(context->targetTopology->EventUnitSkinId, attempt == 1 ? 32 : 0);
    EXPECT_EQ(context->targetTopology->EventStrategyTemplateId, attempt == 1 ? 33 : 0);
    EXPECT_EQ(context->targetTopology->EventStrategyType,
              attempt == 1 ? BC::StrategyType::TemplateStrategy : BC::StrategyType::Undefined);
    ASSERT_NE(context->playersSet, nullptr);
    const BC::PlayerData* player =
        context->playersSet->GetPlayerRoleHeroes(context->targetTopology->FindPlayer(BC::ClientId(1)));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Name(), std::optional<std::string>("player"));
    EXPECT_EQ(player->Heroes().size(), rig.SampleHeroes().size());
  }
  // The test tools' battle: player -11, no event unit.
  rig.Lobby().TryStartCheatBattleAsync(mission, 20, 35, 50, rig.SampleHeroes(), {});
  ASSERT_EQ(starter.Contexts.size(), 3u);
  auto* cheat = dynamic_cast<CL::AsyncBattleContext*>(starter.Contexts.back().get());
  ASSERT_NE(cheat, nullptr);
  EXPECT_EQ(cheat->PlayerID(), BC::ClientId(-11));
  EXPECT_EQ(cheat->targetTopology->EventUnitId, 0);
  EXPECT_NE(cheat->playersSet->GetPlayerRoleHeroes(cheat->targetTopology->FindPlayer(BC::ClientId(-11))), nullptr);
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt("try_mission_" + mission.Name, 0), 3);
}

// A mission's predefined ally wins over the asked hero; the alternative
// missions ride the asked hero's bike skin.
TEST(BattleContexts, GetHeroForMissionTakesTheMissionsHeroesAndBikeSkins) {
  Testing::App::MetaRig rig;
  auto container = std::make_unique<BC::MissionsDataContainer>();
  auto block = std::make_unique<BC::MissionsDifficultyInfo>();
  block->Level = BC::DifficultyLevel::Easy;
  auto chapter = std::make_unique<BC::ChapterInfo>();
  chapter->Uid = "chapter";
  auto add = [&](const std::string& uid, BC::MissionType type, std::vector<int16_t> heroes, std::vector<int16_t> skins) {
    auto mission = std::make_unique<BC::MissionInfo>();
    mission->Uid = uid;
    mission->Name = uid;
    mission->Type = type;
    mission->PredefinedAllyHeroesIds = std::move(heroes);
    mission->PredefinedAllySkinHeroesIds = std::move(skins);
    chapter->MissionsInfo.push_back(std::move(mission));
  };
  add("plain", BC::MissionType::BasePVE, {}, {});
  add("predefined", BC::MissionType::BasePVE, {7, 8}, {70, 80});
  add("predefinedHero", BC::MissionType::BasePVE, {7}, {});
  add("bike", BC::MissionType::AlternativePVE, {}, {});
  add("bike3", BC::MissionType::AlternativePVE_3, {}, {});
  add("bikePredefined", BC::MissionType::AlternativePVE_2, {7}, {70});
  block->ChaptersInfoList.push_back(std::move(chapter));
  container->Difficulties.push_back(std::move(block));
  auto missions = std::make_unique<BC::MissionsData>();
  missions->InitInternal(std::move(container));
  rig.Data().SetMissionsData(std::move(missions));
  std::vector<std::unique_ptr<BC::UnitDescriptionData>> units;
  units.push_back(Testing::Battle::Description(5, BC::UnitClassType::Hero));
  units.back()->BikeSkinId = 55;
  rig.Data().SetHeroDescriptions(Testing::Battle::MakeDescriptions(std::move(units)));
  ASSERT_NE(rig.Data().HeroDescriptions(), nullptr);

  struct Case {
    const char* mission;
    int16_t hero;
    int16_t skin;
    int16_t wantHero;
    int16_t wantSkin;
  };
  const Case cases[] = {
      {"unknown", 5, 3, 5, 3},          {"plain", 5, 3, 5, 3},           {"predefined", 5, 3, 7, 70},
      {"predefinedHero", 5, 3, 7, 3},   {"bike", 5, 3, 5, 55},           {"bike3", 5, 3, 5, 55},
      {"bike", 9, 3, 9, 3},             {"bikePredefined", 5, 3, 7, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mission) + " " + std::to_string(c.hero));
    const auto hero = CL::AsyncBattleContext::GetHeroForMission(c.hero, c.skin, c.mission);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->HeroId(), c.wantHero);
    EXPECT_EQ(hero->SkinId(), c.wantSkin);
    EXPECT_EQ(hero->HeroLevel(), -1);
    EXPECT_EQ(hero->HealthCoeff(), -1.0f);
    EXPECT_FALSE(hero->Runes().has_value());
    EXPECT_FALSE(hero->BattleItemsPreset().has_value());
    EXPECT_EQ(hero->AiConfig(), nullptr);
    EXPECT_EQ(hero->PlayerItems, nullptr);
  }
}

// The relay factory gets the address and the battle's key; the key shows in
// no log line. Without a factory the context makes no nest, and the battle
// comes back.
class RecordingSyncNests final : public CL::ISyncBattleNestFactory {
 public:
  std::unique_ptr<Shared::Battle::IBattleNest> CreateSyncBattleNest(const std::string& address,
                                                                    const std::string& secretKey,
                                                                    Client::Battle::IBattleEventListener&,
                                                                    Shared::Battle::ILogicInfoPresenterProxy&) override {
    Calls.push_back(address + " " + secretKey);
    auto nest = std::make_unique<Testing::Session::ScriptedNest>(Journal);
    Nest = nest.get();
    return nest;
  }
  std::vector<std::string> Calls;
  std::vector<std::string> Journal;
  Testing::Session::ScriptedNest* Nest = nullptr;
};

TEST(BattleContexts, TheRelayContextHandsItsKeyOnlyToTheNestFactory) {
  const std::string key = "relay-secret-0xC0FFEE";
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed);
    LoopFixture f;
    ASSERT_TRUE(f.ready);
    RecordingSyncNests nests;
    if (installed) f.rig.SetSyncNests(&nests);
    Testing::LogCapture log;
    auto context = std::make_shared<CL::SyncBattleContext>(BC::ClientId(4), "127.0.0.1:7777", key);
    EXPECT_EQ(context->BattleMode(), BC::BattleMode::SyncPVP);
    f.rig.Starter().TryStartWithContext(context);
    if (installed) {
      ASSERT_TRUE(f.rig.RunUntilState(CoreLoopState::Battle, 200));
      EXPECT_EQ(nests.Calls, std::vector<std::string>{"127.0.0.1:7777 " + key});
      ASSERT_NE(nests.Nest, nullptr);
      // A finished relay battle, not connected to the meta server: through Loading.
      nests.Nest->Finish(BC::PlayerResultType::Win);
    }
    ASSERT_TRUE(f.rig.RunUntilState(CoreLoopState::Loading, 400));
    EXPECT_TRUE(Has(log.Texts(), "Connecting to '127.0.0.1:7777'"));
    EXPECT_EQ(Has(log.Texts(), "SyncBattleContext: no relay nest factory is installed"), !installed);
    for (const auto& line : log.Formatted()) EXPECT_EQ(line.find(key), std::string::npos) << line;
    EXPECT_EQ(context->ToString().find(key), std::string::npos);
  }
}

// A battle the match-maker found starts from wherever the player is in the
// lobby: the tutorial, which did not lead there, is put away first (the
// lobby makes it again on the way back), and the relay battle loads.
TEST(BattleContexts, AFoundRelayBattlePutsTheTutorialAwayAndLoads) {
  LoopFixture f;
  ASSERT_TRUE(f.ready);
  RecordingSyncNests nests;
  f.rig.SetSyncNests(&nests);
  f.rig.Windows().Lines.clear();
  ArvMeta::RelayBattleStart start;
  start.PlayerId = 4;
  start.Address = "127.0.0.1:7777";
  start.BattleSecretKey = "key";
  f.rig.Starter().StartRelayBattle(start);
  const auto& lines = f.rig.Windows().Lines;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "tutorial-destroy"), lines.end());
  ASSERT_TRUE(f.rig.RunUntilState(CoreLoopState::Battle, 200));
  EXPECT_EQ(nests.Calls, std::vector<std::string>{"127.0.0.1:7777 key"});
  ASSERT_NE(nests.Nest, nullptr);
  nests.Nest->Finish(BC::PlayerResultType::Win);
  ASSERT_TRUE(f.rig.RunUntilState(CoreLoopState::Loading, 400));
}

// A recorded battle plays back through the replay context: the replay's
// player, mode and mission, its records consumed.
TEST(BattleContexts, AReplayOfTheSampleMissionPlaysBackThroughTheLoop) {
  LoopFixture f;
  ASSERT_TRUE(f.ready);
  BattleLoopRig& rig = f.rig;
  const std::string folder = rig.Meta().App().Dir() / "replays";
  rig.WriteReplays(folder);
  rig.StartSampleMission(1);
  ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Loading));
  rig.WriteReplays("");
  const std::vector<std::string> files = Testing::App::AppRig::ListFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  auto replay = BC::LoadReplayLogHelper::LoadReplayLog(folder + "/" + files[0], false);
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->missionId, rig.Mission().Uid);

  auto context = std::make_shared<CL::ReplayBattleContext>(BC::ClientId(99), std::move(replay),
                                                           *rig.Meta().Data().MissionsData());
  EXPECT_EQ(context->BattleMode(), BC::BattleMode::AsyncPVE);
  EXPECT_EQ(context->Mission(), &rig.Mission());
  EXPECT_EQ(context->ReplayPlayerID(), BC::ClientId(1));
  rig.Switches.clear();
  rig.Machine().SwitchState(CoreLoopState::ArvLobby);
  Testing::LogCapture log;
  rig.Starter().TryStartWithContext(context);
  ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Loading));
  EXPECT_EQ(rig.Switches, (std::vector<std::string>{"ArvLobby", "BattleLoading", "Battle", "Loading"}));
  const auto& results = rig.Meta().Data().BattleResults()->DelayedResults();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].ExitReason, ExitReason::BattleFinished);
  EXPECT_EQ(results[1].FinishInfo.IsWin, results[0].FinishInfo.IsWin);

  // A replay of a mission the data does not know makes no nest.
  auto other = BC::LoadReplayLogHelper::LoadReplayLog(folder + "/" + files[0], false);
  ASSERT_NE(other, nullptr);
  other->missionId = "mission.unknown";
  auto unknown = std::make_shared<CL::ReplayBattleContext>(BC::ClientId(1), std::move(other),
                                                           *rig.Meta().Data().MissionsData());
  EXPECT_EQ(unknown->Mission(), nullptr);
  rig.Machine().SwitchState(CoreLoopState::ArvLobby);
  rig.Starter().TryStartWithContext(unknown);
  ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Loading, 200));
  EXPECT_TRUE(Has(log.Texts(), "ReplayBattleContext: no nest without the replay's mission 'mission.unknown'"));
}

}  // namespace

namespace {

using Shared::ArvMeta::Items::ItemID;

// The lobby's mission start from the player's hero items.
struct HeroesFixture {
  HeroesFixture() {
    ready = rig.Loaded() && rig.Meta().UseDatabase(MetaTesting::KindsContainer());
    if (!ready) return;
    std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> batch;
    const auto heroes = rig.SampleHeroes();
    heroDescId = heroes.empty() ? int16_t(1) : heroes.front()->HeroId();
    for (int32_t id : {500, 501}) {
      batch.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Update(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
          ItemID(id), int16_t(1), heroDescId, int16_t(1), int16_t(0), std::vector<ItemID>{}, std::nullopt, 0, std::nullopt)));
    }
    rig.Meta().Inventory().OnItemsUpdated(batch);
    ready = rig.Meta().Inventory().Heroes.Count() == 2;
  }
  BattleLoopRig rig;
  int16_t heroDescId = 0;
  bool ready = false;
};

TEST(BattleContexts, StartMissionPvEMakesTheHeroesOfTheHeroItems) {
  HeroesFixture f;
  ASSERT_TRUE(f.ready);
  CapturingStarter starter(f.rig.Machine());
  const std::vector<ItemID> ids = {ItemID(500), ItemID(501)};
  const std::vector<float> hps = {0.5f};
  const BC::MissionInfo& mission = f.rig.Mission();
  f.rig.Lobby().StartMissionPvE(&ids, &hps, {}, "enemy", mission.Uid, 100, nullptr);
  ASSERT_EQ(starter.Contexts.size(), 1u);
  auto* context = dynamic_cast<CL::AsyncBattleContext*>(starter.Contexts[0].get());
  ASSERT_NE(context, nullptr);
  const BC::PlayerData* player = context->playersSet->GetPlayerRoleHeroes(
      context->targetTopology->FindPlayer(BC::ClientId(f.rig.Meta().Data().PlayerData->PlayerID())));
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(player->Heroes().size(), 2u);
  // The first hero's health from the list, the second's in full.
  EXPECT_EQ(player->Heroes()[0]->HealthCoeff(), 0.5f);
  EXPECT_EQ(player->Heroes()[1]->HealthCoeff(), 1.0f);
  // The mission's power parameter (1) of each hero, whole: the largest and the sum.
  int32_t most = 0;
  int32_t sum = 0;
  for (const ItemID id : ids) {
    SCOPED_TRACE(id.mId);
    Shared::HashDictionary<int16_t, float> rpg;
    ArvMeta::HeroItemsExtensions::AccumulateRpgParams(*f.rig.Meta().Inventory().Heroes.At(id), rpg);
    float power = 0;
    if (rpg.TryGetValue(1, power)) {
      most = std::max(most, int32_t(power));
      sum += int32_t(power);
    }
  }
  for (const auto& hero : player->Heroes()) {
    EXPECT_EQ(hero->HeroId(), f.heroDescId);
    EXPECT_EQ(hero->SkinId(), 0) << "no skin item";
    ASSERT_NE(hero->PlayerItems, nullptr);
    ASSERT_NE(hero->PlayerItems->Hero, nullptr);
    EXPECT_EQ(hero->PlayerItems->Hero->ItemId, 1);
    ASSERT_NE(hero->PlayerItems->Special, nullptr);
    EXPECT_EQ(hero->PlayerItems->Special->ItemId, 115);
  }
  auto reference = BC::BattleTopologyExt::AsyncTopology(context->PlayerID(), mission.Type, 1, false);
  Shared::Battle::Trusted::AsyncPveBattleHost::ApplyMobCoefficients(*reference, mission, most, sum, 100, 1);
  EXPECT_EQ(context->targetTopology->ToString(), reference->ToString());

  // No battle without heroes, for an unknown mission or a hero item not held.
  struct Case {
    const char* name;
    std::optional<std::vector<ItemID>> ids;
    std::string mission;
    std::string log;
  };
  const Case cases[] = {
      {"no list", std::nullopt, mission.Uid,
       "ArvLobbyState.StartMissionPvE(targetMissionId=" + mission.Uid + ", heroItemIds x0) missionInfo=" + mission.Uid},
      {"empty list", std::vector<ItemID>{}, mission.Uid,
       "ArvLobbyState.StartMissionPvE(targetMissionId=" + mission.Uid + ", heroItemIds x0) missionInfo=" + mission.Uid},
      {"unknown mission", ids, "mission.none",
       "ArvLobbyState.StartMissionPvE(targetMissionId=mission.none, heroItemIds x2) missionInfo=null"},
      {"hero not held", std::vector<ItemID>{ItemID(500), ItemID(777)}, mission.Uid,
       "ArvLobbyState.StartMissionPvE(" + mission.Uid + "): the player owns no hero " + ItemID(777).ToString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::LogCapture log;
    f.rig.Lobby().StartMissionPvE(c.ids ? &*c.ids : nullptr, nullptr, {}, "enemy", c.mission, 100, nullptr);
    EXPECT_EQ(starter.Contexts.size(), 1u);
    EXPECT_TRUE(Has(log.Texts(), c.log)) << c.log;
  }
}

}  // namespace

/*
 * Drives the client's battle state machine from construction to the exit callback with no real
 * network, scene or screen behind it. Session wires the machine to headless test doubles, and its
 * Frame steps the machine and then the routines. The tests push events in from two sides, through
 * the scripted nest and through the headless view, and read the outcome from the state, the nest's
 * journal, the alert, the log and the stored exit. Leaving takes two steps in these tests: a call
 * moves the machine to Disconnect, and a later unfrozen Update reaches Exit and calls back once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/battle/session/BattleStateMachine.h"
#include "testing/LogCapture.h"
#include "testing/battle/SessionRig.h"

namespace {

namespace CB = Client::Battle;
namespace Common = Shared::Battle::Common;
using CB::BattleStateType;
using CB::ExitReason;
using Testing::Session::ScriptedNest;

// Returns the key in brackets, so an alert's text shows which key was asked for. The one real
// sentence has a {0} in it, which lets a test see the fail reason being filled in.
class Localized final : public CB::ILocalization {
 public:
  std::string Localize(std::string_view key) const override {
    if (key == "errors/battle_failed_text") return "The battle failed ({0})";
    return "[" + std::string(key) + "]";
  }
};

// Keeps what the exit callback received. Calls is needed because Reason starts as Manual, which is
// also a real outcome. Info stays empty when the callback gets a null pointer.
struct Exit {
  ExitReason Reason = ExitReason::Manual;
  std::optional<CB::PlayerFinishBattleInfo> Info;
  int32_t Calls = 0;
};

// Owns the machine and what it runs on. The callbacks capture this, so a Session has to stay where
// it was built. The doubles are declared before the machine because it holds raw pointers to them
// and must be destroyed first.
class Session {
 public:
  explicit Session(bool startFails = false, int32_t sceneFrames = 2, int32_t assetSteps = 3) {
    context = std::make_unique<Testing::Session::FuncSessionContext>(
        Common::BattleMode::AsyncPVE,
        [this, startFails](CB::IBattleEventListener&, Mixed::IPVEBattleEventListener&,
                           Shared::Battle::ILogicInfoPresenterProxy&) {
          auto made = std::make_unique<ScriptedNest>(journal);
          // Has to be set before the nest is returned: the machine starts the nest inside its own
          // constructor, so a later assignment would miss the start.
          made->StartFails = startFails;
          // Keeps a plain pointer before ownership goes to the caller, so that tests can make the
          // nest finish, fail or drop.
          nest = made.get();
          return made;
        });
    levels.Frames = sceneFrames;
    CB::BattleSessionServices services;
    services.Views = &views;
    services.Levels = &levels;
    services.Routines = &routines;
    services.Alert = &alert;
    services.Localization = &localized;
    services.BattleStatistic = &statistic;
    templates.Busy = assetSteps;
    services.Templates = &templates;
    machine = std::make_unique<CB::BattleStateMachine>(*context, std::move(services));
    // Installed once the machine exists, so a start that fails in the constructor can only be
    // reported here if the machine puts the call off to a later frame.
    machine->OnExit = [this](ExitReason reason, const Common::MissionInfo*, const CB::PlayerFinishBattleInfo* info) {
      exit.Reason = reason;
      // Copied by value, so the tests can read it long after the callback has returned.
      if (info != nullptr) exit.Info = *info;
      ++exit.Calls;
    };
  }

  // The machine goes first, so a routine it starts during Update is already there when the
  // routines are stepped in the same frame.
  void Frame(float seconds = 0.05f) {
    machine->Update(seconds);
    routines.Step();
  }
  // Frames until the state is reached, at most `limit`.
  bool RunTo(BattleStateType state, int32_t limit = 20) {
    // The state is checked before each frame, so a machine that is already there runs none. The
    // final comparison lets a state reached on the very last allowed frame count as well.
    for (int32_t i = 0; i < limit && machine->CurrentStateType() != state; ++i) Frame();
    return machine->CurrentStateType() == state;
  }
  // Dereferences the last view made, so it may be called only after loading has got as far as
  // making one.
  Testing::Session::HeadlessBattleView& View() { return *views.Last; }

  // Declared first and so destroyed last. It outlives the nest that writes to it, which is how
  // "Destroy" can still be read once the nest is gone.
  std::vector<std::string> journal;
  // Not owned. The machine gives up its nest when it disconnects, so tests use this pointer only
  // before that.
  ScriptedNest* nest = nullptr;
  Testing::Session::HeadlessViewFactory views;
  Testing::Session::CountedLevelLoader levels;
  Testing::Session::ManualRoutineHost routines;
  Testing::Session::KeptAlert alert;
  Testing::Session::CountingTemplateCache templates;
  Testing::Session::CountingStatistic statistic;
  Localized localized;
  std::unique_ptr<Testing::Session::FuncSessionContext> context;
  std::unique_ptr<CB::BattleStateMachine> machine;
  Exit exit;
};

// Compares whole texts, not parts of them, so a changed word or a changed state name in a log line
// makes the check fail.
bool Logged(const Testing::LogCapture& log, const std::string& text) {
  const auto texts = log.Texts();
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(BattleStateMachine, NormalBattleRunsEveryStateAndHandsBackTheWin) {
  Testing::LogCapture log;
  Session s;
  // The nest exists and has started when the constructor returns.
  ASSERT_NE(s.nest, nullptr);
  // Only "Start" so far: the warm-up has to wait for the scene, although no frame is needed for
  // the start itself.
  EXPECT_EQ(s.journal, std::vector<std::string>{"Start"});
  EXPECT_EQ(s.machine->CurrentStateType(), BattleStateType::WaitingPrepareForBattle);

  s.Frame();
  ASSERT_EQ(s.machine->CurrentStateType(), BattleStateType::LoadBattle);
  // The scene is requested in the same frame that enters LoadBattle, and exactly once.
  EXPECT_EQ(s.levels.Loaded, std::vector<std::string>{"Scenes/Scripted"});
  ASSERT_TRUE(s.RunTo(BattleStateType::Battle));
  // The order matters: the logic is warmed up during loading, and the nest hears ReadyForBattle
  // only when the machine goes on to the battle.
  EXPECT_EQ(s.journal, (std::vector<std::string>{"Start", "WarmUpLogic", "ReadyForBattle"}));
  EXPECT_EQ(s.views.Made, 1);
  EXPECT_EQ(s.View().Calls, std::vector<std::string>{"OnBattleEnter"});
  EXPECT_TRUE(Logged(log, "Exit BattleStateMachine StateLoadBattle"));
  EXPECT_TRUE(Logged(log, "Enter BattleStateMachine StateBattle end"));

  s.Frame();
  s.nest->Finish(Common::PlayerResultType::Win);
  ASSERT_EQ(s.machine->CurrentStateType(), BattleStateType::BattleFinished);
  EXPECT_EQ(s.View().Finished, Common::PlayerResultType::Win);
  // A second result is ignored.
  s.nest->Finish(Common::PlayerResultType::DefeatTimeout);
  EXPECT_EQ(s.View().Finished, Common::PlayerResultType::Win);

  // Set before Continue, because the machine reads these figures from the view on leaving. They
  // come back as PlayTime 42, 3 swaps and 61 percent.
  s.View().GameTimeSeconds = 42;
  s.View().SwitchCount = 3;
  s.View().DamagePercent = 61;
  // Continue disconnects and destroys the nest within the call, yet the exit callback waits for
  // the next Update. Code that reacts to the exit therefore finds the nest already gone.
  s.View().Continue();
  EXPECT_EQ(s.machine->CurrentStateType(), BattleStateType::Disconnect);
  EXPECT_EQ(s.machine->Nest(), nullptr);
  EXPECT_EQ(s.journal.back(), "Destroy");
  EXPECT_EQ(s.machine->PlayTime, 42);
  EXPECT_EQ(s.exit.Calls, 0);
  s.Frame();
  EXPECT_EQ(s.machine->CurrentStateType(), BattleStateType::Exit);
  ASSERT_EQ(s.exit.Calls, 1);
  EXPECT_EQ(s.exit.Reason, ExitReason::BattleFinished);
  ASSERT_TRUE(s.exit.Info.has_value());
  EXPECT_TRUE(s.exit.Info->IsWin);
  EXPECT_EQ(s.exit.Info->MissionUid, "mission.scripted");
  EXPECT_EQ(s.exit.Info->CharacterSwapCount, 3);
  EXPECT_EQ(s.exit.Info->OwnHeroOutputDamagePercent, 61);
  EXPECT_EQ(s.machine->View(), nullptr);
  EXPECT_TRUE(Logged(log, "BattleStateMachine.Disconnect(currState:BattleFinished) reason:BattleFinished"));
}

// Ways out of a battle: what the player or the nest does in which state, and
// what the exit callback receives.
TEST(BattleStateMachine, WaysOutOfABattle) {
  // One way out. withInfo tells whether the callback gets finish info, and readyCalled whether the
  // nest was ever told ReadyForBattle. Both depend on how far the machine got and not on the
  // reason for leaving.
  struct Case {
    const char* name;
    BattleStateType at;
    std::function<void(Session&)> act;
    ExitReason reason;
    bool withInfo;
    bool readyCalled;
  };
  const std::vector<Case> cases = {
      {"surrender in battle", BattleStateType::Battle, [](Session& s) { s.View().OnPlayerSurrender(); },
       ExitReason::Manual, true, true},
      {"destroy in battle", BattleStateType::Battle, [](Session& s) { s.machine->Destroy(); }, ExitReason::Manual, true,
       true},
      {"nest drops in battle", BattleStateType::Battle, [](Session& s) { s.nest->Drop("CloseReason.NETWORK"); },
       ExitReason::Unknown, true, true},
      {"leave while loading", BattleStateType::LoadBattle, [](Session& s) { s.machine->Disconnect(ExitReason::Manual); },
       ExitReason::Manual, true, false},
      {"destroy before prepared", BattleStateType::WaitingPrepareForBattle, [](Session& s) { s.machine->Destroy(); },
       ExitReason::Manual, false, false},
      {"second reason wins", BattleStateType::Battle,
       [](Session& s) {
         // The first call already ends the battle, but the callback has not run yet, so the reason
         // of the second call replaces the first.
         s.machine->Disconnect(ExitReason::Manual);
         s.machine->Disconnect(ExitReason::ApplicationQuit);
       },
       ExitReason::ApplicationQuit, true, true},
      {"coop loss", BattleStateType::Battle,
       [](Session& s) {
         // A coop loss shows the defeat and stays until the player continues. That is why the
         // reason is BattleFinished and not Manual as for a surrender.
         s.View().OnPlayerSyncCoopLose();
         EXPECT_EQ(s.View().Finished, Common::PlayerResultType::DefeatHeroDeath);
         s.View().Continue();
       },
       ExitReason::BattleFinished, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    if (c.at != BattleStateType::WaitingPrepareForBattle) {
      ASSERT_TRUE(s.RunTo(c.at));
    }
    c.act(s);
    ASSERT_TRUE(s.RunTo(BattleStateType::Exit, 30));
    EXPECT_EQ(s.exit.Calls, 1);
    EXPECT_EQ(s.exit.Reason, c.reason);
    EXPECT_EQ(s.exit.Info.has_value(), c.withInfo);
    if (s.exit.Info) {
      // Info from a battle that was left early must never count as a win, whichever way it ended.
      EXPECT_FALSE(s.exit.Info->IsWin);
    }
    const bool ready = std::find(s.journal.begin(), s.journal.end(), "ReadyForBattle") != s.journal.end();
    EXPECT_EQ(ready, c.readyCalled);
    EXPECT_EQ(s.journal.back(), "Destroy");
    // Exactly one "Destroy", also for a nest that dropped by itself and for a battle that was
    // disconnected twice.
    EXPECT_EQ(std::count(s.journal.begin(), s.journal.end(), "Destroy"), 1);
    // Loading was finished before leaving: the caching routine is gone.
    EXPECT_EQ(s.routines.Running(), 0u);
  }
}

TEST(BattleStateMachine, LeavingWhileLoadingFinishesTheLoadFirst) {
  // Three polls for the scene and four busy steps for the templates, so the load still has several
  // frames to go when the leave comes.
  Session s(false, 3, 4);
  s.Frame();
  ASSERT_EQ(s.machine->CurrentStateType(), BattleStateType::LoadBattle);
  s.machine->Disconnect(ExitReason::Manual);
  // While loading, the request is only remembered and the state does not change. The frames that
  // follow finish the load and then act on it.
  EXPECT_EQ(s.machine->CurrentStateType(), BattleStateType::LoadBattle);
  ASSERT_TRUE(s.RunTo(BattleStateType::Disconnect));
  // The warm-up still runs and the view is still made, but ReadyForBattle is missing: the machine
  // goes from loading to Disconnect without entering Battle.
  EXPECT_EQ(s.journal, (std::vector<std::string>{"Start", "WarmUpLogic", "Destroy"}));
  EXPECT_EQ(s.views.Made, 1);
}

TEST(BattleStateMachine, StartFailureInTheConstructorExitsOnTheFirstFrame) {
  Testing::LogCapture log;
  Session s(true);
  // Disconnect is reached inside the constructor, before any Update has run.
  EXPECT_EQ(s.machine->CurrentStateType(), BattleStateType::Disconnect);
  EXPECT_TRUE(Logged(log, "BattleNest connect error no route to the battle"));
  EXPECT_TRUE(Logged(log, "BattleStateMachine.Disconnect(currState:WaitingPrepareForBattle) reason:ServerFatalError"));
  // Installed after construction and still called.
  EXPECT_EQ(s.exit.Calls, 0);
  s.Frame();
  ASSERT_EQ(s.exit.Calls, 1);
  EXPECT_EQ(s.exit.Reason, ExitReason::ServerFatalError);
  // No view was made, so there is nothing to report about a battle, and PlayTime keeps its -1.
  EXPECT_FALSE(s.exit.Info.has_value());
  EXPECT_EQ(s.machine->PlayTime, -1);
}

TEST(BattleStateMachine, BattleFailedFreezesTheStatesUntilTheAlertCloses) {
  Session s;
  ASSERT_TRUE(s.RunTo(BattleStateType::Battle));
  // The reason appears in the alert as its number: PrepareTimeout is 4, and {0} in the localized
  // text becomes 4.
  s.nest->Fail(BattleRelayServer::Protocol::FailBattleReason::PrepareTimeout);
  EXPECT_TRUE(s.machine->IsFrozen());
  EXPECT_EQ(s.alert.Title, "[errors/battle_failed_title]");
  EXPECT_EQ(s.alert.Text, "The battle failed (4)");
  EXPECT_EQ(s.alert.Button, "[button/close]");
  // Taken after the failure, so the two frames below have to raise it by exactly two. A freeze
  // stops the states, not the nest.
  const int32_t ticks = s.nest->Ticks;
  s.Frame();
  s.Frame();
  // The nest is still ticked; the machine stays.
  EXPECT_EQ(s.nest->Ticks, ticks + 2);
  EXPECT_EQ(s.machine->CurrentStateType(), BattleStateType::Battle);
  // Closing the alert unfreezes and disconnects in one call. The exit callback still needs the
  // frame after it.
  s.alert.Press();
  EXPECT_FALSE(s.machine->IsFrozen());
  EXPECT_EQ(s.machine->CurrentStateType(), BattleStateType::Disconnect);
  s.Frame();
  EXPECT_EQ(s.exit.Reason, ExitReason::BattleFailed);
}

// The relay's two refusals before the battle is prepared: the player is
// told which, and leaves once the alert closes.
TEST(BattleStateMachine, ARefusedHandshakeTellsThePlayerWhyBeforeLeaving) {
  // The relay's fail type picks the alert's title and text. An old client gets a title of its own,
  // while an unknown key shares the title of a failed battle.
  struct Case {
    const char* type;
    const char* title;
    const char* text;
  };
  const Case cases[] = {
      {"UnknownSessionKey", "[errors/battle_failed_title]", "[errors/battle_key_unknown_text]"},
      {"ProtocolMismatch", "[errors/old_version_title]", "[errors/old_version_text]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Session s;
    ASSERT_EQ(s.machine->CurrentStateType(), BattleStateType::WaitingPrepareForBattle);
    s.nest->Drop(std::make_shared<const Transport::StopReasons::TextFail>("relay", c.type, "refused", Shared::LogArgs{}));
    EXPECT_TRUE(s.machine->IsFrozen());
    EXPECT_EQ(s.alert.Title, c.title);
    EXPECT_EQ(s.alert.Text, c.text);
    // A frame passes with the alert open. Leaving here would take the message away before it was
    // read.
    s.Frame();
    EXPECT_EQ(s.exit.Calls, 0) << "gone before the player read why";
    s.alert.Press();
    ASSERT_TRUE(s.RunTo(BattleStateType::Exit, 30));
    EXPECT_EQ(s.exit.Reason, ExitReason::ServerFatalError);
  }
}

TEST(BattleStateMachine, DisconnectWhileFrozenWaitsForTheUnfreezeToExit) {
  Session s;
  ASSERT_TRUE(s.RunTo(BattleStateType::Battle));
  s.nest->Fail(BattleRelayServer::Protocol::FailBattleReason::GodDisconnected);
  s.machine->Disconnect(ExitReason::Manual);
  // The state changes even while frozen, but the step from Disconnect to Exit is part of the
  // frozen updates, so two frames bring no callback.
  EXPECT_EQ(s.machine->CurrentStateType(), BattleStateType::Disconnect);
  s.Frame();
  s.Frame();
  EXPECT_EQ(s.exit.Calls, 0);
  // Unfrozen directly and not through the alert, so the reason given to Disconnect is the one that
  // arrives.
  s.machine->SetIsFrozen(false);
  s.Frame();
  EXPECT_EQ(s.exit.Calls, 1);
  EXPECT_EQ(s.exit.Reason, ExitReason::Manual);
}

TEST(BattleStateMachine, LogicFreezeShowsAnAlertAndTheBattleGoesOn) {
  Testing::LogCapture log;
  Session s;
  ASSERT_TRUE(s.RunTo(BattleStateType::Battle));
  s.nest->Hang();
  // This alert is not localized: a localized title would show in brackets here.
  EXPECT_EQ(s.alert.Title, "Logic freeze");
  EXPECT_EQ(s.alert.Text, "the logic is stuck");
  EXPECT_EQ(s.alert.Button, "Ok");
  EXPECT_TRUE(Logged(log, "the logic is stuck"));
  EXPECT_EQ(s.machine->CurrentStateType(), BattleStateType::Battle);
  EXPECT_FALSE(s.machine->IsFrozen());
}

TEST(BattleStateMachine, DisconnectAfterTheResultIsIgnored) {
  // After a result the connection is expected to close. A close with BATTLE_FINISHED passes
  // quietly, another reason is logged as an error, and in both cases the result stays on show.
  struct Case {
    const char* source;
    bool errorLogged;
  };
  for (const Case& c : {Case{"CloseReason.BATTLE_FINISHED", false}, Case{"CloseReason.UNSPECIFIED_ERROR", true}}) {
    SCOPED_TRACE(c.source);
    Testing::LogCapture log;
    Session s;
    ASSERT_TRUE(s.RunTo(BattleStateType::Battle));
    s.nest->Finish(Common::PlayerResultType::DefeatTimeout);
    s.nest->Drop(c.source);
    EXPECT_EQ(s.machine->CurrentStateType(), BattleStateType::BattleFinished);
    bool error = false;
    for (const auto& line : log.Lines()) {
      // Searching backwards from position 0 can match only at the start of the line, so this is a
      // prefix test.
      if (line.Text.rfind("Looks like bug in ClientNetwork.", 0) == 0) error = true;
    }
    EXPECT_EQ(error, c.errorLogged);
  }
}

TEST(BattleStateMachine, EmptyResultEndsWithAServerError) {
  Testing::LogCapture log;
  Session s;
  ASSERT_TRUE(s.RunTo(BattleStateType::Battle));
  // With no result there is nothing to show, so the machine skips BattleFinished and leaves; a
  // single frame is enough to reach the callback.
  s.machine->OnBattleFinished(nullptr);
  EXPECT_TRUE(Logged(log, "Empty battle result"));
  s.Frame();
  EXPECT_EQ(s.exit.Reason, ExitReason::ServerFatalError);
}

TEST(BattleStateMachine, AResultWithoutThisClientShowsUnknown) {
  Session s;
  ASSERT_TRUE(s.RunTo(BattleStateType::Battle));
  Shared::Meta::BattleResult result;
  auto other = std::make_unique<Shared::Meta::BattlePlayerResult>();
  // The win belongs to player 99, who is not this client. Taking the first entry or any win in the
  // list would show a victory here.
  other->SetPlayerId(99);
  other->SetResultType(Common::PlayerResultType::Win);
  // The list is optional and has to be created before an entry can be added.
  result.PlayerResults().emplace();
  result.PlayerResults()->push_back(std::move(other));
  s.machine->OnBattleFinished(&result);
  EXPECT_EQ(s.View().Finished, Common::PlayerResultType::Unknown);
  s.View().Continue();
  s.Frame();
  ASSERT_TRUE(s.exit.Info.has_value());
  EXPECT_FALSE(s.exit.Info->IsWin);
  EXPECT_TRUE(s.exit.Info->HeroFrags.empty());
}

TEST(BattleStateMachine, StarsCountOnlyTheLatestStateOfDoneQuests) {
  Session s;
  ASSERT_TRUE(s.RunTo(BattleStateType::Battle));
  // Builds one quest update. Updates are keyed by the quest's ID, so a later one with the same ID
  // replaces the earlier state instead of adding to it.
  auto quest = [](int32_t id, Shared::Battle::Trusted::PVEQuestState state, int32_t stars) {
    Shared::Battle::Trusted::QuestInfo info;
    info.ID = id;
    info.State = state;
    info.Stars = stars;
    return info;
  };
  using State = Shared::Battle::Trusted::PVEQuestState;
  s.machine->UpdatePVEQuest(quest(1, State::Done, 1));
  s.machine->UpdatePVEQuest(quest(2, State::InProgress, 1));
  s.machine->UpdatePVEQuest(quest(3, State::Done, 2));
  // Quest 3 failed after all: its later state replaces the earlier one.
  s.machine->UpdatePVEQuest(quest(3, State::Fail, 2));
  s.machine->UpdatePVEQuest(quest(4, State::Fail, 5));
  // Only quest 1 counts. Quest 2 is still in progress, quest 3 went from Done to Fail and loses
  // its 2 stars, and quest 4 failed with 5.
  EXPECT_EQ(s.machine->GetAchievedStarsCount(), 1);
  // The view hears of each update, so it is told five times about four quests.
  EXPECT_EQ(s.View().Quests, 5);
  s.nest->Finish(Common::PlayerResultType::Win);
  s.View().Continue();
  s.Frame();
  ASSERT_TRUE(s.exit.Info.has_value());
  EXPECT_EQ(s.exit.Info->Stars, 1);
}

TEST(BattleStateMachine, LoadingProgressFollowsTheStages) {
  Session s(false, 4, 4);
  // Load info exists only during LoadBattle. It is null before that and again once the battle
  // runs, so a pointer taken in between must not be used afterwards.
  EXPECT_EQ(s.machine->LoadBattleInfo(), nullptr);
  s.Frame();
  const CB::ILoadBattleInfo* info = s.machine->LoadBattleInfo();
  ASSERT_NE(info, nullptr);
  // Scene load polled once of four in the first frame's state run.
  EXPECT_FLOAT_EQ(info->Progress(), 0.125f);
  s.Frame();
  // The scene fills the first half of the bar: two polls of four give 2/4 * 0.5 = 0.25, as one
  // poll gave 0.125.
  EXPECT_FLOAT_EQ(info->Progress(), 0.25f);
  s.Frame();
  s.Frame();  // scene done: warm-up
  s.Frame();  // view made, caching started
  // Nothing of the battle to cache (the scripted battle has no units):
  // half way while the pool is busy, then ready.
  EXPECT_FLOAT_EQ(info->Progress(), 0.5f);
  s.Frame();
  EXPECT_FLOAT_EQ(info->Progress(), 0.5f);
  ASSERT_TRUE(s.RunTo(BattleStateType::Battle));
  EXPECT_EQ(s.templates.Released, 1);
  EXPECT_EQ(s.machine->LoadBattleInfo(), nullptr);
}

TEST(BattleStateMachine, PreparedBattleBeginsTheStatistics) {
  Testing::LogCapture log;
  Session s;
  ASSERT_TRUE(s.RunTo(BattleStateType::Battle));
  auto topology = Common::BattleTopologyExt::AsyncTopology(Common::ClientId(1), Common::MissionType::BasePVE, 1, false);
  // Read before the topology is moved into the description below, as it could not be asked
  // afterwards.
  const Common::PlayerRole role = topology->FindPlayer(Common::ClientId(1));
  auto players = std::make_unique<Common::PlayerDataSet>();
  players->Add(role, std::make_unique<Common::PlayerData>());
  Shared::Protocol::BattleDescription with(std::move(topology), role, Common::ClientId(1), "m",
                                           Common::BattleScriptType::BattleScene_PVE_1,
                                           Common::MatchMakerBasketType::Common, std::move(players), 77, nullptr, false);
  s.machine->OnPreparedForBattle(with);
  EXPECT_TRUE(Logged(log, "Starting battle. Id = 77"));
  EXPECT_EQ(s.statistic.Begun, 1);
  // The same battle with an empty player set. With no data for the client's role the machine logs
  // that and does not begin the statistics, so the count stays at 1.
  Shared::Protocol::BattleDescription without(
      Common::BattleTopologyExt::AsyncTopology(Common::ClientId(1), Common::MissionType::BasePVE, 1, false), role,
      Common::ClientId(1), "m", Common::BattleScriptType::BattleScene_PVE_1, Common::MatchMakerBasketType::Common,
      std::make_unique<Common::PlayerDataSet>(), 78, nullptr, false);
  s.machine->OnPreparedForBattle(without);
  EXPECT_TRUE(Logged(log, "PlayerData is null"));
  EXPECT_EQ(s.statistic.Begun, 1);
  s.machine->FireFunnelEvent("tutorial_step_1");
  EXPECT_EQ(s.statistic.Funnels, std::vector<std::string>{"tutorial_step_1"});
}

}  // namespace

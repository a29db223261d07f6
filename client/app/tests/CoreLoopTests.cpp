// The application state machine and its host: the start state, the state
// scheduler rule, the back key, the pause and quit order, the deferred
// disconnect handling with its silent reconnect after a resume, the alerts
// by close reason and ban text, the old-version alert, the account changes
// and the timed states' exit line.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/director/Director.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/loop/ApplicationQuitState.h"
#include "client/app/loop/CoreLoopHost.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "core/time/UnixTime.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"
#include "testing/app/AppRig.h"
#include "testing/app/LoopWindowsRecorder.h"
#include "testing/app/MetaScreensRecorder.h"

namespace {

using Client::CoreLoop::CoreLoopHost;
using Client::CoreLoop::CoreLoopState;
using Client::CoreLoop::CoreLoopStateMachine;
using Reason = Shared::Protocol::CloseConnectionReason;

// A state that records its hooks into a shared journal; `perFrame` states
// take frames and the back key, `handles` answers the disconnect hook.
class ProbeState : public Client::CoreLoop::CoreLoopBaseState,
                   public Client::CoreLoop::IMetaNetworkDisconnectHandler,
                   public Shared::IParametrizedState<Client::CoreLoop::AfterBattleParameters> {
 public:
  // The journal is only borrowed: it has to outlive the state, and it may be null only for a state
  // whose hooks never run.
  ProbeState(CoreLoopStateMachine* machine, std::string name, std::vector<std::string>* journal, bool handles)
      : Client::CoreLoop::CoreLoopBaseState(machine), mName(std::move(name)), mJournal(journal), mHandles(handles) {}
  void ReInit() override { mJournal->push_back(mName + ".ReInit"); }
  void Enter() override { mJournal->push_back(mName + ".Enter"); }
  void Exit() override { mJournal->push_back(mName + ".Exit"); }
  bool OnMetaDisconnect() override {
    mJournal->push_back(mName + ".OnMetaDisconnect");
    // True lets the machine go on to its reconnect or alert; false makes it stop after the
    // tutorial teardown and stay in the state.
    return mHandles;
  }
  void SetParameters(const Client::CoreLoop::AfterBattleParameters&) override { mJournal->push_back(mName + ".Params"); }

 protected:
  std::string mName;
  std::vector<std::string>* mJournal;
  bool mHandles;
};

// Adds the interface through which the machine hands out frames and the back key. A plain
// ProbeState lacks it, so those calls pass it by.
class FrameProbeState final : public ProbeState, public Client::CoreLoop::ICoreLoopState {
 public:
  using ProbeState::ProbeState;
  // The delta is journaled in whole milliseconds, so a frame of 0.05 s reads "Update 50".
  void Update(float dt) override { mJournal->push_back(mName + ".Update " + std::to_string(static_cast<int>(dt * 1000))); }
  void FixedUpdate(float) override { mJournal->push_back(mName + ".FixedUpdate"); }
  void HandleBackAction() override { mJournal->push_back(mName + ".Back"); }
};

// The name given here is the one that appears in the exit line, so the test below searches for
// exactly this text.
class TimedProbe final : public Client::CoreLoop::BaseStateWithTimer<CoreLoopState> {
 public:
  explicit TimedProbe(CoreLoopStateMachine* machine)
      : BaseStateWithTimer(machine, "Client.CoreLoop.InitState", true) {}
};

// Builds a complete host on top of the test rig, with probes for states. The order of the members
// matters: the rig, the recorders, the data root and the journal exist before the host, and so
// outlive it.
struct LoopFixture {
  Testing::App::AppRig app;
  Testing::App::TermLocalizer terms;
  Testing::App::LoopWindowsRecorder windows;
  Client::CoreLoop::CoreLoopData data;
  // Makes this fixture's data root the current one and keeps the one it replaced, so that the
  // destructor can put it back.
  Client::CoreLoop::CoreLoopData* previous = Client::CoreLoop::CoreLoopData::SetCurrent(&data);
  std::vector<std::string> journal;
  std::unique_ptr<CoreLoopHost> host;

  // Every state of the table as a probe: the four with per-frame work take
  // frames; BattleLoading, Battle and ApplicationQuit keep the disconnect.
  LoopFixture() {
    host = std::make_unique<CoreLoopHost>();
    std::vector<Client::CoreLoop::StateRegistration> rows;
    const struct {
      CoreLoopState key;
      bool perFrame;
      bool handles;
    } table[] = {
        {CoreLoopState::Start, false, true},          {CoreLoopState::LoadExtraData, false, true},
        {CoreLoopState::Init, false, true},           {CoreLoopState::Loading, true, true},
        {CoreLoopState::ArvLobby, true, true},        {CoreLoopState::BattleLoading, true, false},
        {CoreLoopState::Battle, true, false},         {CoreLoopState::AfterBattle, false, true},
        {CoreLoopState::Authorization, false, true},  {CoreLoopState::MetaServerConnect, false, true},
        {CoreLoopState::ApplicationQuit, false, false},
    };
    for (const auto& row : table) {
      // The row is copied into the creator, so the creator does not depend on the table, which
      // lives only as long as this constructor. The probe gets the address of the fixture's
      // journal, so the fixture must not move.
      rows.push_back({row.key, [this, row](CoreLoopStateMachine& m) -> std::unique_ptr<Shared::IState<CoreLoopState>> {
                        const std::string name(Client::CoreLoop::ToString(row.key));
                        if (row.perFrame) return std::make_unique<FrameProbeState>(&m, name, &journal, row.handles);
                        return std::make_unique<ProbeState>(&m, name, &journal, row.handles);
                      }});
    }
    host->Init(rows);
  }
  // The host has to go first: its machine writes to the current data root and its states to the
  // journal. Only then can the former data root return.
  ~LoopFixture() {
    host.reset();
    Client::CoreLoop::CoreLoopData::SetCurrent(previous);
  }
  CoreLoopStateMachine& Machine() { return host->Machine(); }
  // Runs in steps of 0.05 s. Frames(0.2) is therefore about four frames, enough for work deferred
  // by 0.05 s to be done.
  void Frames(double seconds) { app.Run(seconds, 0.05); }
};

TEST(CoreLoopMachineTests, InitEntersStartWithoutCallbacksAndSwitchesTellTheDataRoot) {
  LoopFixture f;
  // Entering the start state calls Enter alone, while a forced switch also runs Exit and ReInit,
  // as the reconnect test further down shows.
  EXPECT_EQ(f.journal, (std::vector<std::string>{"Start.Enter"}));
  EXPECT_EQ(f.Machine().CurrentStateType(), CoreLoopState::Start);
  EXPECT_EQ(f.data.CurrentState, CoreLoopState::Start);
  // Set to a wrong value on purpose, so that the next check can pass only if the switch itself
  // wrote the new state.
  f.data.CurrentState = CoreLoopState::Init;
  f.Machine().SwitchState(CoreLoopState::LoadExtraData);
  EXPECT_EQ(f.data.CurrentState, CoreLoopState::LoadExtraData);
  // MainMenu is never registered: nothing changes.
  f.Machine().SwitchState(CoreLoopState::MainMenu);
  EXPECT_EQ(f.Machine().CurrentStateType(), CoreLoopState::LoadExtraData);
}

// Two switches keep the records: BattleLoading to Battle, and the one made with parameters to
// AfterBattle. In the other cases the scheduler is emptied, and whether that is logged depends on
// the target: a switch to ApplicationQuit is silent.
TEST(CoreLoopMachineTests, StateSchedulerIsClearedOnEveryPlainSwitchButBattleLoadingToBattle) {
  struct Case {
    CoreLoopState from;
    CoreLoopState to;
    bool parameterized;
    bool kept;
    // A record cleared by the switch is told as a leftover.
    bool told;
  };
  const Case cases[] = {
      {CoreLoopState::BattleLoading, CoreLoopState::Battle, false, true, false},
      {CoreLoopState::Battle, CoreLoopState::BattleLoading, false, false, true},
      {CoreLoopState::Loading, CoreLoopState::Authorization, false, false, true},
      {CoreLoopState::ArvLobby, CoreLoopState::Battle, false, false, true},
      {CoreLoopState::Battle, CoreLoopState::AfterBattle, true, true, false},
      // Quitting in a battle or at its result: its view goes with the
      // application, nothing told.
      {CoreLoopState::Battle, CoreLoopState::ApplicationQuit, false, false, false},
      {CoreLoopState::AfterBattle, CoreLoopState::ApplicationQuit, false, false, false},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each case, so that no state or record is carried from one row to the
    // next.
    LoopFixture f;
    f.Machine().SwitchState(c.from);
    auto& scheduler = Client::Core::Director::Instance().StateScheduler();
    // With a delay of 100 s and no frames run here, the record can't fall due. If it is gone after
    // the switch, the switch removed it. The fixture's address serves only as the record's target.
    scheduler.Schedule(Client::Core::ScheduleAction::Of(&f, "Leftover", [] {}), 100);
    // The capture starts after the switch into the first state, so only the switch under test can
    // add lines.
    Testing::LogCapture log;
    if (c.parameterized) {
      f.Machine().SwitchStateWithParameters(c.to, Client::CoreLoop::AfterBattleParameters{});
    } else {
      f.Machine().SwitchState(c.to);
    }
    // The case's target state is printed on failure, since the rows share this one check.
    EXPECT_EQ(scheduler.Count(), c.kept ? 1u : 0u) << Client::CoreLoop::ToString(c.to);
    bool loggedLeftover = false;
    // The log is searched and not compared as a whole, because a switch may write other lines too.
    for (const auto& line : log.Formatted()) loggedLeftover |= line.find("wasn't unscheduled properly") != std::string::npos;
    EXPECT_EQ(loggedLeftover, c.told) << Client::CoreLoop::ToString(c.to);
    // A kept record still names this fixture as its target, so it is removed before the fixture
    // ends. The false keeps it from being told as a leftover.
    scheduler.UnscheduleAll(false);
  }
}

// Three conditions have to hold together: the state takes frames, no tutorial runs and input is
// not blocked. The lobby rows break the last two one at a time; the Authorization, AfterBattle and
// MetaServerConnect rows break the first.
TEST(CoreLoopMachineTests, BackKeyReachesOnlyPerFrameStatesWhenNeitherTutorialNorInputGateHoldIt) {
  struct Case {
    CoreLoopState state;
    bool tutorial;
    bool blocked;
    bool handled;
  };
  const Case cases[] = {
      {CoreLoopState::ArvLobby, false, false, true},     {CoreLoopState::Loading, false, false, true},
      {CoreLoopState::Battle, false, false, true},       {CoreLoopState::ArvLobby, true, false, false},
      {CoreLoopState::ArvLobby, false, true, false},     {CoreLoopState::Authorization, false, false, false},
      {CoreLoopState::AfterBattle, false, false, false}, {CoreLoopState::MetaServerConnect, false, false, false},
  };
  for (const Case& c : cases) {
    LoopFixture f;
    f.Machine().SwitchState(c.state);
    // Drops the lines from entering the state, leaving only what the one update below causes.
    f.journal.clear();
    f.windows.TutorialRunning = c.tutorial;
    f.windows.InputBlocked = c.blocked;
    // The key press waits in the recorder until the machine's update asks for it, so a single
    // Update call is enough.
    f.windows.BackKeyPending = true;
    f.Machine().Update(0.02f, 0.02f);
    const std::string back = std::string(Client::CoreLoop::ToString(c.state)) + ".Back";
    bool handled = false;
    // The back line is looked for among the others, since the same update also journals the
    // state's own frame.
    for (const auto& line : f.journal) handled |= line == back;
    EXPECT_EQ(handled, c.handled) << back;
  }
}

TEST(CoreLoopMachineTests, FramesReachTheCurrentStateWithTheRealDeltaEvenWhenTheBattleIsFrozen) {
  LoopFixture f;
  f.Machine().SwitchState(CoreLoopState::ArvLobby);
  // The freeze is set before the frame. The state must still be given the full 0.05 s, which the
  // journal shows as 50.
  f.data.SetFreezeBattle(true);
  f.journal.clear();
  f.app.Loop().Frame(0.05);
  bool updated = false;
  for (const auto& line : f.journal) updated |= line == "ArvLobby.Update 50";
  EXPECT_TRUE(updated);
  // The fixed step is checked separately: it comes from the same engine frame, but through another
  // hook.
  bool fixed = false;
  for (const auto& line : f.journal) fixed |= line == "ArvLobby.FixedUpdate";
  EXPECT_TRUE(fixed);
}

// The two cases sit on either side of the limit: a loss 9.5 s after the resume reconnects
// silently, one at 10.5 s raises the alert. Both paths meet again at the check for exactly one
// alert.
TEST(CoreLoopMachineTests, DisconnectShortlyAfterAResumeReconnectsOnceThenAlerts) {
  struct Case {
    double secondsAfterResume;
    bool reconnects;
  };
  for (const Case c : {Case{9.5, true}, Case{10.5, false}}) {
    LoopFixture f;
    f.Frames(1);
    f.Machine().SwitchState(CoreLoopState::ArvLobby);
    f.Machine().OnApplicationPause(true);
    // The resume is the moment from which the time to the disconnect is counted.
    f.Machine().OnApplicationPause(false);
    f.Frames(c.secondsAfterResume);
    f.Machine().OnMetaDisconnect(Reason::Unknown, "no description");
    // Deferred: nothing happens until the global scheduler runs 0.05 s later.
    EXPECT_EQ(f.Machine().CurrentStateType(), CoreLoopState::ArvLobby);
    // Passes the 0.05 s delay, so that the deferred handling has run before the state is checked.
    f.Frames(0.2);
    if (c.reconnects) {
      EXPECT_EQ(f.Machine().CurrentStateType(), CoreLoopState::LoadExtraData);
      EXPECT_TRUE(f.windows.Alerts().empty());
      // The resume is forgotten: the next loss alerts.
      f.Machine().SwitchState(CoreLoopState::ArvLobby);
      // The second loss comes well within 10 s of the same resume, yet it must alert. This is what
      // stops a dead connection from being retried silently over and over.
      f.Machine().OnMetaDisconnect(Reason::Unknown, "no description");
      f.Frames(0.2);
    }
    // A count of one covers both cases: the first loss at 10.5 s, or the second loss after the
    // silent reconnect at 9.5 s.
    ASSERT_EQ(f.windows.Alerts().size(), 1u);
    EXPECT_EQ(f.windows.Alerts()[0],
              "alert errors/server_connection_failed_title | <errors/server_connection_failed_text> | <errors/reconnect>");
    // The alert's button reconnects, also from LoadExtraData (forced).
    f.Machine().SwitchState(CoreLoopState::LoadExtraData);
    f.journal.clear();
    ASSERT_TRUE(f.windows.PressAlert());
    // The machine is already in LoadExtraData, so an unforced switch would do nothing. The three
    // lines prove a forced one, and also fix the order: Exit, ReInit, Enter.
    EXPECT_EQ(f.journal, (std::vector<std::string>{"LoadExtraData.Exit", "LoadExtraData.ReInit", "LoadExtraData.Enter"}));
  }
}

// These are the three states whose disconnect hook answers false. The state stays as it is and no
// alert is opened, even for a server shutdown.
TEST(CoreLoopMachineTests, DisconnectInBattleOrQuitOnlyTearsDown) {
  for (CoreLoopState state : {CoreLoopState::BattleLoading, CoreLoopState::Battle, CoreLoopState::ApplicationQuit}) {
    LoopFixture f;
    f.Machine().SwitchState(state);
    // Entering the state may have left lines of its own; they are dropped so that the exact
    // comparison sees only the disconnect.
    f.windows.Lines.clear();
    f.Machine().OnMetaDisconnect(Reason::ServerShutdown, "");
    f.Frames(0.2);
    EXPECT_EQ(f.Machine().CurrentStateType(), state);
    // The tutorial is torn down in these states too, so that step does not depend on the hook's
    // answer.
    EXPECT_EQ(f.windows.Lines, (std::vector<std::string>{"tutorial-destroy"}));
  }
}

TEST(CoreLoopMachineTests, DisconnectAlertTextsFollowTheCloseReasonAndTheBanText) {
  // Gives back a term in angle brackets, so an expected text shows both which term was chosen and
  // that it went through the localizer. ButtonTerm stays a bare term, hence no brackets there.
  Testing::App::TermLocalizer terms;
  const std::string localUnban =
      Shared::UnixTime::UnixTimeToDateTime(1800000000).ToLocalTime().ToString("G");
  struct Case {
    Reason reason;
    std::string desc;
    std::string text;
    std::string button;
  };
  // A ban text that is not JSON, is null or has a string where a boolean belongs must not throw:
  // it gives the unexpected-error text and keeps the close button. For the other reasons the
  // description is empty and the reason alone decides.
  const Case cases[] = {
      {Reason::PlayerBanned, R"({"Reason":"cheat","Permanent":true,"UnbanTime":0})", "<errors/player_banned>",
       "button/close"},
      {Reason::PlayerBanned, R"({"Reason":"cheat","Permanent":false,"UnbanTime":1800000000})",
       "<errors/player_banned>", "button/close"},
      {Reason::PlayerBanned, "{not json", "<errors/unexpected_error_text>", "button/close"},
      {Reason::PlayerBanned, "null", "<errors/unexpected_error_text>", "button/close"},
      {Reason::PlayerBanned, R"({"Permanent":"yes"})", "<errors/unexpected_error_text>", "button/close"},
      {Reason::ServerShutdown, "", "<errors/server_disconnect_text>", "build_in/retry_button_text"},
      {Reason::ConnectedFromOtherPlace, "", "<errors/connected_from_other_device>", "button/close"},
      {Reason::KickClient, "", "<errors/server_connection_failed_text>", "errors/reconnect"},
      {Reason::Unknown, "", "<errors/server_connection_failed_text>", "errors/reconnect"},
  };
  for (const Case& c : cases) {
    const auto message = CoreLoopStateMachine::DisconnectMessageFor(c.reason, c.desc);
    EXPECT_EQ(message.Text, c.text) << c.desc;
    EXPECT_EQ(message.ButtonTerm, c.button) << c.desc;
  }
  // With a translation that carries the placeholders.
  Client::Hooks::SetLocalizer([](std::string_view term) -> std::string {
    if (term == "errors/player_banned") return "Banned for {0} until {1}";
    if (term == "errors/permanent_ban") return "ever";
    return std::string(term);
  });
  // For a permanent ban the end is the translated term, and the UnbanTime of 0 is not shown as a
  // time.
  EXPECT_EQ(CoreLoopStateMachine::DisconnectMessageFor(Reason::PlayerBanned, cases[0].desc).Text,
            "Banned for cheat until ever");
  // For a temporary ban the end is UnbanTime, taken as Unix seconds and shown in local time.
  EXPECT_EQ(CoreLoopStateMachine::DisconnectMessageFor(Reason::PlayerBanned, cases[1].desc).Text,
            "Banned for cheat until " + localUnban);
}

TEST(CoreLoopMachineTests, OldVersionAlertOpensTheStoreAndRestartsLoading) {
  LoopFixture f;
  f.Machine().SwitchState(CoreLoopState::MetaServerConnect);
  // The mismatch is handed to the machine directly, so no connection is needed. Unlike a
  // disconnect, it is handled at once: the alert is there without a frame being run.
  f.Machine().OnMetaStateChanged(Meta2ClientProtocol::ClientToMetaServerProtocol::State::ProtocolMismatch);
  ASSERT_EQ(f.windows.Alerts(),
            (std::vector<std::string>{"alert errors/old_version_title | <errors/old_version_text> | <button/download>"}));
  ASSERT_TRUE(f.windows.PressAlert());
  // The store has to be the last line recorded, so the return to Loading adds no window line after
  // it.
  EXPECT_EQ(f.windows.Lines.back(), "store");
  EXPECT_EQ(f.Machine().CurrentStateType(), CoreLoopState::Loading);
}

// The player's entry can also arrive when the machine is elsewhere, and must not pull it out of a
// battle or restart the lobby.
TEST(CoreLoopMachineTests, EnterPlayerMovesOnlyTheMetaConnectStateToTheLobby) {
  for (CoreLoopState state : {CoreLoopState::MetaServerConnect, CoreLoopState::ArvLobby, CoreLoopState::Battle}) {
    LoopFixture f;
    f.Machine().SwitchState(state);
    f.Machine().OnEnterPlayer();
    const bool moved = state == CoreLoopState::MetaServerConnect;
    EXPECT_EQ(f.Machine().CurrentStateType(), moved ? CoreLoopState::ArvLobby : state);
    // The loading window opens together with the move; in the other states it stays closed.
    EXPECT_EQ(f.windows.IsOpen(Client::CoreLoop::LoopWindowIds::LoadingWindow), moved);
  }
}

TEST(CoreLoopMachineTests, QuitSavesThenRunsTheQuitEventThenSwitches) {
  LoopFixture f;
  f.Machine().SwitchState(CoreLoopState::ArvLobby);
  // Changed in memory only. The quit has to be what writes it to storage.
  f.Machine().PlayerData().PlayerInfo.PlayerID = 77;
  std::vector<std::string> order;
  f.Machine().OnApplicationQuitEvent = [&] {
    // Reads the player back from storage, so 77 proves that the save came before the event.
    order.push_back("event " + std::to_string(Client::Auth::PlayerInfo::Load().PlayerID));
    // The state is still ArvLobby while the event runs, so handlers can rely on the old state
    // being alive.
    order.push_back(std::string(Client::CoreLoop::ToString(f.Machine().CurrentStateType())));
  };
  f.app.Loop().Quit();
  EXPECT_EQ(order, (std::vector<std::string>{"event 77", "ArvLobby"}));
  EXPECT_EQ(f.Machine().CurrentStateType(), CoreLoopState::ApplicationQuit);
}

// The quit is the last state: a window's result action run as the client
// is torn down (the connection alert's reconnect, a switch) changes
// nothing, and says so for a switch.
TEST(CoreLoopMachineTests, AfterTheQuitNoSwitchOrReconnectHappens) {
  LoopFixture f;
  f.Machine().SwitchState(CoreLoopState::ArvLobby);
  f.app.Loop().Quit();
  ASSERT_EQ(f.Machine().CurrentStateType(), CoreLoopState::ApplicationQuit);
  // Removes what the quit itself journaled, so that an empty journal below means no hook ran after
  // it.
  f.journal.clear();
  f.windows.Lines.clear();
  Testing::LogCapture log;
  f.Machine().Reconnect();
  // The forced flag does not get past the quit either.
  f.Machine().SwitchState(CoreLoopState::Loading, true);
  f.Machine().SwitchStateWithParameters(CoreLoopState::AfterBattle, Client::CoreLoop::AfterBattleParameters{});
  EXPECT_EQ(f.Machine().CurrentStateType(), CoreLoopState::ApplicationQuit);
  EXPECT_TRUE(f.journal.empty());
  EXPECT_TRUE(f.windows.Lines.empty());
  // Two lines for three calls: Reconnect returns without a word, while the plain and the
  // parameterized switch each name the state they refused.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                             "CoreLoopStateMachine: the application has quit; no switch to Loading",
                             "CoreLoopStateMachine: the application has quit; no switch to AfterBattle"}));
}

TEST(CoreLoopMachineTests, PauseResetsTheHudJoysticksAndPausesTheLoadTimers) {
  LoopFixture f;
  auto& timers = Client::Core::Director::Instance().SimpleTimer();
  timers.StartTimer("AppLoading", true);
  // Marks the battle HUD as open, the window whose joysticks the pause resets.
  f.windows.Open.insert(Client::CoreLoop::LoopWindowIds::BattleHud);
  f.Machine().OnApplicationPause(true);
  EXPECT_EQ(f.windows.Lines.back(), "joysticks");
  // A paused timer gives its sum; a running one (forced off) gives -1.
  EXPECT_GE(timers.GetTime("AppLoading", false), 0);
}

// The engine's pause and resume reach the rewarded-video sources through
// their hook, each once and in order, in any state; without a hook nothing
// is called.
TEST(CoreLoopMachineTests, TheEnginesPauseAndResumeReachTheAdServices) {
  LoopFixture f;
  std::vector<bool> seen;
  Client::Hooks::SetAdsPause([&seen](bool paused) { seen.push_back(paused); });
  f.app.Loop().SetPaused(true);
  f.app.Loop().SetPaused(false);
  // The second pause and resume come in another state, to show that the hook does not hang on the
  // lobby or the start state.
  f.Machine().SwitchState(CoreLoopState::Battle);
  f.app.Loop().SetPaused(true);
  f.app.Loop().SetPaused(false);
  // The hook holds a reference to the local vector, so it has to be removed before the test ends.
  // The pause and resume after it must then add nothing.
  Client::Hooks::SetAdsPause(nullptr);
  f.app.Loop().SetPaused(true);
  f.app.Loop().SetPaused(false);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

TEST(CoreLoopMachineTests, AccountChangesKeepTheStoredKeyAndWipeOnAnotherAccount) {
  LoopFixture f;
  Client::Auth::PlayerInfo stored;
  stored.PlayerID = 5;
  stored.AccountKey = "stored-key";
  f.Machine().RegisterAccountComplete(stored);
  // A setting unrelated to the account. If it reads as its default of 0 later, the preferences
  // were wiped.
  Platform::Prefs::Preferences().SetInt("SomeSetting", 3);

  // The login answer's key never replaces the stored one.
  Client::Auth::PlayerInfo answered = stored;
  // Only the key differs; the player id is still 5.
  answered.AccountKey = "other-key";
  f.Machine().LoginComplete("127.0.0.1:1", "session", answered);
  EXPECT_EQ(f.Machine().PlayerData().PlayerInfo.AccountKey, "stored-key");
  EXPECT_EQ(f.Machine().PlayerData().MetaServerInfo.address, (std::vector<std::string>{"127.0.0.1:1"}));
  // The login did not wipe anything, although the answer carried another key.
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt("SomeSetting", 0), 3);

  // Another account with reload: wiped, windows cleared, to Loading.
  f.Machine().SwitchState(CoreLoopState::ArvLobby);
  // The same id with another key counts as another account, so it is the key that is compared
  // here, not the id.
  f.Machine().OnPlayerInfoChanged(answered, true);
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt("SomeSetting", 0), 0);
  EXPECT_EQ(f.Machine().CurrentStateType(), CoreLoopState::Loading);
  // The new account is written after the wipe; in the other order it would be lost with the rest.
  EXPECT_EQ(Client::Auth::PlayerInfo::Load().AccountKey, "other-key");

  // Logout wipes (the empty key differs) but stays.
  Platform::Prefs::Preferences().SetInt("SomeSetting", 4);
  f.Machine().Logout();
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt("SomeSetting", 0), 0);
  EXPECT_EQ(f.Machine().CurrentStateType(), CoreLoopState::Loading);
  // After the logout nothing valid is left in storage, so the next start can't pick up the old
  // account.
  EXPECT_FALSE(Client::Auth::PlayerInfo::Load().IsValid());
}

TEST(CoreLoopMachineTests, TimedStateLogsItsDuration) {
  Testing::App::AppRig app;
  Client::CoreLoop::CoreLoopData data;
  auto* previous = Client::CoreLoop::CoreLoopData::SetCurrent(&data);
  {
    // The inner scope ends the machine while the test's data root is still the current one. The
    // former root is put back only afterwards.
    CoreLoopStateMachine machine;
    machine.AddState(CoreLoopState::Init, std::make_unique<TimedProbe>(&machine));
    // Has no journal, so its hooks would write through a null pointer. The test must never enter
    // this state.
    machine.AddState(CoreLoopState::Loading, std::make_unique<ProbeState>(&machine, "Loading", nullptr, true));
    Testing::LogCapture log;
    machine.SetStartState(CoreLoopState::Init);
    // Six frames of 0.25 s, a step that binary floating point holds exactly, so the sum is exactly
    // 1.5 and the text reads "1.5s".
    app.Run(1.5, 0.25);
    // Calls the base class version by its qualified name, so the machine's own switch rules do not
    // run. Forcing Init to Init leaves the state and thereby writes the exit line, without going
    // through Loading.
    machine.Shared::FiniteStateMachine<CoreLoopState>::SwitchState(CoreLoopState::Init, true);
    bool found = false;
    for (const auto& line : log.Texts()) found |= line == "Exiting state <Client.CoreLoop.InitState> after 1.5s";
    EXPECT_TRUE(found);
  }
  Client::CoreLoop::CoreLoopData::SetCurrent(previous);
}

}  // namespace

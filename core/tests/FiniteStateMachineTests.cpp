/*
 * Drives a state machine whose states and change events all write to one journal, so a test can
 * compare the exact order of hooks and notifications. A switch exits the old state, re-initialises
 * and enters the new one, then announces it; the variant with parameters passes them between
 * ReInit and Enter. The tests also pin down log texts and the outcome for same, unknown and
 * duplicate keys, for freezing, and for changes made from inside a callback.
 */
#include "core/fsm/FiniteStateMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testing/LogCapture.h"

namespace {

// Missing is never registered with a machine; the tests use it as the unknown key.
enum class Phase { Boot, Lobby, Battle, Missing };

std::string_view ToString(Phase p) {
  switch (p) {
    case Phase::Boot:
      return "Boot";
    case Phase::Lobby:
      return "Lobby";
    case Phase::Battle:
      return "Battle";
    default:
      return "Missing";
  }
}

struct BattleContext {
  std::string map;
  // This text ends up in the transition log line: the map "forest" appears there as
  // "(ctx:forest)".
  std::string ToString() const { return "ctx:" + map; }
};

using Journal = std::vector<std::string>;

// The expected log lines contain this class's name although it sets none, so renaming it means
// changing those texts too.
class TestMachine final : public Shared::FiniteStateMachine<Phase> {
 public:
  Journal journal;
};

// Records its hooks in the machine's journal.
class RecordingState : public Shared::BaseState<TestMachine, Phase> {
 public:
  RecordingState(TestMachine* owner, std::string name) : BaseState(owner), mName(std::move(name)) {}
  void ReInit() override { Note("ReInit"); }
  void Enter() override { Note("Enter"); }
  // Writes whole milliseconds, so 0.25f becomes "Execute 250". The steps used are exact in binary,
  // so the truncating cast loses nothing.
  void Execute(float dt) override { Note("Execute " + std::to_string(int(dt * 1000))); }
  void Exit() override { Note("Exit"); }

 protected:
  // All states of a machine share its journal, which is what makes the order between two states
  // visible.
  void Note(const std::string& what) { _context->journal.push_back(mName + "." + what); }

 private:
  std::string mName;
};

// The second base is what lets this state accept a BattleContext. Boot and Lobby are plain
// recording states without it.
class BattleState final : public RecordingState, public Shared::IParametrizedState<BattleContext> {
 public:
  using RecordingState::RecordingState;
  void SetParameters(const BattleContext& parameters) override { Note("SetParameters " + parameters.map); }
};

// A machine with three states and both change events wired to its journal. The states keep a
// pointer to fsm and the handlers capture this, so an instance has to stay where it was built.
struct Machine {
  TestMachine fsm;
  Shared::Event<Phase>::Subscription changed;
  Shared::Event<Phase, Phase>::Subscription willChange;

  Machine() {
    fsm.AddState(Phase::Boot, std::make_unique<RecordingState>(&fsm, "Boot"));
    fsm.AddState(Phase::Lobby, std::make_unique<RecordingState>(&fsm, "Lobby"));
    fsm.AddState(Phase::Battle, std::make_unique<BattleState>(&fsm, "Battle"));
    changed = fsm.StateChanged.Add([this](Phase p) { fsm.journal.push_back("Changed " + std::string(ToString(p))); });
    willChange = fsm.StateWillChange.Add([this](Phase from, Phase to) {
      fsm.journal.push_back("WillChange " + std::string(ToString(from)) + " " + std::string(ToString(to)));
    });
  }
  // Empties the journal while returning it, so the next check sees only what happened since.
  Journal Take() { return std::exchange(fsm.journal, {}); }
};

TEST(FiniteStateMachineTest, StartStateIsEnteredOnlyAndLogged) {
  Testing::LogCapture log;
  Machine m;
  m.fsm.SetLogEnabled(true);
  m.fsm.SetStartState(Phase::Lobby);
  // Starting calls neither ReInit nor the two change events, unlike a switch.
  EXPECT_EQ(m.Take(), (Journal{"Lobby.Enter"}));
  EXPECT_EQ(m.fsm.CurrentStateType(), Phase::Lobby);
  EXPECT_EQ(m.fsm.CurrentState(), m.fsm.GetState(Phase::Lobby));
  EXPECT_EQ(m.fsm.CurrentState()->StateMachine(), &m.fsm);
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"INFO <b>TestMachine: Start state was changed to Lobby</b>"}));
  // An unknown start key throws, whereas switching to one is merely logged. Either way the current
  // state stays.
  EXPECT_THROW(m.fsm.SetStartState(Phase::Missing), Shared::KeyNotFoundException);
  EXPECT_EQ(m.fsm.CurrentStateType(), Phase::Lobby);
}

TEST(FiniteStateMachineTest, HookOrderOfTheTwoSwitches) {
  struct Case {
    const char* name;
    bool withParameters;
    Journal expected;
    const char* logLine;
  };
  // The two forms differ in more than SetParameters: the one with parameters raises no
  // StateWillChange. In the plain form that event comes after the old state's Exit, not before it.
  const Case cases[] = {
      {"plain", false,
       {"Lobby.Exit", "WillChange Lobby Battle", "Battle.ReInit", "Battle.Enter", "Changed Battle"},
       "INFO <b>TestMachine: Transition Lobby -> Battle</b>"},
      {"with parameters", true,
       {"Lobby.Exit", "Battle.ReInit", "Battle.SetParameters forest", "Battle.Enter", "Changed Battle"},
       "INFO <b>TestMachine: Transition Lobby -> Battle (ctx:forest)</b>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.fsm.SetStartState(Phase::Lobby);
    // Discards the Lobby.Enter of the start. Logging is turned on after that as well, so the
    // capture holds the transition line alone.
    m.Take();
    m.fsm.SetLogEnabled(true);
    Testing::LogCapture log;
    if (c.withParameters) {
      m.fsm.SwitchStateWithParameters(Phase::Battle, BattleContext{"forest"});
    } else {
      m.fsm.SwitchState(Phase::Battle);
    }
    EXPECT_EQ(m.Take(), c.expected);
    EXPECT_EQ(m.fsm.CurrentStateType(), Phase::Battle);
    EXPECT_EQ(log.Formatted(), (std::vector<std::string>{c.logLine}));
  }
}

TEST(FiniteStateMachineTest, SameKeyNeedsForce) {
  Machine m;
  m.fsm.SetStartState(Phase::Lobby);
  m.Take();
  {
    Testing::LogCapture log;
    m.fsm.SwitchState(Phase::Lobby);
    EXPECT_TRUE(m.Take().empty());
    EXPECT_TRUE(log.Lines().empty());  // logging is off
    m.fsm.SetLogEnabled(true);
    m.fsm.SwitchState(Phase::Lobby);
    m.fsm.SwitchStateWithParameters(Phase::Lobby, BattleContext{"x"});
    EXPECT_TRUE(m.Take().empty());
    // One warning per call made after logging was enabled; the first refused switch left no trace
    // at all.
    EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"WARN Trying switch to same state, switch disabled Lobby",
                                                         "WARN Trying switch to same state, switch disabled Lobby"}));
  }
  // With force the same state goes through the full sequence, exit included, and is named as both
  // source and target.
  m.fsm.SwitchState(Phase::Lobby, true);
  EXPECT_EQ(m.Take(), (Journal{"Lobby.Exit", "WillChange Lobby Lobby", "Lobby.ReInit", "Lobby.Enter", "Changed Lobby"}));
}

TEST(FiniteStateMachineTest, AnUnknownKeyIsLoggedAndChangesNothing) {
  Machine m;
  m.fsm.SetStartState(Phase::Lobby);
  m.Take();
  Testing::LogCapture log;
  m.fsm.SwitchState(Phase::Missing);
  m.fsm.SwitchStateWithParameters(Phase::Missing, BattleContext{});
  EXPECT_TRUE(m.Take().empty());
  EXPECT_EQ(m.fsm.CurrentStateType(), Phase::Lobby);
  const std::string line = "ERROR FiniteStateMachine.GetState: fsm TestMachine don't have state with name: Missing";
  // Logging was not enabled on this machine, so the error is written regardless of that setting,
  // once per switch call.
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{line, line}));
  // Asked after the log comparison, because the error text names GetState and another call may add
  // a line.
  EXPECT_EQ(m.fsm.GetState(Phase::Missing), nullptr);
}

TEST(FiniteStateMachineTest, ParametersForAStateThatTakesNoneFailAfterItsReInit) {
  Machine m;
  m.fsm.SetStartState(Phase::Battle);
  m.Take();
  try {
    // Lobby takes no parameters, which is noticed only after Battle has exited and Lobby has
    // become current, so the exception does not roll the switch back.
    m.fsm.SwitchStateWithParameters(Phase::Lobby, BattleContext{"x"});
    FAIL() << "no error";
  } catch (const Shared::ArgumentException& e) {
    EXPECT_STREQ(e.what(), "SwitchStateWithParameters with null argument. Possibly missing base class generic param");
  }
  // The old state exited and the new one is current and re-initialised, but
  // neither entered nor announced.
  EXPECT_EQ(m.Take(), (Journal{"Battle.Exit", "Lobby.ReInit"}));
  EXPECT_EQ(m.fsm.CurrentStateType(), Phase::Lobby);
}

TEST(FiniteStateMachineTest, FreezingStopsExecuteOnly) {
  Machine m;
  m.fsm.Execute(0.5f);  // no state yet
  m.fsm.SetStartState(Phase::Boot);
  m.fsm.Execute(0.25f);
  m.fsm.SetIsFrozen(true);
  // This step leaves no entry, yet the switch that follows runs all its hooks and events while
  // frozen. Execute resumes with the state that is current at the time of unfreezing, here Lobby
  // with 125 ms.
  m.fsm.Execute(0.5f);
  m.fsm.SwitchState(Phase::Lobby);
  m.fsm.Execute(0.5f);
  m.fsm.SetIsFrozen(false);
  m.fsm.Execute(0.125f);
  EXPECT_EQ(m.Take(), (Journal{"Boot.Enter", "Boot.Execute 250", "Boot.Exit", "WillChange Boot Lobby", "Lobby.ReInit",
                               "Lobby.Enter", "Changed Lobby", "Lobby.Execute 125"}));
}

TEST(FiniteStateMachineTest, ADuplicateKeyIsRefused) {
  Machine m;
  auto again = std::make_unique<RecordingState>(&m.fsm, "Again");
  EXPECT_THROW(m.fsm.AddState(Phase::Boot, std::move(again)), Shared::ArgumentException);
  m.fsm.SetStartState(Phase::Boot);
  // The entry reads "Boot" and not "Again", so the refused state did not replace the registered
  // one.
  EXPECT_EQ(m.Take(), (Journal{"Boot.Enter"}));
}

TEST(FiniteStateMachineTest, HandlersMayUnsubscribeWhileRaised) {
  Machine m;
  m.fsm.SetStartState(Phase::Boot);
  int calls = 0;
  // Captured by reference, since the handler can learn its own id only after Add has returned.
  Shared::Event<Phase>::Subscription self = 0;
  self = m.fsm.StateChanged.Add([&](Phase) {
    ++calls;
    m.fsm.StateChanged.Remove(self);
  });
  m.fsm.SwitchState(Phase::Lobby);
  m.fsm.SwitchState(Phase::Boot);
  EXPECT_EQ(calls, 1);
  m.fsm.StateChanged.Remove(m.changed);
  m.fsm.StateWillChange.Remove(m.willChange);
  m.Take();
  m.fsm.SwitchState(Phase::Lobby);
  // With both of the fixture's handlers removed, just the states' own hooks remain.
  EXPECT_EQ(m.Take(), (Journal{"Boot.Exit", "Lobby.ReInit", "Lobby.Enter"}));
}

// A state that switches on from its Enter: the outer switch still announces
// its own key, after the inner one.
TEST(FiniteStateMachineTest, ASwitchFromEnterIsAnnouncedBeforeTheOuterOne) {
  class Hop final : public RecordingState {
   public:
    using RecordingState::RecordingState;
    void Enter() override {
      RecordingState::Enter();
      // Starts a second switch while the first is still inside this Enter, before that one has
      // announced Lobby.
      _stateMachine->SwitchState(Phase::Boot);
    }
  };
  TestMachine fsm;
  fsm.AddState(Phase::Boot, std::make_unique<RecordingState>(&fsm, "Boot"));
  fsm.AddState(Phase::Lobby, std::make_unique<Hop>(&fsm, "Lobby"));
  std::vector<Phase> announced;
  fsm.StateChanged.Add([&](Phase p) { announced.push_back(p); });
  fsm.SetStartState(Phase::Boot);
  fsm.SwitchState(Phase::Lobby);
  // The inner switch completes first and announces Boot, then the outer one resumes and announces
  // Lobby. The last key announced is therefore not the current state, and a listener that needs
  // the latter has to read CurrentStateType.
  EXPECT_EQ(announced, (std::vector<Phase>{Phase::Boot, Phase::Lobby}));
  EXPECT_EQ(fsm.CurrentStateType(), Phase::Boot);
}

}  // namespace

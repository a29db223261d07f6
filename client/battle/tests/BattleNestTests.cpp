/*
 * Checks how the battle nest base class orders a frame, stores its state and hands events to
 * listeners. A recording subclass turns the hooks of a frame into strings, so a test can put the
 * nest in a state, run Tick and compare the whole sequence. The recorder's logic tick can also end
 * the battle or throw, which shows how much of the frame still runs after it. The other tests look
 * at the log lines of state changes, at subscribing and unsubscribing, and at listeners added from
 * several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "battle/trusted/world/LogicInfoCollector.h"
#include "client/battle/session/BattleNest.h"
#include "testing/LogCapture.h"

namespace BattleNestTestsNs {

using Shared::DeltaTime;
using Shared::Battle::BattleNest;
using State = BattleNest::TransportState;

// Writes down every call the base makes; the logic tick can be told to
// throw or to end the battle.
class RecordingNest final : public BattleNest {
 public:
  // Hang throws LogicStuckException, which Tick handles itself; Throw raises a plain
  // runtime_error, which passes through Tick to the caller.
  enum class LogicDoes { Nothing, EndBattle, Hang, Throw };

  std::vector<std::string> Calls;
  LogicDoes Logic = LogicDoes::Nothing;

  // From here to UpdateLoadingProgress the overrides return neutral values and record nothing, so
  // a call to one of them would not show up in Calls.
  const Shared::Protocol::BattleDescription* Description() const override { return nullptr; }
  bool Start(std::string&) override { return true; }
  void SetDashboard(Shared::Battle::Common::IDashboard*) override {}
  void WarmUpLogic() override {}
  void ReadyForBattle() override {}
  Shared::Battle::TelemetryRecords CollectTelemetry() override { return {}; }
  int32_t GetLoadingProgress(Shared::Battle::Common::PlayerRole) override { return 0; }
  void UpdateLoadingProgress(int32_t) override {}

  void Service(ServiceType type) override { Calls.push_back("Service(" + std::string(ToString(type)) + ")"); }
  // Records the call before it acts, so a tick that throws or ends the battle still leaves its
  // "Logic" entry in the list.
  void LogicTick(DeltaTime dTime) override {
    Calls.push_back("Logic " + std::to_string(dTime.MilliSeconds()));
    switch (Logic) {
      case LogicDoes::Nothing: break;
      // Leaves InBattle in the middle of the frame, which must keep the visual tick of that same
      // frame from running.
      case LogicDoes::EndBattle: SetState(State::AfterBattle); break;
      case LogicDoes::Hang: throw Shared::Battle::Trusted::LogicStuckException("tick 12 took too long");
      case LogicDoes::Throw: throw std::runtime_error("broken logic");
    }
  }
  void VisualTick(DeltaTime dTime) override { Calls.push_back("Visual " + std::to_string(dTime.MilliSeconds())); }
  void OnDestroy() override { Calls.push_back("OnDestroy"); }

  // Raises the base's event with a null reason, so a listener that checks the reason takes its
  // "without reason" branch.
  void RaiseDisconnected(const std::string& text) { OnDisconnected(text, nullptr); }
  void RaiseProgress(Shared::Battle::Common::PlayerRole role, int32_t progress) {
    OnLoadingProgressRefreshed(role, progress);
  }
};

// The calls are cleared after the state change, so the expected lists hold nothing but what the
// next Tick does.
void MoveTo(RecordingNest& nest, State state) {
  nest.SetState(state);
  nest.Calls.clear();
}

}  // namespace BattleNestTestsNs

using namespace BattleNestTestsNs;

TEST(BattleNestTest, OutsideTheBattleATickOnlyServicesTheTransport) {
  for (State state : {State::Constructed, State::Connecting, State::Connected, State::BeforeBattle,
                      State::AfterBattle, State::Disconnected}) {
    RecordingNest nest;
    MoveTo(nest, state);
    nest.Tick(DeltaTime(50));
    EXPECT_EQ(nest.Calls, (std::vector<std::string>{"Service(SendReceive)"})) << ToString(state);
  }
}

// Receiving comes before the logic and sending after both ticks, so what a frame produces can
// leave in that same frame.
TEST(BattleNestTest, InBattleEachFrameReceivesTicksAndSendsInThatOrder) {
  struct Case {
    RecordingNest::LogicDoes logic;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {RecordingNest::LogicDoes::Nothing, {"Service(Receive)", "Logic 33", "Visual 33", "Service(Send)"}},
      // The battle ended in the logic tick: no visual tick, but the send still runs.
      {RecordingNest::LogicDoes::EndBattle, {"Service(Receive)", "Logic 33", "Service(Send)"}},
      // A stuck logic without listeners is dropped and the frame goes on.
      {RecordingNest::LogicDoes::Hang, {"Service(Receive)", "Logic 33", "Visual 33", "Service(Send)"}},
  };
  for (const Case& c : cases) {
    RecordingNest nest;
    MoveTo(nest, State::InBattle);
    nest.Logic = c.logic;
    nest.Tick(DeltaTime(33));
    EXPECT_EQ(nest.Calls, c.calls);
  }
}

TEST(BattleNestTest, AStuckLogicReachesTheHangListenersAndOtherFailuresTheCaller) {
  RecordingNest nest;
  MoveTo(nest, State::InBattle);
  std::vector<std::string> hangs;
  const auto subscription =
      nest.SubscribeLogicHung([&](const Shared::Battle::Trusted::LogicStuckException& e) { hangs.push_back(e.what()); });
  nest.Logic = RecordingNest::LogicDoes::Hang;
  // The stuck logic is caught inside Tick: the listener gets the exception's text and the frame
  // still reaches its final send.
  EXPECT_NO_THROW(nest.Tick(DeltaTime(50)));
  EXPECT_EQ(hangs, (std::vector<std::string>{"tick 12 took too long"}));
  EXPECT_EQ(nest.Calls.back(), "Service(Send)");

  // The first removal finds the subscription, the second no longer does. The next tick hangs
  // again, yet the list stays at one entry.
  EXPECT_TRUE(nest.UnsubscribeLogicHung(subscription));
  EXPECT_FALSE(nest.UnsubscribeLogicHung(subscription));
  nest.Tick(DeltaTime(50));
  EXPECT_EQ(hangs.size(), 1u);

  nest.Calls.clear();
  nest.Logic = RecordingNest::LogicDoes::Throw;
  // Any other exception ends the frame where it was thrown, so neither the visual tick nor the
  // send follows the logic entry.
  EXPECT_THROW(nest.Tick(DeltaTime(50)), std::runtime_error);
  EXPECT_EQ(nest.Calls, (std::vector<std::string>{"Service(Receive)", "Logic 50"}));
}

TEST(BattleNestTest, TheStateMovesForwardLoggedAndAStepBackIsReportedButStored) {
  Testing::LogCapture log;
  RecordingNest nest;
  EXPECT_EQ(nest.State(), State::Constructed);
  nest.SetState(State::Constructed);
  EXPECT_EQ(log.Count(), 0u);

  // A step forward may pass over states, and setting the current state again is silent, so these
  // three calls give two lines.
  nest.SetState(State::Connecting);
  nest.SetState(State::InBattle);
  nest.SetState(State::InBattle);
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"DEBUG BattleNetwork: Change state Constructed -> Connecting",
                                                       "DEBUG BattleNetwork: Change state Connecting -> InBattle"}));
  log.Clear();
  nest.SetState(State::BeforeBattle);
  EXPECT_EQ(nest.State(), State::BeforeBattle);
  const auto lines = log.Formatted();
  ASSERT_EQ(lines.size(), 2u);
  // Searching backwards from position 0 matches only a prefix; the rest of the assertion text is
  // left open.
  EXPECT_EQ(lines[0].rfind("ERROR Assertion failed: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "DEBUG BattleNetwork: Change state InBattle -> BeforeBattle");
}

TEST(BattleNestTest, DestroyReachesTheNestAndEventsGoOnlyToTheirListeners) {
  RecordingNest nest;
  // No listener: nothing to call, nothing breaks.
  nest.RaiseDisconnected("gone");
  std::vector<std::string> seen;
  Shared::Battle::IBattleNest& outward = nest;
  const auto sub = outward.SubscribeDisconnected(
      [&](const std::string& text, const Transport::StopReasonPtr& reason) {
        seen.push_back(text + (reason ? " with reason" : " without reason"));
      });
  nest.LoadingProgressRefreshed.Add([&](Shared::Battle::Common::PlayerRole, int32_t progress) {
    seen.push_back("progress " + std::to_string(progress));
  });
  nest.RaiseDisconnected("relay closed");
  nest.RaiseProgress(Shared::Battle::Common::PlayerRole::InvalidRole, 40);
  EXPECT_TRUE(outward.UnsubscribeDisconnected(sub));
  nest.RaiseDisconnected("again");
  EXPECT_EQ(seen, (std::vector<std::string>{"relay closed without reason", "progress 40"}));

  // Raising the events above recorded no calls, so the list must hold just the one made by
  // Destroy.
  outward.Destroy();
  EXPECT_EQ(nest.Calls, (std::vector<std::string>{"OnDestroy"}));
}

TEST(BattleNestTest, ListenersMayBeAddedFromOtherThreads) {
  RecordingNest nest;
  std::atomic<int32_t> calls{0};
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 50; ++i) {
          nest.SubscribeLogicHung([&](const Shared::Battle::Trusted::LogicStuckException&) { ++calls; });
        }
      });
    }
    // Joining before the tick means that adding runs in parallel but raising does not. Four
    // threads with 50 handlers each make 200 calls, and a handler lost in a race would lower that
    // number.
    for (std::thread& t : threads) t.join();
  }
  MoveTo(nest, State::InBattle);
  nest.Logic = RecordingNest::LogicDoes::Hang;
  nest.Tick(DeltaTime(50));
  EXPECT_EQ(calls.load(), 200);
}

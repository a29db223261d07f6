// The player's hero on the local battle server: a scripted player steers it
// through human input, the trusted prediction sends every move as one
// tick's length with the predicted position, and the trusted hero ends each
// tick where the client sent it; the client's commands go back to be
// released on the main thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/battle/server/AsyncServerBattle.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "client/battle/world/ClientEntities.h"
#include "client/battle/world/HumanInput.h"
#include "client/battle/world/MovementPrediction.h"
#include "testing/Deadline.h"
#include "testing/LogCapture.h"
#include "testing/battle/HumanInputRig.h"
#include "testing/battle/ManualLocalClock.h"
#include "testing/battle/RecordingBattleListener.h"

using namespace ClientBattleTests;

namespace {

using Mixed::AsyncServerBattle;
using Shared::DeltaTime;
using Shared::Time;
namespace Cmd = Shared::Battle::Common::Commands;
namespace Untrusted = Client::Battle::Untrusted;

template <class F>
void WaitFor(F done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Human input and the trusted prediction for the test's battles only.
struct PlayerSteering {
  explicit PlayerSteering(Untrusted::PredictionKind kind) {
    Untrusted::HumanInput::InstallAsHumanInput();
    Untrusted::PredictionComponentYal::InstallAsPrediction(kind);
  }
  ~PlayerSteering() {
    Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(nullptr);
    Untrusted::UnitImplYal::SetPredictionFactory(nullptr);
    Untrusted::PredictionComponentYal::SetKind(Untrusted::PredictionKind::Trusted);
  }
};

// The sample heroes as compiled (no inertia parameters: the hero stands
// whatever the stick says) and with the test hero's inertia (it runs).
class PlayedHeroTest : public ::testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<AsyncServerBattle> Build() {
    mClientData = std::make_unique<Untrusted::SyncClientConstructionDataYal>();
    mClientData->Setup(&Listener);
    mClientData->PlayerInput = &Input;
    return AsyncServerBattle::Construct(
        nullptr, Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*Rig.Topology, Rig.Channel), Rig.Role,
        *Rig.Data, *mClientData, Rig.Players.get(), nullptr, Rig.Tracker.get(), nullptr, 11, nullptr, nullptr,
        &Rig.Clock, Clock);
  }

  bool Inertia() const { return GetParam(); }

  // Frames of 16 ms with `player` on the stick until the client's battle
  // time reaches `untilMs` or the battle ends.
  void Play(AsyncServerBattle& battle, Testing::PlayerInput::ScriptedPlayer& player, int32_t untilMs) {
    size_t frame = 0;
    while (battle.Client().Time().MilliSeconds() < untilMs && !battle.IsFinished()) {
      player.Apply(frame++, Input);
      // The logic catches up before the clock moves: a logic thread that fell
      // behind under load shortens the visual step while the clock still runs,
      // and then outruns its deadline into a tick whose move is not sent yet.
      WaitFor([&] { return battle.Controller().LogicTime() >= battle.Controller().LogicTimeAim() || battle.IsFinished(); });
      const Time before = battle.Client().World().VisualTime();
      Clock.Advance(16.0);
      battle.VisualTick(DeltaTime(16));
      if (battle.Client().World().VisualTime() == before) {
        const int32_t aim = battle.Controller().LogicTimeAim().MilliSeconds();
        WaitFor([&] { return battle.Controller().LogicTime().MilliSeconds() + 450 >= aim || battle.IsFinished(); });
      }
    }
  }

  SampleBattleRig Rig{SampleBattleOptions{GetParam()}};
  Testing::Battle::RecordingBattleListener Listener;
  Testing::Battle::ManualLocalClock Clock;
  // The session's store the scripted player writes.
  BattleInput Input;

 private:
  std::unique_ptr<Untrusted::SyncClientConstructionDataYal> mClientData;
};

TEST_P(PlayedHeroTest, TheTrustedHeroEndsEachTickWhereThePredictionSentIt) {
  ASSERT_TRUE(Rig.Loaded());
  Testing::Deadline deadline("a played local battle", std::chrono::seconds(240));
  Testing::LogCapture log;
  PlayerSteering steering(Untrusted::PredictionKind::Trusted);
  std::unique_ptr<AsyncServerBattle> battle = Build();
  ASSERT_EQ(battle->Failure(), Mixed::LogicFailure::None) << battle->FailureText();

  // What leaves the client each tick for the controlled hero: the moves'
  // lengths and the last absolute position, by tick end.
  struct Sent {
    int32_t moveMs = 0;
    int32_t tickMs = 0;
    int32_t relative = 0;
    Geom2d::Vector position;
  };
  std::map<int32_t, Sent> sent;
  int32_t otherCommands = 0;
  battle->Transport().OnCommandsSent = [&](const Shared::Battle::IWorld& provider,
                                           const Untrusted::ICommandReader& commands) {
    const Untrusted::IUnitImpl* hero = battle->Client().World().ControlledUnit();
    if (hero == nullptr) return;
    Sent entry;
    entry.tickMs = provider.TickSpan().Length().MilliSeconds();
    bool any = false;
    for (int32_t i = 0; i < commands.Count(); ++i) {
      auto* move = dynamic_cast<Cmd::MoveToCommandData*>(commands[i]);
      if (move == nullptr) {
        ++otherCommands;
        continue;
      }
      if (move->Target() != hero->Id()) continue;
      any = true;
      entry.moveMs += move->Duration().MilliSeconds();
      if (!move->IsAbsolutePos()) ++entry.relative;
      entry.position = move->Delta();
    }
    if (any) sent[provider.TickSpan().End().MilliSeconds()] = entry;
  };
  // Where the trusted hero stood at the end of each applied chunk.
  std::map<int32_t, Geom2d::Vector> trusted;
  battle->Client().World().InterpolatorProvider().SubscribeChunkApplied([&] {
    const Untrusted::IUnitImpl* hero = battle->Client().World().ControlledUnit();
    if (hero == nullptr || hero->Interpolation() == nullptr) return;
    Geom2d::Vector position;
    Geom2d::Rotation direction;
    hero->Interpolation()->GetLastDecodedApprovedPosition(position, direction);
    trusted[hero->Interpolation()->CurrentChunkTimeSpan().End().MilliSeconds()] = position;
  });

  // Right for a second, still, then left: the stick as a player holds it.
  Testing::PlayerInput::ScriptedPlayer player;
  for (int32_t i = 0; i < 60; ++i) player.Add({Geom2d::Vector(1.0f, 0.0f), {}, {}});
  for (int32_t i = 0; i < 30; ++i) player.Add({Geom2d::Vector(), {}, {}});
  for (int32_t i = 0; i < 60; ++i) player.Add({Geom2d::Vector(-0.7f, 0.0f), {}, {}});
  Play(*battle, player, 6000);
  EXPECT_EQ(battle->Failure(), Mixed::LogicFailure::None) << battle->FailureText();
  ASSERT_NE(battle->Client().World().ControlledUnit(), nullptr);
  ASSERT_GT(sent.size(), 50u);
  for (const auto& [end, entry] : sent) {
    EXPECT_EQ(entry.moveMs, entry.tickMs) << "tick ending " << end;
    EXPECT_EQ(entry.relative, 0) << "tick ending " << end;
  }
  int32_t compared = 0;
  float moved = 0.0f;
  Geom2d::Vector first;
  for (const auto& [end, position] : trusted) {
    auto it = sent.find(end);
    if (it == sent.end()) continue;
    if (compared == 0) first = position;
    moved = std::max(moved, Geom2d::Vector::Distance(first, position));
    ++compared;
    EXPECT_LT(Geom2d::Vector::Distance(position, it->second.position), 0.001f) << "tick ending " << end;
  }
  EXPECT_GT(compared, 50);
  // A second right at the stick's full length runs several metres; without
  // inertia neither side moves the hero, and the positions still agree.
  if (Inertia()) {
    EXPECT_GT(moved, 3.0f);
  } else {
    EXPECT_EQ(moved, 0.0f);
  }
  const std::string heroLine =
      "Unit " + battle->Client().World().ControlledUnit()->Id().ToString() + " has no inertia parameters";
  const auto lines = log.Lines();
  const bool heroWithout = std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
    return line.Text.rfind(heroLine, 0) == 0;
  });
  EXPECT_EQ(heroWithout, !Inertia());
  EXPECT_GT(battle->Transport().CommandsReturned(), 50);
  battle->Destroy();
  for (const auto& line : log.Lines()) {
    EXPECT_NE(line.Severity, "ASSERT") << line.Text;
  }
}

// With its correction the prediction sends the stick's moves as they are
// (relative, a tick's length each tick) and keeps its own estimate of the
// trusted hero: the trusted hero runs with the stick, and once the stick
// rests the predicted hero stands where the trusted one does.
TEST_P(PlayedHeroTest, WithItsCorrectionThePredictedHeroEndsWhereTheTrustedOneStands) {
  ASSERT_TRUE(Rig.Loaded());
  Testing::Deadline deadline("a played local battle with correction", std::chrono::seconds(240));
  Testing::LogCapture log;
  PlayerSteering steering(Untrusted::PredictionKind::WithCorrection);
  std::unique_ptr<AsyncServerBattle> battle = Build();
  ASSERT_EQ(battle->Failure(), Mixed::LogicFailure::None) << battle->FailureText();
  int32_t ticks = 0;
  int32_t badTicks = 0;
  int32_t absolute = 0;
  battle->Transport().OnCommandsSent = [&](const Shared::Battle::IWorld& provider,
                                           const Untrusted::ICommandReader& commands) {
    const Untrusted::IUnitImpl* hero = battle->Client().World().ControlledUnit();
    if (hero == nullptr) return;
    int32_t moveMs = 0;
    bool any = false;
    for (int32_t i = 0; i < commands.Count(); ++i) {
      auto* move = dynamic_cast<Cmd::MoveToCommandData*>(commands[i]);
      if (move == nullptr || move->Target() != hero->Id()) continue;
      any = true;
      moveMs += move->Duration().MilliSeconds();
      if (move->IsAbsolutePos()) ++absolute;
    }
    if (!any) return;
    ++ticks;
    if (moveMs != provider.TickSpan().Length().MilliSeconds()) ++badTicks;
  };
  Geom2d::Vector approved;
  Geom2d::Vector firstApproved;
  bool anyApproved = false;
  float moved = 0.0f;
  battle->Client().World().InterpolatorProvider().SubscribeChunkApplied([&] {
    const Untrusted::IUnitImpl* hero = battle->Client().World().ControlledUnit();
    if (hero == nullptr || hero->Interpolation() == nullptr) return;
    Geom2d::Rotation direction;
    hero->Interpolation()->GetLastDecodedApprovedPosition(approved, direction);
    if (!anyApproved) firstApproved = approved;
    anyApproved = true;
    moved = std::max(moved, Geom2d::Vector::Distance(firstApproved, approved));
  });
  // Right for a second, still, left for a second, then still for the rest.
  Testing::PlayerInput::ScriptedPlayer player;
  for (int32_t i = 0; i < 60; ++i) player.Add({Geom2d::Vector(1.0f, 0.0f), {}, {}});
  for (int32_t i = 0; i < 60; ++i) player.Add({Geom2d::Vector(), {}, {}});
  for (int32_t i = 0; i < 60; ++i) player.Add({Geom2d::Vector(-0.8f, 0.0f), {}, {}});
  for (int32_t i = 0; i < 200; ++i) player.Add({Geom2d::Vector(), {}, {}});
  Play(*battle, player, 7000);
  EXPECT_EQ(battle->Failure(), Mixed::LogicFailure::None) << battle->FailureText();
  const Untrusted::IUnitImpl* hero = battle->Client().World().ControlledUnit();
  ASSERT_NE(hero, nullptr);
  EXPECT_GT(ticks, 50);
  EXPECT_EQ(badTicks, 0) << "ticks whose moves did not cover the tick";
  EXPECT_EQ(absolute, 0) << "the correcting prediction sent predicted positions";
  ASSERT_TRUE(anyApproved);
  // Relative moves need no inertia parameters: with or without them the
  // trusted hero runs with the stick.
  EXPECT_GT(moved, 3.0f) << "the trusted hero ran with the stick";
  EXPECT_LT(Geom2d::Vector::Distance(hero->Position(), approved),
            float(Untrusted::PredictionWithCorrectionYal::SNAP_DISTANCE))
      << "the predicted hero stands apart from the trusted one";
  battle->Destroy();
  for (const auto& line : log.Lines()) {
    EXPECT_NE(line.Severity, "ASSERT") << line.Text;
  }
}

INSTANTIATE_TEST_SUITE_P(Heroes, PlayedHeroTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("Inertial") : std::string("Standing");
                         });

}  // namespace

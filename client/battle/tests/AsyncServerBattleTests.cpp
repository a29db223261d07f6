/*
 * Checks a local battle whose logic runs on its own thread while the client world runs ahead of it
 * on the frame loop. Each frame moves the client's visual time, runs client ticks of 50 ms and
 * sets an aim; the logic thread computes up to that aim, or a little past it once a deadline goes
 * by. The first tests pin down the pacing arithmetic and the thread's end, the later ones drive
 * whole battles and play their logs back. Time comes mostly from a manual clock, so a test must
 * advance it itself and wait for the logic thread before reading an exact logic time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "battle/common/replay/ReplayLog.h"
#include "battle/trusted/world/ReplayTransports.h"
#include "client/battle/server/AsyncServerBattle.h"
#include "client/battle/session/LogicReplay.h"
#include "client/battle/session/ReplayTicks.h"
#include "client/battle/world/Interpolators.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "client/battle/world/Dashboard.h"
#include "testing/Deadline.h"
#include "testing/LogCapture.h"
#include "testing/battle/ManualLocalClock.h"
#include "testing/battle/MemoryLogWriter.h"
#include "testing/battle/RecordingBattleListener.h"

using namespace ClientBattleTests;

namespace {

using Mixed::AsyncServerBattle;
using Mixed::TimeController;
using Shared::DeltaTime;
using Shared::Time;

// Matches any part of a logged text. Most callers expect no match, so the literals they pass have
// to follow the wording of the log calls, or those checks would pass without testing anything.
bool Logged(const Testing::LogCapture& log, const std::string& text) {
  for (const std::string& line : log.Texts()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// Polls (bounded by the test's deadline) until the logic thread is where
// the test wants it.
template <class F>
void WaitFor(F done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Work is due when the aim is a full 50 ms tick past the logic time. Otherwise it is due once the
// clock reaches the deadline base plus the lead of the logic over the aim, as long as that lead is
// below 200 ms. With a base of 100 and a lead of 1150 - 1000 = 150, the logic waits until 250; at
// a lead of 200 even a clock of 1000000 does not help.
TEST(LocalBattleServer, LogicWorkIsDueAtTheAimOrAtTheDeadlineUpToFourTicksAhead) {
  struct Case {
    const char* Name;
    int32_t Aim, Logic, Now, DeadlineBase;
    bool Due;
  };
  const Case cases[] = {
      {"the client reached the tick", 1050, 1000, 0, 100000, true},
      {"caught up, before the deadline", 1000, 1000, 99, 100, false},
      {"caught up, at the deadline", 1000, 1000, 100, 100, true},
      {"three ticks ahead waits 150 ms longer", 1000, 1150, 249, 100, false},
      {"three ticks ahead, its later deadline", 1000, 1150, 250, 100, true},
      {"four ticks ahead waits for the aim", 1000, 1200, 1000000, 100, false},
      {"one tick short of the aim", 1049, 1000, 0, 100000, false},
      {"a zero deadline base has always passed", 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeController::IsLogicWorkDue(c.Aim, c.Logic, c.Now, c.DeadlineBase), c.Due) << c.Name;
  }
}

TEST(LocalBattleServer, TheAimSetsTheDeadlineThirtyMillisecondsAfterTheNextClientTick) {
  Testing::Battle::ManualLocalClock clock(5000.0);
  TimeController controller(40, clock);
  clock.Advance(12.7);
  controller.SetLogicTimeAim(Time(1000), DeltaTime(20));
  EXPECT_EQ(controller.LogicTimeAim(), Time(1000));
  // The 12.7 ms since the controller was made count as 12. The visual lag of 20 puts the next
  // client tick at 32, and the remaining 50 - 20 = 30 ms bring the deadline to 62.
  EXPECT_EQ(controller.DeadlineBaseFromEpochMs(), 12 + 20 + 50 - 20);
  controller.SetLogicTime(Time(950), 0.5f);
  // The server lag is the aim minus the logic time, here 1000 - 950.
  EXPECT_EQ(controller.GetServerLag(), DeltaTime(50));
}

TEST(LocalBattleServer, TheSpeedAverageCountsEverySlotZerosIncluded) {
  Mixed::AvgHistory history(4);
  history.Push(2.0f);
  // One push of 2 into four slots gives 2 / 4, not 2 / 1, so the average starts low until the
  // history fills. Later the 5 replaces the oldest 1, which gives (1 + 1 + 1 + 5) / 4 = 2.
  EXPECT_FLOAT_EQ(history.Avg(), 0.5f);
  for (int32_t i = 0; i < 4; ++i) history.Push(1.0f);
  EXPECT_FLOAT_EQ(history.Avg(), 1.0f);
  history.Push(5.0f);
  EXPECT_FLOAT_EQ(history.Avg(), 2.0f);
  // A requested capacity of zero is raised to one, which keeps the average from dividing by zero.
  EXPECT_EQ(Mixed::AvgHistory(0).Capacity(), 1);
}

// The first frame is stretched to at least one 50 ms tick. Later frames are cut to what is left of
// the 500 ms limit: at a lag of 480 a 100 ms frame moves only 20. Past the limit the step turns
// negative, so at 650 the visual time goes back by 150.
TEST(LocalBattleServer, AFrameMovesTheClientWorldAtMostToThePredictionLimit) {
  struct Case {
    const char* Name;
    int32_t Dt, ServerLag;
    bool AtZero;
    int32_t Step;
  };
  const Case cases[] = {
      {"first frame below a tick", 16, 0, true, 50},
      {"first frame above a tick", 70, 0, true, 70},
      {"a plain frame", 16, 0, false, 16},
      {"480 ms behind", 100, 480, false, 20},
      {"at the limit", 100, 500, false, 0},
      {"beyond the limit", 100, 650, false, -150},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsyncServerBattle::VisualStep(DeltaTime(c.Dt), DeltaTime(c.ServerLag), c.AtZero), DeltaTime(c.Step))
        << c.Name;
  }
}

// A logic that hangs inside its tick (not in the pacing wait) until the
// test lets it go.
class HangingLogic final : public Mixed::ISoloLogic {
 public:
  // Only references are kept, so both flags must outlive the logic, even when the thread is left
  // running after a failed stop.
  explicit HangingLogic(std::atomic<bool>& release, std::atomic<bool>& inTick) : mRelease(release), mInTick(inTick) {}
  void Tick(DeltaTime dt) override {
    mInTick.store(true);
    while (!mRelease.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    mTime = mTime + dt;
  }
  Time LogicTime() const override { return mTime; }
  Time LogicGameTime() const override { return mTime; }
  // Tied to the release flag, so a released logic also reports its end and the thread has no
  // reason to tick on.
  bool IsFinished() const override { return mRelease.load(); }
  void DestroyTrusted() override {}

 private:
  std::atomic<bool>& mRelease;
  std::atomic<bool>& mInTick;
  Time mTime = Time::Zero();
};

TEST(LocalBattleServer, AThreadThatTrulyHangsIsReportedAndLeftBehind) {
  Testing::Deadline deadline("a hanging logic thread");
  Testing::LogCapture log;
  auto controller = std::make_shared<TimeController>(40);
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto inTick = std::make_shared<std::atomic<bool>>(false);
  // Shares ownership of both flags in one untyped pointer for the runner. The build function holds
  // its own shares too, so the flags do not depend on the test's stack.
  std::shared_ptr<void> keep = std::make_shared<std::pair<decltype(release), decltype(inTick)>>(release, inTick);
  auto runner = std::make_unique<Mixed::TrustedLogicAsync>(
      controller,
      [release, inTick](TimeController&, const std::atomic<bool>&, const std::atomic<bool>&) {
        return std::unique_ptr<Mixed::ISoloLogic>(new HangingLogic(*release, *inTick));
      },
      keep);
  // Stop must meet a thread already stuck inside Tick. Called earlier, it could find the thread
  // still building or in its pacing wait, where it can be told to end.
  WaitFor([&] { return inTick->load(); });
  // Five milliseconds are far too short on purpose: Tick cannot return before the release below,
  // so Stop has to give up, log it and leave the thread running.
  runner->Stop(DeltaTime(5));
  EXPECT_TRUE(Logged(log, "Stop: Logic thread not stopped!"));
  EXPECT_FALSE(runner->HasEnded());
  // Lets the abandoned thread leave Tick and end, so that it does not outlive the test.
  release->store(true);
  EXPECT_TRUE(runner->WaitEnded(std::chrono::milliseconds(20000)));
  runner.reset();
}

TEST(LocalBattleServer, AFailingBuildEndsTheThreadWithItsReason) {
  Testing::Deadline deadline("a failing logic build");
  Testing::LogCapture log;
  auto controller = std::make_shared<TimeController>(40);
  Mixed::TrustedLogicAsync runner(controller,
                                  [](TimeController&, const std::atomic<bool>&,
                                     const std::atomic<bool>&) -> std::unique_ptr<Mixed::ISoloLogic> {
                                    throw std::runtime_error("no map");
                                  });
  EXPECT_TRUE(runner.WaitEnded(std::chrono::milliseconds(20000)));
  // The exception is thrown on the logic thread and must not escape it, which would terminate the
  // process. It becomes the failure text, the logic counts as not started, and a later Stop finds
  // the thread gone and logs nothing.
  EXPECT_FALSE(runner.HasStarted());
  EXPECT_EQ(runner.FailureText(), "no map");
  runner.Stop(DeltaTime(2000));
  EXPECT_FALSE(Logged(log, "Stop: Logic thread not stopped!"));
}

// Holds what a battle is built from. The battles themselves are locals of the test bodies, so they
// are destroyed before the rig, listener, clock and client data they were given by pointer or
// reference.
class ServerBattleTest : public ::testing::Test {
 protected:
  // The writer takes the log of the trusted logic, and clientRecords takes the boundary of the
  // client world; the replay tests use one or the other. A second call replaces the client data of
  // the first, so each test builds one battle through here.
  std::unique_ptr<AsyncServerBattle> Build(Shared::Battle::Common::ILogWriter* writer = nullptr,
                                           Mixed::ReplayTickWriter* clientRecords = nullptr) {
    mClientData = std::make_unique<Client::Battle::Untrusted::SyncClientConstructionDataYal>();
    mClientData->Setup(&Listener);
    return AsyncServerBattle::Construct(
        nullptr, Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*Rig.Topology, Rig.Channel), Rig.Role,
        *Rig.Data, *mClientData, Rig.Players.get(), nullptr, Rig.Tracker.get(), nullptr, 11, writer, nullptr,
        &Rig.Clock, Clock, nullptr, false, false, clientRecords);
  }

  SampleBattleRig Rig;
  Testing::Battle::RecordingBattleListener Listener;
  Testing::Battle::ManualLocalClock Clock;

 private:
  std::unique_ptr<Client::Battle::Untrusted::SyncClientConstructionDataYal> mClientData;
};

TEST_F(ServerBattleTest, ClientTicksRunWholeTicksAheadOfTheFramesAndAimTheLogic) {
  ASSERT_TRUE(Rig.Loaded());
  Testing::Deadline deadline("the local battle server's first frames");
  Testing::LogCapture log;
  std::unique_ptr<AsyncServerBattle> battle = Build();
  ASSERT_EQ(battle->Failure(), Mixed::LogicFailure::None) << battle->FailureText();
  // The first trusted tick is in before the construction returns.
  EXPECT_EQ(battle->Controller().LogicTime(), Time(50));
  EXPECT_EQ(battle->Controller().LogicTimeAim(), Time(50));

  // First frame below a tick: the step becomes 50 ms and two client ticks
  // run (the visual lag goes -50, 0, 50).
  battle->VisualTick(DeltaTime(16));
  // Client time 100 less visual time 50 leaves the visual lag of 50, and the client time becomes
  // the logic's new aim.
  EXPECT_EQ(battle->Client().Time(), Time(100));
  EXPECT_EQ(battle->VisualLag(), DeltaTime(50));
  EXPECT_EQ(battle->Client().World().VisualTime(), Time(50));
  EXPECT_EQ(battle->Controller().LogicTimeAim(), Time(100));
  // The clock stands still, so the logic computes only what the aim asks.
  WaitFor([&] { return battle->Controller().LogicTime() == Time(100); });

  battle->VisualTick(DeltaTime(20));
  // The lag falls from 50 to 30 and stays above zero, so no client tick is run.
  EXPECT_EQ(battle->Client().Time(), Time(100));
  EXPECT_EQ(battle->VisualLag(), DeltaTime(30));
  battle->VisualTick(DeltaTime(170));
  // The lag drops to 30 - 170 = -140, and three ticks lift it over -90 and -40 to 10. That moves
  // the client time from 100 to 250, with the visual time at 240.
  EXPECT_EQ(battle->Client().Time(), Time(250));
  EXPECT_EQ(battle->VisualLag(), DeltaTime(10));
  WaitFor([&] { return battle->Controller().LogicTime() == Time(250); });

  // Past the deadline the logic runs ahead of the aim by four ticks and no
  // more; told to stop there, it ends at once.
  Clock.Advance(1000000.0);
  // The aim is still 250, so the lead reaches 200 ms at 450 and no further tick is due, however
  // far the clock has moved.
  WaitFor([&] { return battle->Controller().LogicTime() == Time(450); });
  battle->Destroy();
  EXPECT_FALSE(Logged(log, "Stop: Logic thread not stopped!"));
  EXPECT_EQ(battle->Transport().OutgoingCount(), 0);
  // The messages of the last ticks the client world held went back to the
  // logic thread's pools, not to the main thread's.
  EXPECT_FALSE(Logged(log, "Incorrect pool usage"));
  EXPECT_FALSE(Logged(log, "not collected properly"));
}

TEST_F(ServerBattleTest, ABattleDroppedWithoutDestroyStopsItsThreadBeforeItsClientWorld) {
  ASSERT_TRUE(Rig.Loaded());
  Testing::Deadline deadline("a dropped local battle");
  Testing::LogCapture log;
  std::unique_ptr<AsyncServerBattle> battle = Build();
  ASSERT_EQ(battle->Failure(), Mixed::LogicFailure::None) << battle->FailureText();
  // The first step is stretched to 50 ms and the others are 16, so the lag goes 50, 34, 18, 2 and
  // then -14, where a third client tick lifts it to 36. Both worlds have work behind them when the
  // battle is dropped.
  for (int32_t frame = 0; frame < 5; ++frame) battle->VisualTick(DeltaTime(16));
  battle.reset();
  EXPECT_FALSE(Logged(log, "Stop: Logic thread not stopped!"));
  EXPECT_FALSE(Logged(log, "Incorrect pool usage"));
  EXPECT_FALSE(Logged(log, "not collected properly"));
}

TEST_F(ServerBattleTest, AWholeBattleStaysWithinThePredictionLimitAndReplaysOnTheMainThread) {
  ASSERT_TRUE(Rig.Loaded());
  Testing::Deadline deadline("a whole local battle", std::chrono::seconds(240));
  Testing::LogCapture log;
  Testing::Battle::MemoryLogWriter writer(false);
  // The head has to be in the log before Build, because the first trusted tick already runs during
  // construction.
  Shared::Battle::Common::ReplayWriterHelper::WriteHead(
      writer, 0, 11, 1, Rig.Data->MissionUid, Rig.Data->BattleMode, Rig.Data->BattleScriptType, Rig.Data->BasketType,
      *Rig.Topology, *Rig.Players);

  std::unique_ptr<AsyncServerBattle> battle = Build(&writer);
  ASSERT_EQ(battle->Failure(), Mixed::LogicFailure::None) << battle->FailureText();
  auto ownDashboard = std::make_unique<Client::Battle::Dashboard>();
  // The battle takes ownership of the dashboard. This plain pointer is good only while the battle
  // lives, so the text is collected before Destroy and reset.
  Client::Battle::Dashboard* dashboard = ownDashboard.get();
  battle->SetDashboard(std::move(ownDashboard));
  const int32_t BATTLE_MS = 30000;
  int32_t maxAhead = 0;
  int32_t appliedChunks = 0;
  int32_t stoodStill = 0;
  battle->Client().World().InterpolatorProvider().SubscribeChunkApplied([&appliedChunks] { ++appliedChunks; });
  while (battle->Client().Time().MilliSeconds() < BATTLE_MS && !battle->IsFinished()) {
    // A frame at the limit stands still; the test (not the battle) waits
    // for the logic thread then.
    const Time before = battle->Client().World().VisualTime();
    Clock.Advance(16.0);
    battle->VisualTick(DeltaTime(16));
    maxAhead = std::max(maxAhead, battle->Controller().GetServerLag().MilliSeconds());
    if (battle->Client().World().VisualTime() == before) {
      ++stoodStill;
      const int32_t aim = battle->Controller().LogicTimeAim().MilliSeconds();
      // Waits until the lag is 450 or less, which leaves the next 16 ms frame room below the
      // limit. With an aim of 1500 and the logic at 1000 the frame stands still, and the wait ends
      // at 1050. A finished logic would not advance again, so that ends the wait too.
      WaitFor([&] { return battle->Controller().LogicTime().MilliSeconds() + 450 >= aim || battle->IsFinished(); });
    }
  }
  EXPECT_EQ(battle->Failure(), Mixed::LogicFailure::None) << battle->FailureText();
  // A frame that starts just below the limit may still run a client tick, so the lag can pass the
  // limit by one tick at most.
  EXPECT_LE(maxAhead, AsyncServerBattle::PredictionLimitMs + AsyncServerBattle::LogicTimeDeltaUntrustedMs);
  EXPECT_GT(appliedChunks, 100);
  (void)stoodStill;
  EXPECT_GT(Listener.Count("AddUnit"), 0);
  // Read before Destroy, while the logic thread may still be ticking, so it is a lower bound. The
  // log may hold one entry less than the ticks run: a logic time of 30000 means 600 ticks and at
  // least 599 entries.
  const int32_t trustedTicks = battle->Controller().LogicTime().MilliSeconds() / 50;
  std::string text;
  dashboard->CollectTextData(text);
  for (const char* name : {"Server Lag: ", "Logic Speed: ", "InputLag: ", "PredictionOutRunning: ", "InterpolationLag: "}) {
    EXPECT_NE(text.find(name), std::string::npos) << name << " in\n" << text;
  }
  battle->Destroy();
  EXPECT_FALSE(Logged(log, "Stop: Logic thread not stopped!"));
  for (const auto& line : log.Lines()) {
    EXPECT_NE(line.Severity, "ASSERT") << line.Text;
    EXPECT_NE(line.Severity, "WTF") << line.Text;
  }
  battle.reset();

  // The recorded log replays on the main thread and stays in step: the
  // client world drew from a generator of its own.
  Shared::Battle::Common::ReplayLog replay(writer.Content, false);
  ASSERT_GE(int32_t(replay.ticks.size()), trustedTicks - 1);
  Testing::Battle::RecordingBattleListener replayListener;
  Client::Battle::Untrusted::SyncClientConstructionDataYal replayData;
  replayData.Setup(&replayListener);
  std::unique_ptr<AsyncServerBattle> replayed = AsyncServerBattle::Construct(
      nullptr, Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*Rig.Topology, Rig.Channel), Rig.Role,
      *Rig.Data, replayData, Rig.Players.get(), nullptr, Rig.Tracker.get(), nullptr, replay, &Rig.Clock, Clock);
  // The first tick ran inside the aim call.
  EXPECT_EQ(replayed->Controller().LogicTime(), Time(50));
  const int32_t recorded = int32_t(replay.ticks.size()) + 1;
  // Stops twelve frames short of the recorded ticks, since the client runs whole ticks ahead of
  // the frames and would otherwise aim past the end of the log. With 599 entries that is at most
  // 588 frames.
  for (int32_t frame = 0; frame < recorded - 12 && !replayed->IsFinished(); ++frame) {
    replayed->VisualTick(DeltaTime(50));
  }
  auto* sync = dynamic_cast<Mixed::TrustedLogicSync*>(&replayed->LogicManager());
  // The cast shows that a battle built from a log runs its logic synchronously in the frame call,
  // with no thread to wait for.
  ASSERT_NE(sync, nullptr);
  ASSERT_NE(replayed->ReplayReader(), nullptr);
  // Without enough ticks read, the absence of a mismatch below would prove nothing.
  EXPECT_GT(replayed->ReplayReader()->TicksRead(), 100);
  // The streamed text is evaluated only when the check fails, so the empty optional is not
  // dereferenced on success.
  EXPECT_FALSE(replayed->ReplayReader()->FirstMismatch().has_value())
      << replayed->ReplayReader()->FirstMismatch()->ToString();
  replayed->Destroy();
  EXPECT_GT(replayListener.Count("AddUnit"), 0);
}

// A relay battle's log: the client world's boundary recorded on the local
// server (its ticks, what it was given and sent, the clock it read) plays
// back against a client world alone, which sees the same battle and sends
// the same commands.
TEST_F(ServerBattleTest, TheClientWorldsRecordedBoundaryPlaysBackAgainstTheClientWorldAlone) {
  ASSERT_TRUE(Rig.Loaded());
  Testing::Deadline deadline("a recorded relay client world", std::chrono::seconds(240));
  Testing::LogCapture log;
  namespace Common = Shared::Battle::Common;
  Testing::Battle::MemoryLogWriter writer(false);
  // The head names SyncPVP instead of the rig's own mode, and the extra head with the prediction
  // limits follows it. Both must be written before the tick writer adds its records, as the log is
  // read back in that order.
  Common::ReplayWriterHelper::WriteHead(writer, 0, 11, 1, Rig.Data->MissionUid, Common::BattleMode::SyncPVP,
                                        Rig.Data->BattleScriptType, Rig.Data->BasketType, *Rig.Topology,
                                        *Rig.Players);
  Common::ReplayWriterHelper::WriteExtraUntrustedHed(writer, DeltaTime(AsyncServerBattle::PredictionLimitMs),
                                                     AsyncServerBattle::PredictionErrorLimit);
  Mixed::ReplayTickWriter records(writer);
  // No writer for the trusted logic here, so the log carries only the client world's side.
  std::unique_ptr<AsyncServerBattle> battle = Build(nullptr, &records);
  ASSERT_EQ(battle->Failure(), Mixed::LogicFailure::None) << battle->FailureText();
  const int32_t BATTLE_MS = 20000;
  while (battle->Client().Time().MilliSeconds() < BATTLE_MS && !battle->IsFinished()) {
    const Time before = battle->Client().World().VisualTime();
    Clock.Advance(16.0);
    battle->VisualTick(DeltaTime(16));
    if (battle->Client().World().VisualTime() == before) {
      const int32_t aim = battle->Controller().LogicTimeAim().MilliSeconds();
      WaitFor([&] { return battle->Controller().LogicTime().MilliSeconds() + 450 >= aim || battle->IsFinished(); });
    }
  }
  // Each recorded call must have been closed by the end of its frame.
  EXPECT_EQ(records.OpenCalls(), 0);
  const int32_t clientMs = battle->Client().Time().MilliSeconds();
  // Copied before Destroy, so that the comparison covers only what the listener was told while the
  // battle ran.
  const std::vector<std::string> seen = Listener.Lines;
  battle->Destroy();
  battle.reset();
  ASSERT_GT(Listener.Count("AddUnit"), 3);
  ASSERT_GT(seen.size(), 20u);
  // Shows that the battle ran its 20 seconds and did not finish early.
  ASSERT_GT(clientMs, BATTLE_MS - 100);

  Common::ReplayLog replay(writer.Content, false);
  ASSERT_EQ(replay.battleMode, Common::BattleMode::SyncPVP);
  ASSERT_FALSE(replay.ticksUntrusted.empty());
  EXPECT_EQ(replay.predictionLimit, DeltaTime(AsyncServerBattle::PredictionLimitMs));
  Testing::Battle::RecordingBattleListener replayListener;
  Client::Battle::Untrusted::SyncClientConstructionDataYal replayData;
  replayData.Setup(&replayListener);
  std::unique_ptr<Mixed::AsyncBattleUntrustedReplay> played = Mixed::AsyncBattleUntrustedReplay::ClientWorldOnly(
      replay, Rig.Role, *Rig.Data, replayData,
      std::make_unique<Client::Battle::Untrusted::Interpolators::BufferedInterpolator>(
          Time::Zero(), DeltaTime(AsyncServerBattle::InterpolatorTargetLagMs)));
  // The frames are 70, 16 and 16 ms long, unlike the recording's steady 16, so a match cannot come
  // from equal frame lengths. The bound of 4 * 20000 / 16 = 5000 frames makes a replay that does
  // not end fail the check below instead of looping on.
  for (int32_t frame = 0; frame < 4 * BATTLE_MS / 16 && !played->Ended(); ++frame) {
    played->VisualTick(DeltaTime(frame % 3 == 0 ? 70 : 16));
  }
  EXPECT_TRUE(played->Ended());
  EXPECT_EQ(played->Time().MilliSeconds(), clientMs);
  EXPECT_EQ(replayListener.Lines, seen);
  EXPECT_FALSE(Logged(log, "Verify Error")) << "the replayed client world sent other commands";
  EXPECT_FALSE(Logged(log, "Wrong replay state!"));
  played->Destroy();
}

}  // namespace

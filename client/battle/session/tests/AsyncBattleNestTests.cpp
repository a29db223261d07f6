#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "client/battle/server/AsyncServerBattle.h"
#include "client/battle/server/LocalBattleServerFactory.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/session/AsyncBattleNest.h"
#include "client/battle/session/BattleAssets.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/battle/session/ReplayTicks.h"
#include "client/battle/world/SyncClient.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "core/time/DateTimeProviders.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/Deadline.h"
#include "testing/battle/MemoryLogWriter.h"
#include "testing/battle/RecordingBattleListener.h"
#include "battle/common/replay/ReplayLog.h"
#include "serializer/factory/WireCopy.h"
#include "testing/battle/SessionRig.h"

namespace {

namespace CB = Client::Battle;
namespace Common = Shared::Battle::Common;
using Shared::Battle::BattleNest;

// The sample mission's nest as the lobby's context makes it.
class SampleNest {
 public:
  SampleNest() : provider(CLIENT_CONTENT_DIR), resources(provider) {}

  std::unique_ptr<Common::BattleTopology> Topology() const {
    return Common::BattleTopologyExt::AsyncTopology(Common::ClientId(1), rig.Start.Mission->Type, 1, false);
  }

  // The caller's services over the sample's resources and clock.
  Mixed::AsyncNestServices Services(Mixed::AsyncNestServices services, int32_t seed) {
    services.Resources = &resources;
    services.Clock = &rig.Clock;
    services.Seed = seed;
    return services;
  }

  // The sample's first hero as the one player of `topology`.
  std::unique_ptr<Common::PlayerDataSet> Players(const Common::BattleTopology& topology) {
    auto players = std::make_unique<Common::PlayerDataSet>();
    const auto& [stored, data] = *rig.Start.Players->PlayerHeroes().begin();
    (void)stored;
    players->Add(topology.FindPlayer(Common::ClientId(1)), Serializer::WireCopy(*data));
    return players;
  }

  std::unique_ptr<Mixed::AsyncPveBattleNest> Make(CB::IBattleEventListener& listener,
                                                  Mixed::IPVEBattleEventListener& pve,
                                                  Shared::Battle::ILogicInfoPresenterProxy* proxy, int32_t seed = 1,
                                                  Mixed::AsyncNestServices services = {}) {
    auto topology = Topology();
    Shared::Battle::Trusted::AsyncPveBattleHost::ApplyMobCoefficients(*topology, *rig.Start.Mission, 2500, 7500, 7500,
                                                                      1);
    auto players = Players(*topology);
    return Mixed::CreateAsyncPveBattleNest(Common::ClientId(1), Common::BattleScriptType::BattleScene_PVE_1,
                                           Common::MatchMakerBasketType::Common, *rig.Start.Mission,
                                           *rig.Start.Descriptions, std::move(players), std::move(topology), listener,
                                           pve, proxy, 5, Services(services, seed));
  }

  // The same mission as an arena battle (the basic script).
  std::unique_ptr<Mixed::AsyncPvpBattleNest> MakePvp(CB::IBattleEventListener& listener,
                                                     Shared::Battle::ILogicInfoPresenterProxy* proxy, int32_t seed,
                                                     Mixed::AsyncNestServices services) {
    auto topology = Topology();
    auto players = Players(*topology);
    return Mixed::CreateAsyncPvpBattleNest(Common::ClientId(1), Common::BattleScriptType::BattleScene_PVE_1,
                                           Common::MatchMakerBasketType::Common, *rig.Start.Mission,
                                           *rig.Start.Descriptions, std::move(players), std::move(topology), listener,
                                           proxy, 5, Services(services, seed));
  }

  ClientBattleTests::SampleBattleRig rig;
  Shared::Battle::Trusted::Content::FolderResourcesProvider provider;
  Mixed::FolderBattleResources resources;
};

using QuietPve = Testing::Session::QuietPveListener;

// Records the nest's events in order.
struct Events {
  std::vector<std::string> Seen;
  void Watch(BattleNest& nest) {
    nest.PreparedForBattle.Add([this](auto&&...) { Seen.push_back("Prepared"); });
    nest.BattleStarted.Add([this](Shared::Battle::IClientBattle*) { Seen.push_back("Started"); });
    nest.BattleFinished.Add([this](const Shared::Meta::BattleResult&) { Seen.push_back("Finished"); });
    nest.Disconnected.Add([this](const std::string& text, const Transport::StopReasonPtr& reason) {
      Seen.push_back("Disconnected " + text + " " + (reason != nullptr ? reason->Source() : std::string()));
    });
  }
};

// A nest driven by hand, without a session machine; its events recorded.
struct DirectNest {
  explicit DirectNest(SampleNest& sample, Mixed::AsyncNestServices services = {})
      : nest(sample.Make(listener, pve, nullptr, 1, std::move(services))) {
    events.Watch(*nest);
  }
  CB::VoidBattleEventListener listener;
  QuietPve pve;
  std::unique_ptr<Mixed::AsyncPveBattleNest> nest;
  Events events;
};

// How a run through the machine ended, and the replay its nest wrote.
struct MachineEnd {
  std::string ReplayPath;
  CB::ExitReason Reason = CB::ExitReason::Unknown;
  bool Exited = false;
};

// The session's state machine over the nests `make` builds, with headless
// views; how it exited is kept.
struct MachineRig {
  MachineRig(Common::BattleMode mode, Testing::Session::FuncSessionContext::Maker make,
             CB::BattleSessionServices services = {})
      : context(mode, std::move(make)), machine(context, WithViews(services)) {
    machine.OnExit = [this](CB::ExitReason r, const Common::MissionInfo*, const CB::PlayerFinishBattleInfo*) {
      Reason = r;
      Exited = true;
      if (OnExit) OnExit();
    };
  }

  bool Ended() const {
    return machine.CurrentStateType() == CB::BattleStateType::BattleFinished ||
           machine.CurrentStateType() == CB::BattleStateType::Exit;
  }
  // Frames of 50 ms until the battle ends, at most `frames` of them (none:
  // the caller's deadline bounds the run).
  void RunToTheEnd(std::optional<int32_t> frames) {
    for (int32_t i = 0; (!frames || i < *frames) && !Ended(); ++i) machine.Update(0.05f);
  }
  void CopyExit(MachineEnd& end) const {
    end.Reason = Reason;
    end.Exited = Exited;
  }
  // The result window's continue and the frame that leaves it.
  void Continue() {
    if (views.Last != nullptr) views.Last->Continue();
    machine.Update(0.05f);
  }

  Testing::Session::FuncSessionContext context;
  Testing::Session::HeadlessViewFactory views;
  CB::BattleStateMachine machine;
  CB::ExitReason Reason = CB::ExitReason::Unknown;
  bool Exited = false;
  // Run in the exit callback, while the nest is still there.
  std::function<void()> OnExit;

 private:
  CB::BattleSessionServices WithViews(CB::BattleSessionServices services) {
    services.Views = &views;
    return services;
  }
};

// Every case over the sample mission's nest, loaded.
class AsyncBattleNest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sample.rig.Loaded()); }

  SampleNest sample;
};

TEST_F(AsyncBattleNest, HandshakeRunsPreparedStartedFinishedThenDisconnected) {
  DirectNest direct(sample);
  auto& nest = direct.nest;
  const Events& events = direct.events;
  EXPECT_EQ(nest->State(), BattleNest::TransportState::Constructed);
  EXPECT_EQ(nest->GetLoadingProgress(nest->Role()), 0);
  std::string error;
  ASSERT_TRUE(nest->Start(error));
  EXPECT_EQ(error, "Success");
  EXPECT_EQ(nest->State(), BattleNest::TransportState::Connecting);
  nest->Tick(Shared::DeltaTime(50));
  EXPECT_EQ(nest->State(), BattleNest::TransportState::BeforeBattle);
  // Loaded as far as the nest knows, though nothing is built yet.
  EXPECT_EQ(nest->GetLoadingProgress(nest->Role()), 100);
  EXPECT_EQ(nest->ClientBattle(), nullptr);
  nest->Tick(Shared::DeltaTime(50));
  EXPECT_EQ(events.Seen, std::vector<std::string>{"Prepared"});
  nest->ReadyForBattle();
  ASSERT_NE(nest->ClientBattle(), nullptr);
  nest->Tick(Shared::DeltaTime(50));
  EXPECT_EQ(nest->State(), BattleNest::TransportState::InBattle);
  // Ready again in battle is ignored.
  nest->ReadyForBattle();
  for (int32_t i = 0; i < 20000 && nest->State() == BattleNest::TransportState::InBattle; ++i) {
    nest->Tick(Shared::DeltaTime(50));
  }
  ASSERT_EQ(nest->State(), BattleNest::TransportState::AfterBattle);
  EXPECT_EQ(events.Seen, (std::vector<std::string>{"Prepared", "Started", "Finished",
                                                   "Disconnected Battle logic finished CloseReason.BATTLE_FINISHED"}));
  nest->Destroy();
  EXPECT_EQ(nest->State(), BattleNest::TransportState::Disconnected);
  EXPECT_EQ(events.Seen.back(), "Disconnected Manual destroy CloseReason.BATTLE_FINISHED");
  EXPECT_EQ(nest->ClientBattle(), nullptr);
}

TEST_F(AsyncBattleNest, DestroyBeforeTheBattleIsBuiltDestroysNoBattle) {
  DirectNest direct(sample);
  auto& nest = direct.nest;
  const Events& events = direct.events;
  std::string error;
  nest->Start(error);
  nest->Tick(Shared::DeltaTime(50));
  nest->Destroy();
  EXPECT_EQ(events.Seen, (std::vector<std::string>{"Prepared", "Disconnected Manual destroy CloseReason.BATTLE_FINISHED"}));
  // Only once.
  nest->Destroy();
  EXPECT_EQ(events.Seen.size(), 2u);
}

// Frame times in, logic ticks out: at most one per frame, the rest dropped.
TEST_F(AsyncBattleNest, TickClockRunsAtMostOneTickPerFrame) {
  struct Case {
    const char* name;
    int32_t rate;
    std::vector<int32_t> frames;
    std::vector<int32_t> battleTimeAfter;
  };
  const std::vector<Case> cases = {
      {"30 ms frames", 50, {30, 30, 30, 30}, {0, 50, 50, 100}},
      {"one long frame", 50, {180, 20, 0}, {50, 100, 100}},
      {"frozen frames", 50, {0, 0, 49, 1}, {0, 0, 0, 50}},
      {"slower rate", 100, {50, 60, 90, 100}, {0, 100, 200, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleNest fresh;
    ASSERT_TRUE(fresh.rig.Loaded());
    DirectNest direct(fresh);
    auto& nest = direct.nest;
    std::string error;
    nest->Start(error);
    nest->Tick(Shared::DeltaTime(0));
    nest->ReadyForBattle();
    nest->Tick(Shared::DeltaTime(0));
    ASSERT_EQ(nest->State(), BattleNest::TransportState::InBattle);
    Mixed::AsyncBattleNest::SetTickRate(c.rate);
    for (size_t i = 0; i < c.frames.size(); ++i) {
      nest->Tick(Shared::DeltaTime(c.frames[i]));
      EXPECT_EQ(nest->ClientBattle()->Time().MilliSeconds(), c.battleTimeAfter[i]) << "frame " << i;
    }
    Mixed::AsyncBattleNest::SetTickRate(50);
    nest->Destroy();
  }
}

TEST_F(AsyncBattleNest, TheSampleMissionThroughTheStateMachineHasTheTrustedHostsWinner) {
  QuietPve unusedPve;
  // What the nest's result says, taken while it lives.
  struct Seen {
    Common::Team Winner = Common::Team::Unknown;
    int64_t Duration = -1;
    std::string Digest;
  };
  std::optional<Seen> nestResult;
  MachineRig run(Common::BattleMode::AsyncPVE,
                 [&](CB::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pve,
                     Shared::Battle::ILogicInfoPresenterProxy& proxy) -> std::unique_ptr<Shared::Battle::IBattleNest> {
                   auto nest = sample.Make(listener, pve, &proxy);
                   nest->BattleFinished.Add([&](const Shared::Meta::BattleResult& result) {
                     nestResult = Seen{result.WinnerTeamId(), result.Duration(),
                                       Shared::Battle::Trusted::AsyncPveBattleHost::DigestOf(result, 0, "")};
                   });
                   return nest;
                 });
  run.RunToTheEnd(40000);
  ASSERT_EQ(run.machine.CurrentStateType(), CB::BattleStateType::BattleFinished);
  ASSERT_NE(run.views.Last, nullptr);
  EXPECT_GT(run.views.Last->Units, 0);
  run.Continue();
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(run.Reason, CB::ExitReason::BattleFinished);
  ASSERT_TRUE(nestResult.has_value());

  Shared::Battle::Trusted::PveHostOptions options;
  options.Seed = 1;
  options.Clock = Shared::DateTime(2026, 1, 1, 0, 0, 0, 0, Shared::DateTimeKind::Utc);
  options.BattleId = 5;
  Shared::Battle::Trusted::AsyncPveBattleHost host(sample.rig.Start, options);
  Shared::Battle::Trusted::PveBattleOutcome outcome = host.Run();
  ASSERT_NE(outcome.Result, nullptr);
  EXPECT_EQ(nestResult->Winner, outcome.Result->WinnerTeamId());
  // The client world's phases sit between the trusted ones in process, so
  // the battle runs its own course to the same end.
  EXPECT_GT(nestResult->Duration, 0);
  EXPECT_EQ(nestResult->Duration % 50, 0);
}

// One battle through the state machine over a nest made with `services`:
// the result's digest, the replay path and the playback verdict, read in
// the exit callback while the nest is still there.
struct SessionEnd : MachineEnd {
  std::string Digest;
  std::string PlaybackFailure;
};

SessionEnd PlayThroughTheMachine(SampleNest& sample, Mixed::AsyncNestServices services, int32_t seed) {
  SessionEnd end;
  Mixed::AsyncPveBattleNest* made = nullptr;
  MachineRig run(Common::BattleMode::AsyncPVE,
                 [&](CB::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pve,
                     Shared::Battle::ILogicInfoPresenterProxy& proxy) -> std::unique_ptr<Shared::Battle::IBattleNest> {
                   auto nest = sample.Make(listener, pve, &proxy, seed, services);
                   made = nest.get();
                   nest->BattleFinished.Add([&](const Shared::Meta::BattleResult& result) {
                     end.Digest = Shared::Battle::Trusted::AsyncPveBattleHost::DigestOf(result, 0, "");
                   });
                   return nest;
                 });
  run.OnExit = [&] {
    end.ReplayPath = made->ReplayPath();
    end.PlaybackFailure = made->PlaybackFailure();
  };
  // On the local server a frame may wait for the logic thread and move
  // nothing: its runs are bounded by the caller's deadline instead.
  run.RunToTheEnd(services.LocalServer != nullptr ? std::nullopt : std::optional<int32_t>(40000));
  run.Continue();
  run.CopyExit(end);
  return end;
}

// Services that play `log` back.
Mixed::AsyncNestServices PlayingBack(Common::ReplayLog& log) {
  Mixed::AsyncNestServices services;
  services.Replay = &log;
  return services;
}

// Services that write replays into `data`.
Mixed::AsyncNestServices Recording(const Testing::TempFolder& data) {
  Mixed::AsyncNestServices services;
  services.PersistentDataPath = data.Root().string();
  services.Flags.writeReplays = true;
  return services;
}

TEST_F(AsyncBattleNest, APveBattleRecordsItsReplayAndPlaysItBackVerified) {
  Testing::TempFolder data("session-replays");
  Mixed::AsyncNestServices services = Recording(data);
  const SessionEnd live = PlayThroughTheMachine(sample, services, 11);
  ASSERT_TRUE(live.Exited);
  EXPECT_EQ(live.Reason, CB::ExitReason::BattleFinished);
  ASSERT_FALSE(live.Digest.empty());
  // Named after the battle's clock, in the data folder's "Replays".
  EXPECT_EQ(live.ReplayPath, (data.Root() / "Replays" / "2026.01.01 00-00-00.replay.zip").string());
  ASSERT_TRUE(std::filesystem::exists(live.ReplayPath));

  std::unique_ptr<Common::ReplayLog> log = Common::LoadReplayLogHelper::LoadReplayLog(live.ReplayPath, false);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->rndSeed, 11);
  EXPECT_EQ(log->battleId, 5);
  EXPECT_EQ(log->missionId, sample.rig.Start.Mission->Uid);
  EXPECT_EQ(log->battleMode, Common::BattleMode::AsyncPVE);
  ASSERT_FALSE(log->ticks.empty());
  // One PvE record per trusted tick, written before it.
  EXPECT_EQ(log->pveTicks.size(), log->ticks.size());

  // Played back through a nest of its own: the same battle, every tick verified.
  const SessionEnd played = PlayThroughTheMachine(sample, PlayingBack(*log), 999);
  ASSERT_TRUE(played.Exited);
  EXPECT_EQ(played.PlaybackFailure, "");
  EXPECT_EQ(played.Digest, live.Digest);
  EXPECT_TRUE(log->ticks.empty());

  // Another battle in the same second never replaces the first replay.
  const SessionEnd second = PlayThroughTheMachine(sample, services, 12);
  EXPECT_EQ(second.ReplayPath, (data.Root() / "Replays" / "2026.01.01 00-00-00 (2).replay.zip").string());
  EXPECT_TRUE(std::filesystem::exists(live.ReplayPath));
}

// An arena battle's first 10 s through the machine and the PvP nest; what
// its client battle reached and the replay it wrote.
struct ArenaEnd : MachineEnd {
  int32_t TimeMs = -1;
};

ArenaEnd PlayArena(SampleNest& sample, Mixed::AsyncNestServices services, int32_t seed) {
  ArenaEnd end;
  Mixed::AsyncPvpBattleNest* made = nullptr;
  MachineRig run(Common::BattleMode::AsyncPVP,
                 [&](CB::IBattleEventListener& listener, Mixed::IPVEBattleEventListener&,
                     Shared::Battle::ILogicInfoPresenterProxy& proxy) -> std::unique_ptr<Shared::Battle::IBattleNest> {
                   auto nest = sample.MakePvp(listener, &proxy, seed, services);
                   made = nest.get();
                   return nest;
                 });
  run.OnExit = [&] {
    end.ReplayPath = made->ReplayPath();
    // The machine lets the nest go after this.
    made = nullptr;
  };
  for (int32_t frames = 0; frames < 2000 && end.TimeMs < 10000 && made != nullptr; ++frames) {
    run.machine.Update(0.05f);
    if (made != nullptr && made->ClientBattle() != nullptr) end.TimeMs = made->ClientBattle()->Time().MilliSeconds();
  }
  run.machine.Destroy();
  for (int32_t i = 0; i < 4; ++i) run.machine.Update(0.05f);
  run.CopyExit(end);
  return end;
}

bool LoggedText(const Testing::LogCapture& log, const std::string& text) {
  for (const std::string& line : log.Texts()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// A playback that verified every record and never lost its place.
void ExpectAPlaybackWithoutFaults(const Testing::LogCapture& log) {
  EXPECT_FALSE(LoggedText(log, "Verify Error"));
  EXPECT_FALSE(LoggedText(log, "Wrong replay state!"));
  for (const auto& line : log.Lines()) EXPECT_NE(line.Severity, "WTF") << line.Text;
}

TEST_F(AsyncBattleNest, AnArenaBattleRecordsItsClientWorldAndPlaysItBack) {
  Testing::LogCapture log;
  Testing::TempFolder data("arena-replays");
  Mixed::AsyncNestServices services = Recording(data);
  const ArenaEnd live = PlayArena(sample, services, 21);
  ASSERT_GE(live.TimeMs, 10000);
  ASSERT_TRUE(std::filesystem::exists(live.ReplayPath)) << live.ReplayPath;
  std::unique_ptr<Common::ReplayLog> replay = Common::LoadReplayLogHelper::LoadReplayLog(live.ReplayPath, false);
  ASSERT_NE(replay, nullptr);
  // An arena head names no battle.
  EXPECT_EQ(replay->battleId, -1);
  EXPECT_EQ(replay->battleMode, Common::BattleMode::AsyncPVP);
  EXPECT_EQ(replay->rndSeed, 21);
  ASSERT_FALSE(replay->ticksUntrusted.empty());

  // Played back through a nest of its own, another seed given: the log's
  // seed and commands, its client records answered in order.
  const ArenaEnd played = PlayArena(sample, PlayingBack(*replay), 999);
  EXPECT_GE(played.TimeMs, 9000);
  ExpectAPlaybackWithoutFaults(log);
}

// A log's head for the rig's battle in `mode` (seed 21, no battle id).
void WriteHead(Testing::Battle::MemoryLogWriter& writer, const ClientBattleTests::SampleBattleRig& rig,
               Common::BattleMode mode) {
  Common::ReplayWriterHelper::WriteHead(writer, 0, 21, -1, rig.Data->MissionUid, mode, rig.Data->BattleScriptType,
                                        rig.Data->BasketType, *rig.Topology, *rig.Players);
}

// A relay battle's log (a client world's boundary recorded on the local
// server, the head naming the relay mode) through the arena nest: its
// client world alone is fed the recorded trusted ticks, to where the
// recording stopped, sending what it sent then.
TEST_F(AsyncBattleNest, ARelayBattlesLogPlaysBackAgainstItsClientWorldAlone) {
  Testing::Deadline deadline("a relay log through the arena nest", std::chrono::seconds(240));
  Testing::LogCapture log;
  ClientBattleTests::SampleBattleRig& rig = sample.rig;
  Testing::Battle::MemoryLogWriter writer(false);
  WriteHead(writer, rig, Common::BattleMode::SyncPVP);
  Common::ReplayWriterHelper::WriteExtraUntrustedHed(writer,
                                                     Shared::DeltaTime(Mixed::AsyncServerBattle::PredictionLimitMs),
                                                     Mixed::AsyncServerBattle::PredictionErrorLimit);
  Mixed::ReplayTickWriter records(writer);
  Testing::Battle::RecordingBattleListener listener;
  Client::Battle::Untrusted::SyncClientConstructionDataYal data;
  data.Setup(&listener);
  std::unique_ptr<Mixed::AsyncServerBattle> battle = Mixed::AsyncServerBattle::Construct(
      nullptr, Shared::Battle::Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*rig.Topology, rig.Channel),
      rig.Role, *rig.Data, data, rig.Players.get(), nullptr, rig.Tracker.get(), nullptr, 21, nullptr, nullptr,
      &rig.Clock, Mixed::SteadyLocalClock::Instance(), nullptr, true, true, &records);
  ASSERT_EQ(battle->Failure(), Mixed::LogicFailure::None) << battle->FailureText();
  while (battle->Client().Time().MilliSeconds() < 12000 && !battle->IsFinished()) {
    battle->VisualTick(Shared::DeltaTime(16));
    std::this_thread::yield();
  }
  const int32_t liveUnits = listener.Count("AddUnit");
  battle->Destroy();
  battle.reset();
  ASSERT_GT(liveUnits, 3);

  Common::ReplayLog replay(writer.Content, false);
  ASSERT_FALSE(replay.ticksUntrusted.empty());
  const ArenaEnd played = PlayArena(sample, PlayingBack(replay), 999);
  EXPECT_GE(played.TimeMs, 10000);
  ExpectAPlaybackWithoutFaults(log);
}

// A log the arena nest cannot play (no client records) ends the nest with
// its reason; nothing raises into the state machine.
TEST_F(AsyncBattleNest, ALogWithoutClientRecordsDisconnectsTheArenaNest) {
  Testing::LogCapture log;
  ClientBattleTests::SampleBattleRig& rig = sample.rig;
  for (const Common::BattleMode mode : {Common::BattleMode::AsyncPVP, Common::BattleMode::SyncPVP}) {
    Testing::Battle::MemoryLogWriter writer(false);
    WriteHead(writer, rig, mode);
    if (mode == Common::BattleMode::SyncPVP) {
      Common::ReplayWriterHelper::WriteExtraUntrustedHed(writer, Shared::DeltaTime(500), 5.0f);
    }
    Common::ReplayLog replay(writer.Content, false);
    ArenaEnd played;
    EXPECT_NO_THROW(played = PlayArena(sample, PlayingBack(replay), 1));
    EXPECT_LT(played.TimeMs, 1000);
    EXPECT_TRUE(played.Exited);
    EXPECT_NE(played.Reason, CB::ExitReason::BattleFinished) << CB::ToString(played.Reason);
  }
  EXPECT_TRUE(LoggedText(log, "The battle could not be built: The replay holds no client records to play back"));
}

// The sample battle's assets through the loading state: what the list
// holds is queued (the sample names none), the pool is let go of once idle,
// the progress never falls and reaches 1.
TEST_F(AsyncBattleNest, TheLoadingStateCachesTheBattlesAssetsThenStarts) {
  Testing::Session::CountingTemplateCache templates;
  Testing::Session::ManualRoutineHost routines;
  CB::BattleSessionServices services;
  services.Templates = &templates;
  services.Routines = &routines;
  MachineRig run(
      Common::BattleMode::AsyncPVE,
      [&](CB::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pve,
          Shared::Battle::ILogicInfoPresenterProxy& proxy) -> std::unique_ptr<Shared::Battle::IBattleNest> {
        return sample.Make(listener, pve, &proxy);
      },
      services);
  CB::BattleStateMachine& machine = run.machine;
  float lastProgress = 0.0f;
  for (int32_t i = 0; i < 200 && machine.CurrentStateType() != CB::BattleStateType::Battle; ++i) {
    machine.Update(0.05f);
    routines.Step();
    if (const CB::ILoadBattleInfo* info = machine.LoadBattleInfo()) {
      EXPECT_GE(info->Progress(), lastProgress);
      lastProgress = info->Progress();
    }
  }
  ASSERT_EQ(machine.CurrentStateType(), CB::BattleStateType::Battle);
  CB::BattleAssets::Context assetContext{machine.PlayerHeroSet(), machine.Topology()};
  // The nest's map of the mission: the same file as the rig's.
  const std::vector<std::string> expected = CB::BattleAssets::GetAssetsToCache(
      *sample.rig.Start.Descriptions, *sample.rig.Start.Map, nullptr, &assetContext, Common::ResourceFactory::Instance());
  EXPECT_EQ(templates.Queued, expected);
  EXPECT_EQ(templates.Pooled.size(), expected.size());
  EXPECT_LE(templates.MostInFlight, 11u);
  if (expected.size() > 11) {
    EXPECT_EQ(templates.MostInFlight, 11u);
  }
  EXPECT_EQ(templates.Released, 1);
  EXPECT_FLOAT_EQ(lastProgress, 1.0f);
  machine.Destroy();
  machine.Update(0.05f);
}

TEST_F(AsyncBattleNest, TelemetryTurnsReplayWritingOff) {
  Testing::TempFolder data("session-telemetry");
  Mixed::AsyncNestServices services = Recording(data);
  services.Flags.telemetryBattleEnabled = true;
  const SessionEnd end = PlayThroughTheMachine(sample, services, 3);
  EXPECT_TRUE(end.Exited);
  EXPECT_EQ(end.ReplayPath, "");
  EXPECT_FALSE(std::filesystem::exists(data.Root() / "Replays" / "2026.01.01 00-00-00.replay.zip"));
}

TEST_F(AsyncBattleNest, APlaybackOfAnotherSeedFailsVerification) {
  Testing::TempFolder data("session-tamper");
  Mixed::AsyncNestServices services = Recording(data);
  const SessionEnd live = PlayThroughTheMachine(sample, services, 21);
  std::unique_ptr<Common::ReplayLog> log = Common::LoadReplayLogHelper::LoadReplayLog(live.ReplayPath, false);
  ASSERT_NE(log, nullptr);
  log->rndSeed = 22;
  const SessionEnd played = PlayThroughTheMachine(sample, PlayingBack(*log), 21);
  EXPECT_NE(played.PlaybackFailure.find("the random check"), std::string::npos) << played.PlaybackFailure;
}

// multiThreadAsync: the trusted world on the local server's logic thread,
// both nests. The frames run as fast as the loop goes; the client world
// waits on the logic within the prediction limit, so the loop is bounded by
// the test's deadline rather than by a count of frames.
TEST_F(AsyncBattleNest, TheLocalServerPlaysTheSampleMissionToItsEnd) {
  Testing::Deadline deadline("the sample mission on the local server", std::chrono::seconds(240));
  std::optional<Common::Team> winner;
  bool onLocalServer = false;
  Mixed::LocalBattleServerFactory servers;
  Mixed::AsyncServerBattle* server = nullptr;
  std::string failure;
  int64_t logicMs = 0;
  MachineRig run(
      Common::BattleMode::AsyncPVE,
      [&](CB::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pve,
          Shared::Battle::ILogicInfoPresenterProxy& proxy) -> std::unique_ptr<Shared::Battle::IBattleNest> {
        Mixed::AsyncNestServices services;
        services.Flags.multiThreadAsync = true;
        services.LocalServer = &servers;
        // No replay is written from the logic thread's battle.
        services.Flags.writeReplays = true;
        auto nest = sample.Make(listener, pve, &proxy, 1, services);
        nest->BattleStarted.Add([&](Shared::Battle::IClientBattle* battle) {
          auto* wrapper = dynamic_cast<Shared::Battle::BattleWrapper*>(battle);
          server = wrapper != nullptr ? dynamic_cast<Mixed::AsyncServerBattle*>(wrapper->Battle()) : nullptr;
          onLocalServer = server != nullptr;
        });
        nest->BattleFinished.Add([&](const Shared::Meta::BattleResult& result) {
          winner = result.WinnerTeamId();
          if (server != nullptr) failure = server->FailureText();
          if (server != nullptr) logicMs = server->Controller().LogicTime().MilliSeconds();
        });
        return nest;
      });
  run.RunToTheEnd(std::nullopt);
  EXPECT_TRUE(onLocalServer);
  EXPECT_EQ(servers.Built(), 1);
  ASSERT_NE(run.views.Last, nullptr);
  run.Continue();
  EXPECT_EQ(run.Reason, CB::ExitReason::BattleFinished);
  ASSERT_TRUE(winner.has_value());
  // The trusted logic finished the battle on its thread: no hang, no lost
  // client. (The player's hero waits for input there, so the battle takes
  // its own course.)
  EXPECT_EQ(failure, "");
  EXPECT_GT(logicMs, 0);
  EXPECT_EQ(logicMs % 50, 0);
}

// A seed plays one battle however it is hosted: recorded in process,
// in process with telemetry (which turns recording off) and on the local
// server's logic thread, whose result is read from the world as it ended.
TEST_F(AsyncBattleNest, ASeedPlaysTheSameBattleRecordedUnrecordedAndOnTheLocalServer) {
  Testing::Deadline deadline("one seed hosted three ways", std::chrono::seconds(240));
  Testing::TempFolder data("session-hosts");
  // The player's hero keeps its bot, as in process.
  Mixed::LocalBattleServerFactory servers(Mixed::SteadyLocalClock::Instance(), nullptr, true);
  struct Host {
    const char* Name;
    bool WriteReplays;
    bool Telemetry;
    bool LocalServer;
  };
  const Host hosts[] = {
      {"recorded in process", true, false, false},
      {"in process with telemetry", true, true, false},
      {"in process, replays off", false, false, false},
      {"on the local server", true, false, true},
  };
  for (const int32_t seed : {7, 13}) {
    std::string first;
    for (const Host& host : hosts) {
      SCOPED_TRACE(std::string(host.Name) + ", seed " + std::to_string(seed));
      Mixed::AsyncNestServices services;
      services.PersistentDataPath = data.Root().string();
      services.Flags.writeReplays = host.WriteReplays;
      services.Flags.telemetryBattleEnabled = host.Telemetry;
      if (host.LocalServer) {
        services.Flags.multiThreadAsync = true;
        services.LocalServer = &servers;
      }
      const SessionEnd end = PlayThroughTheMachine(sample, services, seed);
      ASSERT_TRUE(end.Exited);
      EXPECT_EQ(end.Reason, CB::ExitReason::BattleFinished);
      ASSERT_FALSE(end.Digest.empty());
      EXPECT_EQ(end.ReplayPath.empty(), !host.WriteReplays || host.Telemetry || host.LocalServer);
      if (first.empty()) first = end.Digest;
      EXPECT_EQ(end.Digest, first);
    }
  }
  EXPECT_EQ(servers.Built(), 2);
}

TEST_F(AsyncBattleNest, WithoutALocalServerInstalledTheBattleStaysInProcessAndSaysSo) {
  Testing::LogCapture log;
  Mixed::AsyncNestServices services;
  services.Flags.multiThreadAsync = true;
  DirectNest direct(sample, services);
  auto& nest = direct.nest;
  Shared::Battle::IClientBattle* started = nullptr;
  nest->BattleStarted.Add([&](Shared::Battle::IClientBattle* battle) { started = battle; });
  nest->PreparedForBattle.Add([&](auto&&...) { nest->ReadyForBattle(); });
  std::string error;
  ASSERT_TRUE(nest->Start(error));
  for (int32_t i = 0; i < 4 && started == nullptr; ++i) nest->Tick(Shared::DeltaTime(50));
  ASSERT_NE(started, nullptr);
  auto* wrapper = dynamic_cast<Shared::Battle::BattleWrapper*>(started);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_NE(dynamic_cast<Mixed::AsyncBattle*>(wrapper->Battle()), nullptr);
  EXPECT_TRUE(LoggedText(log, "no local battle server is installed"));
  nest->Destroy();
}

}  // namespace

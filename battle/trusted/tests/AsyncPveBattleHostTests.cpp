// The headless PvE host over a battle made in code: the start's topology and
// coefficients, progress every ten seconds of logic time, the time limit,
// the star count, the digest, the same battle on the world's own thread,
// and a recorded replay that plays back verified with the same result.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/replay/LogWriters.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/trusted/PveHostBattle.h"

namespace {

using namespace Shared::Battle::Trusted;
namespace Common = Shared::Battle::Common;
using Testing::Trusted::PveHostBattle;

struct HostRun {
  PveBattleOutcome Outcome;
  std::vector<PveProgress> Progress;
};

HostRun Play(PveHostBattle& battle, PveHostOptions options) {
  HostRun run;
  options.OnProgress = [&run](const PveProgress& p) { run.Progress.push_back(p); };
  AsyncPveBattleHost host(battle.Start(), std::move(options));
  run.Outcome = host.Run();
  return run;
}

PveHostOptions Limited(int64_t limitMs) {
  PveHostOptions options;
  options.TimeLimitMs = limitMs;
  return options;
}

TEST(AsyncPveBattleHostTests, QuestStarsCountTheLastStateOfEachQuest) {
  auto info = [](int32_t id, PVEQuestState state, int32_t stars) {
    QuestInfo q;
    q.ID = id;
    q.State = state;
    q.Stars = stars;
    return q;
  };
  PveQuestStars stars;
  EXPECT_EQ(stars.Achieved(), 0);
  stars.Take(info(1, PVEQuestState::InProgress, 1));
  stars.Take(info(2, PVEQuestState::Done, 1));
  stars.Take(info(3, PVEQuestState::Done, 2));
  EXPECT_EQ(stars.Achieved(), 3);
  EXPECT_EQ(stars.Possible(), 4);
  // A later report replaces the earlier one of its quest.
  stars.Take(info(3, PVEQuestState::Fail, 2));
  stars.Take(info(1, PVEQuestState::Done, 1));
  EXPECT_EQ(stars.Achieved(), 2);
  EXPECT_EQ(stars.Possible(), 4);
}

TEST(AsyncPveBattleHostTests, TheMobCoefficientsAreThoseOfTheFirstAttempt) {
  Common::MissionInfo mission;
  mission.Uid = "m";
  mission.Type = Common::MissionType::BasePVE;
  Common::BattleTopology topology;
  // The heroes as strong as the mission at the base power: (1 + 1) x 1 - 1.
  AsyncPveBattleHost::ApplyMobCoefficients(topology, mission, 2500, 7500, 7500, 1);
  EXPECT_FLOAT_EQ(topology.GetMobHpCoef(), 1.0f);
  EXPECT_FLOAT_EQ(topology.GetMobAdCoef(), 1.0f);
  EXPECT_FLOAT_EQ(topology.GetMobApCoef(), 1.0f);
  // Below every threshold at the second attempt: the base value 10, less 1.
  AsyncPveBattleHost::ApplyMobCoefficients(topology, mission, 2500, 6000, 7500, 2);
  EXPECT_FLOAT_EQ(topology.GetMobHpCoef(), 9.0f);
}

TEST(AsyncPveBattleHostTests, ATimeLimitedBattleReportsProgressAndAResult) {
  PveHostBattle battle;
  Testing::LogCapture log;
  HostRun run = Play(battle, Limited(30000));
  ASSERT_EQ(run.Outcome.Failure, "");
  EXPECT_TRUE(run.Outcome.Verified);
  ASSERT_NE(run.Outcome.Result, nullptr);
  EXPECT_EQ(run.Outcome.PlayerTeam, Common::Team::Blue1);
  // Either the limit came first, after its 600 ticks, or a side was gone.
  if (!run.Outcome.Finished) {
    EXPECT_EQ(run.Outcome.Ticks, 600);
  }
  EXPECT_LE(run.Outcome.Ticks, 600);
  EXPECT_EQ(run.Outcome.Digest.size(), 32u);
  // A report each ten seconds, both player teams in each.
  EXPECT_EQ(run.Progress.size(), size_t(run.Outcome.Ticks / 200));
  ASSERT_FALSE(run.Progress.empty());
  EXPECT_EQ(run.Progress[0].TimeMs, 10000);
  ASSERT_EQ(run.Progress[0].Teams.size(), 2u);
  EXPECT_EQ(run.Progress[0].Teams[0].Team, 1);
  EXPECT_EQ(run.Progress[0].Teams[1].Team, 2);
  int32_t units = 0;
  for (const PveTeamState& team : run.Progress[0].Teams) units += team.Alive;
  EXPECT_GT(units, 0);
}

TEST(AsyncPveBattleHostTests, TheSetsOnePlayerIsThePlayerWhateverItsRole) {
  PveHostBattle battle;
  Testing::LogCapture log;
  const std::string digest = Play(battle, Limited(5000)).Outcome.Digest;
  // The same heroes stored under another role.
  Common::PlayerDataSet elsewhere;
  std::vector<std::unique_ptr<Common::PlayerHero>> heroes;
  for (int32_t i = 0; i < PveHostBattle::kHeroes; ++i) {
    heroes.push_back(std::make_unique<Common::PlayerHero>(PveHostBattle::kHeroDesc, 0, 1, std::nullopt, std::nullopt,
                                                          nullptr, nullptr, 1.0f));
  }
  elsewhere.Add(Common::PlayerRole(1, 0), Common::PlayerData::CreatePlayerData(std::move(heroes), std::string("player")));
  PveBattleStart start = battle.Start();
  start.Players = &elsewhere;
  PveHostOptions options = Limited(5000);
  AsyncPveBattleHost host(start, options);
  const PveBattleOutcome outcome = host.Run();
  EXPECT_EQ(outcome.Failure, "");
  EXPECT_EQ(outcome.Digest, digest);
  // Two players, neither the player's: no battle.
  Common::PlayerDataSet two;
  two.Add(Common::PlayerRole(1, 0), Common::PlayerData::CreatePlayerData({}, std::string("a")));
  two.Add(Common::PlayerRole(3, 0), Common::PlayerData::CreatePlayerData({}, std::string("b")));
  start.Players = &two;
  AsyncPveBattleHost refused(start, options);
  const PveBattleOutcome none = refused.Run();
  EXPECT_EQ(none.Result, nullptr);
  EXPECT_NE(none.Failure.find("no heroes for the player's role"), std::string::npos) << none.Failure;
}

TEST(AsyncPveBattleHostTests, TheSameStartGivesTheSameBattleOnEitherThread) {
  PveHostBattle battle;
  Testing::LogCapture log;
  HostRun first = Play(battle, Limited(20000));
  HostRun second = Play(battle, Limited(20000));
  PveHostOptions threaded = Limited(20000);
  threaded.OwnThread = true;
  HostRun own = Play(battle, threaded);
  ASSERT_EQ(own.Outcome.Failure, "");
  EXPECT_EQ(first.Outcome.Digest, second.Outcome.Digest);
  EXPECT_EQ(first.Outcome.Digest, own.Outcome.Digest);
  EXPECT_EQ(first.Outcome.Ticks, own.Outcome.Ticks);
  ASSERT_EQ(first.Progress.size(), own.Progress.size());
  for (size_t i = 0; i < first.Progress.size(); ++i) {
    for (size_t t = 0; t < first.Progress[i].Teams.size(); ++t) {
      EXPECT_EQ(first.Progress[i].Teams[t].Alive, own.Progress[i].Teams[t].Alive);
      EXPECT_EQ(first.Progress[i].Teams[t].Health, own.Progress[i].Teams[t].Health);
    }
  }
  // Another seed is another battle of the same shape.
  PveHostOptions reseeded = Limited(20000);
  reseeded.Seed = 7;
  HostRun other = Play(battle, reseeded);
  EXPECT_EQ(other.Outcome.Failure, "");
}

TEST(AsyncPveBattleHostTests, ARecordedBattlePlaysBackVerifiedWithTheSameResult) {
  PveHostBattle battle;
  Testing::LogCapture log;
  Testing::TempFolder folder;
  std::string path;
  HostRun live;
  {
    Common::FileStreamLogWriter writer(folder.Root().string(), "battle.replay.zip", "host test", true);
    PveHostOptions options = Limited(15000);
    options.Record = &writer;
    live = Play(battle, options);
    path = writer.Path();
  }
  ASSERT_EQ(live.Outcome.Failure, "");
  auto replay = Common::LoadReplayLogHelper::LoadReplayLog(path, false);
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->missionId, battle.Mission.Uid);
  EXPECT_EQ(replay->rndSeed, 1);
  EXPECT_EQ(int32_t(replay->ticks.size()), live.Outcome.Ticks);

  PveHostOptions options = Limited(15000);
  options.Playback = replay.get();
  HostRun played = Play(battle, options);
  EXPECT_EQ(played.Outcome.Failure, "");
  EXPECT_TRUE(played.Outcome.Verified);
  EXPECT_EQ(played.Outcome.Ticks, live.Outcome.Ticks);
  EXPECT_EQ(played.Outcome.Digest, live.Outcome.Digest);
  EXPECT_EQ(played.Progress.size(), live.Progress.size());
}

TEST(AsyncPveBattleHostTests, AReplayThatRunsOutOrDiffersIsNotVerified) {
  PveHostBattle battle;
  Testing::LogCapture log;
  Testing::TempFolder folder;
  std::string path;
  {
    Common::FileStreamLogWriter writer(folder.Root().string(), "short.replay.zip", "host test", true);
    PveHostOptions options = Limited(2000);
    options.Record = &writer;
    ASSERT_EQ(Play(battle, options).Outcome.Failure, "");
    path = writer.Path();
  }
  {
    // Played past its recorded ticks: cut.
    auto replay = Common::LoadReplayLogHelper::LoadReplayLog(path, false);
    PveHostOptions options = Limited(4000);
    options.Playback = replay.get();
    HostRun run = Play(battle, options);
    EXPECT_FALSE(run.Outcome.Verified);
    EXPECT_TRUE(run.Outcome.ReplayCut);
    EXPECT_NE(run.Outcome.Failure.find("ends on tick 40"), std::string::npos) << run.Outcome.Failure;
  }
  {
    // Another seed than the recorded one: the random check fails.
    auto replay = Common::LoadReplayLogHelper::LoadReplayLog(path, false);
    replay->rndSeed = 99;
    PveHostOptions options = Limited(2000);
    options.Playback = replay.get();
    HostRun run = Play(battle, options);
    EXPECT_FALSE(run.Outcome.Verified);
    EXPECT_FALSE(run.Outcome.ReplayCut);
    EXPECT_NE(run.Outcome.Failure.find("does not verify"), std::string::npos) << run.Outcome.Failure;
  }
  {
    // A replay of another mission is refused before any battle.
    auto replay = Common::LoadReplayLogHelper::LoadReplayLog(path, false);
    replay->missionId = "other";
    PveHostOptions options;
    options.Playback = replay.get();
    HostRun run = Play(battle, options);
    EXPECT_EQ(run.Outcome.Result, nullptr);
    EXPECT_NE(run.Outcome.Failure.find("other"), std::string::npos);
  }
}

}  // namespace

// The headless PvE host over a battle made in code: the start's topology and
// coefficients, progress every ten seconds of logic time, the time limit,
// the star count, the digest, the same battle on the world's own thread,
// and a recorded replay that plays back verified with the same result.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/replay/LogWriters.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "serializer/tools/GzipStream.h"
#include "serializer/tools/ZlibInflate.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/trusted/PveHostBattle.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
namespace Common = Shared::Battle::Common;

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

  // A quest that failed keeps the progress it failed with: the same end
  // told again (with more progress) is no change, and the list holds each
  // quest once, in the order first told.
  QuestInfo failed = info(4, PVEQuestState::Fail, 1);
  failed.MaxValue = 1;
  EXPECT_TRUE(stars.Take(failed));
  failed.CurrValue = 1;
  EXPECT_FALSE(stars.Take(failed));
  EXPECT_FALSE(stars.Take(info(1, PVEQuestState::Done, 1)));
  const std::vector<PveQuest> quests = stars.Quests();
  ASSERT_EQ(quests.size(), 4u);
  EXPECT_EQ(quests[3].Id, 4);
  EXPECT_EQ(quests[3].StateName(), "failed");
  EXPECT_EQ(quests[3].Progress, 0);
  EXPECT_EQ(quests[0].StateName(), "done");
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
  for (int32_t i = 0; i < PveHostBattle::HERO_COUNT; ++i) {
    heroes.push_back(std::make_unique<Common::PlayerHero>(PveHostBattle::HERO_DESC, 0, 1, std::nullopt, std::nullopt,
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

namespace {

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A recorded battle of 4 s, its replay's path.
std::string Record(PveHostBattle& battle, const Testing::TempFolder& folder, const std::string& name,
                   const std::string& commit, PveBattleOutcome* outcome = nullptr) {
  Common::FileStreamLogWriter writer(folder.Root().string(), name, commit, true);
  PveHostOptions options = Limited(4000);
  options.Record = &writer;
  HostRun run = Play(battle, options);
  EXPECT_EQ(run.Outcome.Failure, "");
  if (outcome != nullptr) *outcome = std::move(run.Outcome);
  return writer.Path();
}

}  // namespace

// The replay holds every tick's snapshot: an honest one plays back without a
// single mismatch, and a flipped bit inside a snapshot of a recompressed
// file fails it at that tick, naming the unit, the component, the field and
// the value.
TEST(AsyncPveBattleHostTests, AnHonestReplayHasNoMismatchAndAFlippedBitFailsAtItsTick) {
  PveHostBattle battle;
  Testing::TempFolder folder;
  const std::string path = Record(battle, folder, "honest.replay.zip", "host test");
  {
    Testing::LogCapture log;
    auto replay = Common::LoadReplayLogHelper::LoadReplayLog(path, false);
    PveHostOptions options = Limited(4000);
    options.Playback = replay.get();
    HostRun run = Play(battle, options);
    EXPECT_TRUE(run.Outcome.Verified) << run.Outcome.Failure;
    for (const std::string& line : log.Formatted()) EXPECT_EQ(line.find("Verify Error"), std::string::npos) << line;
  }

  // Tick 40's snapshot, found in the inflated file, one bit of its middle
  // flipped, compressed again.
  const std::vector<uint8_t> file = FileBytes(path);
  std::vector<uint8_t> content = Serializer::Tools::GzipInflate(file.data(), file.size(), size_t(1) << 26);
  auto parsed = Common::LoadReplayLogHelper::LoadReplayLog(path, false);
  ASSERT_GE(parsed->ticks.size(), 60u);
  const std::vector<uint8_t>& state = *parsed->ticks[39].stateData;
  ASSERT_GT(state.size(), 40u);
  const auto at = std::search(content.begin(), content.end(), state.begin(), state.end());
  ASSERT_NE(at, content.end());
  // Past the tick head (id and span), inside the first unit's state.
  at[24] = uint8_t(at[24] ^ 0x04);
  std::vector<uint8_t> compressed;
  {
    Serializer::Tools::GzipStreamWriter gzip(
        6, [&compressed](const uint8_t* data, size_t size) { compressed.insert(compressed.end(), data, data + size); });
    gzip.Write(content.data(), content.size(), false);
    gzip.Finish();
  }
  const std::string flipped = (folder.Root() / "flipped.replay.zip").string();
  WriteBytes(flipped, compressed);

  Testing::LogCapture log;
  auto replay = Common::LoadReplayLogHelper::LoadReplayLog(flipped, false);
  PveHostOptions options = Limited(4000);
  options.Playback = replay.get();
  HostRun run = Play(battle, options);
  EXPECT_FALSE(run.Outcome.Verified);
  EXPECT_FALSE(run.Outcome.ReplayCut);
  EXPECT_EQ(run.Outcome.Ticks, 40);
  EXPECT_EQ(run.Outcome.Failure.rfind("tick 40 does not verify: unit ", 0), 0u) << run.Outcome.Failure;
  // The component and field of the value, and both values.
  EXPECT_NE(run.Outcome.Failure.find("Component, field "), std::string::npos) << run.Outcome.Failure;
  EXPECT_NE(run.Outcome.Failure.find(" value, recorded "), std::string::npos) << run.Outcome.Failure;
}

TEST(AsyncPveBattleHostTests, AReplayOfOtherContentIsRefusedBeforeItPlays) {
  PveHostBattle battle;
  Testing::LogCapture log;
  Testing::TempFolder folder;
  const std::string recorded(32, 'a');
  const std::string path =
      Record(battle, folder, "content.replay.zip", Common::ReplayBuildText::Compose("client", recorded));
  auto replay = Common::LoadReplayLogHelper::LoadReplayLog(path, false);
  EXPECT_EQ(replay->ContentFingerprint(), recorded);
  {
    PveHostOptions options = Limited(4000);
    options.Playback = replay.get();
    options.ContentFingerprint = std::string(32, 'b');
    HostRun run = Play(battle, options);
    EXPECT_TRUE(run.Outcome.OtherContent);
    EXPECT_EQ(run.Outcome.Result, nullptr);
    EXPECT_EQ(run.Outcome.Ticks, 0);
    EXPECT_NE(run.Outcome.Failure.find("recorded with other content"), std::string::npos) << run.Outcome.Failure;
  }
  // The same content plays.
  PveHostOptions options = Limited(4000);
  options.Playback = replay.get();
  options.ContentFingerprint = recorded;
  HostRun run = Play(battle, options);
  EXPECT_FALSE(run.Outcome.OtherContent);
  EXPECT_TRUE(run.Outcome.Verified) << run.Outcome.Failure;
}

// Heroes of more health end with more: the result (kills, deaths, finish)
// may stay as it was, the digest may not.
TEST(AsyncPveBattleHostTests, AHealthChangeMovesTheDigest) {
  Testing::LogCapture log;
  PveBattleOutcome first;
  PveBattleOutcome second;
  {
    PveHostBattle battle;
    first = Play(battle, Limited(4000)).Outcome;
  }
  {
    PveHostBattle battle(PveHostBattle::HERO_HEALTH + 100);
    second = Play(battle, Limited(4000)).Outcome;
  }
  ASSERT_EQ(first.Failure, "");
  ASSERT_EQ(second.Failure, "");
  EXPECT_NE(first.StateDigest, second.StateDigest);
  EXPECT_NE(first.Digest, second.Digest);
  // Not recorded or recorded, the battle steps the same.
  PveHostBattle battle;
  Testing::TempFolder folder;
  PveBattleOutcome recorded;
  Record(battle, folder, "same.replay.zip", "host test", &recorded);
  EXPECT_EQ(recorded.Digest, first.Digest);
}

// Damage, healing, casts and kills are counted per unit as the battle runs,
// and the damage reaches the scoreboard's tallies.
TEST(AsyncPveBattleHostTests, EveryUnitsDamageAndCastsAreCounted) {
  PveHostBattle battle;
  Testing::LogCapture log;
  HostRun run = Play(battle, Limited(30000));
  ASSERT_EQ(run.Outcome.Failure, "");
  ASSERT_GE(run.Outcome.Units.size(), size_t(PveHostBattle::HERO_COUNT + PveHostBattle::CREEPS));
  int64_t dealt = 0;
  int64_t taken = 0;
  int32_t casts = 0;
  int32_t kills = 0;
  for (const PveUnitRow& row : run.Outcome.Units) {
    dealt += row.DamageDealt;
    taken += row.DamageTaken;
    kills += row.Kills;
    for (const auto& c : row.CastsByAbility) casts += c.Count;
    EXPECT_GE(row.AliveMs(run.Outcome.LogicTimeMs), 0);
    if (row.DiedMs >= 0 && row.KilledBy >= 0) {
      EXPECT_NE(row.KilledBy, row.UnitId);
    }
  }
  EXPECT_GT(dealt, 0);
  // Every point dealt was taken by someone (the damage of units gone from
  // the world is kept).
  EXPECT_EQ(dealt, taken);
  EXPECT_GT(casts, 0);
  int32_t deaths = 0;
  for (const auto& entry : run.Outcome.Timeline) deaths += entry.Kind == "death" ? 1 : 0;
  EXPECT_GE(deaths, kills);
  // The heroes' and teams' damage tallies of the result are filled.
  int64_t tallied = 0;
  for (const auto& player : *run.Outcome.Result->PlayerResults()) {
    const Common::BattlePlayerStats* stats = player->ExtraData();
    ASSERT_NE(stats, nullptr);
    tallied += stats->Hero.Damage + stats->Creep.Damage;
  }
  EXPECT_GT(tallied, 0);
}

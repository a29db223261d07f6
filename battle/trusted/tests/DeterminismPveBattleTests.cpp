// The sample mission of the compiled content folder, played headless by the
// PvE host, replays bit for bit: two runs from the same content, seed and
// clock give the same result digest and the same replay bytes, also with the
// world on a thread of its own, and the replay plays back verified. The
// digest and the replay's MD5 are kept in tests/data/pve_battle.txt. This
// file also runs in the determinism stage, under the other compiler,
// optimised. Write them anew after an intended change of the content or the
// battle:
//   battle_trusted_tests_determinism --gtest_also_run_disabled_tests --gtest_filter='*RecordPveBattle'

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/replay/LogWriters.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "core/MD5Helper.h"
#include "core/time/UnixTime.h"
#include "testing/LogCapture.h"
#include "testing/RecordedDigest.h"
#include "testing/TempFolder.h"
#include "testing/trusted/SampleContent.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
namespace Common = Shared::Battle::Common;

constexpr int32_t SEED = 1;
// 2026-01-01 00:00:00 UTC.
constexpr int64_t CLOCK = 1767225600;

std::filesystem::path RecordPath() {
  return std::filesystem::path(CLIENT_SOURCE_DIR) / "battle" / "trusted" / "tests" / "data" / "pve_battle.txt";
}

struct Played {
  PveBattleOutcome Outcome;
  std::vector<int64_t> Progress;
  std::string ReplayPath;
  std::string ReplayMd5;
};

std::string FileMd5(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes));
}

Played Play(const SampleContent& content, const Testing::TempFolder& folder, const std::string& name,
            bool ownThread) {
  Played played;
  PveHostOptions options;
  options.Seed = SEED;
  options.Clock = Shared::UnixTime::UnixTimeToDateTime(CLOCK);
  options.OwnThread = ownThread;
  options.OnProgress = [&played](const PveProgress& p) {
    for (const PveTeamState& team : p.Teams) played.Progress.push_back(team.Alive * 1000000 + team.Health);
  };
  {
    Common::FileStreamLogWriter writer(folder.Root().string(), name, "client", true);
    options.Record = &writer;
    AsyncPveBattleHost host(content.Start(), std::move(options));
    played.Outcome = host.Run();
    played.ReplayPath = writer.Path();
  }
  played.ReplayMd5 = FileMd5(played.ReplayPath);
  return played;
}

TEST(DeterminismPveBattleTests, TheSampleMissionGivesTheSameBytesOnEveryRunAndThread) {
  Testing::LogCapture log;
  SampleContent content(CLIENT_CONTENT_DIR);
  ASSERT_TRUE(content.Loaded()) << (content.Errors.empty() ? "a data file is missing" : content.Errors[0]);
  Testing::TempFolder folder;
  const Played first = Play(content, folder, "first.replay.zip", false);
  const Played second = Play(content, folder, "second.replay.zip", false);
  const Played own = Play(content, folder, "own.replay.zip", true);
  ASSERT_EQ(first.Outcome.Failure, "");
  ASSERT_NE(first.Outcome.Result, nullptr);
  EXPECT_TRUE(first.Outcome.Finished);
  for (const Played* other : {&second, &own}) {
    EXPECT_EQ(other->Outcome.Failure, "");
    EXPECT_EQ(other->Outcome.Digest, first.Outcome.Digest);
    EXPECT_EQ(other->Outcome.Ticks, first.Outcome.Ticks);
    EXPECT_EQ(other->Progress, first.Progress);
    EXPECT_EQ(other->ReplayMd5, first.ReplayMd5);
  }

  // The replay plays back verified to the same result.
  auto replay = Common::LoadReplayLogHelper::LoadReplayLog(first.ReplayPath, false);
  ASSERT_NE(replay, nullptr);
  PveHostOptions options;
  options.Playback = replay.get();
  AsyncPveBattleHost host(content.Start(), options);
  const PveBattleOutcome played = host.Run();
  EXPECT_EQ(played.Failure, "");
  EXPECT_TRUE(played.Verified);
  EXPECT_EQ(played.Digest, first.Outcome.Digest);

  const std::string recorded = Testing::ReadRecordedDigest(RecordPath());
  ASSERT_FALSE(recorded.empty()) << "no recorded digest in " << RecordPath();
  EXPECT_EQ(first.Outcome.Digest + " " + first.ReplayMd5, recorded);
}

// A party of one that falls loses the mission, as the sample's party of
// three does: the defeat waits for the heroes' spawn point to be emptied,
// not for every hero tag of the map's presets (a daily mission brings one
// hero, and only its preset's tag is ever spawned).
TEST(DeterminismPveBattleTests, APartyOfOneThatFallsLosesTheMission) {
  Testing::LogCapture log;
  SampleContent content(CLIENT_CONTENT_DIR);
  ASSERT_TRUE(content.Loaded());
  PveBattleStart start = content.Start();
  const auto heroes = start.Players->GetHeroes();
  ASSERT_FALSE(heroes.empty());
  const Common::PlayerRole role = heroes.front().first;
  const Common::PlayerHero& first = *heroes.front().second;
  // The first hero alone, with a fiftieth of its health: the first wave
  // fells it.
  std::vector<std::unique_ptr<Common::PlayerHero>> one;
  one.push_back(std::make_unique<Common::PlayerHero>(first.HeroId(), first.SkinId(), first.HeroLevel(), std::nullopt,
                                                     std::nullopt, nullptr, nullptr, 0.02f));
  Common::PlayerDataSet party;
  party.Add(role, Common::PlayerData::CreatePlayerData(std::move(one), std::string("player")));
  start.Players = &party;
  PveHostOptions options;
  options.Seed = SEED;
  options.Clock = Shared::UnixTime::UnixTimeToDateTime(CLOCK);
  options.TimeLimitMs = 120000;
  AsyncPveBattleHost host(start, std::move(options));
  const PveBattleOutcome outcome = host.Run();
  ASSERT_EQ(outcome.Failure, "");
  EXPECT_TRUE(outcome.Finished) << "the battle ran to its time limit";
  EXPECT_LT(outcome.GameTimeMs, 60000);
  ASSERT_NE(outcome.Result, nullptr);
  ASSERT_TRUE(outcome.Result->PlayerResults().has_value());
  ASSERT_EQ(outcome.Result->PlayerResults()->size(), 1u);
  EXPECT_EQ(int32_t((*outcome.Result->PlayerResults())[0]->ResultType()), int32_t(Common::PlayerResultType::DefeatHeroDeath));
  int32_t deaths = 0;
  for (const auto& entry : outcome.Timeline) deaths += entry.Kind == "death" ? 1 : 0;
  EXPECT_GE(deaths, 1);
}

TEST(DeterminismPveBattleTests, DISABLED_RecordPveBattle) {
  Testing::LogCapture log;
  SampleContent content(CLIENT_CONTENT_DIR);
  ASSERT_TRUE(content.Loaded());
  Testing::TempFolder folder;
  const Played run = Play(content, folder, "record.replay.zip", false);
  ASSERT_EQ(run.Outcome.Failure, "");
  ASSERT_TRUE(Testing::WriteRecordedDigest(
      RecordPath(), "the sample mission, seed 1, clock 1767225600: result digest and replay MD5",
      run.Outcome.Digest + " " + run.ReplayMd5));
}

}  // namespace

// The trusted world is deterministic: two runs of one battle with one seed
// and script (the clock replies read an injected clock) give the same
// messages and the same replay bytes. The digest of both (every tick's
// messages, then the replay bytes in hex) is kept in
// tests/data/trusted_world_battle.txt, so that every compiler and optimiser
// must give the same bytes: this file also runs in the determinism stage,
// under the other compiler, optimised. Write the digest anew after an
// intended change:
//   battle_trusted_tests_determinism --gtest_also_run_disabled_tests --gtest_filter='*RecordTrustedWorldBattle'

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/common/tick/ILogWriter.h"
#include "testing/RecordedDigest.h"
#include "testing/battle/MemoryLogWriter.h"
#include "testing/trusted/EndToEndBattle.h"

namespace {

using Testing::Trusted::EndToEndBattle;

struct Recording {
  std::vector<std::vector<std::string>> Messages;
  std::vector<uint8_t> Replay;
};

Recording RunOnce(int32_t seed, bool realUnits = false, bool inertial = false) {
  Recording run;
  Testing::Battle::MemoryLogWriter log(true, "determinism");
  EndToEndBattle::WriteHead(log, seed);
  EndToEndBattle::Options options;
  options.seed = seed;
  options.record = &log;
  options.realUnits = realUnits;
  options.inertial = inertial;
  EndToEndBattle battle(options);
  battle.Run();
  for (size_t tick = 0; tick < size_t(EndToEndBattle::TICKS); ++tick) run.Messages.push_back(battle.TickMessages(tick));
  run.Replay = log.Content;
  return run;
}

std::filesystem::path DigestPath() {
  return std::filesystem::path(CLIENT_SOURCE_DIR) / "battle" / "trusted" / "tests" / "data" / "trusted_world_battle.txt";
}

// The messages of every tick, one line each, then the replay bytes in hex.
std::vector<std::string> Lines(const Recording& run) {
  std::vector<std::string> lines;
  for (const std::vector<std::string>& tick : run.Messages) {
    std::string line;
    for (const std::string& message : tick) {
      line += message;
      line += '|';
    }
    lines.push_back(std::move(line));
  }
  static const char* const HEX = "0123456789ABCDEF";
  std::string bytes;
  bytes.reserve(run.Replay.size() * 2);
  for (const uint8_t b : run.Replay) {
    bytes += HEX[b >> 4];
    bytes += HEX[b & 15];
  }
  lines.push_back(std::move(bytes));
  return lines;
}

// Seed 99 with the test units, then with the real inertial heroes.
std::vector<std::string> RecordedLines() {
  std::vector<std::string> lines = Lines(RunOnce(99));
  for (std::string& line : Lines(RunOnce(99, true, true))) lines.push_back(std::move(line));
  return lines;
}

TEST(TrustedWorldDeterminism, DISABLED_RecordTrustedWorldBattle) {
  ASSERT_TRUE(Testing::WriteRecordedDigest(
      DigestPath(), "FNV-1a of the end-to-end battle's messages and replay bytes (seed 99, test units then inertial heroes)",
      Testing::LinesDigest(RecordedLines())));
}

TEST(TrustedWorldDeterminism, TheBattleReplaysItsRecordedDigest) {
  const std::string recorded = Testing::ReadRecordedDigest(DigestPath());
  ASSERT_FALSE(recorded.empty()) << DigestPath();
  EXPECT_EQ(Testing::LinesDigest(RecordedLines()), recorded);
}

TEST(TrustedWorldDeterminism, TwoRunsGiveTheSameMessagesAndReplayBytes) {
  const Recording first = RunOnce(99);
  const Recording second = RunOnce(99);
  ASSERT_EQ(first.Messages.size(), second.Messages.size());
  for (size_t tick = 0; tick < first.Messages.size(); ++tick) {
    ASSERT_EQ(first.Messages[tick], second.Messages[tick]) << "tick " << tick;
  }
  EXPECT_EQ(first.Replay, second.Replay);
  EXPECT_GT(first.Replay.size(), size_t(10000));
  // Another seed walks the creeps elsewhere.
  EXPECT_NE(RunOnce(100).Replay, first.Replay);
}

// The world's own units, the heroes running and jumping through the
// inertial solver on a level, fighting, dying and coming back.
TEST(TrustedWorldDeterminism, RealInertialUnitsGiveTheSameMessagesAndReplayBytes) {
  const Recording first = RunOnce(99, true, true);
  const Recording second = RunOnce(99, true, true);
  ASSERT_EQ(first.Messages.size(), second.Messages.size());
  for (size_t tick = 0; tick < first.Messages.size(); ++tick) {
    ASSERT_EQ(first.Messages[tick], second.Messages[tick]) << "tick " << tick;
  }
  EXPECT_EQ(first.Replay, second.Replay);
  EXPECT_NE(RunOnce(99, true, false).Replay, first.Replay) << "the inertial heroes move otherwise";
}

}  // namespace

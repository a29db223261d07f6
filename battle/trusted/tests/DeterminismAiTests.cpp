// The battle of bots (AiBattle.h) replays bit for bit: two runs from the same
// data and seed give the same per-tick lines (every bot's queued commands,
// every unit's health and position as float bits), the same update messages
// and the same replay bytes; the digest of the lines is kept in
// tests/data/ai_battle.txt. This file also runs in the determinism stage,
// under the other compiler, optimised. Write the digest anew after an
// intended change:
//   battle_trusted_tests_determinism --gtest_also_run_disabled_tests --gtest_filter='*RecordAiBattle'

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/trusted/AiBattle.h"

namespace {

using namespace Testing::Trusted::AiBattle;

std::filesystem::path DigestPath() {
  return std::filesystem::path(CLIENT_SOURCE_DIR) / "battle" / "trusted" / "tests" / "data" / "ai_battle.txt";
}

struct Recording {
  std::vector<std::string> lines;
  std::vector<std::vector<std::vector<uint8_t>>> messages;
  std::vector<uint8_t> replay;
};

Recording RunOnce(int32_t seed) {
  MemoryLog log;
  Testing::Trusted::EndToEndBattle::WriteHead(log, seed);
  Recording run;
  {
    Battle battle(WriteFiles(), seed, &log);
    battle.Play();
    run.lines = battle.Lines;
    run.messages = battle.Messages;
  }
  run.replay = log.Content;
  return run;
}

// FNV-1a over the lines, each ended by a newline.
std::string Digest(const std::vector<std::string>& lines) {
  uint64_t hash = 1469598103934665603ull;
  for (const std::string& text : lines) {
    for (const char c : text + "\n") {
      hash ^= uint8_t(c);
      hash *= 1099511628211ull;
    }
  }
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(hash));
  return buffer;
}

TEST(AiDeterminism, DISABLED_RecordAiBattle) {
  std::ofstream out(DigestPath());
  out << "# FNV-1a of the per-tick lines of the battle of bots (seed 42)\n" << Digest(RunOnce(42).lines) << "\n";
  ASSERT_TRUE(out.good());
}

TEST(AiDeterminism, TheBattleOfBotsReplaysItsRecordedDigest) {
  const Recording first = RunOnce(42);
  const Recording second = RunOnce(42);
  ASSERT_GT(first.lines.size(), size_t(100));
  ASSERT_EQ(first.lines.size(), second.lines.size());
  for (size_t tick = 0; tick < first.lines.size(); ++tick) {
    ASSERT_EQ(first.lines[tick], second.lines[tick]) << "tick " << tick;
    ASSERT_EQ(first.messages[tick], second.messages[tick]) << "tick " << tick;
  }
  EXPECT_EQ(first.replay, second.replay);
  EXPECT_GT(first.replay.size(), size_t(1000));
  std::ifstream in(DigestPath());
  ASSERT_TRUE(in.good()) << DigestPath();
  std::string text;
  std::string recorded;
  while (std::getline(in, text)) {
    if (!text.empty() && text[0] != '#') recorded = text;
  }
  EXPECT_EQ(Digest(first.lines), recorded);
}

}  // namespace

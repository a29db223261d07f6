// The dispatch battle (DispatchBattle.h) replays bit for bit: twice from the
// same data and seed, every tick's dispatch positions and dispatch entity
// positions as float bits and the hits in their order are one line each,
// and the digest of the lines is kept in tests/data/dispatches_battle.txt.
// This file also runs in the determinism stage, under the other compiler,
// optimised. Write the digest anew after an intended change:
//   battle_trusted_tests_determinism --gtest_also_run_disabled_tests --gtest_filter='*RecordDispatchesBattle'

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "battle/trusted/tests/DispatchBattle.h"

namespace {

using namespace DispatchBattle;

std::filesystem::path DigestPath() {
  return std::filesystem::path(CLIENT_SOURCE_DIR) / "battle" / "trusted" / "tests" / "data" / "dispatches_battle.txt";
}

std::vector<std::string> Lines(int32_t seed) {
  Testing::Trusted::AlgorithmData data;
  const Ids ids = Write(data);
  std::vector<std::string> lines;
  Battle battle(data.File().Bytes(), ids, seed);
  battle.Play();
  for (const Tick& t : battle.Ticks) lines.push_back(Line(t));
  return lines;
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

TEST(DispatchesDeterminism, DISABLED_RecordDispatchesBattle) {
  std::ofstream out(DigestPath());
  out << "# FNV-1a of the per-tick lines of the dispatch battle (seed 42)\n" << Digest(Lines(42)) << "\n";
  ASSERT_TRUE(out.good());
}

TEST(DispatchesDeterminism, TheBattleReplaysItsRecordedDigest) {
  const std::vector<std::string> first = Lines(42);
  ASSERT_EQ(first.size(), size_t(kTicks));
  EXPECT_EQ(Lines(42), first);
  std::ifstream in(DigestPath());
  ASSERT_TRUE(in.good()) << DigestPath();
  std::string text;
  std::string recorded;
  while (std::getline(in, text)) {
    if (!text.empty() && text[0] != '#') recorded = text;
  }
  EXPECT_EQ(Digest(first), recorded);
}

}  // namespace

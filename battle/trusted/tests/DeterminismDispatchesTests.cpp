// The dispatch battle (DispatchBattle.h) replays bit for bit: twice from the
// same data and seed, every tick's dispatch positions and dispatch entity
// positions as float bits and the hits in their order are one line each,
// and the digest of the lines is kept in tests/data/dispatches_battle.txt.
// This file also runs in the determinism stage, under the other compiler,
// optimised. Write the digest anew after an intended change:
//   battle_trusted_tests_determinism --gtest_also_run_disabled_tests --gtest_filter='*RecordDispatchesBattle'

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "battle/trusted/tests/DispatchBattle.h"
#include "testing/RecordedDigest.h"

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

TEST(DispatchesDeterminism, DISABLED_RecordDispatchesBattle) {
  ASSERT_TRUE(Testing::WriteRecordedDigest(DigestPath(), "FNV-1a of the per-tick lines of the dispatch battle (seed 42)",
                                           Testing::LinesDigest(Lines(42))));
}

TEST(DispatchesDeterminism, TheBattleReplaysItsRecordedDigest) {
  const std::vector<std::string> first = Lines(42);
  ASSERT_EQ(first.size(), size_t(TICKS));
  EXPECT_EQ(Lines(42), first);
  const std::string recorded = Testing::ReadRecordedDigest(DigestPath());
  ASSERT_FALSE(recorded.empty()) << DigestPath();
  EXPECT_EQ(Testing::LinesDigest(first), recorded);
}

}  // namespace

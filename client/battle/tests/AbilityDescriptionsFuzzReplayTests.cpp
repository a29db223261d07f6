// The ability_descriptions fuzz target's corpus and past crashes through its
// body.

#include <gtest/gtest.h>

#include "fuzz/bodies/AbilityDescriptionsFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using Testing::FilesOf;
using Testing::FuzzDir;
using Testing::ReadFile;

bool RunDescription(const uint8_t* data, size_t size) {
  return Client::Battle::Untrusted::Fuzz::RunAbilityDescription(data, size);
}

TEST(AbilityDescriptionsFuzz, CorpusReplays) {
  const auto files = FilesOf(FuzzDir() / "corpus" / "ability_descriptions");
  // An empty list must fail here, because the loop below would otherwise pass without running a
  // single input.
  ASSERT_FALSE(files.empty());
  Testing::LogCapture quiet;
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(RunDescription(bytes.data(), bytes.size())) << file;
  }
}

TEST(AbilityDescriptionsFuzz, CutAndFlippedSeedsStayClean) {
  Testing::LogCapture quiet;
  // The callback empties the capture, so the log lines of many cut and flipped variants do not
  // pile up in it.
  Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "ability_descriptions", Testing::CutAndFlip().Cut(7).Flip(0, 5),
                               RunDescription, [&] { quiet.Clear(); });
}

TEST(AbilityDescriptionsFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  // Unlike the corpus test, this one accepts an empty list: with no past crash on file the loop
  // runs nothing and the test passes.
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "ability_descriptions")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(RunDescription(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace

// The cheat_lines fuzz target's corpus and past crashes through its body.

#include <gtest/gtest.h>

#include "fuzz/bodies/CheatLinesFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using namespace Testing;

TEST(CheatLinesFuzz, CorpusReplays) {
  const auto files = FilesOf(FuzzDir() / "corpus" / "cheat_lines");
  // An empty corpus fails here; otherwise the loop would have no turns and the test would pass
  // without running the body.
  ASSERT_FALSE(files.empty());
  Testing::LogCapture quiet;
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Shared::Battle::Trusted::Fuzz::RunCheatLines(bytes.data(), bytes.size())) << file;
  }
}

TEST(CheatLinesFuzz, CutAndFlippedSeedsStayClean) {
  Testing::LogCapture quiet;
  const auto body = [](const uint8_t* data, size_t size) {
    return Shared::Battle::Trusted::Fuzz::RunCheatLines(data, size);
  };
  // The log capture lives through the whole call, so the callback empties it of the lines gathered
  // so far.
  Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "cheat_lines", Testing::CutAndFlip().Cut(9).Flip(0, 7), body,
                               [&] { quiet.Clear(); });
}

TEST(CheatLinesFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  // Unlike the corpus, this folder may be empty: the test then passes with nothing replayed.
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "cheat_lines")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Shared::Battle::Trusted::Fuzz::RunCheatLines(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace

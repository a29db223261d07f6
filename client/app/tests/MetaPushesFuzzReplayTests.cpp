// The meta_pushes fuzz target's seeds, corpus and past crashes through its
// body.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/bodies/MetaPushesFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using Testing::FilesOf;
using Testing::FuzzDir;
using Testing::ReadFile;
namespace Fuzz = Client::Fuzz;

TEST(MetaPushesFuzz, DISABLED_WriteSeedCorpus) {
  Testing::WriteSeeds(FuzzDir() / "corpus" / "meta_pushes", Fuzz::MetaPushesSeeds());
}

// What each seed leaves: the sample items applied once (in one part or in
// three), only the batch the empty final part ends, the four items of the
// other database's kinds whose descriptions the sample happens to have, and
// the sample after a player data notification.
TEST(MetaPushesFuzz, SeedsApplyWhatTheyCarry) {
  Testing::LogCapture quiet;
  struct Expected {
    int32_t Items;
    int32_t Batches;
  };
  const std::vector<Expected> expected = {{13, 1}, {13, 1}, {1, 1}, {4, 1}, {13, 1}};
  const auto seeds = Fuzz::MetaPushesSeeds();
  ASSERT_EQ(seeds.size(), expected.size());
  for (size_t i = 0; i < seeds.size(); ++i) {
    Fuzz::MetaPushesOutcome outcome;
    EXPECT_TRUE(Fuzz::RunMetaPushes(seeds[i].data(), seeds[i].size(), &outcome)) << i;
    EXPECT_EQ(outcome.Stop, "") << i;
    EXPECT_EQ(outcome.Items, expected[i].Items) << i;
    EXPECT_EQ(outcome.Batches, expected[i].Batches) << i;
  }
  EXPECT_TRUE(Fuzz::RunMetaPushes(nullptr, 0));
}

TEST(MetaPushesFuzz, CorpusCutAndFlippedStaysClean) {
  Testing::LogCapture quiet;
  const auto body = [](const uint8_t* data, size_t size) { return Fuzz::RunMetaPushes(data, size); };
  EXPECT_GT(Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "meta_pushes", Testing::CutAndFlip().InParts(24), body,
                                         [&] { quiet.Clear(); }),
            0u);
}

TEST(MetaPushesFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "meta_pushes")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Fuzz::RunMetaPushes(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace

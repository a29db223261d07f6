// The status_set fuzz target's seeds, corpus and past crashes through its
// body.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/bodies/StatusSetFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using namespace Testing;
namespace Fuzz = Shared::Battle::Trusted::Fuzz;

TEST(StatusSetFuzz, DISABLED_WriteSeedCorpus) {
  const auto dir = FuzzDir() / "corpus" / "status_set";
  Testing::WriteSeeds(dir, Fuzz::StatusSetSeeds());
}

// The announcements alone build nothing; the owner's two adds build two
// decoys; the whole run (stack changes, a signal, a cancel, a removal)
// keeps to them.
TEST(StatusSetFuzz, SeedsBuildTheirDecoysAndPassTheBody) {
  Testing::LogCapture quiet;
  const std::vector<int32_t> built = {0, 2, 2};
  const auto seeds = Fuzz::StatusSetSeeds();
  ASSERT_EQ(seeds.size(), built.size());
  for (size_t i = 0; i < seeds.size(); ++i) {
    int32_t decoys = -1;
    EXPECT_TRUE(Fuzz::RunStatusSet(seeds[i].data(), seeds[i].size(), &decoys)) << i;
    EXPECT_EQ(decoys, built[i]) << i;
  }
  EXPECT_TRUE(Fuzz::RunStatusSet(nullptr, 0));
}

TEST(StatusSetFuzz, CorpusCutAndFlippedStaysClean) {
  Testing::LogCapture quiet;
  const auto body = [](const uint8_t* data, size_t size) { return Fuzz::RunStatusSet(data, size); };
  EXPECT_GT(Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "status_set", Testing::CutAndFlip().InParts(16), body,
                                         [&] { quiet.Clear(); }),
            0u);
}

TEST(StatusSetFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "status_set")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Fuzz::RunStatusSet(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace

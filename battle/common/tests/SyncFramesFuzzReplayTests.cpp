/*
 * Puts the sync-frame fuzz body under ordinary tests: the built-in seeds must apply with exact
 * counts, damaged copies of them must merely return, and stored inputs are replayed from disk. A
 * disabled test writes those same seeds into the corpus folder that the replay reads, and the
 * replay passes only if that folder yields at least one input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "fuzz/bodies/SyncFramesFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using Shared::Battle::Common::Fuzz::ApplySyncFrames;
using Shared::Battle::Common::Fuzz::SyncFramesSeeds;
using Testing::FuzzDir;

int ApplyAll(const uint8_t* data, size_t size) { return ApplySyncFrames(data, size); }

TEST(SyncFramesFuzz, SeedsApply) {
  Testing::LogCapture log;
  const auto seeds = SyncFramesSeeds();
  ASSERT_EQ(seeds.size(), 2u);
  // Two announcement frames; then those and eight frames of calls.
  EXPECT_EQ(ApplySyncFrames(seeds[0].data(), seeds[0].size()), 2);
  EXPECT_EQ(ApplySyncFrames(seeds[1].data(), seeds[1].size()), 10);
  for (const auto& line : log.Lines()) EXPECT_NE(line.Severity, "ERROR") << line.Text;
}

TEST(SyncFramesFuzz, CutAndFlippedSeedsNeverCrash) {
  Testing::LogCapture log;
  for (const auto& seed : SyncFramesSeeds()) {
    Testing::CutAndFlipped(seed, Testing::CutAndFlip().Cut(5, false).Flip(0, 2).Xor({0x01, 0x80, 0xFF}),
                           [](const uint8_t* data, size_t size) { ApplySyncFrames(data, size); });
  }
}

TEST(SyncFramesFuzz, CorpusAndRegressionsReplay) {
  Testing::LogCapture log;
  auto entry = [](const uint8_t* data, size_t size) {
    ApplyAll(data, size);
    return true;
  };
  EXPECT_GT(Testing::ReplayFolder(FuzzDir() / "corpus" / "sync_frames", entry), 0u);
  // The count is not checked here, so an empty regressions folder passes, unlike the corpus above.
  Testing::ReplayFolder(FuzzDir() / "regressions" / "sync_frames", entry);
}

// gtest skips names starting with DISABLED_ unless told otherwise; a run replaces seed0 and seed1
// in the source corpus.
TEST(SyncFramesFuzz, DISABLED_WriteSeedCorpus) {
  const auto dir = FuzzDir() / "corpus" / "sync_frames";
  std::filesystem::create_directories(dir);
  const auto seeds = SyncFramesSeeds();
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream out(dir / ("seed" + std::to_string(i)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
  }
}

}  // namespace

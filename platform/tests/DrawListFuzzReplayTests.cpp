/*
 * Runs the draw list fuzz body over the built-in seeds, over damaged copies of them, and over the
 * stored corpus and past regressions. Only the intact seeds have their results compared; elsewhere
 * the result is dropped, and an input passes when the body returns normally.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fuzz/bodies/DrawListFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

using Testing::ContentsOf;
using Testing::FuzzDir;

}  // namespace

TEST(DrawListFuzzTests, SeedsMakeTheirCommands) {
  const auto seeds = Platform::Render::Fuzz::SeedInputs();
  ASSERT_EQ(seeds.size(), 3u);
  // The counts tie the seeds to the byte format. If decoding changed, they could turn into other
  // commands unnoticed.
  EXPECT_EQ(Platform::Render::Fuzz::DrawBytes(seeds[0].data(), seeds[0].size()), 7u);
  EXPECT_EQ(Platform::Render::Fuzz::DrawBytes(seeds[1].data(), seeds[1].size()), 5u);
  EXPECT_EQ(Platform::Render::Fuzz::DrawBytes(seeds[2].data(), seeds[2].size()), 4u);
}

// Every seed cut short and with bytes flipped: the tessellator keeps its contract.
TEST(DrawListFuzzTests, CorruptedSeedsNeverBreakTheContract) {
  for (const auto& seed : Platform::Render::Fuzz::SeedInputs()) {
    Testing::CutAndFlipped(seed, Testing::CutAndFlip().Cut(3).Flip(0, 1, 200).Xor({0x01, 0x80, 0xFF}),
                           [](const uint8_t* data, size_t size) { Platform::Render::Fuzz::DrawBytes(data, size); });
  }
}

TEST(DrawListFuzzTests, CorpusAndRegressionsReplay) {
  const auto corpus = ContentsOf(FuzzDir() / "corpus" / "draw_list");
  // A missing or misplaced corpus must fail here and not pass with nothing replayed. The
  // regressions may be empty.
  ASSERT_FALSE(corpus.empty());
  for (const auto& input : corpus) Platform::Render::Fuzz::DrawBytes(input.data(), input.size());
  for (const auto& input : ContentsOf(FuzzDir() / "regressions" / "draw_list"))
    Platform::Render::Fuzz::DrawBytes(input.data(), input.size());
}

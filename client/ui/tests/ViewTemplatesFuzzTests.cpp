/*
 * Replays seeds, altered copies of them and stored inputs through the view template reader, where
 * most calls only have to return.
 */
#include <gtest/gtest.h>

#include "fuzz/bodies/ViewTemplatesFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace Fuzz = Client::Battle::View::Fuzz;

// The DISABLED_ prefix keeps this out of normal runs; run on request, it writes the seeds into the
// corpus folder the next test reads.
TEST(ViewTemplatesFuzz, DISABLED_WriteSeedCorpus) {
  Testing::WriteSeeds(Testing::FuzzDir() / "corpus" / "view_templates", Fuzz::SeedInputs());
}

TEST(ViewTemplatesFuzz, SeedsBuildEveryKindAndDamagedCopiesAndTheCorpusReplay) {
  Testing::LogCapture quiet;
  const auto seeds = Fuzz::SeedInputs();
  // Ties the first seed to a result of 5, so the order of the seeds matters.
  EXPECT_EQ(Fuzz::ReadViewTemplateBytes(seeds[0].data(), seeds[0].size()), 5u);
  for (const auto& seed : seeds) {
    Testing::CutAndFlipped(seed, Testing::CutAndFlip().Cut(7).Flip(0, 1, 120).Xor({0x01, 0x80, 0xFF}),
                           [](const uint8_t* data, size_t size) { Fuzz::ReadViewTemplateBytes(data, size); });
  }
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "view_templates");
  // An empty corpus would let the loop below pass without reading anything; the regressions folder
  // may be empty.
  ASSERT_FALSE(corpus.empty());
  for (const auto& input : corpus) Fuzz::ReadViewTemplateBytes(input.data(), input.size());
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "view_templates"))
    Fuzz::ReadViewTemplateBytes(input.data(), input.size());
}

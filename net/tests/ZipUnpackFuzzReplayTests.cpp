/*
 * Runs the zip unpack fuzz body over built-in seeds, damaged copies of them and inputs stored on
 * disk. Only the first test checks the returned value; the other two discard it, so there a bad
 * input shows up only when the body itself aborts or throws.
 */
#include <gtest/gtest.h>

#include <memory>

#include <vector>

#include "fuzz/bodies/ZipUnpackFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

using Testing::ContentsOf;
using Testing::FuzzDir;

}  // namespace

TEST(ZipUnpackFuzzTests, SeedsUnpack) {
  const auto seeds = Transport::Fuzz::SeedInputs();
  // Must stop the test on a mismatch, since the lines below index up to seeds[3].
  ASSERT_EQ(seeds.size(), 4u);
  EXPECT_EQ(Transport::Fuzz::UnpackInput(seeds[0].data(), seeds[0].size()), 1u);
  EXPECT_EQ(Transport::Fuzz::UnpackInput(seeds[2].data(), seeds[2].size()), 1u);
  EXPECT_EQ(Transport::Fuzz::UnpackInput(seeds[3].data(), seeds[3].size()), 1u);
}

// Every seed cut short and with bytes flipped: the body inflates or reports
// the layer's error, never anything else.
TEST(ZipUnpackFuzzTests, CorruptedSeedsNeverCrash) {
  for (const auto& seed : Transport::Fuzz::SeedInputs()) {
    // The last cut equals the size, so each seed also runs whole.
    for (size_t cut = 0; cut <= seed.size(); ++cut) Transport::Fuzz::UnpackInput(seed.data(), cut);
    // Byte 0 is never flipped.
    for (size_t i = 1; i < seed.size(); ++i) {
      for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        auto bytes = seed;
        bytes[i] ^= flip;
        Transport::Fuzz::UnpackInput(bytes.data(), bytes.size());
      }
    }
  }
}

TEST(ZipUnpackFuzzTests, CorpusAndRegressionsReplay) {
  const auto corpus = ContentsOf(FuzzDir() / "corpus" / "zip_unpack");
  // An empty corpus fails the test, while an empty regressions list passes.
  ASSERT_FALSE(corpus.empty());
  for (const auto& input : corpus) Transport::Fuzz::UnpackInput(input.data(), input.size());
  for (const auto& input : ContentsOf(FuzzDir() / "regressions" / "zip_unpack"))
    Transport::Fuzz::UnpackInput(input.data(), input.size());
}

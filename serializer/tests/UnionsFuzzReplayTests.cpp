#include <gtest/gtest.h>

#include <vector>

#include "fuzz/bodies/UnionsFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

using Testing::FuzzDir;

TEST(UnionsFuzzTest, SeedsReadAsTheirShapes) {
  const auto seeds = Fuzz::Unions::SeedInputs();
  EXPECT_EQ(seeds.size(), size_t(Fuzz::Unions::ShapeCount + 1));
  for (size_t i = 0; i < seeds.size(); ++i) EXPECT_TRUE(Fuzz::Unions::ReadUnionShape(seeds[i].data(), seeds[i].size())) << i;
}

TEST(UnionsFuzzTest, CorruptedSeedsNeverCrash) {
  for (const auto& seed : Fuzz::Unions::SeedInputs()) {
    for (size_t cut = 0; cut < seed.size(); ++cut) {
      // A cut seed is a shorter input; only the full one reads.
      Fuzz::Unions::ReadUnionShape(seed.data(), cut);
    }
    for (size_t i = 1; i < seed.size(); ++i) {
      for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        auto bytes = seed;
        bytes[i] ^= flip;
        Fuzz::Unions::ReadUnionShape(bytes.data(), bytes.size());
      }
    }
  }
}

// The tags that name no member and lengths beyond the input fail the read.
TEST(UnionsFuzzTest, BadTagsAndShortInputsFail) {
  const std::vector<std::vector<uint8_t>> bad = {
      {0, 0x00},                          // Unknown
      {0, 0x07, 0x01},                    // past the last member
      {0, 0x01, 0x05, 0x00},              // an Int cut short
      {1, 0x18, 1, 2, 3, 4, 5, 6, 7},     // 23 bytes announced, 7 there
      {2, 0xC8, 0, 0, 0, 0, 0, 0, 0, 0},  // marker 200: ten words needed
      {4, 0x7F, 0x01, 0x05, 0, 0, 0},     // 125 unions announced, one there
  };
  for (const auto& input : bad) EXPECT_FALSE(Fuzz::Unions::ReadUnionShape(input.data(), input.size()));
}

// The committed seed corpus and every input that once crashed the target.
TEST(UnionsFuzzTest, RegressionsAndCorpusReplay) {
  EXPECT_GT(Testing::ReplayFolder(FuzzDir() / "corpus" / "unions", Fuzz::Unions::ReadUnionShape), 0u);
  Testing::ReplayFolder(FuzzDir() / "regressions" / "unions", Fuzz::Unions::ReadUnionShape);
}

}  // namespace

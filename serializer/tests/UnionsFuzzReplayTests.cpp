#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/bodies/UnionsFuzz.h"

namespace {

std::filesystem::path FuzzDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz";
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replays every file of the folder; returns how many there were.
size_t ReplayFolder(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) return 0;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const auto bytes = ReadFile(entry.path());
    SCOPED_TRACE(entry.path().string());
    Fuzz::Unions::ReadUnionShape(bytes.data(), bytes.size());
    ++files;
  }
  return files;
}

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
  EXPECT_GT(ReplayFolder(FuzzDir() / "corpus" / "unions"), 0u);
  ReplayFolder(FuzzDir() / "regressions" / "unions");
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/bodies/ZipUnpackFuzz.h"

namespace {

std::filesystem::path FuzzDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz";
}

std::vector<std::vector<uint8_t>> FilesOf(const std::filesystem::path& folder) {
  std::vector<std::vector<uint8_t>> out;
  if (!std::filesystem::exists(folder)) return out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

}  // namespace

TEST(ZipUnpackFuzzTests, SeedsUnpack) {
  const auto seeds = Transport::Fuzz::SeedInputs();
  ASSERT_EQ(seeds.size(), 4u);
  EXPECT_EQ(Transport::Fuzz::UnpackInput(seeds[0].data(), seeds[0].size()), 1u);
  EXPECT_EQ(Transport::Fuzz::UnpackInput(seeds[2].data(), seeds[2].size()), 1u);
  EXPECT_EQ(Transport::Fuzz::UnpackInput(seeds[3].data(), seeds[3].size()), 1u);
}

// Every seed cut short and with bytes flipped: the body inflates or reports
// the layer's error, never anything else.
TEST(ZipUnpackFuzzTests, CorruptedSeedsNeverCrash) {
  for (const auto& seed : Transport::Fuzz::SeedInputs()) {
    for (size_t cut = 0; cut <= seed.size(); ++cut) Transport::Fuzz::UnpackInput(seed.data(), cut);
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
  const auto corpus = FilesOf(FuzzDir() / "corpus" / "zip_unpack");
  ASSERT_FALSE(corpus.empty());
  for (const auto& input : corpus) Transport::Fuzz::UnpackInput(input.data(), input.size());
  for (const auto& input : FilesOf(FuzzDir() / "regressions" / "zip_unpack"))
    Transport::Fuzz::UnpackInput(input.data(), input.size());
}

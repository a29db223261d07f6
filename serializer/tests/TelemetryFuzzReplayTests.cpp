#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/bodies/TelemetryFuzz.h"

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

TEST(TelemetryFuzzTests, SeedsReadAsTheirRecords) {
  const auto seeds = Telemetry::Fuzz::SeedInputs();
  ASSERT_EQ(seeds.size(), 16u);
  for (size_t i = 0; i < seeds.size(); ++i)
    EXPECT_TRUE(Telemetry::Fuzz::DeSerializeInput(seeds[i].data(), seeds[i].size())) << i;
}

// Every seed cut short and with single bytes flipped, in both forms: the
// body reads or refuses, and what it reads writes back the same.
TEST(TelemetryFuzzTests, CorruptedSeedsNeverCrash) {
  for (const auto& seed : Telemetry::Fuzz::SeedInputs()) {
    for (size_t cut = 0; cut <= seed.size(); ++cut) Telemetry::Fuzz::DeSerializeInput(seed.data(), cut);
    for (size_t i = 1; i < seed.size(); ++i) {
      for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        auto bytes = seed;
        bytes[i] ^= flip;
        Telemetry::Fuzz::DeSerializeInput(bytes.data(), bytes.size());
      }
    }
  }
}

// The committed corpus holds every seed (the raw forms: compressed bytes may
// differ between zlib releases), and it and every input that once crashed
// the target replay cleanly.
TEST(TelemetryFuzzTests, CorpusAndRegressionsReplay) {
  const auto corpus = FilesOf(FuzzDir() / "corpus" / "telemetry");
  ASSERT_FALSE(corpus.empty());
  for (const auto& seed : Telemetry::Fuzz::SeedInputs()) {
    if (seed[0] & 0x80) continue;
    EXPECT_NE(std::find(corpus.begin(), corpus.end(), seed), corpus.end());
  }
  for (const auto& input : corpus) Telemetry::Fuzz::DeSerializeInput(input.data(), input.size());
  for (const auto& input : FilesOf(FuzzDir() / "regressions" / "telemetry"))
    Telemetry::Fuzz::DeSerializeInput(input.data(), input.size());
}

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "serializer/tools/ReaderFuzzEntry.h"

namespace {

std::filesystem::path FuzzDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz";
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ReplayFolder(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) return;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const auto bytes = ReadFile(entry.path());
    SCOPED_TRACE(entry.path().string());
    Serializer::Fuzz::ReadShape(bytes.data(), bytes.size());
  }
}

}  // namespace

TEST(ReaderFuzzEntryTest, SeedsReadAsTheirShapes) {
  const auto seeds = Serializer::Fuzz::SeedInputs();
  EXPECT_EQ(seeds.size(), size_t(2 * Serializer::Fuzz::ShapeCount - 2 + 2));
  for (size_t i = 0; i < seeds.size(); ++i) EXPECT_TRUE(Serializer::Fuzz::ReadShape(seeds[i].data(), seeds[i].size())) << i;
}

TEST(ReaderFuzzEntryTest, CorruptedSeedsNeverCrash) {
  for (const auto& seed : Serializer::Fuzz::SeedInputs()) {
    for (size_t cut = 0; cut <= seed.size(); ++cut) Serializer::Fuzz::ReadShape(seed.data(), cut);
    for (size_t i = 1; i < seed.size(); ++i) {
      for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        auto bytes = seed;
        bytes[i] ^= flip;
        Serializer::Fuzz::ReadShape(bytes.data(), bytes.size());
      }
    }
  }
}

// Every input that once crashed the fuzz target, and the seed corpus.
TEST(ReaderFuzzEntryTest, RegressionsAndCorpusReplay) {
  ReplayFolder(FuzzDir() / "regressions" / "reader");
  ReplayFolder(FuzzDir() / "corpus" / "reader");
}

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/bodies/ProfilerFuzz.h"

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

TEST(ProfilerFuzzTests, SeedsReadAndRoundTrip) {
  for (const auto& seed : RemoteProfiler::Fuzz::SeedInputs()) {
    EXPECT_TRUE(RemoteProfiler::Fuzz::ReadBody(seed.data(), seed.size()));
    EXPECT_TRUE(RemoteProfiler::Fuzz::LastRead());
  }
}

// Every seed cut short and with bytes flipped: read or refused, never more.
TEST(ProfilerFuzzTests, CorruptedSeedsNeverCrash) {
  for (const auto& seed : RemoteProfiler::Fuzz::SeedInputs()) {
    for (size_t cut = 0; cut < seed.size(); ++cut) {
      EXPECT_TRUE(RemoteProfiler::Fuzz::ReadBody(seed.data(), cut));
      EXPECT_FALSE(RemoteProfiler::Fuzz::LastRead()) << "a cut body reads: " << cut;
    }
    for (size_t i = 0; i < seed.size(); ++i) {
      for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        auto bytes = seed;
        bytes[i] ^= flip;
        EXPECT_TRUE(RemoteProfiler::Fuzz::ReadBody(bytes.data(), bytes.size()));
      }
    }
  }
}

// Writes the seed corpus of the fuzz target.
TEST(ProfilerFuzzTests, DISABLED_WriteSeedCorpus) {
  const auto dir = FuzzDir() / "corpus" / "profiler";
  std::filesystem::create_directories(dir);
  int n = 0;
  for (const auto& seed : RemoteProfiler::Fuzz::SeedInputs()) {
    std::ofstream out(dir / ("seed" + std::to_string(n++)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
  }
}

// The committed corpus holds every seed, and it and every input that once
// crashed the target replay cleanly.
TEST(ProfilerFuzzTests, CorpusAndRegressionsReplay) {
  const auto corpus = FilesOf(FuzzDir() / "corpus" / "profiler");
  ASSERT_FALSE(corpus.empty()) << "no corpus in " << (FuzzDir() / "corpus" / "profiler");
  for (const auto& seed : RemoteProfiler::Fuzz::SeedInputs())
    EXPECT_NE(std::find(corpus.begin(), corpus.end(), seed), corpus.end());
  for (const auto& input : corpus) EXPECT_TRUE(RemoteProfiler::Fuzz::ReadBody(input.data(), input.size()));
  for (const auto& input : FilesOf(FuzzDir() / "regressions" / "profiler"))
    EXPECT_TRUE(RemoteProfiler::Fuzz::ReadBody(input.data(), input.size()));
}

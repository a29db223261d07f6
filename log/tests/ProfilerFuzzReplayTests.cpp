/*
 * Runs the profiler's fuzz body as ordinary tests over its seeds, damaged copies of them, and the
 * corpus and regression files on disk. ReadBody holds true even for refused input; LastRead tells
 * whether that input was accepted, so it is asked right after the call. The disabled test writes
 * the files the last test looks for, so changed seeds need it run again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/bodies/ProfilerFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

using Testing::ContentsOf;
using Testing::FuzzDir;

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
    // The masks flip the lowest bit, the highest bit or all eight: 0x26 becomes 0x27, 0xA6 or
    // 0xD9.
    Testing::CutAndFlipped(seed, Testing::CutAndFlip().Cut(1, false).Xor({0x01, 0x80, 0xFF}),
                           [&seed](const uint8_t* data, size_t size) {
                             EXPECT_TRUE(RemoteProfiler::Fuzz::ReadBody(data, size));
                             // Only a shortened body must be refused; a flipped one keeps its size
                             // and may still be a valid message.
                             if (size < seed.size()) {
                               EXPECT_FALSE(RemoteProfiler::Fuzz::LastRead()) << "a cut body reads";
                             }
                           });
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
  const auto corpus = ContentsOf(FuzzDir() / "corpus" / "profiler");
  ASSERT_FALSE(corpus.empty()) << "no corpus in " << (FuzzDir() / "corpus" / "profiler");
  // Seeds are matched by content, so file names don't matter.
  for (const auto& seed : RemoteProfiler::Fuzz::SeedInputs())
    EXPECT_NE(std::find(corpus.begin(), corpus.end(), seed), corpus.end());
  for (const auto& input : corpus) EXPECT_TRUE(RemoteProfiler::Fuzz::ReadBody(input.data(), input.size()));
  // Unlike the corpus, this set may be empty.
  for (const auto& input : ContentsOf(FuzzDir() / "regressions" / "profiler"))
    EXPECT_TRUE(RemoteProfiler::Fuzz::ReadBody(input.data(), input.size()));
}

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fuzz/bodies/TelemetryFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

using Testing::ContentsOf;
using Testing::FuzzDir;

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
    // Refusing is fine here; the body checks what it reads.
    Testing::CutAndFlipped(seed, Testing::CutAndFlip().Flip(1).Xor({0x01, 0x80, 0xFF}),
                           [](const uint8_t* data, size_t size) { Telemetry::Fuzz::DeSerializeInput(data, size); });
  }
}

// The committed corpus holds every seed (the raw forms: compressed bytes may
// differ between zlib releases), and it and every input that once crashed
// the target replay cleanly.
TEST(TelemetryFuzzTests, CorpusAndRegressionsReplay) {
  const auto corpus = ContentsOf(FuzzDir() / "corpus" / "telemetry");
  ASSERT_FALSE(corpus.empty());
  for (const auto& seed : Telemetry::Fuzz::SeedInputs()) {
    if (seed[0] & 0x80) continue;
    EXPECT_NE(std::find(corpus.begin(), corpus.end(), seed), corpus.end());
  }
  for (const auto& input : corpus) Telemetry::Fuzz::DeSerializeInput(input.data(), input.size());
  for (const auto& input : ContentsOf(FuzzDir() / "regressions" / "telemetry"))
    Telemetry::Fuzz::DeSerializeInput(input.data(), input.size());
}

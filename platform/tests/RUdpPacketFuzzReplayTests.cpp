#include <gtest/gtest.h>

#include <vector>

#include "fuzz/bodies/RUdpPacketFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

using Testing::ContentsOf;
using Testing::FuzzDir;

}  // namespace

TEST(RUdpPacketFuzzTests, SeedsDecodeWhole) {
  const auto seeds = Platform::RUdp::Fuzz::SeedInputs();
  ASSERT_EQ(seeds.size(), 4u);
  EXPECT_EQ(Platform::RUdp::Fuzz::FeedDatagrams(seeds[0].data(), seeds[0].size()), 7u);
  EXPECT_EQ(Platform::RUdp::Fuzz::FeedDatagrams(seeds[1].data(), seeds[1].size()), 6u);
  EXPECT_EQ(Platform::RUdp::Fuzz::FeedDatagrams(seeds[2].data(), seeds[2].size()), 3u);
  EXPECT_EQ(Platform::RUdp::Fuzz::FeedDatagrams(seeds[3].data(), seeds[3].size()), 4u);
}

// Every seed cut short and with bytes flipped: the manager never crashes.
TEST(RUdpPacketFuzzTests, CorruptedSeedsNeverCrash) {
  for (const auto& seed : Platform::RUdp::Fuzz::SeedInputs()) {
    for (size_t cut = 0; cut <= seed.size(); cut += 3) Platform::RUdp::Fuzz::FeedDatagrams(seed.data(), cut);
    for (size_t i = 0; i < seed.size() && i < 200; ++i) {
      for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        auto bytes = seed;
        bytes[i] ^= flip;
        Platform::RUdp::Fuzz::FeedDatagrams(bytes.data(), bytes.size());
      }
    }
  }
}

TEST(RUdpPacketFuzzTests, CorpusAndRegressionsReplay) {
  const auto corpus = ContentsOf(FuzzDir() / "corpus" / "rudp_packet");
  ASSERT_FALSE(corpus.empty());
  for (const auto& input : corpus) Platform::RUdp::Fuzz::FeedDatagrams(input.data(), input.size());
  for (const auto& input : ContentsOf(FuzzDir() / "regressions" / "rudp_packet"))
    Platform::RUdp::Fuzz::FeedDatagrams(input.data(), input.size());
}

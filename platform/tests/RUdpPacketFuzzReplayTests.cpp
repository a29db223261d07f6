/*
 * Runs datagram inputs through the fuzz body as ordinary unit tests. The built-in seeds must give
 * exact counts, which shows they still get through decoding; damaged copies of them and the files
 * on disk are fed with the result ignored, so those tests pass as long as the calls return.
 */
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
    Testing::CutAndFlipped(seed, Testing::CutAndFlip().Cut(3).Flip(0, 1, 200).Xor({0x01, 0x80, 0xFF}),
                           [](const uint8_t* data, size_t size) { Platform::RUdp::Fuzz::FeedDatagrams(data, size); });
  }
}

TEST(RUdpPacketFuzzTests, CorpusAndRegressionsReplay) {
  const auto corpus = ContentsOf(FuzzDir() / "corpus" / "rudp_packet");
  // Fails when no corpus file is found, so a wrong path cannot pass by replaying nothing. The
  // regressions loop below has no such check and accepts an empty directory.
  ASSERT_FALSE(corpus.empty());
  for (const auto& input : corpus) Platform::RUdp::Fuzz::FeedDatagrams(input.data(), input.size());
  for (const auto& input : ContentsOf(FuzzDir() / "regressions" / "rudp_packet"))
    Platform::RUdp::Fuzz::FeedDatagrams(input.data(), input.size());
}

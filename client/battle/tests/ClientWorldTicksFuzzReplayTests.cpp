// The client world ticks fuzz body: its seeds do what they were made for,
// and the committed corpus, past crashes and damaged seeds replay without a
// crash, a leak or a message released twice.

#include <gtest/gtest.h>

#include <vector>

#include "fuzz/bodies/ClientWorldTicksFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using Client::Battle::Untrusted::Fuzz::ClientWorldTickSeeds;
using Client::Battle::Untrusted::Fuzz::FeedTrustedTicks;

TEST(ClientWorldTicksFuzz, SeedsBuildUpdateAndRemoveUnits) {
  Testing::LogCapture log;
  const auto seeds = ClientWorldTickSeeds();
  ASSERT_EQ(seeds.size(), 5u);
  const auto greeting = FeedTrustedTicks(seeds[0].data(), seeds[0].size());
  EXPECT_EQ(greeting.Ticks, 1);
  EXPECT_EQ(greeting.UnitsAdded, 2);
  EXPECT_EQ(greeting.Errors, 0);
  EXPECT_TRUE(greeting.ReadToEnd);
  const auto updated = FeedTrustedTicks(seeds[1].data(), seeds[1].size());
  EXPECT_EQ(updated.Ticks, 2);
  EXPECT_EQ(updated.Errors, 0);
  const auto removed = FeedTrustedTicks(seeds[3].data(), seeds[3].size());
  EXPECT_EQ(removed.Ticks, 4);
  EXPECT_EQ(removed.UnitsLeft, 1);
  EXPECT_EQ(removed.Errors, 0);
  // An update of a unit the client does not have ends its tick.
  const auto stranger = FeedTrustedTicks(seeds[4].data(), seeds[4].size());
  EXPECT_EQ(stranger.Errors, 1);
}

TEST(ClientWorldTicksFuzz, DamagedSeedsCorpusAndRegressionsReplay) {
  Testing::LogCapture log;
  for (const auto& seed : ClientWorldTickSeeds()) {
    for (size_t cut = 0; cut <= seed.size(); cut += 7) (void)FeedTrustedTicks(seed.data(), cut);
    for (size_t i = 0; i < seed.size(); i += 3) {
      auto bytes = seed;
      bytes[i] ^= 0x5A;
      (void)FeedTrustedTicks(bytes.data(), bytes.size());
    }
  }
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "client_world_ticks");
  ASSERT_FALSE(corpus.empty());
  for (const auto& input : corpus) (void)FeedTrustedTicks(input.data(), input.size());
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "client_world_ticks")) {
    (void)FeedTrustedTicks(input.data(), input.size());
  }
}

TEST(ClientWorldTicksFuzz, DISABLED_WriteSeeds) {
  Testing::WriteSeeds(Testing::FuzzDir() / "corpus" / "client_world_ticks", ClientWorldTickSeeds());
}

}  // namespace

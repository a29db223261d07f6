// The relay peer's sync-stream fuzz body: its seeds do what they were made
// for, and the committed corpus, past crashes and damaged seeds replay
// without a crash.

#include <gtest/gtest.h>

#include <vector>

#include "fuzz/bodies/P2PSyncMessagesFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

using Shared::Battle::Peer::Fuzz::FeedSyncMessages;
using Shared::Battle::Peer::Fuzz::SeedInputs;

TEST(P2PProtocolSyncFuzz, SeedsReachTheBattleOrStopThePeer) {
  const auto seeds = SeedInputs();
  ASSERT_EQ(seeds.size(), 5u);
  // Four frames of two peers, each on its own stream; the peer goes on.
  const auto good = FeedSyncMessages(seeds[0].data(), seeds[0].size());
  EXPECT_EQ(good.Frames, 4u);
  EXPECT_TRUE(good.Running);
  // Bytes that are no deflate stream, a message without its role
  // byte: the handler's error stops the protocol.
  for (size_t i : {size_t(1), size_t(2)}) {
    const auto broken = FeedSyncMessages(seeds[i].data(), seeds[i].size());
    EXPECT_EQ(broken.Frames, 0u) << i;
    EXPECT_FALSE(broken.Running) << i;
  }
  // No compressed element, this peer's own role: the peer fails (and stops
  // a second later), no frame reaches the battle.
  for (size_t i : {size_t(3), size_t(4)}) {
    const auto failed = FeedSyncMessages(seeds[i].data(), seeds[i].size());
    EXPECT_EQ(failed.Frames, 0u) << i;
  }
}

TEST(P2PProtocolSyncFuzz, DamagedSeedsCorpusAndRegressionsReplay) {
  for (const auto& seed : SeedInputs()) {
    for (size_t cut = 0; cut <= seed.size(); cut += 3) (void)FeedSyncMessages(seed.data(), cut);
    for (size_t i = 4; i < seed.size(); ++i) {
      auto bytes = seed;
      bytes[i] ^= 0x5A;
      (void)FeedSyncMessages(bytes.data(), bytes.size());
    }
  }
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "p2p_sync_messages");
  ASSERT_FALSE(corpus.empty());
  for (const auto& input : corpus) (void)FeedSyncMessages(input.data(), input.size());
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "p2p_sync_messages")) {
    (void)FeedSyncMessages(input.data(), input.size());
  }
}

}  // namespace

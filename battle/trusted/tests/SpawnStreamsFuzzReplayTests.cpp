// The spawn_streams fuzz target's seeds, corpus and past crashes through
// its body: what a spawn point's recording world control and the summon
// informer send, replayed on the wrappers' readers and on a peer world.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/bodies/SpawnStreamsFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using namespace Testing;
namespace Fuzz = Shared::Battle::Trusted::Fuzz;

TEST(SpawnStreamsFuzz, DISABLED_WriteSeedCorpus) {
  const auto dir = FuzzDir() / "corpus" / "spawn_streams";
  Testing::WriteSeeds(dir, Fuzz::SpawnStreamsSeeds());
}

// Every recorded record reads whole. The God role's unit is made on the
// peer world; the same construction from another peer makes nothing; the
// announcement builds one decoy.
TEST(SpawnStreamsFuzz, SeedsReadWholeAndBuildWhatTheySay) {
  Testing::LogCapture quiet;
  struct Expected {
    int32_t Whole, Units, Decoys;
  };
  const std::vector<Expected> expected = {{5, 1, 0}, {2, 0, 0}, {1, 0, 1}};
  const auto seeds = Fuzz::SpawnStreamsSeeds();
  ASSERT_EQ(seeds.size(), expected.size());
  for (size_t i = 0; i < seeds.size(); ++i) {
    Fuzz::SpawnStreamsResult result;
    EXPECT_TRUE(Fuzz::RunSpawnStreams(seeds[i].data(), seeds[i].size(), &result)) << i;
    EXPECT_EQ(result.Whole, expected[i].Whole) << i;
    EXPECT_EQ(result.Units, expected[i].Units) << i;
    EXPECT_EQ(result.Decoys, expected[i].Decoys) << i;
  }
  EXPECT_TRUE(Fuzz::RunSpawnStreams(nullptr, 0));
}

TEST(SpawnStreamsFuzz, CorpusCutAndFlippedStaysClean) {
  Testing::LogCapture quiet;
  const auto body = [](const uint8_t* data, size_t size) { return Fuzz::RunSpawnStreams(data, size); };
  EXPECT_GT(Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "spawn_streams", Testing::CutAndFlip().InParts(16),
                                         body, [&] { quiet.Clear(); }),
            0u);
}

TEST(SpawnStreamsFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "spawn_streams")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Fuzz::RunSpawnStreams(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace

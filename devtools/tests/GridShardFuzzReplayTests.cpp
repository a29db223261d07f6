/*
 * Feeds stored inputs to the grid shard fuzz body as ordinary tests, each input passing when
 * RunGridShard returns true. The first test replays corpus and regressions unchanged; the second
 * decodes the `.grid` seeds whole, then hands damaged copies of them to the same body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/battletests/GridShard.h"
#include "fuzz/bodies/GridShardFuzz.h"
#include "testing/FuzzCorpus.h"

namespace Fuzz = Devtools::BattleTests::Fuzz;

TEST(GridShardFuzz, CorpusAndRegressionsReplay) {
  const auto files = Testing::FilesOf(Testing::FuzzDir() / "corpus" / "grid_shard");
  // An empty corpus folder would otherwise let the loop below pass with nothing replayed. The
  // regressions have no such minimum.
  ASSERT_GE(files.size(), 3u);
  for (const auto& file : files) {
    const auto bytes = Testing::ReadFile(file);
    EXPECT_TRUE(Fuzz::RunGridShard(bytes.data(), bytes.size())) << file;
  }
  for (const auto& file : Testing::FilesOf(Testing::FuzzDir() / "regressions" / "grid_shard")) {
    const auto bytes = Testing::ReadFile(file);
    EXPECT_TRUE(Fuzz::RunGridShard(bytes.data(), bytes.size())) << file;
  }
}

// The seeds, shards the client wrote, read whole; cut and flipped, every
// damaged copy is read whole or refused with its reason.
TEST(GridShardFuzz, CutAndFlippedSeedsStayClean) {
  size_t seeds = 0;
  for (const auto& file : Testing::FilesOf(Testing::FuzzDir() / "corpus" / "grid_shard")) {
    // Only the `.grid` files must decode whole; the first test replays other corpus files without
    // asking that.
    if (file.extension() != ".grid") continue;
    ++seeds;
    SCOPED_TRACE(file.string());
    const auto bytes = Testing::ReadFile(file);
    Devtools::BattleTests::GridShard shard;
    std::string error;
    EXPECT_TRUE(Devtools::BattleTests::DecodeGridShard(bytes, shard, error)) << error;
    Testing::CutAndFlipped(bytes, Testing::CutAndFlip().InParts(96),
                           [](const uint8_t* data, size_t size) { return Fuzz::RunGridShard(data, size); });
  }
  EXPECT_EQ(seeds, 3u) << "the shards the client wrote";
}

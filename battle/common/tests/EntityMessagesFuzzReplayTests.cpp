/*
 * Runs the fuzz body for entity messages as ordinary tests, first on its built-in seeds, then on
 * cut and altered copies of them, then on the files in the corpus and regression folders. Each of
 * these tests holds a log capture while the body runs. A disabled test writes the seeds into the
 * same corpus folder that the replay reads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "fuzz/bodies/EntityMessagesFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using Shared::Battle::Common::Fuzz::EntityMessagesSeeds;
using Shared::Battle::Common::Fuzz::ReadAndApplyEntityMessages;

using Testing::FuzzDir;

TEST(EntityMessagesFuzz, SeedsReadAndApply) {
  Testing::LogCapture log;
  const auto seeds = EntityMessagesSeeds();
  ASSERT_EQ(seeds.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(ReadAndApplyEntityMessages(seeds[i].data(), seeds[i].size())) << i;
  // The last one's update is refused; the body checks that the hero was put
  // back byte for byte.
  EXPECT_FALSE(ReadAndApplyEntityMessages(seeds[4].data(), seeds[4].size()));
}

TEST(EntityMessagesFuzz, CutAndFlippedSeedsNeverCrash) {
  Testing::LogCapture log;
  for (const auto& seed : EntityMessagesSeeds()) {
    for (size_t cut = 0; cut < seed.size(); cut += 3) ReadAndApplyEntityMessages(seed.data(), cut);
    for (size_t i = 0; i < seed.size(); ++i) {
      for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        // A fresh copy for each flip, so exactly one byte differs from the seed: its lowest bit,
        // its highest or all eight.
        auto bytes = seed;
        bytes[i] ^= flip;
        ReadAndApplyEntityMessages(bytes.data(), bytes.size());
      }
    }
  }
}

TEST(EntityMessagesFuzz, CorpusAndRegressionsReplay) {
  Testing::LogCapture log;
  EXPECT_GT(Testing::ReplayFolder(FuzzDir() / "corpus" / "entity_messages", ReadAndApplyEntityMessages), 0u);
  // This count is not checked, so the folder may be empty, whereas the corpus must yield at least
  // one input.
  Testing::ReplayFolder(FuzzDir() / "regressions" / "entity_messages", ReadAndApplyEntityMessages);
}

TEST(EntityMessagesFuzz, DISABLED_WriteSeedCorpus) {
  const auto dir = FuzzDir() / "corpus" / "entity_messages";
  std::filesystem::create_directories(dir);
  const auto seeds = EntityMessagesSeeds();
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream out(dir / ("seed" + std::to_string(i)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "fuzz/bodies/AsyncTestPresetFuzz.h"
#include "fuzz/bodies/PrecombatKeysFuzz.h"
#include "testing/FuzzCorpus.h"

namespace Fuzz = Devtools::BattleTests::Fuzz;

TEST(AsyncTestPresetFuzz, CorpusReplays) {
  const auto files = Testing::FilesOf(Testing::FuzzDir() / "corpus" / "async_test_preset");
  ASSERT_GE(files.size(), 3u);
  for (const auto& file : files) {
    const auto bytes = Testing::ReadFile(file);
    EXPECT_TRUE(Fuzz::RunAsyncTestPreset(bytes.data(), bytes.size())) << file;
  }
}

// The hand-made seeds cut and flipped: every damaged copy is read whole or
// refused with its line.
TEST(AsyncTestPresetFuzz, CutAndFlippedSeedsStayClean) {
  size_t seeds = 0;
  for (const auto& file : Testing::FilesOf(Testing::FuzzDir() / "corpus" / "async_test_preset")) {
    if (file.extension() != ".xml") continue;
    ++seeds;
    SCOPED_TRACE(file.string());
    Testing::CutAndFlipped(Testing::ReadFile(file), Testing::CutAndFlip().InParts(64),
                           [](const uint8_t* data, size_t size) { return Fuzz::RunAsyncTestPreset(data, size); });
  }
  EXPECT_EQ(seeds, 3u) << "the hand-made seeds";
}

TEST(AsyncTestPresetFuzz, RegressionsReplay) {
  for (const auto& file : Testing::FilesOf(Testing::FuzzDir() / "regressions" / "async_test_preset")) {
    const auto bytes = Testing::ReadFile(file);
    EXPECT_TRUE(Fuzz::RunAsyncTestPreset(bytes.data(), bytes.size())) << file;
  }
}

TEST(PrecombatKeysFuzz, CorpusAndRegressionsReplay) {
  const auto files = Testing::FilesOf(Testing::FuzzDir() / "corpus" / "precombat_keys");
  ASSERT_GE(files.size(), 3u);
  for (const auto& file : files) {
    const auto bytes = Testing::ReadFile(file);
    EXPECT_TRUE(Devtools::BattleTests::Fuzz::RunPrecombatKeys(bytes.data(), bytes.size())) << file;
  }
  for (const auto& file : Testing::FilesOf(Testing::FuzzDir() / "regressions" / "precombat_keys")) {
    const auto bytes = Testing::ReadFile(file);
    EXPECT_TRUE(Devtools::BattleTests::Fuzz::RunPrecombatKeys(bytes.data(), bytes.size())) << file;
  }
}

TEST(PrecombatKeysFuzz, CutAndFlippedSeedsStayClean) {
  for (const auto& file : Testing::FilesOf(Testing::FuzzDir() / "corpus" / "precombat_keys")) {
    SCOPED_TRACE(file.string());
    Testing::CutAndFlipped(Testing::ReadFile(file), Testing::CutAndFlip().InParts(16),
                           [](const uint8_t* data, size_t size) {
                             return Devtools::BattleTests::Fuzz::RunPrecombatKeys(data, size);
                           });
  }
}

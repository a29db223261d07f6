// The spawn_records fuzz target's corpus and past crashes through its body;
// the seeds are unit recipes as a spawning peer sends them, laid out by
// hand, so each must read whole.

#include <gtest/gtest.h>

#include <vector>

#include "fuzz/bodies/SpawnRecordsFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using Shared::Battle::Trusted::Fuzz::RunSpawnRecords;
using namespace Testing;

TEST(SpawnRecordsFuzz, SeedsAreWholeRecordsThatWriteBackTheSame) {
  const auto files = FilesOf(FuzzDir() / "corpus" / "spawn_records");
  ASSERT_GE(files.size(), 5u);
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    bool whole = false;
    EXPECT_TRUE(RunSpawnRecords(bytes.data(), bytes.size(), &whole)) << file;
    EXPECT_TRUE(whole) << file;
  }
}

TEST(SpawnRecordsFuzz, CutAndFlippedSeedsStayClean) {
  Testing::LogCapture quiet;
  const auto body = [](const uint8_t* data, size_t size) { return RunSpawnRecords(data, size); };
  Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "spawn_records", Testing::CutAndFlip(), body,
                               [&] { quiet.Clear(); });
}

TEST(SpawnRecordsFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "spawn_records")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(RunSpawnRecords(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace

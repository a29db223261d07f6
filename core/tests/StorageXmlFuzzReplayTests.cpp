/*
 * Feeds stored XML inputs to LoadStorageXml, which must return true for each: the seeds as they
 * are, damaged copies of them, and the regression inputs.
 */
#include <gtest/gtest.h>


#include "fuzz/bodies/StorageXmlFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

using Shared::Storage::Fuzz::LoadStorageXml;

namespace {

using Testing::FilesOf;
using Testing::FuzzDir;
using Testing::ReadFile;

}  // namespace

TEST(StorageXmlFuzzTests, CorpusReplays) {
  const auto files = FilesOf(FuzzDir() / "corpus" / "storage_xml");
  // Without this, a wrong path or an empty folder would let the loop pass with nothing checked.
  ASSERT_FALSE(files.empty());
  Testing::LogCapture quiet;  // the loaders' error lines are expected here
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(LoadStorageXml(bytes.data(), bytes.size())) << file;
  }
}

TEST(StorageXmlFuzzTests, CutAndFlippedSeedsStayConsistent) {
  Testing::LogCapture quiet;
  Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "storage_xml", Testing::CutAndFlip().Xor({0x01, 0x20, 0x80}),
                               [](const uint8_t* data, size_t size) { return LoadStorageXml(data, size); },
                               [&] { quiet.Clear(); });
}

// Every input that once failed the fuzz target.
TEST(StorageXmlFuzzTests, RegressionsReplay) {
  Testing::LogCapture quiet;
  // Unlike the corpus, this folder may be empty: the loop then does nothing and the test passes.
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "storage_xml")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(LoadStorageXml(bytes.data(), bytes.size())) << file;
  }
}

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
  ASSERT_FALSE(files.empty());
  Testing::LogCapture quiet;  // the loaders' error lines are expected here
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(LoadStorageXml(bytes.data(), bytes.size())) << file;
  }
}

TEST(StorageXmlFuzzTests, CutAndFlippedSeedsStayConsistent) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "corpus" / "storage_xml")) {
    const auto seed = ReadFile(file);
    for (size_t cut = 0; cut <= seed.size(); ++cut) EXPECT_TRUE(LoadStorageXml(seed.data(), cut)) << file << " " << cut;
    for (size_t i = 0; i < seed.size(); ++i) {
      for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x20), uint8_t(0x80)}) {
        auto bytes = seed;
        bytes[i] ^= flip;
        EXPECT_TRUE(LoadStorageXml(bytes.data(), bytes.size())) << file << " " << i;
      }
    }
    quiet.Clear();
  }
}

// Every input that once failed the fuzz target.
TEST(StorageXmlFuzzTests, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "storage_xml")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(LoadStorageXml(bytes.data(), bytes.size())) << file;
  }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/bodies/StorageXmlFuzz.h"
#include "testing/LogCapture.h"

using Shared::Storage::Fuzz::LoadStorageXml;

namespace {

std::filesystem::path FuzzDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz";
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> FilesOf(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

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

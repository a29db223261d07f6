#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fuzz/bodies/ReaderFuzzEntry.h"
#include "testing/FuzzCorpus.h"

namespace {

using Testing::FuzzDir;
using Testing::ReadFile;

// The contents of a folder's files, in name order; none when it does not
// exist.
std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>> FilesOf(const std::filesystem::path& folder) {
  std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>> files;
  for (const auto& file : Testing::FilesOf(folder)) files.emplace_back(file, ReadFile(file));
  return files;
}

// A corpus that went missing would make its replay pass without reading
// anything.
std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>> Corpus() {
  auto files = FilesOf(FuzzDir() / "corpus" / "reader");
  EXPECT_FALSE(files.empty()) << "no corpus in " << (FuzzDir() / "corpus" / "reader");
  return files;
}

}  // namespace

TEST(ReaderFuzzEntryTest, SeedsReadAsTheirShapes) {
  const auto seeds = Serializer::Fuzz::SeedInputs();
  EXPECT_EQ(seeds.size(), size_t(2 * Serializer::Fuzz::ShapeCount - 2 + 2));
  for (size_t i = 0; i < seeds.size(); ++i) EXPECT_TRUE(Serializer::Fuzz::ReadShape(seeds[i].data(), seeds[i].size())) << i;
}

// The seed corpus is what SeedInputs makes: a change of the wire forms must
// reach the corpus too.
TEST(ReaderFuzzEntryTest, SeedsAreInTheCorpus) {
  const auto corpus = Corpus();
  const auto seeds = Serializer::Fuzz::SeedInputs();
  for (size_t i = 0; i < seeds.size(); ++i) {
    const bool found = std::any_of(corpus.begin(), corpus.end(), [&](const auto& file) { return file.second == seeds[i]; });
    EXPECT_TRUE(found) << "seed " << i << " not in the corpus";
  }
}

TEST(ReaderFuzzEntryTest, CorruptedSeedsNeverCrash) {
  for (const auto& seed : Serializer::Fuzz::SeedInputs()) {
    for (size_t cut = 0; cut <= seed.size(); ++cut) Serializer::Fuzz::ReadShape(seed.data(), cut);
    for (size_t i = 1; i < seed.size(); ++i) {
      for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        auto bytes = seed;
        bytes[i] ^= flip;
        Serializer::Fuzz::ReadShape(bytes.data(), bytes.size());
      }
    }
  }
}

// Every input that once crashed the fuzz target, and the seed corpus: the
// entry aborts on an inconsistency.
TEST(ReaderFuzzEntryTest, RegressionsAndCorpusReplay) {
  auto files = FilesOf(FuzzDir() / "regressions" / "reader");
  const auto corpus = Corpus();
  files.insert(files.end(), corpus.begin(), corpus.end());
  for (const auto& [path, bytes] : files) {
    SCOPED_TRACE(path.string());
    Serializer::Fuzz::ReadShape(bytes.data(), bytes.size());
  }
}

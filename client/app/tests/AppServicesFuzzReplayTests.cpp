/*
 * Runs the bodies of the fuzz targets as ordinary tests, so that known inputs are checked without
 * a fuzzing engine. Built-in seeds and short texts are compared with the result each body returns.
 * The saved corpora and regressions are only replayed: their results are ignored, and an input
 * passes when the body returns normally.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fuzz/bodies/AppServicesFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {
using Testing::ContentsOf;
using Testing::FuzzDir;
}  // namespace

// Seeds 0 and 2 must be accepted and seeds 1 and 3 refused. The size is asserted first because the
// seeds are then reached by index.
TEST(AppServicesFuzzTests, SeedsBehaveAsTheirKindSays) {
  const auto seeds = Client::Fuzz::ArchiveSeeds();
  ASSERT_EQ(seeds.size(), 4u);
  EXPECT_TRUE(Client::Fuzz::ArchiveCacheInput(seeds[0].data(), seeds[0].size()));
  EXPECT_FALSE(Client::Fuzz::ArchiveCacheInput(seeds[1].data(), seeds[1].size()));
  EXPECT_TRUE(Client::Fuzz::ArchiveCacheInput(seeds[2].data(), seeds[2].size()));
  EXPECT_FALSE(Client::Fuzz::ArchiveCacheInput(seeds[3].data(), seeds[3].size()));
  // Cut and flipped archives are refused or unpacked inside, never more.
  for (const auto& seed : seeds) {
    // The cuts start with an empty input and go on in steps of 7, so a seed of 20 bytes is tried
    // at 0, 7 and 14.
    for (size_t cut = 0; cut < seed.size(); cut += 7) Client::Fuzz::ArchiveCacheInput(seed.data(), cut);
  }
}

TEST(AppServicesFuzzTests, CorporaAndRegressionsReplay) {
  struct Target {
    const char* name;
    void (*run)(const std::vector<uint8_t>&);
  };
  const Target targets[] = {
      {"app_index_records", [](const std::vector<uint8_t>& b) { Client::Fuzz::IndexRecordsInput(b.data(), b.size()); }},
      {"app_game_config", [](const std::vector<uint8_t>& b) { Client::Fuzz::GameConfigInput(b.data(), b.size()); }},
      {"app_prefs_dictionary", [](const std::vector<uint8_t>& b) { Client::Fuzz::PrefsDictionaryInput(b.data(), b.size()); }},
      {"app_archive_cache", [](const std::vector<uint8_t>& b) { Client::Fuzz::ArchiveCacheInput(b.data(), b.size()); }},
  };
  for (const Target& t : targets) {
    const auto corpus = ContentsOf(FuzzDir() / "corpus" / t.name);
    // An empty corpus would let the loop pass without running anything. Regressions carry no such
    // check, since a target may have none.
    EXPECT_FALSE(corpus.empty()) << t.name;
    for (const auto& input : corpus) t.run(input);
    for (const auto& input : ContentsOf(FuzzDir() / "regressions" / t.name)) t.run(input);
  }
}

TEST(AppServicesFuzzTests, TextsReadOrAreRefused) {
  // The escape ends at the brace, which is no hex digit, so the text is one byte of value 2
  // followed by the JSON.
  const std::string good = "\x02{\"ArchivesIndex\":{\"values\":[{\"Name\":\"Assets/x\",\"Hash\":\"00\",\"Size\":5}]}}";
  EXPECT_TRUE(Client::Fuzz::IndexRecordsInput(reinterpret_cast<const uint8_t*>(good.data()), good.size()));
  const std::string slip = "\x02{\"ArchivesIndex\":{\"values\":[{\"Name\":\"../x\"}]}}";
  EXPECT_FALSE(Client::Fuzz::IndexRecordsInput(reinterpret_cast<const uint8_t*>(slip.data()), slip.size()));
  const std::string config = "{\"logStashPort\":\"x\"}";
  EXPECT_FALSE(Client::Fuzz::GameConfigInput(reinterpret_cast<const uint8_t*>(config.data()), config.size()));
  const std::string dict = "{\"records\":[{\"id\":5,\"value\":1}]}";
  EXPECT_EQ(Client::Fuzz::PrefsDictionaryInput(reinterpret_cast<const uint8_t*>(dict.data()), dict.size()), 1u);
}

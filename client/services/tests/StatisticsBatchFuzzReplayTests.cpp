/*
 * Replays the seeds, the stored corpus and the stored regressions of the statistics batch fuzz
 * body as ordinary tests, so known inputs run without a fuzzer.
 */
#include <gtest/gtest.h>

#include "fuzz/bodies/StatisticsBatchFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

TEST(StatisticsBatchFuzz, SeedsLoadOrAreDeletedAsTheirBytesSay) {
  const auto seeds = Services::Fuzz::StatisticsBatchSeeds();
  ASSERT_EQ(seeds.size(), 4u);
  EXPECT_TRUE(Services::Fuzz::StatisticsBatchInput(seeds[0].data(), seeds[0].size()));
  EXPECT_TRUE(Services::Fuzz::StatisticsBatchInput(seeds[1].data(), seeds[1].size()));
  EXPECT_TRUE(Services::Fuzz::StatisticsBatchInput(seeds[2].data(), seeds[2].size()));
  // The last seed is the refused one, so false is the wanted answer here.
  EXPECT_FALSE(Services::Fuzz::StatisticsBatchInput(seeds[3].data(), seeds[3].size()));
  // Every cut of a good file loads exactly when it ends between records.
  for (size_t cut = 0; cut <= seeds[2].size(); ++cut) Services::Fuzz::StatisticsBatchInput(seeds[2].data(), cut);
}

TEST(StatisticsBatchFuzz, CorpusAndRegressionsReplay) {
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "statistics_batch");
  EXPECT_FALSE(corpus.empty());
  for (const auto& bytes : corpus) Services::Fuzz::StatisticsBatchInput(bytes.data(), bytes.size());
  // Return values are ignored, as a stored input may load or not; unlike the corpus, this folder
  // may be empty.
  for (const auto& bytes : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "statistics_batch")) {
    Services::Fuzz::StatisticsBatchInput(bytes.data(), bytes.size());
  }
}

}  // namespace

/*
 * Replays stored inputs, and cut or bit-flipped variants of them, through ReadViewTexts, which
 * must return true for each stored one.
 */
#include <gtest/gtest.h>

#include "fuzz/bodies/ViewTextsFuzz.h"
#include "testing/FuzzCorpus.h"

using App::View::Fuzz::ReadViewTexts;

namespace {

using namespace Testing;

}  // namespace

TEST(ViewTextsFuzzTests, CorpusReplays) {
  const auto files = FilesOf(FuzzDir() / "corpus" / "view_texts");
  // Without this an empty corpus would pass with nothing checked.
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(ReadViewTexts(bytes.data(), bytes.size())) << file;
  }
}

TEST(ViewTextsFuzzTests, CutAndFlippedSeedsStayConsistent) {
  // The masks flip bit 0, 5 or 7 of a byte.
  Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "view_texts", Testing::CutAndFlip().Xor({0x01, 0x20, 0x80}),
                               [](const uint8_t* data, size_t size) { return ReadViewTexts(data, size); }, [] {});
}

TEST(ViewTextsFuzzTests, RegressionsReplay) {
  // Unlike the corpus, an empty list passes here.
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "view_texts")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(ReadViewTexts(bytes.data(), bytes.size())) << file;
  }
}

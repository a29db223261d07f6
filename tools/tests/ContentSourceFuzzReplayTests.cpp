/*
 * Replays saved fuzz inputs as ordinary tests: the corpus as it stands, cut and bit-flipped
 * variants of it, and the stored regressions. The bytes go to ReadContentSource, and a true result
 * is the pass.
 */
#include <gtest/gtest.h>

#include "fuzz/bodies/ContentSourceFuzz.h"
#include "testing/FuzzCorpus.h"

using Tools::Content::Fuzz::ReadContentSource;

namespace {

using namespace Testing;

}  // namespace

TEST(ContentSourceFuzzTests, CorpusReplays) {
  const auto files = FilesOf(FuzzDir() / "corpus" / "content_source");
  // Without this an empty or misplaced corpus would pass with nothing replayed. The regressions
  // below have no such demand, so none need exist.
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(ReadContentSource(bytes.data(), bytes.size())) << file;
  }
}

TEST(ContentSourceFuzzTests, CutAndFlippedSeedsStayConsistent) {
  Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "content_source", Testing::CutAndFlip().Xor({0x01, 0x20, 0x80}),
                               [](const uint8_t* data, size_t size) { return ReadContentSource(data, size); }, [] {});
}

TEST(ContentSourceFuzzTests, RegressionsReplay) {
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "content_source")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(ReadContentSource(bytes.data(), bytes.size())) << file;
  }
}

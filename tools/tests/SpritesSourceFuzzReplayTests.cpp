/*
 * Feeds stored fuzz inputs to ReadSpritesSource within the normal test run: the corpus files, the
 * same files cut short or with bits flipped, and the regressions. An input passes when the call
 * returns true.
 */
#include <gtest/gtest.h>

#include "fuzz/bodies/SpritesSourceFuzz.h"
#include "testing/FuzzCorpus.h"

using Tools::Packager::Fuzz::ReadSpritesSource;

namespace {

using namespace Testing;

}  // namespace

TEST(SpritesSourceFuzzTests, CorpusReplays) {
  const auto files = FilesOf(FuzzDir() / "corpus" / "sprites_source");
  // An empty list would leave the loop with nothing to check and the test green. The regressions
  // folder, by contrast, may be empty.
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(ReadSpritesSource(bytes.data(), bytes.size())) << file;
  }
}

TEST(SpritesSourceFuzzTests, CutAndFlippedSeedsStayConsistent) {
  Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "sprites_source", Testing::CutAndFlip().Xor({0x01, 0x20, 0x80}),
                               [](const uint8_t* data, size_t size) { return ReadSpritesSource(data, size); }, [] {});
}

TEST(SpritesSourceFuzzTests, RegressionsReplay) {
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "sprites_source")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(ReadSpritesSource(bytes.data(), bytes.size())) << file;
  }
}

/*
 * Replays stored files through ReadUiAtlas as ordinary tests: the corpus whole, the same seeds cut
 * and with bits flipped, and the regressions.
 */
#include <gtest/gtest.h>

#include "fuzz/bodies/UiAtlasFuzz.h"
#include "testing/FuzzCorpus.h"

using Client::UI::Fuzz::ReadUiAtlas;

namespace {

using Testing::FilesOf;
using Testing::FuzzDir;
using Testing::ReadFile;

}  // namespace

TEST(UiAtlasFuzzTests, CorpusReplays) {
  const auto files = FilesOf(FuzzDir() / "corpus" / "ui_atlas");
  // An empty folder would otherwise pass with nothing read.
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(ReadUiAtlas(bytes.data(), bytes.size())) << file;
  }
}

TEST(UiAtlasFuzzTests, CutAndFlippedSeedsStayConsistent) {
  Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "ui_atlas", Testing::CutAndFlip().Xor({0x01, 0x20, 0x80}),
                               [](const uint8_t* data, size_t size) { return ReadUiAtlas(data, size); }, [] {});
}

TEST(UiAtlasFuzzTests, RegressionsReplay) {
  // No such check here: with no regressions stored, the loop runs zero times and the test passes.
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "ui_atlas")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(ReadUiAtlas(bytes.data(), bytes.size())) << file;
  }
}

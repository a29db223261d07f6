// The screen script fuzz target's corpus, replayed with the tests.

#include <gtest/gtest.h>

#include "fuzz/bodies/ScreenScriptFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

// The fuzz target's corpus, cut and flipped copies of it, and past
// crashes all read or are refused with their line.
TEST(ScreenScriptFuzz, TheCorpusAndDamagedCopiesReadOrAreRefused) {
  Testing::LogCapture quiet;
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "screen_script");
  ASSERT_FALSE(corpus.empty());
  for (const auto& input : corpus) {
    EXPECT_TRUE(ClientApp::Fuzz::ReadScreenScript(input.data(), input.size()));
    Testing::CutAndFlipped(input, Testing::CutAndFlip().Cut(7).Flip(0, 1, 60).Xor({0x01, 0x20, 0x80}),
                           [](const uint8_t* data, size_t size) { EXPECT_TRUE(ClientApp::Fuzz::ReadScreenScript(data, size)); });
  }
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "screen_script")) {
    EXPECT_TRUE(ClientApp::Fuzz::ReadScreenScript(input.data(), input.size()));
  }
}

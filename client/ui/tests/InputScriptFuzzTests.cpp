#include <gtest/gtest.h>

#include "fuzz/bodies/InputScriptFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace Fuzz = Client::Battle::View::Fuzz;

// The corpus, cut and flipped copies of it, and past crashes all read or
// are refused with their line.
TEST(InputScriptFuzz, TheCorpusAndDamagedCopiesReadOrAreRefused) {
  Testing::LogCapture quiet;
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "input_script");
  ASSERT_FALSE(corpus.empty());
  for (const auto& input : corpus) {
    EXPECT_TRUE(Fuzz::ReadInputScript(input.data(), input.size()));
    Testing::CutAndFlipped(input, Testing::CutAndFlip().Cut(7).Flip(0, 1, 60).Xor({0x01, 0x20, 0x80}),
                           [](const uint8_t* data, size_t size) { EXPECT_TRUE(Fuzz::ReadInputScript(data, size)); });
  }
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "input_script")) {
    EXPECT_TRUE(Fuzz::ReadInputScript(input.data(), input.size()));
  }
}

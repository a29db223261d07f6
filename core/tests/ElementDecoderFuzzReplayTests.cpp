/*
 * Replays stored and generated inputs through the element decoder's fuzz entry point as ordinary
 * unit tests. Seeds built in code must decode and must also be present byte for byte in the corpus
 * directory. Cut and bit-flipped variants of them, and the files kept as regressions, go through
 * the same entry point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fuzz/bodies/ElementDecoderFuzz.h"
#include "core/buffer/MemoryBuffer.h"
#include "testing/FuzzCorpus.h"

using Shared::Buffer::Fuzz::DecodeElements;
using Shared::Buffer::Fuzz::SeedInputs;

namespace {

using Testing::FilesOf;
using Testing::FuzzDir;
using Testing::ReadFile;

// Asks the buffer itself whether it accepts the bytes, a check the seed loop makes besides the one
// through DecodeElements.
bool Decodes(std::vector<uint8_t>& bytes) {
  Shared::Buffer::MemoryBuffer buffer;
  return buffer.ReadFrom(Shared::ByteArraySegment(bytes));
}

}  // namespace

TEST(ElementDecoderFuzzTests, SeedsDecodeAndAreInTheCorpus) {
  const auto seeds = SeedInputs();
  ASSERT_EQ(seeds.size(), 4u);
  std::vector<std::vector<uint8_t>> corpus;
  const auto files = FilesOf(FuzzDir() / "corpus" / "element_decoder");
  // A corpus that went missing would make the replay pass without reading
  // anything.
  ASSERT_FALSE(files.empty()) << "no corpus in " << (FuzzDir() / "corpus" / "element_decoder");
  for (const auto& file : files) {
    auto bytes = ReadFile(file);
    EXPECT_TRUE(DecodeElements(bytes.data(), bytes.size())) << file;
    corpus.push_back(std::move(bytes));
  }
  for (size_t i = 0; i < seeds.size(); ++i) {
    // Copied because Decodes takes a non-const reference and the seeds are const; the corpus
    // search below compares the original.
    auto bytes = seeds[i];
    EXPECT_TRUE(Decodes(bytes)) << i;
    EXPECT_TRUE(DecodeElements(bytes.data(), bytes.size())) << i;
    EXPECT_NE(std::find(corpus.begin(), corpus.end(), seeds[i]), corpus.end()) << "seed " << i << " not in the corpus";
  }
}

TEST(ElementDecoderFuzzTests, CutAndFlippedSeedsStayConsistent) {
  for (const auto& seed : SeedInputs()) {
    Testing::CutAndFlipped(seed, Testing::CutAndFlip().Xor({0x01, 0x10, 0x80, 0xFF}),
                           [](const uint8_t* data, size_t size) { return DecodeElements(data, size); });
  }
}

// Every input that once crashed the fuzz target.
TEST(ElementDecoderFuzzTests, RegressionsReplay) {
  // No file count is asserted here, so an empty listing passes, unlike the corpus replay.
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "element_decoder")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(DecodeElements(bytes.data(), bytes.size())) << file;
  }
}

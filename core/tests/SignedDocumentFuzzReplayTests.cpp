// The signed_document fuzz target's seeds, corpus and past crashes through
// its body.

#include <gtest/gtest.h>

#include <vector>

#include "fuzz/bodies/SignedDocumentFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

namespace Fuzz = Shared::Crypto::Fuzz;
using Testing::FuzzDir;

TEST(SignedDocumentFuzz, DISABLED_WriteSeedCorpus) {
  Testing::WriteSeeds(FuzzDir() / "corpus" / "signed_document", Fuzz::SignedDocumentSeeds());
}

// Only the fuzz key's own document opens; every text seals and opens back.
TEST(SignedDocumentFuzz, SeedsOpenOnlyUnderTheirOwnKey) {
  const auto seeds = Fuzz::SignedDocumentSeeds();
  const std::vector<bool> opens = {true, false, false, false};
  ASSERT_EQ(seeds.size(), opens.size());
  for (size_t i = 0; i < seeds.size(); ++i) {
    SCOPED_TRACE(i);
    Fuzz::SignedDocumentOutcome outcome;
    EXPECT_TRUE(Fuzz::OpenSignedDocument(seeds[i].data(), seeds[i].size(), &outcome));
    EXPECT_EQ(outcome.Opened, opens[i]);
    EXPECT_TRUE(outcome.RoundTrip);
  }
  // Bytes that are no text are opened (and refused) but never sealed.
  const std::vector<uint8_t> binary = {0xff, 0xfe, 0x00, 0x80};
  Fuzz::SignedDocumentOutcome outcome;
  EXPECT_TRUE(Fuzz::OpenSignedDocument(binary.data(), binary.size(), &outcome));
  EXPECT_FALSE(outcome.Opened);
  EXPECT_FALSE(outcome.RoundTrip);
}

TEST(SignedDocumentFuzz, CorpusAndPastCrashesPass) {
  const size_t seeds = Testing::ReplayFolder(FuzzDir() / "corpus" / "signed_document", [](const uint8_t* d, size_t n) {
    EXPECT_TRUE(Fuzz::OpenSignedDocument(d, n));
  });
  EXPECT_GE(seeds, 4u);
  Testing::ReplayFolder(FuzzDir() / "regressions" / "signed_document",
                        [](const uint8_t* d, size_t n) { EXPECT_TRUE(Fuzz::OpenSignedDocument(d, n)); });
}

}  // namespace

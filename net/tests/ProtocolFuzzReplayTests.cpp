// The message protocol's fuzz bodies over their seeds, the seeds cut and
// with bytes flipped, and the committed corpora and regressions.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fuzz/bodies/ProtocolFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

using Testing::ContentsOf;
using Testing::FuzzDir;
using Bytes = std::vector<uint8_t>;

// Ties one fuzz body to its inputs. Name is used both as the trace label and as the directory name
// under corpus and regressions, so changing it also changes where the replay test looks for files.
struct Target {
  const char* Name;
  std::function<void(const uint8_t*, size_t)> Body;
  std::function<std::vector<Bytes>()> Seeds;
};

// The lambdas drop what each body returns, so the tests that loop over this table say nothing
// about whether an input was accepted. Acceptance is checked in SeedsAreValidInputs.
std::vector<Target> Targets() {
  return {
      {"protocol_engine", [](const uint8_t* d, size_t n) { ProtocolFuzz::EngineInput(d, n); }, ProtocolFuzz::EngineSeeds},
      {"protocol_from_array", [](const uint8_t* d, size_t n) { ProtocolFuzz::FromArrayInput(d, n); },
       ProtocolFuzz::FromArraySeeds},
      {"protocol_relay_models", [](const uint8_t* d, size_t n) { ProtocolFuzz::RelayModelInput(d, n); },
       ProtocolFuzz::RelayModelSeeds},
      {"protocol_network_core", [](const uint8_t* d, size_t n) { ProtocolFuzz::NetworkCoreInput(d, n); },
       ProtocolFuzz::NetworkCoreSeeds},
  };
}

TEST(ProtocolFuzzTests, SeedsAreValidInputs) {
  for (const Bytes& seed : ProtocolFuzz::EngineSeeds()) {
    // The engine body reports through text, empty on success, while the other bodies give a truth
    // value.
    EXPECT_EQ(ProtocolFuzz::EngineInput(seed.data(), seed.size()), "") << seed.size();
  }
  for (const Bytes& seed : ProtocolFuzz::FromArraySeeds()) EXPECT_TRUE(ProtocolFuzz::FromArrayInput(seed.data(), seed.size()));
  for (const Bytes& seed : ProtocolFuzz::RelayModelSeeds()) {
    EXPECT_TRUE(ProtocolFuzz::RelayModelInput(seed.data(), seed.size())) << int(seed[0]);
  }
  EXPECT_TRUE(ProtocolFuzz::NetworkCoreInput(ProtocolFuzz::NetworkCoreSeeds()[0].data(), ProtocolFuzz::NetworkCoreSeeds()[0].size()));
  // A declaration id past the end is the engine's own stop.
  const Bytes pastEnd = {0, 12, 0};
  EXPECT_NE(ProtocolFuzz::EngineInput(pastEnd.data(), pastEnd.size()).find("Failed to parse ID"), std::string::npos);
}

TEST(ProtocolFuzzTests, CorruptedSeedsNeverCrash) {
  for (const Target& target : Targets()) {
    SCOPED_TRACE(target.Name);
    for (const Bytes& seed : target.Seeds()) {
      // The bound is inclusive: a 3-byte seed runs at lengths 0, 1, 2 and 3, so both the empty
      // input and the untouched seed are covered.
      for (size_t cut = 0; cut <= seed.size(); ++cut) target.Body(seed.data(), cut);
      // Byte 0 is never flipped, and seeds of one byte or none skip this loop.
      for (size_t i = 1; i < seed.size(); ++i) {
        // The masks toggle the lowest bit, the highest bit and the whole byte: 0x02 becomes 0x03,
        // 0x82 and 0xFD.
        for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
          Bytes bytes = seed;
          bytes[i] ^= flip;
          target.Body(bytes.data(), bytes.size());
        }
      }
    }
  }
}

TEST(ProtocolFuzzTests, CorpusAndRegressionsReplay) {
  for (const Target& target : Targets()) {
    SCOPED_TRACE(target.Name);
    const auto corpus = ContentsOf(FuzzDir() / "corpus" / target.Name);
    // An empty corpus would let the loop below pass without running anything. An empty regressions
    // directory is accepted.
    EXPECT_FALSE(corpus.empty());
    for (const auto& input : corpus) target.Body(input.data(), input.size());
    for (const auto& input : ContentsOf(FuzzDir() / "regressions" / target.Name)) target.Body(input.data(), input.size());
  }
}

// Writes the seeds as the committed corpus (run by hand when they change).
TEST(ProtocolFuzzTests, DISABLED_WriteSeedCorpus) {
  for (const Target& target : Targets()) {
    const auto seeds = target.Seeds();
    for (size_t i = 0; i < seeds.size(); ++i) {
      // Files are named by position, seed_0 upwards. Nothing here removes old files, so a shorter
      // seed list leaves the higher numbers behind.
      Testing::WriteFile(FuzzDir() / "corpus" / target.Name / ("seed_" + std::to_string(i)), seeds[i]);
    }
  }
}

}  // namespace

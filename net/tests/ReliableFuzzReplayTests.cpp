/*
 * Runs stored and generated byte inputs through three fuzz bodies as ordinary gtest cases, without
 * a fuzzing engine. A static table ties a target's name to its body and its seed generator, and
 * that name is also its directory under corpus and regressions. The tests treat a body that
 * returns false as a failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/bodies/ReconnectableAckFuzz.h"
#include "fuzz/bodies/ReconnectableDeliveryFuzz.h"
#include "fuzz/bodies/ReliableDatagramsFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using Testing::ContentsOf;
using Testing::FuzzDir;

struct Target {
  const char* name;
  std::function<bool(const uint8_t*, size_t)> body;
  std::function<std::vector<std::vector<uint8_t>>()> seeds;
};

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"reliable_datagrams", &Transport::Fuzz::ProcessDatagrams, &Transport::Fuzz::ReliableSeedInputs},
      {"reconnectable_delivery", &Transport::Fuzz::ReceiveDeliveries, &Transport::Fuzz::DeliverySeedInputs},
      {"reconnectable_ack", &Transport::Fuzz::ParseAcknowledgements, &Transport::Fuzz::AckSeedInputs},
  };
  return targets;
}

// Writes the seed corpora of the three targets.
TEST(ReliableFuzzTests, DISABLED_WriteSeedCorpus) {
  // gtest skips a test with the DISABLED_ prefix unless told otherwise, so an ordinary run does
  // not rewrite seed-0, seed-1 and so on.
  for (const Target& target : Targets()) {
    const auto dir = FuzzDir() / "corpus" / target.name;
    std::filesystem::create_directories(dir);
    int i = 0;
    for (const auto& seed : target.seeds()) {
      std::ofstream out(dir / ("seed-" + std::to_string(i++)), std::ios::binary);
      out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
  }
}

TEST(ReliableFuzzTests, CorpusAndRegressionsReplay) {
  Testing::LogCapture quiet;
  for (const Target& target : Targets()) {
    const auto corpus = ContentsOf(FuzzDir() / "corpus" / target.name);
    // A corpus that went missing would make the replay pass reading nothing.
    ASSERT_FALSE(corpus.empty()) << target.name;
    for (const auto& input : corpus) EXPECT_TRUE(target.body(input.data(), input.size())) << target.name;
    // Unlike the corpus, the regressions may be empty; the loop then does nothing.
    for (const auto& input : ContentsOf(FuzzDir() / "regressions" / target.name)) {
      EXPECT_TRUE(target.body(input.data(), input.size())) << target.name;
    }
    quiet.Clear();
  }
}

TEST(ReliableFuzzTests, CutAndFlippedSeedsStayConsistent) {
  Testing::LogCapture quiet;
  for (const Target& target : Targets()) {
    for (const auto& seed : target.seeds()) {
      EXPECT_TRUE(target.body(seed.data(), seed.size())) << target.name;
      // Cuts grow by three bytes: a 10-byte seed is tried at 0, 3, 6 and 9 bytes.
      for (size_t cut = 0; cut <= seed.size(); cut += 3) EXPECT_TRUE(target.body(seed.data(), cut)) << target.name;
      for (size_t i = 0; i < seed.size(); ++i) {
        // XOR with 0x01 or 0x10 changes one bit and 0xFF inverts the whole byte. Each variant
        // starts from a fresh copy, so exactly one byte differs from the seed.
        for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x10), uint8_t(0xFF)}) {
          auto bytes = seed;
          bytes[i] ^= flip;
          EXPECT_TRUE(target.body(bytes.data(), bytes.size())) << target.name << " byte " << i;
        }
      }
      quiet.Clear();
    }
  }
}

}  // namespace

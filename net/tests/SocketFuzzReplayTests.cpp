// Replays of the TCP frame, UDP chunk and tls plaintext fuzz targets: seeds, every cut and
// flipped byte of them, the corpus and past crashes.

#include <gtest/gtest.h>

#include <vector>

#include "fuzz/bodies/SealedDatagramsFuzz.h"
#include "fuzz/bodies/TcpPacketsFuzz.h"
#include "fuzz/bodies/TlsPlaintextFuzz.h"
#include "fuzz/bodies/UdpChunksFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

using Testing::ContentsOf;
using Testing::FuzzDir;

// Each seed of n bytes gives n + 1 cuts and 3n flipped copies: 10 bytes make 11 + 30 = 41 calls of
// the body. What the body returns is dropped, so a mutation can fail a test just through what the
// body itself checks.
template <class F>
void Mutations(const std::vector<std::vector<uint8_t>>& seeds, F&& body) {
  for (const auto& seed : seeds) {
    // The bound is inclusive, so the empty input and the unchanged seed are both run.
    for (size_t cut = 0; cut <= seed.size(); ++cut) body(seed.data(), cut);
    for (size_t i = 0; i < seed.size(); ++i) {
      // Lowest bit, highest bit and all bits: 0x05 becomes 0x04, 0x85 and 0xFA.
      for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        // A fresh copy for each flip keeps the input exactly one byte away from its seed.
        auto bytes = seed;
        bytes[i] ^= flip;
        body(bytes.data(), bytes.size());
      }
    }
  }
}

TEST(SocketFuzzReplay, TcpSeedsDecodeAndMutationsHoldTheProperties) {
  const auto seeds = Transport::Fuzz::TcpStreamSeeds();
  // The expected counts belong to positions in the seed list, so reordering the seeds means
  // changing the indices here too.
  EXPECT_EQ(Transport::Fuzz::DecodeTcpStream(seeds[0].data(), seeds[0].size()), 1u);
  EXPECT_EQ(Transport::Fuzz::DecodeTcpStream(seeds[1].data(), seeds[1].size()), 2u);
  EXPECT_EQ(Transport::Fuzz::DecodeTcpStream(seeds[2].data(), seeds[2].size()), 0u);
  EXPECT_EQ(Transport::Fuzz::DecodeTcpStream(seeds[4].data(), seeds[4].size()), 2u);
  // The count is ignored, as a cut or flipped stream has no fixed number of messages.
  Mutations(seeds, [](const uint8_t* data, size_t size) { Transport::Fuzz::DecodeTcpStream(data, size); });
}

TEST(SocketFuzzReplay, UdpSeedsDecodeAndMutationsHoldTheProperties) {
  const auto seeds = Transport::Fuzz::UdpDatagramSeeds();
  // Without prefix two messages, with it (client id 0x00010006) none whole.
  EXPECT_EQ(Transport::Fuzz::DecodeUdpDatagram(seeds[0].data(), seeds[0].size()), 2u);
  EXPECT_EQ(Transport::Fuzz::DecodeUdpDatagram(seeds[2].data(), seeds[2].size()), 0u);
  Mutations(seeds, [](const uint8_t* data, size_t size) { Transport::Fuzz::DecodeUdpDatagram(data, size); });
}

TEST(SocketFuzzReplay, SealedSeedsDecodeAndMutationsHoldTheProperties) {
  const auto seeds = Transport::Fuzz::SealedDatagramSeeds();
  for (const auto& seed : seeds) EXPECT_EQ(Transport::Fuzz::DecodeSealedDatagram(seed.data(), seed.size()), 1u);
  // A hello one byte short is no message.
  EXPECT_EQ(Transport::Fuzz::DecodeSealedDatagram(seeds[0].data(), seeds[0].size() - 1), 0u);
  Mutations(seeds, [](const uint8_t* data, size_t size) { Transport::Fuzz::DecodeSealedDatagram(data, size); });
}

TEST(SocketFuzzReplay, TlsPlaintextSeedsSplitAndMutationsHoldTheProperties) {
  const auto seeds = Transport::Fuzz::TlsPlaintextSeeds();
  // Must stop the test on a mismatch: the loop below indexes messages by seed, and a fifth seed
  // would read past the array.
  ASSERT_EQ(seeds.size(), 4u);
  // A data message, a batch of one, of three, of three with an empty one.
  const size_t messages[] = {1, 1, 3, 3};
  for (size_t i = 0; i < seeds.size(); ++i) {
    EXPECT_EQ(Transport::Fuzz::SplitTlsPlaintext(seeds[i].data(), seeds[i].size()), messages[i]) << i;
  }
  // A batch whose last length runs past its end is refused whole.
  EXPECT_EQ(Transport::Fuzz::SplitTlsPlaintext(seeds[2].data(), seeds[2].size() - 1), 0u);
  Mutations(seeds, [](const uint8_t* data, size_t size) { Transport::Fuzz::SplitTlsPlaintext(data, size); });
}

TEST(SocketFuzzReplay, CorporaAndRegressionsReplay) {
  for (const char* name : {"tcp_packets", "udp_chunks", "sealed_datagrams", "tls_plaintext"}) {
    const auto corpus = ContentsOf(FuzzDir() / "corpus" / name);
    // Without this an empty corpus would pass with nothing replayed.
    ASSERT_FALSE(corpus.empty()) << name;
    // The last branch takes whatever name is left, here udp_chunks. A name added to the list above
    // without a branch of its own would go to the UDP decoder.
    auto replay = [&](const std::vector<uint8_t>& input) {
      if (std::string(name) == "tcp_packets") {
        Transport::Fuzz::DecodeTcpStream(input.data(), input.size());
      } else if (std::string(name) == "tls_plaintext") {
        Transport::Fuzz::SplitTlsPlaintext(input.data(), input.size());
      } else if (std::string(name) == "sealed_datagrams") {
        Transport::Fuzz::DecodeSealedDatagram(input.data(), input.size());
      } else {
        Transport::Fuzz::DecodeUdpDatagram(input.data(), input.size());
      }
    };
    for (const auto& input : corpus) replay(input);
    // Unlike the corpus, an empty set of regressions is accepted.
    for (const auto& input : ContentsOf(FuzzDir() / "regressions" / name)) replay(input);
  }
}

}  // namespace

// OpenSSL's heap behind the TLS layer: small blocks come back for reuse,
// growing keeps the bytes, large blocks pass through.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <openssl/crypto.h>

#include "net/transport/layers/OpenSslMemory.h"

namespace {

namespace Memory = Transport::Transports::Tls::OpenSslMemory;

TEST(OpenSslMemory, IsInPlaceBeforeOpenSslFirstAllocates) { EXPECT_TRUE(Memory::Installed()); }

TEST(OpenSslMemory, AFreedSmallBlockIsTheNextOneHandedOut) {
  ASSERT_TRUE(Memory::Installed());
  // The packet writer's sub-packet: 40 bytes, made and freed per record.
  void* first = OPENSSL_zalloc(40);
  ASSERT_NE(first, nullptr);
  const size_t kept = Memory::KeptNow();
  OPENSSL_free(first);
  EXPECT_EQ(Memory::KeptNow(), kept + 1);
  void* second = OPENSSL_malloc(Memory::SmallBlockBytes);
  EXPECT_EQ(second, first);
  EXPECT_EQ(Memory::KeptNow(), kept);
  OPENSSL_free(second);
}

TEST(OpenSslMemory, GrowingKeepsTheBytesAndLargeBlocksAreNotKept) {
  ASSERT_TRUE(Memory::Installed());
  auto* block = static_cast<unsigned char*>(OPENSSL_malloc(10));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 10; ++i) block[i] = static_cast<unsigned char>(i + 1);
  // Within the small block's room: the same block.
  EXPECT_EQ(OPENSSL_realloc(block, Memory::SmallBlockBytes), block);
  auto* grown = static_cast<unsigned char*>(OPENSSL_realloc(block, 5000));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(grown[i], i + 1);
  std::memset(grown + 10, 0xAB, 4990);
  grown = static_cast<unsigned char*>(OPENSSL_realloc(grown, 100000));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[9], 10);
  EXPECT_EQ(grown[4999], 0xAB);
  const size_t kept = Memory::KeptNow();
  OPENSSL_free(grown);
  EXPECT_EQ(Memory::KeptNow(), kept);
}

TEST(OpenSslMemory, NoMoreThanTheBoundIsKept) {
  ASSERT_TRUE(Memory::Installed());
  std::vector<void*> blocks;
  for (size_t i = 0; i < Memory::KeptBlocks + 50; ++i) blocks.push_back(OPENSSL_malloc(16));
  for (void* block : blocks) OPENSSL_free(block);
  EXPECT_EQ(Memory::KeptNow(), Memory::KeptBlocks);
}

}  // namespace

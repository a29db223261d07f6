/*
 * Checks that buffers survive compression and inflation in place, and that the zip layer around
 * them handles levels, parameters and acknowledgement data. A compressor and its decompressor each
 * carry one stream across many buffers, so buffers must be unpacked in the order they were packed,
 * by the same pair. Returning either to its pool ends that stream, and the next user must start
 * clean. Bad input is reported in two ways: false for a wrong element type, an exception for
 * corrupt or oversized data.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "net/tests/TransportTestSupport.h"
#include "net/transport/layers/ZipLayer.h"
#include "testing/Deadline.h"

using namespace NetTesting;
using namespace Transport::Transports::Zip;
using Shared::Buffer::MemoryBufferAsHolder;

namespace {

// Mixes element types so that a round trip covers more than raw bytes; the 17-byte pattern repeats
// through the block and compresses well. The block must be copied in, since the vector dies on
// return. The caller owns the buffer and must Release it.
MemoryBufferAsHolder* Mixed() {
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushInt32(7, false);
  buffer->PushInt64(-123456789012LL, false);
  buffer->PushUInt16(300, false);
  std::vector<uint8_t> block(1024);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i % 17);
  buffer->PushArrayCopy(block.data(), int32_t(block.size()), false);
  return buffer;
}

std::vector<uint8_t> ByteForm(IMemoryBuffer& buffer) { return *Shared::Buffer::Ext_IMemoryBuffer::ToArray(buffer); }

struct Pooled {
  ZLibCompressor* c;
  ZLibDecompressor* d;
  // The compressor goes back to its pool, but the decompressor is created and deleted directly, so
  // one left corrupted by a test never reaches the pool.
  explicit Pooled(int32_t level = 6) : c(ZLibCompressor::Acquire(level)), d(new ZLibDecompressor(level)) {}
  ~Pooled() {
    ZLibCompressor::Release(c);
    delete d;
  }
};

}  // namespace

TEST(ZipCompressorTests, PackThenUnpackGivesTheSameElements) {
  Pooled z;
  for (int round = 0; round < 3; ++round) {
    MemoryBufferAsHolder* buffer = Mixed();
    const std::vector<uint8_t> before = ByteForm(*buffer);
    ASSERT_TRUE(z.c->Pack(*buffer));
    ASSERT_EQ(buffer->Count(), 1);
    EXPECT_EQ(buffer->At(0).Type(), Shared::Buffer::BufferElementType::AbstractArray);
    // Source and target are the same buffer: the packed array is taken out and the original
    // elements are put back. Later rounds reuse the pair, so they also prove that the stream
    // carries on.
    ASSERT_TRUE(z.d->Unpack(*buffer, *buffer));
    EXPECT_EQ(ByteForm(*buffer), before) << round;
    buffer->Release();
  }
}

TEST(ZipCompressorTests, OutputContinuesTheStream) {
  Pooled z;
  MemoryBufferAsHolder* first = Mixed();
  MemoryBufferAsHolder* second = Mixed();
  const std::vector<uint8_t> expected = ByteForm(*second);
  ASSERT_TRUE(z.c->Pack(*first));
  ASSERT_TRUE(z.c->Pack(*second));
  // The second refers to the first: a fresh decompressor cannot start there.
  {
    auto freshHolder = std::make_unique<ZLibDecompressor>(6);
    [[maybe_unused]] auto& fresh = *freshHolder;
    auto* copy = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    // Unpack consumes its input, so the fresh decompressor gets a clone and second stays intact
    // for the real one below. An exception, a false result or wrong bytes would each do as the
    // expected failure.
    ASSERT_TRUE(copy->CloneFrom(second));
    bool ok = false;
    try {
      ok = fresh.Unpack(*copy, *copy) && ByteForm(*copy) == expected;
    } catch (const DecompressException&) {
    }
    EXPECT_FALSE(ok);
    copy->Release();
  }
  ASSERT_TRUE(z.d->Unpack(*first, *first));
  ASSERT_TRUE(z.d->Unpack(*second, *second));
  EXPECT_EQ(ByteForm(*second), expected);
  first->Release();
  second->Release();
}

TEST(ZipCompressorTests, ReacquiredCompressorStartsAfresh) {
  ZLibCompressor* c = ZLibCompressor::Acquire(3);
  MemoryBufferAsHolder* warm = Mixed();
  ASSERT_TRUE(c->Pack(*warm));
  warm->Release();
  ZLibCompressor::Release(c);
  ZLibCompressor* again = ZLibCompressor::Acquire(3);
  // Has the same content as warm, so a compressor that kept its history could refer back to it,
  // and the fresh decompressor, which never saw warm, would fail.
  MemoryBufferAsHolder* buffer = Mixed();
  const auto before = ByteForm(*buffer);
  ASSERT_TRUE(again->Pack(*buffer));
  auto freshHolder = std::make_unique<ZLibDecompressor>(3);
  [[maybe_unused]] auto& fresh = *freshHolder;
  ASSERT_TRUE(fresh.Unpack(*buffer, *buffer));
  EXPECT_EQ(ByteForm(*buffer), before);
  buffer->Release();
  ZLibCompressor::Release(again);
}

TEST(ZipCompressorTests, ReacquiredDecompressorStartsAfresh) {
  auto* pool = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
  // A stream cut inside a stored block (it promises 5 bytes, 2 come): no
  // error yet, the inflater waits for the rest.
  ZLibDecompressor* d = ZLibDecompressor::Acquire(4);
  const std::vector<uint8_t> cut = {0x00, 0x05, 0x00, 0xFA, 0xFF, 0x31, 0x07};
  auto* partial = pool->AllocateSelfHolding();
  partial->PushAbstractArray(Shared::CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment::OfConst(cut, 0, 7)),
                             false);
  (void)d->Unpack(*partial, *partial);
  partial->Release();
  ASSERT_FALSE(d->IsCorrupted());
  ZLibDecompressor::Release(d);
  // The next user's stream begins anew and must not be read as the rest of
  // that block.
  ZLibDecompressor* again = ZLibDecompressor::Acquire(4);
  // If the pool returned a different object, the rest would pass without testing the reset. The
  // old pointer is only compared here, not used.
  ASSERT_EQ(again, d) << "the pool handed out another decompressor";
  ZLibCompressor* c = ZLibCompressor::Acquire(4);
  for (int round = 0; round < 2; ++round) {
    MemoryBufferAsHolder* buffer = Mixed();
    const auto before = ByteForm(*buffer);
    ASSERT_TRUE(c->Pack(*buffer));
    ASSERT_TRUE(again->Unpack(*buffer, *buffer)) << round;
    EXPECT_EQ(ByteForm(*buffer), before) << round;
    buffer->Release();
  }
  ZLibCompressor::Release(c);
  ZLibDecompressor::Release(again);
}

TEST(ZipCompressorTests, EmptyBuffersAndEmptyArrays) {
  Pooled z;
  auto* pool = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
  for (int i = 0; i < 3; ++i) {
    auto* empty = pool->AllocateSelfHolding();
    // Even an empty buffer packs into one element, because the stream has to advance on both
    // sides; unpacking removes it and adds nothing.
    ASSERT_TRUE(z.c->Pack(*empty));
    ASSERT_EQ(empty->Count(), 1);
    ASSERT_TRUE(z.d->Unpack(*empty, *empty));
    EXPECT_EQ(empty->Count(), 0);
    empty->Release();
  }
  // A peer's zlib may pack an empty buffer into no bytes at all.
  auto* none = pool->AllocateSelfHolding();
  none->PushAbstractArray(Shared::CollectableByteArraySegmentWrapper::Construct(0), false);
  ASSERT_TRUE(z.d->Unpack(*none, *none));
  EXPECT_EQ(none->Count(), 0);
  none->Release();
}

TEST(ZipCompressorTests, RefusedAndCorruptedInput) {
  auto* pool = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
  {
    auto dHolder = std::make_unique<ZLibDecompressor>(6);
    [[maybe_unused]] auto& d = *dHolder;
    auto* wrongKind = pool->AllocateSelfHolding();
    wrongKind->PushUInt16(5, false);
    wrongKind->PushInt32(1, false);
    // Elements are read from the front, so the UInt16 is popped and refused by type, and the Int32
    // behind it stays.
    EXPECT_FALSE(d.Unpack(*wrongKind, *wrongKind));
    EXPECT_EQ(wrongKind->Count(), 1);  // the UInt16 was consumed
    wrongKind->Release();
  }
  {
    auto dHolder = std::make_unique<ZLibDecompressor>(6);
    [[maybe_unused]] auto& d = *dHolder;
    std::vector<uint8_t> garbage(200, 0xFF);
    auto* bad = pool->AllocateSelfHolding();
    bad->PushAbstractArray(Shared::CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment(garbage)), false);
    try {
      d.Unpack(*bad, *bad);
      FAIL() << "no error";
    } catch (const DecompressException& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("Decompress error! CorruptedData: ", 0), 0u);
      // 64 bytes as Base64 (88 characters), the ellipsis and the length.
      EXPECT_NE(message.find("... (200 bytes)"), std::string::npos) << message;
      // The prefix takes 33 characters, the Base64 part 88 and the tail 15, which makes 136. All
      // 200 bytes in Base64 would take 268 alone, so this also proves the cut.
      EXPECT_LT(message.size(), 140u);
      EXPECT_FALSE(e.Cause().empty());
    }
    EXPECT_TRUE(d.IsCorrupted());
    bad->Release();
  }
}

TEST(ZipCompressorTests, InflationIsBoundedPerBuffer) {
  const Testing::Deadline deadline("the inflation bound of one buffer");
  // The limit is static and shared with other tests, so it is put back at the end.
  const size_t saved = ZipInfo::MaxInflatedSize();
  ZipInfo::SetMaxInflatedSize(4096);
  Pooled z(9);
  auto* pool = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
  auto* big = pool->AllocateSelfHolding();
  std::vector<uint8_t> zeros(100000, 0);
  big->PushArrayCopy(zeros.data(), int32_t(zeros.size()), false);
  ASSERT_TRUE(z.c->Pack(*big));
  EXPECT_LT(big->Size(), 1000);  // small on the wire
  // The packed form is tiny, so only the inflated size can reveal the excess: 100000 bytes against
  // a limit of 4096. Going over it counts as corruption, and the decompressor is marked
  // accordingly.
  EXPECT_THROW(z.d->Unpack(*big, *big), DecompressException);
  EXPECT_TRUE(z.d->IsCorrupted());
  big->Release();
  ZipInfo::SetMaxInflatedSize(saved);
}

TEST(ZipLogicTests, LevelsPrefixesAndParameters) {
  // Levels outside 0 to 9 are clamped to the nearest end, not rejected.
  for (auto [given, used] : {std::pair{-3, 0}, {12, 9}, {4, 4}}) EXPECT_EQ(CompressorLogic(given).Level(), used);
  struct Case {
    const char* params;
    bool ok;
    int32_t level;
    const char* nested;
  } cases[] = {
      {"6:tcp|h:1", true, 6, "tcp|h:1"},
      {"tcp|h:1", true, 9, "tcp|h:1"},
      {"x:tcp|h:1", false, 0, ""},
      {"0:direct|s", true, 0, "direct|s"},
      {"6:", true, 9, "6:"},
      {"", true, 9, ""},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, which shows that Parse writes the level even when it
    // fails.
    int32_t level = -1;
    std::string nested;
    EXPECT_EQ(AckRawZipProducer::Parse(c.params, level, nested), c.ok) << c.params;
    EXPECT_EQ(level, c.level) << c.params;
    EXPECT_EQ(nested, c.nested) << c.params;
  }
  auto clientHolder = std::make_unique<AckRawZipClientLogic>(6);
  [[maybe_unused]] auto& client = *clientHolder;
  EXPECT_EQ(client.UpdateAckData(Bytes("key")), Bytes("zipkey"));
  auto serverHolder = std::make_unique<AckRawZipServerLogic>(6);
  [[maybe_unused]] auto& server = *serverHolder;
  std::vector<uint8_t> good = Bytes("zipkey");
  std::vector<uint8_t> bad = Bytes("zapkey");
  // The server strips the three-byte prefix that the client put in front; a mismatch yields an
  // invalid segment, not an exception.
  EXPECT_EQ(Text(server.ProcessAckData(ByteArraySegment(good))), "key");
  EXPECT_FALSE(server.ProcessAckData(ByteArraySegment(bad)).IsValid());
  // After the release the logic refuses.
  auto* buffer = BufferOf({1});
  client.OnDisconnected();
  EXPECT_FALSE(client.Compress(*buffer->ShowBufferUnsafe()));
  EXPECT_FALSE(client.Decompress(*buffer->ShowBufferUnsafe()));
  buffer->Release();
}

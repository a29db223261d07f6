#include <gtest/gtest.h>

#include "core/bytes/ConcurrentPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "serializer/extensions/CollectableDataWriter.h"
#include "serializer/factory/ModelTinyFactory.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/serializer/TestModels.h"

using namespace Serializer;
using namespace SerializerTest;
using Shared::ConcurrentPools;
using Shared::Serialization::CollectableDataReader;
using Shared::Serialization::CollectableDataWriter;

TEST(CollectableDataWriterTest, ItIsAByteArrayOverTheBytesWritten) {
  CollectableDataWriter* writer = ConcurrentPools::Acquire<CollectableDataWriter>();
  EXPECT_EQ(writer->Count(), 0);
  EXPECT_TRUE(writer->IsValid());
  ModelTinyFactory factory({TypeHandle::Of<Item>()});
  EXPECT_TRUE(writer->Init(factory));
  auto item = std::make_unique<Item>(5, "ab");
  writer->Writer().Add(item);
  EXPECT_EQ(writer->Count(), 11);
  std::vector<uint8_t> dst(11);
  EXPECT_TRUE(writer->CopyTo(dst, 0, 0, writer->Count()));
  EXPECT_EQ(Hex(dst), "00 00 05 00 00 00 03 61 00 62 00");

  struct Case {
    int32_t dstOffset, srcOffset, count;
    size_t dstSize;
    bool ok;
  } cases[] = {
      {0, 0, 0, 11, false},   // nothing to copy
      {0, 0, 12, 12, false},  // more than written
      {0, 5, 7, 11, false},   // past the written bytes
      {-1, 0, 1, 11, false},  // negative offsets
      {0, -1, 1, 11, false},
      {10, 0, 2, 11, false},  // past the destination
      {1, 9, 2, 3, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(c.dstSize, 0xEE);
    EXPECT_EQ(writer->CopyTo(out, c.dstOffset, c.srcOffset, c.count), c.ok) << c.dstOffset << " " << c.count;
    if (c.ok) {
      EXPECT_EQ(Hex(out), "EE 62 00");
    } else {
      EXPECT_EQ(out, std::vector<uint8_t>(c.dstSize, 0xEE));
    }
  }
  writer->Release();

  // Taken again: empty, and presence bytes until Init.
  CollectableDataWriter* again = ConcurrentPools::Acquire<CollectableDataWriter>();
  EXPECT_EQ(again->Count(), 0);
  EXPECT_FALSE(again->Concrete().SerializesModelIndex());
  again->Writer().Add(item);
  EXPECT_EQ(again->Count(), 10);
  again->Release();
}

TEST(CollectableDataReaderTest, HoldsOneReferenceOfTheBytesUntilItGoesBack) {
  using Shared::CollectableByteArraySegmentWrapper;
  // Bytes in the middle of a larger array: 02 07 00 00 00 then a stray 09.
  const std::vector<uint8_t> raw = {0xAA, 0x01, 0x07, 0x00, 0x00, 0x00, 0x09};
  CollectableByteArraySegmentWrapper* whole = CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment::OfConst(raw));
  Shared::IMultiRefLowLevelByteArray* middle = Shared::Ext_IByteArray::Sub(whole, 1, 5);
  CollectableDataReader* reader = ConcurrentPools::Acquire<CollectableDataReader>();
  EXPECT_TRUE(reader->Init(middle, TrivialFactory::Instance(), nullptr));
  auto item = std::make_unique<Item>();
  uint8_t presence = 0;
  reader->Reader().Add(presence);
  int32_t id = 0;
  reader->Reader().Add(id);
  EXPECT_EQ(presence, 1);
  EXPECT_EQ(id, 7);
  EXPECT_TRUE(reader->Concrete().IsEndOfBuffer());  // the stray byte is not the reader's
  EXPECT_THROW(reader->Reader().ReadByte(), Shared::IndexOutOfRangeException);

  // A second Init gives the first bytes back.
  Shared::IMultiRefLowLevelByteArray* other = Shared::Ext_IByteArray::Sub(whole, 0, 1);
  const int32_t before = whole->RefCount();
  reader->Init(other, TrivialFactory::Instance(), nullptr);
  EXPECT_EQ(whole->RefCount(), before - 1);
  EXPECT_EQ(reader->Reader().ReadByte(), 0xAA);
  reader->Release();
  EXPECT_EQ(whole->RefCount(), 1);  // only ours is left
  whole->Release();
}

#include <gtest/gtest.h>

#include <cmath>

#include "serializer/binary/EndianIndependentSerializer.h"
#include "serializer/binary/ManagedReader.h"
#include "serializer/binary/ManagedWriter.h"
#include "serializer/tests/SerializerTestSupport.h"

namespace BS = Serializer::BinarySerializer;
using BS::EndianIndependentSerializer;
using Serializer::DefaultAllocator;
using SerializerTest::Bytes;
using SerializerTest::Hex;

TEST(EndianIndependentSerializerTest, ProbeChoosesMemoryOrderOnThisHost) {
  const auto d = EndianIndependentSerializer::ProbeHost();
  EXPECT_EQ(d.Char, "01");
  EXPECT_EQ(d.Double, "01234567");
  EXPECT_EQ(d.Float, "0123");
  EXPECT_EQ(d.Int, "0123");
  EXPECT_EQ(d.Long, "01234567");
  EXPECT_EQ(d.Short, "01");
  EXPECT_EQ(EndianIndependentSerializer::debugLog(),
            "Using readers/writers of type:\nCharWriter_01\nCharReader_01\nDoubleWriter_01234567\n"
            "DoubleReader_01234567\nFloatWriter_0123\nFloatReader_0123\nIntWriter_0123\nIntReader_0123\n"
            "LongWriter_01234567\nLongReader_01234567\nShortWriter_01\nShortReader_01\n");
}

TEST(EndianIndependentSerializerTest, Descriptors) {
  EXPECT_EQ(EndianIndependentSerializer::_determineBytesString({0, 1}), "01");
  EXPECT_EQ(EndianIndependentSerializer::_determineBytesString({1, 0}), "10");
  EXPECT_EQ(EndianIndependentSerializer::_determineBytesString({3, 2, 1, 0}), "3210");
  EXPECT_EQ(EndianIndependentSerializer::_determineBytesString({}), "");
  try {
    EndianIndependentSerializer::_determineBytesString({0, 5});
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Can't determine bytes order");
  }
  EndianIndependentSerializer::Descriptors d = EndianIndependentSerializer::ProbeHost();
  d.Int = EndianIndependentSerializer::_determineBytesString({1, 0, 3, 2});
  try {
    EndianIndependentSerializer::Select(d);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unexpected bytes order of type 'int32_t' - '1032'");
  }
  // The reversed descriptors choose the reversed codecs.
  const auto reversed = EndianIndependentSerializer::Select({"10", "76543210", "3210", "3210", "76543210", "10"});
  std::vector<uint8_t> buffer(4);
  reversed.IntWriter->Write(buffer, 0, 0x01020304);
  EXPECT_EQ(Hex(buffer), "01 02 03 04");
}

TEST(EndianIndependentSerializerTest, CodecsAgreeWithTheBackEndsAndCheckTheirBounds) {
  std::vector<uint8_t> buffer(16, 0xAA);
  EXPECT_EQ(EndianIndependentSerializer::IntWriter().Write(buffer, 5, 0x01020304), 9);
  EXPECT_EQ(Hex(buffer), "AA AA AA AA AA 04 03 02 01 AA AA AA AA AA AA AA");

  auto writer = BS::ManagedWriter<DefaultAllocator>::Construct();
  writer.AddChar(u'A');
  writer.AddInt16(-2);
  writer.AddInt64(-1);
  writer.AddSingle(-0.0f);
  writer.AddDouble(-2.5);
  std::vector<uint8_t> viaCodecs(24);
  int32_t pos = 0;
  pos = EndianIndependentSerializer::CharWriter().Write(viaCodecs, pos, u'A');
  pos = EndianIndependentSerializer::ShortWriter().Write(viaCodecs, pos, -2);
  pos = EndianIndependentSerializer::LongWriter().Write(viaCodecs, pos, -1);
  pos = EndianIndependentSerializer::FloatWriter().Write(viaCodecs, pos, -0.0f);
  pos = EndianIndependentSerializer::DoubleWriter().Write(viaCodecs, pos, -2.5);
  EXPECT_EQ(pos, 24);
  EXPECT_EQ(writer.ToArray(), viaCodecs);
  EXPECT_EQ(Hex(viaCodecs), "41 00 FE FF FF FF FF FF FF FF FF FF 00 00 00 80 00 00 00 00 00 00 04 C0");

  int32_t readPos = 0;
  EXPECT_EQ(EndianIndependentSerializer::CharReader().Read(viaCodecs, readPos), u'A');
  EXPECT_EQ(EndianIndependentSerializer::ShortReader().Read(viaCodecs, readPos), -2);
  EXPECT_EQ(EndianIndependentSerializer::LongReader().Read(viaCodecs, readPos), -1);
  EXPECT_TRUE(std::signbit(EndianIndependentSerializer::FloatReader().Read(viaCodecs, readPos)));
  EXPECT_EQ(EndianIndependentSerializer::DoubleReader().Read(viaCodecs, readPos), -2.5);

  // Two bytes before the end, a 32-bit read fails at the third byte.
  int32_t nearEnd = 22;
  EXPECT_THROW(EndianIndependentSerializer::IntReader().Read(viaCodecs, nearEnd), Shared::IndexOutOfRangeException);
  EXPECT_EQ(nearEnd, 25);
  std::vector<uint8_t> small(3, 0);
  EXPECT_THROW(EndianIndependentSerializer::IntWriter().Write(small, 0, -1), Shared::IndexOutOfRangeException);
  EXPECT_EQ(Hex(small), "FF FF FF");
}

TEST(ManagedWriterTest, GrowsByDoublingAndNeverFillsTheLastByte) {
  auto writer = BS::ManagedWriter<DefaultAllocator>::Construct();
  EXPECT_EQ(writer.ByteSize(), 0);
  EXPECT_EQ(writer.Capacity(), 128);
  for (int i = 0; i < 127; ++i) writer.AddByte(uint8_t(i));
  EXPECT_EQ(writer.Capacity(), 128);
  writer.AddByte(127);
  EXPECT_EQ(writer.Capacity(), 256);
  const std::vector<uint8_t> bytes = writer.ToArray();
  for (int i = 0; i < 128; ++i) ASSERT_EQ(bytes[size_t(i)], i);

  auto big = BS::ManagedWriter<DefaultAllocator>::Construct();
  big.AddBytes(std::vector<uint8_t>(1000, 1));
  EXPECT_EQ(big.Capacity(), 1024);
  auto bigger = BS::ManagedWriter<DefaultAllocator>::Construct();
  bigger.AddBytes(std::vector<uint8_t>(1024, 1));
  EXPECT_EQ(bigger.Capacity(), 2048);
  bigger.Clear();
  EXPECT_EQ(bigger.ByteSize(), 0);
  EXPECT_EQ(bigger.Capacity(), 2048);
  bigger.AddByte(9);
  int32_t size = 0;
  const std::vector<uint8_t>& own = bigger.ShowByteDataUnsafe(size);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(own.size(), 2048u);
  EXPECT_EQ(own[0], 9);
  EXPECT_FALSE(bigger.CanPackPrimitives());
}

TEST(ManagedWriterTest, RangesAndDestinationsAreChecked) {
  auto writer = BS::ManagedWriter<DefaultAllocator>::Construct();
  const std::vector<uint8_t> source = {1, 2, 3, 4};
  writer.AddBytes(source, 1, 2);
  EXPECT_THROW(writer.AddBytes(source, 3, 2), Shared::ArgumentOutOfRangeException);
  EXPECT_THROW(writer.AddBytes(source, -1, 1), Shared::ArgumentOutOfRangeException);
  EXPECT_EQ(writer.ByteSize(), 2);
  std::vector<uint8_t> dst(4, 0);
  writer.WriteTo(dst, 2);
  EXPECT_EQ(Hex(dst), "00 00 02 03");
  EXPECT_THROW(writer.WriteTo(dst, 3), Shared::ArgumentException);
  EXPECT_THROW(writer.WriteTo(dst, -1), Shared::ArgumentException);
  std::vector<uint8_t> empty;
  auto fresh = BS::ManagedWriter<DefaultAllocator>::Construct();
  fresh.WriteTo(empty, 0);
}

TEST(ManagedReaderTest, WindowIsClamped) {
  BS::ManagedReader reader;
  EXPECT_TRUE(reader.IsEndOfBuffer());
  EXPECT_EQ(reader.BufferPos(), 0);
  const std::vector<uint8_t> three(3), twenty(20);
  reader.Reset(three, 5, -1);
  EXPECT_EQ(reader.BufferPos(), 3);
  EXPECT_EQ(reader.BufferSize(), 3);
  EXPECT_TRUE(reader.IsEndOfBuffer());
  reader.Reset(twenty, -4, 10);
  EXPECT_EQ(reader.BufferPos(), 0);
  EXPECT_EQ(reader.BufferSize(), 10);
  reader.Reset(twenty, 2, 30);
  EXPECT_EQ(reader.BufferPos(), 2);
  EXPECT_EQ(reader.BufferSize(), 20);
  reader.Reset(40);
  EXPECT_EQ(reader.BufferPos(), 20);
  reader.Reset();
  EXPECT_EQ(reader.BufferPos(), 0);
  EXPECT_EQ(reader.BufferSize(), 0);
}

TEST(ManagedReaderTest, ReadsStopAtTheWindowsEnd) {
  std::vector<uint8_t> bytes(16);
  for (int i = 0; i < 16; ++i) bytes[size_t(i)] = uint8_t(i);
  BS::ManagedReader reader;
  reader.Reset(bytes, 4, 8);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(reader.ReadByte(), i);
  EXPECT_TRUE(reader.IsEndOfBuffer());
  EXPECT_THROW(reader.ReadByte(), Shared::IndexOutOfRangeException);
  EXPECT_EQ(reader.BufferPos(), 8);
  reader.Reset(6);
  EXPECT_THROW(reader.ReadInt32(), Shared::IndexOutOfRangeException);
  EXPECT_EQ(reader.BufferPos(), 6);
  std::vector<uint8_t> out(3);
  EXPECT_THROW(reader.ReadBytes(out), Shared::IndexOutOfRangeException);
  EXPECT_EQ(reader.ReadUInt16(), 0x0706);
  EXPECT_TRUE(reader.CanRead(0, 8));
  EXPECT_FALSE(reader.CanRead(1, 1));
}

TEST(ManagedReaderTest, ReadsEveryWidth) {
  const auto bytes = Bytes("FF | FE | 02 | 41 00 | FE FF | CD AB | 01 00 00 00 | 34 12 00 00 |"
                           "FE FF FF FF FF FF FF FF | 01 00 00 00 00 00 00 80 | 00 00 80 3F | 00 00 00 00 00 00 F0 3F");
  BS::ManagedReader r;
  r.Reset(bytes, 0, -1);
  EXPECT_EQ(r.ReadByte(), 0xFF);
  EXPECT_EQ(r.ReadSByte(), -2);
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_EQ(r.ReadChar(), u'A');
  EXPECT_EQ(r.ReadInt16(), -2);
  EXPECT_EQ(r.ReadUInt16(), 0xABCD);
  EXPECT_EQ(r.ReadInt32(), 1);
  EXPECT_EQ(r.ReadUInt32(), 0x1234u);
  EXPECT_EQ(r.ReadInt64(), -2);
  EXPECT_EQ(r.ReadUInt64(), 0x8000000000000001ull);
  EXPECT_EQ(r.ReadSingle(), 1.0f);
  EXPECT_EQ(r.ReadDouble(), 1.0);
  EXPECT_TRUE(r.IsEndOfBuffer());
}

/*
 * Pins the byte layout of the binary format and checks that reading restores what was written.
 * Values go through DataWriter into a byte vector, which is compared with a literal hex dump or
 * handed to a BytesReader that must take them in the same order. Arrays and strings start with a
 * count prefix, tested on its own through Helper, and null stays distinct from empty.
 * ElementBuffer covers the other kind of back end, which stores typed elements and plain counts
 * instead of bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/EndianIndependentSerializer.h"
#include "serializer/binary/Helper.h"
#include "serializer/tests/SerializerTestSupport.h"

using namespace Serializer;
using Serializer::BinarySerializer::Helper;
using Serializer::BinarySerializer::ManagedReader;
using Serializer::BinarySerializer::ManagedWriter;
using Serializer::BinarySerializer::SerializerExtensions;
namespace BS = Serializer::BinarySerializer;
using SerializerTest::Bytes;
using SerializerTest::Hex;

namespace {

// Returns just the prefix that Helper writes for count. The optional result receives the success
// flag, because bytes come out even when the count is refused.
std::vector<uint8_t> PrefixBytes(int32_t count, bool* result = nullptr) {
  auto writer = ManagedWriter<DefaultAllocator>::Construct();
  const bool ok = Helper::WriteArraySize(writer, count);
  if (result) *result = ok;
  return writer.ToArray();
}

// Reads one prefix from the start of bytes. The optional consumed receives the reader's position
// afterwards, which shows how many bytes the prefix took.
int32_t ReadPrefix(const std::vector<uint8_t>& bytes, int32_t* consumed = nullptr) {
  ManagedReader reader;
  reader.Reset(bytes, 0, -1);
  const int32_t count = Helper::ReadArraySize(reader);
  if (consumed) *consumed = reader.BufferPos();
  return count;
}

}  // namespace

TEST(HelperPrefixTest, WritesTheCompactFormAtEveryBoundary) {
  // The stored number is n = count + 1, so null (-1) becomes 0 and an empty array 1. Up to 127 it
  // takes one byte. Above that the first byte holds the low seven bits with 0x80 set, and a second
  // byte below 0x80 ends the prefix. If that one has 0x80 set too, the remaining 16 bits follow in
  // little-endian order. For 100000, n is 0x186A1: A1 and 8D carry 0x21 and 0x0D, and 06 00
  // carries n >> 14 = 6.
  const struct {
    int32_t count;
    const char* bytes;
  } cases[] = {
      {-1, "00"},          {0, "01"},          {126, "7F"},         {127, "80 01"},
      {128, "81 01"},      {255, "80 02"},     {1000, "E9 07"},     {16382, "FF 7F"},
      {16383, "80 80 01 00"}, {65535, "80 80 04 00"}, {100000, "A1 8D 06 00"}, {1073741822, "FF FF FF FF"},
  };
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(Hex(PrefixBytes(c.count, &ok)), c.bytes) << c.count;
    EXPECT_TRUE(ok) << c.count;
    int32_t consumed = 0;
    EXPECT_EQ(ReadPrefix(Bytes(c.bytes), &consumed), c.count);
    EXPECT_EQ(size_t(consumed), Bytes(c.bytes).size());
  }
}

// The four-byte form has room for 7 + 7 + 16 = 30 bits, so n may be at most 1073741823 and the
// count one less. A larger count returns false but still writes the null byte, so a caller that
// ignores the result produces a null array.
TEST(HelperPrefixTest, RefusesCountsBeyondTheLargest) {
  bool ok = true;
  EXPECT_EQ(Hex(PrefixBytes(1073741823, &ok)), "00");
  EXPECT_FALSE(ok);
  // Negative counts other than -1 are null too.
  EXPECT_EQ(Hex(PrefixBytes(-7, &ok)), "00");
  EXPECT_TRUE(ok);
}

// The reader does not insist on the shortest form: 81 00 and 81 80 00 00 both decode to n = 1, an
// empty array. Comparing raw prefix bytes is therefore not the same as comparing counts.
TEST(HelperPrefixTest, ReadsLongerFormsThanNeeded) {
  EXPECT_EQ(ReadPrefix(Bytes("81 00")), 0);
  EXPECT_EQ(ReadPrefix(Bytes("81 80 00 00")), 0);
  EXPECT_EQ(ReadPrefix(Bytes("00")), -1);
  EXPECT_EQ(ReadPrefix(Bytes("7F")), 126);
}

TEST(HelperPrefixTest, EveryCountReadsBackUnchanged) {
  std::vector<int32_t> counts;
  for (int32_t c = -1; c < 20000; ++c) counts.push_back(c);
  // A fixed start value and unsigned wraparound give the same sequence on each run. The modulo
  // keeps the counts between 0 and MaxArrayLength, which spreads them over the four-byte form.
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1664525u + 1013904223u;
    counts.push_back(int32_t(x % uint32_t(Helper::MaxArrayLength + 1)));
  }
  // The upper limit is added by hand, since the sequence need not hit it.
  counts.push_back(Helper::MaxArrayLength);
  for (const int32_t c : counts) {
    const std::vector<uint8_t> bytes = PrefixBytes(c);
    int32_t consumed = 0;
    // ASSERT ends the test at the first bad count, where EXPECT could print tens of thousands of
    // failures.
    ASSERT_EQ(ReadPrefix(bytes, &consumed), c);
    ASSERT_EQ(size_t(consumed), bytes.size());
    ASSERT_EQ(bytes.size(), size_t(Helper::GetArrayLengthSize(c)));
  }
}

TEST(HelperPrefixTest, LengthSizes) {
  EXPECT_EQ(Helper::GetArrayLengthSize(0), 1);
  EXPECT_EQ(Helper::GetArrayLengthSize(126), 1);
  EXPECT_EQ(Helper::GetArrayLengthSize(127), 2);
  EXPECT_EQ(Helper::GetArrayLengthSize(16382), 2);
  EXPECT_EQ(Helper::GetArrayLengthSize(16383), 4);
  EXPECT_EQ(Helper::GetArrayLengthSize(1073741822), 4);
  EXPECT_EQ(Helper::GetArrayLengthSize(-1), 1);
  const std::vector<int>* none = nullptr;
  // A null pointer is sized like a count of -1: the single null byte.
  EXPECT_EQ(Helper::GetArrayLengthSize(none), 1);
  const std::vector<int> many(16383);
  EXPECT_EQ(Helper::GetArrayLengthSize(&many), 4);
  EXPECT_EQ(Helper::GetArrayLengthSize(std::optional<std::string>()), 1);
  EXPECT_EQ(Helper::GetArrayLengthSize(std::optional<std::string>("")), 1);
  // 127 characters give n = 128, the first value that needs a second byte.
  EXPECT_EQ(Helper::GetArrayLengthSize(std::optional<std::string>(std::string(127, 'a'))), 2);
  // Counted in UTF-16 code units: 64 characters outside the basic plane are 128 units.
  std::string wide;
  for (int i = 0; i < 64; ++i) wide += "\xF0\x9F\x98\x80";
  // Counting characters instead of units would give 64 and a one-byte prefix.
  EXPECT_EQ(Helper::GetArrayLengthSize(&wide), 2);
}

// A back end that packs primitives gets the count as an ordinary Int32, without the added one, so
// null is stored as -1 itself.
TEST(HelperPrefixTest, PackedBackEndsWriteThePlainCount) {
  SerializerTest::ElementBuffer buffer;
  EXPECT_TRUE(Helper::WriteArraySize(buffer.Writer.Writer, -1));
  EXPECT_TRUE(Helper::WriteArraySize(buffer.Writer.Writer, 5));
  EXPECT_EQ(buffer.Elements(), (std::vector<std::string>{"Int32: -1", "Int32: 5"}));
  EXPECT_EQ(Helper::ReadArraySize(buffer.Reader.Reader), -1);
  EXPECT_EQ(Helper::ReadArraySize(buffer.Reader.Reader), 5);
}

// Values follow each other without padding or type tags, low byte first. The int16 -2 is FE FF,
// negative zero sets just the sign bit in its last byte (00 00 00 80), and -2.5 ends in 04 C0.
TEST(PrimitiveEncodingTest, LittleEndianBitPatterns) {
  DataWriter writer(TrivialFactory::Instance());
  bool t = true, f = false;
  int16_t s = -2;
  uint16_t us = 0xABCD;
  int32_t i = 1;
  uint32_t ui = 0x1234;
  int64_t l = -2;
  float fl = 1.0f;
  double d = 1.0;
  char16_t ch = u'A';
  float negZero = -0.0f;
  double minus25 = -2.5;
  writer.Add(t);
  writer.Add(f);
  writer.Add(s);
  writer.Add(us);
  writer.Add(i);
  writer.Add(ui);
  writer.Add(l);
  writer.Add(fl);
  writer.Add(d);
  writer.Add(ch);
  writer.Add(negZero);
  writer.Add(minus25);
  EXPECT_EQ(Hex(writer.ToArray()),
            "01 00 FE FF CD AB 01 00 00 00 34 12 00 00 FE FF FF FF FF FF FF FF 00 00 80 3F "
            "00 00 00 00 00 00 F0 3F 41 00 00 00 00 80 00 00 00 00 00 00 04 C0");
}

TEST(PrimitiveEncodingTest, ReaderTakesAnyNonZeroByteAsTrueAndKeepsNaNPayloads) {
  // The bytes are a boolean of 2, a boolean of 0, the float 0x7FC00001 and the double
  // 0x7FF8000000000001, both NaN with the lowest payload bit set.
  SerializerTest::BytesReader<> reader(Bytes("02 00 01 00 C0 7F 01 00 00 00 00 00 F8 7F"));
  bool a = false, b = true;
  reader->Add(a);
  reader->Add(b);
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  float f = 0;
  double d = 0;
  reader->Add(f);
  reader->Add(d);
  // NaN is unequal to itself, so the bits are copied out and compared as integers.
  uint32_t fbits;
  std::memcpy(&fbits, &f, 4);
  uint64_t dbits;
  std::memcpy(&dbits, &d, 8);
  EXPECT_EQ(fbits, 0x7FC00001u);
  EXPECT_EQ(dbits, 0x7FF8000000000001ull);
  EXPECT_TRUE(reader->IsEndOfBuffer());
}

TEST(StringEncodingTest, NullEmptyAndText) {
  DataWriter writer(TrivialFactory::Instance());
  std::optional<std::string> none;
  std::string empty;
  std::string abc = "abc";
  writer.Add(none);
  writer.Add(empty);
  writer.Add(abc);
  EXPECT_EQ(Hex(writer.ToArray()), "00 01 04 61 00 62 00 63 00");

  SerializerTest::BytesReader<> reader(writer.ToArray());
  // The first target starts with a value, to show that reading null clears it; the other two start
  // empty and must gain one.
  std::optional<std::string> a = "x", b, c;
  reader->Add(a);
  reader->Add(b);
  reader->Add(c);
  EXPECT_FALSE(a.has_value());
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*b, "");
  EXPECT_EQ(c, "abc");
}

// A plain std::string has no null state, so the prefixes 00 and 01 both leave it empty. Code that
// must tell them apart needs std::optional.
TEST(StringEncodingTest, PlainStringsReadNullAsEmpty) {
  SerializerTest::BytesReader<> reader(Bytes("00 01"));
  std::string a = "old", b = "old";
  reader->Add(a);
  reader->Add(b);
  EXPECT_EQ(a, "");
  EXPECT_EQ(b, "");
}

TEST(StringEncodingTest, CharactersOutsideTheBasicPlaneTakeTwoUnits) {
  // U+1F600 is the surrogate pair D83D DE00; "é" is one unit 00E9.
  std::string text = "\xC3\xA9\xF0\x9F\x98\x80!";
  DataWriter writer(TrivialFactory::Instance());
  writer.Add(text);
  // The prefix 05 stands for four units: 00E9, D83D, DE00 and 0021. It counts neither the three
  // characters nor the seven UTF-8 bytes.
  EXPECT_EQ(Hex(writer.ToArray()), "05 E9 00 3D D8 00 DE 21 00");
  SerializerTest::BytesReader<> reader(writer.ToArray());
  std::string back;
  reader->Add(back);
  EXPECT_EQ(back, text);
}

TEST(StringEncodingTest, UnpairedSurrogatesReadAsReplacementCharacters) {
  // The four units are D83D, 0041, DE00 and D83D. The first high surrogate is followed by a
  // letter, the low one has no high one before it, and the last high one ends the string. Each
  // becomes U+FFFD, and the letter in between survives.
  SerializerTest::BytesReader<> reader(Bytes("05 3D D8 41 00 00 DE 3D D8"));
  std::string back;
  reader->Add(back);
  EXPECT_EQ(back, "\xEF\xBF\xBD" "A" "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(StringEncodingTest, LongStringsUseTheWiderPrefix) {
  std::string text(200, 'z');
  DataWriter writer(TrivialFactory::Instance());
  writer.Add(text);
  const std::vector<uint8_t> bytes = writer.ToArray();
  ASSERT_EQ(bytes.size(), 2u + 400u);
  EXPECT_EQ(bytes[0], 0xC9);  // n = 201: its low seven bits with the continuation flag
  EXPECT_EQ(bytes[1], 0x01);
  SerializerTest::BytesReader<> reader(bytes);
  std::string back;
  reader->Add(back);
  EXPECT_EQ(back, text);
}

TEST(StringEncodingTest, AsciiAndOtherUnitsMixAtEveryPosition) {
  // Runs read sixteen units at a time: a unit that is not ASCII in a run,
  // in the tail, or one whose high byte is set, and strings read again into
  // the same storage.
  std::vector<std::string> texts;
  for (const size_t length : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(40)}) {
    const std::string base(length, 'k');
    texts.push_back(base);
    for (const size_t at : {size_t(0), size_t(7), size_t(16), length ? length - 1 : 0}) {
      // Positions past the end are skipped, so the empty string has no variants and one of length
      // 1 is changed at 0 only. For length 17, position 16 is also the last one and is simply
      // tested twice.
      if (at >= length) continue;
      std::string wide = base;
      wide.replace(at, 1, "\xC3\xA9");  // U+00E9: low byte above 0x7F
      texts.push_back(wide);
      std::string high = base;
      // This unit has a low byte of zero, so a check of low bytes alone would take it for ASCII.
      high.replace(at, 1, "\xC4\x80");  // U+0100: high byte set
      texts.push_back(high);
    }
  }
  DataWriter writer(TrivialFactory::Instance());
  for (std::string& t : texts) writer.Add(t);
  SerializerTest::BytesReader<> reader(writer.ToArray());
  // Starts longer than any of the texts, so characters left over from an earlier read would show
  // in the comparison.
  std::string read = std::string(64, 'x');
  for (const std::string& t : texts) {
    reader->Add(read);
    EXPECT_EQ(read, t);
  }
  EXPECT_TRUE(reader->IsEndOfBuffer());
}

TEST(StringEncodingTest, AsciiTextIsWrittenUnitByUnitAtEveryLength) {
  // Written sixteen characters at a time: every length around a run's end,
  // each character a different one, and a character that is no ASCII
  // behind the first run (the whole string then takes the UTF-16 path).
  for (size_t length = 0; length <= 49; ++length) {
    std::string text;
    // The highest character is 0x21 + 48 = 0x51, so the text stays ASCII, and distinct characters
    // expose swapped or repeated ones.
    for (size_t i = 0; i < length; ++i) text.push_back(char(0x21 + i));
    DataWriter writer(TrivialFactory::Instance());
    writer.Add(text);
    // The longest text gives 50, which still fits the one-byte prefix.
    std::vector<uint8_t> expected = {uint8_t(length + 1)};
    for (const char c : text) {
      expected.push_back(uint8_t(c));
      expected.push_back(0);
    }
    EXPECT_EQ(writer.ToArray(), expected) << length;
  }
  std::string mixed = std::string(20, 'a') + "\xC3\xA9" + std::string(12, 'b');
  DataWriter writer(TrivialFactory::Instance());
  writer.Add(mixed);
  // 20 + 1 + 12 = 33 units, although the UTF-8 text has 34 bytes.
  std::vector<uint8_t> expected = {uint8_t(33 + 1)};
  for (int i = 0; i < 20; ++i) expected.insert(expected.end(), {0x61, 0x00});
  expected.insert(expected.end(), {0xE9, 0x00});
  for (int i = 0; i < 12; ++i) expected.insert(expected.end(), {0x62, 0x00});
  EXPECT_EQ(writer.ToArray(), expected);
}

TEST(ArrayEncodingTest, PrimitiveArrays) {
  DataWriter writer(TrivialFactory::Instance());
  std::vector<int32_t> ints = {1, 2, 3};
  std::optional<std::vector<int32_t>> none;
  std::vector<int32_t> empty;
  std::vector<uint8_t> bytes = {0xAA, 0xBB};
  std::vector<std::optional<std::string>> strings = {std::string("a"), std::nullopt, std::string("")};
  writer.Add(ints);
  writer.Add(none);
  writer.Add(empty);
  writer.Add(bytes);
  writer.Add(strings);
  // Three ints are 04 and twelve bytes, the null list is 00, the empty one 01, and two raw bytes
  // are 03 AA BB. In the string list 04 is the outer count, followed by 02 61 00 for "a", 00 for
  // null and 01 for the empty string.
  EXPECT_EQ(Hex(writer.ToArray()), "04 01 00 00 00 02 00 00 00 03 00 00 00 00 01 03 AA BB 04 02 61 00 00 01");

  SerializerTest::BytesReader<> reader(writer.ToArray());
  // Old contents must be replaced, not appended to, and a list that is present must turn into
  // nullopt.
  std::vector<int32_t> ints2 = {9};
  std::optional<std::vector<int32_t>> none2 = std::vector<int32_t>{7};
  std::optional<std::vector<int32_t>> empty2;
  std::vector<uint8_t> bytes2;
  std::vector<std::optional<std::string>> strings2;
  reader->Add(ints2);
  reader->Add(none2);
  reader->Add(empty2);
  reader->Add(bytes2);
  reader->Add(strings2);
  EXPECT_EQ(ints2, ints);
  EXPECT_FALSE(none2.has_value());
  ASSERT_TRUE(empty2.has_value());
  EXPECT_TRUE(empty2->empty());
  EXPECT_EQ(bytes2, bytes);
  EXPECT_EQ(strings2, strings);
  EXPECT_TRUE(reader->IsEndOfBuffer());
}

TEST(ArrayEncodingTest, EveryPrimitiveArrayRoundTrips) {
  // std::vector<bool> packs its elements as bits and cannot hand out a bool reference or a plain
  // array, so it cannot be handled like the other vectors here.
  std::vector<bool> bools = {true, false, true};
  std::vector<int16_t> shorts = {-1, 2, INT16_MIN};
  std::vector<uint16_t> ushorts = {0, 65535};
  std::vector<uint32_t> uints = {0xFFFFFFFFu, 7};
  std::vector<int64_t> longs = {INT64_MIN, 0, INT64_MAX};
  std::vector<float> floats = {1.5f, -0.0f, std::numeric_limits<float>::infinity()};
  std::vector<std::string> texts = {"x", "", "\xF0\x9F\x98\x80"};
  DataWriter writer(TrivialFactory::Instance());
  writer.Add(bools);
  writer.Add(shorts);
  writer.Add(ushorts);
  writer.Add(uints);
  writer.Add(longs);
  writer.Add(floats);
  writer.Add(texts);

  SerializerTest::BytesReader<> reader(writer.ToArray());
  std::vector<bool> bools2;
  std::vector<int16_t> shorts2;
  std::vector<uint16_t> ushorts2;
  std::vector<uint32_t> uints2;
  std::vector<int64_t> longs2;
  std::vector<float> floats2;
  std::vector<std::string> texts2;
  reader->Add(bools2);
  reader->Add(shorts2);
  reader->Add(ushorts2);
  reader->Add(uints2);
  reader->Add(longs2);
  reader->Add(floats2);
  reader->Add(texts2);
  EXPECT_EQ(bools2, bools);
  EXPECT_EQ(shorts2, shorts);
  EXPECT_EQ(ushorts2, ushorts);
  EXPECT_EQ(uints2, uints);
  EXPECT_EQ(longs2, longs);
  EXPECT_EQ(floats2, floats);
  // -0.0f equals 0.0f, so the vector comparison above cannot see a lost sign.
  EXPECT_TRUE(std::signbit(floats2[1]));
  EXPECT_EQ(texts2, texts);
  EXPECT_TRUE(reader->IsEndOfBuffer());
}

// These lists go through the free AddArray function rather than the serializer's own Add, but the
// prefix rules are the same: 03 for two doubles, 00 for null and 01 for empty.
TEST(ArrayEncodingTest, GenericArrayExtensionCoversTheOtherElementTypes) {
  DataWriter writer(TrivialFactory::Instance());
  std::vector<double> doubles = {1.0, -2.5};
  std::optional<std::vector<uint64_t>> none;
  std::vector<char16_t> chars;
  SerializerExtensions::AddArray(writer, doubles);
  SerializerExtensions::AddArray(writer, none);
  SerializerExtensions::AddArray(writer, chars);
  EXPECT_EQ(Hex(writer.ToArray()), "03 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 04 C0 00 01");

  SerializerTest::BytesReader<> reader(writer.ToArray());
  std::vector<double> doubles2;
  std::optional<std::vector<uint64_t>> none2 = std::vector<uint64_t>{1};
  std::optional<std::vector<char16_t>> chars2;
  SerializerExtensions::AddArray(*reader, doubles2);
  SerializerExtensions::AddArray(*reader, none2);
  SerializerExtensions::AddArray(*reader, chars2);
  EXPECT_EQ(doubles2, doubles);
  EXPECT_FALSE(none2.has_value());
  ASSERT_TRUE(chars2.has_value());
  EXPECT_TRUE(chars2->empty());
}

TEST(ArrayEncodingTest, ElementBufferPacksCountsAndPrimitives) {
  SerializerTest::ElementBuffer buffer;
  std::vector<int32_t> ints = {1, 2, 3};
  std::optional<std::vector<int32_t>> none;
  std::string text = "ab";
  buffer.Writer.Add(ints);
  buffer.Writer.Add(none);
  buffer.Writer.Add(text);
  // The first 3 is the count of the ints and the second their last element. Null is the lone -1,
  // and the string is its unit count followed by one UInt16 per unit.
  EXPECT_EQ(buffer.Elements(), (std::vector<std::string>{"Int32: 3", "Int32: 1", "Int32: 2", "Int32: 3", "Int32: -1",
                                                         "Int32: 2", "UInt16: 97", "UInt16: 98"}));

  EXPECT_TRUE(buffer.Reader.CanPackPrimitives());
  std::vector<int32_t> ints2;
  // Starts as a present but empty list, so only a real null read makes it nullopt.
  std::optional<std::vector<int32_t>> none2 = std::vector<int32_t>{};
  std::string text2;
  buffer.Reader.Add(ints2);
  buffer.Reader.Add(none2);
  buffer.Reader.Add(text2);
  EXPECT_EQ(ints2, ints);
  EXPECT_FALSE(none2.has_value());
  EXPECT_EQ(text2, "ab");
  EXPECT_TRUE(buffer.Reader.IsEndOfBuffer());
}

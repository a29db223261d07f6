/*
 * Checks the fixed-size value blocks, the text wrapper over them and the one-element payload
 * wrappers, in memory and as serialized bytes. A block keeps its length plus one in a marker, so
 * zeroed memory is a null block and marker 1 is an empty one. The helpers fill a block with a
 * known pattern, dump its words in storage order and write a model to bytes, which the tests
 * compare with each other and read back through BytesReader. The properties shared by the arrays
 * run as typed tests, and those tied to word layout use the byte blocks directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "serializer/tests/SerializerTestSupport.h"
#include "serializer/unions/Unions.h"

using namespace Shared::Union;
using namespace SerializerTest;

namespace {

// The model is taken by non-const reference because the same Add call is used for reading, where
// it fills the model.
template <class M>
std::vector<uint8_t> Write(M& model) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  EXPECT_TRUE(writer.Add(model));
  return writer.ToArray();
}

// The block's bytes in storage order.
template <class B>
std::vector<uint8_t> Storage(const B& block) {
  std::vector<uint8_t> out(sizeof(B));
  for (int32_t k = 0; k < B::Words; ++k) {
    // Taking the bytes out by shifting gives the low byte first on any host, so the result can be
    // compared with the serialized form.
    const uint64_t w = B::Word(block, k).mBytes;
    for (int32_t b = 0; b < 8; ++b) out[size_t(k * 8 + b)] = uint8_t(w >> (8 * b));
  }
  return out;
}

// The length is set before the items, since SetItem refuses an index outside the current length. A
// length of -1 skips the loop and leaves a null block. Even 79 items stay distinct, running from
// A0 to EE.
template <class B>
B Filled(int32_t length) {
  B block{};
  block.SetLength(length);
  for (int32_t i = 0; i < length; ++i) block.SetItem(i, uint8_t(0xA0 + i));
  return block;
}

// The fixed arrays as one family: Bytes23, Bytes71 and Array6<int32_t>.
template <class A>
struct Element {
  using Type = uint8_t;
};
// The item type is needed to cast the test values, and the array of integers is the one that does
// not hold bytes.
template <>
struct Element<Array6<int32_t>> {
  using Type = int32_t;
};

template <class A>
class FixedArrayTest : public ::testing::Test {};
using FixedArrays = ::testing::Types<Bytes23, Bytes71, Array6<int32_t>>;
TYPED_TEST_SUITE(FixedArrayTest, FixedArrays);

// A zero marker means length -1, so even index 0 is out of range for both reading and writing.
TYPED_TEST(FixedArrayTest, ZeroFilledIsNullAndEveryAccessFails) {
  TypeParam a{};
  EXPECT_EQ(a.Length(), -1);
  EXPECT_TRUE(a.IsNull());
  for (const int32_t id : {-1, 0, 1, TypeParam::Capacity()}) {
    EXPECT_THROW(a.Item(id), Shared::IndexOutOfRangeException) << id;
    EXPECT_THROW(a.SetItem(id, 1), Shared::IndexOutOfRangeException) << id;
  }
  // Empty is not null, but it has no items either.
  a.SetLength(0);
  EXPECT_FALSE(a.IsNull());
  EXPECT_THROW(a.Item(0), Shared::IndexOutOfRangeException);
}

TYPED_TEST(FixedArrayTest, AddFillsToCapacityThenRefusesWithoutChange) {
  using E = typename Element<TypeParam>::Type;
  TypeParam a{};
  // Adding to a null array starts it at length 1; no SetLength is needed first.
  ASSERT_TRUE(a.Add(E(7)));
  EXPECT_EQ(a.Length(), 1);
  EXPECT_EQ(a.Item(0), E(7));
  for (int32_t i = 1; i < TypeParam::Capacity(); ++i) ASSERT_TRUE(a.Add(E(i + 10))) << i;
  EXPECT_EQ(a.Length(), TypeParam::Capacity());
  const TypeParam full = a;
  // A full array reports false instead of throwing, and the comparison with the copy taken before
  // shows that neither the length nor an item changed.
  EXPECT_FALSE(a.Add(E(99)));
  EXPECT_TRUE(a == full);
  for (int32_t i = 1; i < TypeParam::Capacity(); ++i) EXPECT_EQ(a.Item(i), E(i + 10));
}

TYPED_TEST(FixedArrayTest, LengthAboveCapacityOrBelowNullIsRefused) {
  TypeParam a{};
  a.SetLength(TypeParam::Capacity());
  EXPECT_EQ(a.Length(), TypeParam::Capacity());
  // The values are one past the end, one far above the capacities and one below the null length. A
  // refused length must leave the old one in place, which is checked after each throw.
  for (const int32_t bad : {TypeParam::Capacity() + 1, 200, -2}) {
    EXPECT_THROW(a.SetLength(bad), Shared::ArgumentOutOfRangeException) << bad;
    EXPECT_EQ(a.Length(), TypeParam::Capacity()) << bad;
  }
  a.SetLength(-1);
  EXPECT_TRUE(a.IsNull());
}

// SetNull resets the length and leaves the items alone, so a later SetLength exposes them again.
// Code that reuses an array this way must write its items before relying on them.
TYPED_TEST(FixedArrayTest, SetNullKeepsTheDataForALaterLength) {
  using E = typename Element<TypeParam>::Type;
  TypeParam a{};
  for (int32_t i = 0; i < 6; ++i) a.Add(E(i + 1));
  a.SetNull();
  EXPECT_TRUE(a.IsNull());
  EXPECT_THROW(a.Item(0), Shared::IndexOutOfRangeException);
  a.SetLength(5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(a.Item(i), E(i + 1));
}

TEST(FixedArrayTest, AMarkerAboveTheCapacityReadsAsTheCapacity) {
  Bytes23 b23{};
  // Sets the low byte of the first word, the marker, directly to a value that SetLength would
  // refuse, as bytes read from input could.
  b23.mBytes0.mBytes = 200;
  EXPECT_EQ(b23.Length(), 23);
  EXPECT_FALSE(b23.Add(1));
  Bytes71 b71{};
  b71.mBytes0.mBytes = 200;
  // Bytes71 spans ten words, so its capacity is 80 bytes less the marker, 79, whatever the number
  // in its name suggests.
  EXPECT_EQ(b71.Length(), 79);
  Array6<int32_t> a6{};
  a6.mCount = 200;
  EXPECT_EQ(a6.Length(), 6);
  // Marker 8 would mean length 7, the first value past the capacity of 6.
  a6.mCount = 8;
  EXPECT_EQ(a6.Length(), 6);
}

// Just the low three bits of the index count: 9 lands on byte 1, -1 on byte 7 and 15 on byte 7
// again. No index is refused, so range checks belong to the block that owns the word.
TEST(BytesBufferTest, IndexIsTakenModuloEightLittleEndian) {
  BytesBuffer w;
  w.SetItem(0, 0x11);
  w.SetItem(9, 0x22);   // byte 1
  w.SetItem(-1, 0x88);  // byte 7
  EXPECT_EQ(w.mBytes, 0x8800000000002211ull);
  EXPECT_EQ(w.Item(8), 0x11);
  EXPECT_EQ(w.Item(15), 0x88);
  w.SetItem(1, 0x33);
  EXPECT_EQ(w.mBytes, 0x8800000000003311ull);
}

TEST(ByteBlockTest, DataByteILivesInByteIPlusOneOfTheBlock) {
  Bytes71 block = Filled<Bytes71>(79);
  const std::vector<uint8_t> storage = Storage(block);
  // The marker is the length plus one: 79 + 1.
  EXPECT_EQ(storage[0], 80);  // the marker
  for (int32_t i = 0; i < 79; ++i) EXPECT_EQ(storage[size_t(i + 1)], uint8_t(0xA0 + i)) << i;
  // Data byte 6 is the top byte of word 0, data byte 7 the low byte of word 1.
  EXPECT_EQ(block.mBytes0.mBytes >> 56, 0xA6u);
  EXPECT_EQ(block.mBytes1.mBytes & 0xFF, 0xA7u);
  // A write changes only its own byte.
  block.SetItem(7, 0x01);
  EXPECT_EQ(block.mBytes1.mBytes & 0xFF, 0x01u);
  EXPECT_EQ((block.mBytes1.mBytes >> 8) & 0xFF, 0xA8u);
  EXPECT_EQ(block.mBytes0.mBytes >> 56, 0xA6u);
}

// A zero in bytes23 marks a length that does not fit Bytes23, so that half of the case is skipped.
struct SizeCase {
  int32_t length;
  size_t bytes23;
  size_t bytes71;
};

TEST(ByteBlockTest, SerialisedFormIsTheWordsTheLengthReaches) {
  // The size is the marker plus the data, rounded up to whole eight-byte words, and at least one
  // word. Length 7 fills the first word exactly (8 bytes), while length 8 needs 9 bytes and so
  // takes 16.
  const SizeCase cases[] = {{-1, 8, 8},  {0, 8, 8},   {7, 8, 8},   {8, 16, 16},  {15, 16, 16},
                            {16, 24, 24}, {23, 24, 24}, {63, 0, 64}, {71, 0, 72}, {72, 0, 80}, {79, 0, 80}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.length);
    if (c.bytes23 != 0) {
      Bytes23 b = Filled<Bytes23>(c.length);
      const std::vector<uint8_t> bytes = Write(b);
      ASSERT_EQ(bytes.size(), c.bytes23);
      EXPECT_EQ(size_t(b.SerializedSize()), c.bytes23);
      const std::vector<uint8_t> storage = Storage(b);
      // The written form is a plain prefix of the storage, with no separate length in front.
      EXPECT_EQ(bytes, std::vector<uint8_t>(storage.begin(), storage.begin() + std::ptrdiff_t(c.bytes23)));
      Bytes23 read;
      BytesReader<> reader(bytes);
      ASSERT_TRUE(reader->Add(read));
      // The reader must stop right after the words that the marker calls for, or the next field in
      // a larger record would be read from the wrong place.
      EXPECT_TRUE(reader->IsEndOfBuffer());
      EXPECT_EQ(read.Length(), c.length);
      for (int32_t i = 0; i < c.length; ++i) EXPECT_EQ(read.Item(i), b.Item(i));
    }
    Bytes71 b = Filled<Bytes71>(c.length);
    const std::vector<uint8_t> bytes = Write(b);
    ASSERT_EQ(bytes.size(), c.bytes71);
    Bytes71 read;
    BytesReader<> reader(bytes);
    ASSERT_TRUE(reader->Add(read));
    EXPECT_TRUE(reader->IsEndOfBuffer());
    EXPECT_TRUE(read == b);
  }
  // A null block: 8 bytes, the first one 0.
  Bytes23 none{};
  EXPECT_EQ(Hex(Write(none)), "00 00 00 00 00 00 00 00");
}

TEST(ByteBlockTest, StaleBytesOfWordZeroTravelAsStored) {
  Bytes23 b = Filled<Bytes23>(6);
  b.SetLength(2);
  // Shortening changed the marker to 03 and left A2 to A5 in the word, and the word is written
  // whole. Two blocks with equal visible data can therefore have different bytes.
  EXPECT_EQ(Hex(Write(b)), "03 A0 A1 A2 A3 A4 A5 00");
}

TEST(ByteBlockTest, ReadingIntoAnExistingBlockKeepsWordsPastTheNewLength) {
  Bytes23 b = Filled<Bytes23>(23);
  const uint64_t word2 = b.mBytes2.mBytes;
  Bytes23 shortBlock = Filled<Bytes23>(3);
  BytesReader<> reader(Write(shortBlock));
  // Serialize is called on the filled block itself, so the read overwrites it in place. Length 3
  // needs one word, and the later words are not cleared.
  ASSERT_TRUE(b.Serialize(*reader));
  EXPECT_EQ(b.Length(), 3);
  EXPECT_EQ(b.mBytes2.mBytes, word2);
}

TEST(ByteBlockTest, AMarkerClaimingMoreThanTheInputFailsTheRead) {
  // Marker 24 (length 23) needs three words; only one follows.
  for (const char* hex : {"18 01 02 03 04 05 06 07", "18 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", "09 00 00"}) {
    SCOPED_TRACE(hex);
    Bytes23 read;
    BytesReader<> reader(Bytes(hex));
    // The number of words comes from the marker, so the first input lacks two words and the second
    // lacks one. The third, marker 9, asks for two words and does not even hold one.
    EXPECT_THROW(reader->Add(read), Shared::IndexOutOfRangeException);
  }
  Bytes71 read71;
  BytesReader<> reader71(Bytes("C8 00 00 00 00 00 00 00"));  // 200: length 79, ten words
  EXPECT_THROW(reader71->Add(read71), Shared::IndexOutOfRangeException);
}

TEST(ArrayCopyTest, CopyOfAndCopyTo) {
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5};
  // The arguments are the start and the count, so items 1 to 3 of the source, the values 2, 3 and
  // 4, are taken.
  const Bytes23 some = Array::CopyOf<Bytes23, uint8_t>(&data, 1, 3);
  EXPECT_EQ(some.Length(), 3);
  EXPECT_EQ(some.Item(0), 2);
  EXPECT_EQ(some.Item(2), 4);
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument. A null source gives a null block.
  EXPECT_TRUE((Array::CopyOf<Bytes23, uint8_t>(nullptr, 0, 3).IsNull()));
  // Too many for the block: null, no error.
  const std::vector<uint8_t> many(30, 9);
  EXPECT_TRUE((Array::CopyOf<Bytes23, uint8_t>(&many, 0, 24).IsNull()));
  EXPECT_EQ((Array::CopyOf<Bytes23, uint8_t>(&many, 0, 23).Length()), 23);
  EXPECT_EQ((Array::CopyOf<Bytes23, uint8_t>(&data, 0, 0).Length()), 0);
  // A range that leaves the source is an error, 3 + 3 being more than 5, unlike a count too large
  // for the block, which quietly gives null.
  EXPECT_THROW((Array::CopyOf<Bytes23, uint8_t>(&data, 3, 3)), Shared::IndexOutOfRangeException);
  EXPECT_THROW((Array::CopyOf<Bytes23, uint8_t>(&data, -1, 2)), Shared::IndexOutOfRangeException);

  std::vector<uint8_t> out(3, 0);
  Array::CopyTo<Bytes23, uint8_t>(some, &out);
  EXPECT_EQ(out, (std::vector<uint8_t>{2, 3, 4}));
  std::vector<uint8_t> tooShort(2, 0);
  EXPECT_THROW((Array::CopyTo<Bytes23, uint8_t>(some, &tooShort)), Shared::IndexOutOfRangeException);
  // The length is checked before anything is copied, so a target that is too short stays as it
  // was.
  EXPECT_EQ(tooShort, (std::vector<uint8_t>{0, 0}));
  try {
    Array::CopyTo<Bytes23, uint8_t>(some, static_cast<std::vector<uint8_t>*>(nullptr));
    FAIL();
  } catch (const Shared::ArgumentNullException& e) {
    EXPECT_NE(std::string(e.what()).find("'data'"), std::string::npos);
  }
  std::vector<uint8_t> untouched = {7};
  // Copying from a null block does nothing: the target keeps its size and contents.
  Array::CopyTo<Bytes23, uint8_t>(Bytes23{}, &untouched);
  EXPECT_EQ(untouched, (std::vector<uint8_t>{7}));

  const std::vector<int32_t> ids = {10, 20};
  const auto six = Array::CopyOf<Array6<int32_t>, int32_t>(&ids, 0, 2);
  EXPECT_EQ(six.Length(), 2);
  EXPECT_EQ(six.mBytes1, 20);
}

TEST(StringStructTest, TextsAndTheirLimits) {
  using S = StringStruct<Bytes23>;
  // A default string_view has a null data pointer but still counts as empty text, not as null; a
  // null const char* does give null.
  const S empty{std::string_view()};
  EXPECT_FALSE(empty.IsNull());
  EXPECT_EQ(empty.mData.Length(), 0);
  EXPECT_EQ(empty.ToString(), "");
  EXPECT_EQ(S().ToString(), "null");
  EXPECT_EQ(S(static_cast<const char*>(nullptr)).ToString(), "null");

  // 23 bytes of UTF-8 (eleven two-byte letters and one ASCII) fit; 24 do not.
  std::string fits;
  // Each letter takes two bytes, so 11 * 2 + 1 = 23 fills the block. The limit is on encoded
  // bytes, not characters, and longer text throws instead of being cut.
  for (int i = 0; i < 11; ++i) fits += "\xC3\xA9";
  fits += "x";
  ASSERT_EQ(fits.size(), 23u);
  EXPECT_EQ(S(fits).ToString(), fits);
  EXPECT_THROW(S(fits + "y"), Shared::ArgumentException);
  EXPECT_THROW(S(std::string(24, 'a')), Shared::ArgumentException);

  // Its form is its block's.
  S hi("hi");
  EXPECT_EQ(Hex(Write(hi)), "03 68 69 00 00 00 00 00");
  S read;
  BytesReader<> reader(Write(hi));
  ASSERT_TRUE(reader->Add(read));
  EXPECT_EQ(read.ToString(), "hi");
}

TEST(StringStructTest, BytesThatAreNoUtf8DecodeToReplacementCharacters) {
  StringStruct<Bytes23> s;
  BytesReader<> reader(Bytes("04 61 FF C3 00 00 00 00"));
  ASSERT_TRUE(reader->Add(s));
  // Marker 04 covers 61, FF and C3. FF can never occur in UTF-8 and C3 starts a sequence that does
  // not go on, so each becomes one U+FFFD, three bytes in UTF-8.
  EXPECT_EQ(s.ToString(), "a\xEF\xBF\xBD\xEF\xBF\xBD");
  // Malformed input text is stored repaired.
  StringStruct<Bytes23> repaired("a\xFF");
  // One byte for the letter and three for the replacement character, so repaired text can take
  // more room than its input.
  EXPECT_EQ(repaired.mData.Length(), 4);
  EXPECT_EQ(repaired.ToString(), "a\xEF\xBF\xBD");
}

// The wrappers add no marker or length of their own, so their size is that of the value:
// little-endian two's complement for the integers and IEEE 754 for Float and Double.
TEST(PayloadTest, EachWrapperIsOneElementOfItsType) {
  Bool b(true);
  Byte by(0xFE);
  Short s(-2);
  Int i(0x01020304);
  Float f(1.0f);
  Double d(-2.0);
  EXPECT_EQ(Hex(Write(b)), "01");
  EXPECT_EQ(Hex(Write(by)), "FE");
  EXPECT_EQ(Hex(Write(s)), "FE FF");
  EXPECT_EQ(Hex(Write(i)), "04 03 02 01");
  EXPECT_EQ(Hex(Write(f)), "00 00 80 3F");
  EXPECT_EQ(Hex(Write(d)), "00 00 00 00 00 00 00 C0");
  Int back;
  BytesReader<> reader(Write(i));
  ASSERT_TRUE(reader->Add(back));
  EXPECT_EQ(back.Value(), 0x01020304);
  back.SetValue(3);
  EXPECT_EQ(back, Int(3));
}

}  // namespace

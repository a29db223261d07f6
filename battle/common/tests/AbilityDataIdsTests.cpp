// The ids of ability data records: validity, text, and their model and
// compact stored forms.

#include <gtest/gtest.h>

#include "battle/common/data/AlgorithmID.h"
#include "battle/common/data/ResourceID.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "testing/LogCapture.h"

namespace {

using namespace AbilityDataTest;
using Serializer::IBinarySerializer;
using Serializer::Extensions::IDDataExtentions;

TEST(AbilityDataIds, ValidityEqualityAndText) {
  EXPECT_FALSE(AlgorithmID::Invalid.IsValid());
  // Both halves must be non-zero; one zero on either side is enough to make an id invalid.
  EXPECT_FALSE(AlgorithmID(5, 0).IsValid());
  EXPECT_FALSE(AlgorithmID(0, 7).IsValid());
  EXPECT_TRUE(AlgorithmID(5, 7).IsValid());
  EXPECT_EQ(AlgorithmID(), AlgorithmID::Invalid);
  EXPECT_NE(AlgorithmID(5, 7), AlgorithmID(7, 5));
  EXPECT_EQ(AlgorithmID(161, 1).ToString(), "161:1");
  // XOR ignores order: (5, 7) and (7, 5) both give 2. The std::hash check below therefore demands
  // more than GetHashCode can offer.
  EXPECT_EQ(AlgorithmID(5, 7).GetHashCode(), 5 ^ 7);
  EXPECT_NE(std::hash<AlgorithmID>{}(AlgorithmID(5, 7)), std::hash<AlgorithmID>{}(AlgorithmID(7, 5)));
  EXPECT_FALSE(ResourceID(3, 0).IsValid());
  EXPECT_EQ(ResourceID(14, 3).ToString(), "14:3");
}

TEST(AbilityDataIds, ModelFormIsEightBytesCompactFormThreeOrTwo) {
  AlgorithmID algorithm(0x12, 0x3456);
  // Two 32-bit fields, low byte first, so 0x3456 shows as 56 34 00 00.
  EXPECT_EQ(HexOf(algorithm), "12 00 00 00 56 34 00 00");
  // The compact form keeps one byte of type and two of data, the latter again low byte first.
  EXPECT_EQ(Hex(PlainWritten([&](IBinarySerializer& s) { IDDataExtentions::AddAlgorithm(s, algorithm); })), "12 56 34");
  ResourceID resource(14, 3);
  EXPECT_EQ(HexOf(resource), "0E 00 00 00 03 00 00 00");
  // 14 << 11 | 3 = 28675.
  EXPECT_EQ(Hex(PlainWritten([&](IBinarySerializer& s) { IDDataExtentions::AddResource(s, resource); })), "03 70");
}

TEST(AbilityDataIds, CompactRoundTripsAtTheLimits) {
  struct Row {
    AlgorithmID id;
    const char* hex;
  };
  // 255 and 65535 are the largest values that fit one and two bytes. Invalid must also survive, as
  // three zero bytes.
  for (const Row& row : {Row{AlgorithmID(255, 65535), "FF FF FF"}, Row{AlgorithmID(1, 1), "01 01 00"},
                         Row{AlgorithmID::Invalid, "00 00 00"}}) {
    // The same function writes and reads, so it takes a non-const reference; the const row has to
    // be copied first.
    AlgorithmID id = row.id;
    const std::vector<uint8_t> bytes = PlainWritten([&](IBinarySerializer& s) { IDDataExtentions::AddAlgorithm(s, id); });
    EXPECT_EQ(Hex(bytes), row.hex);
    Reader reader(bytes);
    AlgorithmID back;
    IDDataExtentions::AddAlgorithm(*reader, back);
    EXPECT_EQ(back, row.id);
  }
  // Five bits of type and eleven of data, all set: 31 << 11 | 2047 = 65535.
  ResourceID top(31, 2047);
  const std::vector<uint8_t> bytes = PlainWritten([&](IBinarySerializer& s) { IDDataExtentions::AddResource(s, top); });
  EXPECT_EQ(Hex(bytes), "FF FF");
  Reader reader(bytes);
  ResourceID back;
  IDDataExtentions::AddResource(*reader, back);
  EXPECT_EQ(back, top);
}

TEST(AbilityDataIds, OutOfRangeIdsAreReportedAndTruncated) {
  // Must exist before the writes below, or their messages would be missed.
  Testing::LogCapture log;
  // 259 keeps its low 8 bits, 3, and 65545 its low 16 bits, 9.
  AlgorithmID big(256 + 3, 65536 + 9);
  EXPECT_EQ(Hex(PlainWritten([&](IBinarySerializer& s) { IDDataExtentions::AddAlgorithm(s, big); })), "03 09 00");
  // 33 keeps its low 5 bits, 1, and 2050 its low 11 bits, 2. Packed, 1 << 11 | 2 = 0x0802, so the
  // bytes are 02 08.
  ResourceID wide(32 + 1, 2048 + 2);
  EXPECT_EQ(Hex(PlainWritten([&](IBinarySerializer& s) { IDDataExtentions::AddResource(s, wide); })), "02 08");
  // An id with both halves too big gives two messages, type first, and the write still goes on.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                             "Assertion failed: Algorithm type id 259 is too big",
                             "Assertion failed: Algorithm data id 65545 is too big",
                             "Assertion failed: Resource type id 33 is too big",
                             "Assertion failed: Resource data id 2050 is too big",
                         }));
}

TEST(AbilityDataIds, CompactArraysKeepNullApartFromEmpty) {
  std::optional<std::vector<AlgorithmID>> ids = std::vector<AlgorithmID>{AlgorithmID(1, 2), AlgorithmID(3, 4)};
  const std::vector<uint8_t> bytes = PlainWritten([&](IBinarySerializer& s) { IDDataExtentions::AddAlgorithm(s, ids); });
  // The first byte is the count plus one: 03 for two ids, followed by three bytes each.
  EXPECT_EQ(Hex(bytes), "03 01 02 00 03 04 00");
  Reader reader(bytes);
  std::optional<std::vector<AlgorithmID>> back;
  IDDataExtentions::AddAlgorithm(*reader, back);
  EXPECT_EQ(back, ids);
  std::optional<std::vector<AlgorithmID>> none;
  // Zero is thereby free to mean null, while an empty array is written as 0 + 1 = 01.
  EXPECT_EQ(Hex(PlainWritten([&](IBinarySerializer& s) { IDDataExtentions::AddAlgorithm(s, none); })), "00");
  std::optional<std::vector<ResourceID>> empty = std::vector<ResourceID>{};
  EXPECT_EQ(Hex(PlainWritten([&](IBinarySerializer& s) { IDDataExtentions::AddResource(s, empty); })), "01");
}

}  // namespace

/*
 * Tests Base64 in both directions, including the two ways bad text is reported: Base64Helper
 * throws a FormatException, while Base64::Decode returns false.
 */
#include "core/text/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Exceptions.h"

namespace {

using SharedCode::Shared::Base64Helper;
using Shared::Text::Base64;

TEST(Base64, StandardAlphabetWithPadding) {
  struct Case {
    std::string plain;
    std::string encoded;
  };
  const std::vector<Case> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"\xC3\xA9t\xC3\xA9", "w6l0w6k="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Helper::Base64EncodeString(c.plain), c.encoded);
    EXPECT_EQ(Base64Helper::Base64DecodeString(c.encoded), c.plain);
  }
  // These bytes produce both '/' and '+', the two characters in which the standard alphabet
  // differs from the URL one.
  const std::vector<uint8_t> bytes = {0x00, 0xFF, 0xFE, 0x80, 0x3F};
  EXPECT_EQ(Base64Helper::encode(bytes), "AP/+gD8=");
  EXPECT_EQ(Base64Helper::decode("AP/+gD8="), bytes);
}

TEST(Base64, MalformedTextIsAFormatError) {
  // The cases cover wrong lengths, a character outside the alphabet, and padding at the start or
  // in the middle.
  for (const char* bad : {"Zg=", "Z", "Zm9v!", "Zg==Zg==", "=Zg=", "Zm=v"}) {
    EXPECT_THROW(Base64Helper::decode(bad), Shared::FormatException) << bad;
    std::vector<uint8_t> out;
    EXPECT_FALSE(Base64::Decode(bad, out)) << bad;
  }
}

TEST(Base64, DecodingStopsAtItsLimit) {
  std::vector<uint8_t> out;
  // Eight characters without padding decode to 6 bytes, so a limit of exactly 6 passes and 5
  // fails.
  EXPECT_TRUE(Base64::Decode("Zm9vYmFy", out, 6));
  EXPECT_FALSE(Base64::Decode("Zm9vYmFy", out, 5));
}

}  // namespace

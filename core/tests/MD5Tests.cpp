/*
 * Checks two ways to an MD5 digest against one table of texts and hex strings:
 * MD5Helper::GetMd5Hash in a single call, and Md5Digest, fed by Update and closed by FinishHex.
 * The helper's tests also cover the turning of text into ASCII bytes and calls from several
 * threads. The Md5Digest tests use one object for message after message, so they pass only if
 * FinishHex leaves it ready for a new one.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/MD5Helper.h"

using Shared::MD5Helper;

namespace {

// The algorithm's published test suite, and one sentence.
struct KnownDigest {
  const char* text;
  const char* digest;
};
constexpr KnownDigest KNOWN_DIGESTS[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
};

}  // namespace

TEST(MD5HelperTest, KnownDigests) {
  for (const KnownDigest& c : KNOWN_DIGESTS) {
    EXPECT_EQ(MD5Helper::GetMd5Hash(std::string_view(c.text)), c.digest) << c.text;
  }
  // These are the bytes of "abc", so the byte overload must give the digest the table has for that
  // text, and the empty span that of the empty text.
  const std::vector<uint8_t> bytes = {0x61, 0x62, 0x63};
  EXPECT_EQ(MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes)), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MD5Helper::GetMd5Hash(std::span<const uint8_t>()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5HelperTest, NonAsciiBecomesQuestionMarks) {
  // C3 A9 is one character in UTF-8 and one UTF-16 code unit, so it gives one question mark, not
  // one per byte.
  EXPECT_EQ(MD5Helper::StringToAscii("Ab\xC3\xA9z"), (std::vector<uint8_t>{'A', 'b', '?', 'z'}));
  // Outside the basic plane: two code units, two question marks.
  EXPECT_EQ(MD5Helper::StringToAscii("x\xF0\x9F\x98\x80"), (std::vector<uint8_t>{'x', '?', '?'}));
  EXPECT_EQ(MD5Helper::GetMd5Hash(std::string_view("caf\xC3\xA9")), MD5Helper::GetMd5Hash(std::string_view("caf?")));
  // The explicit length 2 keeps the zero byte in the view, which would otherwise end before it.
  EXPECT_EQ(MD5Helper::StringToAscii(std::string_view("\x7F\x00", 2)), (std::vector<uint8_t>{0x7F, 0x00}));
}

TEST(MD5HelperTest, ConcurrentCallsAgree) {
  std::vector<std::thread> threads;
  // The threads only count mismatches; the one check is made after the joins, when the count is
  // final.
  std::atomic<int> wrong{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 200; ++k) {
        if (MD5Helper::GetMd5Hash(std::string_view("abc")) != "900150983cd24fb0d6963f7d28e17f72") wrong.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

namespace {

std::string FinishHex(Shared::Md5Digest& digest) {
  // Room for the 32 hex digits and no terminating zero, hence the explicit length below.
  char out[32];
  digest.FinishHex(out);
  return std::string(out, sizeof out);
}

std::span<const uint8_t> BytesOf(std::string_view text) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

// The known digests, fed whole and in pieces of every size from 1 to 70
// bytes (across the 64-byte block edges).
TEST(Md5DigestTest, KnownDigestsWholeAndInPieces) {
  Shared::Md5Digest digest;
  for (const KnownDigest& c : KNOWN_DIGESTS) {
    const std::string_view text(c.text);
    digest.Update(BytesOf(text));
    EXPECT_EQ(FinishHex(digest), c.digest) << c.text;
    for (size_t piece = 1; piece <= 70; ++piece) {
      // The empty text never enters this loop, so there FinishHex runs without an Update. substr
      // shortens the last piece: 62 bytes in pieces of 40 go in as 40 and 22.
      for (size_t at = 0; at < text.size(); at += piece) digest.Update(BytesOf(text.substr(at, piece)));
      EXPECT_EQ(FinishHex(digest), c.digest) << c.text << " in pieces of " << piece;
    }
  }
}

// Every length around the padding edges (55, 56, 63, 64 and their
// multiples) agrees with the crypto library's digest, and so does a
// million bytes.
TEST(Md5DigestTest, AgreesWithTheLibraryDigestAtEveryLength) {
  std::vector<uint8_t> bytes;
  Shared::Md5Digest digest;
  for (int32_t length = 0; length <= 300; ++length) {
    digest.Update(std::span<const uint8_t>(bytes));
    EXPECT_EQ(FinishHex(digest), MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes))) << length;
    // Growing by one byte after the check keeps the size equal to length. The cast keeps the low
    // eight bits: length 7 gives 270, stored as 14.
    bytes.push_back(uint8_t(length * 37 + 11));
  }
  const std::string million(1000000, 'a');
  digest.Update(BytesOf(million));
  EXPECT_EQ(FinishHex(digest), "7707d6ae4e027c70eea2a935c2296f21");
}

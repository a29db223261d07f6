#include "core/text/Utf16.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Shared::Utf16;

namespace {

std::vector<char32_t> DecodeAll(std::string_view s) {
  std::vector<char32_t> cps;
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t before = pos;
    cps.push_back(DecodeNext(s, pos));
    EXPECT_GT(pos, before);
    EXPECT_LE(pos, s.size());
  }
  return cps;
}

TEST(Utf16Decode, WellFormedSequences) {
  EXPECT_EQ(DecodeAll("a\x7F"), (std::vector<char32_t>{U'a', 0x7F}));
  EXPECT_EQ(DecodeAll("\xC2\x80\xDF\xBF"), (std::vector<char32_t>{0x80, 0x7FF}));
  EXPECT_EQ(DecodeAll("\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"),
            (std::vector<char32_t>{0x800, 0xD7FF, 0xE000, 0xFFFF}));
  EXPECT_EQ(DecodeAll("\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"), (std::vector<char32_t>{0x10000, 0x10FFFF}));
  EXPECT_EQ(DecodeAll(std::string_view("\0x", 2)), (std::vector<char32_t>{0, U'x'}));
}

TEST(Utf16Decode, MalformedSequencesGiveReplacement) {
  constexpr char32_t R = 0xFFFD;
  const struct {
    std::string_view in;
    std::vector<char32_t> out;
  } cases[] = {
      {"\x80", {R}},                                   // stray continuation
      {"\xBF\xBF", {R, R}},                            // each stray byte
      {"\xC0\xAF", {R, R}},                            // overlong lead bytes are never valid
      {"\xC1\xBF", {R, R}},
      {"\xE0\x80\xAF", {R, R, R}},                     // overlong 3-byte form
      {"\xF0\x8F\xBF\xBF", {R, R, R, R}},              // overlong 4-byte form
      {"\xED\xA0\x80", {R, R, R}},                     // encoded surrogate U+D800
      {"\xED\xBF\xBF", {R, R, R}},                     // encoded surrogate U+DFFF
      {"\xF4\x90\x80\x80", {R, R, R, R}},              // past U+10FFFF
      {"\xF5\x80\x80\x80", {R, R, R, R}},              // bytes above F4
      {"\xFF", {R}},
      {"\xC2", {R}},                                   // truncated at the end
      {"\xE2\x82", {R}},
      {"\xF0\x9F\x98", {R}},
      {"\xE2\x82x", {R, U'x'}},                        // interrupted: the next byte starts anew
      {"\xC2\xC2\xA9", {R, 0xA9}},
      {"a\xF0\x9F\x98\x80" "b", {U'a', 0x1F600, U'b'}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeAll(c.in), c.out);
  size_t pos = 5;
  EXPECT_EQ(DecodeNext("abc", pos), R);  // past the end never reads
  EXPECT_EQ(pos, 5u);
}

// The sequence length agrees with the decoder on what is well formed.
TEST(Utf16Decode, SequenceLengthMatchesTheDecoder) {
  struct Case {
    std::string text;
    size_t length;
  };
  const std::vector<Case> cases = {
      {"A", 1},           {"\xC3\xA9", 2},     {"\xE2\x82\xAC", 3}, {"\xF0\x9F\x98\x80", 4},
      {"\xC0\x80", 0},    {"\xE0\x80\x80", 0}, {"\xED\xA0\x80", 0}, {"\xF4\x90\x80\x80", 0},
      {"\xE2\x82", 0},    {"\x80", 0},           {"\xF5\x80\x80\x80", 0}, {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SequenceLength(c.text, 0), c.length) << c.text.size();
    if (c.length > 1) {
      size_t pos = 0;
      EXPECT_NE(DecodeNext(c.text, pos), char32_t(0xFFFD));
      EXPECT_EQ(pos, c.length);
    }
  }
}

TEST(Utf16Convert, RoundTripsAndSurrogates) {
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A é € 😀
  const std::u16string units = FromUtf8(text);
  EXPECT_EQ(units, (std::u16string{u'A', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(ToUtf8(units), text);
  EXPECT_EQ(Length(text), 5u);
  EXPECT_EQ(Length(""), 0u);
  EXPECT_EQ(Length("\xF0\x9F"), 1u);  // one replacement
  EXPECT_EQ(FromUtf8("x\xFFy"), (std::u16string{u'x', 0xFFFD, u'y'}));

  // Lone and reversed surrogates become U+FFFD.
  EXPECT_EQ(ToUtf8(std::u16string{0xD83D}), "\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8(std::u16string{0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8(std::u16string{0xD83D, u'a'}), "\xEF\xBF\xBD" "a");

  std::string out = ">";
  AppendUtf8(out, char32_t(0x24));
  AppendUtf8(out, char32_t(0x7FF));
  AppendUtf8(out, char32_t(0xFFFF));
  AppendUtf8(out, char32_t(0x10FFFF));
  AppendUtf8(out, char32_t(0xD800));    // not a scalar value
  AppendUtf8(out, char32_t(0x110000));  // out of range
  EXPECT_EQ(out, ">$\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xEF\xBF\xBD\xEF\xBF\xBD");

  std::u16string seen;
  ForEachUnit("\xF4\x8F\xBF\xBFz", [&](char16_t u) { seen.push_back(u); });
  EXPECT_EQ(seen, (std::u16string{0xDBFF, 0xDFFF, u'z'}));
}

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Utf16Compare, OrdersByCodeUnits) {
  const struct {
    std::string_view a, b;
    int sign;
  } cases[] = {
      {"", "", 0},
      {"abc", "abc", 0},
      {"a", "b", -1},
      {"B", "a", -1},
      {"ab", "abc", -1},
      {"abc", "ab", 1},
      {"", "a", -1},
      // U+1F600 (surrogates D83D DE00) sorts before U+E000 .. U+FFFF by code units,
      // although its UTF-8 bytes sort after.
      {"\xF0\x9F\x98\x80", "\xEE\x80\x80", -1},
      {"\xEF\xBF\xBF", "\xF0\x90\x80\x80", 1},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", -1},
      {"x\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80", 0},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" "a", -1},
      {"\xED\x9F\xBF", "\xF0\x90\x80\x80", -1},  // U+D7FF < D800
      {"\xC3\xA9", "e", 1},
      {"\xC3", "\xC3\xA9", 1},                       // truncated: U+FFFD > U+00E9
      {"\xC3\xA9", "\xC3\xA8", 1},                  // differ in a continuation byte
      {"\x80\x80\xA9", "\x80\x80\xA8", 0},           // stray bytes are all U+FFFD
      {"ab\xF0\x9F\x98\x80", "ab\xEE\x80\x80", -1},  // after a common prefix
      {"\xE2\x82x", "\xE2\x82y", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareOrdinal(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(CompareOrdinal(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
    // Same as comparing the converted strings.
    EXPECT_EQ(Sign(FromUtf8(c.a).compare(FromUtf8(c.b))), c.sign);
  }
}

TEST(Utf16Compare, MatchesComparingConvertedTextOnRandomBytes) {
  // Random mixes of ASCII, lead, continuation and invalid bytes, sharing
  // prefixes often so that the common-prefix shortcut is exercised.
  std::mt19937 rng(99);
  const unsigned char pool[] = {'a', 'b', 0x7F, 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC2, 0xC3,
                                0xDF, 0xE0, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  auto randomText = [&](size_t n) {
    std::string s;
    for (size_t k = 0; k < n; ++k) s.push_back(char(pool[rng() % sizeof pool]));
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string prefix = randomText(rng() % 4);
    const std::string a = prefix + randomText(rng() % 5);
    const std::string b = prefix + randomText(rng() % 5);
    const int expected = Sign(FromUtf8(a).compare(FromUtf8(b)));
    ASSERT_EQ(Sign(CompareOrdinal(a, b)), expected);
    ASSERT_EQ(Length(a), FromUtf8(a).size());
    size_t units = 0;
    ForEachUnit(a, [&](char16_t) { ++units; });
    ASSERT_EQ(units, Length(a));
  }
}

}  // namespace

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Numbers as text and back, the same on every peer and in every locale:
// the "General" forms, integer digits, numeric format strings and the
// invariant parsers.
namespace Shared::Numeric {

// The "General" text forms: the shortest text that reads back to the same
// value, in fixed notation for decimal exponents -4 .. 14 (double) or -4 .. 6
// (float) -- a value with more shortest digits than 15 (7) stays fixed up to
// exponent digits - 1 -- otherwise "d.dddE+XX" (at least two exponent digits):
// 0.0001 -> "0.0001", 0.00001 -> "1E-05", 1e15 -> "1E+15", 1e7f -> "1E+07".
// NaN is "NaN", infinities "Infinity" and "-Infinity", negative zero "-0".
void AppendGeneral(std::string& out, double v);
void AppendGeneral(std::string& out, float v);
std::string ToGeneral(double v);
std::string ToGeneral(float v);

// Decimal digit output that the text forms share.
namespace Detail {
inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
}  // namespace Detail

// Decimal digits of u (1 to 20).
inline size_t DigitCount(uint64_t u) {
  size_t n = 1;
  while (u >= 10000) {
    u /= 10000;
    n += 4;
  }
  return n + (u >= 10) + (u >= 100) + (u >= 1000);
}

// Writes u's digits so that the last one lands just before `end`; returns
// where the first one went.
inline char* WriteDigits(char* end, uint64_t u) {
  while (u >= 100) {
    const size_t pair = static_cast<size_t>(u % 100) * 2;
    u /= 100;
    end -= 2;
    end[0] = Detail::DIGIT_PAIRS[pair];
    end[1] = Detail::DIGIT_PAIRS[pair + 1];
  }
  if (u >= 10) {
    end -= 2;
    end[0] = Detail::DIGIT_PAIRS[u * 2];
    end[1] = Detail::DIGIT_PAIRS[u * 2 + 1];
  } else {
    *--end = static_cast<char>('0' + u);
  }
  return end;
}

// Exactly `width` digits of v at `dst`: zero-padded, the high digits cut off
// when v has more, a negative v written as zeros (date and time fields).
inline void WriteFixedDigits(char* dst, int64_t v, int width) {
  uint64_t u = v < 0 ? 0 : static_cast<uint64_t>(v);
  for (int i = width; i-- > 0;) {
    dst[i] = static_cast<char>('0' + u % 10);
    u /= 10;
  }
}

// The integer's text (a minus sign, then its digits) at `dst`, which must
// hold 20 characters; returns its length.
inline size_t WriteInteger(char* dst, int64_t v) {
  const uint64_t u = v < 0 ? 0ull - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  const size_t n = DigitCount(u) + (v < 0 ? 1 : 0);
  WriteDigits(dst + n, u);
  if (v < 0) dst[0] = '-';
  return n;
}

// The integer with at least `minDigits` digits, zero-padded after its sign.
inline void AppendPadded(std::string& out, int64_t v, int minDigits) {
  const uint64_t u = v < 0 ? 0ull - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  const size_t n = DigitCount(u);
  if (v < 0) out.push_back('-');
  if (minDigits > 0 && static_cast<size_t>(minDigits) > n) out.append(static_cast<size_t>(minDigits) - n, '0');
  const size_t at = out.size();
  out.resize(at + n);
  WriteDigits(out.data() + at + n, u);
}

void AppendInteger(std::string& out, int64_t v);
void AppendInteger(std::string& out, uint64_t v);
void AppendInteger(std::string& out, int32_t v);
void AppendInteger(std::string& out, uint32_t v);

// Standard ("D3", "X8", "F2", "N0", "E3", "G", "P1", "R", "C") and custom
// ("00", "#,##0.00", "0.###E+0", "pos;neg;zero") numeric format strings,
// invariant culture. An empty format is the general form. Decimal rounding is
// half away from zero on the exact value (2.5 "F0" -> "3"); custom formats see
// a double's first 15 significant digits (a float's 7), never more.
// "X" prints the two's-complement bits of the argument's width (int32_t -1 ->
// "FFFFFFFF", int64_t -1 -> 16 digits). Precision above 999 is rejected.
// Returns false, appending nothing, when the format is not valid for the
// value ("D" or "X" on a floating-point value, "R" on an integer, an unknown
// letter such as "Q2"). NaN and infinities print their names under any format.
bool AppendFormatted(std::string& out, int64_t v, std::string_view format);
bool AppendFormatted(std::string& out, uint64_t v, std::string_view format);
bool AppendFormatted(std::string& out, int32_t v, std::string_view format);
bool AppendFormatted(std::string& out, uint32_t v, std::string_view format);
bool AppendFormatted(std::string& out, double v, std::string_view format);
bool AppendFormatted(std::string& out, float v, std::string_view format);

// Parsing. Decimal forms allow leading and trailing white space and one
// leading sign; false on anything else or on integer overflow. The hex form
// takes 1 or more hex digits only (no white space, no "0x"), at most 8
// significant. Floating-point text is invariant ("1.5", "-2e3", ".5", "NaN",
// "Infinity", case-insensitive names) without group separators; values too
// large read as infinity and too small as zero.
bool TryParseInt32(std::string_view text, int32_t& out);
bool TryParseInt64(std::string_view text, int64_t& out);
bool TryParseUInt32Hex(std::string_view text, uint32_t& out);  // hex digits only, no prefix
bool TryParseDouble(std::string_view text, double& out);       // invariant culture
bool TryParseFloat(std::string_view text, float& out);

// The floating-point forms above, also taking "," as a group separator
// between the digits of the integer part ("1,000.5", "1,2" -> 12): a ","
// must follow a digit and stand before the decimal point and the exponent.
bool TryParseDouble(std::string_view text, double& out, bool allowGroupSeparators);
bool TryParseFloat(std::string_view text, float& out, bool allowGroupSeparators);

// Decimal integer text with its failure told apart: white space around, one
// leading sign, digits only. Format is reported before Overflow: "99999999999x"
// is a format failure. An unsigned type takes "-0" but no other negative.
// `out` is left as it was unless the result is Ok.
enum class ParseResult : uint8_t { Ok, Format, Overflow };
ParseResult ParseInteger(std::string_view text, int32_t& out);
ParseResult ParseInteger(std::string_view text, uint32_t& out);
ParseResult ParseInteger(std::string_view text, int64_t& out);
ParseResult ParseInteger(std::string_view text, uint64_t& out);
ParseResult ParseInteger(std::string_view text, uint8_t& out);

}  // namespace Shared::Numeric

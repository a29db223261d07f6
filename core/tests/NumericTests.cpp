/*
 * Fixes the exact behaviour of the numeric helpers: truncation, wrapping arithmetic, rounding,
 * text formatting, parsing and narrowing. Most tests are tables of an input and its literal
 * result. Fixed and scientific formatting are also compared with two slow reference functions on
 * pseudo-random values. Two rounding rules live side by side: RoundHalfEven sends ties to the even
 * neighbour, while formatting sends them away from zero. A parser or formatter that refuses its
 * input leaves the output as it was.
 */
#include "core/Numeric.h"
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cmath>
#include <limits>
#include <random>

using namespace Shared::Numeric;

namespace {

TEST(NumericTrunc, TruncatesTowardZeroAndGivesMinimumOutOfRange) {
  EXPECT_EQ(TruncToInt32(2.9), 2);
  EXPECT_EQ(TruncToInt32(-2.9), -2);
  EXPECT_EQ(TruncToInt32(-0.5), 0);
  // The fraction is cut off before the range counts, so 2147483647.9 still fits. INT32_MIN is both
  // a genuine result (the line below) and the answer for out-of-range input, NaN and infinity, so
  // the result alone does not show a failure.
  EXPECT_EQ(TruncToInt32(2147483647.9), 2147483647);
  EXPECT_EQ(TruncToInt32(-2147483648.9), INT32_MIN);
  EXPECT_EQ(TruncToInt32(2147483648.0), INT32_MIN);
  EXPECT_EQ(TruncToInt32(-2147483649.0), INT32_MIN);
  EXPECT_EQ(TruncToInt32(std::numeric_limits<double>::quiet_NaN()), INT32_MIN);
  EXPECT_EQ(TruncToInt32(std::numeric_limits<double>::infinity()), INT32_MIN);
  EXPECT_EQ(TruncToInt32(3.99f), 3);

  EXPECT_EQ(TruncToInt64(-9.0e18), -9000000000000000000LL);
  EXPECT_EQ(TruncToInt64(9223372036854775807.0), INT64_MIN);  // rounds to 2^63
  EXPECT_EQ(TruncToInt64(-9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(TruncToInt64(std::numeric_limits<double>::quiet_NaN()), INT64_MIN);
  EXPECT_EQ(TruncToInt64(1e300), INT64_MIN);
  EXPECT_EQ(TruncToInt64(-1234.75), -1234);
}

TEST(NumericTrunc, NarrowTypesGoThrough32BitsAndWrap) {
  // Truncates to 32 bits first and then keeps the low bits: 40000 - 65536 = -25536. In the same
  // way 257 becomes 1 and -1 becomes 255 as a byte.
  EXPECT_EQ(TruncToInt16(40000.7), int16_t(-25536));
  EXPECT_EQ(TruncToInt16(-32768.5), int16_t(-32768));
  EXPECT_EQ(TruncToInt16(1e10), int16_t(0));  // INT32_MIN wraps to 0
  EXPECT_EQ(TruncToUInt8(257.9), uint8_t(1));
  EXPECT_EQ(TruncToUInt8(-1.5), uint8_t(255));
  // NaN becomes INT32_MIN, whose low byte is 0.
  EXPECT_EQ(TruncToUInt8(std::numeric_limits<double>::quiet_NaN()), uint8_t(0));
}

TEST(NumericWrap, WrapsLikeTwosComplement) {
  EXPECT_EQ(WrapAdd<int32_t>(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(WrapSub<int32_t>(INT32_MIN, 1), INT32_MAX);
  // The product is 2^32, whose low 32 bits are all zero.
  EXPECT_EQ(WrapMul<int32_t>(65536, 65536), 0);
  EXPECT_EQ(WrapMul<int32_t>(-3, 7), -21);
  EXPECT_EQ(WrapNeg<int64_t>(INT64_MIN), INT64_MIN);
  // The true quotient, 2^31, does not fit, and the plain C++ expression is undefined here, as is
  // the matching remainder. The helpers give INT32_MIN and 0.
  EXPECT_EQ(WrapDiv<int32_t>(INT32_MIN, -1), INT32_MIN);
  EXPECT_EQ(WrapDiv<int32_t>(-7, 2), -3);
  EXPECT_EQ(WrapRem<int32_t>(INT32_MIN, -1), 0);
  EXPECT_EQ(WrapRem<int32_t>(-7, 2), -1);
  // Also proves that WrapAdd can be evaluated at compile time and wraps types narrower than int.
  static_assert(WrapAdd<int16_t>(32767, 1) == -32768);
}

TEST(NumericRound, TiesGoToEven) {
  const struct {
    double in, out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-0.5, -0.0}, {3.5, 4}, {2.4999999, 2}, {-3.7, -4}, {1e300, 1e300}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  // -0.0 compares equal to 0.0, so the table cannot see a lost sign; signbit checks it separately.
  EXPECT_TRUE(std::signbit(RoundHalfEven(-0.4)));
  EXPECT_EQ(RoundHalfEven(2.5f), 2.0f);
  EXPECT_EQ(RoundHalfEven(-1.5f), -2.0f);
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

TEST(NumericGeneral, DoubleForms) {
  // The text has the fewest digits that still identify the value. Exponent form starts at 1E+15,
  // but a number with more significant digits than that stays written out: 1234567890123456 has 16
  // digits and exponent 15. On the small side 0.0001 is the last plain power of ten, and 0.00001
  // turns into 1E-05. The exponent has at least two digits.
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-60.0, "-60"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e15, "1E+15"},
      {1e14, "100000000000000"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1234567890123456"},  // more digits than 15 stay fixed up to their length
      {12345678901234567890.0, "1.2345678901234567E+19"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {0.00001, "1E-05"},
      {-1.5e-7, "-1.5E-07"},
      {1e100, "1E+100"},
      {1.7976931348623157e308, "1.7976931348623157E+308"},
      {5e-324, "5E-324"},
      {2.5, "2.5"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToGeneral(c.v), c.text) << c.text;
}

TEST(NumericGeneral, FloatForms) {
  // The same rules with a limit of 7 in place of 15: 1e7f becomes 1E+07, while 12345678 keeps its
  // eight digits.
  const struct {
    float v;
    const char* text;
  } cases[] = {
      {1.5f, "1.5"},
      {0.1f, "0.1"},
      {-0.0f, "-0"},
      {3.4028235e38f, "3.4028235E+38"},
      {1e7f, "1E+07"},
      {1234567.0f, "1234567"},
      {12345678.0f, "12345678"},
      {1e-5f, "1E-05"},
      {0.0001f, "0.0001"},
      {16777216.0f, "16777216"},
      {1.0e-45f, "1E-45"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToGeneral(c.v), c.text) << c.text;
}

TEST(NumericGeneral, AppendsWithoutTouchingPrefix) {
  std::string s = "x=";
  AppendGeneral(s, 0.25);
  AppendGeneral(s, 2.0f);
  AppendInteger(s, int64_t(-12));
  AppendInteger(s, uint64_t(18446744073709551615ull));
  AppendInteger(s, 7);
  // No separators are added: the pieces are 0.25, 2, -12, 18446744073709551615 and 7.
  EXPECT_EQ(s, "x=0.252-12184467440737095516157");
}

template <class T>
std::string Fmt(T v, std::string_view f) {
  // Starts with a character that is cut off again, so the formatter runs on a non-empty string, as
  // it would for a caller who is building up text.
  std::string s = "<";
  EXPECT_TRUE(AppendFormatted(s, v, f)) << f;
  return s.substr(1);
}

template <class T>
void ExpectInvalid(T v, std::string_view f) {
  // The text must come through a refused format unchanged, with no half-written output behind it.
  std::string s = "keep";
  EXPECT_FALSE(AppendFormatted(s, v, f)) << f;
  EXPECT_EQ(s, "keep") << f;
}

TEST(NumericFormat, IntegerStandardFormats) {
  // The precision counts digits without the sign, so -5 as D3 is -005. Ties go away from zero: 125
  // as G2 is 1.3E+02. A carry can raise the exponent, as when 99 as G1 becomes 1E+02. G writes at
  // least two exponent digits and E three, and a lower-case letter gives a lower-case exponent.
  // The currency literals are split in two because a digit right after \xA4 would be read as part
  // of the hex escape.
  const struct {
    int64_t v;
    const char* f;
    const char* text;
  } cases[] = {
      {7, "D3", "007"},
      {-5, "D3", "-005"},
      {12345, "D3", "12345"},
      {0, "D", "0"},
      {INT64_MIN, "D", "-9223372036854775808"},
      {INT64_MIN, "d22", "-0009223372036854775808"},
      {255, "X4", "00FF"},
      {255, "x", "ff"},
      {-1, "X", "FFFFFFFFFFFFFFFF"},
      {1234, "", "1234"},
      {1234, "G", "1234"},
      {-1234, "G0", "-1234"},
      {12345, "G3", "1.23E+04"},
      {12355, "g3", "1.24e+04"},
      {125, "G2", "1.3E+02"},
      {99, "G1", "1E+02"},
      {5, "G5", "5"},
      {1234, "F", "1234.00"},
      {-1234, "F1", "-1234.0"},
      {1234567, "N", "1,234,567.00"},
      {-1234567, "N0", "-1,234,567"},
      {123, "N0", "123"},
      {1, "P", "100.00 %"},
      {-12, "P0", "-1,200 %"},
      {1234, "E", "1.234000E+003"},
      {1235, "e2", "1.24e+003"},
      {0, "E2", "0.00E+000"},
      {1234, "C", "\xC2\xA4" "1,234.00"},
      {-5, "C0", "(\xC2\xA4" "5)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fmt(c.v, c.f), c.text) << c.v << " " << c.f;
}

TEST(NumericFormat, HexUsesTheArgumentWidth) {
  // A negative number prints as its two's complement at its own width: eight digits for 32 bits,
  // against the sixteen that a 64-bit -1 gives.
  EXPECT_EQ(Fmt(int32_t(-1), "X"), "FFFFFFFF");
  EXPECT_EQ(Fmt(int32_t(-2), "x8"), "fffffffe");
  EXPECT_EQ(Fmt(int32_t(INT32_MIN), "X"), "80000000");
  EXPECT_EQ(Fmt(uint32_t(0xDEADBEEF), "X"), "DEADBEEF");
  EXPECT_EQ(Fmt(uint64_t(0), "X2"), "00");
  EXPECT_EQ(Fmt(uint64_t(UINT64_MAX), "D"), "18446744073709551615");
  EXPECT_EQ(Fmt(7, "D3"), "007");  // a plain int picks the 32-bit overload
}

TEST(NumericFormat, InvalidFormatsAppendNothing) {
  // Which letters are valid depends on the type: R is refused for integers, D and X for
  // floating-point values. A precision of 1000 is refused for both.
  ExpectInvalid(int64_t(5), "Q2");
  ExpectInvalid(int64_t(5), "Q");
  ExpectInvalid(int64_t(5), "R");
  ExpectInvalid(int32_t(5), "D1000");
  ExpectInvalid(1.5, "D");
  ExpectInvalid(1.5, "X4");
  ExpectInvalid(1.5, "Q2");
  ExpectInvalid(1.5f, "D2");
  ExpectInvalid(1.5, "F1000");
}

TEST(NumericFormat, DoubleStandardFormats) {
  // Rounding works on the exact binary value and sends true ties away from zero. 0.125 is exact,
  // so F2 gives 0.13, while 1.005 is stored slightly below its decimal form and gives 1.00. A
  // negative value keeps its sign even when its printed digits are all zero, as in -0.00.
  const struct {
    double v;
    const char* f;
    const char* text;
  } cases[] = {
      {2.5, "F0", "3"},
      {3.5, "F0", "4"},
      {-2.5, "F0", "-3"},
      {0.125, "F2", "0.13"},
      {0.375, "F2", "0.38"},
      {1.005, "F2", "1.00"},  // 1.00499999999999989...
      {0.5, "F0", "1"},
      {0.05, "F0", "0"},
      {9.995, "F2", "9.99"},  // 9.9949999...
      {9.9951, "F2", "10.00"},
      {1234.5678, "F", "1234.57"},
      {0.0, "F3", "0.000"},
      {-0.0, "F1", "-0.0"},
      {-0.001, "F2", "-0.00"},
      {1e-20, "F5", "0.00000"},
      {123.0, "F0", "123"},
      {1e21, "F0", "1000000000000000000000"},
      {1234.5, "N1", "1,234.5"},
      {1234567.891, "N", "1,234,567.89"},
      {-0.5, "N0", "-1"},
      {999.9999, "N2", "1,000.00"},
      {0.125, "P", "12.50 %"},
      {0.12345, "P1", "12.3 %"},
      {-0.5, "P0", "-50 %"},
      {1234.56, "E", "1.234560E+003"},
      {1234.56, "e2", "1.23e+003"},
      {0.000123, "E1", "1.2E-004"},
      {2.5, "E0", "3E+000"},
      {1.25, "E1", "1.3E+000"},
      {9.99, "E1", "1.0E+001"},
      {0.0, "E", "0.000000E+000"},
      {1e300, "E3", "1.000E+300"},
      {0.1, "G", "0.1"},
      {0.1, "R", "0.1"},
      {1e15, "R", "1E+15"},
      {1e15, "r", "1e+15"},
      {0.1, "G17", "0.10000000000000001"},
      {123456.0, "G3", "1.23E+05"},
      {123.456, "G4", "123.5"},
      {0.000012345, "G3", "1.23E-05"},
      {0.00012345, "g2", "0.00012"},
      {2.5, "G1", "3"},
      {1234.5, "C", "\xC2\xA4" "1,234.50"},
      {-1234.5, "C1", "(\xC2\xA4" "1,234.5)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fmt(c.v, c.f), c.text) << c.v << " " << c.f;
}

// Slow reference: the exact expansion rounded half away from zero, printed
// as "F<frac>" would print it (no sign).
std::string ReferenceFixed(double a, int frac) {
  static char buf[1500];
  // 1074 fractional digits write out any double exactly, since the smallest one is 2^-1074. At
  // most 309 integer digits, the point and these fit in the buffer. The input must be finite and
  // not negative.
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, 1074);
  std::string s(buf, r.ptr);
  const size_t point = s.find('.');
  std::string digits = s.substr(0, point);
  digits.append(s, point + 1);
  // Index of the first digit to be dropped, counted without the decimal point.
  size_t keep = point + size_t(frac);
  // The expansion is exact, so this one digit settles the rounding: 5 or more means at least half,
  // and an exact tie goes up.
  const bool up = digits[keep] >= '5';
  digits.resize(keep);
  if (up) {
    // Carries through trailing nines. For 9.9951 with two decimals the kept digits 999 turn into
    // 000, a 1 goes in front, and since keep grows with it the result reads 10.00.
    size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      ++keep;
    } else {
      ++digits[i - 1];
    }
  }
  const size_t intLen = keep - size_t(frac);
  std::string out = digits.substr(0, intLen);
  if (frac > 0) {
    out += '.';
    out.append(digits, intLen);
  }
  return out;
}

TEST(NumericFormat, FixedRoundingMatchesTheExactExpansion) {
  // The fixed seed makes each run test the same values, so a failure can be repeated.
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 4000; ++i) {
    double v;
    switch (i % 3) {
      case 0:  // short binary fractions: many exact ties
        v = double(rng() % 100000) / double(1u << (rng() % 12));
        break;
      case 1:
        // A random 53-bit integer scaled by a power of two; the scaling is exact and spreads the
        // values over many magnitudes.
        v = std::ldexp(double(rng() >> 11), -int(rng() % 70));
        break;
      default:
        // Thousandths are mostly not exact in binary, so many values lie just beside a decimal
        // tie.
        v = double(rng() % 1000000) / 1000.0;
        break;
    }
    const int frac = int(rng() % 8);
    std::string f = "F";
    f += std::to_string(frac);
    ASSERT_EQ(Fmt(v, f), ReferenceFixed(v, frac)) << ToGeneral(v) << " " << f;
  }
}

// Slow reference for "E<precision>" on a positive value.
std::string ReferenceScientific(double a, int precision) {
  static char buf[1500];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, 1074);
  std::string s(buf, r.ptr);
  const size_t point = s.find('.');
  std::string digits = s.substr(0, point);
  digits.append(s, point + 1);
  const size_t first = digits.find_first_not_of('0');
  // The exponent follows from where the first non-zero digit stands relative to the point. 1234.5
  // has point 4 and first 0, giving 3; 0.00123 has point 1 and first 3, giving -3.
  int exp = int(point) - int(first) - 1;
  digits = digits.substr(first);
  const size_t keep = size_t(precision) + 1;
  // The size is checked because few digits may be left once the leading zeros are gone; the resize
  // below then fills up with zeros.
  const bool up = digits.size() > keep && digits[keep] >= '5';
  digits.resize(keep, '0');
  if (up) {
    size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    // Every kept digit was a nine. 9.99 with precision 1 goes from 99 to 00 and then 100; dropping
    // the last digit keeps the length, and the exponent goes up by one to give 1.0E+001.
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exp;
    } else {
      ++digits[i - 1];
    }
  }
  std::string out = digits.substr(0, 1);
  if (precision > 0) {
    out += '.';
    out.append(digits, 1);
  }
  char e[16];
  std::snprintf(e, sizeof e, "E%c%03d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  out += e;
  return out;
}

TEST(NumericFormat, ScientificRoundingMatchesTheExactExpansion) {
  std::mt19937_64 rng(777);
  for (int i = 0; i < 4000; ++i) {
    double v;
    switch (i % 4) {
      case 0:
        v = double(rng() % 100000) / double(1u << (rng() % 12));
        break;
      case 1:
        v = std::ldexp(double(rng() >> 11), int(rng() % 200) - 100);
        break;
      case 2:
        v = double(rng() % 100000000);  // integers, ties in the integer digits
        break;
      default:
        v = double(rng() % 1000000) / 1000.0;
        break;
    }
    // Zero has no first non-zero digit, so the reference function cannot handle it; the format
    // tables cover it.
    if (v == 0) continue;
    const int precision = int(rng() % 9);
    std::string f = "E";
    f += std::to_string(precision);
    ASSERT_EQ(Fmt(v, f), ReferenceScientific(v, precision)) << ToGeneral(v) << " " << f;
  }
}

TEST(NumericFormat, FloatFormatsUseTheFloatValue) {
  // 0.1f is really 0.10000000149..., and a fixed format shows those digits. G and R use the
  // shortest text that identifies the float, so they print 0.1.
  EXPECT_EQ(Fmt(0.1f, "F10"), "0.1000000015");
  EXPECT_EQ(Fmt(1.5f, "F0"), "2");
  EXPECT_EQ(Fmt(0.1f, "G"), "0.1");
  EXPECT_EQ(Fmt(0.1f, "R"), "0.1");
  EXPECT_EQ(Fmt(1e7f, "G"), "1E+07");
  EXPECT_EQ(Fmt(0.1f, "G9"), "0.100000001");
  EXPECT_EQ(Fmt(1234.5f, "N1"), "1,234.5");
  // Custom formats see seven significant digits of a float.
  EXPECT_EQ(Fmt(0.1f, "0.0000000000"), "0.1000000000");
  // The float holds 123456792; cut to seven significant digits and filled up with zeros it prints
  // as 123456800.
  EXPECT_EQ(Fmt(123456789.0f, "0"), "123456800");
}

TEST(NumericFormat, NonFiniteValuesPrintTheirNames) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The format has no influence on the text here, whether standard or custom.
  EXPECT_EQ(Fmt(nan, "F2"), "NaN");
  EXPECT_EQ(Fmt(inf, "0.00"), "Infinity");
  EXPECT_EQ(Fmt(-inf, "E"), "-Infinity");
  EXPECT_EQ(Fmt(float(-inf), "N"), "-Infinity");
}

TEST(NumericFormat, CustomDigitPlaceholders) {
  // 0 forces a digit and # shows one only if needed, so zero under "#" prints nothing. A comma
  // between digit places groups, while commas after the last one divide by 1000 each: 1234567
  // under "0," is 1234.567, printed as 1235. A percent sign multiplies by 100 wherever it stands,
  // the per mille sign by 1000. An E without a digit after it is plain text. Quotes and
  // backslashes make characters literal.
  const struct {
    double v;
    const char* f;
    const char* text;
  } cases[] = {
      {5, "00", "05"},
      {65, "00", "65"},
      {1234, "00", "1234"},
      {-5, "00", "-05"},
      {0, "#", ""},
      {0, "0", "0"},
      {0.5, "#", "1"},
      {1.5, "#.##", "1.5"},
      {1.0, "#.##", "1"},
      {0.125, "0.00", "0.13"},
      {0.125, "#.##", ".13"},
      {0.125, "0.###", "0.125"},
      {123.456, "0.0", "123.5"},
      {2.5, "0", "3"},
      {1234567.891, "#,##0.00", "1,234,567.89"},
      {123, "#,##0.00", "123.00"},
      {1234567, "#,#", "1,234,567"},
      {1234567, "0,", "1235"},
      {1234567890, "#,##0,,", "1,235"},
      {1234567890, "0,,,", "1"},
      {0.1234, "0.0%", "12.3%"},
      {0.1234, "%0", "%12"},
      {0.001234, "0.0\xE2\x80\xB0", "1.2\xE2\x80\xB0"},
      {1234.5, "0.0E+0", "1.2E+3"},
      {1234.5, "0.0e0", "1.2e3"},
      {0.00012, "0.0E-00", "1.2E-04"},
      {1234.5, "00.00E+00", "12.35E+02"},
      {1234.5, "0.0E", "1234.5E"},
      {12, "0 'items'", "12 items"},
      {12, "0 \"x;y\"", "12 x;y"},
      {12, "\\#0\\%", "#12%"},
      {12, "[0]", "[12]"},
      {123456789012345678.0, "0", "123456789012346000"},  // 15 significant digits
      {0.1 + 0.2, "0.##################", "0.3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fmt(c.v, c.f), c.text) << c.v << " " << c.f;
}

TEST(NumericFormat, CustomSections) {
  // The sections are for positive, negative and zero values. The negative section gets no
  // automatic sign, which is why -5 prints as (5). Zero is judged after rounding, so -0.001 with
  // one decimal lands in the zero section.
  const struct {
    double v;
    const char* f;
    const char* text;
  } cases[] = {
      {5, "0;(0);zero", "5"},
      {-5, "0;(0);zero", "(5)"},
      {0, "0;(0);zero", "zero"},
      {-0.001, "0.0;(0.0);zero", "zero"},  // rounds to zero: the zero section
      {-5, "0;;zero", "-5"},               // empty negative section: the first with a sign
      {-5, "0", "-5"},
      {0, "0;(0)", "0"},
      {0.001, "0.0;(0.0)", "0.0"},
      // A floating-point value keeps its sign when it rounds to zero, as in "F".
      {-0.001, "0.00", "-0.00"},
      {-0.0, "0.0", "-0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fmt(c.v, c.f), c.text) << c.v << " " << c.f;
  // The minus comes from the section's own text, so it appears once and not twice.
  EXPECT_EQ(Fmt(int64_t(-42), "+0;-0;0"), "-42");
  EXPECT_EQ(Fmt(int64_t(42), "+0;-0;0"), "+42");
  EXPECT_EQ(Fmt(int64_t(0), "+0;-0;=0"), "=0");
  // Rounds to zero in the negative section with no zero section: the first
  // section prints it, and an integer zero has no sign.
  EXPECT_EQ(Fmt(int64_t(-4), "0,;(0,)"), "0");
  // The trailing comma divides by 1000 first: -4000 leaves 4 for the negative section.
  EXPECT_EQ(Fmt(int64_t(-4000), "0,;(0,)"), "(4)");
}

TEST(NumericFormat, CustomOnIntegersKeepsAllDigits) {
  // The 15-digit limit that custom formats put on doubles does not apply to integers; all 19
  // digits survive.
  EXPECT_EQ(Fmt(int64_t(INT64_MAX), "#,##0"), "9,223,372,036,854,775,807");
  EXPECT_EQ(Fmt(uint64_t(UINT64_MAX), "0"), "18446744073709551615");
  EXPECT_EQ(Fmt(int64_t(-7), "000"), "-007");
  EXPECT_EQ(Fmt(int64_t(1234), "0.00"), "1234.00");
}

TEST(NumericParse, Integers) {
  int32_t i = 99;
  EXPECT_TRUE(TryParseInt32("  -123 ", i));
  EXPECT_EQ(i, -123);
  EXPECT_TRUE(TryParseInt32("+7", i));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(TryParseInt32("2147483647", i));
  EXPECT_EQ(i, INT32_MAX);
  EXPECT_TRUE(TryParseInt32("-2147483648", i));
  EXPECT_EQ(i, INT32_MIN);
  // Leading zeros do not mean octal, and surrounding white space is skipped.
  EXPECT_TRUE(TryParseInt32("\t0042\n", i));
  EXPECT_EQ(i, 42);
  // A known value, to prove below that no failed parse writes to the output.
  i = 99;
  for (const char* bad : {"2147483648", "-2147483649", "", " ", "-", "+", "1 2", "12a", "0x10", "--1", "1.0", "١"})
    EXPECT_FALSE(TryParseInt32(bad, i)) << bad;
  EXPECT_EQ(i, 99);

  int64_t l = 0;
  EXPECT_TRUE(TryParseInt64("-9223372036854775808", l));
  EXPECT_EQ(l, INT64_MIN);
  EXPECT_TRUE(TryParseInt64("9223372036854775807", l));
  EXPECT_EQ(l, INT64_MAX);
  EXPECT_FALSE(TryParseInt64("9223372036854775808", l));
  EXPECT_FALSE(TryParseInt64("99999999999999999999999", l));
}

TEST(NumericParse, Hex) {
  uint32_t v = 0;
  EXPECT_TRUE(TryParseUInt32Hex("ff", v));
  EXPECT_EQ(v, 0xFFu);
  EXPECT_TRUE(TryParseUInt32Hex("DEADbeef", v));
  EXPECT_EQ(v, 0xDEADBEEFu);
  // Nine characters are accepted since leading zeros do not count towards the 32 bits; nine
  // significant digits are refused below.
  EXPECT_TRUE(TryParseUInt32Hex("000000001", v));
  EXPECT_EQ(v, 1u);
  v = 5;
  // Stricter than the decimal parser: no white space, sign or prefix is allowed.
  for (const char* bad : {"", "0x10", "123456789", "FFFFFFFFF", "g", " 1", "-1", "1 "})
    EXPECT_FALSE(TryParseUInt32Hex(bad, v)) << bad;
  EXPECT_EQ(v, 5u);
}

TEST(NumericParse, Floating) {
  // Too large or too small is not an error: 1e400 parses as infinity and 1e-400 as zero. With a
  // zero mantissa even an enormous exponent gives 0.
  const struct {
    const char* text;
    double v;
  } cases[] = {
      {"1.5", 1.5},        {"-2e3", -2000},     {" +0.25 ", 0.25},  {".5", 0.5},     {"5.", 5},
      {"1E-05", 1e-05},    {"0.1", 0.1},        {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL},
      {"1e-400", 0.0},     {"Infinity", HUGE_VAL}, {"-Infinity", -HUGE_VAL}, {"infinity", HUGE_VAL},
      {"4.9406564584124654E-324", 5e-324},  {"1.7976931348623157E+308", 1.7976931348623157e308},
      {"0000.000e99999999999", 0.0},
  };
  for (const auto& c : cases) {
    double d = -1;
    EXPECT_TRUE(TryParseDouble(c.text, d)) << c.text;
    EXPECT_EQ(d, c.v) << c.text;
  }
  double d = 0;
  EXPECT_TRUE(TryParseDouble("NaN", d));
  EXPECT_TRUE(std::isnan(d));
  // A negative number too small for a double turns into negative zero, so the sign survives.
  EXPECT_TRUE(TryParseDouble("-1e-400", d));
  EXPECT_TRUE(std::signbit(d));
  d = 3;
  // Includes spellings that C library parsers accept, such as "inf", "nan(1)" and hexadecimal
  // floats; here they are refused.
  for (const char* bad : {"", " ", "abc", "1,5", "1e", "e5", ".", "-", "1.2.3", "0x1p3", "inf", "nan(1)", "1e+", "1 2", "++1"})
    EXPECT_FALSE(TryParseDouble(bad, d)) << bad;
  EXPECT_EQ(d, 3);

  float f = 0;
  EXPECT_TRUE(TryParseFloat("3.4028235E+38", f));
  EXPECT_EQ(f, 3.4028235e38f);
  // Beyond the float range though fine as a double; the parse still succeeds, with infinity.
  EXPECT_TRUE(TryParseFloat("1e39", f));
  EXPECT_TRUE(std::isinf(f));
  EXPECT_TRUE(TryParseFloat("0.1", f));
  EXPECT_EQ(f, 0.1f);
  EXPECT_FALSE(TryParseFloat("x", f));
}

TEST(NumericParse, GeneralFormRoundTrips) {
  // Values from both ends of the range and around the switch to exponent form, each of which must
  // come back bit for bit equal.
  const double values[] = {0.1, 1.0 / 3, 1e15, 1e-5, 123456789012345.0, 5e-324, 1.7976931348623157e308, -2.5e-10};
  for (double v : values) {
    double back = 0;
    ASSERT_TRUE(TryParseDouble(ToGeneral(v), back)) << ToGeneral(v);
    EXPECT_EQ(back, v);
  }
  const float floats[] = {0.1f, 3.4028235e38f, 1e-45f, 16777217.0f};
  for (float v : floats) {
    float back = 0;
    ASSERT_TRUE(TryParseFloat(ToGeneral(v), back)) << ToGeneral(v);
    EXPECT_EQ(back, v);
  }
}

TEST(NumericParse, GroupSeparatorsInTheIntegerPart) {
  // A separator must follow an integer digit, but the group size is not checked: "1,2" and "1,,2"
  // both give 12, and "1," gives 1. It is refused at the start, after the decimal point and in the
  // exponent.
  const struct {
    const char* text;
    bool ok;
    double v;
  } cases[] = {
      {"1,000.5", true, 1000.5}, {"1,2", true, 12},      {"1,,2", true, 12},     {"1,", true, 1},
      {"-1,234e2", true, -123400}, {" 12,345 ", true, 12345}, {",5", false, 0},  {"-,5", false, 0},
      {"1.0,5", false, 0},       {"1e1,0", false, 0},   {"1 ,5", false, 0},     {",", false, 0},
      {"1.5", true, 1.5},
  };
  for (const auto& c : cases) {
    // -7 is not the value of any case, so it shows that a refused text leaves the output alone.
    double d = -7;
    EXPECT_EQ(TryParseDouble(c.text, d, true), c.ok) << c.text;
    EXPECT_EQ(d, c.ok ? c.v : -7) << c.text;
    float f = -7;
    EXPECT_EQ(TryParseFloat(c.text, f, true), c.ok) << c.text;
    // Without the option a group separator is never taken.
    double plain = 0;
    if (std::string_view(c.text).find(',') != std::string_view::npos) {
      EXPECT_FALSE(TryParseDouble(c.text, plain, false)) << c.text;
    }
  }
}

TEST(NumericParse, IntegersTellFormatFromOverflow) {
  // A malformed text is a Format error even when its digits would overflow, so the whole text is
  // examined before the range decides. A negative number for an unsigned type is well formed but
  // out of range, hence Overflow; "-0" is accepted because its value is 0.
  const struct {
    const char* text;
    ParseResult i32, u32, i64, u64, u8;
  } cases[] = {
      {"0", ParseResult::Ok, ParseResult::Ok, ParseResult::Ok, ParseResult::Ok, ParseResult::Ok},
      {"-0", ParseResult::Ok, ParseResult::Ok, ParseResult::Ok, ParseResult::Ok, ParseResult::Ok},
      {"-1", ParseResult::Ok, ParseResult::Overflow, ParseResult::Ok, ParseResult::Overflow, ParseResult::Overflow},
      {"255", ParseResult::Ok, ParseResult::Ok, ParseResult::Ok, ParseResult::Ok, ParseResult::Ok},
      {"256", ParseResult::Ok, ParseResult::Ok, ParseResult::Ok, ParseResult::Ok, ParseResult::Overflow},
      {"-2147483648", ParseResult::Ok, ParseResult::Overflow, ParseResult::Ok, ParseResult::Overflow,
       ParseResult::Overflow},
      {"2147483648", ParseResult::Overflow, ParseResult::Ok, ParseResult::Ok, ParseResult::Ok, ParseResult::Overflow},
      {"4294967296", ParseResult::Overflow, ParseResult::Overflow, ParseResult::Ok, ParseResult::Ok,
       ParseResult::Overflow},
      {"18446744073709551615", ParseResult::Overflow, ParseResult::Overflow, ParseResult::Overflow, ParseResult::Ok,
       ParseResult::Overflow},
      {"18446744073709551616", ParseResult::Overflow, ParseResult::Overflow, ParseResult::Overflow,
       ParseResult::Overflow, ParseResult::Overflow},
      {"99999999999999999999999x", ParseResult::Format, ParseResult::Format, ParseResult::Format, ParseResult::Format,
       ParseResult::Format},
      {"", ParseResult::Format, ParseResult::Format, ParseResult::Format, ParseResult::Format, ParseResult::Format},
      {" + 1", ParseResult::Format, ParseResult::Format, ParseResult::Format, ParseResult::Format, ParseResult::Format},
      {"1.0", ParseResult::Format, ParseResult::Format, ParseResult::Format, ParseResult::Format, ParseResult::Format},
  };
  for (const auto& c : cases) {
    int32_t i32 = 5;
    uint32_t u32 = 5;
    int64_t i64 = 5;
    uint64_t u64 = 5;
    uint8_t u8 = 5;
    EXPECT_EQ(ParseInteger(c.text, i32), c.i32) << c.text;
    EXPECT_EQ(ParseInteger(c.text, u32), c.u32) << c.text;
    EXPECT_EQ(ParseInteger(c.text, i64), c.i64) << c.text;
    EXPECT_EQ(ParseInteger(c.text, u64), c.u64) << c.text;
    EXPECT_EQ(ParseInteger(c.text, u8), c.u8) << c.text;
    if (c.i32 != ParseResult::Ok) {
      EXPECT_EQ(i32, 5) << c.text;
    }
  }
  int32_t v = 0;
  EXPECT_EQ(ParseInteger(" \t-2147483648\n", v), ParseResult::Ok);
  EXPECT_EQ(v, INT32_MIN);
  uint64_t u = 0;
  EXPECT_EQ(ParseInteger("+18446744073709551615", u), ParseResult::Ok);
  EXPECT_EQ(u, UINT64_MAX);
}

TEST(NumericNarrow, DoubleToFloatSaturatesToInfinity) {
  // The largest float, written as a double; everything that rounds past it has to become infinity.
  constexpr double FLOAT_MAX = 3.4028234663852886e38;
  EXPECT_EQ(NarrowToFloat(FLOAT_MAX), 3.4028235e38f);
  EXPECT_EQ(NarrowToFloat(0x1.fffffefffffffp127), 3.4028235e38f);  // just below half way: the largest float
  EXPECT_TRUE(std::isinf(NarrowToFloat(0x1.ffffffp127)));          // half way rounds to even: infinity
  // Far out of range the plain C++ conversion has no defined result, so the helper's infinity is
  // checked explicitly, sign included.
  EXPECT_EQ(NarrowToFloat(-1e300), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(NarrowToFloat(0.1), 0.1f);
  EXPECT_TRUE(std::isnan(NarrowToFloat(std::nan(""))));
  EXPECT_EQ(NarrowToFloat(1e-50), 0.0f);
}

}  // namespace

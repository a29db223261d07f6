/*
 * Turns integers and floating-point values into text under standard and custom format strings, and
 * reads such numbers back from text. Formatting goes through one decimal digit buffer: a digit
 * producer fills it from to_chars, rounding cuts it to the wanted length, and a layout function
 * writes it out. The layout code assumes the buffer is already rounded, so a new format has to
 * choose its digit count before printing; custom formats do their own rounding because the pattern
 * decides the count. Parsing checks the whole text itself and writes the result only on success.
 * No state is shared between calls.
 */
#include "core/NumberText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Shared::Numeric {

namespace {

// ---------------------------------------------------------------------------
// Decimal digit buffer: value = 0.d1 d2 ... dn * 10^scale, no leading or
// trailing zeros; zero has no digits. The formatters below work on it.

// A double's exact expansion has at most 767 significant digits.
constexpr int MAX_DIGITS = 800;
// Precision digits accepted in a standard format ("F999"); more is rejected
// rather than producing unbounded text.
constexpr int MAX_PRECISION = 999;
// Significant digits a custom format sees (the platform rounds there first).
constexpr int DOUBLE_CUSTOM_DIGITS = 15;
constexpr int FLOAT_CUSTOM_DIGITS = 7;
// Digits below which the general form stays in fixed notation.
constexpr int DOUBLE_GENERAL_DIGITS = 15;
constexpr int FLOAT_GENERAL_DIGITS = 7;

// For 123.45 the digits are "12345" with count 5 and scale 3; for 0.00012 they are "12" with scale
// -3. The scale is thus the number of integer digits when it is positive.
struct Number {
  // Not initialised and not terminated: only the first count characters mean anything.
  char digits[MAX_DIGITS + 1];
  int count = 0;
  int scale = 0;
  bool negative = false;
  // It has to be set before rounding, which reads it to decide whether -0.001 cut to two places
  // stays "-0.00" or loses its sign.
  bool isFloat = false;  // floating-point values keep the sign of a zero result

  char At(int i) const { return i < count ? digits[i] : '\0'; }
};

// Keeps the invariant that zero has no digits and scale 0, which the layout functions test through
// count.
void TrimTrailingZeros(Number& n) {
  while (n.count > 0 && n.digits[n.count - 1] == '0') --n.count;
  if (n.count == 0) n.scale = 0;
}

// Rounds half away from zero, keeping `pos` digits.
void RoundNumber(Number& n, int pos) {
  // i becomes the smaller of pos and count. A negative pos leaves i at 0 and unequal to pos, so
  // nothing rounds up and the value becomes zero.
  int i = 0;
  while (i < pos && i < n.count) ++i;
  // Only the first dropped digit decides, which is right as long as the buffer holds the exact
  // expansion. Trailing nines are dropped and the carry moves left.
  if (i == pos && i < n.count && n.digits[i] >= '5') {
    while (i > 0 && n.digits[i - 1] == '9') --i;
    if (i > 0) {
      ++n.digits[i - 1];
    } else {
      // Every kept digit was 9, or none was kept. Keeping 2 digits of "996" with scale 1 (9.96)
      // gives "1" with scale 2, which is 10; 0.7 cut at pos 0 becomes "1" with scale 1.
      ++n.scale;
      n.digits[0] = '1';
      i = 1;
    }
  } else {
    while (i > 0 && n.digits[i - 1] == '0') --i;
  }
  // Nothing is left, so the value is a plain zero; an integer must not print as "-0".
  if (i == 0) {
    if (!n.isFloat) n.negative = false;
    n.scale = 0;
  }
  n.count = i;
}

// Reads the digits of a non-negative to_chars result ("123.45", "0.00012",
// "1.2345e+15") into `n`.
void ParseChars(const char* p, const char* end, Number& n) {
  n.count = 0;
  n.scale = 0;
  // Counts integer digits from the first nonzero one, including any that no longer fit in the
  // buffer, so that the scale stays right.
  int intDigits = 0;
  bool seenPoint = false;
  bool leading = true;
  int leadingFracZeros = 0;
  for (; p < end; ++p) {
    const char c = *p;
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    if (c == 'e' || c == 'E') break;
    // Leading zeros are not stored, but those after the point move the scale down: "0.00012" has
    // three of them, giving scale -3.
    if (leading && c == '0') {
      if (seenPoint) ++leadingFracZeros;
      continue;
    }
    if (leading) leading = false;
    if (!seenPoint) ++intDigits;
    if (n.count < MAX_DIGITS) n.digits[n.count++] = c;
  }
  int exp10 = 0;
  if (p < end) {  // exponent
    ++p;
    bool neg = false;
    // The sign is optional here; to_chars writes one, as in "1.2345e+15", where one integer digit
    // plus 15 gives scale 16.
    if (p < end && (*p == '+' || *p == '-')) neg = *p++ == '-';
    for (; p < end; ++p) exp10 = exp10 * 10 + (*p - '0');
    if (neg) exp10 = -exp10;
  }
  if (n.count == 0) {
    n.scale = 0;
    return;
  }
  n.scale = (intDigits > 0 ? intDigits : -leadingFracZeros) + exp10;
  TrimTrailingZeros(n);
}

// Number of binary digits after the point of a positive finite double; its
// exact decimal expansion has exactly as many decimal digits after the point.
int FractionBits(double a) {
  // frexp gives a = m * 2^e with m in [0.5, 1), so m * 2^53 is a whole number holding all mantissa
  // bits. Removing its trailing zero bits leaves the exponent of the lowest set bit. For 0.75, e
  // is 0 and 51 bits are zero, so e2 is -2 and the answer is 2. Zero has no set bit, so callers
  // handle it first.
  int e = 0;
  const double m = std::frexp(a, &e);
  const uint64_t mant = static_cast<uint64_t>(std::ldexp(m, 53));
  const int e2 = e - 53 + std::countr_zero(mant);
  return e2 < 0 ? -e2 : 0;
}

// The exact decimal expansion of a positive finite double.
void ExactDigits(double a, Number& n) {
  // Room for the longest cases: 1074 fraction digits for the smallest subnormal, or 309 integer
  // digits for the largest double.
  char buf[1200];
  const int k = FractionBits(a);
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, k);
  ParseChars(buf, r.ptr, n);
}

// Digits of |v| rounded half away from zero to `frac` digits after the point.
// to_chars rounds ties to even on the exact value; the two rules only differ
// on an exact tie, which needs the exact expansion to end one digit after the
// cut (a double's last fraction digit is always 5).
void FixedDigits(double a, int frac, Number& n) {
  if (a == 0) {
    n.count = 0;
    n.scale = 0;
    return;
  }
  const int k = FractionBits(a);
  // Here a tie is possible, so the exact digits are rounded by hand. 0.125 to two places has k = 3
  // and gives 0.13, where to_chars would give 0.12.
  if (k <= frac + 1) {
    ExactDigits(a, n);
    // The integer digits plus frac are the digits to keep; 12.375 has scale 2, so two places keep
    // four digits.
    RoundNumber(n, n.scale + frac);
    return;
  }
  char buf[1200];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, frac);
  ParseChars(buf, r.ptr, n);
}

// Digits of |v| rounded half away from zero to `sig` significant digits.
void SignificantDigits(double a, int sig, Number& n) {
  if (a == 0) {
    n.count = 0;
    n.scale = 0;
    return;
  }
  const int k = FractionBits(a);
  // A whole number skips this step, since its exact expansion is at most 309 digits and can be
  // rounded directly.
  if (k > 0) {
    char buf[1200];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, sig - 1);
    ParseChars(buf, r.ptr, n);
    // A tie needs exactly sig + 1 significant digits: k + e10 + 1 of them,
    // where e10 is the leading digit's exponent (the rounded one or one less).
    const int e10 = n.count > 0 ? n.scale - 1 : 0;
    // The second test covers a result that rounding carried to the next power of ten. 2.5 to one
    // digit prints as 2e+00 and matches the first test (1 + 0); 9.5 prints as 1e+01 and matches
    // the second (1 + 1 - 1). Both are redone from the exact digits, while other values keep the
    // to_chars result.
    if (k + e10 != sig && k + e10 - 1 != sig) return;
  }
  ExactDigits(a, n);
  RoundNumber(n, sig);
}

// Without a precision, to_chars writes the fewest digits that read back to the same value, so no
// rounding step follows.
void ShortestDigits(double a, Number& n) {
  if (a == 0) {
    n.count = 0;
    n.scale = 0;
    return;
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  ParseChars(buf, r.ptr, n);
}

// A separate overload because the shortest text depends on the type: 0.1f needs the single digit
// "1" as a float, but many more once widened to double.
void ShortestDigits(float a, Number& n) {
  if (a == 0) {
    n.count = 0;
    n.scale = 0;
    return;
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  ParseChars(buf, r.ptr, n);
}

// Sets the sign and the integer zero rule along with the digits. Trailing zeros move into the
// scale, so 1500 becomes "15" with scale 4.
void IntegerDigits(uint64_t magnitude, bool negative, Number& n) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
  n.isFloat = false;
  n.negative = negative;
  ParseChars(buf, r.ptr, n);
}

// ---------------------------------------------------------------------------
// Standard formats

constexpr const char* CURRENCY_SYMBOL = "\xC2\xA4";  // U+00A4, the invariant culture's
constexpr const char* PER_MILLE = "\xE2\x80\xB0";    // U+2030

void FormatExponent(std::string& out, int value, char expChar, int minDigits, bool positiveSign) {
  out.push_back(expChar);
  if (value < 0) {
    out.push_back('-');
    // The sign is already written, so only the magnitude goes to the padding.
    value = -value;
  } else if (positiveSign) {
    out.push_back('+');
  }
  AppendPadded(out, value, minDigits);
}

// Chooses between fixed and exponent notation by the scale alone. 0.0001 has scale -3 and stays
// fixed; 0.00001 has scale -4 and prints as 1E-05. The caller writes the minus sign.
void FormatGeneral(std::string& out, const Number& n, int maxDigits, char expChar) {
  int digPos = n.scale;
  bool scientific = false;
  if (digPos > maxDigits || digPos < -3) {
    // One digit goes before the point; the exponent written at the end makes up the rest.
    digPos = 1;
    scientific = true;
  }
  int i = 0;
  if (digPos > 0) {
    do {
      out.push_back(i < n.count ? n.digits[i++] : '0');
    } while (--digPos > 0);
  } else {
    out.push_back('0');
  }
  // The point appears only when something follows it, so whole numbers end without one.
  if (i < n.count || digPos < 0) {
    out.push_back('.');
    while (digPos < 0) {
      out.push_back('0');
      ++digPos;
    }
    while (i < n.count) out.push_back(n.digits[i++]);
  }
  if (scientific) FormatExponent(out, n.scale - 1, expChar, 2, true);
}

// Expects at most precision + 1 digits in the buffer, since extra ones would be cut without
// rounding; missing ones print as zeros.
void FormatScientific(std::string& out, const Number& n, int precision, char expChar) {
  int i = 0;
  out.push_back(n.count > 0 ? n.digits[i++] : '0');
  if (precision > 0) {
    out.push_back('.');
    for (int k = 0; k < precision; ++k) out.push_back(i < n.count ? n.digits[i++] : '0');
  }
  // Zero has scale 0, which would otherwise show as exponent -1.
  FormatExponent(out, n.count == 0 ? 0 : n.scale - 1, expChar, 3, true);
}

// Expects a buffer already rounded to the precision. Digits beyond the stored ones print as zeros,
// so "15" with scale 4 gives 1500.
void FormatFixed(std::string& out, const Number& n, int precision, bool grouped) {
  int digPos = n.scale;
  int i = 0;
  if (digPos > 0) {
    for (int k = 0; k < digPos; ++k) {
      out.push_back(i < n.count ? n.digits[i++] : '0');
      const int left = digPos - k - 1;
      // A comma follows a digit when a multiple of three integer digits is still to come: in
      // 1234567 that is with six and with three left, giving 1,234,567.
      if (grouped && left > 0 && left % 3 == 0) out.push_back(',');
    }
  } else {
    out.push_back('0');
  }
  if (precision > 0) {
    out.push_back('.');
    if (digPos < 0) {
      // Zeros between the point and the first digit use up precision. 0.005 to three places has
      // scale -2, so two zeros go out and one place remains for the 5.
      const int zeros = -digPos < precision ? -digPos : precision;
      out.append(size_t(zeros), '0');
      precision -= zeros;
    }
    for (; precision > 0; --precision) out.push_back(i < n.count ? n.digits[i++] : '0');
  }
}

// 'C', 'E', 'F', 'N', 'P' on an already rounded buffer.
void FormatStandard(std::string& out, const Number& n, char fmt, int precision) {
  switch (fmt) {
    case 'C':
    case 'c':
      // A negative currency amount stands in parentheses instead of taking a minus sign: -1234.5
      // with two places reads (¤1,234.50).
      if (n.negative) out.push_back('(');
      out += CURRENCY_SYMBOL;
      FormatFixed(out, n, precision, true);
      if (n.negative) out.push_back(')');
      break;
    case 'E':
    case 'e':
      if (n.negative) out.push_back('-');
      // The format letter is also the exponent letter, so 'e' gives lower case.
      FormatScientific(out, n, precision, fmt);
      break;
    case 'F':
    case 'f':
      if (n.negative) out.push_back('-');
      FormatFixed(out, n, precision, false);
      break;
    case 'N':
    case 'n':
      if (n.negative) out.push_back('-');
      FormatFixed(out, n, precision, true);
      break;
    case 'P':
    case 'p':
      if (n.negative) out.push_back('-');
      FormatFixed(out, n, precision, true);
      out += " %";
      break;
    default:
      break;
  }
}

// Invalid is the answer for a format letter whose precision is above the limit; the public
// functions turn it into false.
enum class FormatKind { Standard, Custom, Invalid };

// A letter with up to MAX_PRECISION as digits is a standard format; anything
// else is custom. precision is -1 when no digits follow the letter.
FormatKind ParseFormat(std::string_view f, char& fmt, int& precision) {
  // fmt is set only when the result is Standard, so callers must look at the kind before they read
  // it.
  precision = -1;
  if (f.empty()) {
    fmt = 'G';
    return FormatKind::Standard;
  }
  const char c = f[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return FormatKind::Custom;
  size_t i = 1;
  int value = 0;
  bool tooLarge = false;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    value = value * 10 + (f[i] - '0');
    // Clamping keeps the value from overflowing while the scan goes on. The scan must reach the
    // end, because "F9999x" is still a custom format and not an invalid one.
    if (value > MAX_PRECISION) {
      tooLarge = true;
      value = MAX_PRECISION;
    }
    ++i;
  }
  if (i != f.size()) return FormatKind::Custom;
  if (tooLarge) return FormatKind::Invalid;
  fmt = c;
  if (i > 1) precision = value;
  return FormatKind::Standard;
}

bool IsFixedFamily(char fmt) {
  switch (fmt) {
    case 'C': case 'c': case 'E': case 'e': case 'F': case 'f':
    case 'N': case 'n': case 'P': case 'p':
      return true;
    default:
      return false;
  }
}

int DefaultPrecision(char fmt) { return (fmt == 'E' || fmt == 'e') ? 6 : 2; }

// ---------------------------------------------------------------------------
// Custom formats ("#,##0.00", "0.###E+0", "pos;neg;zero")

// Start of section `section` (0 positive, 1 negative, 2 zero); 0 when the
// section is absent or empty.
size_t FindSection(std::string_view f, int section) {
  // Start 0 serves both as the first section and as the fallback for an absent one, so the caller
  // can tell by it whether a negative number got a section of its own.
  if (section == 0) return 0;
  size_t src = 0;
  while (true) {
    if (src >= f.size()) return 0;
    const char ch = f[src++];
    switch (ch) {
      case '\'':
      case '"':
        // Skips quoted text with its closing quote, so a ';' inside quotes does not end a section.
        // An unclosed quote runs to the end of the format.
        while (src < f.size() && f[src++] != ch) {
        }
        break;
      case '\\':
        if (src < f.size()) ++src;
        break;
      case ';':
        if (--section != 0) break;
        // An empty section counts as absent: in "0;;z" a negative number falls back to the first
        // section.
        if (src < f.size() && f[src] != ';') return src;
        return 0;
      default:
        break;
    }
  }
}

// The sign is three UTF-8 bytes, so a caller that finds it must step over two more. The comparison
// stops at the end of the format, but i itself must not lie past it.
bool IsPerMille(std::string_view f, size_t i) { return f.compare(i, 3, PER_MILLE) == 0; }

// Works in two passes over the chosen section: the first counts placeholders and finds the
// scaling, then the number is rounded to fit, and the second writes the text. It changes n on the
// way.
void FormatCustom(std::string& out, Number& n, std::string_view f) {
  int digitCount = 0, decimalPos = -1, firstDigit = 0x7FFFFFFF, lastDigit = 0;
  bool scientific = false, thousandSeps = false;
  int thousandPos = -1, thousandCount = 0, scaleAdjust = 0;
  size_t section = FindSection(f, n.count == 0 ? 2 : (n.negative ? 1 : 0));

  // Runs a second time only when rounding leaves zero and the format has a separate zero section;
  // the counts are then taken afresh from that section.
  while (true) {
    digitCount = 0;
    decimalPos = -1;
    firstDigit = 0x7FFFFFFF;
    lastDigit = 0;
    scientific = false;
    thousandPos = -1;
    thousandSeps = false;
    scaleAdjust = 0;
    size_t src = section;
    while (src < f.size() && f[src] != ';') {
      const char ch = f[src++];
      switch (ch) {
        case '#':
          ++digitCount;
          break;
        case '0':
          // Placeholders are counted from the left. firstDigit is the index of the first '0' and
          // lastDigit the index just after the last one; between them digits are always printed.
          if (firstDigit == 0x7FFFFFFF) firstDigit = digitCount;
          ++digitCount;
          lastDigit = digitCount;
          break;
        case '.':
          if (decimalPos < 0) decimalPos = digitCount;
          break;
        case ',':
          // A comma counts only after a digit placeholder and before the point. Commas directly
          // together add up, while a later comma at another place shows that the earlier one was a
          // group separator.
          if (digitCount > 0 && decimalPos < 0) {
            if (thousandPos >= 0) {
              if (thousandPos == digitCount) {
                ++thousandCount;
                break;
              }
              thousandSeps = true;
            }
            thousandPos = digitCount;
            thousandCount = 1;
          }
          break;
        case '%':
          scaleAdjust += 2;
          break;
        case '\'':
        case '"':
          while (src < f.size() && f[src++] != ch) {
          }
          break;
        case '\\':
          if (src < f.size()) ++src;
          break;
        case 'E':
        case 'e':
          // An E is an exponent only when a zero follows, directly or after a sign; otherwise it
          // is ordinary text.
          if ((src < f.size() && f[src] == '0') ||
              (src + 1 < f.size() && (f[src] == '+' || f[src] == '-') && f[src + 1] == '0')) {
            while (++src < f.size() && f[src] == '0') {
            }
            scientific = true;
          }
          break;
        default:
          if (IsPerMille(f, src - 1)) {
            scaleAdjust += 3;
            src += 2;
          }
          break;
      }
    }
    if (decimalPos < 0) decimalPos = digitCount;
    if (thousandPos >= 0) {
      // Commas right before the point divide: "0,," has two at position 1, so the scale drops by 6
      // and 12000000 prints as 12. In "#,##0" the comma stands earlier and turns grouping on.
      if (thousandPos == decimalPos) scaleAdjust -= thousandCount * 3;  // "0," scales by 1000
      else thousandSeps = true;
    }
    if (n.count != 0) {
      n.scale += scaleAdjust;
      // Digits to keep: all placeholders in exponent form, else the integer digits plus the
      // fraction placeholders. 1234.567 with "0.00" keeps 4 + 3 - 1 = 6 digits, giving 1234.57.
      const int pos = scientific ? digitCount : n.scale + digitCount - decimalPos;
      RoundNumber(n, pos);
      // The value vanished in rounding, so the zero section applies: 0.001 with "0.0;-0.0;zero"
      // prints zero.
      if (n.count == 0) {
        const size_t zeroSection = FindSection(f, 2);
        if (zeroSection != section) {
          section = zeroSection;
          continue;
        }
      }
    } else {
      if (!n.isFloat) n.negative = false;
      n.scale = 0;
    }
    break;
  }

  // From here both are counted from the decimal point: firstDigit is the number of integer digits
  // forced, and lastDigit is minus the number of fraction digits forced. "#,##0.00" gives 1 and
  // -2.
  firstDigit = firstDigit < decimalPos ? decimalPos - firstDigit : 0;
  lastDigit = lastDigit > decimalPos ? decimalPos - lastDigit : 0;
  int digPos, adjust;
  // In exponent form the digits fill the placeholders from the first one on, so none is missing or
  // surplus.
  if (scientific) {
    digPos = decimalPos;
    adjust = 0;
  } else {
    // digPos is the place of the next digit, 1 being the units. adjust is how many more integer
    // digits the number has than the pattern, or fewer when negative.
    digPos = n.scale > decimalPos ? n.scale : decimalPos;
    adjust = n.scale - decimalPos;
  }

  // Group separators go after the digit at positions 3, 6, 9 ... counted from
  // the point, below the number of integer digits printed.
  int nextSep = -1;
  if (thousandSeps) {
    // Placeholders left of the number print nothing unless a '0' forces them, so they must not
    // count: 12 under "#,##0" has two digits and gets no separator.
    const int totalDigits = digPos + (adjust < 0 ? adjust : 0);
    const int numDigits = firstDigit > totalDigits ? firstDigit : totalDigits;
    if (numDigits > 3) nextSep = ((numDigits - 1) / 3) * 3;
  }
  auto separatorAfterDigit = [&]() {
    // Called before digPos is lowered, so it still names the digit just written. With seven digits
    // nextSep is 6, and the first comma follows the digit at place 7.
    if (nextSep >= 3 && digPos > 1 && digPos == nextSep + 1) {
      out.push_back(',');
      nextSep -= 3;
    }
  };

  // Only the first section gets an automatic minus sign; a section for negative numbers writes
  // whatever sign it wants.
  if (n.negative && section == 0) out.push_back('-');

  bool decimalWritten = false;
  int cur = 0;
  size_t src = section;
  while (src < f.size() && f[src] != ';') {
    char ch = f[src++];
    // The point is included for patterns such as ".00" that have no integer placeholder: 12.5 must
    // still print its 12 before the point.
    if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
      // More integer digits than placeholders: all of them go before the first.
      while (adjust > 0) {
        out.push_back(cur < n.count ? n.digits[cur++] : '0');
        separatorAfterDigit();
        --digPos;
        --adjust;
      }
    }
    switch (ch) {
      case '#':
      case '0': {
        char d;
        // This placeholder lies left of the number's first digit. It prints a zero only within the
        // forced digits: 5 under "000" gives 005, under "##0" just 5.
        if (adjust < 0) {
          ++adjust;
          d = digPos <= firstDigit ? '0' : '\0';
        } else {
          // Once the digits run out, zeros go on only as far as the last forced place: 1.5 under
          // "0.00#" gives 1.50.
          d = cur < n.count ? n.digits[cur++] : (digPos > lastDigit ? '0' : '\0');
        }
        if (d != '\0') {
          out.push_back(d);
          separatorAfterDigit();
        }
        --digPos;
        break;
      }
      case '.':
        if (digPos != 0 || decimalWritten) break;  // repeated points are not echoed
        // The point is written only if a fraction digit is forced or still to come, so 3 under
        // "0.##" prints as 3.
        if (lastDigit < 0 || (decimalPos < digitCount && cur < n.count)) {
          out.push_back('.');
          decimalWritten = true;
        }
        break;
      case '%':
        out.push_back('%');
        break;
      case ',':
        break;
      case '\'':
      case '"':
        while (src < f.size() && f[src] != ch) out.push_back(f[src++]);
        if (src < f.size()) ++src;
        break;
      case '\\':
        if (src < f.size()) out.push_back(f[src++]);
        break;
      case 'E':
      case 'e': {
        bool positiveSign = false;
        int minDigits = 0;
        if (scientific) {
          if (src < f.size() && f[src] == '0') {
            ++minDigits;
          } else if (src + 1 < f.size() && f[src] == '+' && f[src + 1] == '0') {
            positiveSign = true;
          } else if (src + 1 < f.size() && f[src] == '-' && f[src + 1] == '0') {
          } else {
            out.push_back(ch);
            break;
          }
          while (++src < f.size() && f[src] == '0') ++minDigits;
          if (minDigits > 10) minDigits = 10;
          // The integer placeholders already show that many digits: 1234 under "0.00E+0" has scale
          // 4 and one integer placeholder, so it prints as 1.23E+3.
          const int exp = n.count == 0 ? 0 : n.scale - decimalPos;
          FormatExponent(out, exp, ch, minDigits, positiveSign);
          // Only the first exponent is filled in; a later one is copied as text.
          scientific = false;
        } else {
          out.push_back(ch);
          if (src < f.size()) {
            if (f[src] == '+' || f[src] == '-') out.push_back(f[src++]);
            while (src < f.size() && f[src] == '0') out.push_back(f[src++]);
          }
        }
        break;
      }
      default:
        if (IsPerMille(f, src - 1)) {
          out += PER_MILLE;
          src += 2;
        } else {
          out.push_back(ch);
        }
        break;
    }
  }
}

// ---------------------------------------------------------------------------

bool FormatIntegerValue(std::string& out, bool negative, uint64_t magnitude, uint64_t bits, std::string_view format) {
  // The value comes in two forms: magnitude with its sign for decimal formats, and bits, the two's
  // complement pattern, for hexadecimal.
  char fmt;
  int precision;
  const FormatKind kind = ParseFormat(format, fmt, precision);
  if (kind == FormatKind::Invalid) return false;
  Number n;
  if (kind == FormatKind::Custom) {
    IntegerDigits(magnitude, negative, n);
    FormatCustom(out, n, format);
    return true;
  }
  switch (fmt) {
    case 'G':
    case 'g':
      // No precision, or 0, means every digit, so the digit buffer is not needed.
      if (precision <= 0) {
        if (negative) out.push_back('-');
        AppendInteger(out, magnitude);
        return true;
      }
      IntegerDigits(magnitude, negative, n);
      // With fewer digits than the number has, the general form turns to an exponent: 1234 under
      // "G2" becomes "12" with scale 4 and prints as 1.2E+03.
      RoundNumber(n, precision);
      if (n.negative) out.push_back('-');
      FormatGeneral(out, n, precision, fmt == 'G' ? 'E' : 'e');
      return true;
    case 'D':
    case 'd': {
      char buf[24];
      const auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
      const int len = int(r.ptr - buf);
      if (negative) out.push_back('-');
      // The padding goes after the sign and does not count it, so -5 under "D3" gives -005.
      if (precision > len) out.append(size_t(precision - len), '0');
      out.append(buf, r.ptr);
      return true;
    }
    case 'X':
    case 'x': {
      char buf[24];
      int len = 0;
      const char* hex = fmt == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
      // Digits come out lowest first and are reversed below; testing at the end of the loop makes
      // zero print as "0".
      do {
        buf[len++] = hex[bits & 15];
        bits >>= 4;
      } while (bits != 0);
      if (precision > len) out.append(size_t(precision - len), '0');
      while (len > 0) out.push_back(buf[--len]);
      return true;
    }
    default:
      break;
  }
  if (!IsFixedFamily(fmt)) return false;
  if (precision < 0) precision = DefaultPrecision(fmt);
  IntegerDigits(magnitude, negative, n);
  if (fmt == 'E' || fmt == 'e') {
    // One digit stands before the point, so the precision covers the rest.
    RoundNumber(n, precision + 1);
  } else if (fmt == 'P' || fmt == 'p') {
    // Moving the scale by two multiplies by 100. Zero is left alone to keep its scale at 0.
    if (n.count) n.scale += 2;
  }
  FormatStandard(out, n, fmt, precision);
  return true;
}

// Returns true when it has written the text, so the caller stops there; NaN never carries a sign.
bool AppendNonFinite(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-Infinity" : "Infinity";
    return true;
  }
  return false;
}

template <class T>
void AppendGeneralImpl(std::string& out, T v) {
  if (AppendNonFinite(out, double(v))) return;
  Number n;
  // signbit also sees the sign of negative zero, which a comparison with 0 would miss, so -0.0
  // prints as "-0".
  n.negative = std::signbit(v);
  n.isFloat = true;
  ShortestDigits(std::fabs(v), n);
  if (n.negative) out.push_back('-');
  // Short digit strings stay fixed up to the type's precision, longer ones
  // up to their own length.
  const int generalDigits = std::is_same_v<T, float> ? FLOAT_GENERAL_DIGITS : DOUBLE_GENERAL_DIGITS;
  // 1234567890123456 has 16 digits and scale 16, so it stays fixed; 1E+15 has one digit and scale
  // 16, above 15, so it takes the exponent.
  FormatGeneral(out, n, n.count > generalDigits ? n.count : generalDigits, 'E');
}

template <class T>
bool FormatFloating(std::string& out, T value, std::string_view format) {
  char fmt;
  int precision;
  const FormatKind kind = ParseFormat(format, fmt, precision);
  // Tested before the format is rejected, so NaN and the infinities print their names under any
  // format.
  if (AppendNonFinite(out, double(value))) return true;
  if (kind == FormatKind::Invalid) return false;
  constexpr bool isFloat = std::is_same_v<T, float>;
  // Widening a float is exact, so rounding to a digit count can be done in double for both types.
  const double a = std::fabs(double(value));
  Number n;
  n.negative = std::signbit(value);
  n.isFloat = true;
  if (kind == FormatKind::Custom) {
    SignificantDigits(a, isFloat ? FLOAT_CUSTOM_DIGITS : DOUBLE_CUSTOM_DIGITS, n);
    FormatCustom(out, n, format);
    return true;
  }
  switch (fmt) {
    case 'R':
    case 'r':
    case 'G':
    case 'g': {
      const char expChar = (fmt == 'R' || fmt == 'G') ? 'E' : 'e';
      if (fmt == 'R' || fmt == 'r' || precision <= 0) {
        // Uses value and not the widened a, so that a float gets the shortest digits of a float.
        ShortestDigits(std::fabs(value), n);
        const int generalDigits = isFloat ? FLOAT_GENERAL_DIGITS : DOUBLE_GENERAL_DIGITS;
        if (n.negative) out.push_back('-');
        FormatGeneral(out, n, n.count > generalDigits ? n.count : generalDigits, expChar);
        return true;
      }
      SignificantDigits(a, precision, n);
      if (n.negative) out.push_back('-');
      FormatGeneral(out, n, precision, expChar);
      return true;
    }
    default:
      break;
  }
  if (!IsFixedFamily(fmt)) return false;
  if (precision < 0) precision = DefaultPrecision(fmt);
  if (fmt == 'E' || fmt == 'e') {
    SignificantDigits(a, precision + 1, n);
  } else if (fmt == 'P' || fmt == 'p') {
    // Rounds two places further because the percentage shifts by two: 0.12345 under "P1" is cut to
    // 0.123 and prints as 12.3 %.
    FixedDigits(a, precision + 2, n);
    if (n.count) n.scale += 2;
  } else {
    FixedDigits(a, precision, n);
  }
  FormatStandard(out, n, fmt, precision);
  return true;
}

// ---------------------------------------------------------------------------
// Parsing

bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimWhite(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsWhite(s[b])) ++b;
  while (e > b && IsWhite(s[e - 1])) --e;
  return s.substr(b, e - b);
}

template <class T>
bool ParseSigned(std::string_view text, T& out) {
  std::string_view s = TrimWhite(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  using U = std::make_unsigned_t<T>;
  // The negative side reaches one further: for 32 bits the limit is 2147483648 with a minus sign
  // and 2147483647 without.
  const U limit = negative ? U(U(std::numeric_limits<T>::max()) + 1u) : U(std::numeric_limits<T>::max());
  U value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    const U d = U(c - '0');
    // Tested before multiplying, so value never wraps. At 214748364 a next digit 8 fails for a
    // positive 32-bit number but passes for a negative one.
    if (value > (limit - d) / 10) return false;
    value = U(value * 10 + d);
  }
  // Negating in the unsigned type keeps the smallest value well defined, as its magnitude does not
  // fit the signed type. On failure out is left as it was.
  out = negative ? T(U(0) - value) : T(value);
  return true;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

template <class T>
bool ParseFloating(std::string_view text, T& out) {
  // The common plain form ("12.5", "-3", "1E-05") in one library call; any
  // other text (white space, "+", ".5", names, out of range) takes the full
  // path below, which gives the same value for the plain form.
  if (text.size() >= 1 && text.size() <= 64) {
    const char* first = text.data();
    const char* end = first + text.size();
    const char* digit = *first == '-' ? first + 1 : first;
    // Requiring a digit at both ends keeps names such as "inf", which from_chars would accept, off
    // this path.
    if (digit < end && *digit >= '0' && *digit <= '9' && end[-1] >= '0' && end[-1] <= '9') {
      T value{};
      const auto r = std::from_chars(first, end, value, std::chars_format::general);
      if (r.ptr == end && r.ec == std::errc()) {
        out = value;
        return true;
      }
    }
  }
  std::string_view s = TrimWhite(text);
  bool negative = false;
  std::string_view body = s;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // A sign before NaN is accepted and has no effect.
  if (EqualsIgnoreCase(body, "NaN")) {
    out = std::numeric_limits<T>::quiet_NaN();
    return true;
  }
  if (EqualsIgnoreCase(body, "Infinity")) {
    out = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return true;
  }
  // digits [. digits] [e [sign] digits], at least one mantissa digit.
  size_t i = 0;
  // These counts serve only the out-of-range case below, where the size of the number must be
  // known without its value.
  int intDigits = 0, fracDigits = 0, leadingZeros = 0;
  bool nonzeroSeen = false;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
    if (body[i] != '0') nonzeroSeen = true;
    else if (!nonzeroSeen) ++leadingZeros;
    ++intDigits;
    ++i;
  }
  int leadingFracZeros = 0;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
      if (body[i] != '0') nonzeroSeen = true;
      else if (!nonzeroSeen) ++leadingFracZeros;
      ++fracDigits;
      ++i;
    }
  }
  if (intDigits + fracDigits == 0) return false;
  int64_t exp10 = 0;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) expNegative = body[i++] == '-';
    const size_t expStart = i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
      // Further digits are checked but no longer added, which keeps a very long exponent from
      // overflowing; it is far out of range for either type by then.
      if (exp10 < 100000000) exp10 = exp10 * 10 + (body[i] - '0');
      ++i;
    }
    if (i == expStart) return false;
    if (expNegative) exp10 = -exp10;
  }
  if (i != body.size()) return false;
  // from_chars takes a leading '-' but not '+': parse from the sign we keep.
  const char* first = negative ? body.data() - 1 : body.data();
  T value{};
  const auto r = std::from_chars(first, body.data() + body.size(), value, std::chars_format::general);
  if (r.ptr != body.data() + body.size()) return false;
  // from_chars reports the same error in both directions, so the place of the first nonzero digit
  // decides. 1e400 gives 1 + 400 and becomes infinity; 1e-400 gives 1 - 400 and becomes zero,
  // keeping its sign.
  if (r.ec == std::errc::result_out_of_range) {
    // Too large reads as infinity, too small as zero.
    const int64_t magnitude =
        (intDigits - leadingZeros > 0 ? int64_t(intDigits - leadingZeros) : -int64_t(leadingFracZeros)) + exp10;
    const T inf = std::numeric_limits<T>::infinity();
    value = nonzeroSeen && magnitude > 0 ? (negative ? -inf : inf) : (negative ? T(-0.0) : T(0.0));
  } else if (r.ec != std::errc()) {
    return false;
  }
  out = value;
  return true;
}

// Digits with a sign, magnitude up to 2^64 - 1; Format before Overflow.
template <class T>
ParseResult ParseIntegerImpl(std::string_view text, T& out) {
  std::string_view s = TrimWhite(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return ParseResult::Format;
  // The whole text is checked before any value is built, so a bad character after too many digits
  // still answers Format.
  for (const char c : s) {
    if (c < '0' || c > '9') return ParseResult::Format;
  }
  uint64_t magnitude = 0;
  for (const char c : s) {
    const uint64_t d = uint64_t(c - '0');
    if (magnitude > (UINT64_MAX - d) / 10) return ParseResult::Overflow;
    magnitude = magnitude * 10 + d;
  }
  if constexpr (std::is_signed_v<T>) {
    using U = std::make_unsigned_t<T>;
    const uint64_t limit = negative ? uint64_t(U(std::numeric_limits<T>::max())) + 1u
                                    : uint64_t(U(std::numeric_limits<T>::max()));
    if (magnitude > limit) return ParseResult::Overflow;
    out = negative ? T(U(0) - U(magnitude)) : T(magnitude);
  } else {
    // "-0" is accepted for unsigned types; any other negative number is out of range.
    if (negative && magnitude != 0) return ParseResult::Overflow;
    if (magnitude > uint64_t(std::numeric_limits<T>::max())) return ParseResult::Overflow;
    out = T(magnitude);
  }
  return ParseResult::Ok;
}

// Drops the group separators of the integer part into `buf`; false when a
// "," stands anywhere else.
bool StripGroupSeparators(std::string_view text, std::string& buf) {
  buf.clear();
  bool digitSeen = false;
  bool integerPart = true;
  for (const char c : text) {
    if (c == ',') {
      // A separator needs a digit somewhere before it and must precede the point or exponent.
      // Group sizes are not checked, so "1,2,3" becomes "123".
      if (!integerPart || !digitSeen) return false;
      continue;
    }
    if (c >= '0' && c <= '9') digitSeen = true;
    else if (c == '.' || c == 'e' || c == 'E') integerPart = false;
    buf.push_back(c);
  }
  return true;
}

template <class T>
bool ParseFloatingWithGroups(std::string_view text, T& out, bool allowGroupSeparators) {
  // Text without a comma is parsed in place, with no copy.
  if (!allowGroupSeparators || text.find(',') == std::string_view::npos) return ParseFloating(text, out);
  std::string buf;
  if (!StripGroupSeparators(text, buf)) return false;
  return ParseFloating(buf, out);
}

}  // namespace

void AppendGeneral(std::string& out, double v) { AppendGeneralImpl(out, v); }
void AppendGeneral(std::string& out, float v) { AppendGeneralImpl(out, v); }

std::string ToGeneral(double v) {
  std::string s;
  AppendGeneral(s, v);
  return s;
}

std::string ToGeneral(float v) {
  std::string s;
  AppendGeneral(s, v);
  return s;
}

void AppendInteger(std::string& out, int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendInteger(std::string& out, uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendInteger(std::string& out, int32_t v) { AppendInteger(out, int64_t(v)); }
void AppendInteger(std::string& out, uint32_t v) { AppendInteger(out, uint64_t(v)); }

bool AppendFormatted(std::string& out, int64_t v, std::string_view format) {
  const uint64_t bits = uint64_t(v);
  // Subtracting in the unsigned type gives the right magnitude even for the smallest value, which
  // has no positive counterpart.
  const uint64_t magnitude = v < 0 ? 0ull - bits : bits;
  const size_t start = out.size();
  if (FormatIntegerValue(out, v < 0, magnitude, bits, format)) return true;
  // On false the text is cut back to its old length, so the caller's content stays as it was.
  out.resize(start);
  return false;
}

bool AppendFormatted(std::string& out, uint64_t v, std::string_view format) {
  const size_t start = out.size();
  if (FormatIntegerValue(out, false, v, v, format)) return true;
  out.resize(start);
  return false;
}

bool AppendFormatted(std::string& out, int32_t v, std::string_view format) {
  const uint64_t magnitude = v < 0 ? 0ull - uint64_t(int64_t(v)) : uint64_t(v);
  const size_t start = out.size();
  // The pattern is narrowed to 32 bits first, so -1 under "X" prints eight F digits and not
  // sixteen.
  if (FormatIntegerValue(out, v < 0, magnitude, uint64_t(uint32_t(v)), format)) return true;
  out.resize(start);
  return false;
}

bool AppendFormatted(std::string& out, uint32_t v, std::string_view format) {
  return AppendFormatted(out, uint64_t(v), format);
}

bool AppendFormatted(std::string& out, double v, std::string_view format) {
  const size_t start = out.size();
  if (FormatFloating(out, v, format)) return true;
  out.resize(start);
  return false;
}

bool AppendFormatted(std::string& out, float v, std::string_view format) {
  const size_t start = out.size();
  if (FormatFloating(out, v, format)) return true;
  out.resize(start);
  return false;
}

bool TryParseInt32(std::string_view text, int32_t& out) { return ParseSigned(text, out); }
bool TryParseInt64(std::string_view text, int64_t& out) { return ParseSigned(text, out); }

bool TryParseUInt32Hex(std::string_view text, uint32_t& out) {
  // Takes bare digits in either case, with no prefix, sign or white space.
  if (text.empty()) return false;
  uint32_t value = 0;
  for (const char c : text) {
    uint32_t d;
    if (c >= '0' && c <= '9') d = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
    else return false;
    // The top four bits must be free before the shift. This bounds the value and not the length,
    // so leading zeros are accepted.
    if (value > 0x0FFFFFFFu) return false;
    value = (value << 4) | d;
  }
  out = value;
  return true;
}

bool TryParseDouble(std::string_view text, double& out) { return ParseFloating(text, out); }
bool TryParseFloat(std::string_view text, float& out) { return ParseFloating(text, out); }

bool TryParseDouble(std::string_view text, double& out, bool allowGroupSeparators) {
  return ParseFloatingWithGroups(text, out, allowGroupSeparators);
}
bool TryParseFloat(std::string_view text, float& out, bool allowGroupSeparators) {
  return ParseFloatingWithGroups(text, out, allowGroupSeparators);
}

ParseResult ParseInteger(std::string_view text, int32_t& out) { return ParseIntegerImpl(text, out); }
ParseResult ParseInteger(std::string_view text, uint32_t& out) { return ParseIntegerImpl(text, out); }
ParseResult ParseInteger(std::string_view text, int64_t& out) { return ParseIntegerImpl(text, out); }
ParseResult ParseInteger(std::string_view text, uint64_t& out) { return ParseIntegerImpl(text, out); }
ParseResult ParseInteger(std::string_view text, uint8_t& out) { return ParseIntegerImpl(text, out); }

}  // namespace Shared::Numeric

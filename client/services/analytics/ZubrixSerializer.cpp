/*
 * Turns analytics values into JSON text by walking a tree of values and appending to one string.
 * The two SerializeTo overloads call each other, so nested dictionaries and lists are written
 * depth first, and a visitor picks the writer by the type held. Texts are decoded from UTF-8 and
 * leave as pure ASCII, while floating-point numbers go through one layout function that rearranges
 * the digits of std::to_chars. No state is shared beyond the caller's buffer, which may already
 * hold text.
 */
#include "client/services/analytics/ZubrixSerializer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace Services::Analytics {

// Goes through Set, so a key listed twice keeps its first position and takes its last value: a=1,
// b=2, a=3 gives a=3, b=2.
Properties::Properties(std::initializer_list<std::pair<std::string, Value>> entries) {
  mEntries.reserve(entries.size());
  for (const auto& e : entries) Set(e.first, e.second);
}

// The linear search is what keeps keys unique, so the cost grows with the number of entries.
// Adding a new key may reallocate the vector and invalidate pointers obtained from Find.
void Properties::Set(std::string key, Value value) {
  for (auto& e : mEntries) {
    if (e.first == key) {
      e.second = std::move(value);
      return;
    }
  }
  mEntries.emplace_back(std::move(key), std::move(value));
}

// Null means that the key is absent; a key holding a null value gives a pointer to a Value whose
// IsNull is true. The pointer leads into mEntries and must not be kept across a Set or Clear.
const Value* Properties::Find(std::string_view key) const {
  for (const auto& e : mEntries) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

namespace {

constexpr char HEX[] = "0123456789abcdef";

// Writes the low 16 bits, high digit first. A code point above 0xFFFF has to be split by the
// caller, or its upper bits are lost.
void AppendUnit(uint32_t unit, std::string& out) {
  char buf[6] = {'\\', 'u', HEX[(unit >> 12) & 15], HEX[(unit >> 8) & 15], HEX[(unit >> 4) & 15], HEX[unit & 15]};
  out.append(buf, 6);
}

// One code point of UTF-8 at `i`, advancing it; a malformed sequence gives
// U+FFFD for its first byte.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // Gives the six payload bits of the k-th byte after the lead, or -1 at the end of the text or
  // when that byte is not a continuation byte, so a truncated sequence is not read past its end.
  auto cont = [&](size_t k) -> int {
    if (i + k >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[i + k]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // 0xC0 and 0xC1 could only begin an overlong form of an ASCII character, so they fall through to
  // the malformed case.
  if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2) {
    const int c1 = cont(1);
    if (c1 >= 0) {
      i += 2;
      return (uint32_t(b0 & 0x1F) << 6) | uint32_t(c1);
    }
  } else if ((b0 & 0xF0) == 0xE0) {
    const int c1 = cont(1), c2 = cont(2);
    if (c1 >= 0 && c2 >= 0) {
      const uint32_t cp = (uint32_t(b0 & 0x0F) << 12) | (uint32_t(c1) << 6) | uint32_t(c2);
      // Refuses overlong forms and encoded surrogates, neither of which is valid UTF-8: E2 82 AC
      // passes as 0x20AC, ED A0 80 does not.
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
        i += 3;
        return cp;
      }
    }
  } else if ((b0 & 0xF8) == 0xF0) {
    const int c1 = cont(1), c2 = cont(2), c3 = cont(3);
    if (c1 >= 0 && c2 >= 0 && c3 >= 0) {
      const uint32_t cp = (uint32_t(b0 & 0x07) << 18) | (uint32_t(c1) << 12) | (uint32_t(c2) << 6) | uint32_t(c3);
      // The lead-byte test also admits 0xF5 to 0xF7; the upper bound turns them away and keeps the
      // surrogate split in WriteString within range.
      if (cp >= 0x10000 && cp <= 0x10FFFF) {
        i += 4;
        return cp;
      }
    }
  }
  // Moves one byte however long the bad sequence is, so the caller's loop advances and a valid
  // character right behind is still found. ED A0 80 thus yields three replacement characters.
  ++i;
  return 0xFFFD;
}

// The invariant culture's shortest round-trip text: digits and exponent
// from the shortest scientific form, laid out fixed unless the exponent is
// below -4 or at least `maxFixed`.
void WriteShortest(const char* sci, size_t len, int maxFixed, std::string& out) {
  // sci: [-]d[.ddd]e[+-]XX
  std::string_view s(sci, len);
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  // Needs a finite number: the texts for infinity and NaN have no 'e', which is why WriteFloat and
  // WriteDouble turn them away first.
  const size_t e = s.find('e');
  std::string_view mantissa = s.substr(0, e);
  int exponent = 0;
  // std::from_chars accepts a minus sign but not a plus, so the plus is stepped over.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
  // The shortest form of a double has at most 17 digits, so the array cannot overflow.
  char digits[32];
  size_t nd = 0;
  for (const char c : mantissa) {
    if (c != '.') digits[nd++] = c;
  }
  if (negative) out += '-';
  if (exponent < -4 || exponent >= maxFixed) {
    out += digits[0];
    if (nd > 1) {
      out += '.';
      out.append(digits + 1, nd - 1);
    }
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    const int a = exponent < 0 ? -exponent : exponent;
    // The exponent has at least two digits: 5 is written as 05, 20 as 20, 100 as 100.
    if (a < 10) out += '0';
    char eb[8];
    const auto r = std::to_chars(eb, eb + sizeof(eb), a);
    out.append(eb, size_t(r.ptr - eb));
    return;
  }
  if (exponent < 0) {
    out += "0.";
    // For 1.5e-04 this adds three zeros before the digits 15, giving 0.00015.
    out.append(size_t(-exponent - 1), '0');
    out.append(digits, nd);
    return;
  }
  // 1.2345e+03 has four integer digits and becomes 1234.5; 1.5e+03 runs out of digits and is
  // padded to 1500.
  const size_t intDigits = size_t(exponent) + 1;
  if (nd <= intDigits) {
    out.append(digits, nd);
    out.append(intDigits - nd, '0');
  } else {
    out.append(digits, intDigits);
    out += '.';
    out.append(digits + intDigits, nd - intDigits);
  }
}

template <class I>
void WriteInteger(I v, std::string& out) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof(buf), v);
  out.append(buf, size_t(r.ptr - buf));
}

}  // namespace

void ZubrixSerializer::WriteString(std::string_view text, std::string& out) {
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c <= 126) {
      // A run of plain characters in one append.
      size_t j = i + 1;
      while (j < text.size()) {
        const auto d = static_cast<unsigned char>(text[j]);
        if (d < 32 || d > 126 || d == '"' || d == '\\') break;
        ++j;
      }
      // Quote and backslash lie in the plain range but need an escape. The scan above stops before
      // them, so each one arrives here as the first character of a new round.
      if (c == '"' || c == '\\') {
        out += '\\';
        out += char(c);
        ++i;
        continue;
      }
      out.append(text.data() + i, j - i);
      i = j;
      continue;
    }
    switch (c) {
      case '\b': out += "\\b"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\f': out += "\\f"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      default: break;
    }
    // What remains is a control character without a short escape, 127, or a byte outside ASCII.
    const uint32_t cp = NextCodePoint(text, i);
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits give d83d and whose
      // lower ten bits give de00.
      const uint32_t v = cp - 0x10000;
      AppendUnit(0xD800 + (v >> 10), out);
      AppendUnit(0xDC00 + (v & 0x3FF), out);
    } else {
      AppendUnit(cp, out);
    }
  }
  out += '"';
}

void ZubrixSerializer::WriteFloat(float v, std::string& out) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[48];
  // The value must be formatted as a float: widened to double, 0.1f would come out as
  // 0.10000000149011612 instead of 0.1.
  const auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::scientific);
  WriteShortest(buf, size_t(r.ptr - buf), 7, out);
}

void ZubrixSerializer::WriteDouble(double v, std::string& out) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::scientific);
  // 123456789012345 has exponent 14 and is written in full; 1e15 becomes 1E+15.
  WriteShortest(buf, size_t(r.ptr - buf), 15, out);
}

void ZubrixSerializer::SerializeTo(const Properties& properties, std::string& out) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : properties.Entries()) {
    if (!first) out += ',';
    first = false;
    WriteString(key, out);
    out += ':';
    SerializeTo(value, out);
  }
  out += '}';
}

void ZubrixSerializer::SerializeTo(const Value& value, std::string& out) {
  struct Visitor {
    std::string& out;
    void operator()(std::monostate) const { out += "null"; }
    void operator()(const std::string& s) const { WriteString(s, out); }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(char16_t c) const {
      // A lone surrogate has no valid UTF-8 form, and WriteString would replace it with U+FFFD, so
      // its escape is written directly.
      if (c >= 0xD800 && c <= 0xDFFF) {
        out += '"';
        AppendUnit(c, out);
        out += '"';
        return;
      }
      // The one UTF-16 unit as UTF-8 text, escaped as any text.
      char buf[4];
      size_t n = 0;
      if (c < 0x80) {
        buf[n++] = char(c);
      } else if (c < 0x800) {
        buf[n++] = char(0xC0 | (c >> 6));
        buf[n++] = char(0x80 | (c & 0x3F));
      } else {
        buf[n++] = char(0xE0 | (c >> 12));
        buf[n++] = char(0x80 | ((c >> 6) & 0x3F));
        buf[n++] = char(0x80 | (c & 0x3F));
      }
      WriteString(std::string_view(buf, n), out);
    }
    void operator()(float f) const { WriteFloat(f, out); }
    void operator()(double d) const { WriteDouble(d, out); }
    void operator()(int8_t i) const { WriteInteger(int32_t(i), out); }
    void operator()(uint8_t i) const { WriteInteger(uint32_t(i), out); }
    void operator()(int16_t i) const { WriteInteger(int32_t(i), out); }
    void operator()(uint16_t i) const { WriteInteger(uint32_t(i), out); }
    void operator()(int32_t i) const { WriteInteger(i, out); }
    void operator()(uint32_t i) const { WriteInteger(i, out); }
    void operator()(int64_t i) const { WriteInteger(i, out); }
    void operator()(uint64_t i) const { WriteInteger(i, out); }
    void operator()(const ValueList& list) const {
      out += '[';
      bool first = true;
      for (const Value& v : list) {
        if (!first) out += ',';
        first = false;
        SerializeTo(v, out);
      }
      out += ']';
    }
    void operator()(const Properties& p) const { SerializeTo(p, out); }
  };
  std::visit(Visitor{out}, value.V);
}

std::string ZubrixSerializer::Serialize(const Value& value) {
  std::string out;
  SerializeTo(value, out);
  return out;
}

std::string ZubrixSerializer::Serialize(const Properties& properties) {
  std::string out;
  SerializeTo(properties, out);
  return out;
}

std::string ZubrixSerializer::ToJson(const std::vector<Properties>& list) {
  std::string out = "[";
  bool first = true;
  for (const Properties& p : list) {
    if (!first) out += ',';
    first = false;
    SerializeTo(p, out);
  }
  out += ']';
  return out;
}

}  // namespace Services::Analytics

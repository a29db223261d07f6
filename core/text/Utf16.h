#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text is UTF-8 everywhere; these convert at the boundaries where a count,
// a hash, a wire form or an ordering is defined over UTF-16 code units.
// Malformed UTF-8 input decodes to U+FFFD per bad sequence.
namespace Shared::Utf16 {

std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);  // lone surrogates become U+FFFD
void AppendUtf8(std::string& out, char32_t codePoint);
void AppendUtf8(std::string& out, std::u16string_view utf16);

// Number of UTF-16 code units of the UTF-8 text.
size_t Length(std::string_view utf8);

// Calls f(char16_t) for each UTF-16 code unit of the UTF-8 text, in order.
template <class F>
void ForEachUnit(std::string_view utf8, F&& f);

// Ordinal comparison by UTF-16 code units: negative, zero or positive.
int CompareOrdinal(std::string_view a, std::string_view b);

// Length of the well-formed UTF-8 sequence at `pos` (1 for ASCII; no overlong
// forms, no surrogates, nothing above U+10FFFF); 0 when malformed or at the end.
size_t SequenceLength(std::string_view utf8, size_t pos);

// Decodes one code point at `pos`, advancing it; U+FFFD for a bad sequence.
char32_t DecodeNext(std::string_view utf8, size_t& pos);

template <class F>
void ForEachUnit(std::string_view utf8, F&& f) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = DecodeNext(utf8, pos);
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      f(static_cast<char16_t>(0xD800 + (v >> 10)));
      f(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      f(static_cast<char16_t>(cp));
    }
  }
}

}  // namespace Shared::Utf16

#pragma once

// Reading UTF-8 text one code point at a time. Bytes that do not form a
// well-formed sequence (stray continuation bytes, cut sequences, overlong
// forms, surrogates, values above U+10FFFF) read as U+FFFD, one per bad
// byte or cut sequence, so any bytes give a finite list of code points.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Platform::Render {

inline constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The code point at `index`, which moves past it (by at least one byte).
// `index` must be below text.size().
inline uint32_t NextCodePoint(std::string_view text, size_t& index) {
  const auto byte = [&](size_t i) { return uint8_t(text[i]); };
  const uint8_t lead = byte(index);
  if (lead < 0x80) {
    ++index;
    return lead;
  }
  size_t length = 0;
  uint32_t value = 0;
  uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    lowest = 0x10000;
  } else {
    ++index;
    return REPLACEMENT_CHARACTER;
  }
  size_t i = index + 1;
  for (; i < index + length; ++i) {
    if (i >= text.size() || (byte(i) & 0xC0u) != 0x80u) {
      // A cut sequence: what was read so far is one bad character.
      index = i;
      return REPLACEMENT_CHARACTER;
    }
    value = value << 6 | (byte(i) & 0x3Fu);
  }
  index = i;
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return REPLACEMENT_CHARACTER;
  return value;
}

}  // namespace Platform::Render

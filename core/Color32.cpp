/*
 * Converts colours to and from hexadecimal text, and to a readable list of channels. ToHex and the
 * eight-digit form of FromHex share one layout, red in the top byte, so a colour written by one is
 * read back unchanged by the other.
 */
#include "core/Color32.h"

#include "core/NumberText.h"
#include "core/text/Utf16.h"

namespace Shared {

std::string Color32::ToHex() const {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  const uint32_t v = AsUInt32();
  std::string out(8, '0');
  // The shift falls from 28 to 0 in steps of 4, highest digit first: Color32(255, 128, 0, 255)
  // gives FF8000FF.
  for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = DIGITS[(v >> (28 - 4 * i)) & 0xFu];
  return out;
}

Color32 Color32::FromHex(std::string_view hex) {
  if (hex.empty()) return DEFAULT();
  std::string text;
  text.reserve(hex.size());
  for (char c : hex) {
    if (c != '#') text += c;
  }
  // The length counts characters, not UTF-8 bytes.
  const size_t length = Utf16::Length(text);
  if (length != 8 && length != 6) return DEFAULT();
  std::string_view digits = text;
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!digits.empty() && isSpace(digits.front())) digits.remove_prefix(1);
  while (!digits.empty() && isSpace(digits.back())) digits.remove_suffix(1);
  uint32_t value = 0;
  if (!Numeric::TryParseUInt32Hex(digits, value)) {
    throw FormatException("Could not parse the colour '" + std::string(hex) + "' as hexadecimal.");
  }
  if (length == 8) return Color32(value);
  // Six digits carry no alpha, so FF8000 becomes 255, 128, 0 and fully opaque.
  return Color32(uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), 255);
}

std::string Color32::ToString() const {
  return "Color32(" + std::to_string(R) + ", " + std::to_string(G) + ", " + std::to_string(B) + ", " +
         std::to_string(A) + ")";
}

}  // namespace Shared

#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Exceptions.h"

namespace Shared {

// An engine-independent colour with 8 bits per channel.
class Color32 {
 public:
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  uint8_t A = 0;

  constexpr Color32() = default;
  constexpr Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : R(r), G(g), B(b), A(a) {}
  constexpr Color32(uint8_t r, uint8_t g, uint8_t b) : R(r), G(g), B(b), A(255) {}
  // RRGGBBAA, red in the top byte.
  constexpr explicit Color32(uint32_t value)
      : R(uint8_t(value >> 24)), G(uint8_t(value >> 16)), B(uint8_t(value >> 8)), A(uint8_t(value)) {}

  static constexpr Color32 DEFAULT() { return Color32(255, 255, 255, 255); }
  static constexpr Color32 EMPTY() { return Color32(0, 0, 0, 0); }

  constexpr uint32_t AsUInt32() const {
    return (uint32_t(R) << 24) | (uint32_t(G) << 16) | (uint32_t(B) << 8) | uint32_t(A);
  }
  // Eight upper-case hex digits, RRGGBBAA.
  std::string ToHex() const;
  // "#RRGGBBAA" or "#RRGGBB" (every '#' is dropped; surrounding white space
  // is allowed, for hand-edited data); absent, empty or any other
  // length gives DEFAULT. Throws FormatException on a non-hex character.
  static Color32 FromHex(std::string_view hex);
  static Color32 FromHex(const char* hex) { return hex ? FromHex(std::string_view(hex)) : DEFAULT(); }

  constexpr bool IsEmpty() const { return *this == EMPTY(); }
  constexpr bool operator==(const Color32&) const = default;

  // R*844987449 - G*2087829359 - B*1521134295 + A - 830474516, wrapping.
  constexpr int32_t GetHashCode() const {
    const uint32_t h = uint32_t(R) * 844987449u - uint32_t(G) * 2087829359u - uint32_t(B) * 1521134295u +
                       uint32_t(A) - 830474516u;
    return static_cast<int32_t>(h);
  }

  std::string ToString() const;  // "Color32(255, 128, 0, 255)"
};

}  // namespace Shared

template <>
struct std::hash<Shared::Color32> {
  size_t operator()(const Shared::Color32& c) const noexcept { return std::hash<int32_t>()(c.GetHashCode()); }
};

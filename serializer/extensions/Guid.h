#pragma once

// A 128-bit identifier: a 32-bit field, two 16-bit fields and eight bytes, as
// in its text form "00112233-4455-6677-8899-aabbccddeeff".

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Serializer {

class Guid {
 public:
  constexpr Guid() = default;
  constexpr Guid(uint32_t a, uint16_t b, uint16_t c, std::array<uint8_t, 8> d) : mA(a), mB(b), mC(c), mD(d) {}

  static constexpr Guid Empty() { return Guid(); }
  // A random (version 4) identifier from a per-thread generator seeded by
  // the system's random source.
  static Guid NewGuid();
  // The 32 hex digits with or without hyphens ("D" or "N" form), optionally in
  // braces; none for anything else.
  static std::optional<Guid> TryParse(std::string_view text);
  // The 16 bytes of ToByteArray; Shared::ArgumentException unless there are 16.
  static Guid FromBytes(const std::vector<uint8_t>& bytes);

  // The first three fields least significant byte first, then the eight bytes.
  std::vector<uint8_t> ToByteArray() const;
  // Lower-case "D" form.
  std::string ToString() const;

  bool operator==(const Guid&) const = default;
  // The 32-bit field, the two 16-bit fields, then the eight bytes, each
  // compared unsigned.
  auto operator<=>(const Guid&) const = default;
  size_t Hash() const;

 private:
  uint32_t mA = 0;
  uint16_t mB = 0;
  uint16_t mC = 0;
  std::array<uint8_t, 8> mD{};
};

}  // namespace Serializer

template <>
struct std::hash<Serializer::Guid> {
  size_t operator()(const Serializer::Guid& g) const noexcept { return g.Hash(); }
};

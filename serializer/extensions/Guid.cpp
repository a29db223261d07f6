#include "serializer/extensions/Guid.h"

#include <random>

#include "core/Exceptions.h"

namespace Serializer {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Guid> Guid::TryParse(std::string_view text) {
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
  const bool hyphens = text.size() == 36;
  if (!hyphens && text.size() != 32) return std::nullopt;
  uint8_t digits[16];
  size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    if (hyphens && (pos == 8 || pos == 13 || pos == 18 || pos == 23)) {
      if (text[pos] != '-') return std::nullopt;
      ++pos;
    }
    const int hi = HexValue(text[pos]);
    const int lo = HexValue(text[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    digits[i] = uint8_t(hi * 16 + lo);
    pos += 2;
  }
  std::array<uint8_t, 8> d;
  for (int i = 0; i < 8; ++i) d[size_t(i)] = digits[8 + i];
  return Guid(uint32_t(digits[0]) << 24 | uint32_t(digits[1]) << 16 | uint32_t(digits[2]) << 8 | digits[3],
              uint16_t(digits[4] << 8 | digits[5]), uint16_t(digits[6] << 8 | digits[7]), d);
}

Guid Guid::NewGuid() {
  thread_local std::mt19937_64 random = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  const uint64_t high = random();
  const uint64_t low = random();
  std::array<uint8_t, 8> d;
  for (size_t i = 0; i < 8; ++i) d[i] = uint8_t(low >> (8 * i));
  // Version 4 in the third field's top digit, the variant bits 10 in d[0].
  d[0] = uint8_t((d[0] & 0x3F) | 0x80);
  return Guid(uint32_t(high), uint16_t(high >> 32), uint16_t(((high >> 48) & 0x0FFF) | 0x4000), d);
}

Guid Guid::FromBytes(const std::vector<uint8_t>& b) {
  if (b.size() != 16) throw Shared::ArgumentException("Byte array for Guid must be exactly 16 bytes long. (Parameter 'b')");
  std::array<uint8_t, 8> d;
  for (size_t i = 0; i < 8; ++i) d[i] = b[8 + i];
  return Guid(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24,
              uint16_t(b[4] | b[5] << 8), uint16_t(b[6] | b[7] << 8), d);
}

std::vector<uint8_t> Guid::ToByteArray() const {
  std::vector<uint8_t> b(16);
  b[0] = uint8_t(mA);
  b[1] = uint8_t(mA >> 8);
  b[2] = uint8_t(mA >> 16);
  b[3] = uint8_t(mA >> 24);
  b[4] = uint8_t(mB);
  b[5] = uint8_t(mB >> 8);
  b[6] = uint8_t(mC);
  b[7] = uint8_t(mC >> 8);
  for (size_t i = 0; i < 8; ++i) b[8 + i] = mD[i];
  return b;
}

std::string Guid::ToString() const {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  auto put = [&](uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
      const uint8_t byte = uint8_t(v >> (8 * i));
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  };
  put(mA, 4);
  out += '-';
  put(mB, 2);
  out += '-';
  put(mC, 2);
  out += '-';
  put(uint64_t(mD[0]) << 8 | mD[1], 2);
  out += '-';
  for (size_t i = 2; i < 8; ++i) put(mD[i], 1);
  return out;
}

size_t Guid::Hash() const {
  uint64_t h = 1469598103934665603ull;
  for (const uint8_t b : ToByteArray()) h = (h ^ b) * 1099511628211ull;
  return size_t(h);
}

}  // namespace Serializer

#include "core/text/Base64.h"

#include "core/Exceptions.h"

namespace Shared::Text {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string Base64::Encode(const uint8_t* data, size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t b0 = data[i];
    const uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
    const uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
    const uint32_t bits = (b0 << 16) | (b1 << 8) | b2;
    out += ALPHABET[(bits >> 18) & 63];
    out += ALPHABET[(bits >> 12) & 63];
    out += i + 1 < size ? ALPHABET[(bits >> 6) & 63] : '=';
    out += i + 2 < size ? ALPHABET[bits & 63] : '=';
  }
  return out;
}

bool Base64::Decode(std::string_view text, std::vector<uint8_t>& out, size_t limit) {
  out.clear();
  int values[4];
  int filled = 0;
  int padding = 0;
  bool ended = false;  // a group with padding was read: nothing may follow
  for (const char c : text) {
    if (IsSpace(c)) continue;
    if (ended) return false;
    if (c == '=') {
      // Only in the last two places of a group.
      if (filled < 2) return false;
      values[filled++] = 0;
      ++padding;
    } else {
      if (padding > 0) return false;
      const int v = ValueOf(c);
      if (v < 0) return false;
      values[filled++] = v;
    }
    if (filled < 4) continue;
    const uint32_t bits = (uint32_t(values[0]) << 18) | (uint32_t(values[1]) << 12) | (uint32_t(values[2]) << 6) |
                          uint32_t(values[3]);
    out.push_back(uint8_t(bits >> 16));
    if (padding < 2) out.push_back(uint8_t(bits >> 8));
    if (padding < 1) out.push_back(uint8_t(bits));
    if (out.size() > limit) return false;
    ended = padding > 0;
    filled = 0;
  }
  return filled == 0;
}

}  // namespace Shared::Text

namespace SharedCode::Shared {

std::string Base64Helper::Base64EncodeString(std::string_view plainText) {
  return ::Shared::Text::Base64::Encode(reinterpret_cast<const uint8_t*>(plainText.data()), plainText.size());
}

std::string Base64Helper::Base64DecodeString(std::string_view base64EncodedData) {
  const std::vector<uint8_t> bytes = decode(base64EncodedData);
  return std::string(bytes.begin(), bytes.end());
}

std::string Base64Helper::encode(const std::vector<uint8_t>& data) { return ::Shared::Text::Base64::Encode(data); }

std::vector<uint8_t> Base64Helper::decode(std::string_view base64EncodedData) {
  std::vector<uint8_t> out;
  if (!::Shared::Text::Base64::Decode(base64EncodedData, out)) {
    throw ::Shared::FormatException("The input is not a valid Base-64 string.");
  }
  return out;
}

}  // namespace SharedCode::Shared

#pragma once

// Standard Base64 (RFC 4648 alphabet, "=" padding): the one encoder and
// decoder of the tree.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Shared::Text {

class Base64 {
 public:
  static std::string Encode(const uint8_t* data, size_t size);
  static std::string Encode(const std::vector<uint8_t>& data) { return Encode(data.data(), data.size()); }
  // White space is skipped; padding is accepted only at the end. False on
  // anything malformed or on more than `limit` decoded bytes (`out` is then
  // unspecified).
  static bool Decode(std::string_view text, std::vector<uint8_t>& out, size_t limit = SIZE_MAX);
};

}  // namespace Shared::Text

namespace SharedCode::Shared {

// Base64 of bytes and of UTF-8 text (standard alphabet, "=" padding, no line
// breaks). Malformed text raises ::Shared::FormatException.
class Base64Helper {
 public:
  static std::string Base64EncodeString(std::string_view plainText);
  static std::string Base64DecodeString(std::string_view base64EncodedData);
  static std::string encode(const std::vector<uint8_t>& data);
  static std::vector<uint8_t> decode(std::string_view base64EncodedData);
};

}  // namespace SharedCode::Shared

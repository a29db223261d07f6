#include "core/MD5Helper.h"

#include <openssl/evp.h>

#include "core/text/Utf16.h"
#include "core/diag/LogFront.h"

namespace Shared {

std::string MD5Helper::GetMd5Hash(std::span<const uint8_t> data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16) {
    // Only when the crypto library refuses MD5 (a restricted build).
    LogFront::e("MD5 digest is not available");
    return std::string();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(32, '0');
  for (unsigned int i = 0; i < 16; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  return out;
}

std::string MD5Helper::GetMd5Hash(std::string_view input) {
  const std::vector<uint8_t> bytes = StringToAscii(input);
  return GetMd5Hash(std::span<const uint8_t>(bytes));
}

std::vector<uint8_t> MD5Helper::StringToAscii(std::string_view s) {
  std::vector<uint8_t> out;
  out.reserve(s.size());
  Utf16::ForEachUnit(s, [&](char16_t unit) { out.push_back(unit < 128 ? static_cast<uint8_t>(unit) : uint8_t(63)); });
  return out;
}

}  // namespace Shared

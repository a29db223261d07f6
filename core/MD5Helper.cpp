#include "core/MD5Helper.h"

#include <openssl/evp.h>
#include <openssl/md5.h>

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

// The plain digest state needs no heap, unlike a fetched digest's context;
// the library marks its calls deprecated in favour of those contexts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
static_assert(sizeof(MD5_CTX) <= sizeof(unsigned char[96]) && alignof(MD5_CTX) <= 8);

void Md5Digest::Reset() { MD5_Init(reinterpret_cast<MD5_CTX*>(mState)); }

void Md5Digest::Update(std::span<const uint8_t> data) {
  if (!data.empty()) MD5_Update(reinterpret_cast<MD5_CTX*>(mState), data.data(), data.size());
}

void Md5Digest::FinishHex(char (&out)[32]) {
  unsigned char digest[MD5_DIGEST_LENGTH];
  MD5_Final(digest, reinterpret_cast<MD5_CTX*>(mState));
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  Reset();
}

#pragma GCC diagnostic pop

}  // namespace Shared

#include "core/MD5Helper.h"

#include <openssl/md5.h>

#include "core/text/Utf16.h"

namespace Shared {

std::string MD5Helper::GetMd5Hash(std::span<const uint8_t> data) {
  // The plain digest state: a fetched digest would first have the crypto
  // library load its providers and configuration, a good part of a start
  // that checks the content's files.
  Md5Digest digest;
  digest.Update(data);
  char hex[32];
  digest.FinishHex(hex);
  return std::string(hex, sizeof hex);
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
  static constexpr char HEX[] = "0123456789abcdef";
  for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) {
    out[2 * i] = HEX[digest[i] >> 4];
    out[2 * i + 1] = HEX[digest[i] & 0xF];
  }
  Reset();
}

#pragma GCC diagnostic pop

}  // namespace Shared

#include "core/MD5Helper.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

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

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21,
    6, 10, 15, 21, 6, 10, 15, 21,
};

inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

void Md5Digest::Reset() {
  mState[0] = 0x67452301;
  mState[1] = 0xefcdab89;
  mState[2] = 0x98badcfe;
  mState[3] = 0x10325476;
  mLength = 0;
}

void Md5Digest::Block(const uint8_t* block) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    m[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) | (uint32_t(block[4 * i + 2]) << 16) |
           (uint32_t(block[4 * i + 3]) << 24);
  }
  uint32_t a = mState[0];
  uint32_t b = mState[1];
  uint32_t c = mState[2];
  uint32_t d = mState[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f = 0;
    int g = 0;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const uint32_t next = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  mState[0] += a;
  mState[1] += b;
  mState[2] += c;
  mState[3] += d;
}

void Md5Digest::Update(std::span<const uint8_t> data) {
  size_t used = size_t(mLength % 64);
  mLength += data.size();
  size_t at = 0;
  if (used > 0) {
    const size_t take = std::min(data.size(), 64 - used);
    std::memcpy(mBuffer + used, data.data(), take);
    at = take;
    used += take;
    if (used < 64) return;
    Block(mBuffer);
  }
  for (; at + 64 <= data.size(); at += 64) Block(data.data() + at);
  if (at < data.size()) std::memcpy(mBuffer, data.data() + at, data.size() - at);
}

void Md5Digest::FinishHex(char (&out)[32]) {
  const uint64_t bits = mLength * 8;
  uint8_t tail[72] = {0x80};
  const size_t used = size_t(mLength % 64);
  // Padding to 56 bytes past a block boundary, then the length in bits.
  const size_t pad = used < 56 ? 56 - used : 120 - used;
  for (int i = 0; i < 8; ++i) tail[pad + size_t(i)] = uint8_t(bits >> (8 * i));
  Update(std::span<const uint8_t>(tail, pad + 8));
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    const uint8_t byte = uint8_t(mState[i / 4] >> (8 * (i % 4)));
    out[2 * i] = kHex[byte >> 4];
    out[2 * i + 1] = kHex[byte & 0xF];
  }
  Reset();
}

}  // namespace Shared

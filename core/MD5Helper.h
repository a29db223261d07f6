#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Shared {

// MD5 digests as 32 lower-case hexadecimal digits. Each call uses its own
// digest object: safe from any thread.
class MD5Helper {
 public:
  static std::string GetMd5Hash(std::span<const uint8_t> data);
  // The digest of StringToAscii(input).
  static std::string GetMd5Hash(std::string_view input);
  // One byte per UTF-16 code unit: the unit below 128, else '?' (63); a
  // character outside the basic plane gives two.
  static std::vector<uint8_t> StringToAscii(std::string_view s);
};

// One MD5 digest fed in pieces, with no heap use: for digests taken every
// tick, where GetMd5Hash's crypto-library context would allocate each time.
// It keeps the crypto library's plain digest state in place.
class Md5Digest {
 public:
  Md5Digest() { Reset(); }
  void Reset();
  void Update(std::span<const uint8_t> data);
  // 32 lower-case hexadecimal digits of what was fed since the last reset;
  // resets after.
  void FinishHex(char (&out)[32]);

 private:
  // Room for the library's state, whose header stays out of this one.
  alignas(8) unsigned char mState[96];
};

}  // namespace Shared

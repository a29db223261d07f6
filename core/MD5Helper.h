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

}  // namespace Shared

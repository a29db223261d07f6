#pragma once

// The keys the offline servers hand out (account keys, session keys, the
// keys of a run's remote configuration): 128 bits from the system's
// random source as lower-case hex after a prefix naming what they are.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace Servers::Store {

inline std::string RandomHexKey(std::string_view prefix) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::random_device entropy;
  std::string key(prefix);
  for (int word = 0; word < 4; ++word) {
    const uint32_t bits = entropy();
    for (int nibble = 0; nibble < 8; ++nibble) key += HEX[(bits >> (4 * nibble)) & 15u];
  }
  return key;
}

}  // namespace Servers::Store

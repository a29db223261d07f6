#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace Shared {

struct ByteSwap {
  // The value with its bytes in reverse order; signed values reverse the
  // bytes of their two's-complement form.
  template <std::integral T>
    requires(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8)
  static constexpr T DoIt(T value) {
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(value);
    if constexpr (sizeof(T) == 2) {
      return static_cast<T>(static_cast<U>(__builtin_bswap16(u)));
    } else if constexpr (sizeof(T) == 4) {
      return static_cast<T>(static_cast<U>(__builtin_bswap32(u)));
    } else {
      return static_cast<T>(static_cast<U>(__builtin_bswap64(u)));
    }
  }
};

}  // namespace Shared

#pragma once

#include <cstdint>

namespace Shared {

// Bit helpers that size the power-of-two queues, pools and buffers.
class BitMath {
 public:
  // Index of the highest set bit (0 to 31); 0 for 0 and for 1. Branch-free,
  // halving the search width 16, 8, 4, 2, 1.
  static constexpr int32_t HiBit(uint32_t n) {
    uint32_t r = 0;
    uint32_t s = static_cast<uint32_t>(n > 0xFFFFu) << 4;
    n >>= s;
    r |= s;
    s = static_cast<uint32_t>(n > 0xFFu) << 3;
    n >>= s;
    r |= s;
    s = static_cast<uint32_t>(n > 0xFu) << 2;
    n >>= s;
    r |= s;
    s = static_cast<uint32_t>(n > 0x3u) << 1;
    n >>= s;
    r |= s;
    r |= n >> 1;
    return static_cast<int32_t>(r);
  }

  // The smallest power of two not below n, for n up to 2^30 (0 gives 1).
  // Above that the result leaves the signed range, the same bits on every
  // peer: the bit pattern of 2^31 (-2147483648) up to 2^31 - 1, and 0 from
  // 2^31 on.
  static constexpr int32_t NextPow2(uint32_t n) {
    // c is signed: 1 << 31 is negative and so below any n.
    const int32_t c = static_cast<int32_t>(1u << HiBit(n));
    if (int64_t(c) >= int64_t(n)) return c;
    return static_cast<int32_t>(static_cast<uint32_t>(c) << 1);
  }
};

}  // namespace Shared

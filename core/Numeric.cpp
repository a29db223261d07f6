#include "core/Numeric.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Shared::Numeric {

int16_t TruncToInt16(double v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(TruncToInt32(v)))); }
uint8_t TruncToUInt8(double v) { return static_cast<uint8_t>(static_cast<uint32_t>(TruncToInt32(v))); }

float NarrowToFloat(double v) {
  // Halfway between the largest float and the next power of two rounds to
  // the even neighbour, which is infinity.
  constexpr double FLOAT_OVERFLOW = 0x1.ffffffp127;
  if (v >= FLOAT_OVERFLOW) return std::numeric_limits<float>::infinity();
  if (v <= -FLOAT_OVERFLOW) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

double RoundHalfEven(double v) { return std::nearbyint(v); }
float RoundHalfEven(float v) { return std::nearbyint(v); }

}  // namespace Shared::Numeric

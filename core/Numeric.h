#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

// The number semantics every peer computes alike, in one place: truncating
// conversions that never hit undefined behaviour, wrapping integer arithmetic
// and round-half-to-even. Number text and parsing are in NumberText.h.
namespace Shared::Numeric {

// Float to integer truncating toward zero. NaN and values outside the target
// range give the minimum of the target type: the same bits on every peer.
// Inline: the battle's hit path converts on every step.
inline int32_t TruncToInt32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}
inline int64_t TruncToInt64(double v) {
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(v);
}
inline int32_t TruncToInt32(float v) { return TruncToInt32(static_cast<double>(v)); }
inline int64_t TruncToInt64(float v) { return TruncToInt64(static_cast<double>(v)); }
int16_t TruncToInt16(double v);  // through 32 bits, then wrapped to 16
uint8_t TruncToUInt8(double v);  // through 32 bits, then wrapped to 8

// Double to float by plain narrowing: the nearest float, an infinity beyond
// the float range (where a C++ cast would be undefined), NaN stays NaN.
float NarrowToFloat(double v);

// Two's-complement arithmetic that wraps on overflow.
template <class T>
constexpr T WrapAdd(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(a) + static_cast<U>(b));
}
template <class T>
constexpr T WrapSub(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(a) - static_cast<U>(b));
}
template <class T>
constexpr T WrapMul(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(a) * static_cast<U>(b));
}
template <class T>
constexpr T WrapNeg(T a) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(U(0) - static_cast<U>(a));
}
// Division truncating toward zero; MIN / -1 wraps to MIN. The divisor must not be 0.
template <class T>
constexpr T WrapDiv(T a, T b) {
  if (b == T(-1)) return WrapNeg(a);
  return static_cast<T>(a / b);
}
// Remainder with the sign of the dividend; MIN % -1 is 0. The divisor must not be 0.
template <class T>
constexpr T WrapRem(T a, T b) {
  if (b == T(-1)) return T(0);
  return static_cast<T>(a % b);
}

// Round to the nearest integer, ties to even (never std::round).
double RoundHalfEven(double v);
float RoundHalfEven(float v);

}  // namespace Shared::Numeric

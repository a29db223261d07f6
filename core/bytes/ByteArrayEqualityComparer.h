#pragma once

// Value equality and a content hash for byte arrays; the hash keys the
// per-thread formula cache. Only the array's useful length counts: what lies
// behind it in pooled storage is not its content.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/bytes/ByteArray.h"

namespace SharedCode::Shared {

class ByteArrayEqualityComparer {
 public:
  bool Equals(const ::Shared::ByteArray* first, const ::Shared::ByteArray* second) const {
    if (first == second) return true;
    if (first == nullptr || second == nullptr) return false;
    return SameBytes(first->Data().data(), static_cast<size_t>(first->Length()), second->Data().data(),
                     static_cast<size_t>(second->Length()));
  }
  int32_t GetHashCode(const ::Shared::ByteArray* array) const { return CalcHashCode(array); }

  // 0 for no array; else 17, then h * 31 + b per byte in wrapping 32-bit
  // arithmetic ([1, 2] gives 16370).
  static int32_t CalcHashCode(const ::Shared::ByteArray* array) {
    if (array == nullptr) return 0;
    return CalcHashCode(array->Data().data(), static_cast<size_t>(array->Length()));
  }
  static int32_t CalcHashCode(const uint8_t* bytes, size_t count) {
    constexpr uint32_t k1 = 31u, k2 = k1 * k1, k3 = k2 * k1, k4 = k3 * k1;
    uint32_t h = 17;
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes a step: h * 31^16 plus the block's sum of b * 31^(15-j),
    // the products summed in vector lanes (see BlockSum).
    if (count >= 16) {
      constexpr uint32_t k8 = k4 * k4, k16 = k8 * k8;
      for (; i + 16 <= count; i += 16) {
        h = h * k16 + BlockSum(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)));
      }
      // The last r bytes: the final 16 with the ones already summed zeroed,
      // which gives them the coefficients 31^(r-1) .. 1.
      const size_t r = count - i;
      if (r > 0) {
        static constexpr uint8_t MASK[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255,
                                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        static constexpr auto POWERS = [] {
          struct { uint32_t p[16]; } powers{};
          uint32_t c = 1;
          for (uint32_t& p : powers.p) p = c, c *= 31u;
          return powers;
        }();
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + count - 16));
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(MASK + r));
        h = h * POWERS.p[r] + BlockSum(_mm_and_si128(last, keep));
      }
      return static_cast<int32_t>(h);
    }
#endif
    // Four bytes a step (the same wrapping sum, a shorter chain of multiplies).
    for (; i + 4 <= count; i += 4) {
      h = h * k4 + bytes[i] * k3 + bytes[i + 1] * k2 + bytes[i + 2] * k1 + bytes[i + 3];
    }
    for (; i < count; ++i) h = h * k1 + bytes[i];
    return static_cast<int32_t>(h);
  }
  static bool SameBytes(const uint8_t* a, size_t aCount, const uint8_t* b, size_t bCount) {
    return aCount == bCount && (aCount == 0 || std::memcmp(a, b, aCount) == 0);
  }

 private:
#if defined(__SSE2__)
  // The sum of b[j] * 31^(15-j) over 16 bytes, wrapping in 32 bits. Each
  // coefficient c is split into 16-bit halves (lo, hi) with
  // b * c = b * lo + (b * hi << 16) modulo 2^32; the multiply-add of signed
  // 16-bit lanes takes a half of 32768 or more as negative, which the halves
  // absorb: a low half read as lo - 65536 is made up by one more in the high
  // half. Every lane sum stays far inside 32 bits (bytes are below 256).
  static uint32_t BlockSum(__m128i v) {
    struct Halves {
      alignas(16) int16_t lo[16];
      alignas(16) int16_t hi[16];
    };
    static constexpr Halves HALVES = [] {
      Halves halves{};
      uint32_t c = 1;
      for (int j = 15; j >= 0; --j) {
        const uint32_t lo = c & 0xFFFFu;
        const uint32_t hi = ((c >> 16) + (lo >= 0x8000u ? 1u : 0u)) & 0xFFFFu;
        halves.lo[j] = static_cast<int16_t>(lo >= 0x8000u ? int32_t(lo) - 0x10000 : int32_t(lo));
        halves.hi[j] = static_cast<int16_t>(hi >= 0x8000u ? int32_t(hi) - 0x10000 : int32_t(hi));
        c *= 31u;
      }
      return halves;
    }();
    const __m128i zero = _mm_setzero_si128();
    const __m128i first = _mm_unpacklo_epi8(v, zero);
    const __m128i second = _mm_unpackhi_epi8(v, zero);
    const __m128i* lo = reinterpret_cast<const __m128i*>(HALVES.lo);
    const __m128i* hi = reinterpret_cast<const __m128i*>(HALVES.hi);
    const __m128i sumLo = _mm_add_epi32(_mm_madd_epi16(first, _mm_load_si128(lo)), _mm_madd_epi16(second, _mm_load_si128(lo + 1)));
    const __m128i sumHi = _mm_add_epi32(_mm_madd_epi16(first, _mm_load_si128(hi)), _mm_madd_epi16(second, _mm_load_si128(hi + 1)));
    __m128i sum = _mm_add_epi32(sumLo, _mm_slli_epi32(sumHi, 16));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
  }
#endif
};

}  // namespace SharedCode::Shared

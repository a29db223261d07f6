/*
 * Pins hashing and equality of byte arrays by content. The hash starts at 17 and takes h * 31 +
 * byte for each byte, wrapping in 32 bits, and the tests recompute it with a plain loop to
 * compare. Only the bytes within an array's length count, for the hash and for equality alike.
 */
#include "core/bytes/ByteArrayEqualityComparer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using SharedCode::Shared::ByteArrayEqualityComparer;
using Shared::ByteArray;

// A pooled array holding the first `length` bytes of `bytes`.
struct Owned {
  ByteArray* array;
  Owned(const std::vector<uint8_t>& bytes, int32_t length) : array(ByteArray::Allocate(bytes, 0, length)) {}
  explicit Owned(const std::vector<uint8_t>& bytes) : Owned(bytes, static_cast<int32_t>(bytes.size())) {}
  ~Owned() { array->Release(); }
  // A copy would release the same single reference a second time.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

TEST(ByteArrayEqualityComparer, HashOfTheUsefulBytes) {
  EXPECT_EQ(ByteArrayEqualityComparer::CalcHashCode(nullptr), 0);
  EXPECT_EQ(ByteArrayEqualityComparer::CalcHashCode(Owned({}).array), 17);
  // 17 * 31 + 1 is 528, and a second byte 2 gives 528 * 31 + 2 = 16370. Null hashes to 0 and an
  // empty array to the bare start value 17.
  EXPECT_EQ(ByteArrayEqualityComparer::CalcHashCode(Owned({1}).array), 528);
  EXPECT_EQ(ByteArrayEqualityComparer::CalcHashCode(Owned({1, 2}).array), 16370);
  // Bytes behind the length are storage, not content.
  EXPECT_EQ(ByteArrayEqualityComparer::CalcHashCode(Owned({1, 2, 99, 99}, 2).array), 16370);
  // Wraps in 32 bits, at every length whatever the stride of the loop.
  for (size_t n = 0; n < 70; ++n) {
    std::vector<uint8_t> bytes(n);
    // From i = 37 on the subtraction wraps below zero; the cast keeps the low eight bits, so 255 -
    // 259 becomes 252.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(255 - i * 7);
    // Unsigned, because overflow of a signed integer would be undefined.
    uint32_t h = 17;
    for (uint8_t b : bytes) h = h * 31u + b;
    EXPECT_EQ(ByteArrayEqualityComparer::CalcHashCode(bytes.data(), n), static_cast<int32_t>(h)) << n;
  }
  // Every byte value at lengths past the 16-byte steps, against the plain
  // formula.
  uint32_t seed = 12345;
  // Steps of 7 share no factor with 16, so the lengths leave every remainder after whole 16-byte
  // steps.
  for (size_t n = 0; n < 300; n += 7) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) {
      // A fixed start value makes the bytes the same on every run, so a failure repeats.
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 23);
    }
    // A first byte of 255 would expose bytes being widened as signed, which would add -1. An empty
    // vector has no first byte to set.
    if (n > 0) bytes[0] = 255;
    uint32_t h = 17;
    for (uint8_t b : bytes) h = h * 31u + b;
    EXPECT_EQ(ByteArrayEqualityComparer::CalcHashCode(bytes.data(), n), static_cast<int32_t>(h)) << n;
  }
  // Distinct contents may collide: [00 1F] and [01 00] both give 16368.
  EXPECT_EQ(ByteArrayEqualityComparer::CalcHashCode(Owned({0x00, 0x1F}).array), 16368);
  // Both reach 16368: 527 * 31 + 31 and 528 * 31 + 0.
  EXPECT_EQ(ByteArrayEqualityComparer::CalcHashCode(Owned({0x01, 0x00}).array), 16368);
}

TEST(ByteArrayEqualityComparer, EqualityByContent) {
  const ByteArrayEqualityComparer comparer;
  Owned a({1, 2, 3}), b({1, 2, 3}), c({1, 2, 4}), shorter({1, 2, 3, 7}, 2), padded({1, 2, 9}, 2);
  EXPECT_TRUE(comparer.Equals(a.array, a.array));
  EXPECT_TRUE(comparer.Equals(a.array, b.array));
  EXPECT_FALSE(comparer.Equals(a.array, c.array));
  EXPECT_FALSE(comparer.Equals(a.array, nullptr));
  EXPECT_FALSE(comparer.Equals(nullptr, a.array));
  EXPECT_TRUE(comparer.Equals(nullptr, nullptr));
  EXPECT_FALSE(comparer.Equals(a.array, shorter.array));
  // Both have length 2 and start with 1, 2; the 7 and the 9 behind that are ignored, and so their
  // hashes must agree too.
  EXPECT_TRUE(comparer.Equals(shorter.array, padded.array));
  EXPECT_EQ(comparer.GetHashCode(shorter.array), comparer.GetHashCode(padded.array));
}

}  // namespace

/*
 * Checks the bit helpers against slow reference versions, and the colour type's packing, hex
 * parsing and hashing against literal values and a formula. The sweeps compare each result with a
 * reference computed another way, while the table and static_assert cases use written-out answers,
 * so a mistake shared with the reference would still show. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/BitMath.h"
#include "core/Color32.h"

using Shared::BitMath;
using Shared::Color32;

namespace {

// Scans upward and keeps the last set bit, so the highest one wins: for 10 (binary 1010) bit
// becomes 1, then 3. Zero sets nothing and gives 0, the same answer as for 1.
int32_t ReferenceHiBit(uint32_t n) {
  int32_t bit = 0;
  for (int32_t i = 0; i < 32; ++i) {
    if (n & (1u << i)) bit = i;
  }
  return bit;
}

// The documented contract, written out per range.
int32_t ReferenceNextPow2(uint32_t n) {
  if (n == 0) return 1;
  if (n <= (1u << 30)) {
    // With n at most 2^30, p reaches n before a shift could push its bit out and leave it at 0,
    // which would loop forever. For 17 it goes 1, 2, 4, 8, 16, 32.
    uint32_t p = 1;
    while (p < n) p <<= 1;
    return static_cast<int32_t>(p);
  }
  // Above 2^30 the next power is 2^31, whose bits read as int32_t are INT32_MIN. From 0x80000000
  // on the result is 0, even for that exact power of two.
  if (n <= 0x7FFFFFFFu) return INT32_MIN;
  return 0;
}

}  // namespace

TEST(BitMathTest, HiBitAndNextPow2Examples) {
  EXPECT_EQ(BitMath::HiBit(0), 0);
  EXPECT_EQ(BitMath::HiBit(1), 0);
  EXPECT_EQ(BitMath::HiBit(2), 1);
  EXPECT_EQ(BitMath::HiBit(3), 1);
  EXPECT_EQ(BitMath::HiBit(0x80000000u), 31);
  EXPECT_EQ(BitMath::HiBit(0xFFFFFFFFu), 31);
  struct Case {
    uint32_t n;
    int32_t p;
  } cases[] = {{0, 1},       {1, 1},       {3, 4},       {5, 8},     {8, 8},
               {10, 16},     {17, 32},     {1023, 1024}, {1024, 1024}, {1025, 2048},
               {1u << 30, 1 << 30},        {(1u << 30) + 1, INT32_MIN}, {0x7FFFFFFFu, INT32_MIN},
               {0x80000000u, 0},           {0xFFFFFFFFu, 0}};
  for (const Case& c : cases) EXPECT_EQ(BitMath::NextPow2(c.n), c.p) << c.n;
  // These also require both functions to work in constant expressions; without that the test does
  // not compile.
  static_assert(BitMath::NextPow2(17) == 32);
  static_assert(BitMath::HiBit(1u << 20) == 20);
}

TEST(BitMathTest, WholeRange) {
  // Every value up to 2^20, then every power of two and its neighbours, then
  // a prime-stride sweep of the whole 32-bit range.
  for (uint32_t n = 0; n <= (1u << 20); ++n) {
    ASSERT_EQ(BitMath::HiBit(n), ReferenceHiBit(n)) << n;
    ASSERT_EQ(BitMath::NextPow2(n), ReferenceNextPow2(n)) << n;
  }
  for (int k = 0; k < 32; ++k) {
    const uint32_t p = 1u << k;
    for (uint32_t n : {p - 1, p, p + 1}) {
      ASSERT_EQ(BitMath::HiBit(n), ReferenceHiBit(n)) << n;
      ASSERT_EQ(BitMath::NextPow2(n), ReferenceNextPow2(n)) << n;
    }
  }
  // The counter is 64 bits wide because a 32-bit one could never exceed 0xFFFFFFFF, so the loop
  // would not end.
  for (uint64_t n = 0; n <= 0xFFFFFFFFull; n += 65521) {
    const uint32_t v = static_cast<uint32_t>(n);
    ASSERT_EQ(BitMath::HiBit(v), ReferenceHiBit(v)) << v;
    ASSERT_EQ(BitMath::NextPow2(v), ReferenceNextPow2(v)) << v;
  }
}

TEST(Color32Test, ConstructionAndPacking) {
  EXPECT_EQ(Color32(1, 2, 3).A, 255);
  const Color32 c(0x11223344u);
  EXPECT_EQ(c, Color32(0x11, 0x22, 0x33, 0x44));
  EXPECT_EQ(c.AsUInt32(), 0x11223344u);
  EXPECT_EQ(Color32::DEFAULT().AsUInt32(), 4294967295u);
  EXPECT_EQ(Color32(1, 2, 3, 4).ToHex(), "01020304");
  EXPECT_EQ(Color32(0xAB, 0xCD, 0xEF, 0x10).ToHex(), "ABCDEF10");
  EXPECT_EQ(Color32(255, 128, 0, 255).ToString(), "Color32(255, 128, 0, 255)");
  EXPECT_TRUE(Color32::EMPTY().IsEmpty());
  EXPECT_TRUE(Color32().IsEmpty());
  EXPECT_FALSE(Color32(0, 0, 0, 1).IsEmpty());
  EXPECT_NE(Color32(1, 2, 3, 4), Color32(1, 2, 3, 5));
}

TEST(Color32Test, FromHex) {
  EXPECT_EQ(Color32::FromHex("#FF8000"), Color32(255, 128, 0, 255));
  EXPECT_EQ(Color32::FromHex("ff800080"), Color32(255, 128, 0, 128));
  EXPECT_EQ(Color32::FromHex("#FF#80#00"), Color32(255, 128, 0, 255));
  // A wrong length, an empty string or null gives the default colour; the throws below are for a
  // right length with a character that is no hex digit.
  EXPECT_EQ(Color32::FromHex("#FFF"), Color32::DEFAULT());
  EXPECT_EQ(Color32::FromHex(""), Color32::DEFAULT());
  EXPECT_EQ(Color32::FromHex("#"), Color32::DEFAULT());
  EXPECT_EQ(Color32::FromHex(static_cast<const char*>(nullptr)), Color32::DEFAULT());
  EXPECT_EQ(Color32::FromHex("123456789"), Color32::DEFAULT());
  EXPECT_EQ(Color32::FromHex("#01020304"), Color32(1, 2, 3, 4));
  // Seven characters, one of them two bytes long in UTF-8: still the wrong length.
  EXPECT_EQ(Color32::FromHex("ABCDEF\xC3\xA9"), Color32::DEFAULT());
  EXPECT_THROW(Color32::FromHex("GG0000"), Shared::FormatException);
  EXPECT_THROW(Color32::FromHex("#12345X78"), Shared::FormatException);
  // Six characters in seven bytes: the length passes because characters are counted, then the last
  // one fails as a digit.
  EXPECT_THROW(Color32::FromHex("ABCDE\xC3\xA9"), Shared::FormatException);
  for (uint32_t v : {0u, 1u, 0x80FF7F01u, 0xFFFFFFFFu}) EXPECT_EQ(Color32::FromHex(Color32(v).ToHex()), Color32(v));
}

TEST(Color32Test, HashFormula) {
  // R*844987449 - G*2087829359 - B*1521134295 + A - 830474516 in 32-bit wrapping arithmetic.
  auto expected = [](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // The sum stays far inside 64 bits, so keeping its low 32 bits at the end equals wrapping at
    // every step.
    const int64_t v = int64_t(r) * 844987449 - int64_t(g) * 2087829359 - int64_t(b) * 1521134295 + int64_t(a) -
                      830474516;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
  };
  EXPECT_EQ(Color32(0, 0, 0, 0).GetHashCode(), -830474516);
  EXPECT_EQ(Color32(255, 255, 255, 255).GetHashCode(), expected(255, 255, 255, 255));
  EXPECT_EQ(Color32(12, 200, 7, 99).GetHashCode(), expected(12, 200, 7, 99));
  std::unordered_set<Color32> set{Color32(1, 2, 3), Color32(1, 2, 3), Color32(3, 2, 1)};
  EXPECT_EQ(set.size(), 2u);
}

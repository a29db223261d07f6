/*
 * Tests ArrayCopier on both kinds of element: numbers, which have a positive TypeSize, and class
 * types, which have -1. Copy takes the source with its length and start, the destination with its
 * length and start, and then the count. It returns false for a range that does not fit.
 */
#include "core/collections/ArrayCopier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Shared::ArrayCopier;

// The shared_ptr member makes a bytewise copy wrong, since the reference count would not follow.
struct Record {
  std::shared_ptr<int> ref;
  int32_t n = 0;
};

TEST(ArrayCopierTest, TypeSizeTable) {
  EXPECT_EQ(ArrayCopier<bool>::TypeSize, 1);
  EXPECT_EQ(ArrayCopier<uint8_t>::TypeSize, 1);
  EXPECT_EQ(ArrayCopier<int8_t>::TypeSize, 1);
  EXPECT_EQ(ArrayCopier<char16_t>::TypeSize, 2);
  EXPECT_EQ(ArrayCopier<int16_t>::TypeSize, 2);
  EXPECT_EQ(ArrayCopier<uint16_t>::TypeSize, 2);
  EXPECT_EQ(ArrayCopier<int32_t>::TypeSize, 4);
  EXPECT_EQ(ArrayCopier<uint32_t>::TypeSize, 4);
  EXPECT_EQ(ArrayCopier<float>::TypeSize, 4);
  EXPECT_EQ(ArrayCopier<int64_t>::TypeSize, 8);
  EXPECT_EQ(ArrayCopier<uint64_t>::TypeSize, 8);
  EXPECT_EQ(ArrayCopier<double>::TypeSize, 8);
  EXPECT_EQ(ArrayCopier<Record>::TypeSize, -1);
  EXPECT_EQ(ArrayCopier<std::string>::TypeSize, -1);
  // A pointer also reports -1, although its size is known.
  EXPECT_EQ(ArrayCopier<int*>::TypeSize, -1);
}

TEST(ArrayCopierTest, CopiesExactlyTheRange) {
  std::vector<int32_t> src = {0, 1, 2, 3, 4, 5, 6};
  std::vector<int32_t> dst(7, -1);
  // Two elements from index 3, the values 3 and 4, land at indexes 1 and 2; the -1 around them
  // shows that nothing else was written.
  EXPECT_TRUE(ArrayCopier<int32_t>::Copy(src.data(), 7, 3, dst.data(), 7, 1, 2));
  EXPECT_EQ(dst, (std::vector<int32_t>{-1, 3, 4, -1, -1, -1, -1}));
  EXPECT_TRUE(ArrayCopier<int32_t>::Copy(src.data(), 7, 0, dst.data(), 7, 0, 0));
  EXPECT_EQ(dst, (std::vector<int32_t>{-1, 3, 4, -1, -1, -1, -1}));
}

TEST(ArrayCopierTest, ElementPathKeepsReferences) {
  auto shared = std::make_shared<int>(3);
  std::vector<Record> src(3), dst(3);
  src[1] = {shared, 9};
  EXPECT_TRUE(ArrayCopier<Record>::Copy(src.data(), 3, 1, dst.data(), 3, 2, 1));
  EXPECT_EQ(dst[2].ref, shared);
  EXPECT_EQ(dst[2].n, 9);
  // The three owners are the local pointer, src[1] and dst[2]. Copying raw bytes would leave the
  // count at 2.
  EXPECT_EQ(shared.use_count(), 3);
  EXPECT_TRUE(ArrayCopier<Record>::Copy(src.data(), 3, 0, dst.data(), 3, 0, 0));
}

TEST(ArrayCopierTest, OverlappingMovesInOneArray) {
  struct Case {
    int32_t from, to, length;
    std::vector<int32_t> expected;
  };
  // The direction matters when ranges overlap. In the first case a plain front-to-back copy would
  // overwrite 2 and 3 before reading them and give 0, 1, 0, 1, 0, 1, 6, 7; in the second, a
  // back-to-front copy would do similar damage.
  const Case cases[] = {
      {0, 2, 4, {0, 1, 0, 1, 2, 3, 6, 7}},  // towards the end
      {2, 0, 4, {2, 3, 4, 5, 4, 5, 6, 7}},  // towards the start
      {1, 1, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> ints = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_TRUE(ArrayCopier<int32_t>::Copy(ints.data(), 8, c.from, ints.data(), 8, c.to, c.length));
    EXPECT_EQ(ints, c.expected);
    // The same moves on strings, whose TypeSize is -1, check that assigning element by element
    // keeps to the right order too.
    std::vector<std::string> strings;
    for (int i = 0; i < 8; ++i) strings.push_back(std::to_string(i));
    EXPECT_TRUE(ArrayCopier<std::string>::Copy(strings.data(), 8, c.from, strings.data(), 8, c.to, c.length));
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(strings[i], std::to_string(c.expected[i]));
  }
}

TEST(ArrayCopierTest, BadRangeCopiesNothing) {
  std::vector<int32_t> src = {1, 2, 3};
  std::vector<int32_t> dst = {0, 0, 0};
  // From index 2 a count of 2 would end at 4, past the length of 3; the next line does the same to
  // the destination.
  EXPECT_FALSE(ArrayCopier<int32_t>::Copy(src.data(), 3, 2, dst.data(), 3, 0, 2));
  EXPECT_FALSE(ArrayCopier<int32_t>::Copy(src.data(), 3, 0, dst.data(), 3, 2, 2));
  EXPECT_FALSE(ArrayCopier<int32_t>::Copy(src.data(), 3, -1, dst.data(), 3, 0, 1));
  EXPECT_FALSE(ArrayCopier<int32_t>::Copy(src.data(), 3, 0, dst.data(), 3, 0, -1));
  EXPECT_EQ(dst, (std::vector<int32_t>{0, 0, 0}));
}

}  // namespace

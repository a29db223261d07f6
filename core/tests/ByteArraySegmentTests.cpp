/*
 * Pins the rules of ByteArraySegment, a view of an offset and a count over a vector that it
 * neither copies nor owns. A bad range gives an invalid segment, and copying or cloning reports
 * failure by its result; Item is the one that throws. Operators compare identity, while
 * EqualByContent compares bytes. The later tests cover the shared empty and void arrays, and a
 * wrapper that holds one reference to an inner array and gives it up with its own last release.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "core/bytes/ByteArraySegment.h"

using Shared::ByteArraySegment;
using Shared::EmptyByteArray;
using Shared::Ext_IByteArray;
using Shared::VoidByteArray;

namespace {

// Takes ints so that test data needs no casts; each value keeps its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

}  // namespace

TEST(ByteArraySegmentTests, DefaultSegmentIsInvalidEverywhere) {
  ByteArraySegment s;
  EXPECT_FALSE(s.IsValid());
  EXPECT_FALSE(s.Clone().has_value());
  std::vector<uint8_t> dst(4);
  // Even a copy of zero bytes fails without an array, whereas a valid segment accepts it.
  EXPECT_FALSE(s.CopyTo(dst, 0, 0, 0));
  EXPECT_EQ(s.Sub(0, 0), ByteArraySegment());
  EXPECT_FALSE(s.Sub(0, 0).IsValid());
  EXPECT_FALSE(s.TrimLeft(1).IsValid());
  EXPECT_EQ(s.ToString(), "{Invalid}");
  EXPECT_TRUE(s.IsAlive());
}

// Offset and count must not be negative and together must not pass the array's size. So {5, 0} on
// five bytes is a valid empty segment at the end. The cases with the largest int32 check that
// offset plus count is not fooled by overflow.
TEST(ByteArraySegmentTests, ValidityRule) {
  std::vector<uint8_t> a(5);
  struct Case {
    int32_t offset, count;
    bool valid;
  } cases[] = {
      {0, 5, true},  {5, 0, true},   {2, 3, true},  {6, 0, false}, {-1, 1, false}, {0, -1, false},
      {3, 3, false}, {1, std::numeric_limits<int32_t>::max(), false},
      {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ByteArraySegment(&a, c.offset, c.count).IsValid(), c.valid) << c.offset << "," << c.count;
  }
  ByteArraySegment end(&a, 5, 0);
  EXPECT_EQ(end.ToString(), "[0]{}");
}

TEST(ByteArraySegmentTests, SubAndTrimLeft) {
  std::vector<uint8_t> a = Bytes({1, 2, 3, 4, 5});
  ByteArraySegment s(a);
  // A count that is too large is cut to what is left: from offset 2 of 5 bytes, 100 becomes 3.
  ByteArraySegment tail = s.Sub(2, 100);
  EXPECT_TRUE(tail.IsValid());
  EXPECT_EQ(tail.Offset(), 2);
  EXPECT_EQ(tail.Count(), 3);
  // Offset 6 lies past the end and gives the default segment without an array; offset 5, exactly
  // at the end, still gives a valid empty one.
  EXPECT_FALSE(s.Sub(6, 0).IsValid());
  EXPECT_EQ(s.Sub(6, 0).Array(), nullptr);
  ByteArraySegment atEnd = s.Sub(5, 0);
  EXPECT_TRUE(atEnd.IsValid());
  EXPECT_EQ(atEnd.Count(), 0);
  EXPECT_FALSE(s.Sub(-1, 1).IsValid());
  EXPECT_FALSE(s.Sub(1, -1).IsValid());

  // A negative trim counts as 0, and one past the end is cut to the segment's length.
  ByteArraySegment same = s.TrimLeft(-3);
  EXPECT_EQ(same.Offset(), 0);
  EXPECT_EQ(same.Count(), 5);
  ByteArraySegment none = s.TrimLeft(99);
  EXPECT_TRUE(none.IsValid());
  EXPECT_EQ(none.Offset(), 5);
  EXPECT_EQ(none.Count(), 0);
  // Arguments are relative to the segment, while Offset is that in the array: {2, 3, 4} starts at
  // 1, and trimming one moves it to 2.
  ByteArraySegment two = s.Sub(1, 3).TrimLeft(1);
  EXPECT_EQ(two.Offset(), 2);
  EXPECT_EQ(two.Count(), 2);
  EXPECT_EQ(two[0], 3);
  EXPECT_EQ(two.Item(1), 4);
}

TEST(ByteArraySegmentTests, EqualityIsIdentityAndOffsetContentIsBytes) {
  std::vector<uint8_t> a = Bytes({1, 2, 3, 4, 5});
  std::vector<uint8_t> b = Bytes({1, 2, 3, 4, 5});
  ByteArraySegment s3(&a, 0, 3);
  ByteArraySegment s5(&a, 0, 5);
  // The operator looks at the array and the offset but not at the count, so segments of 3 and 5
  // bytes are equal, and their hashes must match.
  EXPECT_TRUE(s3 == s5);
  EXPECT_TRUE(s3.Equals(s5));
  EXPECT_FALSE(s3 != s5);
  EXPECT_EQ(s3.GetHashCode(), s5.GetHashCode());
  EXPECT_FALSE(s3.EqualByContent(s5));

  ByteArraySegment other(b);
  EXPECT_FALSE(s5 == other);
  EXPECT_TRUE(s5.EqualByContent(other));
  EXPECT_FALSE(ByteArraySegment(&a, 1, 3) == ByteArraySegment(&a, 0, 3));
  // Both are invalid, since offset 9 is outside the five bytes, and two invalid segments have
  // equal content.
  EXPECT_TRUE(ByteArraySegment().EqualByContent(ByteArraySegment(&a, 9, 1)));
  EXPECT_FALSE(ByteArraySegment().EqualByContent(s3));
  // Two empty ranges are equal whatever array or offset they have.
  EXPECT_TRUE(ByteArraySegment(&a, 2, 0).EqualByContent(ByteArraySegment(&b, 5, 0)));
  // The segment sees later changes to its vector, so the comparison that held above now fails.
  b[4] = 9;
  EXPECT_FALSE(s5.EqualByContent(other));
}

TEST(ByteArraySegmentTests, TextForms) {
  std::vector<uint8_t> a = Bytes({10, 11, 12, 13, 14});
  ByteArraySegment s(a);
  // The argument is the last index printed, not a number of items: 2 prints three bytes, then dots
  // because more follow.
  EXPECT_EQ(s.ToString(2), "[5]{10, 11, 12, ... }");
  // 0 means no limit; it does not print just the first byte.
  EXPECT_EQ(s.ToString(0), "[5]{10, 11, 12, 13, 14}");
  EXPECT_EQ(s.ToString(), "[5]{10, 11, 12, 13, 14}");
  EXPECT_EQ(s.ToString(3), "[5]{10, 11, 12, 13, ... }");
  // Index 4 is the last of the five, so nothing is left out and no dots appear.
  EXPECT_EQ(s.ToString(4), "[5]{10, 11, 12, 13, 14}");
  std::vector<uint8_t> one = Bytes({7});
  EXPECT_EQ(ByteArraySegment(one).ToString(1), "[1]{7}");
  EXPECT_EQ(Ext_IByteArray::DbgToString(s), "[5]{10, 11, 12, 13, 14}");
  EXPECT_EQ(Ext_IByteArray::DbgToString(nullptr), "{invalid}");
  ByteArraySegment bad;
  EXPECT_EQ(Ext_IByteArray::DbgToString(bad), "{invalid}");
  const Shared::ByteArraySegmentRef ref(s);
  EXPECT_EQ(Ext_IByteArray::DbgToString(&ref), "[5]{10, 11, 12, 13, 14}");
  EXPECT_EQ(Ext_IByteArray::DbgToString(VoidByteArray::Instance()), "{invalid}");
}

TEST(ByteArraySegmentTests, CopyToTestsEveryRange) {
  std::vector<uint8_t> a = Bytes({1, 2, 3, 4, 5});
  ByteArraySegment s(&a, 1, 3);  // 2 3 4
  std::vector<uint8_t> dst(4, 0xEE);
  EXPECT_TRUE(s.CopyTo(dst, 0, 0, 0));
  // Destination offset 1, source offset 1, two bytes: the segment's 3 and 4 land at indexes 1 and
  // 2.
  EXPECT_TRUE(s.CopyTo(dst, 1, 1, 2));
  EXPECT_EQ(dst, Bytes({0xEE, 3, 4, 0xEE}));
  EXPECT_TRUE(s.CopyTo(dst, 1));
  EXPECT_EQ(dst, Bytes({0xEE, 2, 3, 4}));
  const std::vector<uint8_t> before = dst;
  struct Case {
    // The first case asks for 4 bytes of a 3-byte segment. The array behind it and the destination
    // both have room for them, so it is the segment's own count that refuses.
    int32_t offset, srcOffset, count;
  } bad[] = {{0, 0, 4}, {2, 0, 3}, {-1, 0, 1}, {0, -1, 1}, {0, 0, -1}, {0, 2, 2},
             {std::numeric_limits<int32_t>::max(), 0, 1}, {0, std::numeric_limits<int32_t>::max(), 1}};
  for (const Case& c : bad) EXPECT_FALSE(s.CopyTo(dst, c.offset, c.srcOffset, c.count));
  // A refused copy writes nothing, not even the part that would fit.
  EXPECT_EQ(dst, before);
  EXPECT_FALSE(s.CopyTo(dst, 2));  // 3 bytes do not fit from index 2
}

TEST(ByteArraySegmentTests, CopyFromWritesInsideTheSegmentOnly) {
  std::vector<uint8_t> a(6, 0);
  ByteArraySegment s(&a, 1, 4);
  std::vector<uint8_t> src = Bytes({9, 8, 7});
  // Unlike CopyTo, a copy of zero bytes into the segment returns false.
  EXPECT_FALSE(s.CopyFrom(0, src, 0, 0));
  // Position 2 in the segment is index 3 of the array, so 8 and 7 land at 3 and 4.
  EXPECT_TRUE(s.CopyFrom(2, src, 1, 2));
  EXPECT_EQ(a, Bytes({0, 0, 0, 8, 7, 0}));
  // Position 3 plus 2 bytes passes the count of 4. The array does have an index 5, but it lies
  // outside the segment.
  EXPECT_FALSE(s.CopyFrom(3, src, 0, 2));
  EXPECT_FALSE(s.CopyFrom(0, src, 2, 2));
  EXPECT_FALSE(s.CopyFrom(-1, src, 0, 1));
  EXPECT_FALSE(s.CopyFrom(0, src, -1, 1));
  EXPECT_FALSE(ByteArraySegment().CopyFrom(0, src, 0, 1));
  EXPECT_EQ(a, Bytes({0, 0, 0, 8, 7, 0}));
}

TEST(ByteArraySegmentTests, CloneCopiesTheRange) {
  std::vector<uint8_t> a = Bytes({1, 2, 3, 4});
  auto copy = ByteArraySegment(&a, 1, 2).Clone();
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(*copy, Bytes({2, 3}));
  // An empty but valid segment clones to an empty vector; only an invalid one gives no value.
  auto empty = ByteArraySegment(&a, 4, 0).Clone();
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(ByteArraySegment(&a, 3, 2).Clone().has_value());
}

TEST(ByteArraySegmentTests, ItemOutsideTheBackingArrayThrows) {
  std::vector<uint8_t> a = Bytes({1, 2, 3});
  ByteArraySegment s(&a, 1, 1);
  // The index is added to the offset, 1 + 1, and checked against the whole array, so it can reach
  // past a count of 1.
  EXPECT_EQ(s.Item(1), 3);  // not compared with Count
  EXPECT_THROW(s.Item(2), std::out_of_range);
  // 1 - 2 gives index -1, which must be refused rather than wrap to a huge position.
  EXPECT_THROW(s.Item(-2), std::out_of_range);
  // With no array at all the type asked for is the wider logic_error, from which out_of_range
  // derives.
  EXPECT_THROW(ByteArraySegment().Item(0), std::logic_error);
  EXPECT_THROW(EmptyByteArray::Instance()->Item(0), std::out_of_range);
  EXPECT_THROW(VoidByteArray::Instance()->Item(0), std::out_of_range);
}

TEST(ByteArraySegmentTests, EmptyAndVoidArrays) {
  auto* empty = EmptyByteArray::Instance();
  auto* voidArray = VoidByteArray::Instance();
  EXPECT_EQ(empty, EmptyByteArray::Instance());
  EXPECT_TRUE(empty->IsValid());
  EXPECT_FALSE(voidArray->IsValid());
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_EQ(voidArray->Count(), 0);
  ASSERT_NE(empty->Array(), nullptr);
  EXPECT_TRUE(empty->Array()->empty());
  EXPECT_EQ(voidArray->Array(), nullptr);
  EXPECT_EQ(empty->Offset(), 0);
  std::vector<uint8_t> dst(2);
  EXPECT_TRUE(empty->CopyTo(dst, 0, 0, 0));
  // Offset 2 is the end of the two bytes and is allowed for an empty copy; 3 is past it.
  EXPECT_TRUE(empty->CopyTo(dst, 2, 0, 0));
  EXPECT_FALSE(empty->CopyTo(dst, 3, 0, 0));
  EXPECT_FALSE(empty->CopyTo(dst, -1, 0, 0));
  EXPECT_FALSE(empty->CopyTo(dst, 0, 0, 1));
  EXPECT_FALSE(empty->CopyTo(dst, 0, 1, 0));
  EXPECT_FALSE(voidArray->CopyTo(dst, 0, 0, 0));
  empty->AddRef();
  empty->Release();
  // Released without a matching AddRef, yet still alive below: the shared instance does not end by
  // counting.
  voidArray->Release();
  EXPECT_TRUE(empty->IsAlive());
  EXPECT_TRUE(voidArray->IsAlive());
}

namespace {

class CountingArray final : public Shared::MultiRefImpl, public virtual Shared::IMultiRefByteArray {
 public:
  // The array starts with one reference, which the wrapper in the test takes over.
  explicit CountingArray(std::vector<uint8_t> bytes) : MultiRefImpl(false), mBytes(std::move(bytes)) {}
  int32_t Count() const override { return static_cast<int32_t>(mBytes.size()); }
  bool IsValid() const override { return true; }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override {
    return ByteArraySegment::OfConst(mBytes).CopyTo(dst, dstOffset, srcOffset, count);
  }
  int mReleased = 0;

 protected:
  // Only counts the call and frees nothing, since the test keeps this object on the stack and
  // inspects it afterwards.
  void OnReleased() override { ++mReleased; }

 private:
  std::vector<uint8_t> mBytes;
};

class Wrapper final : public Shared::AbstractByteArraySegment<CountingArray> {
 public:
  using AbstractByteArraySegment::AbstractByteArraySegment;
};

}  // namespace

TEST(ByteArraySegmentTests, AbstractSegmentForwardsAndReleasesItsArrayOnce) {
  CountingArray inner(Bytes({4, 5, 6}));
  auto* wrapper = new Wrapper(&inner);  // takes over inner's first reference
  EXPECT_EQ(wrapper->Count(), 3);
  EXPECT_TRUE(wrapper->IsValid());
  std::vector<uint8_t> dst(2);
  EXPECT_TRUE(wrapper->CopyTo(dst, 0, 1, 2));
  EXPECT_EQ(dst, Bytes({5, 6}));
  wrapper->AddRef();
  // The wrapper is back at one reference of its own, so the inner array must not have been
  // released yet.
  wrapper->Release();
  EXPECT_EQ(inner.mReleased, 0);
  wrapper->Release();
  // The wrapper's last release passes on its single reference to the inner array, exactly once.
  EXPECT_EQ(inner.mReleased, 1);
  EXPECT_FALSE(inner.IsAlive());
  // The last release did not free the wrapper itself, so the test deletes it.
  delete wrapper;
}

TEST(ByteArraySegmentTests, RawArrayAndPrefixCopy) {
  std::vector<uint8_t> a = Bytes({1, 2, 3, 4});
  ByteArraySegment s(&a, 1, 3);
  auto raw = Ext_IByteArray::ToRawArray(s);
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(*raw, Bytes({2, 3, 4}));
  EXPECT_FALSE(Ext_IByteArray::ToRawArray(ByteArraySegment()).has_value());
  std::vector<uint8_t> dst(2);
  // Copies the first 2 of the segment's 3 bytes; asking for all 3 fails below because the
  // destination holds 2.
  EXPECT_TRUE(Ext_IByteArray::CopyTo(s, dst, 0, 2));
  EXPECT_EQ(dst, Bytes({2, 3}));
  EXPECT_FALSE(Ext_IByteArray::CopyTo(s, dst, 0, 3));
}

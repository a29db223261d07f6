/*
 * Pins down the arithmetic, text, comparison, hashing and raw-value conversion of typed ids in
 * four widths, and of the sources that generate them. In each width the smallest value of the
 * integer type stands for Invalid, and many of the expectations follow from that. Sources add
 * their stride before handing out a value and wrap without a check, so Invalid can come out of a
 * source.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/ids/ID.h"

using namespace Shared;

namespace IDTestsNs {
// Empty tag types: they carry no data and only make ids of different kinds distinct types.
struct Entity {};
struct Item {};
}  // namespace IDTestsNs
using IDTestsNs::Entity;
using IDTestsNs::Item;

TEST(IDTests, TextForms) {
  EXPECT_EQ(ID<Entity>::Invalid.ToString(), "Invalid");
  EXPECT_EQ(ID<Entity>().ToString(), "0");
  EXPECT_TRUE(ID<Entity>().IsValid());
  EXPECT_EQ(ID<Entity>(-7).ToString(), "-7");
  EXPECT_EQ(IDLong<Entity>::Invalid.ToString(), "Invalid");
  EXPECT_EQ(IDLong<Entity>(-9223372036854775807LL).ToString(), "-9223372036854775807");
  EXPECT_EQ(IDShort<Entity>(-32767).ToString(), "-32767");
  EXPECT_EQ(IDSByte<Entity>(127).ToString(), "127");
  EXPECT_EQ(IDSByte<Entity>::Invalid.mId, -128);
  EXPECT_EQ(IDShort<Entity>::Invalid.mId, -32768);
}

TEST(IDTests, InvalidStaysInvalidAndMaximumWraps) {
  // Invalid absorbs additions instead of moving up to an ordinary negative id. Adding 1 to the
  // maximum wraps onto the minimum, which is Invalid: 127 + 1 gives -128 in the 8-bit form.
  EXPECT_EQ(ID<Entity>::Invalid + 5, ID<Entity>::Invalid);
  EXPECT_EQ(ID<Entity>::Inc(ID<Entity>::Invalid), ID<Entity>::Invalid);
  EXPECT_EQ(ID<Entity>::Inc(ID<Entity>(2147483647)), ID<Entity>::Invalid);
  EXPECT_EQ(ID<Entity>(2147483647) + 1, ID<Entity>::Invalid);
  EXPECT_EQ(IDSByte<Entity>::Inc(IDSByte<Entity>(127)).mId, -128);
  EXPECT_EQ(IDSByte<Entity>(127) + 1, IDSByte<Entity>::Invalid);
  EXPECT_EQ(IDShort<Entity>(32767) + 1, IDShort<Entity>::Invalid);
  EXPECT_EQ(IDLong<Entity>(9223372036854775807LL) + 1, IDLong<Entity>::Invalid);
  // The shift is sign-extended for the 64-bit form.
  EXPECT_EQ((IDLong<Entity>(10) + -20).mId, -10);
  // The sum is cut to 8 bits: 400 & 0xFF is 144, which reads as -112 when signed.
  EXPECT_EQ((IDSByte<Entity>(100) + 300).mId, static_cast<int8_t>(400 & 0xFF));
}

TEST(IDTests, SourcesStrideAndWrap) {
  IDSourceImpl<Entity> source(10, 3);
  IDSource<Entity>& s = source;
  EXPECT_EQ(s.GenNewId(), 13);
  // Building an id from a source draws from it too, so this takes 16 and the next draw is 19.
  EXPECT_EQ(ID<Entity>(s).mId, 16);
  EXPECT_EQ(s.GenNewId(), 19);

  IDShortSourceImpl<Entity> shortSource(32766, 1);
  IDShortSource<Entity>& ss = shortSource;
  EXPECT_EQ(ss.GenNewId(), 32767);
  EXPECT_EQ(IDShort<Entity>(ss), IDShort<Entity>::Invalid);
  EXPECT_EQ(ss.GenNewId(), -32767);

  IDSByteSourceImpl<Entity> byteSource(0, 1);
  IDSByteSource<Entity>& bs = byteSource;
  std::set<int> seen;
  // 256 draws with stride 1 visit each 8-bit value once, -128 included; draw 257 starts over at 1.
  for (int i = 0; i < 256; ++i) seen.insert(bs.GenNewId());
  EXPECT_EQ(seen.size(), 256u);
  EXPECT_EQ(bs.GenNewId(), 1);  // repeats every 256

  IDLongSourceImpl<Entity> longSource(9223372036854775806LL, 1);
  IDLongSource<Entity>& ls = longSource;
  EXPECT_EQ(ls.GenNewId(), 9223372036854775807LL);
  EXPECT_EQ(ls.GenNewId(), IDLong<Entity>::Invalid.mId);

  IDSourceImpl<Entity> wrapping(2147483647 - 1, 2);
  IDSource<Entity>& w = wrapping;
  // 2147483646 + 2 wraps to -2147483648, and the following draw adds 2 to that.
  EXPECT_EQ(w.GenNewId(), ID<Entity>::Invalid.mId);  // unchecked: the invalid value comes out
  EXPECT_EQ(w.GenNewId(), -2147483646);
}

TEST(IDTests, ConcurrentSourcesHandOutDistinctIds) {
  IDSourceImpl<Entity> source(0, 1);
  IDSource<Entity>& s = source;
  constexpr int THREADS = 4, PER = 20000;
  // Sized before the threads start, and each thread appends only to its own vector, so no lock is
  // needed.
  std::vector<std::vector<int32_t>> got(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < PER; ++i) got[t].push_back(s.GenNewId());
    });
  }
  for (auto& t : threads) t.join();
  std::unordered_set<int32_t> all;
  for (auto& v : got) all.insert(v.begin(), v.end());
  // The set's size rules out duplicates among the 80000 draws, and the maximum shows that the
  // counter went no further than one step per draw.
  EXPECT_EQ(all.size(), size_t(THREADS * PER));
  EXPECT_EQ(*std::max_element(all.begin(), all.end()), THREADS * PER);
}

TEST(IDTests, ComparisonsEqualityAndHashes) {
  for (int x : {-5, 0, 7, 2147483647}) EXPECT_EQ(ID<Entity>::Max(ID<Entity>::Invalid, ID<Entity>(x)).mId, x);
  EXPECT_LT(ID<Entity>::Invalid, ID<Entity>(-2147483647));
  // The 8-bit and 16-bit forms return the plain difference, which always fits in an int. The wider
  // forms return only 1, 0 or -1, as their difference could overflow.
  EXPECT_EQ(IDSByte<Entity>(100).CompareTo(IDSByte<Entity>(-100)), 200);
  EXPECT_EQ(IDShort<Entity>(-3).CompareTo(IDShort<Entity>(4)), -7);
  EXPECT_EQ(ID<Entity>(100).CompareTo(ID<Entity>(-100)), 1);
  EXPECT_EQ(IDLong<Entity>(-100).CompareTo(IDLong<Entity>(100)), -1);
  EXPECT_EQ(ID<Entity>(3).CompareTo(ID<Entity>(3)), 0);

  EXPECT_TRUE(ID<Entity>(5).Equals(ID<Entity>(5)));
  // Equality needs the same tag and the same width; an equal number is not enough.
  EXPECT_FALSE(ID<Entity>(5).Equals(ID<Item>(5)));
  EXPECT_FALSE(ID<Entity>(5).Equals(5));
  EXPECT_FALSE(ID<Entity>(5).Equals(IDLong<Entity>(5)));

  // The upper half takes part in the hash: 1 xor 5 is 4.
  EXPECT_EQ(IDLong<Entity>((int64_t(1) << 32) + 5).GetHashCode(), 4);
  EXPECT_EQ(IDSByte<Entity>(-2).GetHashCode(), -2);
  EXPECT_EQ(IDShort<Entity>(-300).GetHashCode(), -300);
  EXPECT_EQ(ID<Entity>(-9).GetHashCode(), -9);

  std::unordered_set<ID<Entity>> set{ID<Entity>(1), ID<Entity>(2), ID<Entity>(1)};
  EXPECT_EQ(set.size(), 2u);
  std::unordered_set<IDLong<Entity>> longs{IDLong<Entity>(1), IDLong<Entity>::Invalid};
  EXPECT_EQ(longs.count(IDLong<Entity>::Invalid), 1u);
}

TEST(IDTests, SerializeRoundTripKeepsEveryRawValue) {
  // The minimum is written as a subtraction because the literal 2147483648 does not fit an int,
  // and a braced list of mixed types would not compile here.
  for (int32_t raw : {0, 1, -1, 2147483647, -2147483647 - 1}) {
    const ID<Entity> id = ID<Entity>::DeserializeFrom(raw);
    EXPECT_EQ(id.SerializeTo(), raw);
  }
  EXPECT_EQ(ID<Entity>::DeserializeFrom(-2147483647 - 1), ID<Entity>::Invalid);
  EXPECT_EQ(IDSByte<Entity>::DeserializeFrom(-128), IDSByte<Entity>::Invalid);
  static_assert(sizeof(ID<Entity>) == 4 && sizeof(IDLong<Entity>) == 8 && sizeof(IDShort<Entity>) == 2 &&
                sizeof(IDSByte<Entity>) == 1);
  static_assert(std::is_trivially_copyable_v<ID<Entity>> && std::is_standard_layout_v<ID<Entity>>);
}

/*
 * Pushes bytes and segments into sinks that write to caller-owned vectors, then compares the
 * destination, the position and the returned flag. The ranged sink skips leading bytes, copies a
 * fixed window and accepts the surplus without storing it, while the plain array sink reports
 * failure for data that does not fit. Both carry progress from one push to the next, so the order
 * of pushes matters in each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "core/bytes/ByteSinks.h"

using Shared::ByteArraySegment;
using Shared::ByteArraySink;
using Shared::RangedByteArraySink;
using Shared::VoidByteArray;

namespace {

std::vector<uint8_t> Stream() { return {1, 2, 3, 4, 5, 6}; }

// Feeds the stream to the sink as pieces of the given sizes.
void Feed(Shared::IByteSink& sink, std::vector<uint8_t>& stream, const std::vector<int>& pieces) {
  int32_t pos = 0;
  for (int n : pieces) {
    // A size of 1 takes the single-byte overload and other sizes take the segment overload, so
    // mixed splits prove that both advance the same progress. A size of 0 makes an empty segment
    // over a real array, which must be accepted.
    if (n == 1) {
      EXPECT_TRUE(sink.Push(stream[static_cast<size_t>(pos)]));
    } else {
      EXPECT_TRUE(sink.Push(ByteArraySegment(&stream, pos, n)));
    }
    pos += n;
  }
}

}  // namespace

TEST(ByteSinksTests, RangedSinkLetsTheWindowThroughWhateverTheSplit) {
  const std::vector<std::vector<int>> splits = {
      {1, 1, 1, 1, 1, 1}, {6}, {2, 4}, {3, 3}, {1, 4, 1}, {5, 1}, {2, 1, 3}, {1, 2, 3}, {0, 6, 0}};
  for (const auto& split : splits) {
    std::vector<uint8_t> stream = Stream();
    std::vector<uint8_t> dst(4, 0);
    // The sink is set up again for each split, so skip and position left by the previous split
    // must not carry over. In {1, 4, 1} the middle piece holds 2, 3, 4, 5, of which 2 is still
    // skipped.
    auto& sink = RangedByteArraySink::ThreadInstance(2, dst, 0, 3);
    Feed(sink, stream, split);
    EXPECT_EQ(dst, (std::vector<uint8_t>{3, 4, 5, 0}));
  }
}

TEST(ByteSinksTests, RangedSinkEdgeCases) {
  std::vector<uint8_t> stream = Stream();
  std::vector<uint8_t> dst(3, 0);
  RangedByteArraySink nothing(0, dst, 0, 0);
  Feed(nothing, stream, {6});
  EXPECT_EQ(dst, (std::vector<uint8_t>{0, 0, 0}));

  // Two bytes still to skip, one byte of room after them: the third byte.
  std::vector<uint8_t> four = {10, 11, 12, 13};
  RangedByteArraySink one(2, dst, 1, 1);
  EXPECT_TRUE(one.Push(ByteArraySegment(four)));
  EXPECT_EQ(dst, (std::vector<uint8_t>{0, 12, 0}));
  // Position counts in the destination, not in the stream: offset 1 plus one written byte gives 2,
  // although four bytes were pushed.
  EXPECT_EQ(one.Position(), 2);
  EXPECT_TRUE(one.Push(uint8_t(99)));  // dropped
  EXPECT_EQ(dst, (std::vector<uint8_t>{0, 12, 0}));

  EXPECT_FALSE(one.Push(ByteArraySegment()));
  EXPECT_FALSE(one.Push(*VoidByteArray::Instance()));
}

TEST(ByteSinksTests, RangedSinkRefusesAWindowOutsideItsArray) {
  std::vector<uint8_t> dst(3, 0);
  std::vector<uint8_t> src = {1, 2, 3, 4};
  // The values are skip, offset and count. The first window ends at 2 + 2 = 4, past the 3 bytes;
  // the last writes nothing but is still refused, as offset 4 lies outside.
  for (auto [skip, offset, count] : {std::tuple{0, 2, 2}, {0, -1, 2}, {0, 0, -1}, {-1, 0, 1}, {0, 4, 0}}) {
    RangedByteArraySink sink(skip, dst, offset, count);
    EXPECT_FALSE(sink.Push(uint8_t(7)));
    EXPECT_FALSE(sink.Push(ByteArraySegment(src)));
  }
  EXPECT_EQ(dst, (std::vector<uint8_t>{0, 0, 0}));
}

TEST(ByteSinksTests, ArraySinkWritesAndReportsWhatDoesNotFit) {
  std::vector<uint8_t> dst(5, 0);
  auto& sink = ByteArraySink::ThreadInstance(dst, 1);
  EXPECT_TRUE(sink.Push(uint8_t(9)));
  std::vector<uint8_t> two = {7, 8};
  EXPECT_TRUE(sink.Push(ByteArraySegment(two)));
  EXPECT_EQ(sink.Position(), 4);
  // Void writes nothing and leaves the position; refused, so reported.
  EXPECT_FALSE(sink.Push(*VoidByteArray::Instance()));
  EXPECT_EQ(sink.Position(), 4);
  // Too little room: nothing written, position kept, failure reported.
  EXPECT_FALSE(sink.Push(ByteArraySegment(two)));
  EXPECT_EQ(sink.Position(), 4);
  EXPECT_TRUE(sink.Push(uint8_t(6)));
  EXPECT_FALSE(sink.Push(uint8_t(5)));  // past the end
  EXPECT_EQ(sink.Position(), 5);
  EXPECT_EQ(dst, (std::vector<uint8_t>{0, 9, 7, 8, 6}));

  // Through the interface the same rules hold.
  std::vector<uint8_t> small(1, 0);
  ByteArraySink own(small, 0);
  Shared::IByteSink& asInterface = own;
  EXPECT_FALSE(asInterface.Push(ByteArraySegment(two)));
  EXPECT_EQ(own.Position(), 0);
  ByteArraySink unset;
  EXPECT_FALSE(unset.Push(uint8_t(1)));
}

TEST(ByteSinksTests, ThreadInstancesArePerThread) {
  std::vector<uint8_t> a(1), b(1);
  // The second call rebinds the same object to b, so a reference kept from the first call no
  // longer writes to a.
  ByteArraySink* first = &ByteArraySink::ThreadInstance(a, 0);
  ByteArraySink* second = &ByteArraySink::ThreadInstance(b, 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->Bytes(), &b);
  ByteArraySink* other = nullptr;
  RangedByteArraySink* otherRanged = nullptr;
  std::thread([&] {
    other = &ByteArraySink::ThreadInstance(a, 0);
    otherRanged = &RangedByteArraySink::ThreadInstance(0, a, 0, 1);
  }).join();
  EXPECT_NE(other, first);
  EXPECT_NE(otherRanged, &RangedByteArraySink::ThreadInstance(0, b, 0, 1));
}

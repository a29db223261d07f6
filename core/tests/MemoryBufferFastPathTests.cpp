/*
 * Checks the quick paths of ElementRing and MemoryBuffer against slower, plainer ones. The ring
 * tests keep the expected order in a vector, the writing tests compare the buffer's TryWriteToSink
 * with one call per element, and the decoding test compares ReadFrom with elements decoded one at
 * a time. Failures have to match as well, down to the sink's position and the bytes already
 * written. Pushed plain arrays are only pointed at, so the fixtures keep the array and the buffer
 * together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/buffer/ElementRing.h"
#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferHolders.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "testing/LogCapture.h"

using Testing::LogCapture;
using Shared::ByteArraySegment;
using Shared::ByteArraySink;
using Shared::CollectableByteArraySegmentWrapper;
using Shared::Buffer::BufferElement;
using Shared::Buffer::BufferElementType;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::Ext_IMemoryBuffer;
using Shared::Buffer::IMemoryBufferHolder;
using Shared::Buffer::MemoryBuffer;
using Shared::Buffer::MemoryBufferPoolExt;
using Shared::Buffer::Detail::ElementRing;

namespace {

using Bytes = std::vector<uint8_t>;

// The caller gets one reference. PushBuffer takes it over; a holder that is not pushed has to be
// released.
IMemoryBufferHolder* NewHolder() { return MemoryBufferPoolExt::Allocate(ConcurrentUsageMemoryBufferPool::Instance()); }

// The value comes back through IntValue() as unsigned 64-bit, so expectations for negative numbers
// need the same cast.
BufferElement Marked(int32_t i) { return BufferElement(uint8_t(0x50), uint64_t(i)); }

// The ring's elements head to tail, read in the three ways the buffer reads them.
std::vector<uint64_t> ByIndex(const ElementRing& ring) {
  std::vector<uint64_t> out;
  for (int32_t i = 0; i < ring.Count(); ++i) out.push_back(ring.At(i).IntValue());
  return out;
}
std::vector<uint64_t> ByIterator(const ElementRing& ring) {
  std::vector<uint64_t> out;
  for (const BufferElement& e : ring) out.push_back(e.IntValue());
  return out;
}
std::vector<uint64_t> ByRuns(const ElementRing& ring) {
  std::vector<uint64_t> out;
  int32_t n = 0;
  // Each call sets n to the length of its own run, so the first run has to be read before the
  // second is asked for. The second holds what wrapped round to the start of the storage.
  const BufferElement* run = ring.FirstRun(n);
  for (int32_t i = 0; i < n; ++i) out.push_back(run[i].IntValue());
  run = ring.SecondRun(n);
  for (int32_t i = 0; i < n; ++i) out.push_back(run[i].IntValue());
  return out;
}

// A wrong head or wrap can spoil one way of reading and leave the others right, so all three are
// compared.
void ExpectOrder(const ElementRing& ring, const std::vector<uint64_t>& expected) {
  EXPECT_EQ(ByIndex(ring), expected);
  EXPECT_EQ(ByIterator(ring), expected);
  EXPECT_EQ(ByRuns(ring), expected);
}

}  // namespace

TEST(ElementRingTests, GrowsWithTheHeadMovedOnAndKeepsTheOrder) {
  ElementRing ring(4);
  std::vector<uint64_t> expected;
  int32_t next = 0;
  for (int32_t round = 0; round < 4; ++round) {
    // Each round puts 3 + round elements and takes two, which leaves 1, 3, 6 and 10 elements after
    // the four rounds.
    for (int32_t i = 0; i < 3 + round; ++i) {
      ring.Put(Marked(next));
      expected.push_back(uint64_t(next++));
    }
    // Take from the head so that the next growth starts from a moved head.
    for (int32_t i = 0; i < 2; ++i) {
      // At least three elements went in this round, so two pops cannot meet an empty ring.
      EXPECT_EQ(ring.PopUnchecked().IntValue(), expected.front());
      expected.erase(expected.begin());
    }
    ExpectOrder(ring, expected);
  }
  for (int32_t i = 0; i < 40; ++i) {
    ring.Put(Marked(next));
    expected.push_back(uint64_t(next++));
  }
  EXPECT_EQ(ring.Count(), static_cast<int32_t>(expected.size()));
  ExpectOrder(ring, expected);
}

TEST(ElementRingTests, FrontInsertionsWrapAndGrow) {
  ElementRing ring(4);
  std::vector<uint64_t> expected;
  for (int32_t i = 0; i < 20; ++i) {
    // Every third element goes to the tail and the others to the head: after i = 4 the order is 4,
    // 2, 1, 0, 3.
    if (i % 3 == 0) {
      ring.Put(Marked(i));
      expected.push_back(uint64_t(i));
    } else {
      ring.PutFront(Marked(i));
      expected.insert(expected.begin(), uint64_t(i));
    }
    ExpectOrder(ring, expected);
  }
  ring.Clear();
  EXPECT_EQ(ring.Count(), 0);
  ExpectOrder(ring, {});
}

TEST(ElementRingTests, InPlaceWritesFillTheFreeRunsAndGrowOnReserve) {
  ElementRing ring(4);
  // Three puts and two pops leave one element with the head moved on, so free slots lie on both
  // sides of it. In a storage of four, slot 3 is free, then slots 0 and 1.
  ring.Put(Marked(-1));
  ring.Put(Marked(-2));
  ring.Put(Marked(-3));
  (void)ring.PopUnchecked();
  (void)ring.PopUnchecked();
  std::vector<uint64_t> expected = {uint64_t(-3)};
  // The free slots come in runs: to the end of the storage, then from its start.
  int32_t next = 0;
  while (next < 37) {
    // Reserve comes first because it makes sure that a slot is free; with an empty run the loop
    // would make no progress.
    ASSERT_TRUE(ring.Reserve());
    BufferElement* end = nullptr;
    BufferElement* out = ring.FreeRun(end);
    ASSERT_LT(out, end);
    uint32_t written = 0;
    for (; out != end && next < 37; ++out, ++written) {
      *out = Marked(next);
      expected.push_back(uint64_t(next++));
    }
    // Slots written in place become elements only with this call. It gets the number written, not
    // the length of the run, because the last run can be longer than the values left.
    ring.Commit(written);
    ExpectOrder(ring, expected);
  }
  // The one element kept from the start and the 37 written in place.
  EXPECT_EQ(ring.Count(), 38);
}

TEST(ElementRingTests, AnAccessOutsideIsReportedAndGivesTheEmptyElement) {
  ElementRing ring(2);
  ring.Put(Marked(5));
  LogCapture log;
  // One past the only element, then one before the head: each gives type byte 0 and logs one line,
  // hence the two lines below.
  EXPECT_EQ(ring.At(1).TypeData(), 0);
  EXPECT_EQ(ring.At(-1).TypeData(), 0);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Text, "Assertion failed in CycleQueue.At()");
}

namespace {

// A buffer with every kind the direct writer handles in place, and every
// kind and failure it hands to the elements' own writers.
struct MixedBuffer {
  // Declared before the buffer so that it is destroyed after it: the buffer's plain array elements
  // point into this vector.
  Bytes plain = Bytes(40);
  MemoryBuffer buffer;

  explicit MixedBuffer(bool withFailures) {
    // All 40 bytes differ (the last, 274, wraps to 18), so a copy from a wrong offset shows up.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 + 1);
    buffer.PushInt32(5, false);
    buffer.PushInt64(-7, false);
    buffer.PushArray(ByteArraySegment(&plain, 3, 5), false);
    buffer.PushDouble(2.5, false);
    // Filled from the outside in and handed over by PushBuffer, inner to nested and nested to
    // buffer, so nothing here releases either holder.
    IMemoryBufferHolder* nested = NewHolder();
    nested->ShowBufferUnsafe()->PushUInt16(300, false);
    nested->ShowBufferUnsafe()->PushArray(ByteArraySegment(&plain, 0, 20), false);
    IMemoryBufferHolder* inner = NewHolder();
    inner->ShowBufferUnsafe()->PushSingle(1.25f, false);
    nested->ShowBufferUnsafe()->PushBuffer(inner, false);
    buffer.PushBuffer(nested, false);
    buffer.PushAbstractArray(CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(&plain, 1, 3)), false);
    buffer.PushArray(ByteArraySegment(), false);
    // Pushed with true, these two go in front: the message starts with 200, then the boolean, then
    // 5.
    buffer.PushBoolean(true, true);
    buffer.PushByte(200, true);
    if (withFailures) {
      // A plain array whose range lies outside its array, then an element
      // that has no byte form: both fail, the second after its type byte.
      buffer.Push(BufferElement(uint8_t(0x95), uint64_t(30) << 32 | 4u, &plain), false);
      buffer.Push(BufferElement(uint8_t(0xB3), uint64_t(0)), false);
    }
    // Follows the failing elements when there are any, so a writer that carried on past a failure
    // would end with other bytes or another position.
    buffer.PushInt32(70000, false);
  }
};

// The byte form through the elements' own writers, one after the other:
// what the direct path must give, byte for byte and failure for failure.
bool ReferenceWrite(const MemoryBuffer& buffer, ByteArraySink& sink) {
  for (int32_t i = 0; i < buffer.Count(); ++i) {
    // Stops at the first failure and leaves in the sink what was written until then; the tests
    // compare that partial output too.
    if (!buffer.At(i).TryWriteToSink(sink)) return false;
  }
  return true;
}

}  // namespace

TEST(MemoryBufferFastPathTests, DirectWritingMatchesTheElementWritersInEveryWindow) {
  for (bool withFailures : {false, true}) {
    MixedBuffer mixed(withFailures);
    const int32_t size = mixed.buffer.Size();
    for (int32_t offset : {0, 1, 3}) {
      // Runs from an empty array to 12 bytes more than needed. With offset 3, lengths 0 to 2 start
      // the sink past the end of its array.
      for (int32_t length = 0; length <= offset + size + 12; ++length) {
        // Both arrays start with the same filler, so a byte that only one of the writers touched
        // makes them differ.
        Bytes direct(static_cast<size_t>(length), 0xEE);
        Bytes reference(static_cast<size_t>(length), 0xEE);
        ByteArraySink directSink(direct, offset);
        ByteArraySink referenceSink(reference, offset);
        const bool directOk = mixed.buffer.TryWriteToSink(directSink);
        const bool referenceOk = ReferenceWrite(mixed.buffer, referenceSink);
        ASSERT_EQ(directOk, referenceOk) << withFailures << " " << offset << " " << length;
        ASSERT_EQ(directSink.Position(), referenceSink.Position()) << withFailures << " " << offset << " " << length;
        ASSERT_EQ(direct, reference) << withFailures << " " << offset << " " << length;
        // Two writers that both failed would also agree, so success is demanded where there is
        // room and no failing element.
        if (!withFailures && length >= offset + size) {
          EXPECT_TRUE(directOk);
        }
      }
    }
  }
}

TEST(MemoryBufferFastPathTests, DirectWritingOfAWrappedRingAndOfSinksWithoutRoom) {
  MemoryBuffer buffer;
  for (int32_t i = 0; i < 12; ++i) buffer.PushInt32(i * 1000, false);
  // Leaves 10000 and 11000 with the head moved on. Of the 30 pushes that follow, the 15 with even
  // i go in front of them and the other 15 behind.
  for (int32_t i = 0; i < 10; ++i) (void)buffer.PopFirst();
  for (int32_t i = 0; i < 30; ++i) buffer.PushInt32(-i, i % 2 == 0);  // wraps the head, then grows
  const std::optional<Bytes> whole = Ext_IMemoryBuffer::ToArray(buffer);
  ASSERT_TRUE(whole.has_value());
  // Exactly the size of the fast path's output: a longer reference would fail to fit, and a
  // shorter one would leave zeros at the end.
  Bytes reference(whole->size());
  ByteArraySink referenceSink(reference, 0);
  ASSERT_TRUE(ReferenceWrite(buffer, referenceSink));
  EXPECT_EQ(*whole, reference);

  Bytes none;
  ByteArraySink past(none, 1);  // a position past the end takes the sink's own checks
  EXPECT_FALSE(buffer.TryWriteToSink(past));
  ByteArraySink unset;
  EXPECT_FALSE(buffer.TryWriteToSink(unset));
  MemoryBuffer empty;
  // With nothing to write, even the sink refused just above gives success.
  EXPECT_TRUE(empty.TryWriteToSink(unset));
}

TEST(MemoryBufferFastPathTests, DecodingMatchesTheElementDecoderOnEveryCut) {
  MixedBuffer mixed(false);
  const std::optional<Bytes> encoded = Ext_IMemoryBuffer::ToArray(mixed.buffer);
  ASSERT_TRUE(encoded.has_value());
  Bytes bytes = *encoded;
  // Every prefix and a few corruptions: the buffer decodes exactly when the
  // element decoder gets through the bytes, to the same elements.
  std::vector<Bytes> inputs;
  // n runs up to the full size, so the whole message is tried as well. A cut that falls between
  // two elements is a valid shorter message, which is why the element decoder, not the cut itself,
  // decides what must fail.
  for (size_t n = 0; n <= bytes.size(); ++n) inputs.emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(n));
  for (size_t at : {size_t(0), size_t(1), size_t(6), bytes.size() - 1}) {
    for (uint8_t type : {uint8_t(0x00), uint8_t(0x0F), uint8_t(0x4F), uint8_t(0x58), uint8_t(0xC0)}) {
      Bytes corrupt = bytes;
      corrupt[at] = type;
      inputs.push_back(corrupt);
    }
  }
  for (Bytes& input : inputs) {
    MemoryBuffer decoded;
    const bool ok = decoded.ReadFrom(ByteArraySegment(input));
    MemoryBuffer owner;
    std::vector<BufferElement> reference;
    bool referenceOk = true;
    // The loop has no step of its own: the element's constructor moves offset past the bytes it
    // read.
    for (int32_t offset = 0; offset < static_cast<int32_t>(input.size());) {
      BufferElement element(input, offset, &owner);
      if (element.Type() == BufferElementType::Unknown) {
        referenceOk = false;
        break;
      }
      reference.push_back(element);
    }
    ASSERT_EQ(ok, referenceOk) << input.size();
    if (ok) {
      ASSERT_EQ(decoded.Count(), static_cast<int32_t>(reference.size()));
      for (int32_t i = 0; i < decoded.Count(); ++i) {
        EXPECT_EQ(decoded.At(i).TypeData(), reference[static_cast<size_t>(i)].TypeData());
        // The values of counted arrays are not compared here; their contents are covered by the
        // encoding check below.
        if (decoded.At(i).Type() != BufferElementType::AbstractArray) {
          EXPECT_EQ(decoded.At(i).IntValue(), reference[static_cast<size_t>(i)].IntValue());
        }
      }
      // A failed write becomes the single byte FF. Were it an empty vector, a failure on the empty
      // input would pass as a match.
      EXPECT_EQ(Ext_IMemoryBuffer::ToArray(decoded).value_or(Bytes{0xFF}), input);
    } else {
      EXPECT_EQ(decoded.Count(), 0);
    }
    // These elements belong to no buffer that would clean up after them, so what they hold is
    // given back by hand, also when decoding stopped halfway.
    for (BufferElement& element : reference) element.Clear();
  }
}

TEST(MemoryBufferFastPathTests, DecodingGrowsABufferWhoseHeadHasMoved) {
  MemoryBuffer source;
  for (int32_t i = 0; i < 50; ++i) source.PushInt32(i * 3 - 70, false);
  const std::optional<Bytes> encoded = Ext_IMemoryBuffer::ToArray(source);
  ASSERT_TRUE(encoded.has_value());
  Bytes bytes = *encoded;
  MemoryBuffer target;
  for (int32_t i = 0; i < 9; ++i) target.PushInt64(i, false);
  // The target is empty again but its head has moved, so the 50 decoded elements have to be stored
  // and grown from there.
  for (int32_t i = 0; i < 9; ++i) (void)target.PopFirst();
  ASSERT_TRUE(target.ReadFrom(ByteArraySegment(bytes)));
  ASSERT_EQ(target.Count(), 50);
  for (int32_t i = 0; i < 50; ++i) {
    int32_t v = 0;
    ASSERT_TRUE(target.PopFirst().AsInt32(v));
    EXPECT_EQ(v, i * 3 - 70);
  }
}

TEST(MemoryBufferFastPathTests, SizeIsKeptThroughPushesAfterPops) {
  MemoryBuffer buffer;
  buffer.PushInt32(1, false);
  buffer.PushInt32(100000, false);
  (void)buffer.PopFirst();  // the size is recounted from here on
  buffer.PushInt64(3, true);
  buffer.PushSingle(1.0f, false);
  IMemoryBufferHolder* nested = NewHolder();
  nested->ShowBufferUnsafe()->PushInt32(-1000, false);
  buffer.PushBuffer(nested, false);
  // In order: the long in front (type byte and 8), 100000 (1 and 4), the float (1 and 4), then the
  // nested buffer's type byte with its three-byte length, and -1000 inside it (1 and 2).
  EXPECT_EQ(buffer.Size(), 9 + 5 + 5 + 4 + 3);
  buffer.PushInt32(0, false);
  // Zero fits in the type byte, so it adds a single byte.
  EXPECT_EQ(buffer.Size(), 9 + 5 + 5 + 4 + 3 + 1);
  // The pointer is still good after the push because the buffer holds the reference. The 7 takes a
  // type byte and one value byte, and the outer size has to show both although nothing was pushed
  // to the outer buffer.
  nested->ShowBufferUnsafe()->PushInt32(7, false);  // nested buffers are asked every time
  EXPECT_EQ(buffer.Size(), 9 + 5 + 5 + 4 + 3 + 1 + 2);
  EXPECT_EQ(Ext_IMemoryBuffer::ToArray(buffer).value_or(Bytes()).size(), size_t(buffer.Size()));
}

TEST(MemoryBufferFastPathTests, ASoleHolderIsReleasedOnceAndASharedOneWhenTheLastGoes) {
  IMemoryBufferHolder* holder = NewHolder();
  holder->ShowBufferUnsafe()->PushInt32(3, false);
  // A second reference to the same holder: the first Release must leave the contents alone, and
  // only the second ends its use.
  IMemoryBufferHolder* second = holder->Acquire();
  holder->Release();
  EXPECT_TRUE(second->IsAlive());
  EXPECT_EQ(second->ShowBufferUnsafe()->Count(), 1);
  second->Release();

  // Outside any pool, so that the misuse below leaves no pooled buffer behind.
  Shared::Buffer::MemoryBufferAsHolder own;
  // Gives the object one reference and no pool. As it lives on the stack, it can still be asked
  // for its state after the last release.
  own.Init(nullptr);
  own.PushInt32(1, false);
  own.Release();
  EXPECT_FALSE(own.IsAlive());
  EXPECT_EQ(own.MemoryBuffer::Count(), 0);  // cleared on its last release
  // Capturing starts only now, so the single line counted below comes from the extra Release.
  LogCapture log;
  own.Release();  // one too many: still reported
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].Text.find("ReleaseOfReleasedObject"), std::string::npos);
}

namespace {

// A transport-like message: scalars of every size class around plain arrays
// of `arrayLength` bytes, one of them in a nested buffer.
struct ScalarMessage {
  Bytes plain;
  MemoryBuffer buffer;

  // The four extra bytes keep both ranges, which start at 2 and at 1, inside the array, even for
  // arrayLength 0.
  explicit ScalarMessage(int32_t arrayLength) : plain(static_cast<size_t>(arrayLength) + 4) {
    // The longest array has 44 bytes, so the values run from 0x30 to 0x5B and never equal the 0xA5
    // that the test uses as filler.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(0x30 + i);
    buffer.PushInt32(12, false);
    buffer.PushInt32(70001, false);
    buffer.PushInt32(-350, false);
    buffer.PushInt64(5000000123LL, false);
    buffer.PushSingle(-3.75f, false);
    buffer.PushArray(ByteArraySegment(&plain, 2, arrayLength), false);
    buffer.PushBoolean(false, false);
    IMemoryBufferHolder* nested = NewHolder();
    nested->ShowBufferUnsafe()->PushUInt16(250, false);
    nested->ShowBufferUnsafe()->PushArray(ByteArraySegment(&plain, 1, arrayLength), false);
    nested->ShowBufferUnsafe()->PushByte(3, false);
    buffer.PushBuffer(nested, false);
    // Pushed last but in front, so it is the first element written.
    buffer.PushDouble(0.5, true);
  }
};

}  // namespace

// The message lands in the middle of an array that holds other data: every
// byte outside [start, start + Size()) keeps its value, and an array cut short
// anywhere is left exactly as the elements' own writers leave it.
TEST(MemoryBufferFastPathTests, DirectWritingTouchesOnlyTheMessageBytes) {
  constexpr uint8_t SENTINEL = 0xA5;
  // Lengths on both sides of 8 and 16 are included because a copy that works in blocks and rounds
  // its length up would spill past the array there.
  for (int32_t arrayLength : {0, 1, 7, 8, 9, 13, 14, 15, 16, 17, 20, 40}) {
    ScalarMessage message(arrayLength);
    const int32_t size = message.buffer.Size();
    for (int32_t start : {0, 5, 11}) {
      // Long enough: the message and nothing else changes.
      Bytes bytes(static_cast<size_t>(start + size + 24), SENTINEL);
      // The 24 bytes behind the message give a write that runs too far a place to land where the
      // loop below sees it.
      ByteArraySink sink(bytes, start);
      ASSERT_TRUE(message.buffer.TryWriteToSink(sink)) << arrayLength << " " << start;
      EXPECT_EQ(sink.Position(), start + size);
      for (size_t i = 0; i < bytes.size(); ++i) {
        const bool inside = i >= static_cast<size_t>(start) && i < static_cast<size_t>(start + size);
        if (!inside) {
          ASSERT_EQ(bytes[i], SENTINEL) << arrayLength << " " << start << " byte " << i;
        }
      }
      // ToArray gives the message from position 0, so the comparison also shows that the start
      // position does not change the bytes.
      const std::optional<Bytes> whole = Ext_IMemoryBuffer::ToArray(message.buffer);
      ASSERT_TRUE(whole.has_value());
      EXPECT_TRUE(std::equal(whole->begin(), whole->end(), bytes.begin() + start));
      // Cut short at every length: the same failure and the same bytes as
      // the elements' own writers.
      for (int32_t length = start; length < start + size; ++length) {
        Bytes direct(static_cast<size_t>(length), SENTINEL);
        Bytes reference(static_cast<size_t>(length), SENTINEL);
        ByteArraySink directSink(direct, start);
        ByteArraySink referenceSink(reference, start);
        EXPECT_FALSE(message.buffer.TryWriteToSink(directSink)) << arrayLength << " " << start << " " << length;
        EXPECT_FALSE(ReferenceWrite(message.buffer, referenceSink));
        ASSERT_EQ(directSink.Position(), referenceSink.Position()) << arrayLength << " " << start << " " << length;
        ASSERT_EQ(direct, reference) << arrayLength << " " << start << " " << length;
      }
    }
  }
}

/*
 * Pins down how BufferElement packs a value into one type byte plus an integer, and who owns the
 * reference-counted objects that pass through a MemoryBuffer. The element tests build a value,
 * compare both parts with literal expectations and read the value back through the matching
 * accessor. The buffer tests push elements at either end, then pop, print, validate or clear them.
 * Holders and counted arrays go in together with the caller's reference, so several tests take an
 * extra reference first in order to check the object after the buffer has let go of it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"

using Shared::ByteArraySegment;
using Shared::CollectableByteArraySegmentWrapper;
using Shared::IMultiRefByteArray;
using Shared::VoidByteArray;
using Shared::Buffer::BufferElement;
using Shared::Buffer::BufferElementType;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::IMemoryBufferHolder;
using Shared::Buffer::MemoryBuffer;
using Shared::Buffer::MemoryBufferPoolExt;

namespace {

// The two halves of an encoded element. A small value can sit entirely in the low four bits of the
// type byte, in which case value stays 0.
struct Packed {
  uint8_t type;
  uint64_t value;
};

Packed Pack(const BufferElement& e) { return {e.TypeData(), e.IntValue()}; }

// The holder comes with one reference, which passes to the element or buffer it is put into. A
// test that wants to keep it longer must call Acquire first.
IMemoryBufferHolder* NewHolder() { return MemoryBufferPoolExt::Allocate(ConcurrentUsageMemoryBufferPool::Instance()); }

}  // namespace

TEST(MemoryBufferTests, SmallValuesPackIntoTheTypeByte) {
  // The high four bits 0x2 mark a byte. Values 0 to 14 are stored as v + 1 in the low four bits,
  // so 14 gives 0x2F with no value part. From 15 on the low bits are 0 and the byte itself follows
  // as the value.
  struct ByteCase {
    uint8_t v;
    uint8_t type;
    uint64_t value;
  } bytes[] = {{0, 0x21, 0}, {14, 0x2F, 0}, {15, 0x20, 15}, {200, 0x20, 200}, {255, 0x20, 255}};
  for (const auto& c : bytes) {
    BufferElement e(c.v);
    EXPECT_EQ(Pack(e).type, c.type) << int(c.v);
    EXPECT_EQ(Pack(e).value, c.value);
    uint8_t back = 0;
    EXPECT_TRUE(e.AsByte(back));
    EXPECT_EQ(back, c.v);
  }
  // Here the inline range is 0 to 13, stored without the + 1 (13 gives 0x3D). 0x3E announces a
  // value that fits in one byte and 0x3F one that needs two, hence the step between 255 and 256.
  struct UInt16Case {
    uint16_t v;
    uint8_t type;
    uint64_t value;
  } shorts[] = {{0, 0x30, 0}, {13, 0x3D, 0}, {14, 0x3E, 14}, {255, 0x3E, 255}, {256, 0x3F, 256}, {65535, 0x3F, 65535}};
  for (const auto& c : shorts) {
    BufferElement e(c.v);
    EXPECT_EQ(Pack(e).type, c.type) << c.v;
    EXPECT_EQ(Pack(e).value, c.value);
    uint16_t back = 0;
    EXPECT_TRUE(e.AsUInt16(back));
    EXPECT_EQ(back, c.v);
  }
  // Only -1, 0 and 1 are inlined, as v + 1. The remaining values take the narrowest signed width:
  // 0x4D for 8 bits, 0x4E for 16, 0x4F for 32. The value part keeps just the bits of that width,
  // so -129 is 0xFF7F and not 0xFFFFFF7F, and reading it back has to extend the sign.
  struct Int32Case {
    int32_t v;
    uint8_t type;
    uint64_t value;
  } ints[] = {{-1, 0x40, 0},
              {0, 0x41, 0},
              {1, 0x42, 0},
              {2, 0x4D, 0x02},
              {-2, 0x4D, 0xFE},
              {127, 0x4D, 0x7F},
              {-128, 0x4D, 0x80},
              {128, 0x4E, 0x0080},
              {-129, 0x4E, 0xFF7F},
              {32767, 0x4E, 0x7FFF},
              {32768, 0x4F, 32768},
              {-32769, 0x4F, 0xFFFF7FFFu},
              {std::numeric_limits<int32_t>::min(), 0x4F, 2147483648u},
              {std::numeric_limits<int32_t>::max(), 0x4F, 2147483647u}};
  for (const auto& c : ints) {
    BufferElement e(c.v);
    EXPECT_EQ(Pack(e).type, c.type) << c.v;
    EXPECT_EQ(Pack(e).value, c.value) << c.v;
    // 7 is not among the cases, so an accessor that left the output untouched would fail the
    // comparison below.
    int32_t back = 7;
    EXPECT_TRUE(e.AsInt32(back));
    EXPECT_EQ(back, c.v);
  }
}

TEST(MemoryBufferTests, WideValuesAndFloats) {
  // -1 fills all 64 value bits and gets no short form, unlike the Int32 -1 that fits in the type
  // byte.
  BufferElement l(int64_t(-1));
  EXPECT_EQ(l.TypeData(), 0x50);
  EXPECT_EQ(l.IntValue(), std::numeric_limits<uint64_t>::max());
  int64_t lv = 0;
  EXPECT_TRUE(l.AsInt64(lv));
  EXPECT_EQ(lv, -1);
  BufferElement f(1.5f);
  EXPECT_EQ(f.TypeData(), 0x60);
  // The value part is the IEEE bit pattern and not a converted number: 1.5f has a biased exponent
  // of 127 and the top mantissa bit set, which is 0x3FC00000.
  EXPECT_EQ(f.IntValue(), 0x3FC00000u);
  float fv = 0;
  EXPECT_TRUE(f.AsSingle(fv));
  EXPECT_EQ(fv, 1.5f);
  BufferElement d(-2.25);
  EXPECT_EQ(d.TypeData(), 0x70);
  double dv = 0;
  EXPECT_TRUE(d.AsDouble(dv));
  EXPECT_EQ(dv, -2.25);
  // A boolean lives wholly in the type byte, with the lowest bit as its value.
  BufferElement t(true), n(false);
  EXPECT_EQ(t.TypeData(), 0x11);
  EXPECT_EQ(n.TypeData(), 0x10);
  bool b = false;
  EXPECT_TRUE(t.AsBoolean(b));
  EXPECT_TRUE(b);
  // 0x12 has the high bits of a boolean but is neither 0x10 nor 0x11. The read reports failure
  // while b still holds true, so a caller must go by the return value and not by the output.
  BufferElement odd(uint8_t(0x12), 0);
  EXPECT_FALSE(odd.AsBoolean(b));
  EXPECT_TRUE(b);
}

TEST(MemoryBufferTests, ArraysBySizeClass) {
  // For a 20-byte array, a valid segment is coded as 0x91 plus its length up to 13 (0x9E), and
  // 0x9F covers longer ones. An empty segment is valid even at offset 20, the very end. 0x90
  // stands for an invalid one: a negative offset, an end past the array (15 + 6 = 21) or a default
  // segment.
  std::vector<uint8_t> a(20, 1);
  struct Case {
    ByteArraySegment s;
    uint8_t type;
  } cases[] = {{ByteArraySegment(&a, 0, 13), 0x9E}, {ByteArraySegment(&a, 0, 14), 0x9F},
               {ByteArraySegment(&a, 5, 0), 0x91},  {ByteArraySegment(&a, 20, 0), 0x91},
               {ByteArraySegment(&a, -1, 2), 0x90}, {ByteArraySegment(&a, 15, 6), 0x90},
               {ByteArraySegment(), 0x90}};
  for (const auto& c : cases) {
    BufferElement e(c.s);
    EXPECT_EQ(e.TypeData(), c.type);
    // Starts as a real segment, so the invalid cases show that AsArray resets it and not merely
    // leaves it alone.
    ByteArraySegment back(&a, 3, 3);
    EXPECT_TRUE(e.AsArray(back));
    // Reading an invalid segment still succeeds; the caller recognises it by the null array.
    if (c.type == 0x90) {
      EXPECT_EQ(back.Array(), nullptr);
      EXPECT_EQ(back.Offset(), 0);
      EXPECT_EQ(back.Count(), 0);
      EXPECT_EQ(e.IntValue(), 0u);
    } else {
      EXPECT_EQ(back.Array(), &a);
      EXPECT_EQ(back.Offset(), c.s.Offset());
      EXPECT_EQ(back.Count(), c.s.Count());
      EXPECT_EQ(e.ArrayOffset(), static_cast<uint32_t>(c.s.Offset()));
      EXPECT_EQ(e.ArraySize(), static_cast<uint32_t>(c.s.Count()));
    }
  }
}

TEST(MemoryBufferTests, CountedArraysAreTakenOverAndHandedOn) {
  std::vector<uint8_t> bytes(30, 9);
  auto* w = CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(bytes));
  // The element takes over the one reference that CopyOf returned, so w must not be released
  // separately while e holds it.
  BufferElement e(static_cast<IMultiRefByteArray*>(w));
  EXPECT_EQ(e.TypeData(), 0xAF);
  EXPECT_EQ(e.IntValue(), 30u);
  EXPECT_EQ(w->RefCount(), 1);  // no reference added
  IMultiRefByteArray* out = nullptr;
  // Reading the array hands the reference on to out. The later Clear therefore leaves the count at
  // 1, and the caller has to release out.
  EXPECT_TRUE(e.AsAbstractArray(out));
  EXPECT_EQ(out, w);
  e.Clear();  // the element holds nothing any more
  EXPECT_EQ(w->RefCount(), 1);
  out->Release();

  auto* small = CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(&bytes, 0, 13));
  EXPECT_EQ(BufferElement(static_cast<IMultiRefByteArray*>(small)).TypeData(), 0xAE);
  small->Release();
  BufferElement none(static_cast<IMultiRefByteArray*>(nullptr));
  EXPECT_EQ(none.TypeData(), 0xA0);
  // A null array is read back as the shared void instance, so out is not null after a successful
  // read.
  EXPECT_TRUE(none.AsAbstractArray(out));
  EXPECT_EQ(out, VoidByteArray::Instance());
  auto* invalid = CollectableByteArraySegmentWrapper::CopyOf(nullptr);
  EXPECT_EQ(BufferElement(static_cast<IMultiRefByteArray*>(invalid)).TypeData(), 0xA0);
  invalid->Release();  // an invalid array stays the caller's
}

TEST(MemoryBufferTests, WrongKindAccessorClearsAndReleases) {
  BufferElement i(int32_t(5));
  int64_t l = 3;
  // There is no widening from Int32 to Int64: the accessor wants the exact kind, and on a mismatch
  // it also zeroes the output.
  EXPECT_FALSE(i.AsInt64(l));
  EXPECT_EQ(l, 0);

  IMemoryBufferHolder* nested = NewHolder();
  // With two references, the failed AsByte below can be seen to drop exactly one: the holder
  // survives it and dies on the test's own Release.
  nested->Acquire();  // keep one to watch
  BufferElement b(nested);
  uint8_t v = 1;
  EXPECT_FALSE(b.AsByte(v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(nested->IsAlive());
  nested->Release();
  EXPECT_FALSE(nested->IsAlive());

  // A null holder becomes an Unknown element with type byte 0, whereas a null counted array keeps
  // its own kind, 0xA0.
  BufferElement unknown(static_cast<IMemoryBufferHolder*>(nullptr));
  EXPECT_EQ(unknown.TypeData(), 0x00);
  EXPECT_EQ(unknown.Type(), BufferElementType::Unknown);
}

TEST(MemoryBufferTests, PushPositionsAndPops) {
  MemoryBuffer buffer;
  // The second argument chooses the end: true puts the element in front, false appends it. A, then
  // B in front, then C behind gives B, A, C, popped as 2, 1, 3.
  buffer.PushInt32(1, false);   // A
  buffer.PushInt32(2, true);    // B
  buffer.PushInt32(3, false);   // C
  EXPECT_EQ(buffer.Count(), 3);
  int32_t order[3] = {};
  for (int32_t& v : order) EXPECT_TRUE(buffer.PopFirst().AsInt32(v));
  EXPECT_EQ(order[0], 2);
  EXPECT_EQ(order[1], 1);
  EXPECT_EQ(order[2], 3);
  // Popping an empty buffer is allowed; it returns an Unknown element and leaves the count at 0.
  EXPECT_EQ(buffer.PopFirst().Type(), BufferElementType::Unknown);
  EXPECT_EQ(buffer.Count(), 0);

  // Many headers in front of a payload.
  for (int i = 0; i < 40; ++i) buffer.PushInt32(i, true);
  // Each front push goes ahead of the earlier ones, so the values come out in reverse, 39 first.
  for (int i = 39; i >= 0; --i) {
    int32_t v = -1;
    EXPECT_TRUE(buffer.PopFirst().AsInt32(v));
    EXPECT_EQ(v, i);
  }
}

TEST(MemoryBufferTests, IdsAreIncreasing) {
  MemoryBuffer a, b;
  EXPECT_TRUE(a.BufferId().IsValid());
  // Holds only while nothing else in the process creates a buffer between a and b.
  EXPECT_EQ(b.BufferId().mId, a.BufferId().mId + 1);
}

TEST(MemoryBufferTests, TextForm) {
  MemoryBuffer buffer;
  buffer.PushInt32(5, false);
  buffer.PushBoolean(true, false);
  // The 2 is the element count. The 3 matches the encoded length: a type byte and one value byte
  // for 5, plus a lone type byte for the boolean.
  EXPECT_EQ(buffer.ToString(), "Buffer#" + buffer.BufferId().ToString() + "[2/3]{Int32: 5; Bool}");

  std::vector<uint8_t> bytes = {1, 2, 3};
  MemoryBuffer all;
  all.PushByte(200, false);
  all.PushByte(3, false);
  all.PushUInt16(300, false);
  all.PushInt64(-1, false);
  all.PushSingle(1.5f, false);
  all.PushDouble(0.25, false);
  all.PushArray(ByteArraySegment(bytes), false);
  all.PushAbstractArray(CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(bytes)), false);
  IMemoryBufferHolder* nested = NewHolder();
  nested->ShowBufferUnsafe()->PushInt32(-7, false);
  all.PushBuffer(nested, false);
  all.Push(BufferElement(), false);
  const std::string text = all.ToString();
  // An Int64 prints as its unsigned bits, so -1 shows as 18446744073709551615, while the nested
  // Int32 keeps its sign. The text is matched in two pieces because the id of the nested buffer
  // between them is not fixed.
  EXPECT_NE(text.find("{Byte: 200; Byte: 3; UInt16: 300; Int64: 18446744073709551615; Single: 1.5; Double: 0.25; "
                      "Array: [3]{1, 2, 3}; AbstractArray: RefCount:1; Buffer: Buffer#"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[1/2]{Int32: -7}; Unknown}"), std::string::npos) << text;
  all.Clear();
  EXPECT_FALSE(nested->IsAlive());
}

TEST(MemoryBufferTests, ValidateAndClear) {
  MemoryBuffer buffer;
  buffer.PushInt32(1, false);
  EXPECT_TRUE(buffer.Validate());
  IMemoryBufferHolder* nested = NewHolder();
  // Validation looks inside nested buffers: the outer elements are fine by themselves, and this
  // inner one alone makes the whole buffer invalid.
  nested->ShowBufferUnsafe()->PushBuffer(nullptr, false);  // an Unknown element inside
  buffer.PushBuffer(nested, false);
  EXPECT_FALSE(buffer.Validate());
  // Validate only inspects; the nested buffer keeps its element and its reference.
  EXPECT_EQ(nested->ShowBufferUnsafe()->Count(), 1);
  EXPECT_TRUE(nested->IsAlive());

  std::vector<uint8_t> bytes = {1, 2};
  auto* w = CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(bytes));
  // A second reference for the test, so that the count can still be read after Clear has given up
  // the buffer's own.
  w->AddRef();
  buffer.PushAbstractArray(w, true);
  buffer.Clear();
  EXPECT_EQ(buffer.Count(), 0);
  EXPECT_FALSE(nested->IsAlive());
  EXPECT_EQ(w->RefCount(), 1);  // released exactly once
  w->Release();
  EXPECT_TRUE(buffer.Validate());
  buffer.PushBuffer(nullptr, false);
  EXPECT_FALSE(buffer.Validate());
}

TEST(MemoryBufferTests, DestroyingABufferReleasesWhatItHolds) {
  IMemoryBufferHolder* nested = NewHolder();
  nested->Acquire();
  {
    MemoryBuffer buffer;
    buffer.PushBuffer(nested, false);
  }
  // Two references went in and the buffer's destructor gave up one, leaving the test's own.
  EXPECT_EQ(dynamic_cast<Shared::Buffer::MemoryBufferAsHolder*>(nested)->RefCount(), 1);
  nested->Release();
}

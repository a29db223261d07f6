#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"

using Shared::ByteArraySegment;
using Shared::CollectableByteArraySegmentWrapper;
using Shared::EmptyByteArray;
using Shared::IMultiRefByteArray;
using Shared::IMultiRefLowLevelByteArray;
using Shared::Buffer::BufferElement;
using Shared::Buffer::BufferElementType;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::Ext_IMemoryBuffer;
using Shared::Buffer::IMemoryBuffer;
using Shared::Buffer::IMemoryBufferHolder;
using Shared::Buffer::MemoryBuffer;
using Shared::Buffer::MemoryBufferPoolExt;

namespace {

using Bytes = std::vector<uint8_t>;

IMemoryBufferHolder* NewHolder() { return MemoryBufferPoolExt::Allocate(ConcurrentUsageMemoryBufferPool::Instance()); }

Bytes Encode(const IMemoryBuffer& buffer) {
  std::optional<Bytes> bytes = Ext_IMemoryBuffer::ToArray(buffer);
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(Bytes());
}

// Decoding from the caller's plain bytes.
bool Decode(Bytes& bytes, MemoryBuffer& out) { return out.ReadFrom(ByteArraySegment(bytes)); }

Bytes Seq(int from, int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(from + i));
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One element of every kind and every size class the writer produces.
void FillEveryKind(MemoryBuffer& buffer, Bytes& plain, Bytes& counted14) {
  buffer.PushBoolean(false, false);
  buffer.PushBoolean(true, false);
  for (uint8_t v : {uint8_t(0), uint8_t(14), uint8_t(15), uint8_t(255)}) buffer.PushByte(v, false);
  for (uint16_t v : {uint16_t(0), uint16_t(13), uint16_t(14), uint16_t(255), uint16_t(256), uint16_t(65535)})
    buffer.PushUInt16(v, false);
  for (int32_t v : {-1, 0, 1, 2, -128, 127, 128, -32768, 32767, 32768, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max()})
    buffer.PushInt32(v, false);
  buffer.PushInt64(std::numeric_limits<int64_t>::min(), false);
  buffer.PushInt64(0x0102030405060708, false);
  buffer.PushSingle(-0.0f, false);
  buffer.PushSingle(3.25f, false);
  buffer.PushDouble(std::numeric_limits<double>::infinity(), false);
  buffer.PushDouble(1e-300, false);
  buffer.PushArray(ByteArraySegment(), false);
  buffer.PushArray(ByteArraySegment(&plain, 0, 0), false);
  buffer.PushArray(ByteArraySegment(&plain, 2, 13), false);
  buffer.PushArray(ByteArraySegment(&plain, 1, 14), false);
  buffer.PushArray(ByteArraySegment(&plain, 0, static_cast<int32_t>(plain.size())), false);
  buffer.PushAbstractArray(nullptr, false);
  buffer.PushAbstractArray(CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(&plain, 0, 0)), false);
  buffer.PushAbstractArray(CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(&plain, 3, 5)), false);
  buffer.PushAbstractArray(CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(counted14)), false);
  IMemoryBufferHolder* empty = NewHolder();
  buffer.PushBuffer(empty, false);
  IMemoryBufferHolder* nested = NewHolder();
  nested->ShowBufferUnsafe()->PushUInt16(300, false);
  IMemoryBufferHolder* inner = NewHolder();
  inner->ShowBufferUnsafe()->PushArray(ByteArraySegment(&plain, 0, 20), false);
  nested->ShowBufferUnsafe()->PushBuffer(inner, false);
  buffer.PushBuffer(nested, true);
}

Bytes ContentOf(BufferElement element) {
  ByteArraySegment segment;
  IMultiRefByteArray* array = nullptr;
  if (element.Type() == BufferElementType::Array) {
    element.AsArray(segment);
    return segment.Clone().value_or(Bytes{0xEE});
  }
  element.AsAbstractArray(array);
  Bytes out(static_cast<size_t>(array->IsValid() ? array->Count() : 0));
  if (array->IsValid()) array->CopyTo(out, 0, 0, array->Count());
  array->Release();
  return out;
}

// Same kinds, parameters and values, nested buffers and array contents
// included.
void ExpectSameElements(const MemoryBuffer& a, const MemoryBuffer& b) {
  ASSERT_EQ(a.Count(), b.Count());
  for (int32_t i = 0; i < a.Count(); ++i) {
    const BufferElement& x = a.At(i);
    const BufferElement& y = b.At(i);
    ASSERT_EQ(x.TypeData(), y.TypeData()) << i;
    switch (x.Type()) {
      case BufferElementType::Buffer: {
        const MemoryBuffer* nx = MemoryBuffer::TryCast(x.ObjectHolder()->ShowBufferUnsafe());
        const MemoryBuffer* ny = MemoryBuffer::TryCast(y.ObjectHolder()->ShowBufferUnsafe());
        ExpectSameElements(*nx, *ny);
        break;
      }
      case BufferElementType::Array:
      case BufferElementType::AbstractArray:
        if (x.InternalParam() != 0) {
          if (x.Type() == BufferElementType::AbstractArray) {
            x.ObjectMultiRefArray()->AddRef();
            y.ObjectMultiRefArray()->AddRef();
          }
          EXPECT_EQ(ContentOf(x), ContentOf(y)) << i;
        }
        break;
      default:
        EXPECT_EQ(x.IntValue(), y.IntValue()) << i;
    }
  }
}

}  // namespace

TEST(ElementByteEncodingTests, WorkedExampleOne) {
  Bytes abc = {0xAA, 0xBB, 0xCC};
  MemoryBuffer buffer;
  buffer.PushInt32(1000, false);
  buffer.PushArray(ByteArraySegment(abc), false);
  EXPECT_EQ(buffer.Size(), 7);
  Bytes encoded = Encode(buffer);
  EXPECT_EQ(encoded, (Bytes{0x4E, 0xE8, 0x03, 0x94, 0xAA, 0xBB, 0xCC}));

  MemoryBuffer decoded;
  ASSERT_TRUE(Decode(encoded, decoded));
  ASSERT_EQ(decoded.Count(), 2);
  int32_t v = 0;
  EXPECT_TRUE(decoded.PopFirst().AsInt32(v));
  EXPECT_EQ(v, 1000);
  ByteArraySegment array;
  EXPECT_TRUE(decoded.PopFirst().AsArray(array));
  EXPECT_EQ(array.Array(), &encoded);
  EXPECT_EQ(array.Offset(), 4);
  EXPECT_EQ(array.Count(), 3);
}

TEST(ElementByteEncodingTests, WorkedExampleTwo) {
  Bytes twenty = Seq(0, 20);
  MemoryBuffer buffer;
  buffer.PushBoolean(true, false);
  buffer.PushByte(200, false);
  buffer.PushInt32(-1, false);
  IMemoryBufferHolder* nested = NewHolder();
  nested->ShowBufferUnsafe()->PushUInt16(300, false);
  buffer.PushBuffer(nested, false);
  buffer.PushArray(ByteArraySegment(twenty), false);
  const Bytes expected =
      Cat({{0x11, 0x20, 0xC8, 0x40, 0x80, 0x03, 0x00, 0x00, 0x3F, 0x2C, 0x01, 0x9F, 0x14, 0x00, 0x00}, twenty});
  ASSERT_EQ(expected.size(), 35u);
  EXPECT_EQ(buffer.Size(), 35);
  Bytes encoded = Encode(buffer);
  EXPECT_EQ(encoded, expected);

  MemoryBuffer decoded;
  ASSERT_TRUE(Decode(encoded, decoded));
  ExpectSameElements(buffer, decoded);
  BufferElement n = decoded.At(3);
  const MemoryBuffer* inner = MemoryBuffer::TryCast(n.ObjectHolder()->ShowBufferUnsafe());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->At(0).TypeData(), 0x3F);
}

TEST(ElementByteEncodingTests, SingleElementForms) {
  struct Case {
    std::function<void(MemoryBuffer&)> push;
    Bytes bytes;
  } cases[] = {
      {[](MemoryBuffer& b) { b.PushInt32(-200, false); }, {0x4E, 0x38, 0xFF}},
      {[](MemoryBuffer& b) { b.PushInt32(100000, false); }, {0x4F, 0xA0, 0x86, 0x01, 0x00}},
      {[](MemoryBuffer& b) { b.PushSingle(1.5f, false); }, {0x60, 0x00, 0x00, 0xC0, 0x3F}},
      {[](MemoryBuffer& b) { b.PushDouble(1.0, false); }, {0x70, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {[](MemoryBuffer& b) { b.PushInt64(-2, false); }, {0x50, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {[](MemoryBuffer& b) { b.PushUInt16(14, false); }, {0x3E, 0x0E}},
      {[](MemoryBuffer& b) { b.PushUInt16(0x1234, false); }, {0x3F, 0x34, 0x12}},
      {[](MemoryBuffer& b) { b.PushByte(15, false); }, {0x20, 0x0F}},
      {[](MemoryBuffer& b) { b.PushByte(0, false); }, {0x21}},
      {[](MemoryBuffer& b) { b.PushInt32(-32768, false); }, {0x4E, 0x00, 0x80}},
      {[](MemoryBuffer& b) { b.PushAbstractArray(nullptr, false); }, {0xA0}},
      {[](MemoryBuffer& b) { b.PushArray(ByteArraySegment(), false); }, {0x90}},
      {[](MemoryBuffer& b) { b.PushBuffer(nullptr, false); }, {0x00}},
      {[](MemoryBuffer& b) { b.PushBuffer(NewHolder(), false); }, {0x80, 0x00, 0x00, 0x00}},
  };
  for (auto& c : cases) {
    MemoryBuffer buffer;
    c.push(buffer);
    EXPECT_EQ(buffer.Size(), static_cast<int32_t>(c.bytes.size()));
    EXPECT_EQ(Encode(buffer), c.bytes);
  }
  EXPECT_EQ(BufferElement::MaxSize(BufferElementType::Int32), 5);
  EXPECT_EQ(BufferElement::MaxSize(static_cast<BufferElementType>(11)), 0);
  const int32_t maxSizes[] = {1, 1, 2, 3, 5, 9, 5, 9, 4, 4, 4};
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(BufferElement::MaxSize(static_cast<BufferElementType>(k)), maxSizes[k]);
  EXPECT_EQ(BufferElement(uint8_t(0xB0), 0).Size(), 0);
}

TEST(ElementByteEncodingTests, EveryKindAndSizeClassRoundTrips) {
  Bytes plain = Seq(100, 40);
  Bytes counted14 = Seq(1, 14);
  MemoryBuffer buffer;
  FillEveryKind(buffer, plain, counted14);
  Bytes encoded = Encode(buffer);
  EXPECT_EQ(buffer.Size(), static_cast<int32_t>(encoded.size()));

  MemoryBuffer fromPlain;
  ASSERT_TRUE(Decode(encoded, fromPlain));
  ExpectSameElements(buffer, fromPlain);
  EXPECT_EQ(Encode(fromPlain), encoded);
  EXPECT_EQ(fromPlain.Source(), nullptr);

  auto* pooled = CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(encoded));
  MemoryBuffer fromPooled;
  ASSERT_TRUE(fromPooled.ReadFrom(static_cast<IMultiRefLowLevelByteArray*>(pooled)));
  EXPECT_EQ(fromPooled.Source(), pooled);
  ExpectSameElements(buffer, fromPooled);
  EXPECT_EQ(Encode(fromPooled), encoded);
  fromPooled.Clear();
  EXPECT_EQ(pooled->RefCount(), 1);
  pooled->Release();
}

TEST(ElementByteEncodingTests, TheReaderAcceptsEveryParameter) {
  struct Case {
    Bytes bytes;
    uint8_t type;
    int64_t value;
  } cases[] = {
      {{0x41}, 0x41, 0},         {{0x4D, 0xFF}, 0x4D, -1},   {{0x3E, 0x05}, 0x3E, 5},      {{0x2F}, 0x2F, 14},
      {{0x43}, 0x43, 2},         {{0x4C}, 0x4C, 11},         {{0x3F, 0x01, 0x00}, 0x3F, 1}, {{0x20, 0x03}, 0x20, 3},
      {{0x15}, 0x15, 1},         {{0x5A, 1, 0, 0, 0, 0, 0, 0, 0}, 0x5A, 1},
  };
  for (auto& c : cases) {
    MemoryBuffer buffer;
    ASSERT_TRUE(Decode(c.bytes, buffer)) << int(c.type);
    ASSERT_EQ(buffer.Count(), 1);
    BufferElement e = buffer.PopFirst();
    EXPECT_EQ(e.TypeData(), c.type);
    int64_t v = -99;
    switch (e.Type()) {
      case BufferElementType::Int32: {
        int32_t x;
        EXPECT_TRUE(e.AsInt32(x));
        v = x;
        break;
      }
      case BufferElementType::UInt16: {
        uint16_t x;
        EXPECT_TRUE(e.AsUInt16(x));
        v = x;
        break;
      }
      case BufferElementType::Byte: {
        uint8_t x;
        EXPECT_TRUE(e.AsByte(x));
        v = x;
        break;
      }
      case BufferElementType::Bool: {
        bool x;
        e.AsBoolean(x);
        v = x;
        break;
      }
      default:
        EXPECT_TRUE(e.AsInt64(v));
    }
    EXPECT_EQ(v, c.value) << int(c.type);
  }
}

TEST(ElementByteEncodingTests, ArrayAndBufferEdgeForms) {
  Bytes zeroCount = {0x9F, 0x00, 0x00, 0x00};
  MemoryBuffer a;
  ASSERT_TRUE(Decode(zeroCount, a));
  ASSERT_EQ(a.Count(), 1);
  ByteArraySegment s;
  EXPECT_TRUE(a.At(0).TypeData() == 0x9F);
  BufferElement e = a.PopFirst();
  EXPECT_TRUE(e.AsArray(s));
  EXPECT_TRUE(s.IsValid());
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Offset(), 4);

  Bytes noArray = {0x90, 0xA0};
  MemoryBuffer b;
  ASSERT_TRUE(Decode(noArray, b));
  EXPECT_TRUE(b.PopFirst().AsArray(s));
  EXPECT_EQ(s.Array(), nullptr);
  IMultiRefByteArray* counted = nullptr;
  EXPECT_TRUE(b.PopFirst().AsAbstractArray(counted));
  EXPECT_EQ(counted, Shared::VoidByteArray::Instance());

  Bytes emptyCounted = {0xA1, 0xAF, 0x00, 0x00, 0x00, 0xA3, 0x07, 0x08};
  MemoryBuffer c;
  ASSERT_TRUE(Decode(emptyCounted, c));
  EXPECT_TRUE(c.PopFirst().AsAbstractArray(counted));
  EXPECT_EQ(counted, EmptyByteArray::Instance());
  EXPECT_TRUE(c.PopFirst().AsAbstractArray(counted));
  EXPECT_EQ(counted, EmptyByteArray::Instance());
  EXPECT_TRUE(c.PopFirst().AsAbstractArray(counted));
  EXPECT_EQ(counted->Count(), 2);
  Bytes two(2);
  EXPECT_TRUE(counted->CopyTo(two, 0, 0, 2));
  EXPECT_EQ(two, (Bytes{7, 8}));
  counted->Release();

  Bytes emptyNested = {0x80, 0x00, 0x00, 0x00};
  MemoryBuffer d;
  ASSERT_TRUE(Decode(emptyNested, d));
  IMemoryBufferHolder* holder = nullptr;
  EXPECT_TRUE(d.PopFirst().AsBuffer(holder));
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->ShowBufferUnsafe()->Count(), 0);
  holder->Release();

  Bytes empty;
  MemoryBuffer f;
  f.PushInt32(3, false);
  EXPECT_TRUE(Decode(empty, f));
  EXPECT_EQ(f.Count(), 0);
}

TEST(ElementByteEncodingTests, BadInputFailsAndLeavesTheBufferEmpty) {
  const Bytes bad[] = {
      {0x4D},                                  // payload missing
      {0x41, 0x4F, 0x01, 0x02},                // truncated 32-bit value
      {0x50, 1, 2, 3},                         // truncated 64-bit value
      {0xB0},                                  // not an element
      {0x41, 0xFF},                            // not an element after a good one
      {0x00},                                  // Unknown
      {0x0F},                                  // Unknown with a parameter
      {0x9F, 0x05, 0x00, 0x00, 1, 2},          // count beyond the range
      {0x9F, 0x05, 0x00},                      // count itself truncated
      {0x95, 1, 2},                            // short array cut
      {0x80, 0x02, 0x00, 0x00, 0x41},          // nested length beyond the range
      {0x80, 0x01, 0x00, 0x00, 0x4D},          // nested bytes that do not decode
      {0x80, 0x02, 0x00, 0x00, 0x4D, 0x01, 0x41},  // nested ok, but ...
  };
  for (size_t i = 0; i + 1 < std::size(bad); ++i) {
    Bytes bytes = bad[i];
    MemoryBuffer buffer;
    buffer.PushInt32(9, false);
    EXPECT_FALSE(Decode(bytes, buffer)) << i;
    EXPECT_EQ(buffer.Count(), 0) << i;
    IMemoryBufferHolder* holder = reinterpret_cast<IMemoryBufferHolder*>(1);
    EXPECT_FALSE(MemoryBufferPoolExt::AllocateAndDeserialize(ConcurrentUsageMemoryBufferPool::Instance(),
                                                             ByteArraySegment(bytes), holder));
    EXPECT_EQ(holder, nullptr);
  }
  Bytes fine = bad[std::size(bad) - 1];
  MemoryBuffer ok;
  EXPECT_TRUE(Decode(fine, ok));
  EXPECT_EQ(ok.Count(), 2);
}

TEST(ElementByteEncodingTests, ARangeEndsTheDecodingEvenInsideALargerArray) {
  Bytes big(40, 0x41);
  // Bytes 10..16: six zeros (Int32 0) then an array that wants 5 bytes.
  big[16] = 0x96;
  MemoryBuffer buffer;
  EXPECT_FALSE(buffer.ReadFrom(ByteArraySegment(&big, 10, 7)));
  EXPECT_EQ(buffer.Count(), 0);
  EXPECT_TRUE(buffer.ReadFrom(ByteArraySegment(&big, 10, 6)));
  EXPECT_EQ(buffer.Count(), 6);
  // An element that ends exactly at the end is accepted.
  EXPECT_TRUE(buffer.ReadFrom(ByteArraySegment(&big, 16, 6)));
  EXPECT_EQ(buffer.Count(), 1);
  EXPECT_FALSE(buffer.ReadFrom(ByteArraySegment(&big, 30, 20)));  // an invalid range
  EXPECT_EQ(buffer.Count(), 0);
}

TEST(ElementByteEncodingTests, DecodingFromACountedSourceSharesIt) {
  Bytes plain = Seq(0, 20);
  MemoryBuffer original;
  original.PushAbstractArray(CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(&plain, 0, 16)), false);
  original.PushArray(ByteArraySegment(&plain, 4, 3), false);
  IMemoryBufferHolder* nested = NewHolder();
  nested->ShowBufferUnsafe()->PushAbstractArray(
      CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(&plain, 10, 2)), false);
  original.PushBuffer(nested, false);
  Bytes encoded = Encode(original);

  auto* source = CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(encoded));
  MemoryBuffer decoded;
  ASSERT_TRUE(decoded.ReadFrom(static_cast<IMultiRefLowLevelByteArray*>(source)));
  // The buffer, its counted array view and the nested buffer's source each
  // hold the received bytes.
  EXPECT_GE(source->RefCount(), 4);
  source->Release();  // the receiver lets go
  EXPECT_TRUE(source->IsAlive());

  BufferElement counted = decoded.PopFirst();
  IMultiRefByteArray* view = nullptr;
  ASSERT_TRUE(counted.AsAbstractArray(view));
  EXPECT_EQ(ContentOf(BufferElement(view)), Seq(0, 16));  // releases the view

  ByteArraySegment copied;
  ASSERT_TRUE(decoded.PopFirst().AsArray(copied));
  EXPECT_EQ(copied.Clone().value(), Seq(4, 3));
  EXPECT_TRUE(source->IsAlive());
  decoded.Clear();  // the source, the nested buffer and its view go
  EXPECT_FALSE(source->IsAlive());
}

// A block that does not outlive its push is copied into the buffer and
// travels as the same plain Array element as a pushed array: 9F for 16 bytes.
TEST(ElementByteEncodingTests, CopiedBlocksAreArrayElementsTheBufferKeeps) {
  Bytes block = Seq(0x30, 16);
  MemoryBuffer buffer;
  buffer.PushArrayCopy(block.data(), 16, false);
  buffer.PushArrayCopy(block.data() + 2, 3, false);
  buffer.PushArrayCopy(nullptr, 0, true);
  block.assign(16, 0xEE);  // the caller's bytes go away
  EXPECT_EQ(buffer.At(1).TypeData(), 0x9F);
  EXPECT_EQ(Encode(buffer), Cat({{0x91, 0x9F, 0x10, 0x00, 0x00}, Seq(0x30, 16), {0x94}, Seq(0x32, 3)}));
  EXPECT_EQ(buffer.Size(), 25);

  // A snapshot has copies of its own: it outlives the original's clearing.
  IMemoryBufferHolder* holder = NewHolder();
  holder->ShowBufferUnsafe()->PushInt32(5, false);
  MemoryBuffer::TryCast(holder->ShowBufferUnsafe())->PushArrayCopy(Seq(1, 14).data(), 14, false);
  IMemoryBufferHolder* snapshot = MemoryBufferPoolExt::SnapshotOf(ConcurrentUsageMemoryBufferPool::Instance(), holder);
  ASSERT_NE(snapshot, nullptr);
  const Bytes expected = Encode(*holder->ShowBufferUnsafe());
  holder->Release();
  EXPECT_EQ(Encode(*snapshot->ShowBufferUnsafe()), expected);
  snapshot->Release();

  // A popped segment is good until the buffer is cleared, also when more
  // copies were pushed after it.
  MemoryBuffer popping;
  popping.PushArrayCopy(Seq(9, 2).data(), 2, false);
  ByteArraySegment popped;
  ASSERT_TRUE(popping.PopFirst().AsArray(popped));
  for (int i = 0; i < 100; ++i) popping.PushArrayCopy(Seq(i, 40).data(), 40, false);
  EXPECT_EQ(popped.Clone().value(), Seq(9, 2));
  popping.Clear();
  EXPECT_EQ(popping.Count(), 0);
  EXPECT_EQ(popping.Size(), 0);
}

TEST(ElementByteEncodingTests, AllocateAndDeserializeFromAnyByteArray) {
  IMemoryBufferHolder* holder = NewHolder();
  holder->ShowBufferUnsafe()->PushInt32(1000, false);
  Bytes abc = {0xAA, 0xBB, 0xCC};
  holder->ShowBufferUnsafe()->PushArray(ByteArraySegment(abc), false);

  // A holder is not low-level: its byte form is copied into pooled bytes.
  IMultiRefLowLevelByteArray* copy = Shared::Ext_IByteArray::ToLowLevelByteArray(holder);
  EXPECT_NE(static_cast<void*>(copy), static_cast<void*>(holder));
  Bytes seen(7);
  EXPECT_TRUE(copy->CopyTo(seen, 0, 0, 7));
  EXPECT_EQ(seen, (Bytes{0x4E, 0xE8, 0x03, 0x94, 0xAA, 0xBB, 0xCC}));
  copy->Release();

  IMemoryBufferHolder* decoded = nullptr;
  ASSERT_TRUE(MemoryBufferPoolExt::AllocateAndDeserialize(ConcurrentUsageMemoryBufferPool::Instance(),
                                                          static_cast<Shared::IByteArray*>(holder), decoded));
  holder->Release();
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->ShowBufferUnsafe()->Count(), 2);
  EXPECT_EQ(Encode(*decoded->ShowBufferUnsafe()), seen);
  decoded->Release();
}

TEST(ElementByteEncodingTests, HolderAsByteArrayShowsTheByteForm) {
  IMemoryBufferHolder* holder = NewHolder();
  Bytes abc = {0xAA, 0xBB, 0xCC};
  holder->ShowBufferUnsafe()->PushInt32(1000, false);
  holder->ShowBufferUnsafe()->PushArray(ByteArraySegment(abc), false);
  const Shared::IByteArray& asBytes = *holder;
  EXPECT_EQ(asBytes.Count(), 7);
  EXPECT_EQ(holder->ShowBufferUnsafe()->Count(), 2);
  EXPECT_TRUE(asBytes.IsValid());
  Bytes dst(4, 0);
  EXPECT_TRUE(asBytes.CopyTo(dst, 0, 2, 3));
  EXPECT_EQ(dst, (Bytes{0x03, 0x94, 0xAA, 0x00}));
  Bytes untouched(4, 0);
  EXPECT_FALSE(asBytes.CopyTo(untouched, 0, 5, 3));
  EXPECT_FALSE(asBytes.CopyTo(untouched, 2, 0, 3));
  EXPECT_FALSE(asBytes.CopyTo(untouched, -1, 0, 1));
  EXPECT_EQ(untouched, (Bytes(4, 0)));
  Bytes whole(7);
  EXPECT_TRUE(asBytes.CopyTo(whole, 0, 0, 7));
  EXPECT_EQ(whole, (Bytes{0x4E, 0xE8, 0x03, 0x94, 0xAA, 0xBB, 0xCC}));
  holder->Release();
}

TEST(ElementByteEncodingTests, NestingIsBoundedOnDecoding) {
  // depth 0: the innermost buffer holds Int32 0; each level wraps it once.
  auto nestedBytes = [](int depth) {
    Bytes bytes = {0x41};
    for (int i = 0; i < depth; ++i) {
      const auto n = static_cast<uint32_t>(bytes.size());
      Bytes outer = {0x80, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16)};
      outer.insert(outer.end(), bytes.begin(), bytes.end());
      bytes = std::move(outer);
    }
    return bytes;
  };
  Bytes deepest = nestedBytes(MemoryBuffer::MaxNestingDepth);
  MemoryBuffer ok;
  EXPECT_TRUE(Decode(deepest, ok));
  EXPECT_EQ(Encode(ok), deepest);
  ok.Clear();
  Bytes tooDeep = nestedBytes(MemoryBuffer::MaxNestingDepth + 1);
  MemoryBuffer refused;
  EXPECT_FALSE(Decode(tooDeep, refused));
  EXPECT_EQ(refused.Count(), 0);
  Bytes crafted = nestedBytes(5000);
  EXPECT_FALSE(Decode(crafted, refused));
  // The same with an empty buffer innermost (80 00 00 00, nothing to decode).
  auto emptyNested = [](int depth) {
    Bytes bytes = {0x80, 0x00, 0x00, 0x00};
    for (int i = 1; i < depth; ++i) {
      const auto n = static_cast<uint32_t>(bytes.size());
      Bytes outer = {0x80, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16)};
      outer.insert(outer.end(), bytes.begin(), bytes.end());
      bytes = std::move(outer);
    }
    return bytes;
  };
  Bytes emptyAtDeepest = emptyNested(MemoryBuffer::MaxNestingDepth);
  EXPECT_TRUE(Decode(emptyAtDeepest, ok));
  EXPECT_EQ(Encode(ok), emptyAtDeepest);
  ok.Clear();
  Bytes emptyTooDeep = emptyNested(MemoryBuffer::MaxNestingDepth + 1);
  EXPECT_FALSE(Decode(emptyTooDeep, refused));
  EXPECT_EQ(refused.Count(), 0);
}

namespace {
// Claims a count without holding the bytes.
class HugeArray final : public Shared::MultiRefImpl, public virtual IMultiRefByteArray {
 public:
  explicit HugeArray(int32_t count) : MultiRefImpl(false), mCount(count) {}
  int32_t Count() const override { return mCount; }
  bool IsValid() const override { return true; }
  bool CopyTo(Bytes&, int32_t, int32_t, int32_t) const override { return false; }
  int mReleased = 0;

 protected:
  void OnReleased() override { ++mReleased; }

 private:
  int32_t mCount;
};
}  // namespace

TEST(ElementByteEncodingTests, LengthsBeyondThreeBytesAreRefused) {
  Bytes big(size_t(1) << 24, 7);
  MemoryBuffer buffer;
  buffer.PushArray(ByteArraySegment(big), false);
  EXPECT_EQ(buffer.Size(), 4 + (1 << 24));  // the size is still told
  EXPECT_FALSE(Ext_IMemoryBuffer::ToArray(buffer).has_value());

  MemoryBuffer fits;
  fits.PushArray(ByteArraySegment(&big, 1, (1 << 24) - 1), false);
  std::optional<Bytes> encoded = Ext_IMemoryBuffer::ToArray(fits);
  ASSERT_TRUE(encoded.has_value());
  EXPECT_EQ((*encoded)[1], 0xFF);
  EXPECT_EQ((*encoded)[3], 0xFF);

  HugeArray huge(1 << 24);
  MemoryBuffer counted;
  counted.PushAbstractArray(&huge, false);
  EXPECT_FALSE(Ext_IMemoryBuffer::ToArray(counted).has_value());
  counted.Clear();
  EXPECT_EQ(huge.mReleased, 1);

  IMemoryBufferHolder* nested = NewHolder();
  nested->ShowBufferUnsafe()->PushArray(ByteArraySegment(&big, 0, (1 << 24) - 4), false);
  MemoryBuffer outer;
  outer.PushBuffer(nested, false);  // the nested byte form is exactly 2^24 bytes
  EXPECT_EQ(nested->ShowBufferUnsafe()->Size(), 1 << 24);
  EXPECT_FALSE(Ext_IMemoryBuffer::ToArray(outer).has_value());
}

TEST(ElementByteEncodingTests, WritingStopsAtTheFirstElementThatCannotBeWritten) {
  Bytes small = {1, 2, 3};
  MemoryBuffer buffer;
  buffer.PushInt32(7, false);
  buffer.PushArray(ByteArraySegment(small), false);
  small.resize(1);  // the array shrank under the element
  Bytes dst(10, 0xEE);
  Shared::ByteArraySink sink(dst, 0);
  EXPECT_FALSE(buffer.TryWriteTo(sink));
  EXPECT_EQ(dst[0], 0x4D);
  EXPECT_EQ(dst[1], 0x07);
  EXPECT_FALSE(Ext_IMemoryBuffer::ToArray(buffer).has_value());

  MemoryBuffer raw;
  raw.Push(BufferElement(uint8_t(0xB3), 0), false);
  EXPECT_EQ(raw.Size(), 0);
  EXPECT_FALSE(Ext_IMemoryBuffer::ToArray(raw).has_value());
  // An Unknown element is written as its one byte, which no reader takes.
  MemoryBuffer unknown;
  unknown.PushBuffer(nullptr, false);
  Bytes zero = Encode(unknown);
  EXPECT_EQ(zero, (Bytes{0x00}));
  MemoryBuffer back;
  EXPECT_FALSE(Decode(zero, back));
}

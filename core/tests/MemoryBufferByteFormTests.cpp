#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferHolders.h"
#include "core/buffer/MemoryBufferPools.h"

using Shared::ByteArraySegment;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::Ext_IMemoryBuffer;
using Shared::Buffer::IMemoryBufferHolder;
using Shared::Buffer::MemoryBuffer;
using Shared::Buffer::MemoryBufferAsHolder;

namespace {

using Bytes = std::vector<uint8_t>;

// A pooled buffer that keeps its byte form, or one already turned into
// elements (a push popped again) that takes today's element path.
MemoryBufferAsHolder* NewBuffer(bool elements) {
  MemoryBufferAsHolder* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  if (elements) {
    buffer->PushByte(1, false);
    buffer->PopFirst();
  }
  return buffer;
}

// Arrays the cases point at; they outlive every buffer.
struct Arrays {
  Bytes empty;
  Bytes one = {7};
  Bytes thirteen = Bytes(13, 0x31);
  Bytes fourteen = Bytes(14, 0x32);
  Bytes long300 = Bytes(300, 0x33);
  Bytes big = Bytes(5000, 0x34);  // past what a byte form keeps
};
Arrays& TheArrays() {
  static Arrays arrays;
  return arrays;
}

using Fill = std::function<void(MemoryBuffer&, bool elements)>;

struct Case {
  const char* Name;
  Fill Build;
};

void Scalars(MemoryBuffer& b, bool before) {
  b.PushBoolean(true, before);
  b.PushBoolean(false, before);
  for (uint8_t v : {uint8_t(0), uint8_t(14), uint8_t(15), uint8_t(255)}) b.PushByte(v, before);
  for (uint16_t v : {uint16_t(0), uint16_t(13), uint16_t(14), uint16_t(255), uint16_t(256), uint16_t(65535)}) {
    b.PushUInt16(v, before);
  }
  for (int32_t v : {-1, 0, 1, 2, -2, 127, -128, 128, 32767, -32768, 32768, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max()}) {
    b.PushInt32(v, before);
  }
  b.PushInt64(0, before);
  b.PushInt64(-5000000123LL, before);
  b.PushSingle(-0.0f, before);
  b.PushSingle(std::numeric_limits<float>::quiet_NaN(), before);
  b.PushDouble(1.0 / 3.0, before);
}

void Arrays_(MemoryBuffer& b, bool before) {
  Arrays& a = TheArrays();
  b.PushArray(ByteArraySegment(), before);  // no array
  b.PushArray(ByteArraySegment(a.empty), before);
  b.PushArray(ByteArraySegment(a.one), before);
  b.PushArray(ByteArraySegment(a.thirteen), before);
  b.PushArray(ByteArraySegment(a.fourteen), before);
  b.PushArray(ByteArraySegment(&a.long300, 10, 280), before);
  b.PushArrayCopy(a.thirteen.data(), 13, before);
  b.PushArrayCopy(a.long300.data(), 200, before);
  b.PushArrayCopy(nullptr, 0, before);
}

IMemoryBufferHolder* Nested(bool elements, const std::function<void(MemoryBuffer&)>& fill) {
  MemoryBufferAsHolder* nested = NewBuffer(elements);
  fill(*nested);
  return nested;
}

const Case CASES[] = {
    {"every scalar at the tail", [](MemoryBuffer& b, bool) { Scalars(b, false); }},
    {"every scalar in front", [](MemoryBuffer& b, bool) { Scalars(b, true); }},
    {"arrays at both ends",
     [](MemoryBuffer& b, bool) {
       Arrays_(b, false);
       Arrays_(b, true);
     }},
    {"headers in front of a payload",
     [](MemoryBuffer& b, bool) {
       b.PushInt32(1042, false);
       b.PushSingle(12.5f, false);
       b.PushArray(ByteArraySegment(TheArrays().fourteen), false);
       b.PushInt32(70001, true);
       b.PushInt32(12, true);
     }},
    {"nested buffers, empty and full, at both ends",
     [](MemoryBuffer& b, bool e) {
       b.PushBuffer(Nested(e, [](MemoryBuffer&) {}), false);
       b.PushBuffer(Nested(e, [](MemoryBuffer& n) { Scalars(n, false); }), false);
       b.PushBuffer(Nested(e, [](MemoryBuffer& n) { Arrays_(n, true); }), true);
       b.PushInt32(3, true);
     }},
    {"buffers nested three deep with arrays inside",
     [](MemoryBuffer& b, bool e) {
       b.PushBuffer(Nested(e,
                           [e](MemoryBuffer& n) {
                             n.PushArray(ByteArraySegment(TheArrays().one), false);
                             n.PushBuffer(Nested(e,
                                                 [](MemoryBuffer& m) {
                                                   Arrays_(m, false);
                                                   m.PushInt64(9, true);
                                                 }),
                                          true);
                             n.PushArray(ByteArraySegment(TheArrays().thirteen), true);
                           }),
                    false);
       b.PushArray(ByteArraySegment(TheArrays().long300), true);
     }},
    {"a shared nested buffer and a counted array",
     [](MemoryBuffer& b, bool e) {
       IMemoryBufferHolder* shared = Nested(e, [](MemoryBuffer& n) { n.PushInt32(5, false); });
       b.PushBuffer(shared->Acquire(), false);
       shared->Release();
       b.PushInt32(6, false);
       b.PushAbstractArray(Nested(e, [](MemoryBuffer& n) { n.PushByte(8, false); }), false);
       b.PushInt32(7, true);
     }},
    {"a message larger than a byte form keeps",
     [](MemoryBuffer& b, bool) {
       for (int32_t i = 0; i < 1200; ++i) b.PushInt32(i * 37, i % 3 == 0);
       b.PushArrayCopy(TheArrays().big.data(), 5000, false);
       b.PushArray(ByteArraySegment(TheArrays().big), true);
     }},
};

// Every value of a buffer popped in order, nested ones as their own bytes.
std::vector<std::string> PopAll(MemoryBuffer& buffer) {
  std::vector<std::string> out;
  while (buffer.Count() > 0) {
    Shared::Buffer::BufferElement element = buffer.PopFirst();
    // Buffer ids differ between the two buffers; the contents may not.
    std::string text;
    for (const char ch : element.ToString()) {
      if (ch >= '0' && ch <= '9' && !text.empty() && (text.back() == '#' || text.back() == '~')) {
        text.back() = '~';
      } else {
        text += ch;
      }
    }
    IMemoryBufferHolder* nested = nullptr;
    if (element.Type() == Shared::Buffer::BufferElementType::Buffer && element.AsBuffer(nested)) {
      const std::optional<Bytes> bytes = Ext_IMemoryBuffer::ToArray(*nested->ShowBufferUnsafe());
      text += bytes.has_value() ? " bytes " + std::to_string(bytes->size()) + ":" + std::string(bytes->begin(), bytes->end())
                                : " unwritable";
      nested->Release();
    } else {
      element.Clear();
    }
    out.push_back(text);
  }
  return out;
}

}  // namespace

// The byte form a buffer keeps while it is only pushed to is exactly what
// the element path writes, for every kind, nesting and size boundary; reading
// it back gives the same elements again.
TEST(MemoryBufferByteFormTests, TheByteFormIsTheElementPathsBytes) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.Name);
    MemoryBufferAsHolder* streamed = NewBuffer(false);
    MemoryBufferAsHolder* elements = NewBuffer(true);
    c.Build(*streamed, false);
    c.Build(*elements, true);
    EXPECT_FALSE(elements->Streaming());
    EXPECT_EQ(streamed->Count(), elements->Count());
    EXPECT_EQ(streamed->Size(), elements->Size());
    const std::optional<Bytes> want = Ext_IMemoryBuffer::ToArray(*elements);
    ASSERT_TRUE(want.has_value());
    EXPECT_EQ(Ext_IMemoryBuffer::ToArray(*streamed), want);

    // A clone keeps the bytes, and reading back turns the form into elements.
    MemoryBufferAsHolder* clone = NewBuffer(false);
    clone->CloneFrom(streamed);
    EXPECT_EQ(Ext_IMemoryBuffer::ToArray(*clone), want);
    EXPECT_FALSE(clone->ToString().empty());  // the text form reads it back
    EXPECT_FALSE(clone->Streaming());
    EXPECT_EQ(Ext_IMemoryBuffer::ToArray(*clone), want);
    const std::vector<std::string> values = PopAll(*elements);
    EXPECT_EQ(PopAll(*clone), values);
    EXPECT_EQ(PopAll(*streamed), values);
    clone->Release();
    streamed->Release();
    elements->Release();
  }
}

// The bytes of a small message worked out by hand: small ints in the type
// byte, then one, two and four value bytes; a one-byte array with its length
// in the type byte; a nested buffer after a three-byte length.
TEST(MemoryBufferByteFormTests, AMessageBuiltWithHeadersInFrontHasTheseBytes) {
  Bytes seven = {7};
  for (const bool elements : {false, true}) {
    SCOPED_TRACE(elements ? "elements" : "byte form");
    MemoryBufferAsHolder* buffer = NewBuffer(elements);
    MemoryBufferAsHolder* nested = NewBuffer(elements);
    nested->PushInt32(5, false);
    buffer->PushInt32(1042, false);
    buffer->PushArray(ByteArraySegment(seven), false);
    buffer->PushBuffer(nested, false);
    buffer->PushInt32(70001, true);
    buffer->PushInt32(0, true);
    EXPECT_EQ(buffer->Streaming(), !elements);
    const Bytes want = {0x41, 0x4F, 0x71, 0x11, 0x01, 0x00, 0x4E, 0x12, 0x04, 0x92,
                        0x07, 0x80, 0x02, 0x00, 0x00, 0x4D, 0x05};
    EXPECT_EQ(buffer->Size(), int32_t(want.size()));
    EXPECT_EQ(Ext_IMemoryBuffer::ToArray(*buffer), want);
    buffer->Release();
  }
}

// A pushed array stays the caller's until the buffer is written: bytes that
// changed in place go out changed, and an array that shrank under its
// element fails the write, as an element does.
TEST(MemoryBufferByteFormTests, PushedArraysAreReadWhenTheBufferIsWritten) {
  Bytes data = {1, 2, 3};
  MemoryBufferAsHolder* buffer = NewBuffer(false);
  buffer->PushArray(ByteArraySegment(data), false);
  data[1] = 9;
  EXPECT_EQ(Ext_IMemoryBuffer::ToArray(*buffer), (Bytes{0x94, 1, 9, 3}));
  data.resize(1);
  EXPECT_FALSE(Ext_IMemoryBuffer::ToArray(*buffer).has_value());
  EXPECT_TRUE(buffer->Streaming());
  buffer->Release();
}

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/buffer/ByteFormWriter.h"
#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferHolders.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/ByteArray.h"
#include "core/bytes/PooledByteSegments.h"

using Shared::ByteArraySegment;
using Shared::Buffer::BufferElement;
using Shared::Buffer::ByteFormWriter;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::Ext_IMemoryBuffer;
using Shared::Buffer::MemoryBuffer;
using Shared::Buffer::MemoryBufferAsHolder;

namespace {

using Bytes = std::vector<uint8_t>;

// One push of a message, played into a buffer and into the writer alike.
struct Op {
  enum Kind { Bool, Byte, U16, I32, I64, F32, F64, Array, NoArray, Begin, End } kind;
  int64_t i = 0;
  double d = 0;
  const Bytes* array = nullptr;
  int32_t offset = 0;
  int32_t count = 0;
};

// What a buffer holds after the same pushes at its tail, nested buffers
// filled before they are pushed.
Bytes ThroughBuffer(const std::vector<Op>& ops, bool elements) {
  std::vector<MemoryBufferAsHolder*> open{ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding()};
  if (elements) {  // one already turned into elements takes the element path
    open[0]->PushByte(1, false);
    open[0]->PopFirst();
  }
  for (const Op& op : ops) {
    MemoryBuffer& b = *open.back();
    switch (op.kind) {
      case Op::Bool: b.PushBoolean(op.i != 0, false); break;
      case Op::Byte: b.PushByte(uint8_t(op.i), false); break;
      case Op::U16: b.PushUInt16(uint16_t(op.i), false); break;
      case Op::I32: b.PushInt32(int32_t(op.i), false); break;
      case Op::I64: b.PushInt64(op.i, false); break;
      case Op::F32: b.PushSingle(float(op.d), false); break;
      case Op::F64: b.PushDouble(op.d, false); break;
      case Op::Array:
        b.PushArray(ByteArraySegment(const_cast<Bytes*>(op.array), op.offset, op.count), false);
        break;
      case Op::NoArray: b.PushArray(ByteArraySegment(), false); break;
      case Op::Begin: open.push_back(ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding()); break;
      case Op::End: {
        MemoryBufferAsHolder* nested = open.back();
        open.pop_back();
        open.back()->PushBuffer(nested, false);
        break;
      }
    }
  }
  const std::optional<Bytes> bytes = Ext_IMemoryBuffer::ToArray(*open[0]);
  open[0]->Release();
  return bytes.value_or(Bytes{0xEE});
}

template <class TWriter>
void Play(TWriter& w, const std::vector<Op>& ops) {
  std::vector<typename TWriter::Nested> open;
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::Bool: w.PushBoolean(op.i != 0); break;
      case Op::Byte: w.PushByte(uint8_t(op.i)); break;
      case Op::U16: w.PushUInt16(uint16_t(op.i)); break;
      case Op::I32: w.PushInt32(int32_t(op.i)); break;
      case Op::I64: w.PushInt64(op.i); break;
      case Op::F32: w.PushSingle(float(op.d)); break;
      case Op::F64: w.PushDouble(op.d); break;
      case Op::Array: w.PushArray(ByteArraySegment(const_cast<Bytes*>(op.array), op.offset, op.count)); break;
      case Op::NoArray: w.PushArray(ByteArraySegment()); break;
      case Op::Begin: open.push_back(w.BeginBuffer()); break;
      case Op::End:
        w.EndBuffer(open.back());
        open.pop_back();
        break;
    }
  }
}

Bytes ThroughWriter(const std::vector<Op>& ops, Bytes out = {}, size_t from = 0) {
  ByteFormWriter w(out, from);
  Play(w, ops);
  EXPECT_TRUE(w.Finish());
  return out;
}

const Bytes ONE = {7};
const Bytes kThirteen(13, 0x31);
const Bytes kFourteen(14, 0x32);
const Bytes kLong(300, 0x33);
const Bytes kBig(70000, 0x34);  // past the writer's first storage many times

std::vector<Op> Scalars() {
  std::vector<Op> ops{{Op::Bool, 1}, {Op::Bool, 0}};
  for (int64_t v : std::initializer_list<int64_t>{0, 14, 15, 255}) ops.push_back({Op::Byte, v});
  for (int64_t v : std::initializer_list<int64_t>{0, 13, 14, 255, 256, 65535}) ops.push_back({Op::U16, v});
  for (int64_t v : std::initializer_list<int64_t>{-1, 0, 1, 2, -2, 127, -128, 128, 32767, -32768, 32768, int64_t(std::numeric_limits<int32_t>::min()),
                    int64_t(std::numeric_limits<int32_t>::max())}) {
    ops.push_back({Op::I32, v});
  }
  for (int64_t v : {int64_t(0), int64_t(-5000000123LL), std::numeric_limits<int64_t>::min()}) ops.push_back({Op::I64, v});
  ops.push_back({Op::F32, 0, -0.0});
  ops.push_back({Op::F32, 0, 12.5});
  ops.push_back({Op::F64, 0, 1.0 / 3.0});
  return ops;
}

std::vector<Op> Arrays() {
  return {{Op::NoArray},
          {Op::Array, 0, 0, &ONE, 0, 0},
          {Op::Array, 0, 0, &ONE, 0, 1},
          {Op::Array, 0, 0, &kThirteen, 0, 13},
          {Op::Array, 0, 0, &kFourteen, 0, 14},
          {Op::Array, 0, 0, &kLong, 10, 280}};
}

std::vector<Op> Join(std::initializer_list<std::vector<Op>> parts) {
  std::vector<Op> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Case {
  const char* name;
  std::vector<Op> ops;
};

std::vector<Case> Cases() {
  return {
      {"nothing", {}},
      {"every scalar size boundary", Scalars()},
      {"arrays of every length form", Arrays()},
      {"nested buffers, empty and full", Join({{{Op::Begin}, {Op::End}, {Op::Begin}}, Scalars(), {{Op::End}}, Arrays()})},
      {"buffers nested three deep with arrays inside",
       Join({{{Op::I32, 3}, {Op::Begin}, {Op::Array, 0, 0, &ONE, 0, 1}, {Op::Begin}},
             Arrays(),
             {{Op::I64, 9}, {Op::End}, {Op::Array, 0, 0, &kThirteen, 0, 13}, {Op::End}, {Op::I32, 4}}})},
      {"a large nested array", {{Op::Begin}, {Op::Array, 0, 0, &kBig, 0, 70000}, {Op::End}, {Op::Bool, 1}}},
  };
}

}  // namespace

// The writer's bytes are those of a buffer given the same pushes, on its
// byte form and its element path alike, and they read back as the buffer's.
TEST(ByteFormWriterTests, WritesTheBytesABufferWritesForTheSamePushes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Bytes want = ThroughBuffer(c.ops, false);
    EXPECT_EQ(ThroughBuffer(c.ops, true), want);
    const Bytes written = ThroughWriter(c.ops);
    EXPECT_EQ(written, want);

    MemoryBufferAsHolder* back = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    ASSERT_TRUE(back->ReadFrom(ByteArraySegment(const_cast<Bytes*>(&written), 0, int32_t(written.size()))));
    EXPECT_EQ(Ext_IMemoryBuffer::ToArray(*back), want);
    back->Release();
  }
}

// The small message worked out by hand (MemoryBufferByteFormTests): small
// ints in the type byte, then one, two and four value bytes; a one-byte
// array; a nested buffer after its three-byte length. The request id is a
// header slot reserved first and filled last.
TEST(ByteFormWriterTests, AMessageWithAHeaderFilledLastHasTheseBytes) {
  Bytes out = {0xAA, 0xBB, 0xCC};  // bytes before the message stay
  ByteFormWriter w(out, 2);
  w.PushInt32(0);
  const ByteFormWriter::Slot request = w.ReserveInt32(ByteFormWriter::EncodedInt32Size(70001));
  w.PushInt32(1042);
  w.PushArray(ONE.data(), 1);
  const ByteFormWriter::Nested nested = w.BeginBuffer();
  w.PushInt32(5);
  w.EndBuffer(nested);
  EXPECT_TRUE(w.FillInt32(request, 70001));
  ASSERT_TRUE(w.Finish());
  const Bytes want = {0xAA, 0xBB, 0x41, 0x4F, 0x71, 0x11, 0x01, 0x00, 0x4E, 0x12, 0x04,
                      0x92, 0x07, 0x80, 0x02, 0x00, 0x00, 0x4D, 0x05};
  EXPECT_EQ(out, want);
}

// A value whose encoding is not of its slot's size is refused, and the
// message reports it instead of going out with shifted bytes.
TEST(ByteFormWriterTests, AHeaderOfAnotherSizeThanItsSlotFailsTheMessage) {
  Bytes out;
  ByteFormWriter w(out);
  const ByteFormWriter::Slot slot = w.ReserveInt32(ByteFormWriter::EncodedInt32Size(1));
  w.PushInt32(9);
  EXPECT_FALSE(w.FillInt32(slot, 70001));
  EXPECT_FALSE(w.Finish());
}

// A pooled buffer written directly holds what the same pushes give it: its
// bytes, its element count, headers pushed in front afterwards, and the
// elements it pops, on its byte form and its element path alike.
TEST(ByteFormWriterTests, ABufferWrittenDirectlyHoldsWhatThePushesGiveIt) {
  for (const Case& c : Cases()) {
    for (const bool elements : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (elements ? ", element path" : ", byte form"));
      const std::vector<Op> withHeaders = Join({{{Op::Byte, 3}, {Op::I32, 70001}}, c.ops});
      // The reference: the pushes' bytes read back.
      Bytes reference = ThroughBuffer(c.ops, false);
      MemoryBufferAsHolder* pushed = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
      ASSERT_TRUE(pushed->ReadFrom(ByteArraySegment(&reference, 0, int32_t(reference.size()))));
      MemoryBufferAsHolder* direct = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
      if (elements) {
        direct->PushByte(1, false);
        direct->PopFirst();
      }
      ASSERT_TRUE(direct->AppendDirect([&](auto& w) { Play(w, c.ops); }));
      EXPECT_EQ(direct->Streaming(), !elements);
      EXPECT_EQ(direct->Count(), pushed->Count());
      direct->PushInt32(70001, true);
      direct->PushByte(3, true);
      EXPECT_EQ(Ext_IMemoryBuffer::ToArray(*direct), ThroughBuffer(withHeaders, false));

      uint8_t header = 0;
      int32_t request = 0;
      EXPECT_TRUE(direct->PopFirst().AsByte(header));
      EXPECT_TRUE(direct->PopFirst().AsInt32(request));
      EXPECT_EQ(header, 3);
      EXPECT_EQ(request, 70001);
      EXPECT_EQ(direct->Count(), pushed->Count());
      EXPECT_EQ(Ext_IMemoryBuffer::ToArray(*direct), ThroughBuffer(c.ops, false));
      direct->Release();
      pushed->Release();
    }
  }
}

// A counted array written in place has the bytes of a pushed counted array
// of the same bytes, and pops as a counted array of its own that outlives
// the buffer.
TEST(ByteFormWriterTests, ACountedArrayWrittenDirectlyPopsAsACountedCopy) {
  for (const Bytes* bytes : {&ONE, &kThirteen, &kFourteen, &kLong}) {
    for (const uint32_t count : {uint32_t(0), uint32_t(bytes->size())}) {
      SCOPED_TRACE(count);
      MemoryBufferAsHolder* pushed = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
      pushed->PushUInt16(9, false);
      pushed->PushAbstractArray(
          Shared::CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment::OfConst(*bytes, 0, int32_t(count))), false);
      MemoryBufferAsHolder* direct = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
      ASSERT_TRUE(direct->AppendDirect([&](auto& w) {
        w.PushUInt16(9);
        w.PushAbstractArray(bytes->data(), count);
      }));
      EXPECT_EQ(Ext_IMemoryBuffer::ToArray(*direct), Ext_IMemoryBuffer::ToArray(*pushed));
      pushed->Release();

      uint16_t id = 0;
      EXPECT_TRUE(direct->PopFirst().AsUInt16(id));
      Shared::IMultiRefByteArray* array = nullptr;
      ASSERT_TRUE(direct->PopFirst().AsAbstractArray(array));
      direct->Release();  // the array is the popper's now
      EXPECT_EQ(*Shared::Ext_IByteArray::ToRawArray(*array), Bytes(bytes->begin(), bytes->begin() + count));
      array->Release();
    }
  }
}

// What the byte form cannot hold fails the write and leaves the buffer as
// it was, on both paths.
TEST(ByteFormWriterTests, AFailedDirectWriteLeavesTheBufferAsItWas) {
  for (const bool elements : {false, true}) {
    MemoryBufferAsHolder* direct = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    direct->PushInt32(5, false);
    if (elements) direct->At(0);  // inspection turns it into elements
    const Bytes before = Ext_IMemoryBuffer::ToArray(*direct).value();
    // Only the length is looked at: past the form's limit nothing is read.
    EXPECT_FALSE(direct->AppendDirect([&](auto& w) {
      w.PushInt32(6);
      w.PushArray(ONE.data(), uint32_t(BufferElement::MaxEncodedLength) + 1);
    }));
    EXPECT_EQ(direct->Count(), 1);
    EXPECT_EQ(Ext_IMemoryBuffer::ToArray(*direct), before);
    direct->Release();
  }
}

/*
 * Checks that what a BufferWriter adds comes back from a BufferReader attached to the same pooled
 * buffer, in the order written and only through the matching read. Adds go to the tail and reads
 * pop the head, so a read also lowers the writer's count. The ownership tests take a second
 * reference with AddRef before handing a holder over, which lets them read the count after the
 * writer or reader has given up its own. Failed reads are compared by their exception text, which
 * names the popped element.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/buffer/BufferReader.h"
#include "core/buffer/BufferWriter.h"
#include "core/buffer/MemoryBufferHolders.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/Exceptions.h"

using Shared::InvalidOperationException;
using Shared::Buffer::BufferElementType;
using Shared::Buffer::BufferReader;
using Shared::Buffer::BufferWriter;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::IMemoryBufferHolder;
using Shared::Buffer::MemoryBuffer;
using Shared::Buffer::MemoryBufferAsHolder;
using Shared::Buffer::MemoryBufferPoolExt;

namespace {

// The caller owns the one reference the new holder starts with, and must pass it to a writer or a
// buffer, or release it.
IMemoryBufferHolder* NewHolder() { return MemoryBufferPoolExt::Allocate(ConcurrentUsageMemoryBufferPool::Instance()); }

// Works for holders that are a MemoryBufferAsHolder, as the pool's are; the cast gives null for
// another class. Call it only while a reference is still held.
int32_t RefCountOf(IMemoryBufferHolder* holder) { return dynamic_cast<MemoryBufferAsHolder*>(holder)->RefCount(); }

// The message of the InvalidOperationException `read` raises.
template <class F>
std::string FailureOf(F&& read) {
  // Only InvalidOperationException is turned into text; another exception type leaves the helper
  // and fails the test.
  try {
    read();
  } catch (const InvalidOperationException& e) {
    return e.what();
  }
  // Returned as text rather than raised, so a read that wrongly succeeds shows up as a readable
  // mismatch.
  return "no failure";
}

// A writer over a fresh pooled buffer and a reader over the same buffer.
struct Fixture {
  Fixture() : writer(NewHolder()) { reader.SetBuffer(writer.Buffer()); }
  MemoryBuffer& Buffer() { return *MemoryBuffer::TryCast(writer.Buffer()); }
  // Declared before the reader, so it is built first and destroyed last: the buffer is still held
  // while the reader goes away.
  BufferWriter writer;
  BufferReader reader;
};

}  // namespace

TEST(BufferReaderWriterTest, EachValueIsOneTypedElement) {
  Fixture f;
  f.writer.AddBoolean(true);
  f.writer.AddByte(200);
  f.writer.AddSByte(-1);
  f.writer.AddInt16(-1);
  f.writer.AddChar(u'\u00e9');
  f.writer.AddUInt16(65535);
  f.writer.AddInt32(70000);
  f.writer.AddUInt32(2147483648u);
  f.writer.AddInt64(-5000000000LL);
  f.writer.AddUInt64(18446744073709551615ull);
  f.writer.AddSingle(1.5f);
  f.writer.AddDouble(-2.25);
  // Twelve adds, twelve elements: a wide value such as an Int64 still counts as one.
  ASSERT_EQ(f.writer.Count(), 12);
  // Signed values below the packing thresholds take the long forms.
  EXPECT_EQ(f.Buffer().At(2).ToString(), "Byte: 255");
  // Int16 -1 has the bits 0xFFFF, so it is stored as the unsigned 65535 and only ReadInt16 turns
  // it back into -1.
  EXPECT_EQ(f.Buffer().At(3).ToString(), "UInt16: 65535");
  // Index 7 is the UInt32 2147483648. It shares the Int32 element type, since only the bits are
  // kept, and takes one type byte plus four value bytes.
  EXPECT_EQ(f.Buffer().At(7).Type(), BufferElementType::Int32);
  EXPECT_EQ(f.Buffer().At(7).Size(), 5);

  // The reads must follow the order of the adds, as each pops the head and checks its type.
  EXPECT_TRUE(f.reader.ReadBoolean());
  EXPECT_EQ(f.reader.ReadByte(), 200);
  EXPECT_EQ(f.reader.ReadSByte(), -1);
  EXPECT_EQ(f.reader.ReadInt16(), -1);
  EXPECT_EQ(f.reader.ReadChar(), u'\u00e9');
  EXPECT_EQ(f.reader.ReadUInt16(), 65535);
  EXPECT_EQ(f.reader.ReadInt32(), 70000);
  EXPECT_EQ(f.reader.ReadUInt32(), 2147483648u);
  EXPECT_EQ(f.reader.ReadInt64(), -5000000000LL);
  EXPECT_EQ(f.reader.ReadUInt64(), 18446744073709551615ull);
  EXPECT_EQ(f.reader.ReadSingle(), 1.5f);
  EXPECT_EQ(f.reader.ReadDouble(), -2.25);
  EXPECT_TRUE(f.reader.IsEndOfBuffer());
  EXPECT_TRUE(f.writer.CanPackPrimitives());
  EXPECT_TRUE(f.reader.CanPackPrimitives());
}

TEST(BufferReaderWriterTest, AReadOfAnotherKindConsumesTheElementAndRaises) {
  Fixture f;
  f.writer.AddInt32(5);
  f.writer.AddInt32(6);
  EXPECT_EQ(FailureOf([&] { f.reader.ReadUInt16(); }), "Wrong element 'Int32: 5' type");
  // Of two elements one is left: the failed read popped the 5, so a caller cannot retry it with
  // the right type.
  EXPECT_EQ(f.reader.Count(), 1);
  EXPECT_EQ(FailureOf([&] { f.reader.ReadByte(); }), "Wrong element 'Int32: 6' type");
  EXPECT_TRUE(f.reader.IsEndOfBuffer());
  // An empty buffer pops the Unknown element.
  EXPECT_EQ(FailureOf([&] { f.reader.ReadByte(); }), "Wrong element 'Unknown' type");

  // A Bool with a parameter above 1 is no boolean.
  f.Buffer().Push(Shared::Buffer::BufferElement(Shared::Buffer::BufferElement::BuildTypeData(BufferElementType::Bool, 2), 0),
                  false);
  // The wording is not pinned here, only that the read raised; the next line shows that the
  // element was popped all the same.
  EXPECT_NE(FailureOf([&] { f.reader.ReadBoolean(); }), "no failure");
  EXPECT_TRUE(f.reader.IsEndOfBuffer());

  // Without a buffer every read fails the same way.
  BufferReader detached;
  EXPECT_TRUE(detached.IsEndOfBuffer());
  EXPECT_EQ(FailureOf([&] { detached.ReadInt32(); }), "Wrong element 'Unknown' type");
}

TEST(BufferReaderWriterTest, AWrongReadReleasesANestedBufferOnce) {
  Fixture f;
  IMemoryBufferHolder* nested = NewHolder();
  nested->ShowBufferUnsafe()->PushInt32(7, false);
  nested->AddRef();  // ours, to watch the count
  f.writer.AddBuffer(nested);
  // One reference from NewHolder and one from AddRef: AddBuffer takes over the first and adds
  // none.
  EXPECT_EQ(RefCountOf(nested), 2);
  const std::string failure = FailureOf([&] { f.reader.ReadInt32(); });
  // A search from the end that may only match at position 0 is a prefix test; the rest of the
  // message lists the nested content.
  EXPECT_EQ(failure.rfind("Wrong element 'Buffer", 0), 0u) << failure;
  EXPECT_NE(failure.find("Int32: 7"), std::string::npos) << failure;
  // The reader popped the nested buffer but could not hand it out, so it had to drop that
  // reference: 2 goes to 1, not to 0.
  EXPECT_EQ(RefCountOf(nested), 1);
  nested->Release();

  // Read properly, the holder passes to the caller.
  IMemoryBufferHolder* other = NewHolder();
  f.writer.AddBuffer(other);
  IMemoryBufferHolder* back = f.reader.ReadBuffer();
  EXPECT_EQ(back, other);
  // The reference given to AddBuffer has travelled through the buffer to the caller, who must
  // release it.
  back->Release();
}

TEST(BufferReaderWriterTest, ByteArraysTravelAsArrayElementsWithoutACopy) {
  Fixture f;
  std::vector<uint8_t> bytes = {1, 2, 3};
  f.writer.AddBytes(bytes);
  std::vector<uint8_t> wide(10, 9);
  f.reader.ReadBytes(wide);
  // The stored array sets the number of bytes copied: three are overwritten and the other seven
  // keep their 9.
  EXPECT_EQ(wide, (std::vector<uint8_t>{1, 2, 3, 9, 9, 9, 9, 9, 9, 9}));

  f.writer.AddBytes(bytes);
  // The element points at the caller's vector itself, so that vector must stay alive until the
  // element is read.
  EXPECT_EQ(f.Buffer().At(0).ObjectPlainArray(), &bytes);
  std::vector<uint8_t> narrow(2);
  // Three bytes do not fit into two. The element is consumed although nothing could be delivered.
  EXPECT_EQ(FailureOf([&] { f.reader.ReadBytes(narrow); }), "Failed to read array element");
  EXPECT_TRUE(f.reader.IsEndOfBuffer());

  // A range, and a raw block: copied into the buffer, the same plain Array
  // element.
  f.writer.AddBytes(bytes, 1, 2);
  uint8_t raw[] = {7, 8};
  f.writer.AddBytes(raw, 2);
  // Changing the source after the add proves the copy: the read below still gives 7.
  raw[0] = 0;
  EXPECT_EQ(f.Buffer().At(1).TypeData(), 0x93);
  EXPECT_NE(f.Buffer().At(1).ObjectPlainArray(), nullptr);
  // Asking does not pop: the same element answers twice and is then read. It holds 2 bytes, so 3
  // are refused.
  EXPECT_TRUE(f.reader.CanReadBytes(2));
  EXPECT_FALSE(f.reader.CanReadBytes(3));
  uint8_t out[2] = {};
  f.reader.ReadBytes(out, 2);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 3);
  EXPECT_TRUE(f.reader.CanReadBytes(2));
  f.reader.ReadBytes(out, 2);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 8);
  // Start 2 plus count 2 is 4, past the three bytes; the range is refused before an element is
  // pushed.
  EXPECT_THROW(f.writer.AddBytes(bytes, 2, 2), Shared::ArgumentOutOfRangeException);
  EXPECT_EQ(f.writer.Count(), 0);

  f.writer.AddInt32(3);
  EXPECT_FALSE(f.reader.CanReadBytes(3));
  EXPECT_EQ(FailureOf([&] { f.reader.ReadBytes(wide); }), "Wrong element 'Int32: 3' type");
}

TEST(BufferReaderWriterTest, SetBufferAndExtractBufferHandOverOneReference) {
  IMemoryBufferHolder* h1 = NewHolder();
  IMemoryBufferHolder* h2 = NewHolder();
  h1->AddRef();
  h2->AddRef();
  BufferWriter writer(h1);
  writer.AddInt32(1);
  writer.SetBuffer(h2);
  // The writer took over one of h1's two references and gave it back when h2 replaced it.
  EXPECT_EQ(RefCountOf(h1), 1);
  EXPECT_EQ(h1->ShowBufferUnsafe()->Count(), 0);  // emptied before it was let go
  EXPECT_EQ(writer.ExtractBuffer(), h2);
  EXPECT_EQ(writer.Buffer(), nullptr);
  // ExtractBuffer hands the writer's reference to the caller instead of releasing it, so h2 needs
  // two releases below.
  EXPECT_EQ(RefCountOf(h2), 2);
  writer.SetBuffer(nullptr);  // nothing held: nothing released
  EXPECT_EQ(RefCountOf(h2), 2);
  EXPECT_THROW(writer.AddInt32(1), InvalidOperationException);
  h2->Release();
  h2->Release();
  h1->Release();

  // The writer's own reference goes with it; the buffer is not emptied.
  IMemoryBufferHolder* h3 = NewHolder();
  h3->AddRef();
  {
    BufferWriter scoped(h3);
    scoped.AddByte(1);
    BufferWriter moved(std::move(scoped));
    // The move leaves the source without a holder, so of the two destructors only one releases and
    // the count drops from 2 to 1.
    EXPECT_EQ(scoped.Buffer(), nullptr);
  }
  EXPECT_EQ(RefCountOf(h3), 1);
  EXPECT_EQ(h3->ShowBufferUnsafe()->Count(), 1);
  h3->Release();
}

TEST(BufferReaderWriterTest, SizesSkipsAndByteForm) {
  Fixture f;
  EXPECT_TRUE(f.reader.IsEndOfBuffer());
  f.writer.AddInt32(0);      // 1 byte
  f.writer.AddInt32(70000);  // 5 bytes
  EXPECT_EQ(f.writer.ByteSize(), 6);
  EXPECT_EQ(f.reader.BufferSize(), 6);
  std::vector<uint8_t> dst(8, 0xEE);
  f.writer.WriteTo(dst, 1);
  // Writing starts at index 1 and the 0xEE at both ends must survive. 0x41 is the Int32 0 in a
  // single byte; 0x4F is followed by 70000, which is 0x00011170, lowest byte first.
  EXPECT_EQ(dst, (std::vector<uint8_t>{0xEE, 0x41, 0x4F, 0x70, 0x11, 0x01, 0x00, 0xEE}));
  std::vector<uint8_t> small(5);
  // Five bytes of room for a form of six: refused with an exception.
  EXPECT_THROW(f.writer.WriteTo(small, 0), Shared::ArgumentException);
  // Skipping more than the two elements present stops at the end and does not raise.
  f.reader.SkipElements(3);
  EXPECT_TRUE(f.reader.IsEndOfBuffer());
  f.writer.AddByte(1);
  f.writer.Clear();
  EXPECT_EQ(f.writer.Count(), 0);
}

TEST(BufferReaderWriterTest, ABufferReadAndWrittenAgainHoldsExactlyWhatWasWritten) {
  // The protocol's buffers are read empty and written again, and they grow
  // while their head has moved on.
  Fixture f;
  for (int32_t round = 0; round < 3; ++round) {
    // The head moves on by 5, 6 and 7 elements in turn before the larger batch is added.
    for (int32_t i = 0; i < 5 + round; ++i) f.writer.AddInt32(i);
    for (int32_t i = 0; i < 5 + round; ++i) ASSERT_EQ(f.reader.ReadInt32(), i);
    ASSERT_TRUE(f.reader.IsEndOfBuffer());
    // Values from 1000 up cannot be mistaken for the first batch, so a stale or misplaced element
    // would show.
    for (int32_t i = 0; i < 40; ++i) f.writer.AddInt32(1000 + i);
    ASSERT_EQ(f.writer.Count(), 40);
    for (int32_t i = 0; i < 40; ++i) ASSERT_EQ(f.reader.ReadInt32(), 1000 + i);
    ASSERT_TRUE(f.reader.IsEndOfBuffer());
  }
}

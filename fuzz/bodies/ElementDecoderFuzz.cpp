/*
 * Decodes the same bytes three ways, from a plain array, from a pooled counted one and from a
 * range inside a larger array, and requires all three to agree on success or failure. A decoded
 * buffer must give back the input bytes, as must a snapshot of it. The values of the plain one are
 * then popped and pushed into two new buffers, one streamed and one on the element path, whose
 * bytes must match. References are counted by hand, so each one is either released or handed on by
 * a push.
 */
#include "fuzz/bodies/ElementDecoderFuzz.h"

#include <optional>
#include <string>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferHolders.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"

namespace Shared::Buffer::Fuzz {

namespace {

// The byte form, the text and a snapshot of a decoded buffer.
bool CheckDecoded(IMemoryBufferHolder* holder, const std::vector<uint8_t>& bytes) {
  IMemoryBuffer* buffer = holder->ShowBufferUnsafe();
  if (buffer->Size() != static_cast<int32_t>(bytes.size())) return false;
  std::optional<std::vector<uint8_t>> again = Ext_IMemoryBuffer::ToArray(*buffer);
  if (!again || *again != bytes) return false;
  if (!buffer->Validate()) return false;
  if (const MemoryBuffer* ours = MemoryBuffer::TryCast(buffer)) (void)ours->ToString();

  // A window of the byte form through the holder's byte-array view.
  const int32_t n = static_cast<int32_t>(bytes.size());
  // Takes a range that leaves out bytes at both ends once the input is long enough: for 12 bytes
  // it starts at 4 and has 5, bytes 4 to 8. For an empty input both numbers are 0 and CopyTo must
  // still succeed.
  const int32_t from = n / 3;
  const int32_t count = n - from - n / 4;
  std::vector<uint8_t> window(static_cast<size_t>(count > 0 ? count : 0));
  if (!holder->CopyTo(window, 0, from, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (window[static_cast<size_t>(i)] != bytes[static_cast<size_t>(from + i)]) return false;
  }

  IMemoryBufferHolder* copy = MemoryBufferPoolExt::SnapshotOf(ConcurrentUsageMemoryBufferPool::Instance(), holder);
  if (copy == nullptr) return false;
  std::optional<std::vector<uint8_t>> copied = Ext_IMemoryBuffer::ToArray(*copy->ShowBufferUnsafe());
  // The copied bytes are a vector of their own, so the snapshot can go back before the compare,
  // whatever its result.
  copy->Release();
  return copied && *copied == bytes;
}

// The caller owns the result: RebuildsAlike releases its two, while PushBoth hands its nested ones
// over to PushBuffer.
MemoryBufferAsHolder* NewBuffer(bool elements) {
  MemoryBufferAsHolder* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  if (elements) {  // a push popped again: the buffer takes the element path
    buffer->PushByte(0, false);
    buffer->PopFirst();
  }
  return buffer;
}

// Declared ahead because PushBoth and RebuildInto call each other, one level deeper for each
// nested buffer.
void RebuildInto(MemoryBuffer& source, MemoryBuffer& streamed, MemoryBuffer& elements);

// Pushes the value of `element` (taken over) into both buffers alike.
void PushBoth(BufferElement element, MemoryBuffer& streamed, MemoryBuffer& elements, bool before) {
  switch (element.Type()) {
    case BufferElementType::Bool: { bool v = false; element.AsBoolean(v); streamed.PushBoolean(v, before); elements.PushBoolean(v, before); return; }
    case BufferElementType::Byte: { uint8_t v = 0; element.AsByte(v); streamed.PushByte(v, before); elements.PushByte(v, before); return; }
    case BufferElementType::UInt16: { uint16_t v = 0; element.AsUInt16(v); streamed.PushUInt16(v, before); elements.PushUInt16(v, before); return; }
    case BufferElementType::Int32: { int32_t v = 0; element.AsInt32(v); streamed.PushInt32(v, before); elements.PushInt32(v, before); return; }
    case BufferElementType::Int64: { int64_t v = 0; element.AsInt64(v); streamed.PushInt64(v, before); elements.PushInt64(v, before); return; }
    case BufferElementType::Single: { float v = 0; element.AsSingle(v); streamed.PushSingle(v, before); elements.PushSingle(v, before); return; }
    case BufferElementType::Double: { double v = 0; element.AsDouble(v); streamed.PushDouble(v, before); elements.PushDouble(v, before); return; }
    case BufferElementType::Array: {
      ByteArraySegment v;
      element.AsArray(v);
      streamed.PushArray(v, before);
      elements.PushArray(v, before);
      return;
    }
    case BufferElementType::AbstractArray: {
      IMultiRefByteArray* v = nullptr;
      element.AsAbstractArray(v);
      // Each push takes over one reference and the element yields only one, so the second is added
      // first. Without it both buffers would give back the same reference.
      v->AddRef();
      streamed.PushAbstractArray(v, before);
      elements.PushAbstractArray(v, before);
      return;
    }
    case BufferElementType::Buffer: {
      IMemoryBufferHolder* v = nullptr;
      // Returns before either push, so the two buffers still hold the same number of values.
      if (!element.AsBuffer(v) || v == nullptr) return;
      // Each side gets a nested buffer of its own in its own form, so streamed and element writing
      // are compared at every depth, not just at the top.
      MemoryBufferAsHolder* a = NewBuffer(false);
      MemoryBufferAsHolder* b = NewBuffer(true);
      if (MemoryBuffer* nested = MemoryBuffer::TryCast(v->ShowBufferUnsafe())) RebuildInto(*nested, *a, *b);
      v->Release();
      streamed.PushBuffer(a, before);
      elements.PushBuffer(b, before);
      return;
    }
    default:
      // Neither buffer gets a value here, which keeps them alike.
      element.Clear();
      return;
  }
}

// The source's values, the later half pushed at the tail and the earlier
// half in front, last first: the same order again.
void RebuildInto(MemoryBuffer& source, MemoryBuffer& streamed, MemoryBuffer& elements) {
  // Popping empties the source, so a check that needs its contents has to run before this.
  std::vector<BufferElement> popped;
  while (source.Count() > 0) popped.push_back(source.PopFirst());
  // With values a b c d e half is 2: c, d and e go to the tail, then b and a in front, which gives
  // a b c d e again. A single value has half 0 and takes only the tail path.
  const size_t half = popped.size() / 2;
  for (size_t i = half; i < popped.size(); ++i) PushBoth(popped[i], streamed, elements, false);
  // Counts from half down to 1 and uses i - 1, because an unsigned index would wrap around instead
  // of going below 0.
  for (size_t i = half; i > 0; --i) PushBoth(popped[i - 1], streamed, elements, true);
}

// A buffer built by pushes keeps its byte form until read back; it must be
// the bytes the element path writes for the same pushes, before and after
// it is read back.
bool RebuildsAlike(IMemoryBufferHolder* holder) {
  MemoryBuffer* source = MemoryBuffer::TryCast(holder->ShowBufferUnsafe());
  if (source == nullptr) return false;
  MemoryBufferAsHolder* streamed = NewBuffer(false);
  MemoryBufferAsHolder* elements = NewBuffer(true);
  RebuildInto(*source, *streamed, *elements);
  const std::optional<std::vector<uint8_t>> want = Ext_IMemoryBuffer::ToArray(*elements);
  // This compare has to come before At(0), which ends the streaming; afterwards the streamed bytes
  // could no longer be tested.
  bool ok = streamed->Count() == elements->Count() && streamed->Size() == elements->Size() &&
            Ext_IMemoryBuffer::ToArray(*streamed) == want;
  if (streamed->Count() > 0) (void)streamed->At(0);  // read back: elements now
  // An empty buffer has no element to read back, so it is excused from having left streaming, but
  // its bytes are still compared.
  ok = ok && (streamed->Count() == 0 || !streamed->Streaming()) &&
       Ext_IMemoryBuffer::ToArray(*streamed) == want;
  streamed->Release();
  elements->Release();
  return ok;
}

}  // namespace

bool DecodeElements(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  IMemoryBufferPool* pool = ConcurrentUsageMemoryBufferPool::Instance();

  // From the caller's plain bytes.
  IMemoryBufferHolder* plain = nullptr;
  const bool plainOk = MemoryBufferPoolExt::AllocateAndDeserialize(pool, ByteArraySegment(bytes), plain);
  // A holder must be set exactly when decoding succeeded: a success without one and a failure that
  // leaves one both count as wrong.
  bool consistent = plainOk == (plain != nullptr);
  if (plain != nullptr) {
    consistent = consistent && CheckDecoded(plain, bytes);
    // Runs last because it empties the buffer CheckDecoded reads, and is skipped when that check
    // has already failed.
    consistent = consistent && RebuildsAlike(plain);
    plain->Release();
  }

  // From pooled counted bytes, as the transports receive them.
  CollectableByteArraySegmentWrapper* received = CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(bytes));
  IMemoryBufferHolder* pooled = nullptr;
  const bool pooledOk =
      MemoryBufferPoolExt::AllocateAndDeserialize(pool, static_cast<IByteArray*>(received), pooled);
  consistent = consistent && pooledOk == plainOk && pooledOk == (pooled != nullptr);
  if (pooled != nullptr) {
    consistent = consistent && CheckDecoded(pooled, bytes);
    // Must come before the count is read below, as the decoded buffer may still hold references to
    // the received bytes.
    pooled->Release();
  }
  // Everything the decoding took of the received bytes was given back.
  consistent = consistent && received->RefCount() == 1;
  // Gives back the reference from CopyOf, the one the count of 1 stands for.
  received->Release();

  // The same bytes inside a larger array: the range, not the array, ends
  // the decoding.
  std::vector<uint8_t> framed(bytes.size() + 8, 0x41);
  // Three input bytes give an array of 11: four filler bytes, the three, and four more. A decoder
  // that ran past its range would read filler and could succeed where the plain decoding failed.
  std::copy(bytes.begin(), bytes.end(), framed.begin() + 4);
  MemoryBuffer inFrame;
  const bool framedOk = inFrame.ReadFrom(ByteArraySegment(&framed, 4, static_cast<int32_t>(bytes.size())));
  // A failed read must also leave the buffer with no elements, not with those decoded before the
  // fault.
  consistent = consistent && framedOk == plainOk && (framedOk || inFrame.Count() == 0);
  return consistent;
}

std::vector<std::vector<uint8_t>> SeedInputs() {
  std::vector<std::vector<uint8_t>> seeds;
  // A buffer that yields no bytes adds no seed.
  auto encode = [&](MemoryBuffer& buffer) {
    std::optional<std::vector<uint8_t>> bytes = Ext_IMemoryBuffer::ToArray(buffer);
    if (bytes) seeds.push_back(*bytes);
  };
  std::vector<uint8_t> abc = {0xAA, 0xBB, 0xCC};
  std::vector<uint8_t> twenty(20);
  for (int i = 0; i < 20; ++i) twenty[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  IMemoryBufferPool* pool = ConcurrentUsageMemoryBufferPool::Instance();
  {
    MemoryBuffer b;  // the first worked example
    b.PushInt32(1000, false);
    b.PushArray(ByteArraySegment(abc), false);
    encode(b);
  }
  {
    MemoryBuffer b;  // the second worked example
    b.PushBoolean(true, false);
    b.PushByte(200, false);
    b.PushInt32(-1, false);
    IMemoryBufferHolder* nested = MemoryBufferPoolExt::Allocate(pool);
    nested->ShowBufferUnsafe()->PushUInt16(300, false);
    // From here the nested holder belongs to the outer buffer, so it is filled first and not
    // released here.
    b.PushBuffer(nested, false);
    b.PushArray(ByteArraySegment(twenty), false);
    encode(b);
  }
  {
    MemoryBuffer b;  // every scalar size class
    b.PushBoolean(false, false);
    b.PushByte(7, false);
    b.PushUInt16(9, false);
    b.PushUInt16(200, false);
    b.PushUInt16(60000, false);
    b.PushInt32(1, false);
    b.PushInt32(-100, false);
    b.PushInt32(-20000, false);
    b.PushInt32(100000, false);
    b.PushInt64(-5, false);
    b.PushSingle(1.5f, false);
    b.PushDouble(-0.125, false);
    encode(b);
  }
  {
    MemoryBuffer b;  // arrays of every size class, counted ones and nesting
    // Empty arrays come in three forms: a segment over no array, a segment of length 0 over a real
    // one, and a null counted array.
    b.PushArray(ByteArraySegment(), false);
    b.PushArray(ByteArraySegment(&twenty, 0, 0), false);
    b.PushArray(ByteArraySegment(&twenty, 0, 13), false);
    b.PushAbstractArray(nullptr, false);
    b.PushAbstractArray(CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(&twenty, 2, 4)), false);
    b.PushAbstractArray(CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(twenty)), false);
    IMemoryBufferHolder* outer = MemoryBufferPoolExt::Allocate(pool);
    IMemoryBufferHolder* inner = MemoryBufferPoolExt::Allocate(pool);
    inner->ShowBufferUnsafe()->PushAbstractArray(
        CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(&twenty, 5, 3)), false);
    outer->ShowBufferUnsafe()->PushBuffer(inner, false);
    // Pushed in front, so the outer buffer reads as 0 and then the inner buffer, though the inner
    // one was pushed first.
    outer->ShowBufferUnsafe()->PushInt32(0, true);
    b.PushBuffer(outer, false);
    b.PushBuffer(MemoryBufferPoolExt::Allocate(pool), false);
    encode(b);
  }
  return seeds;
}

}  // namespace Shared::Buffer::Fuzz

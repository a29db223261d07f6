/*
 * Turns the values a serializer emits into elements pushed at the tail of a memory buffer. The
 * holder pointer carries the writer's one reference; mBuffer and mFast are views obtained through
 * it, so the three are replaced or dropped together. Pushes go straight to mFast when it is set
 * and otherwise through Target, which throws when the writer has no buffer.
 */
#include "core/buffer/BufferWriter.h"

#include <cstring>
#include <utility>

#include "core/buffer/MemoryBufferHolders.h"
#include "core/bytes/ByteSinks.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/Exceptions.h"

namespace Shared::Buffer {

// The source keeps its array mode but no holder, so its destructor releases nothing.
BufferWriter::BufferWriter(BufferWriter&& other) noexcept
    : mBufferHolder(std::exchange(other.mBufferHolder, nullptr)),
      mBuffer(std::exchange(other.mBuffer, nullptr)),
      mFast(std::exchange(other.mFast, nullptr)),
      mCopiesArrays(other.mCopiesArrays) {}

BufferWriter& BufferWriter::operator=(BufferWriter&& other) noexcept {
  // Self-assignment would release the holder and then keep pointing at it. Unlike SetBuffer, a
  // move does not empty the buffer it replaces.
  if (this != &other) {
    if (mBufferHolder != nullptr) mBufferHolder->Release();
    mBufferHolder = std::exchange(other.mBufferHolder, nullptr);
    mBuffer = std::exchange(other.mBuffer, nullptr);
    mFast = std::exchange(other.mFast, nullptr);
    mCopiesArrays = other.mCopiesArrays;
  }
  return *this;
}

BufferWriter::~BufferWriter() {
  if (mBufferHolder != nullptr) mBufferHolder->Release();
}

void BufferWriter::SetBuffer(IMemoryBufferHolder* buffer) {
  // Clear comes before Release, which may drop the last reference and end the buffer mBuffer
  // points to.
  if (mBuffer != nullptr) mBuffer->Clear();
  if (mBufferHolder != nullptr) mBufferHolder->Release();
  mBufferHolder = buffer;
  mBuffer = buffer != nullptr ? buffer->ShowBufferUnsafe() : nullptr;
  mFast = MemoryBuffer::TryCast(mBuffer);
}

IMemoryBufferHolder* BufferWriter::ExtractBuffer() {
  // With the pointers nulled, a later SetBuffer or the destructor neither empties nor releases
  // what the caller now owns.
  IMemoryBufferHolder* holder = std::exchange(mBufferHolder, nullptr);
  mBuffer = nullptr;
  mFast = nullptr;
  return holder;
}

void BufferWriter::WriteTo(std::vector<uint8_t>& dst, int32_t offset) const {
  const int32_t size = ByteSize();
  // Summed in 64 bits so a large offset cannot wrap. For 10 bytes and size 4, offset 6 passes and
  // 7 throws. Without a buffer the size is 0, yet a bad offset still throws.
  if (offset < 0 || int64_t(offset) + size > int64_t(dst.size()))
    throw ArgumentException("Destination array was not long enough.");
  if (mBuffer == nullptr) return;
  ByteArraySink& sink = ByteArraySink::ThreadInstance(dst, offset);
  if (mFast != nullptr) {
    mFast->TryWriteToSink(sink);
  } else {
    mBuffer->TryWriteTo(sink);
  }
}

void BufferWriter::AddBytes(const std::vector<uint8_t>& bytes) {
  if (mCopiesArrays) {
    AddBytes(bytes.data(), static_cast<int32_t>(bytes.size() > size_t(INT32_MAX) ? INT32_MAX : bytes.size()));
    return;
  }
  Target().PushArray(ByteArraySegment::OfConst(bytes), false);
}

void BufferWriter::AddBytes(const std::vector<uint8_t>& bytes, int32_t from, int32_t count) {
  if (!ByteRange::Fits(from, count, static_cast<int64_t>(bytes.size()))) throw ArgumentOutOfRangeException("count");
  if (mCopiesArrays) {
    AddBytes(bytes.data() + from, count);
    return;
  }
  Target().PushArray(ByteArraySegment::OfConst(bytes, from, count), false);
}

void BufferWriter::AddBytes(const uint8_t* bytes, int32_t count) {
  if (count < 0 || (bytes == nullptr && count > 0)) throw ArgumentOutOfRangeException("count");
  if (mFast != nullptr) {
    // While the buffer is still in byte form, this writes header and bytes into it: 5 bytes take
    // 6, 20 take 24.
    mFast->PushArrayCopy(bytes, count, false);
    return;
  }
  // A buffer of another kind has no store for copies: a counted one.
  IMemoryBuffer& target = Target();
  // Target has thrown by now if there is no buffer, so no copy is built that nothing would take.
  CollectableByteArraySegmentWrapper* copy = CollectableByteArraySegmentWrapper::Construct(count);
  const ByteArraySegment& segment = copy->ShowByteArray();
  // A null block with count 0 is allowed, and memcpy must not be given a null pointer even for
  // zero bytes.
  if (count > 0) std::memcpy(segment.Array()->data() + segment.Offset(), bytes, size_t(count));
  target.PushAbstractArray(copy, false);
}

// Without a buffer Target throws before the push, so the reference stays with the caller.
void BufferWriter::AddBuffer(IMemoryBufferHolder* buffer) { Target().PushBuffer(buffer, false); }

IMemoryBuffer& BufferWriter::Target() const {
  if (mBuffer == nullptr) throw InvalidOperationException("The buffer writer has no buffer");
  return *mBuffer;
}

}  // namespace Shared::Buffer

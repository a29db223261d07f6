/*
 * Cuts a TCP byte stream into packets and writes packets back in the same form: a 4-byte
 * little-endian length, one type byte, then the payload, with the length counting the type byte.
 * Append fills the current area, and once that is full CompleteArea either reads the length and
 * sets up a body area, enlarges the body area, or delivers the packet. Areas are reference counted
 * by hand, and the one for the length is reused for every frame.
 */
#include "net/sockets/tcp/PacketCompositor.h"

#include <algorithm>
#include <cstring>

#include "core/Exceptions.h"
#include "core/buffer/MemoryBufferHolders.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/ByteSinks.h"
#include "core/refcount/RefCounting.h"

namespace Transport::Transports::Tcp {

using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::IMemoryBuffer;
using Shared::Buffer::MemoryBuffer;
using Shared::Buffer::MemoryBufferAsHolder;

std::string PacketTypeName(PacketType type) {
  switch (type) {
    case PacketType::Invalid: return "Invalid";
    case PacketType::AckRequest: return "AckRequest";
    case PacketType::AckResponse: return "AckResponse";
    case PacketType::Regular: return "Regular";
    case PacketType::Disconnect: return "Disconnect";
    case PacketType::Ping: return "Ping";
  }
  // Reached by values outside the enum. CompleteArea casts the received type byte without a check,
  // so these can occur.
  return std::to_string(static_cast<int32_t>(type));
}

// ---------------------------------------------------------------- BytesAccumulator

BytesAccumulator BytesAccumulator::Construct(int32_t size) {
  BytesAccumulator area;
  // The caller owes one Release for this buffer. Copying a BytesAccumulator copies the pointer
  // without adding a reference.
  area.mBuffer = Shared::CollectableByteArraySegmentWrapper::Construct(size);
  const Shared::ByteArraySegment& range = area.mBuffer->ShowByteArray();
  area.mData = range.Array();
  // Positions index the whole underlying array, and the segment need not start at 0.
  area.mPosition = range.Offset();
  area.mEndPosition = range.Offset() + range.Count();
  return area;
}

// Copies as much as both sides allow and advances both positions. With 10 input bytes left and
// room for 4, it takes 4 and leaves 6 for the next area.
void BytesAccumulator::Append(const uint8_t* bytes, int32_t finalPosition, int32_t& position) {
  const int32_t n = std::min(finalPosition - position, mEndPosition - mPosition);
  if (n <= 0) return;
  std::memcpy(mData->data() + mPosition, bytes + position, static_cast<size_t>(n));
  mPosition += n;
  position += n;
}

// ---------------------------------------------------------------- PacketCompositor

PacketCompositor::PacketCompositor(int32_t maxMessageSize)
    : mMaxMessageSize(maxMessageSize), mLengthAccumulator(BytesAccumulator::Construct(4)) {
  // Shares the length buffer without a second reference, which is why Destroy compares the two
  // pointers before releasing.
  mCurrentPacket = mLengthAccumulator;
}

PacketCompositor::~PacketCompositor() { Destroy(); }

// Can be called repeatedly, as the destructor does after an explicit call: both areas are left
// without a buffer, and CompleteArea then throws.
void PacketCompositor::Destroy() {
  if (mCurrentPacket.mBuffer != nullptr && mCurrentPacket.mBuffer != mLengthAccumulator.mBuffer) {
    mCurrentPacket.mBuffer->Release();
  }
  mCurrentPacket = BytesAccumulator();
  if (mLengthAccumulator.mBuffer != nullptr) mLengthAccumulator.mBuffer->Release();
  mLengthAccumulator = BytesAccumulator();
}

// Expects the current area to be full. True means that decoded holds a packet; false means that
// more bytes are needed first.
bool PacketCompositor::CompleteArea(Packet& decoded) {
  if (mCurrentPacket.mBuffer == nullptr) throw Shared::InvalidOperationException("The compositor was destroyed");
  if (mReadSizeMode) {
    int32_t at = mCurrentPacket.Begin();
    const uint32_t length = ReadUInt(mCurrentPacket.mData->data(), at);
    // Zero is invalid because the type byte is always counted. The comparison is 64-bit and comes
    // before the cast to int32_t, which a larger value would turn negative.
    if (length == 0 || static_cast<int64_t>(length) > static_cast<int64_t>(mMaxMessageSize)) {
      throw Shared::InvalidOperationException("Invalid message size = " + std::to_string(length));
    }
    mFrameLength = static_cast<int32_t>(length);
    // The first area is capped, so an announced length alone does not reserve the whole frame;
    // memory grows as bytes really arrive.
    mCurrentPacket = BytesAccumulator::Construct(std::min(mFrameLength, FirstAreaBytes));
    mReadSizeMode = false;
    return false;
  }
  if (mCurrentPacket.Size() < mFrameLength) {
    GrowArea();
    return false;
  }
  Shared::CollectableByteArraySegmentWrapper* area = mCurrentPacket.mBuffer;
  const int32_t length = mCurrentPacket.Size();
  auto type = static_cast<PacketType>(area->Item(0));
  ConcurrentUsageMemoryBufferPool* pool = ConcurrentUsageMemoryBufferPool::Instance();
  MemoryBufferAsHolder* buffer = pool->TakeSelfHolding();
  bool ok = false;
  try {
    if (length == 1) {
      ok = true;
    } else {
      Shared::IMultiRefLowLevelByteArray* payload = Shared::Ext_IByteArray::Sub(area, 1, length - 1);
      auto owned = Shared::Ext_IMultiRefByteArray::Own(payload);
      ok = buffer->ReadFrom(payload);
    }
  } catch (...) {
    // Returns the buffer and the area and goes back to length mode before rethrowing, so no
    // reference leaks and the state stays consistent.
    buffer->Clear();
    pool->ReleaseSelfHolding(buffer);
    area->Release();
    mCurrentPacket = mLengthAccumulator;
    mCurrentPacket.mPosition = mLengthAccumulator.Begin();
    mReadSizeMode = true;
    throw;
  }
  if (!ok) {
    // An unreadable payload is still delivered, as an empty Invalid packet, and reading goes on
    // with the next frame.
    buffer->Clear();
    type = PacketType::Invalid;
  }
  buffer->InitIn(pool, pool->Sink());
  area->Release();
  mCurrentPacket = mLengthAccumulator;
  mCurrentPacket.mPosition = mLengthAccumulator.Begin();
  mReadSizeMode = true;
  decoded = Packet(type, buffer);
  return true;
}

void PacketCompositor::GrowArea() {
  const int32_t held = mCurrentPacket.Size();
  // Doubles up to the frame length: for a frame of 10000, 4096 held bytes lead to 8192 and then
  // 10000. The 64-bit product keeps the doubling from overflowing.
  const int32_t size = static_cast<int32_t>(std::min<int64_t>(mFrameLength, int64_t(held) * 2));
  BytesAccumulator grown = BytesAccumulator::Construct(size);
  std::memcpy(grown.mData->data() + grown.Begin(), mCurrentPacket.mData->data() + mCurrentPacket.Begin(),
              static_cast<size_t>(held));
  grown.mPosition = grown.Begin() + held;
  mCurrentPacket.mBuffer->Release();
  mCurrentPacket = grown;
}

// Takes over the packet's buffer reference and releases it on every way out. Returns the position
// just after the written frame; a null buffer gives a frame with a type and no payload.
int32_t PacketCompositor::AppendPacketTo(Packet packet, std::vector<uint8_t>& buffer, int32_t at) {
  IMemoryBufferHolder* holder = packet.Buffer;
  packet.Buffer = nullptr;
  Shared::ScopedRelease<IMemoryBufferHolder> release(holder);
  IMemoryBuffer* content = holder != nullptr ? holder->ShowBufferUnsafe() : nullptr;
  const int32_t size = content != nullptr ? content->Size() : 0;
  const int64_t needed = int64_t(at) + int64_t(size) + 5;
  if (static_cast<int64_t>(buffer.size()) < needed) {
    // Adding 2 lets growth start from an empty vector: for 5 needed bytes it goes 0, 2, 6. Only
    // the bytes before `at` are carried over.
    int64_t length = static_cast<int64_t>(buffer.size());
    while (length < needed) length = 2 * length + 2;
    std::vector<uint8_t> larger(static_cast<size_t>(length));
    std::copy(buffer.begin(), buffer.begin() + at, larger.begin());
    larger.swap(buffer);
  }
  int32_t position = at;
  // A 3-byte payload is announced as 4 and takes 8 bytes in all.
  WriteUInt(static_cast<uint32_t>(size) + 1u, buffer.data(), position);
  buffer[size_t(position)] = static_cast<uint8_t>(packet.Type);
  if (content != nullptr && size > 0) {
    Shared::ByteArraySink& sink = Shared::ByteArraySink::ThreadInstance(buffer, position + 1);
    if (MemoryBuffer* concrete = MemoryBuffer::TryCast(content)) {
      concrete->TryWriteToSink(sink);
    } else {
      content->TryWriteTo(sink);
    }
  }
  return at + size + 5;
}

uint32_t PacketCompositor::ReadUInt(const uint8_t* src, int32_t& offset) {
  const uint8_t* p = src + offset;
  offset += 4;
  // Built byte by byte, so neither the machine's byte order nor alignment matters: 2C 01 00 00
  // reads as 300. Widening to unsigned first keeps the shift by 24 out of the sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The inverse of ReadUInt; it also moves offset on by 4, which puts AppendPacketTo at the type
// byte.
void PacketCompositor::WriteUInt(uint32_t value, uint8_t* dst, int32_t& offset) {
  uint8_t* p = dst + offset;
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
  offset += 4;
}

}  // namespace Transport::Transports::Tcp

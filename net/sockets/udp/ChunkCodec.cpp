/*
 * Packs messages into a reusable datagram buffer and unpacks received datagrams into pooled
 * batches. The encoder appends chunks behind its reserved prefix until one no longer fits; the
 * owner then sends what ShowData gives and calls Clear. The decoder walks the same layout and
 * copies each payload, so its messages do not depend on the receive buffer.
 */
#include "net/sockets/udp/ChunkCodec.h"

#include <cstring>

#include "core/bytes/ConcurrentPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "net/transport/HeldBytes.h"

namespace Transport::Transports::Udp {

namespace {
using MessageList = Shared::Pooling::CollectableMacroOwner<Message>;

// Works byte by byte, so neither the host's byte order nor the alignment of the pointer matters.
inline void WriteU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint32_t ReadU16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
inline uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace

IMessages* NewMessages() { return Shared::ConcurrentPools::Acquire<MessageList>(); }

void PutMessage(IMessages* messages, Message message) {
  if (auto* list = dynamic_cast<MessageList*>(messages)) {
    if (list->Put(message)) return;
  }
  // Reached when the batch is of another type or refuses the message; the reference taken over
  // must still be given back.
  message.Release();
}

// ---------------------------------------------------------------- MemoryChunkEncoder

MemoryChunkEncoder::MemoryChunkEncoder(int32_t capacity, int32_t offset)
    : mData(static_cast<size_t>(capacity + offset)), mOffset(offset), mCapacity(capacity), mBufferSize(offset) {}

bool MemoryChunkEncoder::TryPush(MessageId id, const Shared::IByteArray* data) {
  const int32_t n = data != nullptr && data->IsValid() ? data->Count() : 0;
  // mBufferSize already counts the prefix: with capacity 100 and offset 4 the first payload may
  // have 90 bytes. The second limit keeps n + 4 within the 16-bit length field.
  if (int64_t(mBufferSize) + n + 6 > mCapacity || n > 65535 - 4) return false;
  uint8_t* p = mData.data() + mBufferSize;
  WriteU16(p, static_cast<uint32_t>(n + 4));
  WriteU32(p + 2, id.Id);
  // The header is already written at this point, but mBufferSize has not moved, so the next push
  // overwrites it.
  if (n > 0 && !data->CopyTo(mData, mBufferSize + 6, 0, n)) return false;
  mBufferSize += n + 6;
  return true;
}

Shared::ByteArraySegment MemoryChunkEncoder::ShowData() {
  if (mBufferSize == 0) return Shared::ByteArraySegment(&mData, 0, 0);
  return Shared::ByteArraySegment(&mData, 0, mBufferSize);
}

bool MemoryChunkEncoder::TrySetOffsetData(int32_t offsetData) {
  if (mOffset < 4) return false;
  WriteU32(mData.data(), static_cast<uint32_t>(offsetData));
  return true;
}

// ---------------------------------------------------------------- MemoryChunkDecoder

IMessages* MemoryChunkDecoder::DecodeAll(const uint8_t* data, int32_t count, int32_t& clientId) const {
  auto* list = Shared::ConcurrentPools::Acquire<MessageList>();
  clientId = 0;
  if (mOffset >= 4) {
    if (count < 4) return list;
    clientId = static_cast<int32_t>(ReadU32(data));
  }
  // 64-bit positions keep the sums below from overflowing.
  int64_t p = mOffset;
  for (int32_t chunks = 0; p + 2 <= count && chunks < mMaxChunks; ++chunks) {
    const uint32_t length = ReadU16(data + p);
    const int64_t end = p + 2 + length;
    // A length of 7 at position 4 means 3 payload bytes and an end at 13. Below 4 the subtraction
    // for the payload size would go negative.
    if (end > count || length < 4) break;
    const uint32_t id = ReadU32(data + p + 2);
    const auto payloadSize = static_cast<int32_t>(length - 4);
    HeldChunk* payload = HeldChunk::Make(payloadSize);
    if (payloadSize > 0) std::memcpy(payload->Data(), data + p + 6, static_cast<size_t>(payloadSize));
    list->Put(Message{MessageId{id}, payload});
    p = end;
  }
  return list;
}

}  // namespace Transport::Transports::Udp

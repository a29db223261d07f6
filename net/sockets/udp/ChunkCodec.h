#pragma once

// UDP datagrams of chunks: an optional 4-byte client id prefix, then chunks
// of a 2-byte length (payload size + 4), a 4-byte message id and the
// payload, back to back, all little-endian.

#include <cstdint>
#include <climits>
#include <vector>

#include "core/bytes/ByteArraySegment.h"
#include "net/transport/Abstractions.h"

namespace Transport::Transports::Udp {

using Abstractions::IMessages;

class IMemoryChunkEncoder {
 public:
  virtual ~IMemoryChunkEncoder() = default;
  // False, with nothing written, when the chunk does not fit.
  virtual bool TryPush(MessageId id, const Shared::IByteArray* data) = 0;
  virtual bool IsEmpty() const = 0;
  // The datagram, prefix included; good until the next TryPush or Clear.
  virtual Shared::ByteArraySegment ShowData() = 0;
  virtual void Clear() = 0;
};

class MemoryChunkEncoder final : public IMemoryChunkEncoder {
 public:
  // `capacity` bounds the datagram, prefix included.
  MemoryChunkEncoder(int32_t capacity, int32_t offset);

  bool TryPush(MessageId id, const Shared::IByteArray* data) override;
  bool IsEmpty() const override { return mBufferSize == mOffset; }
  Shared::ByteArraySegment ShowData() override;
  void Clear() override { mBufferSize = mOffset; }
  // Writes the prefix (kept across Clear); false without a 4-byte prefix.
  bool TrySetOffsetData(int32_t offsetData);

  int32_t Capacity() const { return mCapacity; }
  int32_t BufferSize() const { return mBufferSize; }

 private:
  std::vector<uint8_t> mData;
  int32_t mOffset;
  int32_t mCapacity;
  int32_t mBufferSize;
};

class MemoryChunkDecoder final {
 public:
  // `maxChunks`: the most chunks one datagram yields; a receiver whose
  // peers send datagrams of at most `capacity` bytes takes no more than
  // MaxChunksIn(capacity, offset) of any datagram.
  explicit MemoryChunkDecoder(int32_t offset, int32_t maxChunks = INT32_MAX) : mOffset(offset), mMaxChunks(maxChunks) {}
  // Chunks a datagram of `capacity` bytes holds at most (empty ones).
  static constexpr int32_t MaxChunksIn(int32_t capacity, int32_t offset) { return (capacity - offset) / 6; }

  // The messages of the first `count` bytes (the caller owns the batch;
  // each payload is a pooled copy). Decoding stops at the first chunk that
  // is cut short or whose length field is below 4, and after `maxChunks`.
  // A prefixed datagram shorter than its prefix gives client id 0 and no
  // message.
  IMessages* DecodeAll(const uint8_t* data, int32_t count, int32_t& clientId) const;
  IMessages* DecodeAll(const std::vector<uint8_t>& data, int32_t count, int32_t& clientId) const {
    return DecodeAll(data.data(), count, clientId);
  }

  int32_t Offset() const { return mOffset; }

 private:
  int32_t mOffset;
  int32_t mMaxChunks;
};

// A pooled, empty batch of messages.
IMessages* NewMessages();
// Appends to a batch from NewMessages (takes over the message's reference).
void PutMessage(IMessages* messages, Message message);

}  // namespace Transport::Transports::Udp

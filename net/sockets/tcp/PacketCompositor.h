#pragma once

// The TCP frame: a 4-byte little-endian length (1 + payload size, never 0),
// a packet type byte and the byte form of one element buffer. The
// compositor turns packets into frames and cuts frames out of the arbitrary
// pieces in which a stream delivers them; it does no input or output.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/time/Time.h"

namespace Transport::Transports::Tcp {

using Shared::Buffer::IMemoryBufferHolder;

enum class PacketType : uint8_t {
  Invalid = 0,
  AckRequest = 1,
  AckResponse = 2,
  Regular = 3,
  Disconnect = 4,
  Ping = 10,
};
// The name, or the number for a value without one (a text, not a view:
// not the ToString that log arguments look for).
std::string PacketTypeName(PacketType type);

struct TcpInfo {
  static constexpr std::string_view TransportName = "tcp";
  static constexpr int32_t MessageMaxByteSize = 65536;
  static constexpr int32_t ServerConnectionsLimit = 20000;
  static constexpr int32_t DefaultDisconnectTimeoutSeconds = 180;
  static Shared::DeltaTime DefaultDisconnectTimeout() { return Shared::DeltaTime(DefaultDisconnectTimeoutSeconds * 1000); }
  static constexpr std::string_view AckRequest = "AckTcp";
  static constexpr std::string_view AckOKResponse = "AckTcp-OK";
  // The largest length field a receiver accepts.
  static constexpr int32_t ReceiveMaxMessageSize = 1048576;
  // The largest length field a server accepts before the handshake is
  // acknowledged: the largest frame a sender makes, which an acknowledgement
  // request never passes.
  static constexpr int32_t HandshakeMaxMessageSize = 65536;
};

// A packet type and one reference of its buffer, owned by whoever holds it.
struct Packet {
  PacketType Type = PacketType::Invalid;
  IMemoryBufferHolder* Buffer = nullptr;

  Packet() = default;
  Packet(PacketType type, IMemoryBufferHolder* buffer) : Type(type), Buffer(buffer) {}
  // Drops the buffer reference (once).
  void Release() {
    if (IMemoryBufferHolder* buffer = Buffer) {
      Buffer = nullptr;
      buffer->Release();
    }
  }
};

// Collects bytes into a pooled counted range of a fixed size. Copying the
// record copies positions, not bytes: copies share the range.
struct BytesAccumulator {
  Shared::CollectableByteArraySegmentWrapper* mBuffer = nullptr;
  std::vector<uint8_t>* mData = nullptr;
  int32_t mEndPosition = 0;
  int32_t mPosition = 0;

  static BytesAccumulator Construct(int32_t size);

  bool IsFull() const { return mPosition == mEndPosition; }
  // Copies what fits of bytes[position, finalPosition) and advances both.
  void Append(const uint8_t* bytes, int32_t finalPosition, int32_t& position);
  // The start of the range in mData.
  int32_t Begin() const { return mBuffer != nullptr ? mBuffer->Offset() : 0; }
  int32_t Size() const { return mEndPosition - Begin(); }
};

class PacketCompositor {
 public:
  using OnDecoded = std::function<void(Packet)>;

  explicit PacketCompositor(int32_t maxMessageSize);
  ~PacketCompositor();
  PacketCompositor(const PacketCompositor&) = delete;
  PacketCompositor& operator=(const PacketCompositor&) = delete;

  // Calls onDecoded for every frame these bytes complete, in stream order,
  // before returning; the callback owns the packet's buffer reference.
  // Throws InvalidOperationException "Invalid message size = N" for a length
  // of 0 or above the limit; the compositor is not usable afterwards. A
  // frame's bytes are kept in an area that grows with what has arrived, so
  // a peer that only declares a large frame holds little.
  template <class F>
  void DecodePackets(const uint8_t* data, int32_t offset, int32_t count, F&& onDecoded);
  void DecodePackets(const std::vector<uint8_t>& data, int32_t offset, int32_t count, const OnDecoded& onDecoded) {
    DecodePackets(data.data(), offset, count, onDecoded);
  }
  // Gives the pooled ranges back (also done by the destructor).
  void Destroy();
  // The largest length field accepted from the next one read on; lengths
  // already read keep the limit they met.
  void SetMaxMessageSize(int32_t maxMessageSize) { mMaxMessageSize = maxMessageSize; }
  int32_t MaxMessageSize() const { return mMaxMessageSize; }
  // Bytes of the area the frame under way holds (0 between frames).
  int32_t HeldBytes() const { return mReadSizeMode ? 0 : mCurrentPacket.Size(); }

  // The area a frame's first bytes go to; it doubles up to the frame's
  // length as more arrive.
  static constexpr int32_t FirstAreaBytes = 4096;

  // Writes the frame at index 0 of `buffer` (replaced by a larger array
  // when needed: length = 2 * length + 2 until it fits) and returns its
  // length. Consumes the packet's buffer reference, also when it throws.
  static int32_t EncodePacketTo(Packet packet, std::vector<uint8_t>& buffer) { return AppendPacketTo(packet, buffer, 0); }
  // The same at index `at`, behind frames written before (a larger array
  // keeps them); returns the end of the new frame.
  static int32_t AppendPacketTo(Packet packet, std::vector<uint8_t>& buffer, int32_t at);

  static uint32_t ReadUInt(const uint8_t* src, int32_t& offset);
  static void WriteUInt(uint32_t value, uint8_t* dst, int32_t& offset);

 private:
  // Length mode: takes the payload range; payload mode: decodes the frame
  // (returned, Type/Buffer set) and goes back to length mode.
  bool CompleteArea(Packet& decoded);
  // The area is full short of the frame's length: a larger one takes its bytes.
  void GrowArea();

  int32_t mMaxMessageSize;
  int32_t mFrameLength = 0;
  BytesAccumulator mLengthAccumulator;
  bool mReadSizeMode = true;
  BytesAccumulator mCurrentPacket;
};

template <class F>
void PacketCompositor::DecodePackets(const uint8_t* data, int32_t offset, int32_t count, F&& onDecoded) {
  if (count <= 0) return;
  const int32_t end = offset + count;
  int32_t position = offset;
  while (position < end) {
    mCurrentPacket.Append(data, end, position);
    if (!mCurrentPacket.IsFull()) continue;
    Packet decoded;
    if (CompleteArea(decoded)) onDecoded(decoded);
  }
}

}  // namespace Transport::Transports::Tcp

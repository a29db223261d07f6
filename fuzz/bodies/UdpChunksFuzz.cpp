#include "fuzz/bodies/UdpChunksFuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/sockets/udp/ChunkCodec.h"

namespace Transport::Fuzz {

namespace {

using Transport::Transports::Udp::MemoryChunkDecoder;
using Transport::Transports::Udp::MemoryChunkEncoder;

[[noreturn]] void FailUdp(const char* what) {
  std::fprintf(stderr, "udp chunks: %s\n", what);
  std::abort();
}

size_t DecodeWith(int32_t prefix, const uint8_t* data, size_t size) {
  // Receivers read at most 4096 bytes; a longer input is still only bytes.
  const auto count = static_cast<int32_t>(std::min<size_t>(size, 1 << 16));
  int32_t clientId = -1;
  Abstractions::IMessages* messages = MemoryChunkDecoder(prefix).DecodeAll(data, count, clientId);
  const int32_t n = messages->Count();
  if (count < prefix) {
    if (clientId != 0 || n != 0) FailUdp("a datagram shorter than its prefix decoded something");
    messages->Release();
    return 0;
  }
  // Encode what decoded and compare with the datagram's head.
  MemoryChunkEncoder encoder(count, prefix);
  if (prefix >= 4 && !encoder.TrySetOffsetData(clientId)) FailUdp("no prefix to write");
  for (int32_t i = 0; i < n; ++i) {
    const Message& message = messages->Item(i);
    if (message.Data == nullptr) FailUdp("a message without payload");
    if (!encoder.TryPush(message.Id, message.Data)) FailUdp("a decoded message does not encode");
  }
  const Shared::ByteArraySegment head = encoder.ShowData();
  if (head.Count() > count) FailUdp("more encoded than received");
  if (head.Count() > 0 && std::memcmp(head.Array()->data() + head.Offset(), data, static_cast<size_t>(head.Count())) != 0) {
    FailUdp("decoded messages encode to other bytes");
  }
  // The decoding stops only where no further whole chunk starts.
  const int32_t rest = count - head.Count();
  if (rest >= 6) {
    const uint32_t length = uint32_t(data[head.Count()]) | (uint32_t(data[head.Count() + 1]) << 8);
    if (length >= 4 && int64_t(length) + 2 <= rest) FailUdp("a whole chunk was left undecoded");
  }
  messages->Release();
  return static_cast<size_t>(n);
}

}  // namespace

size_t DecodeUdpDatagram(const uint8_t* data, size_t size) {
  return DecodeWith(0, data, size) + DecodeWith(4, data, size);
}

std::vector<std::vector<uint8_t>> UdpDatagramSeeds() {
  return {
      {6, 0, 1, 0, 0, 0, 0x41, 0x42, 4, 0, 2, 0, 0, 0},  // two messages without prefix
      {5, 0, 0, 0, 4, 0, 9, 0, 0, 0},                      // client id 5 and an empty message
      {1, 0, 0},                                           // shorter than a prefix
      {2, 0, 1, 0, 0, 0, 0},                               // a length below 4
      {7, 0, 0, 0, 9, 0, 1, 0, 0, 0, 1},                   // a chunk cut short
  };
}

}  // namespace Transport::Fuzz

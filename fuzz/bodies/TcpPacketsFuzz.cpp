/*
 * Checks that a TCP stream decodes the same however it is cut. DecodeTcpStream runs DecodePieces
 * twice over the same bytes, once whole and once in pieces drawn from the first byte, and aborts
 * when packets or error differ. CheckRoundTrip then frames the decoded packets again, encodes them
 * and expects the same packet back.
 */
#include "fuzz/bodies/TcpPacketsFuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/buffer/MemoryBufferPools.h"
#include "net/sockets/tcp/PacketCompositor.h"

namespace Transport::Fuzz {

namespace {

using namespace Transport::Transports::Tcp;

struct Decoded {
  PacketType Type;
  std::vector<uint8_t> Bytes;
  bool operator==(const Decoded&) const = default;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "tcp packets: %s\n", what);
  std::abort();
}

std::vector<uint8_t> BytesOf(const Packet& packet) {
  std::optional<std::vector<uint8_t>> form = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*packet.Buffer->ShowBufferUnsafe());
  if (!form) Fail("a decoded buffer does not write");
  return *form;
}

// Packets decoded before an error are kept beside it, so two runs can be compared up to the point
// where they stopped.
struct Run {
  std::vector<Decoded> Packets;
  std::optional<std::string> Error;
};

// Decodes the pieces [cuts[i], cuts[i+1]) in turn.
Run DecodePieces(const uint8_t* data, const std::vector<size_t>& cuts) {
  Run run;
  // One compositor serves all pieces of a run, so a frame cut between two pieces can be completed
  // by the later one.
  PacketCompositor compositor(TcpInfo::ReceiveMaxMessageSize);
  try {
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      compositor.DecodePackets(data, static_cast<int32_t>(cuts[i]), static_cast<int32_t>(cuts[i + 1] - cuts[i]),
                               [&](Packet packet) {
                                 // The bytes are copied out before the packet is released on the
                                 // next line.
                                 run.Packets.push_back(Decoded{packet.Type, BytesOf(packet)});
                                 packet.Release();
                               });
    }
  } catch (const std::exception& e) {
    run.Error = e.what();
  }
  compositor.Destroy();
  return run;
}

// A decoded packet's bytes framed again and sent through the sender's
// encoding decode to the same packet.
void CheckRoundTrip(const Decoded& decoded) {
  if (decoded.Type == PacketType::Invalid) return;
  // Four length bytes, one type byte, then the payload. The length counts the type byte too: 3
  // payload bytes give length 4 and a frame of 8 bytes.
  std::vector<uint8_t> frame(5 + decoded.Bytes.size());
  int32_t offset = 0;
  PacketCompositor::WriteUInt(static_cast<uint32_t>(decoded.Bytes.size() + 1), frame.data(), offset);
  frame[4] = static_cast<uint8_t>(decoded.Type);
  std::copy(decoded.Bytes.begin(), decoded.Bytes.end(), frame.begin() + 5);
  std::vector<uint8_t> encoded(16);
  int32_t length = -1;
  {
    PacketCompositor compositor(TcpInfo::ReceiveMaxMessageSize);
    compositor.DecodePackets(frame.data(), 0, static_cast<int32_t>(frame.size()),
                             [&](Packet packet) { length = PacketCompositor::EncodePacketTo(packet, encoded); });
    compositor.Destroy();
  }
  // The length stays -1 when no packet came out; 5 is the smallest frame, a header with no
  // payload.
  if (length < 5) Fail("a decoded frame does not decode again");
  Run back = DecodePieces(encoded.data(), {0, static_cast<size_t>(length)});
  if (back.Error || back.Packets.size() != 1 || !(back.Packets[0] == decoded)) Fail("an encoded packet decodes otherwise");
}

}  // namespace

size_t DecodeTcpStream(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint32_t seed = data[0] * 2654435761u + 1u;
  ++data;
  --size;
  std::vector<size_t> whole = {0, size};
  std::vector<size_t> cuts = {0};
  while (cuts.back() < size) {
    // Unsigned arithmetic wraps, so the same input gives the same cuts on replay. A step is at
    // least 1, which ends the loop, and the last cut is clamped to size. With no bytes after the
    // first, cuts stays {0} and the split run decodes no piece.
    seed = seed * 1103515245u + 12345u;
    // Mostly short pieces, now and then a long one.
    const size_t step = (seed >> 16) % 8 == 0 ? 1 + (seed >> 8) % 4096 : 1 + (seed >> 12) % 7;
    cuts.push_back(std::min(size, cuts.back() + step));
  }
  const Run one = DecodePieces(data, whole);
  const Run split = DecodePieces(data, cuts);
  if (one.Packets != split.Packets) Fail("pieces decode otherwise than the whole");
  if (one.Error != split.Error) Fail("pieces fail otherwise than the whole");
  // Searching backwards from position 0 can match only there, which makes this a prefix test.
  if (one.Error && one.Error->rfind("Invalid message size = ", 0) != 0) Fail("an unexpected error text");
  for (const Decoded& decoded : one.Packets) CheckRoundTrip(decoded);
  return one.Packets.size();
}

std::vector<std::vector<uint8_t>> TcpStreamSeeds() {
  // The first byte of each row seeds the cuts and the stream starts after it. In the fourth row
  // the length bytes 01 00 10 00 read as 1048577.
  return {
      {0x00, 1, 0, 0, 0, 4},                                  // Disconnect
      {0x07, 1, 0, 0, 0, 4, 1, 0, 0, 0, 3, 1, 0, 0},          // two frames and a partial third
      {0x11, 0, 0, 0, 0},                                     // zero length
      {0x23, 0x01, 0x00, 0x10, 0x00, 3},                      // over the limit
      {0x31, 3, 0, 0, 0, 3, 0xFF, 0xFF, 1, 0, 0, 0, 4},       // an undecodable payload, then Disconnect
  };
}

}  // namespace Transport::Fuzz

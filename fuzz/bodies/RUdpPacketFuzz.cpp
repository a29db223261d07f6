/*
 * Splits the fuzz input into datagrams and runs each one through DecodePacket and then through a
 * live NetManager, whose listener rejects, echoes or disconnects depending on the bytes it gets.
 * The manager's clock is a local counter that moves a fixed step after each datagram, so timers
 * run without waiting. A decoded payload that points outside its datagram aborts the process; a
 * datagram that does not decode is an ordinary result. The seeds are assembled byte by byte by
 * small helpers in the same framing that FeedDatagrams takes apart.
 */
#include "fuzz/bodies/RUdpPacketFuzz.h"

#include <cstdio>
#include <cstdlib>

#include "platform/rudp/RUdp.h"

namespace Platform::RUdp::Fuzz {

namespace {

struct EchoListener : INetEventListener {
  void OnPeerConnected(const std::shared_ptr<NetPeer>&) override {}
  void OnPeerDisconnected(const std::shared_ptr<NetPeer>&, const DisconnectInfo&) override {}
  void OnNetworkError(const SocketAddress&, SocketError) override {}
  void OnNetworkReceive(const std::shared_ptr<NetPeer>& peer, NetDataReader& reader, DeliveryMethod method) override {
    if (reader.AvailableBytes() > 0 && reader.RemainingData()[0] == 0xEE) {
      peer->Disconnect();
      return;
    }
    // ReliableOrdered messages go back at any length, the other methods only if the payload plus
    // two bytes fits the peer's Mtu: at an Mtu of 1400, 1398 bytes are echoed and 1399 are not.
    if (method == DeliveryMethod::ReliableOrdered || reader.AvailableBytes() + 2 <= static_cast<size_t>(peer->Mtu()))
      peer->Send(reader.RemainingData(), reader.AvailableBytes(), method);
    reader.SkipRemainingBytes();
  }
  void OnConnectionRequest(ConnectionRequest& request) override {
    if (request.Data().AvailableBytes() > 0 && request.Data().RemainingData()[0] == 0xFF)
      request.Reject();
    else
      request.Accept();
  }
};

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "decoder broke its contract: %s\n", what);
    std::abort();
  }
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// The top bit of the prefix selects the sender, so a seed datagram must stay below 0x8000 bytes;
// all of them then come from senders[0].
void Datagram(std::vector<uint8_t>& out, const std::vector<uint8_t>& datagram) {
  Put16(out, static_cast<uint16_t>(datagram.size()));
  out.insert(out.end(), datagram.begin(), datagram.end());
}

std::vector<uint8_t> Request(uint64_t connectId, std::vector<uint8_t> data) {
  std::vector<uint8_t> p = {1};
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(NetConstants::ProtocolId >> (8 * i)));
  for (int i = 0; i < 8; ++i) p.push_back(static_cast<uint8_t>(connectId >> (8 * i)));
  Put16(p, 1400);
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

// One datagram of one record.
std::vector<uint8_t> Data(uint8_t epoch, uint16_t seq, bool end, std::vector<uint8_t> payload) {
  std::vector<uint8_t> p = {6, epoch};
  Put16(p, seq);
  // The length takes the low 15 bits and the end mark the top one: three bytes with end set give
  // 0x8003, written as 03 80.
  Put16(p, static_cast<uint16_t>(payload.size() | (end ? 0x8000u : 0u)));
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

}  // namespace

size_t FeedDatagrams(const uint8_t* data, size_t size) {
  // The manager keeps a pointer to the listener and a reference to now, so both are declared
  // before it and destroyed after it.
  EchoListener listener;
  int64_t now = 1000;
  NetManager manager(&listener, [&now] { return now; });
  manager.MaxMessageSize = 64 * 1024;
  manager.DisconnectTimeout = 2000;
  const SocketAddress senders[2] = {SocketAddress(Net::IpAddress::IPv4(10, 0, 0, 1), 5000),
                                    SocketAddress(Net::IpAddress::IPv4(10, 0, 0, 2), 6000)};
  size_t decoded = 0;
  size_t at = 0;
  while (at + 2 <= size) {
    const uint16_t prefix = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
    at += 2;
    // A prefix of 0x8005 with three bytes left gives a three-byte datagram from senders[1]. A zero
    // length is fed as an empty datagram, and the loop still moves on by the prefix.
    const size_t length = std::min<size_t>(prefix & 0x7FFF, size - at);
    const uint8_t* datagram = data + at;
    at += length;
    PacketView view;
    if (DecodePacket(datagram, length, view)) {
      ++decoded;
      if (view.Payload != nullptr) {
        Check(view.Payload >= datagram && view.Payload + view.PayloadSize <= datagram + length, "payload bounds");
      } else {
        Check(view.PayloadSize == 0, "payload without data");
      }
    }
    // Datagrams that DecodePacket refused are fed as well, so the manager meets malformed input
    // too.
    manager.ReceiveDatagram(senders[prefix >> 15], datagram, length);
    manager.PollEvents();
    // 55 datagrams move the clock by 2035, past the DisconnectTimeout of 2000, so long inputs can
    // reach the timeouts.
    now += 37;
    manager.Update();
    manager.PollEvents();
  }
  return decoded;
}

std::vector<std::vector<uint8_t>> SeedInputs() {
  std::vector<std::vector<uint8_t>> seeds;
  const uint64_t id = 0x1122334455667788ull;
  const uint8_t epoch = 0x88;
  {
    std::vector<uint8_t> in;
    Datagram(in, Request(id, {0, 'k', 'e', 'y'}));
    Datagram(in, Data(epoch, 0, true, {1, 2, 3}));
    Datagram(in, Data(epoch, 2, true, {7}));
    // Sequence 1 comes after 2, so the records arrive out of order.
    Datagram(in, Data(epoch, 1, true, {4, 5}));
    Datagram(in, {8, epoch, 0, 0, 0, 0, 0, 0});
    Datagram(in, {8, epoch, 3, 0, 0, 0, 0, 0});
    Datagram(in, {9, epoch, 1, 0});
    seeds.push_back(in);
  }
  {
    std::vector<uint8_t> in;
    Datagram(in, Request(id, {1}));
    // Only the third record has the end mark, so the three make one message of 2010 bytes. The
    // 0xEE message after it makes the listener disconnect.
    Datagram(in, Data(epoch, 0, false, std::vector<uint8_t>(1000, 9)));
    Datagram(in, Data(epoch, 1, false, std::vector<uint8_t>(1000, 8)));
    Datagram(in, Data(epoch, 2, true, std::vector<uint8_t>(10, 7)));
    Datagram(in, Data(epoch, 3, true, {0xEE}));
    Datagram(in, {5, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11});
    seeds.push_back(in);
  }
  {
    std::vector<uint8_t> in;
    Datagram(in, Request(id, {0xFF}));
    Datagram(in, Request(id + 1, {0}));
    std::vector<uint8_t> bye = {4};
    for (int i = 0; i < 8; ++i) bye.push_back(static_cast<uint8_t>((id + 1) >> (8 * i)));
    bye.insert(bye.end(), {3, 0, 'b', 'y', 'e'});
    Datagram(in, bye);
    seeds.push_back(in);
  }
  {
    std::vector<uint8_t> in;
    // No request precedes these, so they reach a manager with no connection open.
    Datagram(in, {11, 0, 1, 2, 3});
    Datagram(in, {2, 1, 2, 3, 4, 5, 6, 7, 8, 0x78, 0x05});
    Datagram(in, {3, 1, 2, 3, 4, 5, 6, 7, 8});
    Datagram(in, {10, 0, 0, 0});
    seeds.push_back(in);
  }
  return seeds;
}

}  // namespace Platform::RUdp::Fuzz

// Reliable UDP on loopback: our library and the rudp3 transports against
// ENet's reliable packets. One thread drives both ends; a window of 64
// payloads is kept in flight, each echoed by the server. An iteration is one
// echo back at the client; the counters give the round trip's p50 and p99.
// Every payload carries its index; each side checks that every echo comes
// back whole and in order (during the warm-up, before timing, and after).

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "net/sockets/rudp3/RUdp3Client.h"
#include "net/sockets/rudp3/RUdp3Server.h"
#include "platform/rudp/RUdp.h"
#include "testing/net/EchoSession.h"
#include "testing/net/ManualRunner.h"

namespace {

constexpr int32_t kInFlight = 64;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Send times of the payloads in flight, and the round trips measured.
struct RoundTrips {
  std::deque<int64_t> SentAt;
  std::vector<int64_t> Samples;
  void Sent() { SentAt.push_back(NowNs()); }
  void Echoed() {
    if (SentAt.empty()) return;
    Samples.push_back(NowNs() - SentAt.front());
    SentAt.pop_front();
  }
  void Report(benchmark::State& state, size_t payload) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(payload));
    if (Samples.empty()) return;
    std::sort(Samples.begin(), Samples.end());
    state.counters["p50_us"] = double(Samples[Samples.size() / 2]) / 1000.0;
    state.counters["p99_us"] = double(Samples[Samples.size() * 99 / 100]) / 1000.0;
  }
};

// The payload of one message: its index in the first four bytes, then a
// fixed pattern. Checks what comes back against it.
class Payload {
 public:
  explicit Payload(size_t size) : mBytes(std::max<size_t>(size, 4), 0x5A) {}
  // The bytes of the next message to send.
  const std::vector<uint8_t>& Next() {
    std::memcpy(mBytes.data(), &mSent, 4);
    ++mSent;
    return mBytes;
  }
  void Echoed(const uint8_t* data, size_t size) {
    uint32_t index = 0;
    if (size == mBytes.size()) std::memcpy(&index, data, 4);
    mGood = mGood && size == mBytes.size() && index == mEchoed &&
            std::memcmp(data + 4, mBytes.data() + 4, size - 4) == 0;
    ++mEchoed;
  }
  // An echo that is not a payload of ours.
  void Broken() {
    mGood = false;
    ++mEchoed;
  }
  bool Good() const { return mGood; }

 private:
  std::vector<uint8_t> mBytes;
  uint32_t mSent = 0;
  uint32_t mEchoed = 0;
  bool mGood = true;
};

constexpr const char* kEchoMismatch = "echoes lost, reordered or changed";

// ---------------------------------------------------------------- our library

struct EchoServer : Platform::RUdp::INetEventListener {
  void OnPeerConnected(const std::shared_ptr<Platform::RUdp::NetPeer>&) override {}
  void OnPeerDisconnected(const std::shared_ptr<Platform::RUdp::NetPeer>&, const Platform::RUdp::DisconnectInfo&) override {}
  void OnNetworkError(const Platform::Net::SocketAddress&, Platform::Net::SocketError) override {}
  void OnNetworkReceive(const std::shared_ptr<Platform::RUdp::NetPeer>& peer, Platform::RUdp::NetDataReader& reader,
                        Platform::RUdp::DeliveryMethod method) override {
    peer->Send(reader.RemainingData(), reader.AvailableBytes(), method);
  }
  void OnConnectionRequest(Platform::RUdp::ConnectionRequest& request) override { request.Accept(); }
};

struct CountingClient : Platform::RUdp::INetEventListener {
  int64_t Received = 0;
  bool Connected = false;
  RoundTrips* Trips = nullptr;
  Payload* Sent = nullptr;
  void OnPeerConnected(const std::shared_ptr<Platform::RUdp::NetPeer>&) override { Connected = true; }
  void OnPeerDisconnected(const std::shared_ptr<Platform::RUdp::NetPeer>&, const Platform::RUdp::DisconnectInfo&) override {}
  void OnNetworkError(const Platform::Net::SocketAddress&, Platform::Net::SocketError) override {}
  void OnNetworkReceive(const std::shared_ptr<Platform::RUdp::NetPeer>&, Platform::RUdp::NetDataReader& reader,
                        Platform::RUdp::DeliveryMethod) override {
    ++Received;
    Sent->Echoed(reader.RemainingData(), reader.AvailableBytes());
    if (Trips != nullptr) Trips->Echoed();
  }
  void OnConnectionRequest(Platform::RUdp::ConnectionRequest& request) override { request.Reject(); }
};

void LibraryOurs(benchmark::State& state) {
  const size_t payload = static_cast<size_t>(state.range(0));
  EchoServer serverEvents;
  CountingClient clientEvents;
  Platform::RUdp::NetManager server(&serverEvents);
  Platform::RUdp::NetManager client(&clientEvents);
  if (!server.Start(Platform::Net::IpAddress::IPv4(127, 0, 0, 1), std::nullopt, 0) || !client.Start()) {
    state.SkipWithError("no sockets");
    return;
  }
  auto peer = client.Connect(
      Platform::Net::SocketAddress(Platform::Net::IpAddress::IPv4(127, 0, 0, 1), server.LocalPort()),
      Platform::RUdp::NetDataWriter());
  auto service = [&] {
    client.Update();
    server.Update();
    server.PollEvents();
    client.PollEvents();
  };
  for (int i = 0; i < 100000 && !clientEvents.Connected; ++i) service();
  Payload data(payload);
  clientEvents.Sent = &data;
  RoundTrips trips;
  clientEvents.Trips = &trips;
  int64_t sent = 0;
  auto runUntil = [&](int64_t target) {
    while (clientEvents.Received < target) {
      while (sent - clientEvents.Received < kInFlight) {
        const std::vector<uint8_t>& bytes = data.Next();
        peer->Send(bytes.data(), bytes.size(), Platform::RUdp::DeliveryMethod::ReliableOrdered);
        trips.Sent();
        ++sent;
      }
      service();
    }
  };
  runUntil(2000);  // warm
  if (!BenchSupport::Check(state, data.Good(), kEchoMismatch)) return;
  trips.Samples.clear();
  int64_t target = clientEvents.Received;
  {
    BenchSupport::AllocationCount allocations(state);
    for (auto _ : state) runUntil(++target);
  }
  BenchSupport::Check(state, data.Good(), kEchoMismatch);
  trips.Report(state, payload);
}

// ---------------------------------------------------------------- ENet

void LibraryENet(benchmark::State& state) {
  const size_t payload = static_cast<size_t>(state.range(0));
  if (enet_initialize() != 0) {
    state.SkipWithError("enet_initialize");
    return;
  }
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = 0;
  ENetHost* server = enet_host_create(&address, 4, 1, 0, 0);
  ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
  if (server == nullptr || client == nullptr) {
    state.SkipWithError("enet_host_create");
    return;
  }
  ENetAddress bound{};
  enet_socket_get_address(server->socket, &bound);
  enet_address_set_host(&bound, "127.0.0.1");
  ENetPeer* peer = enet_host_connect(client, &bound, 1, 0);
  bool connected = false;
  int64_t received = 0;
  Payload data(payload);
  RoundTrips trips;
  bool measuring = false;
  auto service = [&] {
    ENetEvent event;
    while (enet_host_service(server, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        ENetPacket* echo =
            enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(event.peer, 0, echo);
        enet_packet_destroy(event.packet);
      }
    }
    enet_host_flush(server);
    while (enet_host_service(client, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        ++received;
        data.Echoed(event.packet->data, event.packet->dataLength);
        if (measuring) trips.Echoed();
        enet_packet_destroy(event.packet);
      }
    }
    enet_host_flush(client);
  };
  for (int i = 0; i < 100000 && !connected; ++i) service();
  int64_t sent = 0;
  auto runUntil = [&](int64_t target) {
    while (received < target) {
      while (sent - received < kInFlight) {
        const std::vector<uint8_t>& bytes = data.Next();
        enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        if (measuring) trips.Sent();
        ++sent;
      }
      service();
    }
  };
  runUntil(2000);
  // Start measuring round trips with nothing of the warm-up in flight.
  runUntil(sent);
  measuring = true;
  if (BenchSupport::Check(state, data.Good(), kEchoMismatch)) {
    int64_t target = received;
    {
      BenchSupport::AllocationCount allocations(state);
      for (auto _ : state) runUntil(++target);
    }
    BenchSupport::Check(state, data.Good(), kEchoMismatch);
    trips.Report(state, payload);
  }
  enet_peer_reset(peer);
  enet_host_destroy(client);
  enet_host_destroy(server);
  enet_deinitialize();
}

// ---------------------------------------------------------------- rudp3 transports

using Testing::Net::ManualRunner;

using namespace Transport;
using namespace Transport::Abstractions;

using Testing::Net::EchoAcceptor;

class CountingHandler final : public IAckRawClientHandler {
 public:
  AckBytes GetAckData() override { return ByteArray{'b', 'e', 'n', 'c', 'h'}; }
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment&) override { mEndPoint = endPoint; }
  void OnReceived(IMemoryBufferHolder* buffer) override {
    ByteArraySegment bytes;
    if (buffer->ShowBufferUnsafe()->PopFirst().AsArray(bytes)) {
      mSent->Echoed(bytes.Array()->data() + bytes.Offset(), size_t(bytes.Count()));
    } else {
      mSent->Broken();
    }
    buffer->Release();
    ++mReceived;
    if (mTrips != nullptr) mTrips->Echoed();
  }
  void OnDisconnected(const StopReasonPtr&) override {}
  void OnStopped(const StopReasonPtr&) override {}
  IAckRawServerEndpoint* mEndPoint = nullptr;
  int64_t mReceived = 0;
  RoundTrips* mTrips = nullptr;
  Payload* mSent = nullptr;
};

void TransportRUdp3(benchmark::State& state) {
  using namespace Transport::Transports::RUdp3;
  const size_t payload = static_cast<size_t>(state.range(0));
  const auto timeout = Shared::DeltaTime::FromMiliseconds(10000);
  ManualRunner serverRunner;
  ManualRunner clientRunner;
  EchoAcceptor ack;
  AckRUdp3Server server(Platform::Net::IpAddress::IPv4(127, 0, 0, 1), 0, timeout, 0, {}, &serverRunner);
  server.Init(&ack);
  if (!server.Start(nullptr, nullptr)) {
    state.SkipWithError("server start");
    return;
  }
  CountingHandler handler;
  AckRUdp3Client client(Platform::Net::IpAddress::IPv4(127, 0, 0, 1), server.LocalPort(), timeout,
                        static_cast<int32_t>(state.range(1)), &clientRunner);
  client.Init(&handler);
  client.Start(nullptr, nullptr);
  auto service = [&] {
    clientRunner.Tick();
    serverRunner.Tick();
  };
  for (int i = 0; i < 100000 && handler.mEndPoint == nullptr; ++i) service();
  if (handler.mEndPoint == nullptr) {
    state.SkipWithError("no connection");
    return;
  }
  Payload data(payload);
  handler.mSent = &data;
  auto* pool = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
  RoundTrips trips;
  int64_t sent = 0;
  auto runUntil = [&](int64_t target) {
    while (handler.mReceived < target) {
      while (sent - handler.mReceived < kInFlight) {
        auto* buffer = pool->AllocateSelfHolding();
        const std::vector<uint8_t>& bytes = data.Next();
        buffer->PushArrayCopy(bytes.data(), int32_t(bytes.size()), false);
        handler.mEndPoint->Send(buffer);
        if (handler.mTrips != nullptr) trips.Sent();
        ++sent;
      }
      service();
    }
  };
  runUntil(2000);
  runUntil(sent);
  handler.mTrips = &trips;
  if (BenchSupport::Check(state, data.Good(), kEchoMismatch)) {
    int64_t target = handler.mReceived;
    {
      BenchSupport::AllocationCount allocations(state);
      for (auto _ : state) runUntil(++target);
    }
    BenchSupport::Check(state, data.Good(), kEchoMismatch);
    trips.Report(state, payload);
  }
  client.Stop(nullptr);
  for (int i = 0; i < 3; ++i) service();
  server.Stop(nullptr);
  for (int i = 0; i < 3; ++i) service();
}

BENCHMARK(LibraryOurs)->Name("ReliableEcho/ours")->Arg(100)->Arg(4096);
BENCHMARK(LibraryENet)->Name("ReliableEcho/enet")->Arg(100)->Arg(4096);
// rudp3 carries messages of up to 480 bytes; plain and reconnectable sessions.
BENCHMARK(TransportRUdp3)->Name("Rudp3Echo/ours")->Args({100, 0})->Args({100, 3});
BENCHMARK(LibraryENet)->Name("Rudp3Echo/enet")->Args({100, 0})->Args({100, 3});

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Reliable UDP against ENet",
                                     {
                                         {"/ours", "/enet"},
                                     });
}

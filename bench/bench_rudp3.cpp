// Reliable UDP on loopback: our library and the rudp3 transports against
// ENet's reliable packets. One thread drives both ends; a window of 64
// payloads is kept in flight, each echoed by the server. An iteration is one
// echo back at the client; the counters give the round trip's p50 and p99.
// Every payload carries its index; each side checks that every echo comes
// back whole and in order (during the warm-up, before timing, and after).
// "Rudp3Peers200": one rudp3 server with 200 clients on sockets of their own,
// each keeping one 100 B payload in flight, against an ENet server host with
// 200 client hosts doing the same; one thread drives every end. An iteration
// is one echo at any client: requests per second, p50 and p99.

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

// The window is topped up to this number before each service pass, so the round trips include
// queueing behind up to 63 other payloads.
constexpr int32_t IN_FLIGHT = 64;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Send times of the payloads in flight, and the round trips measured.
struct RoundTrips {
  // Times are paired with echoes purely by order: the oldest send belongs to the next echo. This
  // holds only for ordered, reliable delivery, and only if both ends of the queue start recording
  // with nothing in flight.
  std::deque<int64_t> SentAt;
  std::vector<int64_t> Samples;
  void Sent() { SentAt.push_back(NowNs()); }
  void Echoed() {
    // An echo without a recorded send is ignored, as front() of an empty deque is undefined.
    if (SentAt.empty()) return;
    Samples.push_back(NowNs() - SentAt.front());
    SentAt.pop_front();
  }
  // One iteration is one echo, so the iterations are the items, and bytes count the payload in one
  // direction only. Samples are nanoseconds, divided into microseconds: of 200 sorted samples, p50
  // is element 100 and p99 element 198.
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
  // Sizes below 4 are raised to 4, so that the index always fits.
  explicit Payload(size_t size) : mBytes(std::max<size_t>(size, 4), 0x5A) {}
  // The bytes of the next message to send.
  const std::vector<uint8_t>& Next() {
    // The same buffer is rewritten for every message, so the caller must be done with the returned
    // bytes, or have copied them, before it calls Next again.
    std::memcpy(mBytes.data(), &mSent, 4);
    ++mSent;
    return mBytes;
  }
  void Echoed(const uint8_t* data, size_t size) {
    uint32_t index = 0;
    if (size == mBytes.size()) std::memcpy(&index, data, 4);
    // The size test comes first and stops the chain, so that memcmp neither reads past a short
    // echo nor gets a wrapped size - 4. The comparison starts at byte 4 because the first four
    // bytes of mBytes already hold the index of the latest message sent, not of the one coming
    // back. Once false, the result stays false.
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
  // This counts arrivals, good or bad, and so is the index the next echo must carry. It wraps at
  // the same message as mSent.
  uint32_t mEchoed = 0;
  bool mGood = true;
};

constexpr const char* ECHO_MISMATCH = "echoes lost, reordered or changed";

// ---------------------------------------------------------------- our library

struct EchoServer : Platform::RUdp::INetEventListener {
  void OnPeerConnected(const std::shared_ptr<Platform::RUdp::NetPeer>&) override {}
  void OnPeerDisconnected(const std::shared_ptr<Platform::RUdp::NetPeer>&, const Platform::RUdp::DisconnectInfo&) override {}
  void OnNetworkError(const Platform::Net::SocketAddress&, Platform::Net::SocketError) override {}
  void OnNetworkReceive(const std::shared_ptr<Platform::RUdp::NetPeer>& peer, Platform::RUdp::NetDataReader& reader,
                        Platform::RUdp::DeliveryMethod method) override {
    // The bytes go back as they came and by the same delivery method, so the client's choice of
    // reliable and ordered holds in both directions.
    peer->Send(reader.RemainingData(), reader.AvailableBytes(), method);
  }
  void OnConnectionRequest(Platform::RUdp::ConnectionRequest& request) override { request.Accept(); }
};

// Sent has to be set before the first echo arrives, as it is used without a test; Trips may stay
// null, and then no round trips are taken.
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

// Both managers live on this thread: the service lambda gives them turns, runUntil keeps the
// window full around it, and the listeners count what comes back. The timed loop starts only after
// the window has been drained and the warm-up echoes have passed the check.
void LibraryOurs(benchmark::State& state) {
  const size_t payload = static_cast<size_t>(state.range(0));
  EchoServer serverEvents;
  CountingClient clientEvents;
  Platform::RUdp::NetManager server(&serverEvents);
  Platform::RUdp::NetManager client(&clientEvents);
  // Port 0 leaves the choice to the system; LocalPort tells the client below where to connect.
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
  // The number of passes is bounded instead of the time, as each pass does its work on this
  // thread.
  for (int i = 0; i < 100000 && !clientEvents.Connected; ++i) service();
  Payload data(payload);
  clientEvents.Sent = &data;
  RoundTrips trips;
  clientEvents.Trips = &trips;
  int64_t sent = 0;
  // Sends until 64 payloads are out, then services both ends, until the target is reached. One
  // pass can bring several echoes: if the target is 2001 and the count reaches 2005, the next four
  // iterations return at once. The cost per iteration is therefore an average over such groups.
  auto runUntil = [&](int64_t target) {
    while (clientEvents.Received < target) {
      while (sent - clientEvents.Received < IN_FLIGHT) {
        const std::vector<uint8_t>& bytes = data.Next();
        peer->Send(bytes.data(), bytes.size(), Platform::RUdp::DeliveryMethod::ReliableOrdered);
        // The time is taken after Send has returned, so the send call itself is not in the sample.
        // The echo cannot overtake it, because it is handled on this thread, in service().
        trips.Sent();
        ++sent;
      }
      service();
    }
  };
  runUntil(2000);  // warm
  // Round trips count from a drained pipe: nothing of the warm-up in flight.
  for (int i = 0; i < 1000000 && clientEvents.Received < sent; ++i) service();
  if (!BenchSupport::Check(state, data.Good() && clientEvents.Received == sent, ECHO_MISMATCH)) return;
  // The trips were recorded through the warm-up as well. The pipe is empty here, so no send time
  // is left waiting and only the samples have to go.
  trips.Samples.clear();
  int64_t target = clientEvents.Received;
  {
    // The inner block ends the counter's life with the timed loop, ahead of the final check and
    // the sorting in Report.
    BenchSupport::AllocationCount allocations(state);
    for (auto _ : state) runUntil(++target);
  }
  BenchSupport::Check(state, data.Good(), ECHO_MISMATCH);
  trips.Report(state, payload);
}

// ---------------------------------------------------------------- ENet

void LibraryENet(benchmark::State& state) {
  const size_t payload = static_cast<size_t>(state.range(0));
  // This function initialises and releases ENet itself, as main does not, so every host must be
  // gone before the release at its end.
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
  // The host was created with port 0, so the port the system gave it is read from the socket. The
  // address is then set to loopback again for the client to connect to.
  enet_socket_get_address(server->socket, &bound);
  enet_address_set_host(&bound, "127.0.0.1");
  ENetPeer* peer = enet_host_connect(client, &bound, 1, 0);
  bool connected = false;
  int64_t received = 0;
  Payload data(payload);
  RoundTrips trips;
  // Switches the recording of sends and echoes together. It may turn on only when nothing is in
  // flight: otherwise the first echo of an older payload would take the send time of a newer one.
  bool measuring = false;
  auto service = [&] {
    ENetEvent event;
    // A timeout of 0 makes the call return at once when there is nothing to do. Waiting here would
    // hold up the client, which runs on the same thread.
    while (enet_host_service(server, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        ENetPacket* echo =
            enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(event.peer, 0, echo);
        enet_packet_destroy(event.packet);
      }
    }
    // Sends the queued echoes now, so that the client serviced next can already find them on its
    // socket.
    enet_host_flush(server);
    while (enet_host_service(client, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        ++received;
        // The check reads the packet's own memory, so it comes before the packet is destroyed.
        data.Echoed(event.packet->data, event.packet->dataLength);
        if (measuring) trips.Echoed();
        enet_packet_destroy(event.packet);
      }
    }
    enet_host_flush(client);
  };
  for (int i = 0; i < 100000 && !connected; ++i) service();
  int64_t sent = 0;
  // The same window as in LibraryOurs, so that both sides carry an equal load: a payload goes out
  // only when fewer than 64 are unanswered.
  auto runUntil = [&](int64_t target) {
    while (received < target) {
      while (sent - received < IN_FLIGHT) {
        const std::vector<uint8_t>& bytes = data.Next();
        enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        if (measuring) trips.Sent();
        ++sent;
      }
      service();
    }
  };
  runUntil(2000);
  // Round trips count from a drained pipe: servicing without sending until
  // every warm-up payload is back, so that no echo of one is paired with a
  // send time of the timed loop.
  for (int i = 0; i < 1000000 && received < sent; ++i) service();
  measuring = true;
  // A failed check skips the timing but not the cleanup below, so ENet is released either way.
  if (BenchSupport::Check(state, data.Good() && received == sent, ECHO_MISMATCH)) {
    int64_t target = received;
    {
      BenchSupport::AllocationCount allocations(state);
      for (auto _ : state) runUntil(++target);
    }
    BenchSupport::Check(state, data.Good(), ECHO_MISMATCH);
    trips.Report(state, payload);
  }
  // The reset drops the connection without a farewell to the server, which is about to be
  // destroyed as well. The hosts go before the library is released.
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

// The transports' counterpart of CountingClient. Its fields are plain, without atomics, because
// the benchmark ticks both runners on its own thread. mSent must be set before the first echo
// comes in.
class CountingHandler final : public IAckRawClientHandler {
 public:
  AckBytes GetAckData() override { return ByteArray{'b', 'e', 'n', 'c', 'h'}; }
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment&) override { mEndPoint = endPoint; }
  void OnReceived(IMemoryBufferHolder* buffer) override {
    ByteArraySegment bytes;
    // The whole payload, index included, travels as one array element, and Payload does the taking
    // apart.
    if (buffer->ShowBufferUnsafe()->PopFirst().AsArray(bytes)) {
      mSent->Echoed(bytes.Array()->data() + bytes.Offset(), size_t(bytes.Count()));
    } else {
      mSent->Broken();
    }
    // The bytes may lie inside the buffer, so it is released only after they have been compared.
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

// Warm-up, draining, check and timing go as in the ENet benchmark, with the runners' ticks taking
// the place of the service calls. The handler is the only way back from the client: it reports the
// endpoint, the count and the round trips.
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
  // The second benchmark argument is handed to the client here: 0 in one registered run and 3 in
  // the other.
  AckRUdp3Client client(Platform::Net::IpAddress::IPv4(127, 0, 0, 1), server.LocalPort(), timeout,
                        static_cast<int32_t>(state.range(1)), &clientRunner);
  client.Init(&handler);
  client.Start(nullptr, nullptr);
  auto service = [&] {
    clientRunner.Tick();
    serverRunner.Tick();
  };
  // The endpoint is set by OnConnected, so a non-null pointer ends the wait. The test after the
  // loop tells success from having run out of passes.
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
      while (sent - handler.mReceived < IN_FLIGHT) {
        auto* buffer = pool->AllocateSelfHolding();
        const std::vector<uint8_t>& bytes = data.Next();
        // The bytes are copied into the pooled buffer, since Payload rewrites its own at the next
        // message.
        buffer->PushArrayCopy(bytes.data(), int32_t(bytes.size()), false);
        handler.mEndPoint->Send(buffer);
        // The handler's pointer doubles as the switch for measuring: while it is null, in the
        // warm-up, neither sends nor echoes are recorded, so the two stay in step.
        if (handler.mTrips != nullptr) trips.Sent();
        ++sent;
      }
      service();
    }
  };
  runUntil(2000);
  // Round trips count from a drained pipe, as for ENet.
  for (int i = 0; i < 1000000 && handler.mReceived < sent; ++i) service();
  handler.mTrips = &trips;
  if (BenchSupport::Check(state, data.Good() && handler.mReceived == sent, ECHO_MISMATCH)) {
    int64_t target = handler.mReceived;
    {
      BenchSupport::AllocationCount allocations(state);
      for (auto _ : state) runUntil(++target);
    }
    BenchSupport::Check(state, data.Good(), ECHO_MISMATCH);
    trips.Report(state, payload);
  }
  // The client goes first, while the server is still there. The passes after each Stop give both
  // runners a few more turns, since nothing else ticks them.
  client.Stop(nullptr);
  for (int i = 0; i < 3; ++i) service();
  server.Stop(nullptr);
  for (int i = 0; i < 3; ++i) service();
}

// ---------------------------------------------------------------- 200 peers

constexpr int32_t PEERS = 200;
// Well under the 480 bytes a rudp3 message can carry.
constexpr size_t PEER_PAYLOAD = 100;

// Every client's one payload in flight, and the round trips of all.
struct PeerCrowd {
  // Each client has a Payload of its own, because order is kept per connection: echoes of
  // different clients may arrive in any order without failing the check.
  std::vector<Payload> Payloads = std::vector<Payload>(PEERS, Payload(PEER_PAYLOAD));
  // One slot a client is enough, since a client sends again only after its last payload has come
  // back.
  std::vector<int64_t> SentAt = std::vector<int64_t>(PEERS, 0);
  // A client is listed at most once, as it is added when its one payload returns and sends again
  // only after being taken from here. The room reserved for 200 entries is therefore enough.
  std::vector<int32_t> Ready;  // clients whose payload came back
  std::vector<int64_t> Samples;
  int64_t Received = 0;
  bool Measuring = false;
  PeerCrowd() {
    Ready.reserve(PEERS);
    Samples.reserve(1 << 20);
  }
  void Echoed(int32_t client, const uint8_t* data, size_t size) {
    Payloads[size_t(client)].Echoed(data, size);
    // Samples beyond the reserved room are dropped, so recording does not allocate in the timed
    // loop.
    if (Measuring && Samples.size() < Samples.capacity()) Samples.push_back(NowNs() - SentAt[size_t(client)]);
    Ready.push_back(client);
    ++Received;
  }
  void Broken(int32_t client) {
    Payloads[size_t(client)].Broken();
    // A broken echo gives no sample but makes the client ready again; otherwise it would stay
    // silent and the rest of the run would go on with one client fewer.
    Ready.push_back(client);
    ++Received;
  }
  bool Good() const {
    for (const Payload& p : Payloads) {
      if (!p.Good()) return false;
    }
    return true;
  }
  // Sends through `send(client, bytes)` for every client that is ready.
  template <class Send>
  void SendReady(Send&& send) {
    // The list must not change while it is walked, so `send` may not handle echoes, which would
    // append to it. Both callers take echoes in only through their service lambda, after this
    // returns.
    for (int32_t client : Ready) {
      // The time is taken before the payload is prepared, so preparing and sending it count
      // towards the round trip.
      SentAt[size_t(client)] = NowNs();
      send(client, Payloads[size_t(client)].Next());
    }
    Ready.clear();
  }
  void Report(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    if (Samples.empty()) return;
    std::sort(Samples.begin(), Samples.end());
    state.counters["p50_us"] = double(Samples[Samples.size() / 2]) / 1000.0;
    state.counters["p99_us"] = double(Samples[Samples.size() * 99 / 100]) / 1000.0;
  }
};

class CrowdHandler final : public IAckRawClientHandler {
 public:
  CrowdHandler(PeerCrowd& crowd, int32_t index) : mCrowd(crowd), mIndex(index) {}
  // The server tells its sessions apart by what the clients ack with.
  AckBytes GetAckData() override {
    // The index is split into two bytes, low one first: client 199 acks with 199 and 0, and an
    // index of 300 would give 44 and 1.
    return ByteArray{'b', 'e', 'n', 'c', 'h', uint8_t(mIndex & 0xFF), uint8_t(mIndex >> 8)};
  }
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment&) override { mEndPoint = endPoint; }
  void OnReceived(IMemoryBufferHolder* buffer) override {
    ByteArraySegment bytes;
    if (buffer->ShowBufferUnsafe()->PopFirst().AsArray(bytes)) {
      mCrowd.Echoed(mIndex, bytes.Array()->data() + bytes.Offset(), size_t(bytes.Count()));
    } else {
      mCrowd.Broken(mIndex);
    }
    buffer->Release();
  }
  void OnDisconnected(const StopReasonPtr&) override {}
  void OnStopped(const StopReasonPtr&) override {}
  IAckRawServerEndpoint* mEndPoint = nullptr;

 private:
  PeerCrowd& mCrowd;
  int32_t mIndex;
};

void Peers200Ours(benchmark::State& state) {
  using namespace Transport::Transports::RUdp3;
  const auto timeout = Shared::DeltaTime::FromMiliseconds(10000);
  const auto localhost = Platform::Net::IpAddress::IPv4(127, 0, 0, 1);
  PeerCrowd crowd;
  std::vector<std::unique_ptr<CrowdHandler>> handlers;
  // The clients get raw pointers to these handlers, which in turn refer to the crowd. Declared in
  // this order, the crowd and the handlers outlive the clients.
  for (int32_t i = 0; i < PEERS; ++i) handlers.push_back(std::make_unique<CrowdHandler>(crowd, i));
  ManualRunner serverRunner;
  ManualRunner clientRunner;
  EchoAcceptor ack;
  AckRUdp3Server server(localhost, 0, timeout, 0, {}, &serverRunner);
  server.Init(&ack);
  if (!server.Start(nullptr, nullptr)) {
    state.SkipWithError("server start");
    return;
  }
  std::vector<std::unique_ptr<AckRUdp3Client>> clients;
  for (int32_t i = 0; i < PEERS; ++i) {
    // All clients share one runner, so a single tick of it serves the 200 of them.
    clients.push_back(std::make_unique<AckRUdp3Client>(localhost, server.LocalPort(), timeout, 0, &clientRunner));
    clients.back()->Init(handlers[size_t(i)].get());
    clients.back()->Start(nullptr, nullptr);
  }
  auto service = [&] {
    clientRunner.Tick();
    serverRunner.Tick();
  };
  auto connected = [&] {
    for (const auto& h : handlers) {
      if (h->mEndPoint == nullptr) return false;
    }
    return true;
  };
  for (int i = 0; i < 200000 && !connected(); ++i) service();
  // Used when connecting fails and at the normal end. The clients are stopped before the server,
  // each step followed by a few passes.
  auto stop = [&] {
    for (auto& c : clients) c->Stop(nullptr);
    for (int i = 0; i < 3; ++i) service();
    server.Stop(nullptr);
    for (int i = 0; i < 3; ++i) service();
  };
  if (!connected()) {
    state.SkipWithError("not every client connected");
    stop();
    return;
  }
  auto* pool = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
  auto send = [&](int32_t client, const std::vector<uint8_t>& bytes) {
    auto* buffer = pool->AllocateSelfHolding();
    buffer->PushArrayCopy(bytes.data(), int32_t(bytes.size()), false);
    handlers[size_t(client)]->mEndPoint->Send(buffer);
  };
  // Marking every client ready makes the first pass send one payload for each; after that only a
  // returned echo puts a client back on the list.
  for (int32_t i = 0; i < PEERS; ++i) crowd.Ready.push_back(i);
  // Each pass sends for the clients whose echo has come and then services both ends. A pass may
  // bring up to 200 echoes, so many iterations find their target already met and return at once.
  auto runUntil = [&](int64_t target) {
    while (crowd.Received < target) {
      crowd.SendReady(send);
      service();
    }
  };
  runUntil(int64_t(PEERS) * 10);  // warm: ten round trips a client
  // No draining is needed here: send times are kept for each client and also during the warm-up,
  // so a payload still in flight already has its right time stored.
  crowd.Measuring = true;
  if (BenchSupport::Check(state, crowd.Good(), ECHO_MISMATCH)) {
    int64_t target = crowd.Received;
    {
      BenchSupport::AllocationCount allocations(state);
      for (auto _ : state) runUntil(++target);
    }
    BenchSupport::Check(state, crowd.Good(), ECHO_MISMATCH);
    crowd.Report(state);
  }
  stop();
}

void Peers200ENet(benchmark::State& state) {
  if (enet_initialize() != 0) {
    state.SkipWithError("enet_initialize");
    return;
  }
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = 0;
  // Room for 208 peers, eight more than the clients that will connect.
  ENetHost* server = enet_host_create(&address, PEERS + 8, 1, 0, 0);
  std::vector<ENetHost*> hosts;
  // The loop also ends when the server could not be created or a host fails; the count is compared
  // below, so one test covers both cases.
  for (int32_t i = 0; i < PEERS && server != nullptr; ++i) {
    ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
    if (host == nullptr) break;
    hosts.push_back(host);
  }
  // Copes with a half-built set: it destroys the hosts that exist, then the server if there is
  // one, and releases the library last. Every path from here on ends with it.
  auto destroy = [&] {
    for (ENetHost* host : hosts) enet_host_destroy(host);
    if (server != nullptr) enet_host_destroy(server);
    enet_deinitialize();
  };
  if (server == nullptr || hosts.size() != size_t(PEERS)) {
    state.SkipWithError("enet_host_create");
    destroy();
    return;
  }
  ENetAddress bound{};
  enet_socket_get_address(server->socket, &bound);
  enet_address_set_host(&bound, "127.0.0.1");
  std::vector<ENetPeer*> peers;
  // Peers are stored in the order of the hosts, so client i of the crowd uses hosts[i] and
  // peers[i].
  for (ENetHost* host : hosts) peers.push_back(enet_host_connect(host, &bound, 1, 0));
  PeerCrowd crowd;
  int32_t connected = 0;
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
    // Each client host has a socket of its own and must be serviced by itself. The loop index is
    // also the client number under which the crowd books the echo.
    for (int32_t i = 0; i < PEERS; ++i) {
      while (enet_host_service(hosts[size_t(i)], &event, 0) > 0) {
        if (event.type == ENET_EVENT_TYPE_CONNECT) ++connected;
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          crowd.Echoed(i, event.packet->data, event.packet->dataLength);
          enet_packet_destroy(event.packet);
        }
      }
    }
  };
  for (int i = 0; i < 200000 && connected < PEERS; ++i) service();
  if (connected < PEERS) {
    state.SkipWithError("not every client connected");
    destroy();
    return;
  }
  auto send = [&](int32_t client, const std::vector<uint8_t>& bytes) {
    enet_peer_send(peers[size_t(client)], 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    // Without the flush the payload would wait in the queue until this host's turn in service(),
    // after the server had been serviced, and so miss the server's pass.
    enet_host_flush(hosts[size_t(client)]);
  };
  for (int32_t i = 0; i < PEERS; ++i) crowd.Ready.push_back(i);
  auto runUntil = [&](int64_t target) {
    while (crowd.Received < target) {
      crowd.SendReady(send);
      service();
    }
  };
  runUntil(int64_t(PEERS) * 10);
  crowd.Measuring = true;
  if (BenchSupport::Check(state, crowd.Good(), ECHO_MISMATCH)) {
    int64_t target = crowd.Received;
    {
      BenchSupport::AllocationCount allocations(state);
      for (auto _ : state) runUntil(++target);
    }
    BenchSupport::Check(state, crowd.Good(), ECHO_MISMATCH);
    crowd.Report(state);
  }
  for (ENetPeer* peer : peers) enet_peer_reset(peer);
  destroy();
}

BENCHMARK(LibraryOurs)->Name("ReliableEcho/ours")->Arg(100)->Arg(4096);
BENCHMARK(LibraryENet)->Name("ReliableEcho/enet")->Arg(100)->Arg(4096);
// rudp3 carries messages of up to 480 bytes; plain and reconnectable sessions.
BENCHMARK(TransportRUdp3)->Name("Rudp3Echo/ours")->Args({100, 0})->Args({100, 3});
// LibraryENet reads only the first argument, so both runs measure the same thing; the second is
// there to give them the same argument lists as the rudp3 runs.
BENCHMARK(LibraryENet)->Name("Rudp3Echo/enet")->Args({100, 0})->Args({100, 3});
// With real time the rate includes time spent in the system and waiting, and each run lasts at
// least a second.
BENCHMARK(Peers200Ours)->Name("Rudp3Peers200/ours")->UseRealTime()->MinTime(1.0);
BENCHMARK(Peers200ENet)->Name("Rudp3Peers200/enet")->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  // The two strings are the endings of the benchmark names registered above, so a renamed
  // benchmark has to keep its ending.
  return BenchSupport::RunWithRatios(argc, argv, "Reliable UDP against ENet",
                                     {
                                         {"/ours", "/enet"},
                                     });
}

// Reliable delivery over datagrams: a sending and a receiving delivery
// manager (behind their sorters) over two UDP sockets on loopback, against
// ENet's reliable packets between two hosts on loopback with the same
// payloads, both on the real clock with their own resend timers. Loss goes
// through one lossy path: every datagram a side receives is dropped by the
// same seeded generator (ENet's through its hosts' intercept). An iteration
// offers 256 payloads at 25000 datagrams a second and waits for all of them; every
// payload's size is checked on arrival.

#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <malloc.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/bytes/PooledByteSegments.h"
#include "log/Log.h"
#include "net/transport/HeldBytes.h"
#include "net/transport/reliable/DeliveryManager.h"
#include "net/transport/reliable/SortedDeliveryManager.h"
#include "testing/LossyDatagramLink.h"
#include "testing/net/ResendPolicy.h"

namespace {

using namespace Transport;
using namespace Transport::Protocols::Reliable::Delivery;

constexpr int32_t ENET_MTU = 1400;  // ENet's default MTU, the unreliable limit on our side


Shared::IMultiRefByteArray* Payload(int32_t size) {
  auto* bytes = Shared::CollectableByteArraySegmentWrapper::Construct(size);
  std::memset(bytes->Array()->data() + bytes->Offset(), 0x5A, static_cast<size_t>(size));
  return bytes;
}

// The one lossy path both sides go through: every datagram a side receives
// from its socket is dropped with the same seeded chance, in arrival order.
struct LossyPath {
  Testing::SeededRandom random{29};
  double loss = 0;
  bool Drop() { return random.Chance(loss); }
};

// A non-blocking UDP socket bound to a loopback port.
struct UdpSocket {
  UdpSocket() {
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    socklen_t length = sizeof self;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &length);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    const int size = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ok = true;
  }
  ~UdpSocket() {
    if (fd >= 0) ::close(fd);
  }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  int fd = -1;
  sockaddr_in self{};
  bool ok = false;
};

// Our two delivery managers (behind their sorters) over two loopback UDP
// sockets, on the real clock; one thread drives both, as ENet's pair below.
struct OursPair {
  explicit OursPair(double lossRate)
      : a(ENET_MTU, &Shared::Log::VoidLogger(), nullptr),
        b(ENET_MTU, &Shared::Log::VoidLogger(), nullptr),
        sortedA(&a),
        sortedB(&b) {
    path.loss = lossRate;
    // The sender gives a payload up when its resend queue is full.
    sortedA.FailedToDeliver().Add([this](DeliveryId) { broken = true; });
    sortedB.Received().Add([this](DeliveryId, Shared::IMultiRefByteArray* data, int16_t) {
      if (data->Count() != expectedSize) changed = true;
      ++received;
      data->Release();
    });
  }
  void Send(int32_t size) {
    last = last.Next();
    broken = sortedA.ScheduleDelivery(last, Payload(size), 0) != SendResult::Ok || broken;
  }
  void SendAll(SortedDeliveryManager& from, const UdpSocket& socket, const UdpSocket& to, Shared::DateTime now) {
    IMessages* batch = from.ProcessOutgoing(policy, now);
    for (int32_t i = 0; i < batch->Count(); ++i) {
      const Message& m = batch->Item(i);
      // The datagram's id goes in front, as the datagram transports carry it.
      const int32_t count = m.Data != nullptr ? m.Data->Count() : 0;
      std::memcpy(wire.data(), &m.Id.Id, 4);
      if (count > 0) m.Data->CopyTo(wire, 4, 0, count);
      ::sendto(socket.fd, wire.data(), size_t(count) + 4, 0, reinterpret_cast<const sockaddr*>(&to.self), sizeof to.self);
    }
    batch->Release();
  }
  void ReceiveAll(SortedDeliveryManager& into, const UdpSocket& socket) {
    for (;;) {
      const ssize_t n = ::recv(socket.fd, wire.data(), wire.size(), 0);
      if (n < 0) return;
      if (n < 4 || path.Drop()) continue;
      MessageId id;
      std::memcpy(&id.Id, wire.data(), 4);
      // Into the transports' own pooled bytes, as their receivers take a chunk.
      auto* bytes = Transport::HeldPayload::Make(int32_t(n - 4));
      std::memcpy(bytes->Data(), wire.data() + 4, size_t(n - 4));
      broken = !into.ProcessIncoming(Message{id, bytes}) || broken;
    }
  }
  void Tick() {
    const Shared::DateTime now = Shared::DateTime::UtcNow();
    SendAll(sortedA, socketA, socketB, now);
    ReceiveAll(sortedB, socketB);
    SendAll(sortedB, socketB, socketA, now);
    ReceiveAll(sortedA, socketA);
  }

  DeliveryManager a;
  DeliveryManager b;
  SortedDeliveryManager sortedA;
  SortedDeliveryManager sortedB;
  UdpSocket socketA;
  UdpSocket socketB;
  LossyPath path;
  // A connection's own timing: resends follow the measured round trip.
  Testing::Net::ResendPolicy policy =
      Testing::Net::ResendPolicy::Forever(Transport::Protocols::Reliable::Delivery::ResendSettings::RoundTrip());
  std::vector<uint8_t> wire = std::vector<uint8_t>(65536);
  DeliveryId last = DeliveryId::Zero();
  int64_t received = 0;
  int32_t expectedSize = 0;
  bool broken = false;
  bool changed = false;
};

// Payloads sent per tick: few enough that a datagram lost several times is
// resent before the receiver's 1024-id window fills.
int32_t PerTick(int32_t size) { return size <= 100 ? 4 : 1; }

// Payloads of one iteration: offered at one fixed rate on both sides (our
// sender keeps a confirmed delivery in its resend queue of 5000 until the
// resend would be due, 100 ms, so it gives up past 50000 datagrams a second),
// a few per tick while fewer than MAX_IN_FLIGHT wait for their arrival; then
// ticks until every one has arrived (lost datagrams come again after their
// resend time).
constexpr int64_t WINDOW = 256;
constexpr int64_t MAX_IN_FLIGHT = 256;
// 25000 datagrams a second: 40 us a payload of one chunk, more for longer ones.
std::chrono::microseconds SendInterval(int32_t size) { return std::chrono::microseconds(40 * ((size + 1299) / 1300)); }
constexpr auto DEADLINE = std::chrono::seconds(20);

template <class Pair, class SendOne>
bool RunWindow(Pair& pair, int32_t size, SendOne&& send) {
  const int32_t perTick = PerTick(size);
  const auto interval = SendInterval(size);
  const int64_t start = pair.received;
  const int64_t target = start + WINDOW;
  auto next = std::chrono::steady_clock::now();
  const auto deadline = next + DEADLINE;
  int64_t sent = 0;
  while (pair.received < target) {
    const auto now = std::chrono::steady_clock::now();
    for (int32_t k = 0; k < perTick && sent < WINDOW && start + sent - pair.received < MAX_IN_FLIGHT && now >= next;
         ++k, ++sent) {
      send();
      next += interval;
    }
    pair.Tick();
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
  }
  return true;
}

void Delivery_Ours(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  const double loss = double(state.range(1)) / 100.0;
  OursPair pair(loss);
  pair.expectedSize = size;
  if (!pair.socketA.ok || !pair.socketB.ok) {
    state.SkipWithError("no sockets");
    return;
  }
  for (int i = 0; i < 8; ++i) {  // warm the pools
    if (!RunWindow(pair, size, [&] { pair.Send(size); })) break;
  }
  if (!BenchSupport::Check(state, !pair.broken && !pair.changed, "payloads lost or changed")) return;
  const uint64_t allocations = BenchSupport::Allocations();
  for (auto _ : state) {
    if (!RunWindow(pair, size, [&] { pair.Send(size); })) {
      state.SkipWithError("payloads stopped arriving");
      break;
    }
  }
  BenchSupport::Check(state, !pair.broken && !pair.changed, "payloads lost or changed");
  state.SetItemsProcessed(int64_t(state.iterations()) * WINDOW);
  state.counters["allocs/payload"] =
      double(BenchSupport::Allocations() - allocations) / double(std::max<int64_t>(1, int64_t(state.iterations()) * WINDOW));
}

// ---------------------------------------------------------------- ENet

LossyPath* gLoss = nullptr;
int ENET_CALLBACK Intercept(ENetHost*, ENetEvent*) { return gLoss != nullptr && gLoss->Drop() ? 1 : 0; }

struct EnetPair {
  explicit EnetPair(double lossRate) {
    loss.loss = lossRate;
    gLoss = &loss;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = 0;
    enet_address_set_host_ip(&address, "127.0.0.1");
    server = enet_host_create(&address, 1, 1, 0, 0);
    ENetAddress bound;
    enet_socket_get_address(server->socket, &bound);
    client = enet_host_create(nullptr, 1, 1, 0, 0);
    server->intercept = &Intercept;
    client->intercept = &Intercept;
    peer = enet_host_connect(client, &bound, 1, 0);
    for (int i = 0; i < 100000 && !connected; ++i) {
      Service(client);
      Service(server);
    }
  }
  ~EnetPair() {
    gLoss = nullptr;
    enet_host_destroy(client);
    enet_host_destroy(server);
  }
  void Service(ENetHost* host) {
    ENetEvent event;
    while (enet_host_service(host, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT && host == client) connected = true;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        if (int32_t(event.packet->dataLength) != expectedSize) changed = true;
        ++received;
        enet_packet_destroy(event.packet);
      }
    }
  }
  void Send(const std::vector<uint8_t>& payload) {
    enet_peer_send(peer, 0, enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
  }
  void Tick() {
    Service(client);
    Service(server);
    Service(client);
  }

  LossyPath loss;
  ENetHost* server = nullptr;
  ENetHost* client = nullptr;
  ENetPeer* peer = nullptr;
  bool connected = false;
  bool broken = false;
  int64_t received = 0;
  int32_t expectedSize = 0;
  bool changed = false;
};

void Delivery_ENet(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  const double loss = double(state.range(1)) / 100.0;
  EnetPair pair(loss);
  pair.expectedSize = size;
  if (!pair.connected) {
    state.SkipWithError("ENet did not connect on loopback");
    return;
  }
  std::vector<uint8_t> payload(static_cast<size_t>(size), 0x5A);
  for (int i = 0; i < 8; ++i) {
    if (!RunWindow(pair, size, [&] { pair.Send(payload); })) break;
  }
  if (!BenchSupport::Check(state, !pair.changed, "payloads changed")) return;
  const uint64_t allocations = BenchSupport::Allocations();
  for (auto _ : state) {
    if (!RunWindow(pair, size, [&] { pair.Send(payload); })) {
      state.SkipWithError("payloads stopped arriving");
      break;
    }
  }
  BenchSupport::Check(state, !pair.changed, "payloads changed");
  state.SetItemsProcessed(int64_t(state.iterations()) * WINDOW);
  state.counters["allocs/payload"] =
      double(BenchSupport::Allocations() - allocations) / double(std::max<int64_t>(1, int64_t(state.iterations()) * WINDOW));
}

// ---------------------------------------------------------------- memory

size_t HeapInUse() { return mallinfo2().uordblks; }
// Heap bytes held with 5000 chunks in flight, by side and payload size.
double gInFlight[2][2] = {};

// 5000 chunks scheduled and sent once, none confirmed yet.
void InFlight_Ours(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  const int32_t chunks = size <= DeliveryManager::SignleChunkDeliveryMaxSize(ENET_MTU)
                             ? 1
                             : (size + DeliveryManager::MultiChunkDeliveryChunkMaxSize(ENET_MTU) - 1) /
                                   DeliveryManager::MultiChunkDeliveryChunkMaxSize(ENET_MTU);
  const int32_t payloads = 5000 / chunks;
  // A connection's own timing: resends follow the measured round trip.
  Testing::Net::ResendPolicy policy =
      Testing::Net::ResendPolicy::Forever(Transport::Protocols::Reliable::Delivery::ResendSettings::RoundTrip());
  double bytes = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    auto* manager = new DeliveryManager(ENET_MTU, &Shared::Log::VoidLogger(), nullptr);
    for (int32_t i = 0; i < payloads; ++i) manager->ScheduleDelivery(DeliveryId(uint16_t(i + 1)), Payload(size), 0);
    IMessages* batch = manager->ProcessOutgoing(policy, Shared::DateTime(2020, 1, 1));
    batch->Release();
    bytes = double(HeapInUse()) - double(before);
    delete manager;
  }
  state.counters["bytes/chunk"] = bytes / double(payloads * chunks);
  state.counters["KiB"] = bytes / 1024.0;
  gInFlight[0][size > 100 ? 1 : 0] = bytes;
}

void InFlight_ENet(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  const int32_t chunks = (size + 1300) / 1300;
  const int32_t payloads = 5000 / chunks;
  std::vector<uint8_t> payload(static_cast<size_t>(size), 0x5A);
  double bytes = 0;
  for (auto _ : state) {
    EnetPair pair(0);
    const size_t before = HeapInUse();
    for (int32_t i = 0; i < payloads; ++i) pair.Send(payload);
    enet_host_flush(pair.client);
    bytes = double(HeapInUse()) - double(before);
  }
  state.counters["bytes/chunk"] = bytes / double(payloads * chunks);
  state.counters["KiB"] = bytes / 1024.0;
  gInFlight[1][size > 100 ? 1 : 0] = bytes;
}

BENCHMARK(Delivery_Ours)->Args({100, 0})->Args({100, 5})->Args({4096, 0})->Args({4096, 5})->UseRealTime();
BENCHMARK(Delivery_ENet)->Args({100, 0})->Args({100, 5})->Args({4096, 0})->Args({4096, 5})->UseRealTime();
BENCHMARK(InFlight_Ours)->Arg(100)->Arg(4096)->Iterations(3);
BENCHMARK(InFlight_ENet)->Arg(100)->Arg(4096)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (enet_initialize() != 0) {
    std::fprintf(stderr, "ENet did not initialise\n");
    return 1;
  }
  const int result = BenchSupport::RunWithRatios(argc, argv, "Reliable delivery",
                                                  {{"Ours/100/0", "ENet/100/0"},
                                                   {"Ours/100/5", "ENet/100/5", 2.0},
                                                   {"Ours/4096/0", "ENet/4096/0"},
                                                   {"Ours/4096/5", "ENet/4096/5", 2.0}});
  std::printf("\nHeap held with 5000 chunks in flight (ours / ENet):\n");
  const char* sizes[2] = {"100 B", "4 KiB"};
  for (int i = 0; i < 2; ++i) {
    if (gInFlight[0][i] > 0 && gInFlight[1][i] > 0) {
      std::printf("  %-6s %8.0f KiB vs %8.0f KiB %6.2f\n", sizes[i], gInFlight[0][i] / 1024, gInFlight[1][i] / 1024,
                  gInFlight[0][i] / gInFlight[1][i]);
    }
  }
  enet_deinitialize();
  return result;
}

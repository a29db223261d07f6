// Reliable delivery over datagrams: a sending and a receiving delivery
// manager (behind their sorters) over an in-memory link, against ENet's
// reliable packets between two hosts on loopback with the same payloads.
// Loss is applied to every datagram both ways, by a seeded generator on our
// side and by the receiving host's intercept on ENet's.

#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/bytes/PooledByteSegments.h"
#include "log/Log.h"
#include "net/transport/reliable/DeliveryManager.h"
#include "net/transport/reliable/SortedDeliveryManager.h"
#include "testing/LossyDatagramLink.h"

namespace {

using namespace Transport;
using namespace Transport::Protocols::Reliable::Delivery;

constexpr int32_t kMtu = 1400;  // ENet's default MTU, the unreliable limit on our side

class Policy final : public IDeliveryAttemptScheduler {
 public:
  bool Reschedule(const IDeliveryTask& task, Shared::DateTime, Shared::SystemTimeSpan& delay) override {
    delay = Shared::SystemTimeSpan(int64_t(task.DeliveryAttempts()) * 100 * Shared::SystemTimeSpan::TicksPerMillisecond);
    return true;
  }
};

Shared::IMultiRefByteArray* Payload(int32_t size) {
  auto* bytes = Shared::CollectableByteArraySegmentWrapper::Construct(size);
  std::memset(bytes->Array()->data() + bytes->Offset(), 0x5A, static_cast<size_t>(size));
  return bytes;
}

// Two managers, two lossy links, one virtual clock. A tick moves 10 ms of
// virtual time: both sides send what is due, the other side takes it.
struct OursPair {
  explicit OursPair(double loss)
      : a(kMtu, &Shared::Log::VoidLogger(), nullptr),
        b(kMtu, &Shared::Log::VoidLogger(), nullptr),
        sortedA(&a),
        sortedB(&b),
        ab(Testing::LossyDatagramLink::Settings{loss, 0, 0, 3, 17}),
        ba(Testing::LossyDatagramLink::Settings{loss, 0, 0, 3, 23}) {
    sortedB.Received().Add([this](DeliveryId, Shared::IMultiRefByteArray* data, int16_t) {
      ++received;
      data->Release();
    });
  }
  void Send(int32_t size) {
    last = last.Next();
    sortedA.ScheduleDelivery(last, Payload(size), 0);
  }
  void Tick() {
    now = now.AddTicks(10 * Shared::SystemTimeSpan::TicksPerMillisecond);
    ab.Send(sortedA.ProcessOutgoing(policy, now));
    Message m;
    while (ab.TryReceive(m)) broken = !sortedB.ProcessIncoming(m) || broken;
    ba.Send(sortedB.ProcessOutgoing(policy, now));
    while (ba.TryReceive(m)) broken = !sortedA.ProcessIncoming(m) || broken;
  }

  DeliveryManager a;
  DeliveryManager b;
  SortedDeliveryManager sortedA;
  SortedDeliveryManager sortedB;
  Testing::LossyDatagramLink ab;
  Testing::LossyDatagramLink ba;
  Policy policy;
  Shared::DateTime now{2020, 1, 1, 0, 0, 0, 0, Shared::DateTimeKind::Utc};
  DeliveryId last = DeliveryId::Zero();
  int64_t received = 0;
  bool broken = false;
};

// Payloads per 10 ms tick: few enough that a datagram lost several times is
// resent before the receiver's 1024-id window fills.
int32_t PerTick(int32_t size) { return size <= 100 ? 4 : 1; }

void Delivery_Ours(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  const double loss = double(state.range(1)) / 100.0;
  OursPair pair(loss);
  const int32_t perTick = PerTick(size);
  // Warm the pools, long enough for the loss bursts to have reached the
  // depths a run sees.
  for (int i = 0; i < 100000; ++i) {
    pair.Send(size);
    if (i % perTick == 0) pair.Tick();
  }
  for (int i = 0; i < 300; ++i) pair.Tick();
  const int64_t before = pair.received;
  const uint64_t allocations = BenchSupport::Allocations();
  int32_t n = 0;
  for (auto _ : state) {
    pair.Send(size);
    if (++n % perTick == 0) pair.Tick();
  }
  for (int i = 0; i < 300 && pair.received - before < int64_t(state.iterations()); ++i) pair.Tick();
  if (pair.broken) state.SkipWithError("the connection broke");
  state.SetItemsProcessed(pair.received - before);
  state.counters["allocs/payload"] = double(BenchSupport::Allocations() - allocations) / double(state.iterations());
  state.counters["lost"] = double(pair.ab.Lost() + pair.ba.Lost());
}

// ---------------------------------------------------------------- ENet

struct EnetLoss {
  Testing::SeededRandom random{29};
  double loss = 0;
};

EnetLoss* gLoss = nullptr;
int ENET_CALLBACK Intercept(ENetHost*, ENetEvent*) { return gLoss != nullptr && gLoss->random.Chance(gLoss->loss) ? 1 : 0; }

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

  EnetLoss loss;
  ENetHost* server = nullptr;
  ENetHost* client = nullptr;
  ENetPeer* peer = nullptr;
  bool connected = false;
  int64_t received = 0;
};

void Delivery_ENet(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  const double loss = double(state.range(1)) / 100.0;
  EnetPair pair(loss);
  if (!pair.connected) {
    state.SkipWithError("ENet did not connect on loopback");
    return;
  }
  std::vector<uint8_t> payload(static_cast<size_t>(size), 0x5A);
  const int32_t perTick = PerTick(size);
  const int64_t before = pair.received;
  int32_t n = 0;
  for (auto _ : state) {
    pair.Send(payload);
    if (++n % perTick == 0) pair.Tick();
  }
  for (int i = 0; i < 1000000 && pair.received - before < int64_t(state.iterations()); ++i) pair.Tick();
  state.SetItemsProcessed(pair.received - before);
}

// ---------------------------------------------------------------- memory

size_t HeapInUse() { return mallinfo2().uordblks; }
// Heap bytes held with 5000 chunks in flight, by side and payload size.
double gInFlight[2][2] = {};

// 5000 chunks scheduled and sent once, none confirmed yet.
void InFlight_Ours(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  const int32_t chunks = size <= DeliveryManager::SignleChunkDeliveryMaxSize(kMtu)
                             ? 1
                             : (size + DeliveryManager::MultiChunkDeliveryChunkMaxSize(kMtu) - 1) /
                                   DeliveryManager::MultiChunkDeliveryChunkMaxSize(kMtu);
  const int32_t payloads = 5000 / chunks;
  Policy policy;
  double bytes = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    auto* manager = new DeliveryManager(kMtu, &Shared::Log::VoidLogger(), nullptr);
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

BENCHMARK(Delivery_Ours)->Args({100, 0})->Args({100, 5})->Args({4096, 0})->Args({4096, 5});
BENCHMARK(Delivery_ENet)->Args({100, 0})->Args({100, 5})->Args({4096, 0})->Args({4096, 5});
BENCHMARK(InFlight_Ours)->Arg(100)->Arg(4096)->Iterations(3);
BENCHMARK(InFlight_ENet)->Arg(100)->Arg(4096)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (enet_initialize() != 0) {
    std::fprintf(stderr, "ENet did not initialise\n");
    return 1;
  }
  const int result = BenchSupport::RunWithRatios(argc, argv, "Reliable delivery", {{"Delivery_Ours", "Delivery_ENet"}});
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

// Reliable delivery over UDP sockets on loopback: our "rudp2" chain (the
// reliable layer over raw UDP, client and server) against ENet's reliable
// packets between two hosts, both echoing. Each iteration sends a burst of
// payloads and waits for every echo: payloads per second, and the p50 and
// p99 round trip of a payload (send to its echo). Every payload carries its
// index and a fixed pattern; each side checks that every echo comes back
// whole and in order (on the first burst, before timing, and after).

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/buffer/MemoryBufferPools.h"
#include "log/Log.h"
#include "net/sockets/rudp/RUdpChains.h"
#include "net/sockets/udp/UdpTransports.h"
#include "net/transport/TransportFactory.h"
#include "net/transport/reliable/ReliableTransports.h"
#include "platform/net/Sockets.h"
#include "testing/net/EchoSession.h"

namespace {

using namespace Transport;
using namespace Transport::Abstractions;
using Clock = std::chrono::steady_clock;

// The sender waits for the whole burst before starting the next, so at most this many payloads are
// out at once. One iteration is one burst, which is why Report gets iterations times this number.
constexpr int32_t BURST = 64;

double Micros(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

// Send times by payload index and the round trips seen.
struct RoundTrips {
  // Slots are reused by index modulo 1,048,576, so payload 1,048,577 takes slot 1. With only one
  // burst out at a time, a slot is not overwritten while its echo is still awaited.
  std::vector<Clock::time_point> sent = std::vector<Clock::time_point>(1 << 20);
  std::vector<double> rtts;
  std::mutex lock;
  std::atomic<int64_t> echoed{0};
  RoundTrips() { rtts.reserve(1 << 20); }
  void Echoed(uint32_t index) {
    const auto now = Clock::now();
    {
      std::lock_guard<std::mutex> guard(lock);
      // Once the reserved room is full, further samples are dropped, so the vector does not grow
      // during timing. The percentiles then describe the first 1,048,576 round trips.
      if (rtts.size() < rtts.capacity()) rtts.push_back(Micros(sent[index % sent.size()], now));
    }
    // This comes last and with release order: a sender that reads the new count with acquire also
    // sees what the receiving thread wrote before it, including the state of EchoCheck.
    echoed.fetch_add(1, std::memory_order_release);
  }
  void Forget() {
    std::lock_guard<std::mutex> guard(lock);
    // Clearing keeps the reserved capacity, on which the size test in Echoed relies.
    rtts.clear();
  }
  // Percentiles are picked by position after sorting: with 1000 samples p50 is element 500 and p99
  // element 990. Without samples the two counters are left out, but the item count is still set.
  void Report(benchmark::State& state, int64_t payloads) {
    std::sort(rtts.begin(), rtts.end());
    if (!rtts.empty()) {
      state.counters["p50_us"] = rtts[rtts.size() / 2];
      state.counters["p99_us"] = rtts[std::min(rtts.size() - 1, rtts.size() * 99 / 100)];
    }
    state.SetItemsProcessed(payloads);
  }
};

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // The condition is tested before the clock, so one that already holds succeeds whatever the
  // limit. Yielding instead of sleeping keeps the wake-up delay out of the burst's time.
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

int32_t FreeUdpPort() {
  Platform::Net::UdpSocket probe;
  // Binding to port 0 lets the system choose an unused port, which is then read back. The callers
  // need the number before they create their server, because it goes into the address they build.
  probe.Bind(Platform::Net::SocketAddress(Platform::Net::IpAddress::IPv4(127, 0, 0, 1), 0));
  return probe.LocalPort();
}

// What the echoes must carry: the indexes in order, each with the pattern.
// Only the receiving thread calls Echoed; the sender reads Good() after it
// has seen the echo count (a release by that thread) reach its target.
class EchoCheck {
 public:
  explicit EchoCheck(size_t patternSize) : mPattern(patternSize, 0x5A) {}
  const std::vector<uint8_t>& Pattern() const { return mPattern; }
  void Echoed(uint32_t index, const uint8_t* pattern, size_t size) {
    // The result is sticky: once false it stays false, so a single check after many bursts covers
    // them all. Echoes 0, 2, 1 already fail at 2, because 1 was expected. The size test keeps
    // memcmp away from the pointer of an empty pattern.
    mGood = mGood && index == mNext && size == mPattern.size() &&
            (size == 0 || std::memcmp(pattern, mPattern.data(), size) == 0);
    ++mNext;
  }
  // An echo that is not a payload of ours.
  void Broken() {
    mGood = false;
    ++mNext;
  }
  bool Good() const { return mGood; }

 private:
  std::vector<uint8_t> mPattern;
  // It has the same unsigned 32-bit type as the senders' counter, so both wrap to 0 at the same
  // payload.
  uint32_t mNext = 0;
  bool mGood = true;
};

constexpr const char* ECHO_MISMATCH = "echoes lost, reordered or changed";

// ---------------------------------------------------------------- ours

using Testing::Net::EchoAcceptor;

class Client final : public IAckRawClientHandler {
 public:
  Client(RoundTrips& trips, EchoCheck& check) : mTrips(trips), mCheck(check) {}
  AckBytes GetAckData() override { return ByteArray{'b'}; }
  // The transport hands over the endpoint here while the benchmark polls for it, hence the atomic.
  // A non-null value is also the sign that the connection stands.
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment&) override { mEndPoint.store(endPoint); }
  void OnReceived(IMemoryBufferHolder* buffer) override {
    Shared::Buffer::IMemoryBuffer* b = buffer->ShowBufferUnsafe();
    // As an unsigned index, -1 becomes 4,294,967,295, so an index that was not filled in fails the
    // order check.
    int32_t index = -1;
    b->PopFirst().AsInt32(index);
    ByteArraySegment pattern;
    if (b->PopFirst().AsArray(pattern)) {
      // The comparison has to happen before Release below, since the segment may point into the
      // buffer's own memory.
      mCheck.Echoed(static_cast<uint32_t>(index), pattern.Array()->data() + pattern.Offset(),
                    static_cast<size_t>(pattern.Count()));
    } else {
      mCheck.Broken();
    }
    buffer->Release();
    // Counting the echo is the last step, after the check, because the count is what lets the
    // sender go on and read Good(). A broken echo is counted too, so that the burst ends and the
    // check reports it.
    mTrips.Echoed(static_cast<uint32_t>(index));
  }
  void OnDisconnected(const StopReasonPtr&) override {}
  void OnStopped(const StopReasonPtr&) override {}

  std::atomic<IAckRawServerEndpoint*> mEndPoint{nullptr};

 private:
  RoundTrips& mTrips;
  EchoCheck& mCheck;
};

void Echo_Ours(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  // Server and client are both constructed from this one string, so they agree on the port.
  const std::string address = "rudp2|127.0.0.1:" + std::to_string(FreeUdpPort()) + "/30";
  TransportFactory servers;
  servers.Register(std::make_unique<Transports::RUdp::AckReliableRawUdpProducer>());
  servers.Register(std::make_unique<Transports::Reliable::AckRawReliableServerProducerNew>());
  servers.Register(std::make_unique<Transports::Udp::NoAckUnreliableRawUdpServerProducer>());
  EchoAcceptor acceptor;
  auto server = servers.ConstructAs<IAckRawServer>(address, nullptr);
  RoundTrips trips;
  // Four bytes of the nominal size are set aside for the index: size 100 gives a pattern of 96
  // bytes. Sizes below 4 give an empty pattern.
  EchoCheck check(static_cast<size_t>(std::max(0, size - 4)));
  Client handler(trips, check);
  auto client = ClientTransportFactory::Instance().ConstructAckRawClient(address, nullptr);
  // The conditions run left to right and stop at the first failure: the server is started before
  // the client, and the wait for the endpoint begins only when both have started.
  if (!server || !client || !server->Init(&acceptor) || !server->Start(nullptr, nullptr) || !client->Init(&handler) ||
      !client->Start(nullptr, nullptr) ||
      !WaitFor([&] { return handler.mEndPoint.load() != nullptr; }, std::chrono::milliseconds(5000))) {
    state.SkipWithError("rudp2 did not connect on loopback");
    return;
  }
  IAckRawServerEndpoint* endPoint = handler.mEndPoint.load();
  const std::vector<uint8_t>& payload = check.Pattern();
  auto* pool = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
  uint32_t next = 0;
  auto burst = [&] {
    // The previous burst has been echoed in full, so the present count plus 64 means that
    // everything sent so far is back.
    const int64_t target = trips.echoed.load() + BURST;
    for (int32_t i = 0; i < BURST; ++i) {
      auto* buffer = pool->AllocateSelfHolding();
      // The index goes in first and the pattern second, the order in which OnReceived pops them.
      buffer->PushInt32(static_cast<int32_t>(next), false);
      buffer->PushArrayCopy(payload.data(), static_cast<int32_t>(payload.size()), false);
      // The time is stored before Send, because the echo may be handled on another thread as soon
      // as the payload is out. Filling the buffer is not part of the round trip.
      trips.sent[next % trips.sent.size()] = Clock::now();
      ++next;
      endPoint->Send(buffer);
    }
    return WaitFor([&] { return trips.echoed.load(std::memory_order_acquire) >= target; },
                   std::chrono::milliseconds(10000));
  };
  // Warm: bursts for longer than a chunk's first resend delay (100 ms), for
  // which the sender keeps every chunk's task, so that its stores have grown
  // to the load; their round trips are left out.
  bool stalled = false;
  // The time is looked at only between bursts, so the last one always runs to its end and leaves
  // nothing in flight for Forget to miss.
  for (const auto until = Clock::now() + std::chrono::milliseconds(250); !stalled && Clock::now() < until;) {
    stalled = !burst();
  }
  trips.Forget();
  if (!stalled && BenchSupport::Check(state, check.Good(), ECHO_MISMATCH)) {
    {
      BenchSupport::AllocationCount allocations(state, BURST);
      for (auto _ : state) {
        if (!burst()) {
          stalled = true;
          break;
        }
      }
    }
    BenchSupport::Check(state, check.Good(), ECHO_MISMATCH);
  }
  if (stalled) state.SkipWithError("echoes stopped coming");
  trips.Report(state, int64_t(state.iterations()) * BURST);
  // Both ends are stopped while the handler, the round trips and the check they report to still
  // exist.
  client->Stop(nullptr);
  server->Stop(nullptr);
}

// ---------------------------------------------------------------- ENet

void Echo_ENet(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = static_cast<enet_uint16>(FreeUdpPort());
  ENetHost* server = enet_host_create(&address, 4, 1, 0, 0);
  ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
  if (server == nullptr || host == nullptr) {
    state.SkipWithError("ENet hosts");
    return;
  }
  std::atomic<bool> running{true};
  // From here until the join only this thread touches the server host, as ENet hosts are not made
  // for use from several threads at once. Each service call waits at most 1 ms, so a cleared flag
  // is noticed soon.
  std::thread serverThread([&] {
    ENetEvent event;
    while (running.load()) {
      while (enet_host_service(server, &event, 1) > 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          // Creating a packet with this flag copies the bytes, so the received packet can be
          // destroyed right after.
          enet_peer_send(event.peer, 0,
                         enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
          enet_packet_destroy(event.packet);
        }
      }
    }
  });
  RoundTrips trips;
  ENetPeer* peer = enet_host_connect(host, &address, 1, 0);
  ENetEvent event;
  bool connected = false;
  // Up to 5000 waits of at most 1 ms each, about the five seconds our side gets to connect.
  for (int i = 0; i < 5000 && !connected; ++i) {
    if (enet_host_service(host, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
  }
  if (!connected) {
    running = false;
    // A std::thread that is still joinable when destroyed ends the program, so this early return
    // has to join as well.
    serverThread.join();
    state.SkipWithError("ENet did not connect on loopback");
    return;
  }
  EchoCheck check(std::max<size_t>(size, 4) - 4);
  std::vector<uint8_t> payload(std::max<size_t>(size, 4), 0x5A);
  uint32_t next = 0;
  auto burst = [&] {
    const int64_t target = trips.echoed.load() + BURST;
    for (int32_t i = 0; i < BURST; ++i) {
      // Only the first four bytes change from payload to payload; the rest keeps the 0x5A that
      // EchoCheck compares with.
      std::memcpy(payload.data(), &next, 4);
      trips.sent[next % trips.sent.size()] = Clock::now();
      ++next;
      enet_peer_send(peer, 0, enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    // Sending only queues the packets; the flush puts the burst on the wire now instead of at the
    // next service call.
    enet_host_flush(host);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (trips.echoed.load() < target && Clock::now() < deadline) {
      while (enet_host_service(host, &event, 1) > 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          uint32_t index = 0;
          const size_t length = event.packet->dataLength;
          if (length >= 4) {
            std::memcpy(&index, event.packet->data, 4);
            check.Echoed(index, event.packet->data + 4, length - 4);
          } else {
            check.Broken();
          }
          trips.Echoed(index);
          enet_packet_destroy(event.packet);
        }
      }
    }
    return trips.echoed.load() >= target;
  };
  bool stalled = !burst();  // warm: its round trips are left out
  trips.Forget();
  if (!stalled && BenchSupport::Check(state, check.Good(), ECHO_MISMATCH)) {
    {
      BenchSupport::AllocationCount allocations(state, BURST);
      for (auto _ : state) {
        if (!burst()) {
          stalled = true;
          break;
        }
      }
    }
    BenchSupport::Check(state, check.Good(), ECHO_MISMATCH);
  }
  if (stalled) state.SkipWithError("echoes stopped coming");
  trips.Report(state, int64_t(state.iterations()) * BURST);
  // The server thread has to be joined before its host is destroyed, since it uses the host until
  // it sees the flag.
  running = false;
  serverThread.join();
  enet_host_destroy(host);
  enet_host_destroy(server);
}

// Real time is measured because the work is spread over threads and the calling thread's processor
// time would leave part of it out.
BENCHMARK(Echo_Ours)->Arg(100)->Arg(4096)->UseRealTime()->MinTime(2.0);
BENCHMARK(Echo_ENet)->Arg(100)->Arg(4096)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // ENet is initialised once for the process, before a benchmark can create a host, and released
  // after the last one has run.
  if (enet_initialize() != 0) {
    std::fprintf(stderr, "ENet did not initialise\n");
    return 1;
  }
  const int result =
      BenchSupport::RunWithRatios(argc, argv, "Reliable delivery over UDP sockets", {{"Echo_Ours", "Echo_ENet"}});
  enet_deinitialize();
  return result;
}

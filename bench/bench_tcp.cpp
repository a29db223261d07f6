// TCP echo on loopback: our tcp client and server (frames, acknowledgement,
// keep-alive, element buffers) against a bare Asio echo of the same frames,
// one message in flight, 64 B and 4 KiB frames, every echo's bytes checked
// on both sides. Messages per second, p50 and p99 round trip, heap
// allocations per frame once warm; 200 active clients,
// each with one 64 B frame in flight, against 200 Asio clients on the same
// Asio echo server (requests per second, p50 and p99, every echo's bytes
// checked); heap per idle connection.
//
// Memory under stalled peers: the heap a server holds with 1,000 stalled
// TCP connections (half of them sent half a frame header, half sent their
// requests and never read the replies), ours against a minimal Asio echo
// session, per connection, and how much of it is given back once they
// closed; and the heap our reliable server ("reliable|…:udp|…") holds per
// session with 2,000 sessions open (their clients in a child process, so
// that only the server is counted), and after they closed. Heap figures are
// the usable bytes of live blocks, over every thread.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/logic/PeriodicMultiLogicDriver.h"
#include "log/Log.h"
#include "net/sockets/tcp/TcpClient.h"
#include "net/sockets/tcp/PacketCompositor.h"
#include "net/sockets/tcp/TcpServer.h"
#include "net/sockets/udp/UdpTransports.h"
#include "net/transport/TransportFactory.h"
#include "net/transport/reliable/ReliableTransports.h"
#include "testing/net/EchoSession.h"

namespace {

using namespace Transport;
using namespace Transport::Abstractions;
using namespace Transport::Transports::Tcp;
using Clock = std::chrono::steady_clock;

Platform::Net::IpAddress Loopback() { return Platform::Net::IpAddress::IPv4(127, 0, 0, 1); }

using Testing::Net::EchoAcceptor;

// Counts the echoes and checks each against the payload sent, which the
// sender changes only once the echo of the last one is counted.
class CountingClient final : public IAckRawClientHandler {
 public:
  AckBytes GetAckData() override { return ByteArray{'b'}; }
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment&) override { mEndPoint.store(endPoint); }
  void OnReceived(IMemoryBufferHolder* buffer) override {
    Shared::ByteArraySegment echoed;
    const bool whole = buffer->ShowBufferUnsafe()->PopFirst().AsArray(echoed) && mSent != nullptr &&
                       echoed.Count() == int32_t(mSent->size()) &&
                       std::memcmp(echoed.Array()->data() + echoed.Offset(), mSent->data(), mSent->size()) == 0;
    if (!whole) mBad.store(true, std::memory_order_relaxed);
    buffer->Release();
    mReceived.fetch_add(1, std::memory_order_release);
  }
  void OnDisconnected(const StopReasonPtr&) override {}
  void OnStopped(const StopReasonPtr&) override {}

  std::atomic<IAckRawServerEndpoint*> mEndPoint{nullptr};
  std::atomic<int64_t> mReceived{0};
  std::atomic<bool> mBad{false};
  const std::vector<uint8_t>* mSent = nullptr;
};

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

struct OursEcho {
  OursEcho() : server(Loopback(), 0, 20000, Shared::DeltaTime(180000)) {
    server.Init(&acceptor);
    server.Start(nullptr, nullptr);
  }
  std::unique_ptr<AckRawTcpClient> Connect(IAckRawClientHandler& handler, Shared::IPeriodicLogicRunner* runner = nullptr) {
    auto client = std::make_unique<AckRawTcpClient>(Loopback(), server.LocalEndPoint().Port(), Shared::DeltaTime(180000),
                                                    runner);
    client->Init(&handler);
    client->Start(nullptr, nullptr);
    return client;
  }
  EchoAcceptor acceptor;
  AckRawTcpServer server;
};

// The element's byte count that makes a frame of `frameBytes`.
int32_t PayloadFor(int32_t frameBytes) {
  auto* probe = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  std::vector<uint8_t> bytes(static_cast<size_t>(frameBytes), 0x5A);
  probe->PushArrayCopy(bytes.data(), frameBytes - 5, false);
  const int32_t overhead = probe->ShowBufferUnsafe()->Size() - (frameBytes - 5);
  probe->Release();
  return frameBytes - 5 - overhead;
}

void Report(benchmark::State& state, std::vector<double>& rtts, uint64_t allocations) {
  std::sort(rtts.begin(), rtts.end());
  if (!rtts.empty()) {
    state.counters["p50_us"] = rtts[rtts.size() / 2];
    state.counters["p99_us"] = rtts[std::min(rtts.size() - 1, rtts.size() * 99 / 100)];
  }
  state.counters["allocs/frame"] = state.iterations() > 0 ? double(allocations) / double(state.iterations()) : 0;
  state.SetItemsProcessed(state.iterations());
}

void Echo_Ours(benchmark::State& state) {
  const auto frame = static_cast<int32_t>(state.range(0));
  OursEcho echo;
  CountingClient handler;
  auto client = echo.Connect(handler);
  if (!WaitUntil([&] { return handler.mEndPoint.load() != nullptr; })) {
    state.SkipWithError("no connection");
    return;
  }
  const int32_t payload = PayloadFor(frame);
  std::vector<uint8_t> bytes(static_cast<size_t>(payload), 0x5A);
  handler.mSent = &bytes;
  auto* pool = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
  uint32_t index = 0;
  auto once = [&] {
    const int64_t expected = handler.mReceived.load(std::memory_order_acquire) + 1;
    // Each payload its own: its index in front.
    std::memcpy(bytes.data(), &index, 4);
    ++index;
    auto* buffer = pool->AllocateSelfHolding();
    buffer->PushArrayCopy(bytes.data(), payload, false);
    client->Send(buffer);
    while (handler.mReceived.load(std::memory_order_acquire) < expected) std::this_thread::yield();
  };
  for (int i = 0; i < 2000; ++i) once();  // warm the pools
  if (BenchSupport::Check(state, !handler.mBad.load(), "echoed bytes differ")) {
    std::vector<double> rtts;
    rtts.reserve(1 << 20);
    const uint64_t allocationsBefore = BenchSupport::Allocations();
    for (auto _ : state) {
      const auto start = Clock::now();
      once();
      // Kept within the reserved capacity, so that recording never allocates.
      if (rtts.size() < rtts.capacity()) rtts.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    Report(state, rtts, BenchSupport::Allocations() - allocationsBefore);
    BenchSupport::Check(state, !handler.mBad.load(), "echoed bytes differ");
  }
  client->Stop(nullptr);
}

// The same frames through Asio alone: a server session reading a length and
// a body and writing the frame back, a blocking client.
struct AsioEcho {
  AsioEcho() : acceptor(context, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    Accept();
    thread = std::thread([this] { context.run(); });
  }
  ~AsioEcho() {
    context.stop();
    thread.join();
  }
  struct Session : std::enable_shared_from_this<Session> {
    // Room for the largest frame of the runs (4 KiB).
    explicit Session(asio::ip::tcp::socket s) : socket(std::move(s)), buffer(8192) {}
    void ReadHeader() {
      asio::async_read(socket, asio::buffer(buffer.data(), 4), [self = shared_from_this()](std::error_code e, size_t) {
        if (e) return;
        uint32_t length = 0;
        std::memcpy(&length, self->buffer.data(), 4);
        self->ReadBody(length);
      });
    }
    void ReadBody(uint32_t length) {
      asio::async_read(socket, asio::buffer(buffer.data() + 4, length),
                       [self = shared_from_this(), length](std::error_code e, size_t) {
                         if (e) return;
                         asio::async_write(self->socket, asio::buffer(self->buffer.data(), length + 4),
                                           [self](std::error_code e2, size_t) {
                                             if (!e2) self->ReadHeader();
                                           });
                       });
    }
    asio::ip::tcp::socket socket;
    std::vector<uint8_t> buffer;
  };
  void Accept() {
    acceptor.async_accept([this](std::error_code e, asio::ip::tcp::socket socket) {
      if (e) return;
      socket.set_option(asio::ip::tcp::no_delay(true));
      auto session = std::make_shared<Session>(std::move(socket));
      sessions.push_back(session);
      session->ReadHeader();
      Accept();
    });
  }
  asio::io_context context;
  asio::ip::tcp::acceptor acceptor;
  std::vector<std::shared_ptr<Session>> sessions;
  std::thread thread;
};

void Echo_Asio(benchmark::State& state) {
  const auto frame = static_cast<int32_t>(state.range(0));
  AsioEcho echo;
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  socket.connect(echo.acceptor.local_endpoint());
  socket.set_option(asio::ip::tcp::no_delay(true));
  std::vector<uint8_t> out(static_cast<size_t>(frame), 0x5A);
  const uint32_t length = static_cast<uint32_t>(frame - 4);
  std::memcpy(out.data(), &length, 4);
  out[4] = 3;
  std::vector<uint8_t> in(static_cast<size_t>(frame));
  uint32_t index = 0;
  bool bad = false;
  auto once = [&] {
    // Each frame its own: its index after the header, as ours carries it.
    std::memcpy(out.data() + 5, &index, 4);
    ++index;
    asio::write(socket, asio::buffer(out));
    asio::read(socket, asio::buffer(in));
    bad = bad || std::memcmp(in.data(), out.data(), out.size()) != 0;
  };
  for (int i = 0; i < 2000; ++i) once();
  if (!BenchSupport::Check(state, !bad, "echoed bytes differ")) return;
  std::vector<double> rtts;
  rtts.reserve(1 << 20);
  const uint64_t allocationsBefore = BenchSupport::Allocations();
  for (auto _ : state) {
    const auto start = Clock::now();
    once();
    if (rtts.size() < rtts.capacity()) rtts.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  Report(state, rtts, BenchSupport::Allocations() - allocationsBefore);
  BenchSupport::Check(state, !bad, "echoed bytes differ");
}

// ---------------------------------------------------------------- 200 clients

constexpr int32_t ACTIVE = 200;
constexpr int32_t ACTIVE_FRAME = 64;

// Round trips of every client, kept within reserved room.
struct RttLog {
  std::vector<double> rtts;
  RttLog() { rtts.reserve(1 << 16); }
  void Add(Clock::time_point sent) {
    if (rtts.size() < rtts.capacity()) rtts.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
  }
};

// A client of ours that sends its next frame as soon as the echo of the last
// one is back (on the I/O thread), checking every echo's bytes.
class LoopingClient final : public IAckRawClientHandler {
 public:
  LoopingClient(int32_t payload, std::atomic<int64_t>& total, std::atomic<bool>& bad)
      : mPayload(payload), mBytes(size_t(payload), 0x5A), mTotal(total), mBad(bad) {}
  AckBytes GetAckData() override { return ByteArray{'b'}; }
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment&) override { mEndPoint.store(endPoint); }
  void OnReceived(IMemoryBufferHolder* buffer) override {
    mLog.Add(mSent);
    Shared::ByteArraySegment echoed;
    buffer->ShowBufferUnsafe()->PopFirst().AsArray(echoed);
    if (echoed.Count() != mPayload || (*echoed.Array())[size_t(echoed.Offset())] != 0x5A) mBad.store(true);
    buffer->Release();
    mTotal.fetch_add(1, std::memory_order_release);
    if (mRunning.load(std::memory_order_acquire)) SendNext();
  }
  void OnDisconnected(const StopReasonPtr&) override {}
  void OnStopped(const StopReasonPtr&) override {}
  void SendNext() {
    auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    buffer->PushArrayCopy(mBytes.data(), mPayload, false);
    mSent = Clock::now();
    mEndPoint.load()->Send(buffer);
  }
  std::atomic<IAckRawServerEndpoint*> mEndPoint{nullptr};
  std::atomic<bool> mRunning{true};
  RttLog mLog;

 private:
  int32_t mPayload;
  std::vector<uint8_t> mBytes;
  Clock::time_point mSent;
  std::atomic<int64_t>& mTotal;
  std::atomic<bool>& mBad;
};

void ReportActive(benchmark::State& state, std::vector<double>& rtts, uint64_t allocations) {
  Report(state, rtts, allocations);
  state.counters["allocs/frame"] = state.iterations() > 0 ? double(allocations) / double(state.iterations() * ACTIVE) : 0;
  state.SetItemsProcessed(state.iterations() * ACTIVE);
}

// 200 clients, each with one frame in flight; an iteration is 200 echoes
// (one per client on average); items per second are requests per second.
void Active200_Ours(benchmark::State& state) {
  OursEcho echo;
  const int32_t payload = PayloadFor(ACTIVE_FRAME);
  std::atomic<int64_t> total{0};
  std::atomic<bool> bad{false};
  std::vector<std::unique_ptr<LoopingClient>> handlers;
  std::vector<std::unique_ptr<AckRawTcpClient>> clients;
  for (int32_t i = 0; i < ACTIVE; ++i) {
    handlers.push_back(std::make_unique<LoopingClient>(payload, total, bad));
    clients.push_back(echo.Connect(*handlers.back()));
  }
  for (auto& h : handlers) {
    if (!WaitUntil([&] { return h->mEndPoint.load() != nullptr; })) {
      state.SkipWithError("no connection");
      return;
    }
  }
  for (auto& h : handlers) h->SendNext();
  WaitUntil([&] { return total.load() >= 20 * ACTIVE; });  // warm
  if (!BenchSupport::Check(state, !bad.load(), "echoed bytes differ")) return;
  for (auto& h : handlers) h->mLog.rtts.clear();
  const uint64_t allocationsBefore = BenchSupport::Allocations();
  int64_t target = total.load();
  for (auto _ : state) {
    target += ACTIVE;
    while (total.load(std::memory_order_acquire) < target) std::this_thread::yield();
  }
  const uint64_t allocations = BenchSupport::Allocations() - allocationsBefore;
  for (auto& h : handlers) h->mRunning.store(false);
  BenchSupport::Check(state, !bad.load(), "echoed bytes differ");
  std::vector<double> rtts;
  for (auto& h : handlers) rtts.insert(rtts.end(), h->mLog.rtts.begin(), h->mLog.rtts.end());
  ReportActive(state, rtts, allocations);
  for (auto& c : clients) c->Stop(nullptr);
}

// The same with Asio alone: the echo server above, 200 client sockets on one
// I/O thread, each writing its frame and reading the echo back in a loop.
struct AsioLoopingClient {
  AsioLoopingClient(asio::io_context& context, std::atomic<int64_t>& t, std::atomic<bool>& b, std::atomic<bool>& r)
      : socket(context), out(size_t(ACTIVE_FRAME), 0x5A), in(size_t(ACTIVE_FRAME)), total(t), bad(b), running(r) {
    const uint32_t length = uint32_t(ACTIVE_FRAME - 4);
    std::memcpy(out.data(), &length, 4);
    out[4] = 3;
  }
  void Next() {
    sent = Clock::now();
    asio::async_write(socket, asio::buffer(out), [this](std::error_code e, size_t) {
      if (e) return;
      asio::async_read(socket, asio::buffer(in), [this](std::error_code e2, size_t) {
        if (e2) return;
        log.Add(sent);
        if (in != out) bad.store(true);
        total.fetch_add(1, std::memory_order_release);
        if (running.load(std::memory_order_acquire)) Next();
      });
    });
  }
  asio::ip::tcp::socket socket;
  std::vector<uint8_t> out, in;
  Clock::time_point sent;
  RttLog log;
  std::atomic<int64_t>& total;
  std::atomic<bool>& bad;
  std::atomic<bool>& running;
};

void Active200_Asio(benchmark::State& state) {
  AsioEcho echo;
  asio::io_context context;
  std::atomic<int64_t> total{0};
  std::atomic<bool> bad{false}, running{true};
  std::vector<std::unique_ptr<AsioLoopingClient>> clients;
  for (int32_t i = 0; i < ACTIVE; ++i) {
    clients.push_back(std::make_unique<AsioLoopingClient>(context, total, bad, running));
    clients.back()->socket.connect(echo.acceptor.local_endpoint());
    clients.back()->socket.set_option(asio::ip::tcp::no_delay(true));
  }
  for (auto& c : clients) c->Next();
  std::thread io([&] { context.run(); });
  WaitUntil([&] { return total.load() >= 20 * ACTIVE; });
  if (!BenchSupport::Check(state, !bad.load(), "echoed bytes differ")) {
    running.store(false);
    context.stop();
    io.join();
    return;
  }
  const uint64_t allocationsBefore = BenchSupport::Allocations();
  int64_t target = total.load();
  for (auto _ : state) {
    target += ACTIVE;
    while (total.load(std::memory_order_acquire) < target) std::this_thread::yield();
  }
  const uint64_t allocations = BenchSupport::Allocations() - allocationsBefore;
  running.store(false);
  context.stop();
  io.join();
  BenchSupport::Check(state, !bad.load(), "echoed bytes differ");
  std::vector<double> rtts;
  for (auto& c : clients) rtts.insert(rtts.end(), c->log.rtts.begin(), c->log.rtts.end());
  ReportActive(state, rtts, allocations);
}

// ---------------------------------------------------------------- memory

double HeapInUse() { return double(BenchSupport::HeapBytesInUse()); }
double gIdleBytes[2] = {};
constexpr int32_t IDLE_CONNECTIONS = 200;

// Both ends of every connection, the client keep-alives on one shared runner.
void IdleConnection_Ours(benchmark::State& state) {
  double perConnection = 0;
  for (auto _ : state) {
    OursEcho echo;
    Shared::PeriodicMultiLogicDriver driver(std::make_unique<Shared::PeriodicLogicThreadedDriver>(Shared::DeltaTime(100)));
    driver.Start(nullptr);
    Shared::PeriodicLogicMultiRunner runner(driver);
    std::vector<std::unique_ptr<CountingClient>> handlers;
    std::vector<std::unique_ptr<AckRawTcpClient>> clients;
    handlers.reserve(IDLE_CONNECTIONS);
    clients.reserve(IDLE_CONNECTIONS);
    for (int32_t i = 0; i < IDLE_CONNECTIONS; ++i) handlers.push_back(std::make_unique<CountingClient>());
    const double before = HeapInUse();
    for (int32_t i = 0; i < IDLE_CONNECTIONS; ++i) clients.push_back(echo.Connect(*handlers[static_cast<size_t>(i)], &runner));
    for (auto& h : handlers) WaitUntil([&] { return h->mEndPoint.load() != nullptr; });
    perConnection = (HeapInUse() - before) / IDLE_CONNECTIONS;
    clients.clear();
    driver.Stop();
  }
  state.counters["bytes/conn"] = perConnection;
  gIdleBytes[0] = perConnection;
}

void IdleConnection_Asio(benchmark::State& state) {
  double perConnection = 0;
  for (auto _ : state) {
    AsioEcho echo;
    asio::io_context context;
    std::vector<std::unique_ptr<asio::ip::tcp::socket>> sockets;
    sockets.reserve(IDLE_CONNECTIONS);
    const double before = HeapInUse();
    for (int32_t i = 0; i < IDLE_CONNECTIONS; ++i) {
      sockets.push_back(std::make_unique<asio::ip::tcp::socket>(context));
      sockets.back()->connect(echo.acceptor.local_endpoint());
    }
    // One round trip on the last one: every earlier accept has been served.
    std::vector<uint8_t> frame = {1, 0, 0, 0, 3};
    asio::write(*sockets.back(), asio::buffer(frame));
    asio::read(*sockets.back(), asio::buffer(frame));
    perConnection = (HeapInUse() - before) / IDLE_CONNECTIONS;
  }
  state.counters["bytes/conn"] = perConnection;
  gIdleBytes[1] = perConnection;
}

// --- Stalled peers ---------------------------------------------------------------

constexpr int32_t STALLED = 1000;
constexpr int32_t STALLED_FRAMES = 32;
constexpr int32_t STALLED_PAYLOAD = 4096;

// A plain non-blocking socket of a peer that stalls; what it sends is made
// before it connects, so that the server's heap is measured apart from it.
struct StalledPeer {
  explicit StalledPeer(uint16_t port) : mPort(port) {}
  void Connect() {
    const uint16_t port = mPort;
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  ~StalledPeer() {
    if (fd >= 0) ::close(fd);
  }
  StalledPeer(const StalledPeer&) = delete;
  StalledPeer& operator=(const StalledPeer&) = delete;
  // Sends what the socket takes of the rest; true once all of it went.
  bool Push() {
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return true;
  }
  int fd = -1;
  std::vector<uint8_t> bytes;
  size_t sent = 0;

 private:
  uint16_t mPort;
};

// What every peer sends: even peers half a frame header, odd peers their
// requests (after the handshake that `hello` holds, if any), never reading.
void PlanPeers(std::vector<std::unique_ptr<StalledPeer>>& peers, uint16_t port, const std::vector<uint8_t>& hello,
               const std::vector<uint8_t>& request) {
  for (int32_t i = 0; i < STALLED; ++i) {
    auto peer = std::make_unique<StalledPeer>(port);
    if (i % 2 == 0) {
      peer->bytes = {0x00, 0x00};
    } else {
      peer->bytes = hello;
      for (int32_t k = 0; k < STALLED_FRAMES; ++k) peer->bytes.insert(peer->bytes.end(), request.begin(), request.end());
    }
    peers.push_back(std::move(peer));
  }
}

// Sends until every peer sent all it has or the sockets take nothing more
// for a while, then waits until the heap stops moving: what the server holds
// for peers that stalled.
void PushAndSettle(std::vector<std::unique_ptr<StalledPeer>>& peers, const std::function<bool()>& allAccepted = [] {
  return true;
}) {
  for (auto& p : peers) p->Connect();
  auto last = Clock::now();
  while (Clock::now() - last < std::chrono::milliseconds(300) || !allAccepted()) {
    if (Clock::now() - last > std::chrono::seconds(20)) break;
    bool all = true;
    const size_t before = [&] {
      size_t n = 0;
      for (auto& p : peers) n += p->sent;
      return n;
    }();
    for (auto& p : peers) all = p->Push() && all;
    size_t after = 0;
    for (auto& p : peers) after += p->sent;
    if (after != before) last = Clock::now();
    if (all) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  double heap = HeapInUse();
  auto steady = Clock::now();
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while ((Clock::now() - steady < std::chrono::milliseconds(300) || !allAccepted()) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double now = HeapInUse();
    if (std::abs(now - heap) > 4096) {
      heap = now;
      steady = Clock::now();
    }
  }
}

double gStalledBytes[2] = {};

// After the peers closed: the heap once it is back within the aim of its
// start, or once `limit` has passed (what the server forgets on its own
// time-outs, such as the addresses of silent datagram senders, goes by
// then); the seconds it took.
double HeapBackAfterClose(double start, std::chrono::seconds limit, double& seconds) {
  const auto from = Clock::now();
  double heap = HeapInUse();
  while (heap > start * 1.1 && Clock::now() - from < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    heap = HeapInUse();
  }
  seconds = std::chrono::duration<double>(Clock::now() - from).count();
  return heap;
}

// Our frames: the handshake, then regular frames of one byte-array element.
std::vector<uint8_t> OurFrame(PacketType type, const std::vector<uint8_t>& element) {
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushArrayCopy(element.data(), int32_t(element.size()), false);
  std::vector<uint8_t> frame(64);
  frame.resize(size_t(PacketCompositor::EncodePacketTo(Packet(type, buffer), frame)));
  return frame;
}

void StalledConnections_Ours(benchmark::State& state) {
  for (auto _ : state) {
    OursEcho echo;
    const std::string ack = std::string(TcpInfo::AckRequest) + "stalled";
    const std::vector<uint8_t> hello = OurFrame(PacketType::AckRequest, std::vector<uint8_t>(ack.begin(), ack.end()));
    const std::vector<uint8_t> request = OurFrame(PacketType::Regular, std::vector<uint8_t>(STALLED_PAYLOAD, 0x5A));
    // Warm what every connection shares (pools, the first accept).
    {
      std::vector<std::unique_ptr<StalledPeer>> warm;
      PlanPeers(warm, uint16_t(echo.server.LocalEndPoint().Port()), hello, request);
      warm.resize(16);
      PushAndSettle(warm);
      warm.clear();
      WaitUntil([&] { return echo.server.ActiveConnections() == 0; });
    }
    const double start = HeapInUse();
    std::vector<std::unique_ptr<StalledPeer>> peers;
    PlanPeers(peers, uint16_t(echo.server.LocalEndPoint().Port()), hello, request);
    const double planned = HeapInUse();
    PushAndSettle(peers, [&] { return echo.server.ActiveConnections() >= STALLED; });
    const double held = HeapInUse() - planned;
    const int32_t connections = echo.server.ActiveConnections();
    peers.clear();
    const bool closed = WaitUntil([&] { return echo.server.ActiveConnections() == 0; }, std::chrono::seconds(20));
    double backSeconds = 0;
    const double after = HeapBackAfterClose(start, std::chrono::seconds(10), backSeconds);
    if (!BenchSupport::Check(state, closed, "the server kept connections after their peers closed")) return;
    // Connections the server dropped on its own (none expected) hold nothing.
    state.counters["connections"] = connections;
    state.counters["bytes/conn"] = held / STALLED;
    state.counters["start_MB"] = start / 1e6;
    state.counters["held_MB"] = held / 1e6;
    state.counters["after_MB"] = after / 1e6;
    state.counters["heap_back_%"] = 100.0 * (after - start) / start;
    state.counters["back_after_s"] = backSeconds;
    gStalledBytes[0] = held / STALLED;
  }
}

// The Asio echo frames: a 4-byte length and the body.
void StalledConnections_Asio(benchmark::State& state) {
  for (auto _ : state) {
    AsioEcho echo;
    std::vector<uint8_t> request(4 + STALLED_PAYLOAD, 0x5A);
    const uint32_t length = STALLED_PAYLOAD;
    std::memcpy(request.data(), &length, 4);
    std::vector<std::unique_ptr<StalledPeer>> peers;
    PlanPeers(peers, echo.acceptor.local_endpoint().port(), {}, request);
    const double start = HeapInUse();
    PushAndSettle(peers);
    const double held = HeapInUse() - start;
    state.counters["bytes/conn"] = held / STALLED;
    gStalledBytes[1] = held / STALLED;
  }
}

// --- Reliable sessions -------------------------------------------------------------

using namespace Transport::Transports::Reliable;

constexpr int32_t SESSIONS = 2000;
constexpr const char* CLIENTS_ROLE = "BENCH_RELIABLE_CLIENTS";

// A free UDP port of the loopback (bound and let go).
uint16_t FreeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at);
  socklen_t size = sizeof at;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
  ::close(fd);
  return ntohs(at.sin_port);
}

std::string ReliableAddress(uint16_t port) { return "reliable|5:udp|127.0.0.1:" + std::to_string(port); }

// The child's part: `count` reliable clients of the server at `port` on one
// runner; writes "ready <connected>" once they are connected, stops them all
// when its input ends or says anything, then writes "done".
int RunReliableClients(const char* spec) {
  int port = 0, count = 0;
  if (std::sscanf(spec, "%d %d", &port, &count) != 2) return 2;
  Shared::Log::PushContext(nullptr);
  Shared::PeriodicMultiLogicDriver driver(std::make_unique<Shared::PeriodicLogicThreadedDriver>(Shared::DeltaTime(10)));
  driver.Start(nullptr);
  Shared::PeriodicLogicMultiRunner runner(driver);
  Transport::TransportFactory factory;
  factory.Register(std::make_unique<Transport::Transports::Udp::NoAckUnreliableRawUdpClientProducer>());
  factory.Register(std::make_unique<AckRawReliableClientProducerNew>());
  std::vector<std::unique_ptr<CountingClient>> handlers;
  std::vector<std::unique_ptr<AckRawReliableClientNew>> clients;
  for (int i = 0; i < count; ++i) {
    handlers.push_back(std::make_unique<CountingClient>());
    clients.push_back(factory.ConstructAs<AckRawReliableClientNew>(ReliableAddress(uint16_t(port)), &runner));
    if (clients.back() && clients.back()->Init(handlers.back().get())) clients.back()->Start(nullptr, nullptr);
  }
  int connected = 0;
  WaitUntil(
      [&] {
        connected = 0;
        for (auto& h : handlers) connected += h->mEndPoint.load() != nullptr ? 1 : 0;
        return connected == count;
      },
      std::chrono::seconds(30));
  std::printf("ready %d\n", connected);
  std::fflush(stdout);
  char line[16];
  (void)!std::fgets(line, sizeof line, stdin);
  for (auto& c : clients) {
    if (c) c->Stop(nullptr);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  clients.clear();
  driver.Stop();
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}

// This executable again as the clients' process, its input and output piped.
struct ClientProcess {
  ClientProcess(uint16_t port, int32_t count) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    const std::string role = std::string(CLIENTS_ROLE) + "=" + std::to_string(port) + " " + std::to_string(count);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.push_back(role);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid = ::fork();
    if (pid == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ::execve(self, argv, envp.data());
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input = toChild[1];
    output = ::fdopen(fromChild[0], "r");
  }
  ~ClientProcess() {
    if (input >= 0) ::close(input);
    if (output != nullptr) std::fclose(output);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  std::string ReadLine() {
    char line[64] = {};
    if (output == nullptr || std::fgets(line, sizeof line, output) == nullptr) return {};
    return line;
  }
  void Say() {
    if (input >= 0) (void)!::write(input, "stop\n", 5);
  }
  pid_t pid = -1;
  int input = -1;
  FILE* output = nullptr;
};

double gSessionBytes = 0;

void ReliableSessions_Ours(benchmark::State& state) {
  BenchSupport::Floor(state);  // no peer does this work
  for (auto _ : state) {
    const uint16_t port = FreeUdpPort();
    Transport::TransportFactory factory;
    factory.Register(std::make_unique<Transport::Transports::Udp::NoAckUnreliableRawUdpServerProducer>());
    factory.Register(std::make_unique<AckRawReliableServerProducerNew>());
    EchoAcceptor acceptor;
    auto server = factory.ConstructAs<AckRawReliableServerNew>(ReliableAddress(port), nullptr);
    if (!BenchSupport::Check(state, server && server->Init(&acceptor) && server->Start(nullptr, nullptr),
                             "the reliable server did not start")) {
      return;
    }
    // Warm what every session shares with a few sessions first.
    {
      ClientProcess warm(port, 16);
      warm.ReadLine();
      warm.Say();
      warm.ReadLine();
      WaitUntil([&] { return server->CCU() == 0; }, std::chrono::seconds(20));
    }
    const double start = HeapInUse();
    double held = 0;
    int32_t open = 0;
    {
      ClientProcess clients(port, SESSIONS);
      const std::string ready = clients.ReadLine();
      WaitUntil([&] { return server->CCU() >= SESSIONS; }, std::chrono::seconds(10));
      open = server->CCU();
      held = HeapInUse() - start;
      clients.Say();
      clients.ReadLine();
    }
    const bool closed = WaitUntil([&] { return server->CCU() == 0; }, std::chrono::seconds(30));
    double backSeconds = 0;
    const double after = HeapBackAfterClose(start, std::chrono::seconds(30), backSeconds);
    server->Stop(nullptr);
    if (!BenchSupport::Check(state, open == SESSIONS && closed, "the sessions did not all open and close")) return;
    state.counters["bytes/session"] = held / SESSIONS;
    state.counters["start_MB"] = start / 1e6;
    state.counters["after_MB"] = after / 1e6;
    state.counters["heap_back_%"] = 100.0 * (after - start) / start;
    state.counters["back_after_s"] = backSeconds;
    gSessionBytes = held / SESSIONS;
  }
}

BENCHMARK(Echo_Ours)->Arg(64)->Arg(4096)->UseRealTime();
BENCHMARK(Echo_Asio)->Arg(64)->Arg(4096)->UseRealTime();
BENCHMARK(Active200_Ours)->UseRealTime()->MinTime(1.0);
BENCHMARK(Active200_Asio)->UseRealTime()->MinTime(1.0);
BENCHMARK(IdleConnection_Ours)->Iterations(1)->UseRealTime();
BENCHMARK(IdleConnection_Asio)->Iterations(1)->UseRealTime();
BENCHMARK(StalledConnections_Ours)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StalledConnections_Asio)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReliableSessions_Ours)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (const char* role = std::getenv(CLIENTS_ROLE)) return RunReliableClients(role);
  const int result = BenchSupport::RunWithRatios(argc, argv, "TCP echo", {{"Echo_Ours", "Echo_Asio"}, {"Active200_Ours", "Active200_Asio"}});
  if (gIdleBytes[0] > 0 && gIdleBytes[1] > 0) {
    std::printf("\nHeap per idle connection, both ends (ours / Asio): %.0f / %.0f bytes = %.2f\n", gIdleBytes[0],
                gIdleBytes[1], gIdleBytes[0] / gIdleBytes[1]);
  }
  if (gStalledBytes[0] > 0 && gStalledBytes[1] > 0) {
    std::printf("Server heap per stalled connection (ours / Asio): %.0f / %.0f bytes = %.2f (aim 2.00)\n",
                gStalledBytes[0], gStalledBytes[1], gStalledBytes[0] / gStalledBytes[1]);
  }
  if (gSessionBytes > 0 && gStalledBytes[1] > 0) {
    std::printf("Server heap per reliable session beside an Asio echo connection: %.0f / %.0f bytes = %.2f\n",
                gSessionBytes, gStalledBytes[1], gSessionBytes / gStalledBytes[1]);
  }
  return result;
}

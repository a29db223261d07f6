// TCP echo on loopback: our tcp client and server (frames, acknowledgement,
// keep-alive, element buffers) against a bare Asio echo of the same frames,
// one message in flight, 64 B and 4 KiB frames. Messages per second, p50 and
// p99 round trip, heap allocations per frame once warm; 200 active clients,
// each with one 64 B frame in flight, against 200 Asio clients on the same
// Asio echo server (requests per second, p50 and p99, every echo's bytes
// checked); heap per idle connection.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/logic/PeriodicMultiLogicDriver.h"
#include "log/Log.h"
#include "net/sockets/tcp/TcpClient.h"
#include "net/sockets/tcp/TcpServer.h"
#include "testing/net/EchoSession.h"

namespace {

using namespace Transport;
using namespace Transport::Abstractions;
using namespace Transport::Transports::Tcp;
using Clock = std::chrono::steady_clock;

Platform::Net::IpAddress Loopback() { return Platform::Net::IpAddress::IPv4(127, 0, 0, 1); }

using Testing::Net::EchoAcceptor;

class CountingClient final : public IAckRawClientHandler {
 public:
  AckBytes GetAckData() override { return ByteArray{'b'}; }
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment&) override { mEndPoint.store(endPoint); }
  void OnReceived(IMemoryBufferHolder* buffer) override {
    buffer->Release();
    mReceived.fetch_add(1, std::memory_order_release);
  }
  void OnDisconnected(const StopReasonPtr&) override {}
  void OnStopped(const StopReasonPtr&) override {}

  std::atomic<IAckRawServerEndpoint*> mEndPoint{nullptr};
  std::atomic<int64_t> mReceived{0};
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
  auto* pool = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
  auto once = [&] {
    const int64_t expected = handler.mReceived.load(std::memory_order_acquire) + 1;
    auto* buffer = pool->AllocateSelfHolding();
    buffer->PushArrayCopy(bytes.data(), payload, false);
    client->Send(buffer);
    while (handler.mReceived.load(std::memory_order_acquire) < expected) std::this_thread::yield();
  };
  for (int i = 0; i < 2000; ++i) once();  // warm the pools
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
  auto once = [&] {
    asio::write(socket, asio::buffer(out));
    asio::read(socket, asio::buffer(in));
  };
  for (int i = 0; i < 2000; ++i) once();
  std::vector<double> rtts;
  rtts.reserve(1 << 20);
  const uint64_t allocationsBefore = BenchSupport::Allocations();
  for (auto _ : state) {
    const auto start = Clock::now();
    once();
    if (rtts.size() < rtts.capacity()) rtts.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  Report(state, rtts, BenchSupport::Allocations() - allocationsBefore);
}

// ---------------------------------------------------------------- 200 clients

constexpr int32_t kActive = 200;
constexpr int32_t kActiveFrame = 64;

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
  state.counters["allocs/frame"] = state.iterations() > 0 ? double(allocations) / double(state.iterations() * kActive) : 0;
  state.SetItemsProcessed(state.iterations() * kActive);
}

// 200 clients, each with one frame in flight; an iteration is 200 echoes
// (one per client on average); items per second are requests per second.
void Active200_Ours(benchmark::State& state) {
  OursEcho echo;
  const int32_t payload = PayloadFor(kActiveFrame);
  std::atomic<int64_t> total{0};
  std::atomic<bool> bad{false};
  std::vector<std::unique_ptr<LoopingClient>> handlers;
  std::vector<std::unique_ptr<AckRawTcpClient>> clients;
  for (int32_t i = 0; i < kActive; ++i) {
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
  WaitUntil([&] { return total.load() >= 20 * kActive; });  // warm
  if (!BenchSupport::Check(state, !bad.load(), "echoed bytes differ")) return;
  for (auto& h : handlers) h->mLog.rtts.clear();
  const uint64_t allocationsBefore = BenchSupport::Allocations();
  int64_t target = total.load();
  for (auto _ : state) {
    target += kActive;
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
      : socket(context), out(size_t(kActiveFrame), 0x5A), in(size_t(kActiveFrame)), total(t), bad(b), running(r) {
    const uint32_t length = uint32_t(kActiveFrame - 4);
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
  for (int32_t i = 0; i < kActive; ++i) {
    clients.push_back(std::make_unique<AsioLoopingClient>(context, total, bad, running));
    clients.back()->socket.connect(echo.acceptor.local_endpoint());
    clients.back()->socket.set_option(asio::ip::tcp::no_delay(true));
  }
  for (auto& c : clients) c->Next();
  std::thread io([&] { context.run(); });
  WaitUntil([&] { return total.load() >= 20 * kActive; });
  if (!BenchSupport::Check(state, !bad.load(), "echoed bytes differ")) {
    running.store(false);
    context.stop();
    io.join();
    return;
  }
  const uint64_t allocationsBefore = BenchSupport::Allocations();
  int64_t target = total.load();
  for (auto _ : state) {
    target += kActive;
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

size_t HeapInUse() { return mallinfo2().uordblks; }
double gIdleBytes[2] = {};
constexpr int32_t kIdle = 200;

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
    handlers.reserve(kIdle);
    clients.reserve(kIdle);
    for (int32_t i = 0; i < kIdle; ++i) handlers.push_back(std::make_unique<CountingClient>());
    const size_t before = HeapInUse();
    for (int32_t i = 0; i < kIdle; ++i) clients.push_back(echo.Connect(*handlers[static_cast<size_t>(i)], &runner));
    for (auto& h : handlers) WaitUntil([&] { return h->mEndPoint.load() != nullptr; });
    perConnection = (double(HeapInUse()) - double(before)) / kIdle;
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
    sockets.reserve(kIdle);
    const size_t before = HeapInUse();
    for (int32_t i = 0; i < kIdle; ++i) {
      sockets.push_back(std::make_unique<asio::ip::tcp::socket>(context));
      sockets.back()->connect(echo.acceptor.local_endpoint());
    }
    // One round trip on the last one: every earlier accept has been served.
    std::vector<uint8_t> frame = {1, 0, 0, 0, 3};
    asio::write(*sockets.back(), asio::buffer(frame));
    asio::read(*sockets.back(), asio::buffer(frame));
    perConnection = (double(HeapInUse()) - double(before)) / kIdle;
  }
  state.counters["bytes/conn"] = perConnection;
  gIdleBytes[1] = perConnection;
}

BENCHMARK(Echo_Ours)->Arg(64)->Arg(4096)->UseRealTime();
BENCHMARK(Echo_Asio)->Arg(64)->Arg(4096)->UseRealTime();
BENCHMARK(Active200_Ours)->UseRealTime()->MinTime(1.0);
BENCHMARK(Active200_Asio)->UseRealTime()->MinTime(1.0);
BENCHMARK(IdleConnection_Ours)->Iterations(1)->UseRealTime();
BENCHMARK(IdleConnection_Asio)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const int result = BenchSupport::RunWithRatios(argc, argv, "TCP echo", {{"Echo_Ours", "Echo_Asio"}, {"Active200_Ours", "Active200_Asio"}});
  if (gIdleBytes[0] > 0 && gIdleBytes[1] > 0) {
    std::printf("\nHeap per idle connection, both ends (ours / Asio): %.0f / %.0f bytes = %.2f\n", gIdleBytes[0],
                gIdleBytes[1], gIdleBytes[0] / gIdleBytes[1]);
  }
  return result;
}

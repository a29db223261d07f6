// The "tls" layer on a loopback meta connection: rounds of 1,000 small
// requests (64 B out, the same 64 B back, one in flight) through
// "tls|tcp" beside the plain "tcp" chain on the same declarative protocol
// and the same test server. Every reply is checked against its request on
// both sides before timing. Time per round of 1,000, heap allocations per
// message on the client's thread and in the whole process once warm. The
// same rounds over reliable datagrams: "reliable|30:seal|udp" (every
// datagram's payload sealed) beside the plain "reliable|30:udp".

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ChatBenchClient.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "log/Log.h"
#include "testing/net/protocol/ProtocolTestServer.h"
#include "testing/net/protocol/TestProtocols.h"

namespace {

using Clock = std::chrono::steady_clock;
using BenchChat::BenchClient;
using BenchChat::Table;
using ProtocolTesting::ChatTestProtocol;
using ProtocolTesting::TestBlob;

constexpr size_t REQUEST_BYTES = 64;
constexpr int64_t ROUND = 1000;

// One request at a time; each reply is compared with the request it
// answers, whose first bytes carry the request's number.
struct Loop {
  BenchClient* Client = nullptr;
  TestBlob Request{std::vector<uint8_t>(REQUEST_BYTES, 0x5A)};
  int64_t Issued = 0;
  int64_t Done = 0;
  bool Failed = false;
  bool Differs = false;

  void Issue() {
    std::memcpy(Request.Data.data(), &Issued, sizeof(Issued));
    ++Issued;
    Client->Declarations()->Fetch.Request(
        Request,
        [this](NewProtocol::IRequestSuccess<TestBlob>& reply) {
          Differs |= reply.Response()->Data != Request.Data;
          ++Done;
        },
        [this](NewProtocol::IRequestFail&) { Failed = true; });
  }
  bool Round(int64_t count) {
    for (int64_t i = 0; i < count && !Failed; ++i) {
      const int64_t done = Done;
      Issue();
      while (Done == done && !Failed) Client->Tick();
    }
    return !Failed;
  }
};

void MetaRoundTrips(benchmark::State& state, const std::string& chain) {
  ProtocolTesting::ProtocolTestServer host(chain + "127.0.0.1:{port}", true);
  host.Serve<ChatTestProtocol>(&Table(), [](ChatTestProtocol& p, auto&) {
    p.Echo.SetProcessor([](auto request) { request->Response(&request->Data()); });
    p.Fetch.SetProcessor([](auto request) { request->Response(&request->Data()); });
  });
  if (!host.Start()) {
    state.SkipWithError("no server");
    return;
  }
  BenchClient client(host.ClientAddress());
  client.Begin();
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!client.IsConnected() && Clock::now() < deadline) client.Tick();
  if (!client.IsConnected()) {
    state.SkipWithError("no connection");
    return;
  }
  Loop loop;
  loop.Client = &client;
  // Warm: pools and buffers at their working size; every reply equal to
  // its request.
  const bool warm = loop.Round(2 * ROUND);
  if (!BenchSupport::Check(state, warm && !loop.Differs && loop.Done == 2 * ROUND, "replies differ from the requests")) {
    return;
  }
  const uint64_t clientBefore = BenchSupport::ThreadAllocations();
  const uint64_t processBefore = BenchSupport::Allocations();
  const int64_t before = loop.Done;
  for (auto _ : state) {
    if (!loop.Round(ROUND)) break;
  }
  const double messages = double(loop.Done - before) > 0 ? double(loop.Done - before) : 1.0;
  // A message is a request and its reply.
  state.counters["client_allocs/msg"] = double(BenchSupport::ThreadAllocations() - clientBefore) / messages;
  state.counters["process_allocs/msg"] = double(BenchSupport::Allocations() - processBefore) / messages;
  state.SetItemsProcessed(loop.Done - before);
  BenchSupport::Check(state, !loop.Failed && !loop.Differs, "a timed reply differs from its request");
}

void MetaRoundTrips_TlsTcp(benchmark::State& state) { MetaRoundTrips(state, "tls|tcp|"); }
void MetaRoundTrips_Tcp(benchmark::State& state) { MetaRoundTrips(state, "tcp|"); }
void MetaRoundTrips_SealReliableUdp(benchmark::State& state) { MetaRoundTrips(state, "reliable|30:seal|udp|"); }
void MetaRoundTrips_ReliableUdp(benchmark::State& state) { MetaRoundTrips(state, "reliable|30:udp|"); }

BENCHMARK(MetaRoundTrips_TlsTcp)->UseRealTime()->MinTime(2.0);
BENCHMARK(MetaRoundTrips_Tcp)->UseRealTime()->MinTime(2.0);
BENCHMARK(MetaRoundTrips_SealReliableUdp)->UseRealTime()->MinTime(2.0);
BENCHMARK(MetaRoundTrips_ReliableUdp)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  Shared::Log::PushContext(nullptr);
  return BenchSupport::RunWithRatios(argc, argv, "TLS meta connection",
                                     {{"MetaRoundTrips_TlsTcp", "MetaRoundTrips_Tcp", 1.3},
                                      {"MetaRoundTrips_SealReliableUdp", "MetaRoundTrips_ReliableUdp", 1.3}});
}

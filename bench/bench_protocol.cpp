// The declarative message protocol: request round trips through both ends
// on loopback "tcp" (64 B requests, 1 KiB replies, 1 and 64 in flight)
// beside ZeroMQ's REQ/REP and DEALER/ROUTER on the same work; and one
// envelope encoded, decoded and dispatched beside msgpack packing the same
// fields. Requests per second, p50 and p99 round trip, heap allocations per
// request on the client's thread and in the whole process (which holds the
// test server too).

#include <benchmark/benchmark.h>
#include <msgpack.hpp>
#include <zmq.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ChatBenchClient.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/ByteSinks.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "log/Log.h"
#include "testing/net/protocol/EngineFakes.h"
#include "testing/net/protocol/ProtocolTestServer.h"
#include "testing/net/protocol/TestProtocols.h"

namespace {

using Clock = std::chrono::steady_clock;
using BenchChat::BenchClient;
using BenchChat::Table;
using namespace ProtocolTesting;

// Both libraries send requests of this size. ZmqServer receives them into a 256-byte array and
// zmq_recv cuts off what doesn't fit, so a larger size needs a larger array there.
constexpr size_t REQUEST_BYTES = 64;
constexpr size_t REPLY_BYTES = 1024;
// Untimed requests or envelopes run before each measurement; the answers they bring are also what
// the correctness checks look at.
constexpr int WARM_UP = 2000;

// Sorts the caller's samples in place and reads the percentiles by index: with 1,000 samples, p50
// is element 500 and p99 element 990. Without samples both counters are left out.
void Report(benchmark::State& state, std::vector<double>& rtts, uint64_t clientAllocs, uint64_t processAllocs) {
  std::sort(rtts.begin(), rtts.end());
  if (!rtts.empty()) {
    state.counters["p50_us"] = rtts[rtts.size() / 2];
    state.counters["p99_us"] = rtts[std::min(rtts.size() - 1, rtts.size() * 99 / 100)];
  }
  // A run without iterations divides by 1 rather than by zero.
  const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
  state.counters["client_allocs/req"] = double(clientAllocs) / n;
  state.counters["process_allocs/req"] = double(processAllocs) / n;
  state.SetItemsProcessed(state.iterations());
}

// ---------------------------------------------------------------- ours

// Keeps `inFlight` requests outstanding; each reply records its round trip
// (replies come in order on one connection) and sends the next request.
struct Loop {
  BenchClient* Client = nullptr;
  TestBlob Request{std::vector<uint8_t>(REQUEST_BYTES, 0x5A)};
  // A ring of send times: request n writes slot n % 64 and reply n reads the same slot. This holds
  // only while at most 64 requests are outstanding; with 65, request 64 would overwrite slot 0
  // before reply 0 had read it.
  std::array<Clock::time_point, 64> Sent{};
  int64_t Issued = 0;
  int64_t Done = 0;
  // The value of Issued at which replies stop triggering new requests.
  int64_t Target = 0;
  bool Failed = false;
  size_t ReplySize = 0;
  // Null during the warm-up, so that its round trips are not recorded.
  std::vector<double>* Rtts = nullptr;

  void Issue() {
    // The clock is read before the request is made, so the round trip includes the client's own
    // cost of sending.
    Sent[size_t(Issued % 64)] = Clock::now();
    ++Issued;
    // Both callbacks hold this object's address, so a Loop must not be moved or copied elsewhere
    // while requests are outstanding.
    Client->Declarations()->Fetch.Request(
        Request, [this](NewProtocol::IRequestSuccess<TestBlob>& reply) { OnReply(reply.Response()->Data.size()); },
        [this](NewProtocol::IRequestFail&) { Failed = true; });
  }
  void OnReply(size_t size) {
    ReplySize = size;
    // Recording stops at the reserved capacity. The push_back therefore never reallocates, which
    // would otherwise show up in the allocation counts and the timings.
    if (Rtts != nullptr && Rtts->size() < Rtts->capacity()) {
      Rtts->push_back(std::chrono::duration<double, std::micro>(Clock::now() - Sent[size_t(Done % 64)]).count());
    }
    ++Done;
    // Done is raised first, since the slot of the finished request must be read before a new
    // request can take it over. One reply sends one request, which keeps the number in flight
    // constant until Target is reached.
    if (Issued < Target) Issue();
  }
};

void RoundTrip_Ours(benchmark::State& state) {
  const int64_t inFlight = state.range(0);
  TestBlob reply(std::vector<uint8_t>(REPLY_BYTES, 0xA5));
  // The server on an event loop of its own, as in another process (and as
  // the ZeroMQ server has its own context and I/O thread).
  ProtocolTesting::ProtocolTestServer host("tcp|127.0.0.1:{port}", true);
  // The prepared reply is captured by reference and declared before the host, so it outlives the
  // processors that use it. Fetch answers with it whatever the request holds.
  host.Serve<ChatTestProtocol>(&Table(), [&reply](ChatTestProtocol& p, auto&) {
    p.Echo.SetProcessor([](auto request) { request->Response(&request->Data()); });
    p.Fetch.SetProcessor([&reply](auto request) { request->Response(&reply); });
  });
  if (!host.Start()) {
    state.SkipWithError("no server");
    return;
  }
  BenchClient client(host.ClientAddress());
  client.Begin();
  // The connection only makes progress here while the client is ticked, so this waits by ticking,
  // for at most ten seconds.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!client.IsConnected() && Clock::now() < deadline) client.Tick();
  if (!client.IsConnected()) {
    state.SkipWithError("no connection");
    return;
  }
  Loop loop;
  loop.Client = &client;
  // Starts up to `inFlight` requests and ticks until all `count` are answered. With 64 in flight
  // and a count of 2,000, the loop here issues 64 and OnReply the other 1,936. Nothing is
  // outstanding afterwards, so the next phase starts from an empty ring.
  auto run = [&](int64_t count) {
    loop.Target = loop.Issued + count;
    const int64_t target = loop.Target;
    for (int64_t i = 0; i < inFlight && loop.Issued < target; ++i) loop.Issue();
    while (loop.Done < target && !loop.Failed) client.Tick();
  };
  run(WARM_UP);
  if (!BenchSupport::Check(state, !loop.Failed && loop.ReplySize == REPLY_BYTES, "replies differ")) return;
  std::vector<double> rtts;
  // Reserved before the allocation counters are read, so that this block of 2^20 samples is not
  // charged to the requests.
  rtts.reserve(1 << 20);
  loop.Rtts = &rtts;
  const uint64_t clientBefore = BenchSupport::ThreadAllocations();
  const uint64_t processBefore = BenchSupport::Allocations();
  // One completed request per iteration, `inFlight` outstanding.
  loop.Target = INT64_MAX;
  for (int64_t i = 0; i < inFlight; ++i) loop.Issue();
  // One tick can deliver several replies. If Done goes from 2000 to 2005 in a single tick, the
  // five iterations that take `completed` from 2000 to 2005 need no further tick, and the sixth
  // waits again. Iterations thus still match replies one to one.
  int64_t completed = loop.Done;
  for (auto _ : state) {
    while (loop.Done == completed && !loop.Failed) client.Tick();
    ++completed;
  }
  const uint64_t clientAllocs = BenchSupport::ThreadAllocations() - clientBefore;
  const uint64_t processAllocs = BenchSupport::Allocations() - processBefore;
  // Lowering Target to what was already issued stops OnReply from sending more, so the requests
  // still in flight can drain. The allocation counts were taken before this.
  loop.Target = loop.Issued;
  while (loop.Done < loop.Issued && !loop.Failed) client.Tick();
  Report(state, rtts, clientAllocs, processAllocs);
}

// ---------------------------------------------------------------- ZeroMQ

std::string Bound(void* socket) {
  char endpoint[256];
  size_t size = sizeof(endpoint);
  // The server binds to a wildcard port; this option returns the endpoint with the port really
  // chosen, as a null-terminated string.
  zmq_getsockopt(socket, ZMQ_LAST_ENDPOINT, endpoint, &size);
  return endpoint;
}

// A REP or ROUTER server answering every 64 B request with 1 KiB.
struct ZmqServer {
  // The initializers run in the order the members are declared, so `context` must stay declared
  // before `socket`, which is created from it.
  explicit ZmqServer(int type) : context(zmq_ctx_new()), socket(zmq_socket(context, type)), router(type == ZMQ_ROUTER) {
    zmq_bind(socket, "tcp://127.0.0.1:*");
    address = Bound(socket);
    // A ZeroMQ socket may be used by one thread at a time. The constructor is done with it before
    // the thread starts, and the destructor touches it again only after the join.
    thread = std::thread([this] { Serve(); });
  }
  ~ZmqServer() {
    // Serve sees the flag after at most one poll timeout, about 50 ms. The socket must then be
    // closed before zmq_ctx_term, which blocks while sockets of the context are open.
    stop = true;
    thread.join();
    zmq_close(socket);
    zmq_ctx_term(context);
  }
  void Serve() {
    std::vector<uint8_t> reply(REPLY_BYTES, 0xA5);
    std::array<uint8_t, 256> identity{};
    std::array<uint8_t, 256> request{};
    zmq_pollitem_t item{socket, 0, ZMQ_POLLIN, 0};
    while (!stop) {
      // The timeout exists so that `stop` is looked at even when no request comes.
      if (zmq_poll(&item, 1, 50) <= 0) continue;
      int identityBytes = 0;
      // A ROUTER socket puts a frame with the sender's identity before each message, and needs the
      // same frame first in the reply to route it back. A REP socket does this by itself, so there
      // the request is the first frame read.
      if (router) identityBytes = zmq_recv(socket, identity.data(), identity.size(), 0);
      if (zmq_recv(socket, request.data(), request.size(), 0) < 0) continue;
      if (router) zmq_send(socket, identity.data(), size_t(identityBytes), ZMQ_SNDMORE);
      zmq_send(socket, reply.data(), reply.size(), 0);
    }
  }
  void* context;
  void* socket;
  bool router;
  std::string address;
  std::atomic<bool> stop{false};
  std::thread thread;
};

void RoundTripZmq(benchmark::State& state, int serverType, int clientType) {
  const int64_t inFlight = state.range(0);
  ZmqServer server(serverType);
  // The client has a context of its own, so its I/O thread is not shared with the server.
  void* context = zmq_ctx_new();
  void* socket = zmq_socket(context, clientType);
  zmq_connect(socket, server.address.c_str());
  std::vector<uint8_t> request(REQUEST_BYTES, 0x5A);
  std::vector<uint8_t> reply(REPLY_BYTES + 16);
  std::array<Clock::time_point, 64> sent{};
  int64_t issued = 0, done = 0;
  bool failed = false;
  auto issue = [&] {
    sent[size_t(issued % 64)] = Clock::now();
    ++issued;
    zmq_send(socket, request.data(), request.size(), 0);
  };
  std::vector<double>* rtts = nullptr;
  auto receive = [&] {
    const int n = zmq_recv(socket, reply.data(), reply.size(), 0);
    // zmq_recv returns the message's full length even when it was cut to fit, and -1 on an error,
    // so this one comparison catches short, long and failed replies.
    if (n != int(REPLY_BYTES)) failed = true;
    if (rtts != nullptr && rtts->size() < rtts->capacity()) {
      rtts->push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent[size_t(done % 64)]).count());
    }
    ++done;
  };
  // Strictly one at a time whatever `inFlight` is, because a REQ socket must alternate between
  // sending and receiving.
  for (int i = 0; i < WARM_UP; ++i) {
    issue();
    receive();
  }
  if (BenchSupport::Check(state, !failed, "replies differ")) {
    std::vector<double> times;
    times.reserve(1 << 20);
    rtts = &times;
    const uint64_t clientBefore = BenchSupport::ThreadAllocations();
    const uint64_t processBefore = BenchSupport::Allocations();
    for (int64_t i = 0; i < inFlight; ++i) issue();
    // Receiving first frees the oldest slot of the ring before the new request takes it, and also
    // suits REQ, which already has its one request outstanding. Each iteration leaves `inFlight`
    // requests on the way.
    for (auto _ : state) {
      receive();
      issue();
    }
    const uint64_t clientAllocs = BenchSupport::ThreadAllocations() - clientBefore;
    const uint64_t processAllocs = BenchSupport::Allocations() - processBefore;
    while (done < issued) receive();
    Report(state, times, clientAllocs, processAllocs);
  }
  // Reached after a failed check too, as the timed part sits inside the condition. The client
  // closes before the server, whose destructor runs on return.
  zmq_close(socket);
  zmq_ctx_term(context);
}

void RoundTrip_ZmqReqRep(benchmark::State& state) { RoundTripZmq(state, ZMQ_REP, ZMQ_REQ); }
void RoundTrip_ZmqDealerRouter(benchmark::State& state) { RoundTripZmq(state, ZMQ_ROUTER, ZMQ_DEALER); }

// ---------------------------------------------------------------- envelopes

// Keeps the one buffer a send hands it.
class SlotEndpoint final : public Transport::Abstractions::IAckRawClientEndpoint {
 public:
  Transport::Abstractions::EndPointPtr RemoteEndPoint() const override {
    return Transport::Abstractions::VoidEndPoint::Instance();
  }
  bool IsConnected() const override { return true; }
  int32_t MessageMaxByteSize() const override { return 65536; }
  // Takes over the caller's reference to the buffer and drops the one kept before, so at most the
  // latest message is held.
  Transport::SendResult Send(Shared::Buffer::IMemoryBufferHolder* buffer) override {
    if (Held != nullptr) Held->Release();
    Held = buffer;
    return Transport::SendResult::Ok;
  }
  bool Disconnect(Transport::StopReasonPtr) override { return true; }
  // An owned reference, or null. Whoever takes it out must set this to null and release the
  // buffer.
  Shared::Buffer::IMemoryBufferHolder* Held = nullptr;
};

// A server end of the chat protocol on a manual driver over a slot endpoint.
class EnvelopeEnd final : public NewProtocol::AckRawServerProtocol {
 public:
  explicit EnvelopeEnd(std::function<void(ChatTestProtocol&)> setup)
      : mSetup(std::move(setup)), mDriver(Shared::DeltaTime(1)) {
    SetProtocolHashes(&Table());
    mDriver.Start(this, nullptr);
    OnConnected(&Endpoint);
  }
  ~EnvelopeEnd() override {
    if (Endpoint.Held != nullptr) Endpoint.Held->Release();
    mDriver.StopAndTick();
  }
  // The cast relies on ConstructProtocol building a ChatTestProtocol.
  ChatTestProtocol* Declarations() const { return static_cast<ChatTestProtocol*>(GetProtocol()); }
  SlotEndpoint Endpoint;

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override {
    auto protocol = std::make_unique<ChatTestProtocol>();
    protocol->Echo.SetProcessor([](auto) {});
    protocol->Fetch.SetProcessor([](auto) {});
    // Runs after the empty processors are set, so a setup can replace them. The sender passes a
    // null setup.
    if (mSetup) mSetup(*protocol);
    return protocol;
  }
  Transport::AckUtils::ByteArray GetServerAckResponse() override { return {}; }
  void OnClientConnected() override {}

 private:
  std::function<void(ChatTestProtocol&)> mSetup;
  Shared::PeriodicLogicManualDriver mDriver;
};

// Exactly 32 characters, too long for the small-string buffer of the common standard libraries, so
// a std::string made anew for each message would show as an allocation.
const std::string TEXT = "a text of some thirty-two chars!";
constexpr int32_t NUMBER = 123456;

void Envelope_Ours(benchmark::State& state) {
  std::string seen;
  int32_t seenNumber = 0;
  EnvelopeEnd sender(nullptr);
  EnvelopeEnd receiver([&](ChatTestProtocol& p) {
    p.Told.SetViewProcessor([&](TestText& m) {
      // Assigning into the same string reuses its capacity, so this copy stops allocating after
      // the first message.
      seen.assign(m.Text);
      seenNumber = m.Number;
    });
  });
  TestText message(TEXT, NUMBER);
  std::vector<uint8_t> bytes(256);
  auto* pool = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
  auto once = [&] {
    sender.Declarations()->Told.Send(message);
    // Takes the reference out of the endpoint and leaves null there; otherwise the next Send would
    // release a buffer that was already released below.
    Shared::Buffer::IMemoryBufferHolder* sent = std::exchange(sender.Endpoint.Held, nullptr);
    Shared::Buffer::MemoryBuffer* buffer = Shared::Buffer::MemoryBuffer::TryCast(sent->ShowBufferUnsafe());
    const int32_t size = buffer->Size();
    if (bytes.size() < size_t(size)) bytes.resize(size_t(size));
    // The encoded bytes are copied out and read back into a new buffer from the pool, as if they
    // had crossed a network, so the receiver shares no memory with the sender.
    Shared::ByteArraySink sink(bytes, 0);
    buffer->TryWriteToSink(sink);
    sent->Release();
    Shared::Buffer::MemoryBufferAsHolder* received = nullptr;
    Shared::Buffer::MemoryBufferPoolExt::AllocateAndDeserialize(pool, Shared::ByteArraySegment(&bytes, 0, size), received);
    receiver.OnReceived(received);
  };
  for (int i = 0; i < WARM_UP; ++i) once();
  if (!BenchSupport::Check(state, seen == TEXT && seenNumber == NUMBER, "the message differs")) return;
  {
    BenchSupport::AllocationCount count(state);
    for (auto _ : state) once();
  }
  state.SetItemsProcessed(state.iterations());
}

// The same fields packed with msgpack: [id, typed, [text, number]] into a
// reused buffer, unpacked into a reused zone, dispatched by id.
struct MsgpackText {
  std::string Text;
  int32_t Number = 0;
};
using Handler = void (*)(const msgpack::object& fields, MsgpackText& out);
// Expects an array with the string first and the number second, the order in which
// Envelope_Msgpack packs them. The string is not null-terminated, hence the explicit size.
void OnTold(const msgpack::object& fields, MsgpackText& out) {
  const msgpack::object& text = fields.via.array.ptr[0];
  out.Text.assign(text.via.str.ptr, text.via.str.size);
  out.Number = fields.via.array.ptr[1].as<int32_t>();
}

void Envelope_Msgpack(benchmark::State& state) {
  std::array<Handler, 16> handlers{};
  // The slot must equal the id packed below; the other slots stay null and their messages are
  // dropped.
  handlers[9] = &OnTold;
  msgpack::sbuffer buffer(256);
  msgpack::zone zone;
  MsgpackText seen;
  auto once = [&] {
    buffer.clear();
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    packer.pack_array(3);
    packer.pack_uint16(9);
    packer.pack_true();
    packer.pack_array(2);
    packer.pack_str(uint32_t(TEXT.size()));
    packer.pack_str_body(TEXT.data(), uint32_t(TEXT.size()));
    packer.pack_int32(NUMBER);
    // Invalidates the objects unpacked in the previous round; nothing refers to them any more,
    // since the handler copied the fields into `seen`.
    zone.clear();
    std::size_t offset = 0;
    const msgpack::object envelope = msgpack::unpack(zone, buffer.data(), buffer.size(), offset);
    const uint16_t id = envelope.via.array.ptr[0].as<uint16_t>();
    // The range test must come first, as the id is read from the message and indexes the table.
    if (id < handlers.size() && handlers[id] != nullptr && envelope.via.array.ptr[1].as<bool>()) {
      handlers[id](envelope.via.array.ptr[2], seen);
    }
  };
  for (int i = 0; i < WARM_UP; ++i) once();
  if (!BenchSupport::Check(state, seen.Text == TEXT && seen.Number == NUMBER, "the message differs")) return;
  {
    BenchSupport::AllocationCount count(state);
    for (auto _ : state) once();
  }
  state.SetItemsProcessed(state.iterations());
}

// The argument is the number of requests in flight, at most 64 because of the ring of send times.
// Real time is used because the round trip is spent partly in other threads, which this thread's
// CPU time would not show.
BENCHMARK(RoundTrip_Ours)->Arg(1)->Arg(64)->UseRealTime()->MinTime(2.0);
// Only one in flight: a REQ socket cannot send again before its reply has arrived.
BENCHMARK(RoundTrip_ZmqReqRep)->Arg(1)->UseRealTime()->MinTime(2.0);
BENCHMARK(RoundTrip_ZmqDealerRouter)->Arg(1)->Arg(64)->UseRealTime()->MinTime(2.0);
BENCHMARK(Envelope_Ours);
BENCHMARK(Envelope_Msgpack);

}  // namespace

int main(int argc, char** argv) {
  Shared::Log::PushContext(nullptr);
  // Round trips: 70 % of the peer's rate, a time ratio of at most 1/0.7.
  return BenchSupport::RunWithRatios(argc, argv, "Message protocol",
                                     {{"RoundTrip_Ours/1", "RoundTrip_ZmqReqRep/1", 1.43},
                                      {"RoundTrip_Ours", "RoundTrip_ZmqDealerRouter", 1.43},
                                      {"Envelope_Ours", "Envelope_Msgpack", 1.5}});
}

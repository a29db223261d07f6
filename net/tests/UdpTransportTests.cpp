// The UDP senders, receiver and transports on loopback: datagram packing,
// client ids, strangers, endpoints, request/response and the producers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes/PooledByteSegments.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "log/Log.h"
#include "net/sockets/SocketAddresses.h"
#include "net/sockets/udp/UdpTransports.h"
#include "net/tests/SocketTestSupport.h"
#include "net/transport/EndPoints.h"
#include "net/transport/TransportFactory.h"
#include "testing/LogCapture.h"
#include "testing/net/ManualRunner.h"

namespace {

using namespace SocketTesting;
using namespace Transport::Transports::Udp;
using Platform::Net::SocketAddress;
using Platform::Net::UdpSocket;

Message MakeMessage(uint32_t id, const std::string& payload) {
  auto* data = Shared::CollectableByteArraySegmentWrapper::Construct(static_cast<int32_t>(payload.size()));
  if (!payload.empty()) {
    const Shared::ByteArraySegment& range = data->ShowByteArray();
    std::memcpy(range.Array()->data() + range.Offset(), payload.data(), payload.size());
  }
  return Message{MessageId{id}, data};
}

IMessages* Batch(std::initializer_list<std::pair<uint32_t, std::string>> items) {
  IMessages* batch = NewMessages();
  for (const auto& [id, payload] : items) PutMessage(batch, MakeMessage(id, payload));
  return batch;
}

std::string PayloadText(const Message& message) {
  if (message.Data == nullptr || !message.Data->IsValid()) return "";
  std::vector<uint8_t> bytes(static_cast<size_t>(message.Data->Count()));
  if (!message.Data->CopyTo(bytes, 0, 0, message.Data->Count())) return "<copy failed>";
  return std::string(bytes.begin(), bytes.end());
}

struct Got {
  uint32_t Id;
  std::string Payload;
  int32_t ClientId;
  EndPointPtr From;
};

// What a handler was handed, in order, for the test's thread to wait on.
class ReceivedLog : public Waitable {
 public:
  bool WaitReceived(size_t count) {
    return WaitFor([&] { return mReceived.size() >= count; });
  }
  std::vector<Got> All() {
    return Locked([&] { return mReceived; });
  }

 protected:
  // The handler's reference to the message's data goes here.
  void Record(const Message& message, int32_t clientId, const EndPointPtr& from) {
    Message owned = message;
    Got r{owned.Id.Id, PayloadText(owned), clientId, from};
    owned.Release();
    Change([&] { mReceived.push_back(std::move(r)); });
  }

 private:
  std::vector<Got> mReceived;
};

class RawServerHandler : public INoAckUnreliableRawServerHandler, public ReceivedLog {
 public:
  void OnStarted(INoAckUnreliableRawClientEndpoint*) override {
    Change([&] { ++mStarted; });
  }
  void OnStopped() override {
    Change([&] { ++mStopped; });
  }
  void OnReceived(const EndPointPtr& sender, int32_t clientId, const Message& message) override {
    Record(message, clientId, sender);
  }
  int32_t mStarted = 0;
  int32_t mStopped = 0;
};

class RawClientHandler : public INoAckUnreliableRawClientHandler, public ReceivedLog {
 public:
  void OnStarted(INoAckUnreliableRawServerEndpoint* endpoint) override {
    Change([&] { mEndpoint = endpoint; });
  }
  void OnReceived(const Message& message) override { Record(message, 0, nullptr); }
  void OnStopped() override {
    Change([&] { ++mStopped; });
  }
  INoAckUnreliableRawServerEndpoint* mEndpoint = nullptr;
  int32_t mStopped = 0;
};

// After `prefix`, empty chunks of ids 0, 1, ... up to 4096 bytes.
std::vector<uint8_t> Dense(std::vector<uint8_t> prefix) {
  for (uint32_t id = 0; prefix.size() + 6 <= 4096; ++id) {
    const std::vector<uint8_t> chunk = {4, 0, uint8_t(id), uint8_t(id >> 8), 0, 0};
    prefix.insert(prefix.end(), chunk.begin(), chunk.end());
  }
  return prefix;
}

// A socket on a loopback port of its own.
std::shared_ptr<UdpSocket> BoundSocket() {
  auto socket = std::make_shared<UdpSocket>();
  socket->Bind(SocketAddress(Loopback(), 0));
  return socket;
}

int32_t PortOf(const UdpTransportBase& transport) {
  const std::optional<SocketAddress> local = transport.LocalAddress();
  return local ? local->Port() : -1;
}

// A plain socket for checking what goes over the wire.
struct Probe {
  Probe() { socket.Bind(SocketAddress(Loopback(), 0)); }
  SocketAddress Address() const { return SocketAddress(Loopback(), socket.LocalPort()); }
  // One datagram's bytes, or nullopt when none came in time.
  std::optional<std::vector<uint8_t>> Next(int32_t timeoutMs = 5000) {
    std::vector<uint8_t> buffer(4096);
    std::optional<size_t> n = socket.Receive(buffer.data(), buffer.size(), timeoutMs);
    if (!n) return std::nullopt;
    buffer.resize(*n);
    return buffer;
  }
  UdpSocket socket;
};

class CountingSink : public Abstractions::ITrafficCollectorSink {
 public:
  void IncInTraffic(int32_t bytes, int32_t packets) override {
    inBytes += bytes;
    inPackets += packets;
  }
  void IncOutTraffic(int32_t bytes, int32_t packets) override {
    outBytes += bytes;
    outPackets += packets;
  }
  int64_t inBytes = 0, inPackets = 0, outBytes = 0, outPackets = 0;
};

TEST(UdpSenders, SyncSenderPacksBatchesIntoFewDatagrams) {
  Probe probe;
  auto socket = BoundSocket();
  std::vector<std::string> failures;
  CountingSink sink;
  UdpSyncSender sender(socket, probe.Address(), 486, std::make_unique<MemoryChunkEncoder>(492, 0),
                       [&](const std::exception& e) { failures.push_back(e.what()); }, &sink);
  const std::string m200(200, 'a');
  EXPECT_EQ(sender.Send(Batch({{1, m200}, {2, m200}, {3, m200}})), SendResult::Ok);
  auto first = probe.Next();
  auto second = probe.Next();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 412u);
  EXPECT_EQ(second->size(), 206u);
  EXPECT_EQ(sink.outPackets, 2);
  EXPECT_EQ(sink.outBytes, 618);

  // An oversized second message: the first one waits for the next datagram.
  EXPECT_EQ(sender.Send(Batch({{4, "x"}, {5, std::string(487, 'b')}})), SendResult::MessageToBig);
  EXPECT_EQ(sender.Send(Batch({{6, "yz"}})), SendResult::Ok);
  auto next = probe.Next();
  ASSERT_TRUE(next);
  int32_t clientId = -1;
  IMessages* decoded = MemoryChunkDecoder(0).DecodeAll(*next, static_cast<int32_t>(next->size()), clientId);
  ASSERT_EQ(decoded->Count(), 2);
  EXPECT_EQ(decoded->Item(0).Id.Id, 4u);
  EXPECT_EQ(decoded->Item(1).Id.Id, 6u);
  EXPECT_EQ(PayloadText(decoded->Item(1)), "yz");
  decoded->Release();
  EXPECT_TRUE(failures.empty());
}

TEST(UdpSenders, PrefixedSyncSenderFlushesThePrefixWhenAMessageCannotFit) {
  Probe probe;
  auto socket = BoundSocket();
  auto encoder = std::make_unique<MemoryChunkEncoder>(492, 4);
  ASSERT_TRUE(encoder->TrySetOffsetData(5));
  UdpSyncSender sender(socket, probe.Address(), 486, std::move(encoder), [](const std::exception&) {}, nullptr);
  EXPECT_EQ(sender.Send(Batch({{1, std::string(483, 'c')}})), SendResult::Error);
  auto bare = probe.Next();
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, (std::vector<uint8_t>{5, 0, 0, 0}));
  EXPECT_EQ(sender.Send(Batch({{2, std::string(482, 'c')}})), SendResult::Ok);
  auto full = probe.Next();
  ASSERT_TRUE(full);
  EXPECT_EQ(full->size(), 492u);
}

TEST(UdpSenders, AsyncSenderRefusesWithoutDestinationAndWhenItsQueueIsFull) {
  auto socket = BoundSocket();
  UdpAsyncSender sender(socket, 486, [](const std::exception&) {}, nullptr);
  EXPECT_EQ(sender.Send(MakeMessage(1, "a"), std::nullopt), SendResult::InvalidAddress);
  EXPECT_EQ(sender.Send(Batch({{1, "a"}}), std::nullopt), SendResult::InvalidAddress);
  const SocketAddress nowhere(Loopback(), 9);
  EXPECT_EQ(sender.Send(MakeMessage(1, std::string(487, 'x')), nowhere), SendResult::MessageToBig);
  // Not started: nothing drains the queue.
  for (int32_t i = 0; i < UdpAsyncSender::QueueCapacity; ++i) {
    ASSERT_EQ(sender.Send(MakeMessage(static_cast<uint32_t>(i), "p"), nowhere), SendResult::Ok) << i;
  }
  EXPECT_EQ(sender.Send(MakeMessage(1, "q"), nowhere), SendResult::BufferOverflow);
  EXPECT_EQ(sender.Send(Batch({{1, "q"}}), nowhere), SendResult::BufferOverflow);
  EXPECT_EQ(sender.Queued(), UdpAsyncSender::QueueCapacity);
}

// A burst that filled the queue: once it has gone out, the sender keeps a
// small store of tasks for reuse and frees the rest.
TEST(UdpSenders, AsyncSenderKeepsOnlyASmallStoreOfSentTasks) {
  auto socket = BoundSocket();
  Probe sink;
  const SocketAddress to = sink.Address();
  auto sender = std::make_shared<UdpAsyncSender>(socket, 486, [](const std::exception&) {}, nullptr);
  constexpr int32_t BURST = 2000;
  for (int32_t i = 0; i < BURST; ++i) {
    ASSERT_EQ(sender->Send(MakeMessage(static_cast<uint32_t>(i), "p"), to), SendResult::Ok) << i;
  }
  EXPECT_EQ(sender->IdleTasks(), 0);
  Testing::Net::ManualRunner runner;
  ASSERT_TRUE(sender->Start(nullptr, &runner));
  ASSERT_TRUE(WaitUntil([&] {
    runner.Tick();
    return sender->Queued() == 0;
  }));
  EXPECT_EQ(sender->IdleTasks(), UdpAsyncSender::KeptIdleTasks);
  // Reuse takes from the store first.
  ASSERT_EQ(sender->Send(MakeMessage(1, "again"), to), SendResult::Ok);
  EXPECT_EQ(sender->IdleTasks(), UdpAsyncSender::KeptIdleTasks - 1);
  runner.StopAll();
}

// Held sends wait for the outermost Unhold, which sends them all on its
// own thread (the sender's own tick never runs here); a stopped sender's
// Unhold sends nothing.
TEST(UdpSenders, AsyncSenderSendsHeldDatagramsAtTheLastUnhold) {
  auto socket = BoundSocket();
  Probe sink;
  const SocketAddress to = sink.Address();
  auto sender = std::make_shared<UdpAsyncSender>(socket, 486, [](const std::exception&) {}, nullptr);
  Testing::Net::ManualRunner runner;
  ASSERT_TRUE(sender->Start(nullptr, &runner));
  runner.Tick();
  sender->Hold();
  sender->Hold();
  for (uint32_t i = 1; i <= 3; ++i) {
    ASSERT_EQ(sender->Send(MakeMessage(i, "held" + std::to_string(i)), to), SendResult::Ok);
  }
  sender->Unhold();
  EXPECT_EQ(sender->Queued(), 3);
  sender->Unhold();
  EXPECT_EQ(sender->Queued(), 0);
  std::vector<std::string> got;
  uint8_t bytes[600];
  while (std::optional<size_t> n = sink.socket.Receive(bytes, sizeof bytes, got.size() < 3 ? 5000 : 0)) {
    got.emplace_back(reinterpret_cast<const char*>(bytes), *n);
  }
  ASSERT_EQ(got.size(), 3u);
  for (uint32_t i = 1; i <= 3; ++i) {
    const std::string want = "held" + std::to_string(i);
    const auto holds = [&want](const std::string& datagram) { return datagram.find(want) != std::string::npos; };
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), holds)) << want;
  }
  runner.StopAll();
  sender->Hold();
  ASSERT_EQ(sender->Send(MakeMessage(9, "late"), to), SendResult::Ok);
  sender->Unhold();
  EXPECT_EQ(sender->Queued(), 1);
  EXPECT_FALSE(sink.socket.Receive(bytes, sizeof bytes, 0).has_value());
}

// Sending that goes on keeps the store; a quiet spell cuts it to a few, and
// the sender goes on sending from what is left.
TEST(UdpSenders, AsyncSenderCutsItsStoreAfterAQuietSpell) {
  auto socket = BoundSocket();
  Probe sink;
  const SocketAddress to = sink.Address();
  auto sender = std::make_shared<UdpAsyncSender>(socket, 486, [](const std::exception&) {}, nullptr);
  for (int32_t i = 0; i < UdpAsyncSender::KeptIdleTasks + 500; ++i) {
    ASSERT_EQ(sender->Send(MakeMessage(static_cast<uint32_t>(i), "p"), to), SendResult::Ok) << i;
  }
  Testing::Net::ManualRunner runner;
  ASSERT_TRUE(sender->Start(nullptr, &runner));
  runner.Tick();
  ASSERT_EQ(sender->Queued(), 0);
  EXPECT_EQ(sender->IdleTasks(), UdpAsyncSender::KeptIdleTasks);
  // One datagram every few ticks: never quiet for long enough.
  for (int32_t tick = 1; tick < 3 * UdpAsyncSender::QuietTicksBeforeTrim; ++tick) {
    if (tick % 50 == 0) {
      ASSERT_EQ(sender->Send(MakeMessage(1, "k"), to), SendResult::Ok);
    }
    runner.Tick();
  }
  EXPECT_EQ(sender->IdleTasks(), UdpAsyncSender::KeptIdleTasks);
  for (int32_t tick = 0; tick < UdpAsyncSender::QuietTicksBeforeTrim; ++tick) runner.Tick();
  EXPECT_EQ(sender->IdleTasks(), UdpAsyncSender::RestingIdleTasks);
  // What the sink kept of the burst goes first.
  uint8_t got[600];
  while (sink.socket.Receive(got, sizeof got, 0)) {
  }
  ASSERT_EQ(sender->Send(MakeMessage(7, "after"), to), SendResult::Ok);
  runner.Tick();
  EXPECT_EQ(sender->Queued(), 0);
  EXPECT_EQ(sender->IdleTasks(), UdpAsyncSender::RestingIdleTasks);
  const std::optional<size_t> n = sink.socket.Receive(got, sizeof got, 5000);
  ASSERT_TRUE(n.has_value());
  EXPECT_NE(std::string(reinterpret_cast<const char*>(got), *n).find("after"), std::string::npos);
  runner.StopAll();
}

// Two chunks a datagram: "AB" with id 1 and an empty one with id 2.
const std::vector<uint8_t> TWO_CHUNKS = {6, 0, 1, 0, 0, 0, 0x41, 0x42, 4, 0, 2, 0, 0, 0};

// What a receiver handed over and how often it ticked; the receiver may
// run on a thread of its own.
struct ReceivedBatches : Waitable {
  using Waitable::Change;
  int32_t batches = 0, messages = 0, ticks = 0, failures = 0;
};

// A receiver on a loopback socket of its own that counts into `got`.
struct CountingReceiver {
  explicit CountingReceiver(CountingSink* sink)
      : receiver(
            socket, SocketAddress(Platform::Net::IpAddress::Any(Platform::Net::AddressFamily::InterNetwork), 0),
            MemoryChunkDecoder(0),
            [this](const SocketAddress&, IMessages* batch, int32_t) {
              got.Change([&] {
                ++got.batches;
                got.messages += batch->Count();
              });
              batch->Release();
            },
            [this](const Platform::Net::SocketException&) { got.Change([&] { ++got.failures; }); }, sink) {
    receiver.OnTick.Add([this] { got.Change([&] { ++got.ticks; }); });
  }
  SocketAddress Address() const { return SocketAddress(Loopback(), socket->LocalPort()); }

  std::shared_ptr<UdpSocket> socket = BoundSocket();
  ReceivedBatches got;
  UdpReceiver receiver;
};

TEST(UdpSenders, ReceiverCountsEmptyDatagramsAndDeliversTheRest) {
  CountingSink sink;
  CountingReceiver rig(&sink);
  UdpReceiver& receiver = rig.receiver;
  const ReceivedBatches& got = rig.got;
  receiver.LogicTick();
  EXPECT_EQ(got.ticks, 1);
  EXPECT_EQ(sink.inPackets, 0);

  UdpSocket peer;
  const SocketAddress to = rig.Address();
  peer.SendTo(nullptr, 0, to);
  peer.SendTo(TWO_CHUNKS.data(), static_cast<int32_t>(TWO_CHUNKS.size()), to);
  // Loopback datagrams are queued by the time SendTo returns; the loop only
  // guards against a slow system.
  const auto deadline = Clock::now() + WAIT;
  while (sink.inPackets < 2 && Clock::now() < deadline) receiver.LogicTick();
  EXPECT_EQ(sink.inPackets, 2);
  EXPECT_EQ(sink.inBytes, 14);
  EXPECT_EQ(got.batches, 1);
  EXPECT_EQ(got.messages, 2);
  EXPECT_EQ(got.failures, 0);
}

TEST(UdpSenders, ADrainTakesWhatArrivedUpToItsBoundAndWaitsForNone) {
  struct Case {
    const char* name;
    int32_t sent;
    int32_t most;
    // What each drain hands over: a drain hands at most `most`, the rest
    // wait in the socket for the next one, and an empty socket gives 0.
    std::vector<int32_t> drains;
  };
  const Case cases[] = {
      {"nothing came", 0, 10, {0}},
      {"fewer than the bound", 3, 10, {3, 0}},
      {"more than the bound", 25, 10, {10, 10, 5, 0}},
      // The slots grow 1, 4, 16, 32 as reads fill them: 1 + 4 + 16 + 19.
      {"past the largest batch", 40, 100, {40, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingReceiver rig(nullptr);
    UdpSocket peer;
    const SocketAddress to = rig.Address();
    for (int32_t i = 0; i < c.sent; ++i) peer.SendTo(TWO_CHUNKS.data(), static_cast<int32_t>(TWO_CHUNKS.size()), to);
    // Loopback datagrams are queued by the time SendTo returns.
    for (size_t d = 0; d < c.drains.size(); ++d) EXPECT_EQ(rig.receiver.Drain(c.most), c.drains[d]) << "drain " << d;
    EXPECT_EQ(rig.got.ticks, static_cast<int32_t>(c.drains.size()));
    EXPECT_EQ(rig.got.batches, c.sent);
    EXPECT_EQ(rig.got.messages, 2 * c.sent);
    EXPECT_EQ(rig.got.failures, 0);
  }
}

// The receiver behind a logic that reports the end of each tick.
class TickReportingLogic final : public Shared::IPeriodicLogic, public Waitable {
 public:
  explicit TickReportingLogic(UdpReceiver& receiver) : mReceiver(receiver) {}
  bool LogicStarted(Shared::ILogicDriverCtl* driver) override { return mReceiver.LogicStarted(driver); }
  void LogicTick() override {
    mReceiver.LogicTick();
    Change([&] { ++mTicksDone; });
  }
  void LogicStopped() override { mReceiver.LogicStopped(); }
  int32_t TicksDone() {
    return Locked([&] { return mTicksDone; });
  }

 private:
  UdpReceiver& mReceiver;
  int32_t mTicksDone = 0;
};

TEST(UdpSenders, ReceiverOnItsOwnThreadTakesEachDatagramAsItComes) {
  // A period far longer than a wait: a datagram left for the next tick
  // would never arrive in time, nor would a tick that a stop or a dispose
  // did not end.
  constexpr int32_t PERIOD_MS = 2 * static_cast<int32_t>(std::chrono::milliseconds(WAIT).count());
  const std::vector<uint8_t>& datagram = TWO_CHUNKS;
  struct Case {
    const char* name;
    bool dispose;  // else stop the driver, then send one more datagram
  };
  for (const Case& c : {Case{"dispose", true}, Case{"stop", false}}) {
    SCOPED_TRACE(c.name);
    CountingSink sink;
    CountingReceiver rig(&sink);
    const std::shared_ptr<UdpSocket>& socket = rig.socket;
    const SocketAddress to = rig.Address();
    ReceivedBatches& got = rig.got;
    TickReportingLogic logic(rig.receiver);
    UdpSocket peer;
    {
      Shared::PeriodicLogicThreadedDriver driver{Shared::DeltaTime(PERIOD_MS)};
      ASSERT_TRUE(driver.Start(&logic, nullptr));
      for (int32_t sent = 1; sent <= 2; ++sent) {
        peer.SendTo(datagram.data(), static_cast<int32_t>(datagram.size()), to);
        EXPECT_TRUE(got.WaitFor([&] { return got.batches == sent; }));
      }
      if (c.dispose) {
        socket->Dispose();
      } else {
        driver.Stop();
        peer.SendTo(datagram.data(), static_cast<int32_t>(datagram.size()), to);
      }
      EXPECT_TRUE(logic.WaitFor([&] { return logic.TicksDone() == 1; }));
      // The driver waits out its period after a stop; its destruction ends that.
    }
    // Every datagram was taken within the one tick. A stop that the
    // receiver sees before it waits again ends the tick at once, one seen
    // in the wait ends it at the datagram, which it then takes.
    EXPECT_EQ(got.ticks, 1);
    if (c.dispose) {
      EXPECT_EQ(got.batches, 2);
    } else {
      EXPECT_TRUE(got.batches == 2 || got.batches == 3) << got.batches;
    }
    EXPECT_EQ(got.messages, 2 * got.batches);
    EXPECT_EQ(sink.inPackets, got.batches);
    EXPECT_EQ(got.failures, 0);
  }
}

struct RawPair {
  RawPair() {
    server = std::make_unique<NoAckUnreliableRawUdpServer>(Loopback(), 0, nullptr);
    EXPECT_TRUE(server->Init(&serverHandler));
    EXPECT_TRUE(server->Start(nullptr, &Shared::Log::StaticLogger()));
    port = PortOf(*server);
    client = std::make_unique<NoAckUnreliableRawUdpClient>(Loopback(), port, nullptr);
    EXPECT_TRUE(client->Init(&clientHandler));
    EXPECT_TRUE(client->Start(clientStops.Callback(), &Shared::Log::StaticLogger()));
  }
  RawServerHandler serverHandler;
  RawClientHandler clientHandler;
  StopRecorder clientStops;
  std::unique_ptr<NoAckUnreliableRawUdpServer> server;
  std::unique_ptr<NoAckUnreliableRawUdpClient> client;
  int32_t port = 0;
};

TEST(UdpTransports, RawClientIdEndpointsAndReplies) {
  RawPair pair;
  EXPECT_EQ(pair.serverHandler.mStarted, 1);
  EXPECT_EQ(pair.clientHandler.mEndpoint, pair.client.get());
  EXPECT_EQ(pair.client->ToString(), "udp-client[127.0.0.1:" + std::to_string(pair.port) + "]");
  EXPECT_EQ(pair.server->ToString(), "udp-server[127.0.0.1:" + std::to_string(pair.port) + "]");
  EXPECT_EQ(pair.client->MessageMaxByteSize(), 486);

  pair.client->SetClientId(5);
  ASSERT_EQ(pair.client->Send(Batch({{1, "ab"}, {2, ""}})), SendResult::Ok);
  ASSERT_EQ(pair.client->Send(Batch({{3, "c"}})), SendResult::Ok);
  ASSERT_TRUE(pair.serverHandler.WaitReceived(3));
  const auto got = pair.serverHandler.All();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Id, 1u);
  EXPECT_EQ(got[0].Payload, "ab");
  EXPECT_EQ(got[1].Payload, "");
  for (const auto& r : got) EXPECT_EQ(r.ClientId, 5);
  // One source, one endpoint object.
  EXPECT_EQ(got[0].From.get(), got[2].From.get());

  ASSERT_EQ(pair.server->Send(got[0].From, Batch({{9, "reply"}})), SendResult::Ok);
  ASSERT_TRUE(pair.clientHandler.WaitReceived(1));
  EXPECT_EQ(pair.clientHandler.All()[0].Id, 9u);
  EXPECT_EQ(pair.clientHandler.All()[0].Payload, "reply");

  // Wrong destinations and a stopped server.
  EXPECT_EQ(pair.server->Send(got[0].From, nullptr), SendResult::InvalidMessage);
  EXPECT_EQ(pair.server->Send(Transport::Abstractions::VoidEndPoint::Instance(), Batch({{1, "x"}})),
            SendResult::InvalidAddress);
  pair.server->Stop(nullptr);
  EXPECT_EQ(pair.serverHandler.mStopped, 1);
  EXPECT_EQ(pair.server->Send(got[0].From, Batch({{1, "x"}})), SendResult::Error);

  pair.client->Stop(nullptr);
  EXPECT_EQ(pair.clientHandler.mStopped, 1);
  EXPECT_EQ(pair.client->Send(Batch({{1, "x"}})), SendResult::NotConnected);
  EXPECT_EQ(pair.client->Send(nullptr), SendResult::InvalidMessage);
}

TEST(UdpTransports, AServerReadByItsHandlerReadsAndSendsOnlyOnTheCallersThread) {
  auto server = std::make_unique<NoAckUnreliableRawUdpServer>(Loopback(), 0, nullptr);
  RawServerHandler serverHandler;
  ASSERT_TRUE(server->Init(&serverHandler));
  ASSERT_TRUE(server->ReadOnCaller());
  ASSERT_TRUE(server->Start(nullptr, &Shared::Log::StaticLogger()));
  EXPECT_FALSE(server->ReadOnCaller()) << "only before the start";
  const int32_t port = PortOf(*server);
  NoAckUnreliableRawUdpClient client(Loopback(), port, nullptr);
  RawClientHandler clientHandler;
  ASSERT_TRUE(client.Init(&clientHandler));
  ASSERT_TRUE(client.Start(nullptr, &Shared::Log::StaticLogger()));
  client.SetClientId(7);

  // Handed over only inside ReadReady, so on this thread.
  ASSERT_EQ(client.Send(Batch({{1, "ab"}, {2, "c"}})), SendResult::Ok);
  ASSERT_EQ(client.Send(Batch({{3, "d"}})), SendResult::Ok);
  int32_t handed = 0;
  ASSERT_TRUE(WaitUntil([&] {
    handed += server->ReadReady();
    return handed >= 2;
  }));
  EXPECT_EQ(handed, 2) << "two datagrams";
  const auto got = serverHandler.All();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Payload, "ab");
  EXPECT_EQ(got[2].Payload, "d");
  EXPECT_EQ(got[0].ClientId, 7);
  EXPECT_EQ(server->ReadReady(), 0);

  // A send outside a hold leaves at once (no sending thread wakes for it);
  // held ones leave together at the flush.
  ASSERT_EQ(server->Send(got[0].From, Batch({{9, "now"}})), SendResult::Ok);
  ASSERT_TRUE(clientHandler.WaitReceived(1));
  server->HoldSends();
  ASSERT_EQ(server->Send(got[0].From, Batch({{10, "held1"}})), SendResult::Ok);
  ASSERT_EQ(server->Send(got[0].From, Batch({{11, "held2"}})), SendResult::Ok);
  server->FlushSends();
  ASSERT_TRUE(clientHandler.WaitReceived(3));
  const auto replies = clientHandler.All();
  EXPECT_EQ(replies[0].Payload, "now");
  EXPECT_EQ(replies[1].Payload, "held1");
  EXPECT_EQ(replies[2].Payload, "held2");

  // Stopped, it reads nothing more.
  ASSERT_EQ(client.Send(Batch({{4, "late"}})), SendResult::Ok);
  server->Stop(nullptr);
  EXPECT_EQ(server->ReadReady(), 0);
  EXPECT_EQ(serverHandler.mStopped, 1);
  client.Stop(nullptr);
}

TEST(UdpTransports, ClientDropsDatagramsFromStrangers) {
  RawPair pair;
  pair.client->SetClientId(1);
  ASSERT_EQ(pair.client->Send(Batch({{1, "hello"}})), SendResult::Ok);
  ASSERT_TRUE(pair.serverHandler.WaitReceived(1));
  const EndPointPtr from = pair.serverHandler.All()[0].From;

  UdpSocket stranger;
  const SocketAddress clientAddress(Loopback(), PortOf(*pair.client));
  const std::vector<uint8_t> datagram = {5, 0, 7, 0, 0, 0, 0x21};
  for (int32_t i = 0; i < 3; ++i) stranger.SendTo(datagram.data(), static_cast<int32_t>(datagram.size()), clientAddress);
  ASSERT_EQ(pair.server->Send(from, Batch({{8, "from server"}})), SendResult::Ok);
  ASSERT_TRUE(pair.clientHandler.WaitReceived(1));
  // Give the stranger's datagrams every chance: one more round trip.
  ASSERT_EQ(pair.server->Send(from, Batch({{10, "again"}})), SendResult::Ok);
  ASSERT_TRUE(pair.clientHandler.WaitReceived(2));
  const auto got = pair.clientHandler.All();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Id, 8u);
  EXPECT_EQ(got[1].Id, 10u);
  EXPECT_TRUE(pair.clientStops.Reasons().empty());

  // The server meets datagrams too short for a client id, or with a cut
  // chunk, and goes on with the next whole one.
  const SocketAddress serverAddress(Loopback(), pair.port);
  const std::vector<std::vector<uint8_t>> damaged = {
      {1}, {1, 0, 0}, {1, 0, 0, 0, 9}, {1, 0, 0, 0, 9, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 2, 0, 1, 0}};
  for (const auto& d : damaged) stranger.SendTo(d.data(), static_cast<int32_t>(d.size()), serverAddress);
  const std::vector<uint8_t> whole = {3, 0, 0, 0, 5, 0, 42, 0, 0, 0, 0x7A};
  stranger.SendTo(whole.data(), static_cast<int32_t>(whole.size()), serverAddress);
  ASSERT_TRUE(pair.serverHandler.WaitReceived(2));
  const auto atServer = pair.serverHandler.All();
  ASSERT_EQ(atServer.size(), 2u);
  EXPECT_EQ(atServer[1].Id, 42u);
  EXPECT_EQ(atServer[1].ClientId, 3);
  EXPECT_EQ(atServer[1].Payload, "z");
}

// Senders that make up a new source address for every couple of datagrams
// (spoofed sources cost them nothing; an address seen twice is kept for a
// lifetime) must not grow the server's address table without bound: past
// its bound an address gets end points that are not kept, equal by value,
// and its datagrams still arrive and can be answered.
TEST(UdpTransports, NewSourceAddressesPastTheTablesBoundAreServedButNotKept) {
  RawPair pair;
  constexpr int32_t KEPT = 64;
  constexpr int32_t SOURCES = 200;
  pair.server->SetMaxKeptEndPoints(KEPT);
  const SocketAddress serverAddress(Loopback(), pair.port);
  // Client id i, one chunk of id `id` and payload "s".
  auto datagram = [](int32_t i, uint32_t id) {
    return std::vector<uint8_t>{uint8_t(i), 0, 0, 0, 5, 0, uint8_t(id), uint8_t(id >> 8), 0, 0, 's'};
  };
  std::vector<std::unique_ptr<UdpSocket>> sources;
  for (int32_t i = 0; i < SOURCES; ++i) {
    sources.push_back(std::make_unique<UdpSocket>());
    sources.back()->Bind(SocketAddress(Loopback(), 0));
    for (const uint32_t id : {1000u + uint32_t(i), 2000u + uint32_t(i)}) {
      const std::vector<uint8_t> bytes = datagram(i, id);
      sources.back()->SendTo(bytes.data(), int32_t(bytes.size()), serverAddress);
    }
    // Paced, so that the receiver's socket buffer never overflows.
    if (i % 50 == 49) {
      ASSERT_TRUE(pair.serverHandler.WaitReceived(size_t(i + 1) * 2)) << i;
    }
  }
  ASSERT_TRUE(pair.serverHandler.WaitReceived(size_t(SOURCES) * 2));
  const auto got = pair.serverHandler.All();
  ASSERT_EQ(got.size(), size_t(SOURCES) * 2);
  std::vector<EndPointPtr> firstFrom(static_cast<size_t>(SOURCES));
  for (const Got& g : got) {
    const int32_t i = int32_t(g.Id % 1000);
    ASSERT_TRUE(g.Id >= 1000 && g.Id < 3000 && i < SOURCES) << g.Id;
    EXPECT_EQ(g.ClientId, i);
    const auto* ip = dynamic_cast<const Transport::Endpoints::IpEndPoint*>(g.From.get());
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(ip->EP(), SocketAddress(Loopback(), sources[size_t(i)]->LocalPort())) << i;
    if (g.Id < 2000) firstFrom[size_t(i)] = g.From;
  }
  EXPECT_LE(pair.server->KeptEndPoints(), KEPT);
  EXPECT_GT(pair.server->KeptEndPoints(), 0);
  // A kept address keeps its one end point object; replies reach every one.
  const std::vector<uint8_t> again = datagram(0, 7);
  sources[0]->SendTo(again.data(), int32_t(again.size()), serverAddress);
  ASSERT_TRUE(pair.serverHandler.WaitReceived(size_t(SOURCES) * 2 + 1));
  EXPECT_EQ(pair.serverHandler.All().back().From.get(), firstFrom[0].get());
  const int32_t unkept = SOURCES - 1;
  ASSERT_EQ(pair.server->Send(firstFrom[size_t(unkept)], Batch({{9, "reply"}})), SendResult::Ok);
  std::vector<uint8_t> reply(64);
  const std::optional<size_t> n = sources[size_t(unkept)]->Receive(reply.data(), reply.size(), 5000);
  ASSERT_TRUE(n.has_value());
  reply.resize(*n);
  EXPECT_EQ(reply, (std::vector<uint8_t>{9, 0, 9, 0, 0, 0, 'r', 'e', 'p', 'l', 'y'}));
}

// A client's datagram holds at most (492 - 4) / 6 = 81 chunks. A datagram
// packed with more (up to 4096 bytes of empty chunks, 682 of them) costs
// the server a decode and a message per chunk: it takes no more of one
// than a client's datagram could hold, and the next datagram arrives whole.
TEST(UdpTransports, AServerDecodesNoMoreChunksOfADatagramThanAClientsCanHold) {
  RawPair pair;
  const SocketAddress serverAddress(Loopback(), pair.port);
  UdpSocket sender;
  const std::vector<uint8_t> dense = Dense({1, 0, 0, 0});
  sender.SendTo(dense.data(), int32_t(dense.size()), serverAddress);
  const std::vector<uint8_t> honest = {2, 0, 0, 0, 5, 0, 0x10, 0x27, 0, 0, 'h', 4, 0, 0x11, 0x27, 0, 0};
  sender.SendTo(honest.data(), int32_t(honest.size()), serverAddress);
  ASSERT_TRUE(pair.serverHandler.WaitReceived(81 + 2));
  const auto got = pair.serverHandler.All();
  ASSERT_EQ(got.size(), 81u + 2u);
  for (uint32_t i = 0; i < 81; ++i) {
    EXPECT_EQ(got[i].Id, i);
    EXPECT_EQ(got[i].ClientId, 1);
  }
  EXPECT_EQ(got[81].Id, 10000u);
  EXPECT_EQ(got[81].Payload, "h");
  EXPECT_EQ(got[81].ClientId, 2);
  EXPECT_EQ(got[82].Id, 10001u);
  EXPECT_EQ(got[82].Payload, "");
}

TEST(UdpTransports, ServerBindsOnlyWhereAskedAndNeedsAHandler) {
  Testing::LogCapture log;
  const auto foreign = Platform::Net::IpAddress::IPv4(192, 0, 2, 1);
  for (const bool fallback : {false, true}) {
    RawServerHandler handler;
    NoAckUnreliableRawUdpServer server(foreign, 0, nullptr);
    server.SetBindAnyFallback(fallback);
    ASSERT_TRUE(server.Init(&handler));
    EXPECT_EQ(server.Start(nullptr, &Shared::Log::StaticLogger()), fallback);
    if (fallback) {
      EXPECT_EQ(server.ToString().rfind("udp-server[0.0.0.0:", 0), 0u);
    }
  }
  EXPECT_TRUE(Logged(log.Texts(), "Starting.Result = 'EXCEPTION'"));
  NoAckUnreliableRawUdpServer noHandler(Loopback(), 0, nullptr);
  EXPECT_FALSE(noHandler.Start(nullptr, &Shared::Log::StaticLogger()));
  EXPECT_TRUE(Logged(log.Texts(), "Starting.Result = 'NULL_HANDLER'"));
  // Linux has no switch for ICMP resets: the step fails, is logged, the start goes on.
  EXPECT_TRUE(Logged(log.Texts(), "Socket icmp exception 'MAGIC FIX' throw error!"));
}

class RRServerHandler : public INoAckUnreliableRRServerHandler, public Waitable {
 public:
  void OnRequest(const EndPointPtr& client, const Message& message) override {
    Message owned = message;
    const std::string text = PayloadText(owned);
    owned.Release();
    ++requests;
    const SendResult first = server->Send(client, MakeMessage(owned.Id.Id + 100, "re:" + text));
    const SendResult second = server->Send(client, Message{MessageId{1}, nullptr});
    // The client may see the first reply before the server thread gets here.
    Change([&] { mReplies.insert(mReplies.end(), {first, second}); });
  }
  std::vector<SendResult> Replies(size_t count) {
    WaitFor([&] { return mReplies.size() >= count; });
    return Locked([&] { return mReplies; });
  }
  NoAckRRUdpServer* server = nullptr;
  std::atomic<int32_t> requests{0};

 private:
  std::vector<SendResult> mReplies;
};

class RRClientHandler : public INoAckUnreliableRRClientHandler, public ReceivedLog {
 public:
  void Started(INoAckUnreliableRRServerEndpoint* endpoint) override { mEndpoint = endpoint; }
  void Received(const Message& message) override { Record(message, 0, nullptr); }
  void Stopped() override { ++mStopped; }
  INoAckUnreliableRRServerEndpoint* mEndpoint = nullptr;
  int32_t mStopped = 0;
};

// A request/response server on a loopback port of its own, answering each
// request with "re:" and its text.
struct RRServer {
  RRServer() {
    handler.server = &server;
    started = server.Init(&handler) && server.Start(nullptr, &Shared::Log::StaticLogger());
  }
  RRServerHandler handler;
  NoAckRRUdpServer server{Loopback(), 0};
  bool started = false;
};

TEST(UdpTransports, RequestResponseRoundTrip) {
  RRServer rr;
  ASSERT_TRUE(rr.started);
  NoAckRRUdpServer& server = rr.server;
  RRServerHandler& serverHandler = rr.handler;
  const int32_t port = PortOf(server);
  RRClientHandler clientHandler;
  NoAckRRUdpClient client(Loopback(), port);
  ASSERT_TRUE(client.Init(&clientHandler));
  ASSERT_TRUE(client.Start(nullptr, &Shared::Log::StaticLogger()));
  EXPECT_EQ(clientHandler.mEndpoint, &client);
  EXPECT_EQ(client.Type(), "udp_rr");
  EXPECT_EQ(client.ToString(), "udp-client[127.0.0.1:" + std::to_string(port) + "]");

  ASSERT_EQ(client.Send(Batch({{7, "ping"}})), SendResult::Ok);
  ASSERT_TRUE(clientHandler.WaitReceived(1));
  EXPECT_EQ(clientHandler.All()[0].Id, 107u);
  EXPECT_EQ(clientHandler.All()[0].Payload, "re:ping");
  EXPECT_EQ(serverHandler.Replies(2), (std::vector<SendResult>{SendResult::Ok, SendResult::InvalidMessage}));

  EXPECT_EQ(server.Send(Transport::Abstractions::VoidEndPoint::Instance(), MakeMessage(1, "x")), SendResult::InvalidAddress);
  server.Stop(nullptr);
  EXPECT_EQ(server.Send(Transport::Abstractions::VoidEndPoint::Instance(), MakeMessage(1, "x")), SendResult::Error);
  client.Stop(nullptr);
  EXPECT_EQ(clientHandler.mStopped, 1);
}

// As at the raw server: without a prefix a client's datagram holds at most
// 492 / 6 = 82 chunks, and a request datagram packed with more yields no
// more requests than that.
TEST(UdpTransports, ARequestServerTakesNoMoreChunksOfADatagramThanAClientsCanHold) {
  RRServer rr;
  ASSERT_TRUE(rr.started);
  NoAckRRUdpServer& server = rr.server;
  RRServerHandler& serverHandler = rr.handler;
  const SocketAddress serverAddress(Loopback(), PortOf(server));
  UdpSocket sender;
  sender.Bind(SocketAddress(Loopback(), 0));
  const std::vector<uint8_t> dense = Dense({});
  sender.SendTo(dense.data(), int32_t(dense.size()), serverAddress);
  const std::vector<uint8_t> honest = {6, 0, 0x10, 0x27, 0, 0, 'h', 'i'};
  sender.SendTo(honest.data(), int32_t(honest.size()), serverAddress);
  // The honest request's answer comes after every answer to the packed one.
  const std::vector<uint8_t> answer = {9, 0, 0x74, 0x27, 0, 0, 'r', 'e', ':', 'h', 'i'};
  bool answered = false;
  std::vector<uint8_t> reply(4096);
  for (int32_t i = 0; i < 2000 && !answered; ++i) {
    const std::optional<size_t> n = sender.Receive(reply.data(), reply.size(), 5000);
    ASSERT_TRUE(n.has_value());
    answered = *n >= answer.size() && std::equal(answer.begin(), answer.end(), reply.begin() + long(*n - answer.size()));
  }
  ASSERT_TRUE(answered);
  EXPECT_EQ(serverHandler.requests.load(), 82 + 1);
  server.Stop(nullptr);
}

TEST(UdpTransports, ProducersParseHostAndPort) {
  struct Case {
    std::string Address;
    bool Built;
    std::string Type;
  };
  const std::vector<Case> cases = {
      {"udp|127.0.0.1:7777", true, "udp"},    {"udp|127.0.0.1", false, ""},      {"udp|127.0.0.1:x", false, ""},
      {"udp_rr|127.0.0.1:7777", true, "udp_rr"}, {"udp_rr|:7777", false, ""},
  };
  for (const Case& c : cases) {
    auto built = Transport::ClientTransportFactory::Instance().Construct(c.Address, nullptr);
    EXPECT_EQ(built != nullptr, c.Built) << c.Address;
    if (built) {
      EXPECT_EQ(built->Type(), c.Type) << c.Address;
    }
  }
  Transport::TransportFactory servers;
  ASSERT_TRUE(servers.Register(std::make_unique<NoAckUnreliableRawUdpServerProducer>()));
  auto server = servers.Construct("udp|127.0.0.1:0", nullptr);
  EXPECT_NE(dynamic_cast<NoAckUnreliableRawUdpServer*>(server.get()), nullptr);
}

}  // namespace

/*
 * Exercises transport factories and layered chains in one process: how addresses are parsed and
 * refused, how the monitoring layer measures ping, and how whole client and server chains behave.
 * Addresses are read from the outermost layer inwards, and the end-to-end tests join a client to a
 * server through a "direct" transport under a name both share. Recorders on each side keep events,
 * data and stop reasons, which the tests compare in exact order. Results are read straight after
 * each call with no waiting, so the tests rely on the direct transport having delivered by the
 * time a send or stop returns. A server has to be started before its client.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/bytes/PooledByteSegments.h"
#include "core/time/DateTimeProviders.h"
#include "net/tests/TransportTestSupport.h"
#include "net/transport/TransportFactory.h"
#include "net/transport/Utils.h"
#include "net/transport/direct/DirectTransport.h"
#include "net/transport/layers/LoggingLayer.h"
#include "net/transport/layers/MonitoringLayer.h"
#include "net/transport/layers/ZipLayer.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"

using namespace NetTesting;
using namespace Transport::Transports;

namespace {

// The server side of every layer, as a server-side factory would hold it.
TransportFactory& ServerFactory() {
  // Built once on first use and shared by the later tests in the process. The factory is held by a
  // plain pointer and not destroyed at exit, so servers it made cannot outlive it.
  static TransportFactory* const factory = [] {
    auto* f = new TransportFactory();
    f->Register(std::make_unique<Direct::AckRawDirectServerProducer>());
    f->Register(std::make_unique<Zip::AckRawZipServerProducer>());
    f->Register(std::make_unique<Monitoring::AckRawMonitoringServerProducer>());
    f->Register(std::make_unique<Logging::AckRawLoggerServerProducer>());
    return f;
  }();
  return *factory;
}

// A producer of an unacknowledged transport, to see layers refuse it.
class NoAckProducer final : public ITransportProducer {
 public:
  // The least that satisfies the interface: it can be built and asked for its name, but Init and
  // Start return false, so it is of use only for construction checks.
  class Client final : public INoAckUnreliableRawClient {
   public:
    std::string Type() const override { return "noack"; }
    bool IsValid() const override { return true; }
    bool IsStarted() const override { return false; }
    bool Start(OnStoppedCallback, ILogger*) override { return false; }
    bool Stop(StopReasonPtr) override { return false; }
    ILogger* Log() const override { return nullptr; }
    std::string ToString() const override { return "noack"; }
    bool Init(INoAckUnreliableRawClientHandler*) override { return false; }
    IControl* TryGetControl(const ControlType&, std::optional<std::string_view>) override { return nullptr; }
    void GetControls(const ControlType&, std::optional<std::string_view>, std::vector<IControl*>&) override {}
    using IControlProvider::GetControls;
    using IControlProvider::TryGetControl;
  };
  std::string Name() const override { return "noack"; }
  // The parameters are ignored, so an address such as "noack|x" yields a client whatever follows
  // the bar.
  std::unique_ptr<ITransport> Produce(std::string_view, ITransportFactory&, IPeriodicLogicRunner*) override {
    return std::make_unique<Client>();
  }
};

}  // namespace

// An address is cut at its first bar: the left part is the type, and the rest, further bars
// included, is the parameters. Without a bar both parts are empty, so "tcp" alone names no type.
TEST(TransportFactoryTests, AddressGrammarAndRegistration) {
  struct Case {
    const char* address;
    const char* type;
    const char* params;
  } cases[] = {
      {"tcp", "", ""}, {"|tcp", "", "tcp"}, {"tcp|", "tcp", ""}, {"zip|reconnectable|30:tcp|H:P", "zip", "reconnectable|30:tcp|H:P"}};
  for (const Case& c : cases) {
    EXPECT_EQ(TransportFactory::TransportType(c.address), c.type);
    EXPECT_EQ(TransportFactory::TransportParams(c.address), c.params);
  }
  auto logHolder = std::make_unique<Testing::LogCapture>();
  [[maybe_unused]] auto& log = *logHolder;
  auto wtfHolder = std::make_unique<WtfCounter>();
  [[maybe_unused]] auto& wtf = *wtfHolder;
  auto factoryHolder = std::make_unique<TransportFactory>();
  [[maybe_unused]] auto& factory = *factoryHolder;
  EXPECT_TRUE(factory.Register(std::make_unique<Direct::AckRawDirectClientProducer>()));
  // The pointer has the base type on purpose of the check below. Moving a pointer to the derived
  // type would convert it through a temporary that takes the producer, and second would end up
  // empty even when Register refuses.
  auto second = std::unique_ptr<ITransportProducer>(std::make_unique<Direct::AckRawDirectClientProducer>());
  EXPECT_FALSE(factory.Register(std::move(second)));
  EXPECT_NE(second, nullptr);  // refused: still the caller's
  EXPECT_EQ(wtf.Count(), 1u);
  // Drops what was captured up to here, so the emptiness check below covers the failed Construct
  // calls alone.
  log.Clear();
  // Four ways to miss the registered "direct": no bar, an empty type, and two spellings in the
  // wrong case, since type names are matched exactly. Each gives null and logs nothing, unlike the
  // client factory's ConstructAckRawClient in the next test.
  for (const char* address : {"direct", "|direct", "DIRECT|x", "Direct|x"}) EXPECT_EQ(factory.Construct(address, nullptr), nullptr);
  EXPECT_TRUE(log.Texts().empty());
  EXPECT_NE(factory.Construct("direct|x", nullptr), nullptr);
}

TEST(TransportFactoryTests, ClientFactoryBuildsWholeChainsOrNothing) {
  auto logHolder = std::make_unique<Testing::LogCapture>();
  [[maybe_unused]] auto& log = *logHolder;
  ClientTransportFactory& factory = ClientTransportFactory::Instance();
  size_t count = 0;
  const auto* producers = ClientTransportFactory::Producers(count);
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) names.push_back(producers[i].Name);
  // The comparison covers order as well as content, so adding, removing or moving a producer in
  // the table means changing this list too.
  EXPECT_EQ(names, (std::vector<std::string>{"direct", "monitor", "zip", "tls", "rudp", "rudp2", "reliable", "rudp3",
                                             "tcp", "reconnectable", "log", "udp_rr", "udp", "seal"}));
  // The text is the client's printed nesting. The log layer leaves no trace in it: zip over
  // monitor over log over direct prints as zip<monitor<AckRawDirectClient>>. Zip takes an optional
  // number before a colon, so "6:" is accepted and "x:" is not. An unknown type at any depth makes
  // the whole chain null instead of a shorter one.
  struct Case {
    const char* address;
    bool built;
    const char* text;
  } cases[] = {
      {"zip|monitor|log|direct|srv", true, "zip<monitor<AckRawDirectClient>>"},
      {"zip|6:direct|srv", true, "zip<AckRawDirectClient>"},
      {"zip|x:direct|srv", false, ""},
      {"monitor|nothing|x", false, ""},
      {"zip|monitor|unknown|x", false, ""},
  };
  for (const Case& c : cases) {
    auto client = factory.ConstructAckRawClient(c.address, nullptr);
    EXPECT_EQ(client != nullptr, c.built) << c.address;
    if (client) {
      EXPECT_EQ(client->ToString(), c.text);
    }
  }
  bool logged = false;
  // The message carries the full address as the caller gave it, not just the part that an inner
  // layer could not read.
  for (const auto& t : log.Texts()) logged = logged || t == "ClientTransportFactory: Can't construct client from address: zip|x:direct|srv";
  EXPECT_TRUE(logged);
}

TEST(TransportFactoryTests, LayersRefuseTheWrongKindBelowThem) {
  auto factoryHolder = std::make_unique<TransportFactory>();
  [[maybe_unused]] auto& factory = *factoryHolder;
  factory.Register(std::make_unique<NoAckProducer>());
  factory.Register(std::make_unique<Monitoring::AckRawMonitoringClientProducer>());
  factory.Register(std::make_unique<Zip::AckRawZipClientProducer>());
  factory.Register(std::make_unique<Logging::AckRawLoggerClientProducer>());
  // Shows that the bottom transport can be built by itself, so the nulls below come from the
  // layers and not from a missing producer. The last address also shows a refusal passing up: log
  // gets nothing from monitor and returns null in turn.
  EXPECT_NE(factory.Construct("noack|x", nullptr), nullptr);
  for (const char* address : {"monitor|noack|x", "zip|noack|x", "log|noack|x", "log|monitor|noack|x"})
    EXPECT_EQ(factory.Construct(address, nullptr), nullptr) << address;
}

TEST(TransportFactoryTests, RegistrationGroupsReportTheirFailures) {
  auto logHolder = std::make_unique<Testing::LogCapture>();
  [[maybe_unused]] auto& log = *logHolder;
  auto wtfHolder = std::make_unique<WtfCounter>();
  [[maybe_unused]] auto& wtf = *wtfHolder;
  using Result = ClientTransportFactory::RegistrationResult;
  // One group for each outcome: no function, an empty result, a plain false, a result of another
  // type, an exception and a success. Their order matters, as the log lines are compared by index.
  // The working group comes last, so its producer is registered only if the failures before it did
  // not end the loop.
  const ClientTransportFactory::RegistrationGroup groups[] = {
      {"Missing", nullptr},
      {"Null", [](TransportFactory&) { return Result{}; }},
      {"Refused", [](TransportFactory&) { return Result{Result::Kind::Bool, false, ""}; }},
      {"Odd", [](TransportFactory&) { return Result{Result::Kind::Other, false, "int"}; }},
      {"Throws", [](TransportFactory&) -> Result { throw std::runtime_error("group broke"); }},
      {"Fine", [](TransportFactory& f) {
         f.Register(std::make_unique<NoAckProducer>());
         return Result{Result::Kind::Bool, true, ""};
       }},
  };
  // The null table with a count of zero leaves out the built-in producers, so "noack" can come
  // only from the last group.
  auto factoryHolder = std::make_unique<ClientTransportFactory>(nullptr, 0, groups, std::size(groups));
  [[maybe_unused]] auto& factory = *factoryHolder;
  const std::vector<std::string> expected = {
      "ClientTransportFactory: Can't find public static method 'RegisterAll()' in class 'Missing'",
      "ClientTransportFactory: Call 'Null::RegisterAll()' returned null reference",
      "ClientTransportFactory: Registration client transport producers failed",
      "ClientTransportFactory: Call 'Odd::RegisterAll()' returned unexpected result type: int, expected type: bool",
  };
  auto texts = log.Texts();
  // Guards the indexing below. Further lines after the expected four are allowed. The group that
  // throws has no line among those four.
  ASSERT_GE(texts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(texts[i], expected[i]);
  EXPECT_EQ(wtf.Count(), 1u);
  EXPECT_NE(factory.Construct("noack|x", nullptr), nullptr);
}

// ---------------------------------------------------------------- monitoring

namespace {
// A clock that moves only when told to, which makes ping values exact. The time is kept in its
// binary form in an atomic, so one thread may set it while another reads it.
class FakeClock final : public Shared::IDateTimeProvider {
 public:
  Shared::DateTime Now() const override { return Shared::DateTime::FromBinary(mNow.load()); }
  void SetMs(int64_t ms) {
    // A tick is 100 ns, so a millisecond is 10,000 ticks: SetMs(1000) gives the Unix epoch plus
    // 10,000,000 ticks, marked as UTC.
    mNow.store(Shared::DateTime(Shared::DateTime::UnixEpochTicks + ms * 10000, Shared::DateTimeKind::Utc).ToBinary());
  }
  std::atomic<int64_t> mNow{0};
};

// Lists the element types from index 0 on, without taking anything out of the buffer. A layer's
// header stands ahead of the payload, so a monitored buffer starts with its flag byte. The
// interface must have a MemoryBuffer behind it.
std::vector<std::string> Kinds(IMemoryBuffer& buffer) {
  std::vector<std::string> out;
  auto* ours = Shared::Buffer::MemoryBuffer::TryCast(&buffer);
  for (int32_t i = 0; i < ours->Count(); ++i) out.emplace_back(Shared::Buffer::ToString(ours->At(i).Type()));
  return out;
}
}  // namespace

// Follows a ping there and back. The client and the server have unrelated clocks: the server
// contributes only the time it held the stamp, a difference on its own clock, so the two never
// need to agree.
TEST(MonitoringTests, HeadersPingsAndTraffic) {
  FakeClock clientClock, serverClock;
  clientClock.SetMs(1000);
  serverClock.SetMs(50);
  auto clientHolder = std::make_unique<Monitoring::AckRawMonitoringClientLogic>(clientClock);
  [[maybe_unused]] auto& client = *clientHolder;
  auto serverHolder = std::make_unique<Monitoring::AckRawMonitoringServerLogic>(serverClock);
  [[maybe_unused]] auto& server = *serverHolder;
  IMemoryBufferHolder* first = BufferOf({1});
  IMemoryBufferHolder* second = BufferOf({2});
  // Sending puts a header before the payload: a flag byte, and after it the stamp as an Int64 when
  // the flag announces one. The buffer is changed in place, so its size afterwards includes the
  // header, which is what the traffic check below adds up.
  ASSERT_TRUE(client.ProcessSentData(*first->ShowBufferUnsafe()));
  EXPECT_EQ(Kinds(*first->ShowBufferUnsafe()), (std::vector<std::string>{"Byte", "Int64", "Int32"}));
  clientClock.SetMs(1300);
  ASSERT_TRUE(client.ProcessSentData(*second->ShowBufferUnsafe()));
  EXPECT_EQ(client.Traffic().OutTraffic(), first->ShowBufferUnsafe()->Size() + second->ShowBufferUnsafe()->Size());
  // The server takes in this stamp, 1000, at its own time 50. Receiving also removes the header,
  // so only the payload is left for the next layer.
  ASSERT_TRUE(server.ProcessReceivedData(*first->ShowBufferUnsafe()));
  ASSERT_TRUE(server.ProcessReceivedData(*second->ShowBufferUnsafe()));  // ignored: one ping waits
  EXPECT_EQ(Ints(first), std::vector<int32_t>{1});
  EXPECT_EQ(Ints(second), std::vector<int32_t>{2});
  // The server answers with its next buffer, the stamp moved by its 200 ms.
  serverClock.SetMs(250);
  IMemoryBufferHolder* answer = BufferOf({3});
  // The server held the stamp from 50 to 250, so it sends back 1000 + 200 = 1200. That uses up the
  // waiting ping, and the next buffer therefore carries the flag byte without a stamp.
  ASSERT_TRUE(server.ProcessSentData(*answer->ShowBufferUnsafe()));
  IMemoryBufferHolder* plain = BufferOf({4});
  ASSERT_TRUE(server.ProcessSentData(*plain->ShowBufferUnsafe()));
  EXPECT_EQ(Kinds(*plain->ShowBufferUnsafe()), (std::vector<std::string>{"Byte", "Int32"}));
  clientClock.SetMs(2700);
  // Read before the client processes the buffer, because removing the header shrinks it. The
  // traffic check is a lower bound, as the plain buffer is received as well.
  const int32_t answerSize = answer->ShowBufferUnsafe()->Size();
  ASSERT_TRUE(client.ProcessReceivedData(*answer->ShowBufferUnsafe()));
  ASSERT_TRUE(client.ProcessReceivedData(*plain->ShowBufferUnsafe()));
  EXPECT_EQ(Ints(answer), std::vector<int32_t>{3});
  EXPECT_EQ(Ints(plain), std::vector<int32_t>{4});
  EXPECT_GE(client.Traffic().InTraffic(), answerSize);
  int32_t minPing = 0, maxPing = 0, avgPing = 0;
  ASSERT_TRUE(client.GetPing(minPing, maxPing, avgPing));
  EXPECT_EQ(minPing, 1500);  // 2700 - (1000 + 200)
  EXPECT_EQ(maxPing, 1500);
  EXPECT_EQ(avgPing, 1500);
  EXPECT_EQ(client.Name(), "monitor");
  // With collection off GetPing returns false but still writes its outputs, the minimum being
  // 1000000. Sent buffers keep the flag byte, so the other side can still parse them, and just
  // lose the stamp.
  client.SetCollectPing(false);
  EXPECT_FALSE(client.GetPing(minPing, maxPing, avgPing));
  EXPECT_EQ(minPing, 1000000);
  IMemoryBufferHolder* off = BufferOf({5});
  client.ProcessSentData(*off->ShowBufferUnsafe());
  EXPECT_EQ(Kinds(*off->ShowBufferUnsafe()), (std::vector<std::string>{"Byte", "Int32"}));
  off->Release();
}

// The ping window holds ten values. The loop produces 10, 20 and so on up to 110; the eleventh
// pushes out the 10, leaving a minimum of 20, a maximum of 110 and an average of 650 / 10 = 65.
// Had the first stayed, the minimum would be 10 and the average 60.
TEST(MonitoringTests, TheEleventhPingPushesOutTheFirstAndBadHeadersFail) {
  auto clockHolder = std::make_unique<FakeClock>();
  [[maybe_unused]] auto& clock = *clockHolder;
  auto clientHolder = std::make_unique<Monitoring::AckRawMonitoringClientLogic>(clock);
  [[maybe_unused]] auto& client = *clientHolder;
  for (int32_t i = 1; i <= 11; ++i) {
    clock.SetMs(0);
    auto* b = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    // The header is written by hand in the order it is read, flag first and then the stamp. The
    // stamp is taken at 0 and the buffer received at i * 10, so the ping is i * 10 ms.
    b->PushByte(1, false);
    b->PushInt64(clock.Now().ToBinary(), false);
    clock.SetMs(i * 10);
    ASSERT_TRUE(client.ProcessReceivedData(*b));
    b->Release();
  }
  int32_t mn = 0, mx = 0, avg = 0;
  ASSERT_TRUE(client.GetPing(mn, mx, avg));
  EXPECT_EQ(mn, 20);
  EXPECT_EQ(mx, 110);
  EXPECT_EQ(avg, 65);
  auto* pool = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
  // A valid header starts with a byte of 0 or 1, and a 1 must be followed by an Int64 stamp.
  // Anything else makes processing return false. A lone 0 passes, so an empty payload is not an
  // error.
  struct Case {
    const char* name;
    std::function<void(IMemoryBuffer&)> fill;
    bool ok;
  } cases[] = {
      {"flag 2", [](IMemoryBuffer& b) { b.PushByte(2, false); }, false},
      {"no byte", [](IMemoryBuffer& b) { b.PushInt32(0, false); }, false},
      {"empty", [](IMemoryBuffer&) {}, false},
      {"flag 1 without stamp", [](IMemoryBuffer& b) { b.PushByte(1, false); }, false},
      {"flag 1 with an Int32", [](IMemoryBuffer& b) { b.PushByte(1, false), b.PushInt32(5, false); }, false},
      {"flag 0", [](IMemoryBuffer& b) { b.PushByte(0, false); }, true},
  };
  auto serverHolder = std::make_unique<Monitoring::AckRawMonitoringServerLogic>(clock);
  [[maybe_unused]] auto& server = *serverHolder;
  for (const Case& c : cases) {
    auto* a = pool->AllocateSelfHolding();
    c.fill(*a);
    auto* b = pool->AllocateSelfHolding();
    // Processing takes elements out of the buffer, so the client and the server each need a copy
    // of their own.
    ASSERT_TRUE(b->CloneFrom(a));
    EXPECT_EQ(client.ProcessReceivedData(*a), c.ok) << c.name;
    EXPECT_EQ(server.ProcessReceivedData(*b), c.ok) << c.name;
    a->Release();
    b->Release();
  }
  // The handshake data is the layer's prefix followed directly by the user's key. The second text
  // lacks the "g" of the prefix, and the answer is then an invalid segment instead of a shortened
  // key.
  std::vector<uint8_t> good = Bytes("AckRawMonitoringkey");
  std::vector<uint8_t> bad = Bytes("AckRawMonitorinkey");
  EXPECT_EQ(Text(server.ProcessAckData(ByteArraySegment(good))), "key");
  EXPECT_FALSE(server.ProcessAckData(ByteArraySegment(bad)).IsValid());
}

// ---------------------------------------------------------------- end to end

namespace {

// Both ends of one connection, with the recorders that watch them. The unique name keeps the
// chains of different tests from meeting.
struct Chain {
  std::string name = UniqueName("chain");
  std::unique_ptr<IAckRawServer> server;
  Acknowledger ack;
  StopLog serverStops;
  std::unique_ptr<IAckRawClient> client;
  ClientRecorder handler{Bytes("the-key")};
  StopLog clientStops;

  // The layers text goes straight before "direct|", so it must be empty or end with a bar:
  // "zip|monitor|log|" becomes "zip|monitor|log|direct|" and the name. Both sides get the same
  // layers, since each layer expects its own prefix and header from its peer. A side that cannot
  // be built stays null, which Start reports.
  explicit Chain(const std::string& layers) {
    server = ServerFactory().ConstructAs<IAckRawServer>(layers + "direct|" + name, nullptr);
    client = ClientTransportFactory::Instance().ConstructAckRawClient(layers + "direct|" + name, nullptr);
  }
  bool Start() {
    // The order counts: each side needs its handler before it starts, and the server must be
    // running when the client connects. The first failure ends the chain of calls, and the result
    // is false.
    return server && client && server->Init(&ack) && server->Start(serverStops.Callback(), &Shared::Log::StaticLogger()) &&
           client->Init(&handler) && client->Start(clientStops.Callback(), &Shared::Log::StaticLogger());
  }
};

}  // namespace

TEST(ChainTests, EveryLayerEndToEnd) {
  auto logHolder = std::make_unique<Testing::LogCapture>();
  [[maybe_unused]] auto& log = *logHolder;
  auto chainHolder = std::make_unique<Chain>("zip|monitor|log|");
  [[maybe_unused]] auto& chain = *chainHolder;
  ASSERT_TRUE(chain.Start());
  EXPECT_EQ(chain.ack.AckData(), (std::vector<std::string>{"the-key"}));
  EXPECT_EQ(chain.handler.mAckResponse, "server-answer");
  auto server = chain.ack.Handler(0);
  ASSERT_NE(server, nullptr);
  // A negative number and one beyond 16 bits have to come through compression and the monitoring
  // header unchanged, and the buffers have to arrive in the order they were sent.
  for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(chain.handler.mEndPoint->Send(BufferOf({i, -i, 70000})), SendResult::Ok);
  const auto got = server->Received();
  ASSERT_EQ(got.size(), 20u);
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(got[size_t(i)], (std::vector<int32_t>{i, -i, 70000}));
  for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(server->mEndPoint->Send(BufferOf({100 + i})), SendResult::Ok);
  EXPECT_EQ(chain.handler.Received().size(), 5u);
  EXPECT_EQ(chain.handler.Received()[4], std::vector<int32_t>{104});
  // Controls of the inner layers are found on the outermost client.
  auto* ping = chain.client->TryGetControl<IPingCollector>();
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->Name(), "monitor");
  auto* traffic = chain.client->TryGetControl<ITrafficCollector>("monitor");
  ASSERT_NE(traffic, nullptr);
  EXPECT_GT(traffic->OutTraffic(), 0);
  EXPECT_GT(traffic->InTraffic(), 0);
  EXPECT_EQ(chain.client->TryGetControl<ITrafficCollector>("tcp"), nullptr);
  // The logging layer names calls, never the key or the payload.
  bool sendLogged = false, resultLogged = false;
  for (const auto& t : log.Texts()) {
    EXPECT_EQ(t.find("the-key"), std::string::npos) << t;
    sendLogged = sendLogged || t.find("EndPoint.Send(Buffer#") != std::string::npos;
    resultLogged = resultLogged || t.find("Result: Ok") != std::string::npos;
  }
  EXPECT_TRUE(sendLogged);
  EXPECT_TRUE(resultLogged);
  // The owner's stop: one disconnect and one stop for the client, one
  // disconnect for the server.
  ASSERT_TRUE(chain.client->Stop(MakeReason<StopReasons::UserIntention>("client-protocol", "graceful stop")));
  EXPECT_EQ(chain.handler.Events().front(), "connected");
  std::vector<std::string> ends;
  // Leaves out the five "received" events, so that the list shows just the connection's life and a
  // repeated disconnect or stop would stand out.
  for (const auto& e : chain.handler.Events()) {
    if (e != "received") ends.push_back(e);
  }
  EXPECT_EQ(ends, (std::vector<std::string>{"connected", "disconnected", "stopped"}));
  EXPECT_EQ(chain.clientStops.Count(), 1u);
  const auto serverEvents = server->Events();
  EXPECT_EQ(std::count(serverEvents.begin(), serverEvents.end(), "disconnected"), 1);
  // The owner gets a reason of type "Induced" whose source is the outermost layer, "zip", and not
  // the UserIntention object that was passed to Stop.
  EXPECT_EQ(chain.clientStops.mReasons[0]->Type(), "Induced");
  EXPECT_EQ(chain.clientStops.mReasons[0]->Source(), "zip");
  EXPECT_TRUE(chain.server->Stop(nullptr));
}

TEST(ChainTests, ServerSideStopReachesTheClientOnce) {
  auto logHolder = std::make_unique<Testing::LogCapture>();
  [[maybe_unused]] auto& log = *logHolder;
  auto chainHolder = std::make_unique<Chain>("zip|monitor|log|");
  [[maybe_unused]] auto& chain = *chainHolder;
  ASSERT_TRUE(chain.Start());
  auto server = chain.ack.Handler(0);
  // The disconnect starts at the server's endpoint and has gone through all layers to the client
  // when the call returns. Whole event lists are compared, so a layer that reported the end twice
  // would fail here.
  ASSERT_TRUE(server->mEndPoint->Disconnect(MakeReason<StopReasons::GracefulRemoteIntention>("server")));
  EXPECT_EQ(chain.handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
  EXPECT_EQ(server->Events(), (std::vector<std::string>{"connected", "disconnected"}));
  EXPECT_EQ(chain.clientStops.Count(), 1u);
  // The reason is searched as text, because it may arrive wrapped in another one; the original
  // kind must still show in what is printed.
  const std::string printed = chain.handler.mStopReason->ToString();
  EXPECT_NE(printed.find("GracefulRemoteIntention"), std::string::npos) << printed;
}

// The refusal happens during the handshake: the server's acknowledger never sees a key, the
// client's Start returns false, and its handler hears nothing, not even a disconnect.
TEST(ChainTests, MissingPrefixesAreRefused) {
  auto logHolder = std::make_unique<Testing::LogCapture>();
  [[maybe_unused]] auto& log = *logHolder;
  // A monitored client against a compressing server: the server's zip
  // layer finds "AckRawMonitoring" where its prefix should be.
  const std::string name = UniqueName("mismatch");
  auto server = ServerFactory().ConstructAs<IAckRawServer>("zip|direct|" + name, nullptr);
  auto ackHolder = std::make_unique<Acknowledger>();
  [[maybe_unused]] auto& ack = *ackHolder;
  ASSERT_TRUE(server->Init(&ack) && server->Start(nullptr, nullptr));
  auto client = ClientTransportFactory::Instance().ConstructAckRawClient("monitor|direct|" + name, nullptr);
  auto handlerHolder = std::make_unique<ClientRecorder>();
  [[maybe_unused]] auto& handler = *handlerHolder;
  ASSERT_TRUE(client->Init(&handler));
  EXPECT_FALSE(client->Start(nullptr, nullptr));
  EXPECT_TRUE(ack.AckData().empty());
  EXPECT_TRUE(handler.Events().empty());
}

TEST(ChainTests, CorruptedDataFailsThatConnection) {
  auto logHolder = std::make_unique<Testing::LogCapture>();
  [[maybe_unused]] auto& log = *logHolder;
  // Two kinds of damage: an element of the right sort whose bytes do not inflate, and an Int32
  // where the layer looks for its own element. Each must end the connection on both sides.
  struct Case {
    const char* name;
    bool garbage;  // else a buffer without the monitoring header
    const char* layers;
  } cases[] = {{"corrupted deflate data", true, "zip|"}, {"no zip element", false, "zip|"}, {"no monitoring header", false, "monitor|"}};
  for (const Case& c : cases) {
    const std::string name = UniqueName("corrupt");
    auto server = ServerFactory().ConstructAs<IAckRawServer>(std::string(c.layers) + "direct|" + name, nullptr);
    auto ackHolder = std::make_unique<Acknowledger>();
    [[maybe_unused]] auto& ack = *ackHolder;
    ASSERT_TRUE(server->Init(&ack) && server->Start(nullptr, &Shared::Log::StaticLogger()));
    // A bare client that speaks the layer's handshake but not its data.
    auto clientHolder = std::make_unique<Direct::AckRawDirectClient>(name);
    [[maybe_unused]] auto& client = *clientHolder;
    // The key is written with the layer's prefix already in front, "zip" or "AckRawMonitoring",
    // because no layer on this client would add it. The server's layer then accepts the handshake
    // and the failure comes from the data alone.
    auto handlerHolder = std::make_unique<ClientRecorder>(std::string(c.layers) == "zip|" ? Bytes("zipkey") : Bytes("AckRawMonitoringkey"));
    [[maybe_unused]] auto& handler = *handlerHolder;
    ASSERT_TRUE(client.Init(&handler) && client.Start(nullptr, nullptr)) << c.name;
    auto* bad = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    if (c.garbage) {
      std::vector<uint8_t> garbage(40, 0xEE);
      bad->PushAbstractArray(Shared::CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment(garbage)),
                             false);
    } else {
      bad->PushInt32(12345, false);
    }
    // The result of the send is not looked at; what counts is the events that both sides have
    // recorded once it returns.
    handler.mEndPoint->Send(bad);
    EXPECT_EQ(handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"})) << c.name;
    auto userHandler = ack.Handler(0);
    ASSERT_NE(userHandler, nullptr);
    EXPECT_EQ(userHandler->Events(), (std::vector<std::string>{"connected", "disconnected"})) << c.name;
    EXPECT_EQ(userHandler->mDisconnectReason->Source(), "???") << c.name;
    server->Stop(nullptr);
  }
}

// Each client of a logging server has its own handler and endpoint: data of
// two clients never cross.
TEST(ChainTests, LoggingServerKeepsClientsApart) {
  auto logHolder = std::make_unique<Testing::LogCapture>();
  const std::string name = UniqueName("logged");
  auto server = ServerFactory().ConstructAs<IAckRawServer>("log|direct|" + name, nullptr);
  ASSERT_NE(server, nullptr);
  auto ackHolder = std::make_unique<Acknowledger>();
  ASSERT_TRUE(server->Init(ackHolder.get()) && server->Start(nullptr, nullptr));
  auto first = ClientTransportFactory::Instance().ConstructAckRawClient("log|direct|" + name, nullptr);
  auto second = ClientTransportFactory::Instance().ConstructAckRawClient("log|direct|" + name, nullptr);
  auto firstHandler = std::make_unique<ClientRecorder>(Bytes("one"));
  auto secondHandler = std::make_unique<ClientRecorder>(Bytes("two"));
  ASSERT_TRUE(first->Init(firstHandler.get()) && first->Start(nullptr, nullptr));
  ASSERT_TRUE(second->Init(secondHandler.get()) && second->Start(nullptr, nullptr));
  // Clients are numbered in the order they were acknowledged, so Handler(0) belongs to "one" and
  // Handler(1) to "two" in what follows.
  EXPECT_EQ(ackHolder->AckData(), (std::vector<std::string>{"one", "two"}));
  firstHandler->mEndPoint->Send(BufferOf({1}));
  secondHandler->mEndPoint->Send(BufferOf({2}));
  EXPECT_EQ(ackHolder->Handler(0)->Received(), (std::vector<std::vector<int32_t>>{{1}}));
  EXPECT_EQ(ackHolder->Handler(1)->Received(), (std::vector<std::vector<int32_t>>{{2}}));
  // The answers go out in the opposite order to the connections, so a server that kept a single
  // shared endpoint or handler would deliver 22 or 11 to the wrong client.
  ackHolder->Handler(1)->mEndPoint->Send(BufferOf({22}));
  ackHolder->Handler(0)->mEndPoint->Send(BufferOf({11}));
  EXPECT_EQ(firstHandler->Received(), (std::vector<std::vector<int32_t>>{{11}}));
  EXPECT_EQ(secondHandler->Received(), (std::vector<std::vector<int32_t>>{{22}}));
  // Stopping one client must reach its own server handler alone: the second handler's list still
  // ends with "received".
  first->Stop(nullptr);
  EXPECT_EQ(ackHolder->Handler(0)->Events(), (std::vector<std::string>{"connected", "received", "disconnected"}));
  EXPECT_EQ(ackHolder->Handler(1)->Events(), (std::vector<std::string>{"connected", "received"}));
  // The layer's lines: the calls, "Result: " and the result's name; sizes, not keys.
  std::vector<std::string> results;
  for (const auto& t : logHolder->Texts()) {
    // The key "one" serves as the marker here, so no logged text may contain these three letters,
    // not even inside another word.
    EXPECT_EQ(t.find("one"), std::string::npos) << t;
    const size_t at = t.find("Result: ");
    if (at != std::string::npos) results.push_back(t.substr(at));
  }
  // One result line for each of the four sends, two from the clients and two from the server. The
  // second client and the server stop after this count, so their lines are not part of it.
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results.front().substr(0, 10), "Result: Ok");
  second->Stop(nullptr);
  server->Stop(nullptr);
}

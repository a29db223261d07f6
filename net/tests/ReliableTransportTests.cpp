/*
 * Runs the reliable transport's client and server against each other over a simulated datagram
 * network and checks what their handlers, stop callbacks, counters and logs record. Most tests use
 * a ReliableWorld, where a client's request passes through the network to the acknowledger, which
 * yields one server handler per accepted session; both ends then send through their mEndPoint and
 * the test compares Received and Events. Time there moves only when the test calls Step or
 * StepUntil, so a check often needs further steps before it. Server settings are applied between
 * PrepareServer and StartPrepared. Tests about threads or a failing runner build their own network
 * and factories instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "net/tests/DeliveryTestSupport.h"
#include "net/tests/ReliableWorld.h"
#include "net/transport/direct/DirectTransport.h"
#include "testing/LogCapture.h"

using namespace NetTesting;
using Transport::Transports::Reliable::BaseAckRawReliableProducer;
using ::testing::ElementsAre;

namespace {

DatagramNetwork::Settings Clean() { return DatagramNetwork::Settings{}; }

// The link values are positional and the seed is the last of them, so a change in the order of the
// Settings fields would alter the link without a word from this function.
DatagramNetwork::Settings Lossy(uint64_t seed) {
  DatagramNetwork::Settings settings;
  settings.Link = Testing::LossyDatagramLink::Settings{0.2, 0.1, 0.2, 3, seed};
  return settings;
}

// Looks at the client's side only. The server's handler gets its end point separately, so tests
// that send from the server, or depend on its session, wait or step once more after this turns
// true.
bool Connected(ReliableWorld::ClientEnd& c) { return c.handler.mEndPoint != nullptr; }

TEST(ReliableTransportTests, HandshakeControlsAndLimits) {
  ReliableWorld world(Clean());
  ASSERT_TRUE(world.StartServer());
  {
    // Nothing needs to listen at the inner address: the size limit goes from 0 to 119329 on Start
    // alone, before any connection exists.
    auto early = world.clientFactory.ConstructAs<AckRawReliableClientNew>("reliable|5:memudp|nowhere", &world.runner);
    ClientRecorder handler;
    EXPECT_EQ(early->MessageMaxByteSize(), 0) << "no protocol before the start";
    ASSERT_TRUE(early->Init(&handler));
    ASSERT_TRUE(early->Start(nullptr, &Shared::Log::StaticLogger()));
    EXPECT_EQ(early->MessageMaxByteSize(), 119329);
    // The handler is declared after the transport and is therefore destroyed first, so the stop
    // and one tick of the runner take place while it still exists.
    early->Stop(nullptr);
    world.runner.Tick();
  }
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 100));
  // AddClient without an argument sends "client-key" as its acknowledgement data; the vector
  // comparison also proves that the acknowledger was asked exactly once.
  EXPECT_EQ(world.ack.AckData(), std::vector<std::string>{"client-key"});
  EXPECT_EQ(client.handler.mAckResponse, "server-answer");
  EXPECT_EQ(client.transport->MessageMaxByteSize(), 119329);
  EXPECT_EQ(world.server->MessageMaxByteSize(), 486);
  EXPECT_EQ(client.transport->Type(), "reliable");
  EXPECT_EQ(client.transport->ToString(), "RELIABLE");
  // The client id the server gave travels with the client's datagrams.
  EXPECT_EQ(world.Inner(0)->ClientId(), client.transport->Protocol()->ClientId());
  // Zero is what a datagram carries when its client has no id yet, so an assigned id has to differ
  // from it.
  EXPECT_NE(client.transport->Protocol()->ClientId(), 0);

  auto server = world.ack.Handler(0);
  ASSERT_TRUE(world.StepUntil([&] { return server->mEndPoint != nullptr; }, 10));
  for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(client.handler.mEndPoint->Send(BufferOf({i})), SendResult::Ok);
  for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(server->mEndPoint->Send(BufferOf({100 + i})), SendResult::Ok);
  ASSERT_TRUE(world.StepUntil([&] { return server->Received().size() == 10 && client.handler.Received().size() == 5; }));
  // Firsts takes the leading number of each buffer, so one comparison with 0 to 9 covers count,
  // order and duplicates. The replies start at 100, which makes the fifth one 104.
  EXPECT_EQ(Firsts(server->Received()), Range(10));
  EXPECT_EQ(client.handler.Received()[4], std::vector<int32_t>{104});

  // Controls: the client's ping, the server's client count and delivery rates.
  auto* ping = client.transport->TryGetControl<IPingCollector>("reliable");
  ASSERT_NE(ping, nullptr);
  // Starting from -1 shows that GetPing really wrote a value, since a ping that was never measured
  // would leave minPing negative.
  int32_t minPing = -1, maxPing = -1, avgPing = -1;
  EXPECT_TRUE(ping->GetPing(minPing, maxPing, avgPing));
  EXPECT_GE(minPing, 0);
  auto* ccu = world.server->TryGetControl<ICCUController>("reliable");
  ASSERT_NE(ccu, nullptr);
  EXPECT_EQ(ccu->CCU(), 1);
  EXPECT_NE(world.server->TryGetControl<IDeliveryController>("reliable"), nullptr);

  // A buffer above the limit is refused and released; one of the largest
  // size goes through in 255 chunks.
  EXPECT_EQ(client.handler.mEndPoint->Send(Numbered(1, 119340)), SendResult::MessageToBig);
  // Numbered puts 6 bytes around its padding: 119323 of padding make a buffer of exactly 119329,
  // the largest one accepted. The refused buffer above had 119340 bytes of padding alone.
  IMemoryBufferHolder* largest = Numbered(77, 119329 - 2 - 4);
  // The size is read before Send, because the holder belongs to the transport afterwards and may
  // already have been released.
  ASSERT_EQ(largest->ShowBufferUnsafe()->Size(), 119329);
  ASSERT_EQ(client.handler.mEndPoint->Send(largest), SendResult::Ok);
  ASSERT_TRUE(world.StepUntil([&] { return server->Received().size() == 11; }, 100));
  EXPECT_EQ(server->Received()[10][0], 77);
  EXPECT_EQ(world.net.Oversized(), 0) << "no datagram above the unreliable limit";
}

TEST(ReliableTransportTests, LossyLinksDeliverEveryBufferOnceInOrder) {
  // Two seeds give two different patterns of loss; the seed is printed with the failures so that a
  // failing pattern can be run again.
  for (uint64_t seed : {3u, 4u}) {
    Testing::LogCapture log;
    ReliableWorld world(Lossy(seed));
    ASSERT_TRUE(world.StartServer());
    auto& a = world.AddClient(Bytes("a"));
    auto& b = world.AddClient(Bytes("b"));
    ASSERT_TRUE(world.StepUntil([&] { return Connected(a) && Connected(b); }, 500)) << seed;
    // The checks below do not depend on which client got which handler: both clients send 0 to 199
    // and both server handlers answer with 0 to 99.
    auto sa = world.ack.Handler(0);
    auto sb = world.ack.Handler(1);
    ASSERT_TRUE(world.StepUntil([&] { return sa->mEndPoint != nullptr && sb->mEndPoint != nullptr; }, 100));
    // Every seventh buffer is large: i = 0 gets 1500 bytes of padding, i = 1 gets 100, i = 2 gets
    // 200 and i = 3 gets none. Client b uses half of that, so its large ones carry 750.
    for (int32_t i = 0; i < 200; ++i) {
      // Whole and chunked buffers mixed.
      const int32_t padding = (i % 7 == 0) ? 1500 : (i % 3) * 100;
      ASSERT_EQ(a.handler.mEndPoint->Send(Numbered(i, padding)), SendResult::Ok);
      ASSERT_EQ(b.handler.mEndPoint->Send(Numbered(i, padding / 2)), SendResult::Ok);
      // Only even i are answered, with i / 2 as the number, so 200 rounds give the replies 0 to 99
      // without a gap and Range(100) fits.
      if (i % 2 == 0) {
        ASSERT_EQ(sa->mEndPoint->Send(Numbered(i / 2, padding)), SendResult::Ok);
        ASSERT_EQ(sb->mEndPoint->Send(Numbered(i / 2, 0)), SendResult::Ok);
      }
      world.Step(10);
    }
    // The comparisons use >= so that a buffer delivered twice ends the wait instead of running
    // into the step limit. The exact check is left to the Range comparisons, after further steps
    // have given late copies time to show up.
    ASSERT_TRUE(world.StepUntil([&] {
      return sa->Received().size() >= 200 && sb->Received().size() >= 200 && a.handler.Received().size() >= 100 &&
             b.handler.Received().size() >= 100;
    }, 1000)) << seed;
    for (int i = 0; i < 100; ++i) world.Step(10);  // nothing more arrives
    EXPECT_EQ(Firsts(sa->Received()), Range(200)) << seed;
    EXPECT_EQ(Firsts(sb->Received()), Range(200)) << seed;
    EXPECT_EQ(Firsts(a.handler.Received()), Range(100)) << seed;
    EXPECT_EQ(Firsts(b.handler.Received()), Range(100)) << seed;
    const auto events = a.handler.Events();
    // The request and its answer travel over the same lossy link, so repeated handshake datagrams
    // must not report the connection again.
    EXPECT_EQ(std::count(events.begin(), events.end(), "connected"), 1);
    EXPECT_EQ(a.stops.Count(), 0u);
    EXPECT_EQ(world.serverStops.Count(), 0u);
    // Proves that the link really lost, duplicated and reordered datagrams; without these checks
    // the test would also pass on a link that did nothing.
    EXPECT_GT(world.Inner(0)->Up().Lost(), 0u);
    EXPECT_GT(world.Inner(0)->Up().Duplicated(), 0u);
    EXPECT_GT(world.Inner(0)->Down().Reordered(), 0u);
  }
}

TEST(ReliableTransportTests, IdleConnectionsLiveOnKeepAlives) {
  ReliableWorld world(Clean());
  ASSERT_TRUE(world.StartServer());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 100));
  // Taken after the connection stands, so the handshake's datagrams do not count towards the
  // keep-alive rate.
  const uint64_t sentBefore = world.Inner(0)->Up().Sent();
  for (int i = 0; i < 2000; ++i) world.Step(10);  // 20 s, four times the time-out
  EXPECT_EQ(client.stops.Count(), 0u);
  EXPECT_EQ(world.ack.Handler(0)->Events(), std::vector<std::string>{"connected"});
  // About one keep-alive a second each way, each acknowledged.
  const uint64_t sent = world.Inner(0)->Up().Sent() - sentBefore;
  // Up counts what the client sends: in 20 s about 20 keep-alives of its own and about 20
  // acknowledgements of the server's, roughly 40. The range of 30 to 60 leaves room for timing,
  // yet catches keep-alives that stop or multiply.
  EXPECT_GE(sent, 30u);
  EXPECT_LE(sent, 60u);
}

TEST(ReliableTransportTests, SilenceEndsBothSidesWithTimeOut) {
  ReliableWorld world(Clean());
  ASSERT_TRUE(world.StartServer());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 100));
  auto server = world.ack.Handler(0);
  // Connected covers only the client, so one more step is made before the network goes silent.
  world.Step(10);
  world.net.SetSilent(true);
  ASSERT_TRUE(world.StepUntil([&] { return client.stops.Count() == 1; }, 700)) << "client";
  // The handler hears of the lost connection first and of the stopped transport after it; the
  // order is part of the check.
  EXPECT_EQ(client.handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
  EXPECT_EQ(client.handler.mStopReason->Type(), "TimeOut");
  EXPECT_EQ(client.handler.mStopReason->Source(), "Reliable.Client");
  // Handler and owner get different reasons for the same event: the handler sees the time-out
  // itself, while the stop callback gets an induced stop with the transport as its source.
  EXPECT_EQ(client.stops.mReasons[0]->Type(), "Induced");
  EXPECT_EQ(client.stops.mReasons[0]->Source(), "reliable");
  // Two events are all a server handler gets, "connected" and "disconnected"; the server itself
  // keeps running, so there is no "stopped".
  ASSERT_TRUE(world.StepUntil([&] { return server->Events().size() == 2; }, 100));
  EXPECT_EQ(server->mDisconnectReason->Type(), "TimeOut");
  EXPECT_EQ(server->mDisconnectReason->Source(), "reliable");
  // The session count is read one step after the handler was told.
  world.Step(10);
  EXPECT_EQ(world.server->CCU(), 0);
}

TEST(ReliableTransportTests, AMovedClientKeepsItsSession) {
  Testing::LogCapture log;
  ReliableWorld world(Clean());
  ASSERT_TRUE(world.StartServer());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 100));
  auto server = world.ack.Handler(0);
  // Only the address from which the client's datagrams come changes. They still carry the same
  // client id, and by that the server finds the session.
  world.Inner(0)->SetAddress(StringEndPoint::Make("moved"));
  ASSERT_EQ(client.handler.mEndPoint->Send(BufferOf({1})), SendResult::Ok);
  ASSERT_TRUE(world.StepUntil([&] { return server->Received().size() == 1; }, 100));
  // Replies go to the new address.
  ASSERT_EQ(server->mEndPoint->Send(BufferOf({2})), SendResult::Ok);
  ASSERT_TRUE(world.StepUntil([&] { return client.handler.Received().size() == 1; }, 100));
  // Goes on for 3 s with traffic from the new address, so that a server which reported the move
  // for each datagram would be caught by the count below.
  for (int i = 0; i < 300; ++i) world.Step(10);
  int32_t changed = 0;
  // Each comparison adds 0 or 1, so changed ends up as the number of matching log lines.
  for (const auto& t : log.Texts()) changed += t.find("Client address changed! old = client-0, new = moved") != std::string::npos;
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(server->mEndPoint->RemoteEndPoint()->ToString(), "moved");
  EXPECT_EQ(client.stops.Count(), 0u);
}

// Whoever learns a client id cannot take the client's replies with a
// datagram the session would not accept.
TEST(ReliableTransportTests, ForgedDatagramsDoNotMoveTheClient) {
  Testing::LogCapture log;
  ReliableWorld world(Clean());
  ASSERT_TRUE(world.StartServer());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 100));
  auto server = world.ack.Handler(0);
  // The real id of the connected client: with it the first three injected datagrams are aimed at
  // its session, and only their content can keep them from being accepted.
  const int32_t id = world.Inner(0)->ClientId();
  DeliveryTests::Codec codec;
  const EndPointPtr attacker = StringEndPoint::Make("attacker");
  world.net.Inject("srv", attacker, id, DeliveryTests::Codec::Raw(7, {0xFF, 0x01}));   // not a datagram
  world.net.Inject("srv", attacker, id, codec.Single(1, 1, {1}));                      // an id already received
  world.net.Inject("srv", attacker, id, DeliveryTests::Codec::Raw(0, {0x30, 0x30}));  // acknowledgements, no id
  world.net.Inject("srv", attacker, 123, codec.Single(1000, 5, {1}));                 // nobody's id
  // The injected datagrams wait for the server's tick, so the absence of a move can only be judged
  // after some steps.
  for (int i = 0; i < 10; ++i) world.Step(10);
  for (const auto& t : log.Texts()) EXPECT_EQ(t.find("Client address changed!"), std::string::npos) << t;
  EXPECT_EQ(server->mEndPoint->RemoteEndPoint()->ToString(), "client-0");
  // The log alone would not prove where replies go. This buffer reaches the client only if the
  // session still sends to client-0.
  ASSERT_EQ(server->mEndPoint->Send(BufferOf({5})), SendResult::Ok);
  ASSERT_TRUE(world.StepUntil([&] { return client.handler.Received().size() == 1; }, 100));
  EXPECT_EQ(client.stops.Count(), 0u);
  EXPECT_EQ(world.server->CCU(), 1);
}

// A late copy of a client's first datagram (resent or duplicated on the
// way) that arrives after its session ended opens no second session, which
// would answer a client whose connection has moved on.
TEST(ReliableTransportTests, ALateRequestOfAnEndedClientOpensNoSession) {
  ReliableWorld world(Clean());
  ASSERT_TRUE(world.StartServer());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 100));
  auto server = world.ack.Handler(0);
  ASSERT_TRUE(world.StepUntil([&] { return server->mEndPoint != nullptr; }, 10));
  // Read while the session lives; the injected copies below need the id the server knew this
  // client by.
  const int32_t id = world.Inner(0)->ClientId();
  ASSERT_NE(id, 0);
  server->mEndPoint->Disconnect(MakeReason<StopReasons::UserIntention>("test", "bye"));
  ASSERT_TRUE(world.StepUntil([&] { return world.server->CCU() == 0; }, 10));

  DeliveryTests::Codec codec;
  // Builds the request by hand as the server expects it: a false flag, the protocol name and the
  // acknowledgement data. The lengths 14 and 10 are literals that have to match the texts, and
  // they leave out the terminating zero.
  auto request = DeliveryTests::BufferBytes([](Shared::Buffer::MemoryBuffer& b) {
    b.PushBoolean(false, false);
    b.PushArrayCopy(reinterpret_cast<const uint8_t*>("AckRawReliable"), 14, false);
    b.PushArrayCopy(reinterpret_cast<const uint8_t*>("client-key"), 10, false);
  });
  // The same request with the ended client's id, once from its old address and once from another,
  // so a refusal cannot rest on the address alone.
  world.net.Inject("srv", StringEndPoint::Make("client-0"), id, codec.Single(1, 1, request));
  world.net.Inject("srv", StringEndPoint::Make("elsewhere"), id, codec.Single(1, 1, request));
  for (int i = 0; i < 5; ++i) world.Step(10);
  EXPECT_EQ(world.ack.AckData().size(), 1u) << "no second handshake";
  EXPECT_EQ(world.server->CCU(), 0);
  // A client without an id still gets in, also from that address.
  world.net.Inject("srv", StringEndPoint::Make("client-0"), 0, codec.Single(1, 1, request));
  auto& next = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(next); }, 100));
  // Three handshakes in all: the first client, the injected request with id 0, and the new client.
  // The two requests with the ended id added none.
  EXPECT_EQ(world.ack.AckData().size(), 3u);
}

TEST(ReliableTransportTests, ClientIdsStepBy9241AndWrap) {
  ReliableWorld world(Clean());
  ASSERT_TRUE(world.PrepareServer());
  // Leaves room for one step below the limit: the first id is 2147473647 and the second
  // 2147482888, while the third would be 2147492129, above INT32_MAX, and appears as -2147475167.
  world.server->SetNextClientId(INT32_MAX - 10000);
  ASSERT_TRUE(world.StartPrepared());
  // The clients connect one after the other, so that the ids are certain to be given out in the
  // order a, b, c.
  auto& a = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(a); }, 100));
  auto& b = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(b); }, 100));
  auto& c = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(c); }, 100));
  // Compared as unsigned numbers, because the difference between the wrapped third id and the
  // second would overflow in signed arithmetic.
  const uint32_t ia = static_cast<uint32_t>(a.transport->Protocol()->ClientId());
  const uint32_t ib = static_cast<uint32_t>(b.transport->Protocol()->ClientId());
  const uint32_t ic = static_cast<uint32_t>(c.transport->Protocol()->ClientId());
  EXPECT_EQ(ia, uint32_t(INT32_MAX - 10000));
  EXPECT_EQ(ib - ia, 9241u);
  EXPECT_EQ(ic - ib, 9241u);
  EXPECT_LT(c.transport->Protocol()->ClientId(), 0) << "wrapped";
}

TEST(ReliableTransportTests, AFullServerRefusesNewClientsUntilOneLeaves) {
  Testing::LogCapture log;
  // The short time-out of 1 s lets the session of a client that left end within the steps allowed
  // below; with 30 s on both sides that would take 3000 steps of 10 ms.
  ReliableWorld world(Clean(), "reliable|1:memudp|srv", "reliable|30:memudp|srv");
  ASSERT_TRUE(world.PrepareServer());
  world.server->SetClientsLimit(2);
  ASSERT_TRUE(world.StartPrepared());
  auto& a = world.AddClient();
  auto& b = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(a) && Connected(b); }, 100));
  auto& c = world.AddClient();
  // A refusal brings no event to wait for, so a fixed number of steps passes before the third
  // client is found unconnected.
  for (int i = 0; i < 50; ++i) world.Step(10);
  EXPECT_FALSE(Connected(c));
  bool warned = false;
  for (const auto& t : log.Texts()) warned = warned || t.find("Reliable server is full (2 clients)") != std::string::npos;
  EXPECT_TRUE(warned);
  // The first client leaves; its session times out on the server, and the
  // third client's resent request gets in.
  a.transport->Stop(nullptr);
  ASSERT_TRUE(world.StepUntil([&] { return Connected(c); }, 500));
  // The limit still holds after the change: b and c are in, and a's session is gone.
  EXPECT_EQ(world.server->CCU(), 2);
}

TEST(ReliableTransportTests, AnEndedSessionMakesWayForTheLastOne) {
  ReliableWorld world(Clean(), "reliable|1:memudp|srv", "reliable|30:memudp|srv");
  ASSERT_TRUE(world.StartServer());
  auto& a = world.AddClient(Bytes("a"));
  auto& b = world.AddClient(Bytes("b"));
  auto& c = world.AddClient(Bytes("c"));
  ASSERT_TRUE(world.StepUntil([&] { return Connected(a) && Connected(b) && Connected(c); }, 100));
  world.Step(10);
  ASSERT_EQ(world.server->CCU(), 3);
  // Ends the first of three sessions, so the last one takes its place in the server's list. A
  // place remembered from before the move would lead c's datagrams to the wrong session.
  a.transport->Stop(nullptr);
  auto sa = world.ack.Handler(0);
  ASSERT_TRUE(world.StepUntil([&] { return sa->Events().size() == 2; }, 300));
  world.Step(10);
  EXPECT_EQ(world.server->CCU(), 2);
  // The moved session (the last one) and the other one still work both ways.
  auto sb = world.ack.Handler(1);
  auto sc = world.ack.Handler(2);
  ASSERT_EQ(c.handler.mEndPoint->Send(BufferOf({3})), SendResult::Ok);
  ASSERT_EQ(b.handler.mEndPoint->Send(BufferOf({2})), SendResult::Ok);
  // The numbers differ by client and direction, 3 and 30 for c and 2 for b, so a buffer that
  // reached the wrong session would show.
  ASSERT_EQ(sc->mEndPoint->Send(BufferOf({30})), SendResult::Ok);
  ASSERT_TRUE(world.StepUntil([&] {
    return sc->Received().size() == 1 && sb->Received().size() == 1 && c.handler.Received().size() == 1;
  }, 100));
  EXPECT_EQ(sc->Received()[0], std::vector<int32_t>{3});
  EXPECT_EQ(c.handler.Received()[0], std::vector<int32_t>{30});
}

TEST(ReliableTransportTests, AStoppedServerTellsItsClientsHandlers) {
  ReliableWorld world(Clean());
  ASSERT_TRUE(world.StartServer());
  auto& a = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(a); }, 100));
  world.Step(10);
  auto sa = world.ack.Handler(0);
  // Stops the whole server, not one session; its handlers still hear of it as a disconnection and
  // get no "stopped".
  world.server->Stop(MakeReason<StopReasons::UserIntention>("owner", "bye"));
  world.Step(10);
  EXPECT_EQ(sa->Events(), (std::vector<std::string>{"connected", "disconnected"}));
  EXPECT_EQ(world.server->CCU(), 0);
}

// A runner that runs nothing.
class RefusingRunner final : public Shared::IPeriodicLogicRunner {
 public:
  // The null control tells the caller that its logic was not taken. The last case of
  // ClientTransportFailures relies on this to make the protocol's start fail.
  std::shared_ptr<Shared::ILogicDriverCtl> Run(Shared::IPeriodicLogic*, Shared::DeltaTime) override { return nullptr; }
};

// Whatever ends the client transport, its owner and handler learn why.
TEST(ReliableTransportTests, ClientTransportFailures) {
  {
    // The inner transport stops by itself.
    ReliableWorld world(Clean());
    ASSERT_TRUE(world.StartServer());
    auto& client = world.AddClient();
    ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 100));
    // Stops the inner transport directly, past the reliable one, which therefore sees a stop it
    // did not ask for and wraps the reason in a ChainFail under its own source.
    world.Inner(0)->Stop(MakeReason<StopReasons::TextFail>("memudp", "socket gone"));
    world.Step(10);
    ASSERT_EQ(client.stops.Count(), 1u);
    const auto* chain = dynamic_cast<const StopReasons::ChainFail*>(client.stops.mReasons[0].get());
    ASSERT_NE(chain, nullptr) << client.stops.mReasons[0]->Type();
    EXPECT_EQ(chain->Source(), "reliable");
    EXPECT_EQ(chain->Text(), "Unexpected underlying transport stop");
    EXPECT_EQ(client.handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
  }
  {
    // The inner transport reports no endpoint.
    Testing::LogCapture log;
    ReliableWorld world(Clean());
    ASSERT_TRUE(world.StartServer());
    auto& client = world.AddClient();
    // Calls by hand what the inner transport calls once it has started. The cast gives the null
    // pointer the end point's type.
    client.transport->OnStarted(static_cast<INoAckUnreliableRawServerEndpoint*>(nullptr));
    world.Step(10);
    ASSERT_EQ(client.stops.Count(), 1u);
    const auto* text = dynamic_cast<const StopReasons::TextFail*>(client.stops.mReasons[0].get());
    ASSERT_NE(text, nullptr) << client.stops.mReasons[0]->Type();
    EXPECT_EQ(text->Text(), "Underlying transport endpoint is null");
    bool logged = false;
    for (const auto& t : log.Texts()) logged = logged || t.find("INoAckReliableRRClientHandler.Started") != std::string::npos;
    EXPECT_TRUE(logged);
  }
  {
    // The protocol's logic cannot run.
    DatagramNetwork net(Clean());
    TransportFactory factory;
    factory.Register(std::make_unique<DatagramNetwork::ClientProducer>(&net));
    factory.Register(std::make_unique<AckRawReliableClientProducerNew>());
    RefusingRunner runner;
    auto transport = factory.ConstructAs<AckRawReliableClientNew>("reliable|5:memudp|srv", &runner);
    ASSERT_NE(transport, nullptr);
    ClientRecorder handler;
    StopLog stops;
    ASSERT_TRUE(transport->Init(&handler));
    transport->Start(stops.Callback(), &Shared::Log::StaticLogger());
    // No step comes before this check: the failure reaches the stop callback during Start itself.
    ASSERT_EQ(stops.Count(), 1u);
    const auto* text = dynamic_cast<const StopReasons::TextFail*>(stops.mReasons[0].get());
    ASSERT_NE(text, nullptr) << stops.mReasons[0]->Type();
    EXPECT_EQ(text->Text(), "Failed to start protocol logic");
    // Without a running protocol the limit is 0 again, just as before a start.
    EXPECT_EQ(transport->MessageMaxByteSize(), 0);
  }
}

// The server's limits end a connection whose client makes it hold more.
TEST(ReliableTransportTests, AClientPastTheServersLimitsIsCutOff) {
  ReliableWorld world(Clean());
  ASSERT_TRUE(world.PrepareServer());
  Transport::Protocols::Reliable::DeliveryLimits limits;
  // Set on the server alone, so the client's Send below still succeeds; the bound applies to the
  // chunks the server collects.
  limits.MaxUnfinishedBytes = 1000;
  world.server->SetDeliveryLimits(limits);
  ASSERT_TRUE(world.StartPrepared());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 100));
  auto server = world.ack.Handler(0);
  ASSERT_TRUE(world.StepUntil([&] { return server->mEndPoint != nullptr; }, 10));
  // The buffer has 5006 bytes, five times the bound, so the collected chunks pass 1000 bytes long
  // before the last one could complete it.
  ASSERT_EQ(client.handler.mEndPoint->Send(Numbered(1, 5000)), SendResult::Ok);  // 11 chunks
  ASSERT_TRUE(world.StepUntil([&] { return server->mDisconnectReason != nullptr; }, 100));
  const auto* text = dynamic_cast<const StopReasons::TextFail*>(server->mDisconnectReason.get());
  ASSERT_NE(text, nullptr) << server->mDisconnectReason->Type();
  EXPECT_EQ(text->Source(), "reliable");
  EXPECT_EQ(text->Text(), "Unfinished chunked deliveries from the peer hold more than 1000 bytes");
  // Nothing of the cut-off buffer reaches the handler, not even the chunks that had arrived.
  EXPECT_TRUE(server->Received().empty());
  world.Step(10);
  EXPECT_EQ(world.server->CCU(), 0);
}

TEST(ReliableTransportTests, AddressParameters) {
  // The text is split at the first colon, so "30:udp|host:1234" keeps the later colon in the
  // nested address. An empty nested address and a negative number pass the parser, while a missing
  // colon, a missing number or a space within it does not.
  struct Case {
    const char* params;
    bool ok;
    int64_t seconds;
    const char* nested;
  } cases[] = {
      {"30:udp|host:1234", true, 30, "udp|host:1234"},
      {"5:", true, 5, ""},
      {"-5:x", true, -5, "x"},
      {"30", false, 0, ""},
      {"abc:udp|x", false, 0, ""},
      {":udp|x", false, 0, ""},
      {"3 0:udp|x", false, 0, ""},
  };
  for (const Case& c : cases) {
    // Both outputs start with values no case expects, which shows that a failed Parse also
    // overwrites them, with zero and an empty string.
    Shared::SystemTimeSpan timeout(7);
    std::string nested = "junk";
    EXPECT_EQ(BaseAckRawReliableProducer::Parse(c.params, timeout, nested), c.ok) << c.params;
    EXPECT_EQ(timeout.Ticks(), c.seconds * Shared::SystemTimeSpan::TicksPerSecond) << c.params;
    EXPECT_EQ(nested, c.nested) << c.params;
  }
  // Producers build nothing from bad params or an inner transport of another kind.
  ReliableWorld world(Clean());
  // Direct is registered so that the address "reliable|5:direct|s" is refused for the kind of its
  // inner transport; otherwise it would fail as an unknown name, as "nothing" does.
  world.clientFactory.Register(std::make_unique<Transport::Transports::Direct::AckRawDirectClientProducer>());
  world.serverFactory.Register(std::make_unique<Transport::Transports::Direct::AckRawDirectServerProducer>());
  for (const char* address : {"reliable|5:", "reliable|x:memudp|s", "reliable|5:direct|s", "reliable|5:nothing|s"}) {
    EXPECT_EQ(world.clientFactory.Construct(address, nullptr), nullptr) << address;
    EXPECT_EQ(world.serverFactory.Construct(address, nullptr), nullptr) << address;
  }
  // The counterpart with the same factory and the same null runner, so neither of them explains
  // the nulls above.
  EXPECT_NE(world.clientFactory.Construct("reliable|5:memudp|s", nullptr), nullptr);
  // The client factory of the process knows the producer.
  auto client = ClientTransportFactory::Instance().Construct("reliable|5:direct|s", nullptr);
  EXPECT_EQ(client, nullptr) << "direct is acknowledged, not a datagram transport";
}

// The real drivers: the server's own 10 ms thread, the client's own 50 ms
// thread, the network pumped by a third thread. Bounded by a step count.
// The first of two chunks of a request that never completes, as a flood
// sends it: message id 1, client id 0.
Message FirstOfTwoChunks(DeliveryTests::Codec& codec) {
  auto part = DeliveryTests::BufferBytes([](Shared::Buffer::MemoryBuffer& b) {
    b.PushBoolean(false, false);
    b.PushArrayCopy(reinterpret_cast<const uint8_t*>("AckRawReliable"), 14, false);
  });
  // Chunk 0 of 2. The second one is never sent, so the server can at most keep the request
  // half-open. The caller holds the returned message and has to release it.
  return codec.Multi(1, 1, 0, 2, part);
}

// A flood of first chunks from one address holds one waiting admission;
// from many, no more than the bound, and they expire. The established
// client's buffers keep arriving in order throughout.
TEST(ReliableTransportTests, AFloodOfFirstChunksLeavesEstablishedSessionsServed) {
  ReliableWorld world(Clean());
  ASSERT_TRUE(world.PrepareServer());
  // The limits are small so that the flood passes them quickly: at most eight waiting admissions,
  // each given up after 1 s.
  AckRawReliableServerNew::HalfOpenLimits limits;
  limits.MaxCount = 8;
  limits.MaxBytes = 4096;
  limits.Expiry = Shared::SystemTimeSpan::FromSeconds(1);
  world.server->SetHalfOpenLimits(limits);
  ASSERT_TRUE(world.StartPrepared());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 100));
  auto server = world.ack.Handler(0);
  ASSERT_TRUE(world.StepUntil([&] { return server->mEndPoint != nullptr; }, 10));

  DeliveryTests::Codec codec;
  const Message flood = FirstOfTwoChunks(codec);
  // waitingAtMost is 1 for a single address, since repeated chunks from it share one admission,
  // and otherwise the MaxCount of 8.
  struct Case {
    std::string name;
    int32_t addresses;
    int32_t perStep;
    size_t waitingAtMost;
  };
  int32_t next = 0;
  // Past the bound every datagram of a new address costs a refused
  // admission, so that case sends fewer.
  for (const Case& c : {Case{"one address", 1, 400, 1}, Case{"many addresses", 200, 40, 8}}) {
    const int32_t first = next;
    for (int32_t step = 0; step < 100; ++step) {
      // Within a step k stays below perStep, so the second case sends from flood-0 to flood-39,
      // five times as many addresses as may wait.
      for (int32_t k = 0; k < c.perStep; ++k) {
        const EndPointPtr from = StringEndPoint::Make("flood-" + std::to_string(k % c.addresses));
        // Acquire hands the network a reference of its own each time, so the one message can be
        // injected thousands of times.
        world.net.Inject("srv", from, 0, flood.Acquire());
      }
      // next runs on through both cases, so the client's buffers form a single sequence, 0 to 99
      // and then 100 to 199, which is compared as a whole at the end.
      ASSERT_EQ(client.handler.mEndPoint->Send(Numbered(next++, 0)), SendResult::Ok) << c.name;
      world.Step(10);
      EXPECT_LE(world.server->HalfOpenCount(), c.waitingAtMost) << c.name;
    }
    ASSERT_TRUE(world.StepUntil([&] { return static_cast<int32_t>(server->Received().size()) == next; }, 300))
        << c.name << ": " << server->Received().size() << " of " << next;
    // Shows that the flood did occupy an admission; otherwise the upper bound would hold
    // trivially.
    EXPECT_GE(world.server->HalfOpenCount(), 1u) << c.name;
    // Waiting admissions are given up after their expiry.
    for (int i = 0; i < 120; ++i) world.Step(10);
    EXPECT_EQ(world.server->HalfOpenCount(), 0u) << c.name;
    EXPECT_EQ(Firsts(server->Received()).back(), next - 1) << c.name << " from " << first;
  }
  EXPECT_EQ(Firsts(server->Received()), Range(next));
  EXPECT_EQ(client.stops.Count(), 0u);
  EXPECT_EQ(world.server->CCU(), 1);
  EXPECT_EQ(world.ack.AckData().size(), 1u) << "no flood datagram reached the acknowledger";
  // The test gives back its own reference through a copy, because flood is const.
  Message rest = flood;
  rest.Release();
}

// A datagram waiting for the tick costs the queue more than its payload: a
// flood of empty chunks that arrives faster than the tick takes it fills
// its sender's share of the bound, and what comes past it is dropped. Once
// the tick has taken the queue, the established client is served as before.
TEST(ReliableTransportTests, AFloodOfEmptyChunksIsBoundedByTheirCount) {
  ReliableWorld world(Clean());
  ASSERT_TRUE(world.PrepareServer());
  constexpr int64_t BOUND = 64 * 1024;
  // What one address may hold of it.
  constexpr int64_t SHARE = BOUND / 16;
  world.server->SetMaxQueuedIncomingBytes(BOUND);
  ASSERT_TRUE(world.StartPrepared());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 100));
  auto server = world.ack.Handler(0);
  ASSERT_TRUE(world.StepUntil([&] { return server->mEndPoint != nullptr; }, 10));

  constexpr int32_t FLOOD = 5000;
  for (const char* sender : {"flood", "other"}) {
    const EndPointPtr from = StringEndPoint::Make(sender);
    // No step is made in this loop, so nothing is taken from the queue while it fills.
    for (int32_t i = 0; i < FLOOD; ++i) world.net.Inject("srv", from, 0, DeliveryTests::Codec::Raw(7, {}));
    EXPECT_LE(world.server->QueuedIncomingBytes(), BOUND) << sender;
  }
  // One address takes no more than its share.
  EXPECT_LE(world.server->QueuedIncomingBytes(), 2 * SHARE);
  // The payloads are empty, so a queue that counted payload bytes alone would show nothing here.
  EXPECT_GT(world.server->QueuedIncomingBytes(), SHARE / 2);
  // Of the 10000 datagrams injected at least half must have been turned away.
  EXPECT_GE(world.server->DroppedIncoming(), FLOOD);

  for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(client.handler.mEndPoint->Send(Numbered(i, 0)), SendResult::Ok);
  ASSERT_TRUE(world.StepUntil([&] { return server->Received().size() == 20u; }, 300)) << server->Received().size();
  EXPECT_EQ(Firsts(server->Received()), Range(20));
  EXPECT_EQ(world.server->QueuedIncomingBytes(), 0);
  EXPECT_EQ(client.stops.Count(), 0u);
  EXPECT_EQ(world.server->CCU(), 1);
}

// A request longer than one datagram waits half-open for its other chunks
// and then opens its session.
TEST(ReliableTransportTests, ARequestOfSeveralDatagramsOpensASession) {
  ReliableWorld world(Lossy(5));
  ASSERT_TRUE(world.StartServer());
  // The long data forces the request into several chunks on a lossy link; the checks below want it
  // whole and acknowledged once, with no half-open entry left beside the session.
  auto& client = world.AddClient(Bytes(std::string(1500, 'k')));
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 1000));
  ASSERT_EQ(world.ack.AckData().size(), 1u);
  EXPECT_EQ(world.ack.AckData()[0], std::string(1500, 'k'));
  EXPECT_EQ(world.server->HalfOpenCount(), 0u);
  EXPECT_EQ(world.server->CCU(), 1);
}

// A stop while datagrams that open sessions keep arriving: every admission
// either finished before the stop or is never made.
TEST(ReliableTransportTests, StoppingDuringAFloodOfRequestsIsSafe) {
  // The rounds stop the server after about 5000, 10000 and 15000 datagrams, so the stop meets it
  // in different states.
  for (int round = 0; round < 3; ++round) {
    DatagramNetwork net(Clean());
    TransportFactory serverFactory;
    serverFactory.Register(std::make_unique<DatagramNetwork::ServerProducer>(&net));
    serverFactory.Register(std::make_unique<AckRawReliableServerProducerNew>());
    Acknowledger ack;
    StopLog serverStops;
    auto server = serverFactory.ConstructAs<AckRawReliableServerNew>("reliable|30:memudp|srv", nullptr);
    ASSERT_TRUE(server->Init(&ack) && server->Start(serverStops.Callback(), &Shared::Log::StaticLogger()));
    DeliveryTests::Codec codec;
    auto request = DeliveryTests::BufferBytes([](Shared::Buffer::MemoryBuffer& b) {
      b.PushBoolean(false, false);
      b.PushArrayCopy(reinterpret_cast<const uint8_t*>("AckRawReliable"), 14, false);
      b.PushArrayCopy(reinterpret_cast<const uint8_t*>("k"), 1, false);
    });
    const Message whole = codec.Single(1, 1, request);
    const Message partial = FirstOfTwoChunks(codec);
    std::atomic<bool> done{false};
    std::atomic<int64_t> sent{0};
    std::thread flood([&] {
      // Even i send whole requests and odd i partial ones. As 500 is even, an address keeps its
      // kind: f0, f2 and so on open sessions, f1, f3 and so on stay half-open. The fixed upper
      // bound ends the thread even if done is never set.
      for (int64_t i = 0; i < 2000000 && !done.load(); ++i) {
        const EndPointPtr from = StringEndPoint::Make("f" + std::to_string(i % 500));
        net.Inject("srv", from, 0, (i % 2 == 0 ? whole : partial).Acquire());
        sent.fetch_add(1);
      }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until the flood is under way; the deadline of 10 s keeps a slow machine from waiting
    // here forever.
    while (sent.load() < 5000 + round * 5000 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    // The flood is still running at this point, which is the purpose of the test; done is set only
    // once Stop has returned.
    server->Stop(nullptr);
    done.store(true);
    // The thread uses the network, the messages and the counters by reference, so it is joined
    // before the messages are released and the locals go out of scope.
    flood.join();
    server.reset();
    Message a = whole, b = partial;
    a.Release();
    b.Release();
  }
}

TEST(ReliableTransportTests, OnTheirOwnThreads) {
  DatagramNetwork net(Lossy(11));
  TransportFactory serverFactory;
  serverFactory.Register(std::make_unique<DatagramNetwork::ServerProducer>(&net));
  serverFactory.Register(std::make_unique<AckRawReliableServerProducerNew>());
  TransportFactory clientFactory;
  clientFactory.Register(std::make_unique<DatagramNetwork::ClientProducer>(&net));
  clientFactory.Register(std::make_unique<AckRawReliableClientProducerNew>());
  Acknowledger ack;
  StopLog serverStops, clientStops;
  ClientRecorder handler;
  // No runner is passed, so the transports drive themselves and the test can only wait for
  // results, not step towards them.
  auto server = serverFactory.ConstructAs<IAckRawServer>("reliable|30:memudp|srv", nullptr);
  ASSERT_TRUE(server->Init(&ack) && server->Start(serverStops.Callback(), &Shared::Log::StaticLogger()));
  auto client = clientFactory.ConstructAs<IAckRawClient>("reliable|30:memudp|srv", nullptr);
  ASSERT_TRUE(client->Init(&handler) && client->Start(clientStops.Callback(), &Shared::Log::StaticLogger()));
  std::atomic<bool> done{false};
  std::thread pump([&] {
    for (int64_t i = 0; i < 20000000 && !done.load(); ++i) {
      // Gives up the processor when Pump returns 0, so that an idle network does not hold back the
      // transports' threads.
      if (net.Pump() == 0) std::this_thread::yield();
    }
  });
  // Polls with a bounded number of tries, so a condition that never comes true fails the test
  // instead of hanging it. The condition is checked once more after the last yield.
  auto waitFor = [&](auto&& condition) {
    for (int64_t i = 0; i < 20000000; ++i) {
      if (condition()) return true;
      std::this_thread::yield();
    }
    return condition();
  };
  ASSERT_TRUE(waitFor([&] { return handler.Events().size() >= 1; }));
  auto serverHandler = ack.Handler(0);
  // The handler pointer is tested before use, and its "connected" event is awaited, before the
  // client's buffers are counted on it.
  ASSERT_TRUE(waitFor([&] { return serverHandler && serverHandler->Events().size() >= 1; }));
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(handler.mEndPoint->Send(BufferOf({i})), SendResult::Ok);
  EXPECT_TRUE(waitFor([&] { return serverHandler->Received().size() == 100; }));
  EXPECT_EQ(Firsts(serverHandler->Received()), Range(100));
  client->Stop(nullptr);
  // Waits for the stop to be reported before the pump ends and the client is destroyed, as the
  // events come from another thread.
  EXPECT_TRUE(waitFor([&] { return handler.Events().size() == 3; }));
  done.store(true);
  pump.join();
  client.reset();
  server->Stop(nullptr);
  server.reset();
  // Read after both transports are gone, so an additional event during their destruction would
  // show up here.
  EXPECT_EQ(handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
}

}  // namespace

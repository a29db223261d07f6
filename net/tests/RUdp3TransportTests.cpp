/*
 * Checks the reliable-UDP transports for connecting, refusing, timing out, resuming sessions and
 * stopping, and the parsing and factory code that builds them. Most tests use a fixture that ticks
 * server and clients on the test's own thread and moves one fake millisecond clock, so long
 * time-outs pass quickly and can be measured. Packet filters and a relay break the path on
 * purpose, and raw library peers send requests that a client transport would not. Results are read
 * from recording handlers, stop callbacks and captured log lines. StartServer comes before
 * AddClient, which by default asks the server for its port.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/logic/PeriodicLogicManualDriver.h"
#include "log/Log.h"
#include "net/sockets/rudp3/RUdp3Client.h"
#include "net/sockets/rudp3/RUdp3Server.h"
#include "net/tests/TransportTestSupport.h"
#include "net/transport/TransportFactory.h"
#include "testing/LogCapture.h"
#include "testing/net/ManualRunner.h"
#include "testing/net/UdpRelay.h"

namespace {

using namespace NetTesting;
using namespace Transport::Transports::RUdp3;
using Platform::Net::IpAddress;
using Platform::Net::SocketAddress;
using Platform::RUdp::NetManager;
using Platform::RUdp::PacketType;

using Testing::Net::ManualRunner;

// A line of the severity ("WARN", "ERROR", ...; empty for any) holding the text.
bool HasLine(const Testing::LogCapture& log, const std::string& severity, const std::string& text) {
  for (const auto& line : log.Lines())
    if ((severity.empty() || line.Severity == severity) && line.Text.find(text) != std::string::npos) return true;
  return false;
}

// Induced reasons are unwrapped, however deeply nested, until the underlying cause is reached.
// Reasons that are neither TextFail nor UserIntention give their Type(), which is why the "Remote
// Disconnect. ..." texts expected below carry no prefix.
std::string StopText(const StopReasonPtr& reason) {
  if (!reason) return "<none>";
  if (const auto* induced = dynamic_cast<const StopReasons::Induced*>(reason.get())) return StopText(induced->Cause());
  if (const auto* text = dynamic_cast<const StopReasons::TextFail*>(reason.get())) return "TextFail:" + text->Text();
  if (const auto* user = dynamic_cast<const StopReasons::UserIntention*>(reason.get()))
    return "UserIntention:" + user->Text();
  return reason->Type();
}

const Shared::DeltaTime Seconds(int32_t s) { return Shared::DeltaTime::FromMiliseconds(s * 1000); }

// A server and clients on loopback, ticked by the test on one fake clock.
class RUdp3Pair : public ::testing::Test {
 protected:
  // Fake time in milliseconds. It moves only in Pump and in the relay test's rounds, so a time-out
  // cannot expire because the machine is slow.
  int64_t now = 5'000'000;
  // Reads the member at each call, and the server and all clients of the fixture share it, so both
  // ends measure time-outs on one scale.
  MsClock clock = [this] { return now; };
  // Declared ahead of the server and the clients, so it is destroyed after them and can still take
  // what they log while stopping.
  std::unique_ptr<Testing::LogCapture> log = std::make_unique<Testing::LogCapture>();
  Acknowledger ack;
  ManualRunner serverRunner;
  StopLog serverStops;
  std::unique_ptr<AckRUdp3Server> server;
  // The transport is declared last and so destroyed first, while the runner, handler and stop log
  // it refers to are still alive.
  struct Client {
    ManualRunner runner;
    std::unique_ptr<ClientRecorder> handler = std::make_unique<ClientRecorder>();
    StopLog stops;
    std::unique_ptr<AckRUdp3Client> transport;
  };
  std::vector<std::unique_ptr<Client>> clients;

  // With the default of 0 attempts a lost peer ends its session; tests that need sessions to be
  // resumed pass a number on both sides. Port 0 lets the system pick a free one.
  void StartServer(int32_t timeoutSeconds = 5, int32_t attempts = 0) {
    server = std::make_unique<AckRUdp3Server>(IpAddress::IPv4(127, 0, 0, 1), 0, Seconds(timeoutSeconds), attempts,
                                              clock, &serverRunner);
    ASSERT_TRUE(server->Init(&ack));
    ASSERT_TRUE(server->Start(serverStops.Callback(), &Shared::Log::StaticLogger()));
    ASSERT_GT(server->LocalPort(), 0);
  }

  // `port`: where the client connects (the server's own without one).
  Client& AddClient(int32_t timeoutSeconds = 5, int32_t attempts = 0, AckBytes ackData = Bytes("client-key"),
                    int32_t port = 0) {
    auto c = std::make_unique<Client>();
    c->handler = std::make_unique<ClientRecorder>(std::move(ackData));
    c->transport = std::make_unique<AckRUdp3Client>(IpAddress::IPv4(127, 0, 0, 1), port != 0 ? port : server->LocalPort(),
                                                    Seconds(timeoutSeconds), attempts, &c->runner, clock);
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function returning void.
    EXPECT_TRUE(c->transport->Init(c->handler.get()));
    EXPECT_TRUE(c->transport->Start(c->stops.Callback(), &Shared::Log::StaticLogger()));
    clients.push_back(std::move(c));
    // The reference stays good when more clients are added: the vector may move its pointers, but
    // not the clients they point to.
    return *clients.back();
  }

  void TickAll() {
    serverRunner.Tick();
    for (auto& c : clients) c->runner.Tick();
  }

  // Ticks first, then asks done, then moves the clock, so success returns without spending time.
  // Two bounds apply: 20000 rounds of 5 ms are 100 s of fake time, and 25 s of real time stop a
  // slow run. Since done runs once after each tick, callers also use it to drive relays and raw
  // managers.
  bool Pump(const std::function<bool()>& done, int64_t stepMs = 5, int maxRounds = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    for (int i = 0; i < maxRounds && std::chrono::steady_clock::now() < deadline; ++i) {
      TickAll();
      if (done()) return true;
      now += stepMs;
    }
    return false;
  }

  // Looks at the first event only, so it stays true after a later disconnect.
  static bool Connected(Client& c) {
    const auto events = c.handler->Events();
    return !events.empty() && events[0] == "connected";
  }

  void TearDown() override {
    if (HasFailure())
      for (const auto& line : log->Formatted()) std::printf("  log: %s\n", line.c_str());
    // Filters must go before anything below sends: some capture locals of the test body by
    // reference, and those are gone by now. Without them the stopping peers can also reach each
    // other again.
    if (server) server->NetManager().SetPacketFilter({});
    for (auto& c : clients) c->transport->NetManager().SetPacketFilter({});
    // Clients stop while the server is still up. Each gets at most five ticks to finish, fewer if
    // its runner reports no more work by returning false.
    for (auto& c : clients) {
      c->transport->Stop(nullptr);
      for (int i = 0; i < 5 && c->runner.Tick(); ++i) {
      }
    }
    if (server) {
      server->Stop(nullptr);
      for (int i = 0; i < 5 && serverRunner.Tick(); ++i) {
      }
    }
    clients.clear();
    server.reset();
  }
};

TEST_F(RUdp3Pair, ClientConnectsWithItsAckDataAndBuffersEchoInOrder) {
  ack.mEcho = true;
  StartServer();
  Client& c = AddClient();
  ASSERT_TRUE(Pump([&] { return Connected(c); }));
  // Exactly one entry: the acknowledger was asked once, with the key the client was built with.
  EXPECT_EQ(ack.AckData(), std::vector<std::string>{"client-key"});
  EXPECT_EQ(c.handler->mAckResponse, "server-answer");
  ASSERT_NE(c.handler->mEndPoint, nullptr);
  EXPECT_TRUE(c.handler->mEndPoint->IsConnected());
  EXPECT_EQ(c.handler->mEndPoint->MessageMaxByteSize(), 480);
  // The server's handler can hear of the connection some ticks after the client's, so it gets a
  // wait of its own, with a null check until the handler exists.
  ASSERT_TRUE(Pump([&] { return ack.Handler(0) && !ack.Handler(0)->Events().empty(); }));
  EXPECT_EQ(ack.Handler(0)->Events()[0], "connected");
  EXPECT_TRUE(HasLine(*log, "", "RemoteSession connected. peer: 127.0.0.1:"));
  // All hundred are sent before the next tick. Message 7 is {7, 14}, so a damaged payload shows as
  // well as a wrong order.
  for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(c.handler->mEndPoint->Send(BufferOf({i, i * 2})), SendResult::Ok);
  ASSERT_TRUE(Pump([&] { return c.handler->Received().size() == 100; }));
  const auto received = c.handler->Received();
  for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(received[static_cast<size_t>(i)], (std::vector<int32_t>{i, i * 2}));
}

TEST_F(RUdp3Pair, EmptyAckResponseArrivesEmpty) {
  StartServer();
  ack.mAccept = true;
  // The handlers the acknowledger makes answer with nothing.
  struct EmptyAnswer : IRawServerAcknowledger<IAckRawServerHandler> {
    std::shared_ptr<IAckRawServerHandler> TryAck(const ByteArraySegment&, ILogger*) override {
      auto h = std::make_shared<ServerRecorder>();
      // No answer at all, which the client must record as an empty response while still
      // connecting.
      h->mResponse = std::nullopt;
      return h;
    }
  } empty;
  // The fixture's server was initialised with the usual acknowledger, so it is replaced. Stop and
  // a tick come first because the new server is built on the same runner before the assignment
  // destroys the old one.
  server->Stop(nullptr);
  serverRunner.Tick();
  server = std::make_unique<AckRUdp3Server>(IpAddress::IPv4(127, 0, 0, 1), 0, Seconds(5), 0, clock, &serverRunner);
  ASSERT_TRUE(server->Init(&empty));
  ASSERT_TRUE(server->Start(nullptr, nullptr));
  Client& c = AddClient();
  ASSERT_TRUE(Pump([&] { return Connected(c); }));
  EXPECT_EQ(c.handler->mAckResponse, "");
}

TEST_F(RUdp3Pair, RefusedAckDataStopsTheClientWithTheServersText) {
  ack.mAccept = false;
  StartServer();
  Client& c = AddClient();
  ASSERT_TRUE(Pump([&] { return !c.stops.mReasons.empty(); }));
  // The server names the peer by the address it sees, which on loopback is the client's own local
  // port.
  const std::string expected =
      "Remote Disconnect. Connection rejected, ack fail, peer: 127.0.0.1:" +
      std::to_string(c.transport->NetManager().LocalPort());
  EXPECT_EQ(StopText(c.stops.mReasons[0]), expected);
  // The stop callback and the handler's stop are separate notifications, so each is waited for;
  // both must carry the same text.
  ASSERT_TRUE(Pump([&] { return c.handler->mStopReason != nullptr; }));
  EXPECT_EQ(StopText(c.handler->mStopReason), expected);
  EXPECT_EQ(server->SessionCount(), 0u);
  EXPECT_TRUE(HasLine(*log, "WARN", "Connection rejected, ack fail, peer: 127.0.0.1:"));
}

TEST_F(RUdp3Pair, UnreachableServerWithoutAttemptsFailsWithTheLibrarysReason) {
  StartServer();
  const int32_t port = server->LocalPort();
  // A filter is shown what its own side sends, and returning false drops it. The request therefore
  // still reaches the server, but no reply gets out.
  server->NetManager().SetPacketFilter([](const SocketAddress&, const uint8_t*, size_t) { return false; });
  Client& c = AddClient(2);
  ASSERT_EQ(c.transport->RemoteEndPoint().Port(), port);
  ASSERT_TRUE(Pump([&] { return !c.stops.mReasons.empty(); }, 20));
  // The connection never came up, hence ConnectionFailed; a peer lost after connecting gives
  // Timeout, as in the next test.
  EXPECT_EQ(StopText(c.stops.mReasons[0]), "TextFail:Disconnect. Reason = ConnectionFailed");
}

TEST_F(RUdp3Pair, SilentServerTimesOutWithFailAndTheReasonName) {
  StartServer();
  Client& c = AddClient(2);
  ASSERT_TRUE(Pump([&] { return Connected(c); }));
  // Set only once the client is connected, so that the silence hits a live connection and not the
  // connect phase.
  server->NetManager().SetPacketFilter([](const SocketAddress&, const uint8_t*, size_t) { return false; });
  // With 20 ms rounds the 2 s time-out takes about 100 rounds.
  ASSERT_TRUE(Pump([&] { return !c.stops.mReasons.empty(); }, 20));
  EXPECT_EQ(StopText(c.stops.mReasons[0]), "TextFail:Disconnect. Reason = Timeout");
  ASSERT_TRUE(Pump([&] { return c.handler->mStopReason != nullptr; }));
  EXPECT_EQ(c.handler->Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
}

TEST_F(RUdp3Pair, RemoteDisconnectCarriesItsText) {
  StartServer();
  Client& c = AddClient();
  // The server-side end point is used next, so the client being connected is not enough to go on.
  ASSERT_TRUE(Pump([&] { return Connected(c) && ack.Handler(0) && ack.Handler(0)->mEndPoint != nullptr; }));
  auto reason = MakeReason<StopReasons::UserIntention>("test", "enough");
  EXPECT_TRUE(ack.Handler(0)->mEndPoint->Disconnect(reason));
  ASSERT_TRUE(Pump([&] { return !c.stops.mReasons.empty(); }));
  // The client gets the full ToString() of the reason behind a fixed prefix, so the server user's
  // words reach the far side.
  EXPECT_EQ(StopText(c.stops.mReasons[0]), "Remote Disconnect. " + reason->ToString());
  EXPECT_TRUE(HasLine(*log, "", "Client disconnect. Peer: [ack="));
  // The server session ended as the user asked.
  ASSERT_TRUE(Pump([&] { return ack.Handler(0)->mDisconnectReason != nullptr; }));
  // The side that asked for the disconnect reports a user intention and not a failure.
  EXPECT_EQ(StopText(ack.Handler(0)->mDisconnectReason), "UserIntention:Disconnect. ");
  EXPECT_TRUE(Pump([&] { return server->SessionCount() == 0; }));
}

TEST_F(RUdp3Pair, SendOnAStoppedSessionAnswersErrorAndReleasesTheBuffer) {
  StartServer();
  Client& c = AddClient();
  ASSERT_TRUE(Pump([&] { return Connected(c); }));
  // Taken before the stop and used after it: the transport is stopped but not destroyed, and user
  // code may hold an end point in just this way.
  auto* endPoint = c.handler->mEndPoint;
  c.transport->Stop(nullptr);
  ASSERT_TRUE(Pump([&] { return c.handler->mStopReason != nullptr; }));
  EXPECT_FALSE(endPoint->IsConnected());
  EXPECT_EQ(endPoint->Send(BufferOf({1})), SendResult::Error);  // LSan sees a leak if it is kept
  EXPECT_TRUE(HasLine(*log, "ERROR", "Send: RemoteSession is stopped. Peer: 127.0.0.1:"));
}

TEST_F(RUdp3Pair, AnOversizedBufferOnAPlainSessionAnswersErrorWithoutThrowing) {
  StartServer();
  Client& c = AddClient();
  ASSERT_TRUE(Pump([&] { return Connected(c); }));
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  // One byte over the limit is the smallest size that has to be refused.
  std::vector<uint8_t> big(static_cast<size_t>(RUdp3Info::MaxReceiveMessageSize) + 1, 7);
  buffer->PushArray(ByteArraySegment(big), false);
  // The buffer is handed over even when the answer is Error, so the test does not release it.
  EXPECT_EQ(c.handler->mEndPoint->Send(buffer), SendResult::Error);
  // The session goes on.
  EXPECT_EQ(c.handler->mEndPoint->Send(BufferOf({1})), SendResult::Ok);
  EXPECT_TRUE(c.handler->mEndPoint->IsConnected());
}

// The far side misses what was in flight when the peer was lost: the
// reconnection resends exactly that, and nothing twice.
TEST_F(RUdp3Pair, ReconnectionResendsExactlyWhatThePeerMissed) {
  ack.mEcho = true;
  StartServer(2, 3);
  Client& c = AddClient(2, 3);
  ASSERT_TRUE(Pump([&] { return Connected(c); }));
  auto* endPoint = c.handler->mEndPoint;
  for (int32_t i = 0; i < 20; ++i) endPoint->Send(BufferOf({i}));
  // The first twenty are echoed before the break, so a second copy of any of them later would be a
  // wrong resend.
  ASSERT_TRUE(Pump([&] { return c.handler->Received().size() == 20; }));
  // The network goes away both ways; what is sent now is lost on the wire.
  bool down = true;
  int reconnects = 0;
  // Both filters read the flag by reference, so clearing it once brings both directions back.
  c.transport->NetManager().SetPacketFilter([&](const SocketAddress&, const uint8_t* data, size_t size) {
    // Byte 0 is the packet type and byte 15 the first byte of the request's own data, where 1
    // marks a reconnection and 0 a new connection (compare Flagged below). The size check keeps
    // the read in range. Counting comes before the drop, so requests lost on the wire count too.
    if (data[0] == static_cast<uint8_t>(PacketType::ConnectRequest) && size > 15 && data[15] == 1) ++reconnects;
    return !down;
  });
  server->NetManager().SetPacketFilter([&](const SocketAddress&, const uint8_t*, size_t) { return !down; });
  // Messages 20 to 39 go out on a connection that still looks alive, so they have to be sent again
  // after the reconnection.
  for (int32_t i = 20; i < 40; ++i) endPoint->Send(BufferOf({i}));
  // Until the client's library gives the peer up.
  ASSERT_TRUE(Pump([&] { return reconnects > 0; }, 20));
  // Messages 40 to 59 are sent while there is no connection at all, so they must be kept until the
  // session resumes, and then follow 20 to 39.
  for (int32_t i = 40; i < 60; ++i) endPoint->Send(BufferOf({i}));
  down = false;
  ASSERT_TRUE(Pump([&] { return c.handler->Received().size() >= 60; }, 20));
  // The condition never holds, so this just runs 50 rounds of 20 ms, one second of fake time in
  // which surplus copies could still arrive before the exact count is checked.
  ASSERT_TRUE(Pump([&] { return false; }, 20, 50) == false);
  const auto received = c.handler->Received();
  ASSERT_EQ(received.size(), 60u);
  for (int32_t i = 0; i < 60; ++i) EXPECT_EQ(received[static_cast<size_t>(i)], std::vector<int32_t>{i}) << i;
  // The handlers never noticed.
  EXPECT_EQ(c.handler->Events().front(), "connected");
  for (const std::string& e : c.handler->Events()) EXPECT_NE(e, "disconnected");
  EXPECT_EQ(ack.Handler(0)->mDisconnectReason, nullptr);
  // Still one entry: resuming a session does not ask the acknowledger again.
  EXPECT_EQ(ack.AckData().size(), 1u);
  EXPECT_TRUE(c.stops.mReasons.empty());
  EXPECT_TRUE(HasLine(*log, "", "ReconnectableConnection connected. peer: 127.0.0.1:"));
}

// Numbered messages both ways through a relay on the path. Whatever the
// path does, each side receives a gapless run from the first message, each
// once and in order; a run cut short comes with a stop reason.
class RUdp3Relay : public RUdp3Pair {
 protected:
  struct Case {
    std::string name;
    Testing::UdpRelay::Settings path;
    bool cut;         // the path is gone for 3 s from the first second on
    bool rebind;      // the client's source port changes at 3 s
    bool mustFinish;  // nothing may stop the connection
  };

  // Returns the length of the run, or -1 - n when it breaks at n. After {0}, {1}, {3} the break is
  // at 2 and the result is -3, from which the caller gets 2 back as -1 - (-3). The offset keeps a
  // break at 0, which gives -1, apart from an empty run, which gives 0.
  static int32_t GaplessRun(const std::vector<std::vector<int32_t>>& received) {
    int32_t n = 0;
    for (const auto& r : received) {
      if (r.size() != 1 || r[0] != n) return -1 - n;  // a gap, a copy or a stranger at n
      ++n;
    }
    return n;
  }

  // Connects through the relay, sends numbered messages both ways while the path is disturbed,
  // then waits until both sides have everything or one has stopped. Only after that does it judge
  // what arrived.
  void Run(const Case& c) {
    // Several per round: small messages then share datagrams.
    constexpr int32_t ROUNDS = 800;
    constexpr int32_t PER_ROUND = 4;
    // 800 rounds of 4 make 3200 messages in each direction, sent over 800 * 5 ms = 4 s of fake
    // time.
    constexpr int32_t MESSAGES = ROUNDS * PER_ROUND;
    StartServer(2, 3);
    Testing::UdpRelay relay(server->LocalPort(), c.path);
    // The client is given the relay's port, not the server's, so its traffic passes through the
    // relay.
    Client& client = AddClient(2, 3, Bytes("client-key"), relay.LocalPort());
    // The relay moves its datagrams inside the condition, that is once a round, after both sides
    // have ticked.
    auto step = [&](const std::function<bool()>& done, int maxRounds = 20000) {
      return Pump([&] {
        relay.Pump();
        return done();
      }, 5, maxRounds);
    };
    ASSERT_TRUE(step([&] { return Connected(client) && ack.Handler(0) && ack.Handler(0)->mEndPoint; })) << c.name;
    auto serverSide = ack.Handler(0);
    for (int32_t round = 0; round < ROUNDS; ++round) {
      // Round 200 is 200 * 5 ms = 1 s in, and the cut lasts until the loop ends at 4 s. Those 3 s
      // exceed the 2 s time-out, so the connection is really lost and must be resumed.
      if (c.cut && round == 200) relay.SetCut(true);
      // Round 600 is 3 s in, with a quarter of the messages still to be sent.
      if (c.rebind && round == 600) relay.Rebind();
      for (int32_t k = 0; k < PER_ROUND; ++k) {
        client.handler->mEndPoint->Send(BufferOf({round * PER_ROUND + k}));
        serverSide->mEndPoint->Send(BufferOf({round * PER_ROUND + k}));
      }
      // The condition holds at once, so Pump returns after one tick of everything and before it
      // moves the clock; that is why the time is added by hand.
      step([] { return true; });
      now += 5;  // a round of 5 ms, as Pump's own rounds
    }
    relay.SetCut(false);
    auto stopped = [&] { return !client.stops.mReasons.empty() || serverSide->mDisconnectReason != nullptr; };
    // The result is not asserted: a stop, a full delivery and a time-out all go on to the checks
    // below, which tell them apart.
    step([&] {
      return stopped() || (client.handler->Received().size() >= static_cast<size_t>(MESSAGES) &&
                           serverSide->Received().size() >= static_cast<size_t>(MESSAGES));
    });
    // Late copies have time to show up.
    step([] { return false; }, 200);
    const int32_t atClient = GaplessRun(client.handler->Received());
    const int32_t atServer = GaplessRun(serverSide->Received());
    EXPECT_GE(atClient, 0) << c.name << ": the client's run breaks at " << (-1 - atClient);
    EXPECT_GE(atServer, 0) << c.name << ": the server's run breaks at " << (-1 - atServer);
    // Missing messages are allowed only if a side reported a stop, and not at all when the case
    // must finish. Silent loss fails in either case.
    if (atClient != MESSAGES || atServer != MESSAGES) {
      EXPECT_TRUE(stopped()) << c.name << ": " << atClient << " and " << atServer << " of " << MESSAGES
                             << " arrived, and nothing stopped";
      EXPECT_FALSE(c.mustFinish) << c.name;
    }
    if (c.cut) {
      // Shows that the cut really dropped traffic; otherwise the case would pass without having
      // tested anything.
      EXPECT_GT(relay.Count().Cut, 0) << c.name;
    }
  }
};

TEST_F(RUdp3Relay, ACutPathLosesNothing) { Run({"cut", {}, true, false, true}); }
TEST_F(RUdp3Relay, ANewSourcePortLosesNothing) { Run({"rebind", {}, false, true, true}); }
TEST_F(RUdp3Relay, ALossyPathWithACutDeliversOnceInOrderOrStops) {
  // A stop is an acceptable end on a lossy path, so mustFinish is false; gaps, copies and wrong
  // order still fail.
  Run({"lossy cut", {0.1, 0.05, 3, 7}, true, false, false});
}
TEST_F(RUdp3Relay, ALossyPathWithANewSourcePortDeliversOnceInOrderOrStops) {
  Run({"lossy rebind", {0.1, 0.05, 3, 9}, false, true, false});
}

TEST_F(RUdp3Pair, ClientGivesUpAfterItsReconnectAttempts) {
  StartServer(10, 3);
  Client& c = AddClient(10, 3);
  ASSERT_TRUE(Pump([&] { return Connected(c); }));
  std::vector<uint64_t> reconnectIds;
  std::vector<int64_t> attemptStarts;
  // Records when each reconnection attempt first sends a request, and drops everything the client
  // sends.
  c.transport->NetManager().SetPacketFilter([&](const SocketAddress&, const uint8_t* data, size_t size) {
    if (data[0] == static_cast<uint8_t>(PacketType::ConnectRequest) && size > 15 && data[15] == 1) {
      uint64_t id = 0;
      // Eight bytes from offset 5, lowest first: 0x01 followed by 0x02 and zeros gives 0x0201. The
      // id tells a new attempt from a repeated request of the same one.
      for (int i = 0; i < 8; ++i) id |= static_cast<uint64_t>(data[5 + i]) << (8 * i);
      // Comparing with the last id is enough, as the attempts follow one another; repeats leave
      // the recorded start time alone.
      if (reconnectIds.empty() || reconnectIds.back() != id) {
        reconnectIds.push_back(id);
        attemptStarts.push_back(now);
      }
    }
    return false;
  });
  server->NetManager().SetPacketFilter([](const SocketAddress&, const uint8_t*, size_t) { return false; });
  const int64_t silentFrom = now;
  // The 10 s of silence and three attempts of 10 s come to about 40 s, some 800 rounds of 50 ms.
  ASSERT_TRUE(Pump([&] { return !c.stops.mReasons.empty(); }, 50));
  EXPECT_EQ(StopText(c.stops.mReasons[0]), "TextFail:Disconnect. Reconnection failed, max attempts reached");
  ASSERT_TRUE(Pump([&] { return c.handler->mStopReason != nullptr; }));
  ASSERT_EQ(reconnectIds.size(), 3u);
  // The library notices the loss after 10 s of silence; the first reconnection
  // leaves on the next tick, each further one a reconnect time-out later.
  EXPECT_GE(attemptStarts[0] - silentFrom, 10000);
  // Two rounds of slack, since time moves in steps of 50 ms and the reconnection leaves on a tick
  // after the loss.
  EXPECT_LE(attemptStarts[0] - silentFrom, 10000 + 2 * 50);
  EXPECT_GE(attemptStarts[1] - attemptStarts[0], 10000);
  EXPECT_GE(attemptStarts[2] - attemptStarts[1], 10000);
  EXPECT_EQ(c.handler->Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
}

TEST_F(RUdp3Pair, ServerSessionWaitsDisconnectTimeoutTimesAttemptsForItsClient) {
  StartServer(10, 3);
  Client& c = AddClient(10, 3);
  ASSERT_TRUE(Pump([&] { return Connected(c) && ack.Handler(0) && !ack.Handler(0)->Events().empty(); }));
  // The client vanishes without a word.
  c.transport->NetManager().SetPacketFilter([](const SocketAddress&, const uint8_t*, size_t) { return false; });
  const int64_t vanished = now;
  // Rounds of 100 ms: the expected 40 s take about 400 of them.
  ASSERT_TRUE(Pump([&] { return ack.Handler(0)->mDisconnectReason != nullptr; }, 100));
  // The server's library notices after 10 s, then waits 30 s more.
  EXPECT_GE(now - vanished, 40000);
  // 10 s to notice plus 3 * 10 s of waiting is the lower bound of 40000 ms; the upper one leaves
  // five rounds of slack.
  EXPECT_LE(now - vanished, 40500);
  EXPECT_EQ(StopText(ack.Handler(0)->mDisconnectReason), "TextFail:Disconnect. Reconnection failed, timeout");
  EXPECT_TRUE(Pump([&] { return server->SessionCount() == 0; }));
}

TEST_F(RUdp3Pair, AnEventOfAnotherPeerFailsTheClient) {
  StartServer();
  Client& c = AddClient();
  ASSERT_TRUE(Pump([&] { return Connected(c); }));
  // A second server the client's library connects to behind the transport's back.
  struct Accepting : Platform::RUdp::INetEventListener {
    void OnPeerConnected(const PeerPtr&) override {}
    void OnPeerDisconnected(const PeerPtr&, const DisconnectInfo&) override {}
    void OnNetworkError(const SocketAddress&, Platform::Net::SocketError) override {}
    void OnNetworkReceive(const PeerPtr&, NetDataReader&, DeliveryMethod) override {}
    // Accepts whoever asks, so that the client's library really reports a connected peer the
    // transport does not know.
    void OnConnectionRequest(Platform::RUdp::ConnectionRequest& r) override { r.Accept(); }
  } accepting;
  // Runs on the fixture's clock but belongs to no runner, so the condition below has to update and
  // poll it in each round.
  NetManager other(&accepting, [this] { return now; });
  ASSERT_TRUE(other.Start(IpAddress::IPv4(127, 0, 0, 1), std::nullopt, 0));
  c.transport->NetManager().Connect(SocketAddress(IpAddress::IPv4(127, 0, 0, 1), other.LocalPort()),
                                    NetDataWriter());
  ASSERT_TRUE(Pump([&] {
    other.Update();
    other.PollEvents();
    return !c.stops.mReasons.empty();
  }));
  EXPECT_EQ(c.stops.mReasons[0]->Type(), "ExceptionFail");
  // The exception leaves the client's tick once and reaches the runner; the client then stops and
  // does not throw again on later ticks.
  EXPECT_EQ(c.runner.Thrown(), 1);
  EXPECT_FALSE(c.transport->IsValid());
  // Stopped here because the manager and its listener are locals, which are gone before TearDown
  // runs.
  other.Stop(false);
}

// Raw library clients that speak to the server as a client transport would.
class RUdp3Requests : public RUdp3Pair {
 protected:
  struct Raw : Platform::RUdp::INetEventListener {
    std::vector<std::string> Rejections;
    int Connected = 0;
    void OnPeerConnected(const PeerPtr& peer) override {
      ++Connected;
      // An empty message is enough as the response; the tests below wait for the server's handler
      // to report its first event after it.
      peer->Send(NetDataWriter(), DeliveryMethod::ReliableOrdered);  // the connect response
    }
    void OnPeerDisconnected(const PeerPtr&, const DisconnectInfo& info) override {
      NetDataReader r(info.AdditionalData.data(), info.AdditionalData.size());
      std::string text;
      Rejections.push_back(r.TryGetString(text) ? text : "<none>");
    }
    void OnNetworkError(const SocketAddress&, Platform::Net::SocketError) override {}
    void OnNetworkReceive(const PeerPtr&, NetDataReader&, DeliveryMethod) override {}
    void OnConnectionRequest(Platform::RUdp::ConnectionRequest& r) override { r.Reject(); }
  };
  Raw raw;
  // Declared after the listener it points to, so it is destroyed before it.
  NetManager rawManager{&raw, [this] { return now; }};

  void SetUp() override {
    StartServer();
    ASSERT_TRUE(rawManager.Start());
  }
  // Sends the bytes as they are, with no flag added, so that a test can also send malformed or
  // empty requests. The peer is kept for tests that send on it later.
  void Request(const std::vector<uint8_t>& data) {
    NetDataWriter w;
    w.PutBytes(data.data(), data.size());
    rawPeer = rawManager.Connect(SocketAddress(IpAddress::IPv4(127, 0, 0, 1), server->LocalPort()), w);
  }
  PeerPtr rawPeer;
  // Nothing else ticks the raw manager, so it is updated and polled in each round before the
  // condition is read.
  bool PumpRaw(const std::function<bool()>& done) {
    return Pump([&] {
      rawManager.Update();
      rawManager.PollEvents();
      return done();
    });
  }
  std::string Peer() const { return "127.0.0.1:" + std::to_string(rawManager.LocalPort()); }
  // The layout of a request: one flag byte, 0 for a new connection or 1 for a reconnection, then
  // the key. Flagged(1, "ab") gives the bytes 1, 'a', 'b'.
  static std::vector<uint8_t> Flagged(uint8_t flag, const std::string& key) {
    std::vector<uint8_t> v = {flag};
    v.insert(v.end(), key.begin(), key.end());
    return v;
  }
};

TEST_F(RUdp3Requests, RequestsTheServerRefusesAreRejectedWithTheirTexts) {
  Request({});
  ASSERT_TRUE(PumpRaw([&] { return raw.Rejections.size() == 1; }));
  EXPECT_EQ(raw.Rejections[0], "Connection request failed, no ack data, peer: " + Peer());
  // Marked as a reconnection, but no session has this key, so there is nothing to resume. The same
  // manager asks again, hence the same peer address in the text.
  Request(Flagged(1, "unknown-key"));
  ASSERT_TRUE(PumpRaw([&] { return raw.Rejections.size() == 2; }));
  EXPECT_EQ(raw.Rejections[1], "Reconnect rejected, session not found for peer: " + Peer());
  EXPECT_EQ(server->SessionCount(), 0u);
  EXPECT_TRUE(HasLine(*log, "WARN", "Connection request failed, no ack data, peer: " + Peer()));
  EXPECT_TRUE(HasLine(*log, "ERROR", "Reconnect rejected, session not found for peer: " + Peer()));
}

TEST_F(RUdp3Requests, ANewRequestForAKeyInUseEndsTheOldSessionAndTheNextIsAdmitted) {
  Request(Flagged(0, "key-1"));
  ASSERT_TRUE(PumpRaw([&] { return raw.Connected == 1 && ack.Handler(0) && !ack.Handler(0)->Events().empty(); }));
  EXPECT_EQ(server->SessionCount(), 1u);
  // The same key from another address, as a new connection.
  Raw second;
  NetManager secondManager{&second, [this] { return now; }};
  ASSERT_TRUE(secondManager.Start());
  const std::string secondPeer = "127.0.0.1:" + std::to_string(secondManager.LocalPort());
  // Called twice with identical data; only the state of the server differs between the two calls.
  auto connect = [&] {
    NetDataWriter w;
    const std::vector<uint8_t> data = Flagged(0, "key-1");
    w.PutBytes(data.data(), data.size());
    secondManager.Connect(SocketAddress(IpAddress::IPv4(127, 0, 0, 1), server->LocalPort()), w);
  };
  auto pumpBoth = [&](const std::function<bool()>& done) {
    return PumpRaw([&] {
      secondManager.Update();
      secondManager.PollEvents();
      return done();
    });
  };
  connect();
  ASSERT_TRUE(pumpBoth([&] { return second.Rejections.size() == 1; }));
  EXPECT_EQ(second.Rejections[0], "Session failed, new connection request received from peer: " + secondPeer);
  // The old session ends through its own handler, in a later round perhaps than the refusal, so it
  // is waited for separately.
  ASSERT_TRUE(pumpBoth([&] { return ack.Handler(0)->mDisconnectReason != nullptr; }));
  EXPECT_EQ(StopText(ack.Handler(0)->mDisconnectReason), "TextFail:New connection request received from peer");
  // The refused request has left no session of its own behind.
  EXPECT_EQ(server->SessionCount(), 0u);
  // The next new request for the key is a fresh session.
  connect();
  ASSERT_TRUE(pumpBoth([&] { return second.Connected == 1 && ack.Handler(1) && !ack.Handler(1)->Events().empty(); }));
  EXPECT_EQ(server->SessionCount(), 1u);
  // Three requests were made but only two keys recorded: the one that was refused never reached
  // the acknowledger.
  EXPECT_EQ(ack.AckData(), (std::vector<std::string>{"key-1", "key-1"}));
  EXPECT_TRUE(HasLine(*log, "ERROR", "Session failed, new connection request received from peer: " + secondPeer));
}

// Without reconnect attempts a reconnection from another address is only
// logged: the session keeps its peer, but the map moves to the newcomer, so
// the old peer's data finds no session and that peer is sent away.
TEST_F(RUdp3Requests, DataFromAPeerWithoutSessionIsAnsweredWithClientSessionNotFound) {
  Request(Flagged(0, "key-3"));
  ASSERT_TRUE(PumpRaw([&] { return raw.Connected == 1 && ack.Handler(0) && !ack.Handler(0)->Events().empty(); }));
  Raw second;
  NetManager secondManager{&second, [this] { return now; }};
  ASSERT_TRUE(secondManager.Start());
  NetDataWriter w;
  // The flag 1 makes this a reconnection for a session that still has its first peer.
  const std::vector<uint8_t> data = Flagged(1, "key-3");
  w.PutBytes(data.data(), data.size());
  secondManager.Connect(SocketAddress(IpAddress::IPv4(127, 0, 0, 1), server->LocalPort()), w);
  auto pumpBoth = [&](const std::function<bool()>& done) {
    return PumpRaw([&] {
      secondManager.Update();
      secondManager.PollEvents();
      return done();
    });
  };
  ASSERT_TRUE(pumpBoth([&] { return second.Connected == 1; }));
  EXPECT_TRUE(HasLine(*log, "WARN", "ProcessConnectionRequest event with unknown peer, EndPoint: 127.0.0.1:"));
  // The first peer speaks again.
  NetDataWriter hello;
  hello.Put(int32_t{1});
  // Sent on the first raw peer, whose connection is still up in the library though the server no
  // longer finds a session for it.
  rawPeer->Send(hello, DeliveryMethod::ReliableOrdered);
  ASSERT_TRUE(pumpBoth([&] { return !raw.Rejections.empty(); }));
  EXPECT_EQ(raw.Rejections[0], "ClientSession not found");
  EXPECT_TRUE(HasLine(*log, "WARN", "NetworkReceiveEvent ignored: client not found for EndPoint: " + Peer()));
  secondManager.Stop(false);
}

TEST(RUdp3Producers, ParametersParseAsTheTableSays) {
  struct Case {
    const char* Params;
    bool Ok;
    int32_t TimeoutMs;
    int32_t Attempts;
  };
  // The form is address:port/seconds, with an optional :attempts. Less than one second is raised
  // to 1000 ms, negative attempts become 0, and leading zeros and spaces around the number are
  // accepted. A missing port or time-out, or text in place of a number, fails.
  const Case cases[] = {
      {"127.0.0.1:7777/30", true, 30000, 0},   {"127.0.0.1:7777/030", true, 30000, 0},
      {"127.0.0.1:7777/0", true, 1000, 0},     {"127.0.0.1:7777/1", true, 1000, 0},
      {"127.0.0.1:7777/2", true, 2000, 0},     {"127.0.0.1:7777/10:3", true, 10000, 3},
      {"127.0.0.1:7777/10:-3", true, 10000, 0}, {"127.0.0.1:7777", false, 0, 0},
      {"127.0.0.1:7777/abc", false, 0, 0},     {"127.0.0.1:7777/10:x", false, 0, 0},
      {"127.0.0.1/10", false, 0, 0},           {"127.0.0.1:7777/ 5 ", true, 5000, 0},
  };
  for (const Case& c : cases) {
    std::optional<IpAddress> ip;
    int32_t port = 0;
    Shared::DeltaTime timeout = Shared::DeltaTime::Zero();
    // Starts at a value no successful parse should give, so a Parse that forgot to set it would
    // show.
    int32_t attempts = -1;
    EXPECT_EQ(BaseAckRUdp3Producer::Parse(c.Params, ip, port, timeout, attempts), c.Ok) << c.Params;
    if (c.Ok) {
      EXPECT_EQ(port, 7777) << c.Params;
      EXPECT_EQ(timeout.MilliSeconds(), c.TimeoutMs) << c.Params;
      EXPECT_EQ(attempts, c.Attempts) << c.Params;
    } else {
      // The port started at 0, so -1 proves that a failed Parse resets its outputs and does not
      // just leave them.
      EXPECT_EQ(port, -1) << c.Params;
      EXPECT_FALSE(ip.has_value()) << c.Params;
    }
  }
  Transport::TransportFactory factory;
  AckRUdp3ClientProducer producer;
  // Without a time-out the parameters do not parse, and the producer answers with null and no
  // exception.
  EXPECT_EQ(producer.Produce("127.0.0.1:7777", factory, nullptr), nullptr);
  auto transport = producer.Produce("127.0.0.1:7777/10:3", factory, nullptr);
  auto* client = dynamic_cast<AckRUdp3Client*>(transport.get());
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->Type(), "rudp3");
  EXPECT_EQ(client->ReconnectAttempts(), 3);
  EXPECT_EQ(client->DisconnectTimeout().MilliSeconds(), 10000);
  AckRUdp3ServerProducer serverProducer;
  // Port 0 is valid in a server's parameters and leaves the choice to the system.
  EXPECT_NE(dynamic_cast<AckRUdp3Server*>(serverProducer.Produce("127.0.0.1:0/5", factory, nullptr).get()), nullptr);
}

TEST(RUdp3Client, InitTwiceLeavesTheClientWithoutAHandler) {
  auto logHolder = std::make_unique<Testing::LogCapture>();
  AckRUdp3Client client(IpAddress::IPv4(127, 0, 0, 1), 9, Seconds(1), 0, nullptr);
  ClientRecorder handler;
  EXPECT_TRUE(client.Init(&handler));
  // The second Init does more than fail: it also takes away the handler set by the first, which is
  // why Start then reports a null handler.
  EXPECT_FALSE(client.Init(&handler));
  EXPECT_FALSE(client.Start(nullptr, &Shared::Log::StaticLogger()));
  EXPECT_TRUE(HasLine(*logHolder, "", "User handler is null. Did you invoke Init() method?"));
}

TEST(RUdp3Server, StartWithoutAcknowledgerFails) {
  auto logHolder = std::make_unique<Testing::LogCapture>();
  AckRUdp3Server server(IpAddress::IPv4(127, 0, 0, 1), 0, Seconds(1), 0);
  // With no acknowledger the server has no way to judge requests, so Start has to refuse and say
  // why in the log.
  EXPECT_FALSE(server.Start(nullptr, &Shared::Log::StaticLogger()));
  EXPECT_TRUE(HasLine(*logHolder, "", "Not initialized. Did you invoke Init() method?"));
}

TEST(RUdp3AckEndPoint, EqualByTheFullKeyPrintedAsADigest) {
  using AckEndPoint = AckRUdp3Server::ServerRemoteSession::AckEndPoint;
  const std::string key = "c2VjcmV0LXRva2VuLW9mLXRoZS1jbGllbnQ=";
  // Two equal keys, one that is longer by a single character, and one without a key.
  AckEndPoint a(key), b(key), other(key + "x"), none(std::nullopt);
  EXPECT_TRUE(a.Equals(b));
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_FALSE(a.Equals(other));
  EXPECT_FALSE(a.Equals(none));
  EXPECT_EQ(none.GetHashCode(), 0);
  const std::string text = a.ToString();
  // The brackets and label take 6 characters and the digest 12, so the text has 18 however long
  // the key is.
  EXPECT_EQ(text.size(), std::string("[ack=]").size() + 12);
  EXPECT_EQ(text.rfind("[ack=", 0), 0u);
  // The printed form goes into logs, so the key itself must not appear in it.
  EXPECT_EQ(text.find(key), std::string::npos);
  EXPECT_NE(text, other.ToString());
}

TEST(RUdp3Connection, DisconnectTextIsCutToTheMtu) {
  const std::string longText(3000, 'a');
  // 20 bytes come off the MTU before the text is cut, so 1400 leaves 1380 of the 3000.
  EXPECT_EQ(Connection::CutReason(longText, 1400).size(), 1400u - 9u - 11u);
  EXPECT_EQ(Connection::CutReason("short", 1400), "short");
  // Here the MTU is smaller than those 20 bytes: 15 - 20 is negative, and the result must be empty
  // and not a wrapped-around size.
  EXPECT_EQ(Connection::CutReason("abc", 15), "");
  // A cut never splits a character.
  std::string wide;
  // A two-byte UTF-8 character, repeated to 2000 bytes, so that the text has to be cut.
  for (int i = 0; i < 1000; ++i) wide += "\xC3\xA9";
  const std::string cut = Connection::CutReason(wide, 1400);
  EXPECT_LE(cut.size(), 1380u);
  // Whole characters only means an even number of bytes.
  EXPECT_EQ(cut.size() % 2, 0u);
}

}  // namespace

namespace {

TEST(RUdp3Factory, TheClientFactoryBuildsRudp3Chains) {
  auto& factory = Transport::ClientTransportFactory::Instance();
  // The part before the bar names the transport and the rest is its parameters: a time-out of 5 s
  // and 2 reconnect attempts.
  auto plain = factory.Construct("rudp3|127.0.0.1:7777/5:2", nullptr);
  ASSERT_NE(dynamic_cast<AckRUdp3Client*>(plain.get()), nullptr);
  // Names can be chained, here with a zip layer in front of the transport that does the sending.
  EXPECT_NE(factory.Construct("zip|rudp3|127.0.0.1:7777/5", nullptr), nullptr);
  // The missing time-out makes the producer return null, and the factory passes that on as null.
  EXPECT_EQ(factory.Construct("rudp3|127.0.0.1:7777", nullptr), nullptr);
}

}  // namespace

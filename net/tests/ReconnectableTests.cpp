/*
 * Exercises reconnectable sessions at two levels: whole clients and servers over the in-process
 * direct transport, and the client and server logics alone over a fake inner endpoint. In the
 * first, ReconnectableWorld owns the factories, both ends, a manual clock and the runner, and time
 * passes only when Step advances the clock and then ticks. In the second, the test plays the inner
 * transport: it calls OnConnected, OnReceived and OnStopped by hand and ticks a manual driver to
 * let the logic act on them. Waits are therefore counted in steps, not in real time. The last test
 * is the exception and runs the sessions on real threads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/logic/PeriodicLogicManualDriver.h"
#include "net/tests/DatagramTestNetwork.h"
#include "net/tests/TransportTestSupport.h"
#include "net/transport/direct/DirectTransport.h"
#include "net/transport/reconnectable/ReconnectableTransports.h"
#include "testing/LogCapture.h"

using namespace NetTesting;
using namespace Transport::Transports::Reconnectable;
using Transport::Reconnectable::ReconnectableAck;
using Transport::Reconnectable::ReconnectableBaseLogic;
using Transport::Transports::Direct::AckRawDirectClientProducer;
using Transport::Transports::Direct::AckRawDirectServerProducer;
using ::testing::ElementsAre;

namespace {

using LogicState = ReconnectableBaseLogic::State;

// Counts the inner transports a client builds.
class CountingProducer final : public ITransportProducer {
 public:
  // Answers to the plain direct name, so addresses in the tests need no special name to have their
  // inner transports counted.
  std::string Name() const override { return "direct"; }
  std::unique_ptr<ITransport> Produce(std::string_view params, ITransportFactory& factory,
                                      Shared::IPeriodicLogicRunner* runner) override {
    // Counted before the inner producer runs, so an attempt that yields no transport counts too.
    ++mProduced;
    return mInner.Produce(params, factory, runner);
  }
  int32_t mProduced = 0;

 private:
  AckRawDirectClientProducer mInner;
};

// One server and any number of clients in a single thread. The usual order is StartServer,
// AddClient, then StepUntil the connection is seen; nothing connects without steps.
struct ReconnectableWorld {
  // The transport is given pointers to the handler and the stop log, so a ClientEnd must not move.
  // The world therefore keeps each one behind a unique_ptr.
  struct ClientEnd {
    explicit ClientEnd(AckBytes ack) : handler(std::move(ack)) {}
    std::unique_ptr<AckRawReconnectableClient> transport;
    ClientRecorder handler;
    StopLog stops;
  };

  // The time-outs are in seconds and become part of the addresses: 5 and 30 give
  // "reconnectable|5:direct|" and "reconnectable|30:direct|", each followed by the same unique
  // name. Different values let one side give up before the other.
  explicit ReconnectableWorld(int32_t serverTimeout = 5, int32_t clientTimeout = 5)
      : mServerAddress("reconnectable|" + std::to_string(serverTimeout) + ":direct|" + name),
        mClientAddress("reconnectable|" + std::to_string(clientTimeout) + ":direct|" + name) {
    serverFactory.Register(std::make_unique<AckRawDirectServerProducer>());
    serverFactory.Register(std::make_unique<AckRawReconnectableServerProducer>());
    // The raw pointer is taken before the move, because the factory owns the producer afterwards.
    // It stays usable as long as clientFactory lives.
    auto counting = std::make_unique<CountingProducer>();
    producer = counting.get();
    clientFactory.Register(std::move(counting));
    clientFactory.Register(std::make_unique<AckRawReconnectableClientProducer>());
  }
  // Clients go before the server. Both are stopped first and ticked once, so that the runner can
  // carry out the stop while the transports, handlers and logs still exist.
  ~ReconnectableWorld() {
    for (auto& c : clients) {
      if (c->transport) c->transport->Stop(nullptr);
    }
    runner.Tick();
    clients.clear();
    if (server) {
      server->Stop(nullptr);
      runner.Tick();
      server.reset();
    }
    runner.StopAll();
  }

  // Building is kept apart from starting so that a test can set delivery or session limits on the
  // server before Init and Start.
  bool PrepareServer() {
    server = serverFactory.ConstructAs<AckRawReconnectableServer>(mServerAddress, nullptr);
    if (!server) return false;
    // The server was constructed with a null runner; this puts its sessions on the test's runner,
    // so that Step drives them together with the clients.
    server->SetSessionRunner(&runner);
    server->SetClock(&clock);
    return true;
  }
  bool StartPrepared() { return server->Init(&ack) && server->Start(serverStops.Callback(), &Shared::Log::StaticLogger()); }
  bool StartServer() { return PrepareServer() && StartPrepared(); }
  // The jitter is a fixed number instead of a random one, which makes the reconnection times
  // predictable. The returned reference stays valid when more clients are added, since the vector
  // holds pointers.
  ClientEnd& AddClient(AckBytes ackData = Bytes("client-key"), int32_t jitter = 0) {
    clients.push_back(std::make_unique<ClientEnd>(std::move(ackData)));
    ClientEnd& end = *clients.back();
    end.transport = clientFactory.ConstructAs<AckRawReconnectableClient>(mClientAddress, &runner);
    if (end.transport) {
      end.transport->SetClock(&clock);
      end.transport->SetJitter([jitter] { return jitter; });
      if (end.transport->Init(&end.handler)) end.transport->Start(end.stops.Callback(), &Shared::Log::StaticLogger());
    }
    return end;
  }
  // The clock moves first, so the tick already sees the new time. In the other order each tick
  // would act on the time of the step before.
  void Step(int32_t ms = 20) {
    clock.AdvanceMilliseconds(ms);
    runner.Tick();
  }
  // Checks the condition before each step and once more after the last, so an effect of the final
  // step still counts. The limit is test time: 1000 steps of 20 ms are 20 s, 10 steps are 200 ms.
  template <class F>
  bool StepUntil(F&& done, int32_t maxSteps = 1000) {
    for (int32_t i = 0; i < maxSteps; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  // Cuts the inner connection of a client's session from its own side.
  static void Cut(ClientEnd& c) {
    // Only the inner connection is dropped. The session lives on and is expected to reconnect
    // without its user noticing.
    c.transport->Logic()->DisconnectInner(MakeReason<StopReasons::UserIntention>("test", "cut"));
  }
  void CutFromServer(ClientEnd& c) {
    // The client's session id is the key to the matching session on the server. If the server no
    // longer has it, the cut does nothing.
    ReconnectableServerLogic* session = server->FindSession(c.transport->Logic()->GetSessionId());
    if (session != nullptr) session->DisconnectInner(MakeReason<StopReasons::UserIntention>("test", "cut"));
  }

  // Has to stay above the two address members: members are initialized in declaration order, and
  // both addresses are built from this name.
  std::string name = UniqueName("rc");
  Shared::ManualTickSource clock;
  // Holds on to the clock, which is why the clock is declared before it and destroyed after it.
  ManualRunner runner{clock};
  TransportFactory serverFactory;
  TransportFactory clientFactory;
  CountingProducer* producer = nullptr;
  std::unique_ptr<AckRawReconnectableServer> server;
  Acknowledger ack;
  StopLog serverStops;
  std::vector<std::unique_ptr<ClientEnd>> clients;

 private:
  std::string mServerAddress;
  std::string mClientAddress;
};

bool Connected(ReconnectableWorld::ClientEnd& c) { return c.handler.mEndPoint != nullptr; }

// Log lines carry their tags first.
bool Logged(const Testing::LogCapture& log, const std::string& text) {
  // Searches for the text anywhere in a line, since the tags in front would defeat a comparison
  // from the start.
  for (const auto& t : log.Texts()) {
    if (t.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(ReconnectableTests, ConnectsThroughTheSessionHandshake) {
  ReconnectableWorld world;
  ASSERT_TRUE(world.StartServer());
  auto& client = world.AddClient();
  // Before the handshake the client has no session, and its id prints as -1.0. The server's answer
  // changes it to 0.1 below.
  EXPECT_EQ(client.transport->ToString(), "reconnectable-client[[-1.0]]");
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 10));
  // The user's acknowledgement data and response pass the session block.
  EXPECT_EQ(world.ack.AckData(), std::vector<std::string>{"client-key"});
  EXPECT_EQ(client.handler.mAckResponse, "server-answer");
  EXPECT_EQ(client.transport->ToString(), "reconnectable-client[[0.1]]");
  EXPECT_EQ(world.server->ToString(), "reconnectable-server");
  EXPECT_EQ(client.handler.mEndPoint->RemoteEndPoint()->ToString(), "[[0.1] over '" + world.name + "']");
  EXPECT_GT(client.transport->MessageMaxByteSize(), 0);
  // The server's handler exists as soon as the request was accepted, but its endpoint may come a
  // tick later than the client's, hence a wait of its own.
  auto server = world.ack.Handler(0);
  ASSERT_TRUE(world.StepUntil([&] { return server->mEndPoint != nullptr; }, 10));
  // The two directions carry different values, 0 to 4 up and 10 to 12 down, so a buffer delivered
  // to the wrong side could not pass the checks.
  for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(client.handler.mEndPoint->Send(BufferOf({i})), SendResult::Ok);
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(server->mEndPoint->Send(BufferOf({10 + i})), SendResult::Ok);
  ASSERT_TRUE(world.StepUntil([&] { return server->Received().size() == 5 && client.handler.Received().size() == 3; }));
  EXPECT_EQ(Firsts(server->Received()), Range(5));
  EXPECT_EQ(client.handler.Received()[2], std::vector<int32_t>{12});
  EXPECT_EQ(world.producer->mProduced, 2) << "the producer's check and the one attempt";
}

TEST(ReconnectableTests, ANeverConnectedSession) {
  // The function that should build inner transports returns null and there is no user handler, so
  // this shows what a session answers before any connection: sends are refused and the size limit
  // is 0.
  ReconnectableClientLogic logic([] { return nullptr; }, nullptr, Shared::SystemTimeSpan::FromSeconds(5));
  EXPECT_EQ(logic.Send(BufferOf({1})), SendResult::NotConnected);
  EXPECT_FALSE(logic.IsConnected());
  EXPECT_EQ(logic.MessageMaxByteSize(), 0);
  EXPECT_EQ(logic.RemoteEndPoint()->ToString(), "[[-1.0] over 'not-connected']");
  ReconnectableServerLogic server(nullptr, Shared::SystemTimeSpan::FromSeconds(5));
  EXPECT_EQ(server.ToString(), "Session[invalid-session]");
  // Attach can refuse: here it is given a valid id but a default segment and no user handler, and
  // it returns false.
  EXPECT_FALSE(server.Attach(SessionId(3, 1), Shared::ByteArraySegment()));
}

TEST(ReconnectableTests, TheFirstConnectionFailingEndsTheSession) {
  Testing::LogCapture log;
  ReconnectableWorld world;  // no server
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return client.stops.Count() == 1; }, 50));
  // 300 steps are 6 s, well beyond the 2 s after which an established session would try again, so
  // a second attempt would show up in the count.
  for (int i = 0; i < 300; ++i) world.Step();
  EXPECT_EQ(world.producer->mProduced, 2) << "no second attempt";
  ASSERT_NE(client.handler.mStopReason, nullptr);
  // The reason is nested: an Induced stop carries the cause, and the cause is a ChainFail with the
  // text. Both casts are checked so that a changed type fails here and not as a null access.
  const auto* induced = dynamic_cast<const StopReasons::Induced*>(client.handler.mStopReason.get());
  ASSERT_NE(induced, nullptr);
  const auto* chain = dynamic_cast<const StopReasons::ChainFail*>(induced->Cause().get());
  ASSERT_NE(chain, nullptr) << induced->Cause()->ToString();
  EXPECT_EQ(chain->Text(), "Failed to establish initial connection");
  EXPECT_EQ(chain->Source(), "reconnectable");
  // The user hears of the stop alone. Without a connection there is no disconnected event either.
  EXPECT_EQ(client.handler.Events(), std::vector<std::string>{"stopped"});
}

// A chain cut again and again mid-stream: every buffer arrives once, in
// order, and neither user sees more than one connection.
TEST(ReconnectableTests, CutConnectionsLoseNothingAndRepeatNothing) {
  // The second round delays each reconnection by a further 700 ms, so more buffers pile up while
  // the session is away.
  for (const int32_t jitter : {0, 700}) {
    ReconnectableWorld world(30, 30);
    ASSERT_TRUE(world.StartServer());
    auto& client = world.AddClient(Bytes("client-key"), jitter);
    ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 10));
    auto server = world.ack.Handler(0);
    ASSERT_TRUE(world.StepUntil([&] { return server->mEndPoint != nullptr; }, 10));
    const int32_t n = 700;
    int32_t cuts = 0;
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(client.handler.mEndPoint->Send(BufferOf({i})), SendResult::Ok);
      // The server sends on even rounds only, numbered i / 2, which gives 350 buffers against the
      // client's 700.
      if (i % 2 == 0) {
        ASSERT_EQ(server->mEndPoint->Send(BufferOf({i / 2})), SendResult::Ok);
      }
      // Every 3.2 s, from either side in turn.
      if (i % 160 == 40) {
        // The cuts fall at i = 40, 200, 360, 520 and 680. With 160 steps of 20 ms between them
        // there are 3.2 s, while a reconnection takes about 2 s plus at most 700 ms of jitter, so
        // the connection has to be back by now.
        ASSERT_TRUE(client.transport->Logic()->HasInnerConnection()) << i;
        if ((cuts++ % 2) == 0) {
          world.Cut(client);
        } else {
          world.CutFromServer(client);
        }
      }
      world.Step(20);
    }
    EXPECT_GE(cuts, 4);
    // Waits for at least the expected numbers; the exact comparison comes later, so that a
    // repeated buffer is reported as a wrong list and not as a time-out.
    ASSERT_TRUE(world.StepUntil([&] {
      return server->Received().size() >= size_t(n) && client.handler.Received().size() >= size_t(n / 2);
    }, 2000)) << server->Received().size() << " " << client.handler.Received().size();
    // Another 4 s of test time, in which a late duplicate would still turn up and break the
    // comparisons.
    for (int i = 0; i < 200; ++i) world.Step();
    EXPECT_EQ(Firsts(server->Received()), Range(n)) << jitter;
    EXPECT_EQ(Firsts(client.handler.Received()), Range(n / 2)) << jitter;
    const auto clientEvents = client.handler.Events();
    EXPECT_EQ(clientEvents.front(), "connected");
    EXPECT_EQ(std::count(clientEvents.begin(), clientEvents.end(), "connected"), 1);
    EXPECT_EQ(std::count(clientEvents.begin(), clientEvents.end(), "disconnected"), 0);
    const auto serverEvents = server->Events();
    EXPECT_EQ(std::count(serverEvents.begin(), serverEvents.end(), "connected"), 1);
    EXPECT_EQ(std::count(serverEvents.begin(), serverEvents.end(), "disconnected"), 0);
    EXPECT_EQ(client.stops.Count(), 0u);
    // Five cuts make seven chains: the producer's check, the first connection and one for each
    // cut. A reconnection that needed two attempts would break the equality.
    EXPECT_EQ(world.producer->mProduced, 2 + cuts) << "a new inner chain for every attempt";
  }
}

TEST(ReconnectableTests, ReconnectionWaitsThePeriodAndTheJitter) {
  for (const int32_t jitter : {0, 300, 1000}) {
    ReconnectableWorld world(30, 30);
    ASSERT_TRUE(world.StartServer());
    auto& client = world.AddClient(Bytes("k"), jitter);
    ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 10));
    // Taken after the connection stands, so the check and the first attempt are already included
    // and the next increase is the reconnection.
    const int32_t before = world.producer->mProduced;
    world.Cut(client);
    int32_t waited = 0;
    // The limit of 5000 ms ends the loop if no attempt ever comes; the upper bound below then
    // fails.
    while (world.producer->mProduced == before && waited < 5000) {
      world.Step(20);
      waited += 20;
    }
    // The wait is measured in steps of 20 ms and the upper bound leaves three of them. For a
    // jitter of 300 the accepted values are 2300, 2320 and 2340.
    EXPECT_GE(waited, 2000 + jitter) << jitter;
    EXPECT_LT(waited, 2000 + jitter + 60) << jitter;
  }
}

TEST(ReconnectableTests, SilenceWhileReconnectingTimesOut) {
  ReconnectableWorld world(5, 5);
  ASSERT_TRUE(world.StartServer());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 10));
  auto server = world.ack.Handler(0);
  ASSERT_TRUE(world.StepUntil([&] { return server->mEndPoint != nullptr; }, 10));
  // The server goes: every attempt fails.
  world.server->Stop(nullptr);
  world.Step();
  // 400 steps are 8 s, enough for the 5 s time-out to run out even though failing attempts go on
  // in between.
  ASSERT_TRUE(world.StepUntil([&] { return client.stops.Count() == 1; }, 400));
  EXPECT_EQ(client.handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
  // The outer reason tells which layer stopped, the cause tells why. Both name the reconnectable
  // layer, since the time-out is its own and not one of the inner transport.
  const auto* induced = dynamic_cast<const StopReasons::Induced*>(client.handler.mStopReason.get());
  ASSERT_NE(induced, nullptr);
  EXPECT_EQ(induced->Source(), "reconnectable");
  EXPECT_EQ(induced->Cause()->Type(), "TimeOut");
  EXPECT_EQ(induced->Cause()->Source(), "reconnectable");
  EXPECT_EQ(server->Events(), (std::vector<std::string>{"connected", "disconnected"}));
}

TEST(ReconnectableTests, IdleSessionsExchangeAServiceMessageASecond) {
  ReconnectableWorld world(5, 5);
  ASSERT_TRUE(world.StartServer());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 10));
  auto server = world.ack.Handler(0);
  ASSERT_EQ(client.handler.mEndPoint->Send(BufferOf({1})), SendResult::Ok);
  ASSERT_TRUE(world.StepUntil([&] { return server->Received().size() == 1; }, 10));
  // Each buffer the session sends takes the next delivery id, service messages included. With the
  // user silent, the difference between two readings is the number of service messages sent.
  const uint16_t before = client.transport->Logic()->Delivery().NextId().mId;
  for (int i = 0; i < 500; ++i) world.Step();  // 10 s, twice the time-out
  const uint16_t after = client.transport->Logic()->Delivery().NextId().mId;
  // 10 s at about one message a second give roughly 10. The range of 8 to 11 allows for where the
  // first and last one fall.
  EXPECT_GE(after - before, 8);
  EXPECT_LE(after - before, 11);
  EXPECT_EQ(client.stops.Count(), 0u);
  EXPECT_EQ(server->Received().size(), 1u) << "service messages never reach the user";
  // The server's own service messages carry confirmations back, so at most the newest message is
  // still unconfirmed; a growing count would mean that confirmations are lost.
  EXPECT_LE(client.transport->Logic()->Delivery().PendingCount(), 1);
}

// The server's limit on what a client leaves unconfirmed ends that session.
TEST(ReconnectableTests, AClientThatConfirmsNothingIsCutOff) {
  ReconnectableWorld world(30, 30);
  // The limit has to be in place before the server starts, because the sessions it creates later
  // are to work under it.
  ASSERT_TRUE(world.PrepareServer());
  Transport::Reconnectable::DeliverySystemLimits limits;
  limits.MaxPendingBuffers = 6;
  world.server->SetDeliveryLimits(limits);
  ASSERT_TRUE(world.StartPrepared());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 10));
  auto server = world.ack.Handler(0);
  ASSERT_TRUE(world.StepUntil([&] { return server->mEndPoint != nullptr; }, 10));
  // Traffic within the limit, confirmed by the client's heartbeat: the
  // limit counts what is unconfirmed, not what was ever sent.
  for (int32_t round = 0; round < 3; ++round) {
    // Nine buffers pass in total, more than the limit of 6, but no more than 3 at once: the 60
    // steps after each round are 1.2 s, longer than the one second between heartbeats.
    for (int32_t i = 0; i < 3; ++i) {
      ASSERT_EQ(server->mEndPoint->Send(BufferOf({round * 3 + i})), SendResult::Ok) << round;
    }
    for (int i = 0; i < 60; ++i) world.Step();
  }
  ASSERT_EQ(client.handler.Received().size(), 9u);
  // While the client is away nothing is confirmed.
  world.Cut(client);
  world.Step();
  // The seventh buffer exceeds the limit of 6. Send still returns Ok for it, because the session
  // checks the limit later, when a tick processes the buffer.
  for (int32_t i = 0; i < 7; ++i) ASSERT_EQ(server->mEndPoint->Send(BufferOf({100 + i})), SendResult::Ok);
  ASSERT_TRUE(world.StepUntil([&] { return server->mDisconnectReason != nullptr; }, 10));
  const auto* text = dynamic_cast<const StopReasons::TextFail*>(server->mDisconnectReason.get());
  ASSERT_NE(text, nullptr) << server->mDisconnectReason->Type();
  EXPECT_EQ(text->Source(), "reconnectable");
  // Only the start is compared, since further details follow the number of buffers. The number is
  // 6, so the buffer that went too far is not counted in.
  EXPECT_THAT(text->Text(), ::testing::StartsWith("The peer leaves too many buffers unconfirmed (6 buffers, "));
  EXPECT_EQ(server->Events(), (std::vector<std::string>{"connected", "disconnected"}));
}

// A server that forgot the session refuses every reattachment; the client
// keeps trying until its own time-out ends it.
TEST(ReconnectableTests, AForgottenSessionIsRefusedUntilTheClientTimesOut) {
  Testing::LogCapture log;
  // The server forgets a silent session after 1 s, the client tries for 5 s. Since the first new
  // attempt comes after about 2 s, the session is already gone by then.
  ReconnectableWorld world(1, 5);
  ASSERT_TRUE(world.StartServer());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return Connected(client); }, 10));
  auto server = world.ack.Handler(0);
  ASSERT_TRUE(world.StepUntil([&] { return server->mEndPoint != nullptr; }, 10));
  // Taken before the cut, so that the difference further down counts reconnection attempts alone.
  const int32_t produced = world.producer->mProduced;
  world.Cut(client);
  ASSERT_TRUE(world.StepUntil([&] { return client.stops.Count() == 1; }, 400));
  // Closed on the server after 1 s, refused at each attempt after that.
  EXPECT_EQ(server->Events(), (std::vector<std::string>{"connected", "disconnected"}));
  EXPECT_EQ(server->mDisconnectReason->Type(), "TimeOut");
  EXPECT_TRUE(Logged(log, "Session[[0.1]] is closed"));
  EXPECT_TRUE(Logged(log, "Session[[0.1]] not found"));
  // With about 2 s before each attempt, two fit into the client's 5 s. Being refused must not end
  // the session early, or there would be just one.
  EXPECT_GE(world.producer->mProduced - produced, 2);
  EXPECT_EQ(client.handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
  const auto* induced = dynamic_cast<const StopReasons::Induced*>(client.handler.mStopReason.get());
  ASSERT_NE(induced, nullptr);
  EXPECT_EQ(induced->Cause()->Type(), "TimeOut");
  // The refused attempts leave nothing behind: an unknown id does not open a new session.
  EXPECT_EQ(world.server->LiveSessions(), 0);
}

// Calls TryAck directly, without clients or connections, to walk through what the server accepts:
// a new session, several refusals, and a detached session that is taken back.
TEST(ReconnectableTests, ServerHandshakeTable) {
  Testing::LogCapture log;
  ReconnectableWorld world;
  ASSERT_TRUE(world.StartServer());
  AckRawReconnectableServer& server = *world.server;
  auto request = [](SessionId id, const std::string& user) {
    return ReconnectableAck::BuildRequest(id, Bytes(user));
  };
  // A new client: the first session is (0, 1).
  std::vector<uint8_t> first = request(SessionId::Invalid(), "key-A");
  // The text ReconnectableAck fills bytes 0 to 15 of the request, so these are the first three
  // bytes behind it. The check pins the wire format.
  EXPECT_EQ(std::vector<uint8_t>(first.begin() + 16, first.begin() + 19), (std::vector<uint8_t>{0x03, 0x40, 0x41}));
  // An invalid id asks for a new session. The handler that comes back is the session object
  // itself, which the cast below relies on.
  auto handler = server.TryAck(Shared::ByteArraySegment(first), nullptr);
  ASSERT_NE(handler, nullptr);
  AckBytes response = handler->GetAckResponse();
  ASSERT_TRUE(response);
  // The answer joins the new session id, which the client must send to come back, with the
  // response of the server's user.
  EXPECT_EQ(*response, ReconnectableAck::BuildResponse(SessionId(0, 1), Bytes("server-answer")));
  EXPECT_EQ(world.ack.AckData(), std::vector<std::string>{"key-A"});
  auto* session = dynamic_cast<ReconnectableServerLogic*>(handler.get());
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->ToString(), "Session[[0.1]]");

  struct Case {
    const char* name;
    std::vector<uint8_t> ack;
    std::string warning;
  };
  // The text alone, with no block after it, is not a complete request. It is refused, and the
  // table expects no particular warning.
  std::vector<uint8_t> garbage = Bytes("ReconnectableAck");
  // While the session has a connection, even the right id and data are refused, so a second client
  // cannot take it over. Of the other two, slot 7 was never used, and slot 0 exists but with
  // generation 1, not 2.
  const std::vector<Case> refused = {
      {"no block", garbage, ""},
      {"still attached", request(SessionId(0, 1), "key-A"),
       "Session[[0.1]]: Reattach faield due to true multiple reconnection"},
      {"unknown slot", request(SessionId(7, 1), "key-A"), "Session[[7.1]] not found"},
      {"old generation", request(SessionId(0, 2), "key-A"), "Session[[0.2]] not found"},
  };
  for (const Case& c : refused) {
    // Cleared for each row, so that a warning left by an earlier one cannot satisfy the check.
    log.Clear();
    std::vector<uint8_t> bytes = c.ack;
    EXPECT_EQ(server.TryAck(Shared::ByteArraySegment(bytes), nullptr), nullptr) << c.name;
    if (!c.warning.empty()) {
      EXPECT_TRUE(Logged(log, c.warning)) << c.name;
    }
  }
  // Detached, the session takes its client back only with the same data;
  // the log shows sizes and digests, never the data.
  session->OnDisconnected(MakeReason<StopReasons::Unknown>("inner"));
  // From here the log holds only what the rejected attempt writes, which is what the search for
  // key data is about.
  log.Clear();
  std::vector<uint8_t> other = request(SessionId(0, 1), "key-B");
  EXPECT_EQ(server.TryAck(Shared::ByteArraySegment(other), nullptr), nullptr);
  bool digest = false;
  for (const auto& t : log.Texts()) {
    // Both keys begin with key-, so this finds either of them, the stored one as well as the one
    // just offered.
    EXPECT_EQ(t.find("key-"), std::string::npos) << t;
    digest = digest || (t.find("Reattach faield due to ack-data difference. '5 bytes, md5 ") != std::string::npos);
  }
  EXPECT_TRUE(digest);
  EXPECT_TRUE(Logged(log, "Session[[0.1]] rejected user reconnection"));
  std::vector<uint8_t> same = request(SessionId(0, 1), "key-A");
  // The same object is returned, not a new session with equal data. This also shows that the
  // rejected attempt before it left the session open for its real client.
  EXPECT_EQ(server.TryAck(Shared::ByteArraySegment(same), nullptr), handler);
}

TEST(ReconnectableTests, TheSessionTableIsBoundedAndReusesSlots) {
  ReconnectableWorld world;
  ASSERT_TRUE(world.PrepareServer());
  // Two sessions fill the table, so that the third request meets the limit and the reuse of a slot
  // can be seen at once.
  world.server->SetSessionsLimit(2);
  ASSERT_TRUE(world.StartPrepared());
  auto open = [&](const std::string& key) {
    // The segment only refers to these bytes, so they are kept in a local that lives until TryAck
    // has returned.
    std::vector<uint8_t> bytes = ReconnectableAck::BuildRequest(SessionId::Invalid(), Bytes(key));
    return world.server->TryAck(Shared::ByteArraySegment(bytes), nullptr);
  };
  auto a = open("a");
  auto b = open("b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(open("c"), nullptr) << "the table is full";
  auto* first = dynamic_cast<ReconnectableServerLogic*>(a.get());
  EXPECT_EQ(first->Id(), SessionId(0, 1));
  first->Disconnect(MakeReason<StopReasons::UserIntention>("test", ""));
  // The slot is released while the runner ticks, not inside Disconnect, so the step has to come
  // before the lookup.
  world.Step();
  EXPECT_EQ(world.server->FindSession(SessionId(0, 1)), nullptr);
  auto c = open("c");
  ASSERT_NE(c, nullptr);
  // Slot 0 is used again but with generation 2. An old client that still sends 0.1 therefore
  // cannot end up in the new session.
  EXPECT_EQ(dynamic_cast<ReconnectableServerLogic*>(c.get())->Id(), SessionId(0, 2));
  EXPECT_EQ(world.server->LiveSessions(), 2);
}

// ---------------------------------------------------------------- the logics alone

class FakeEndpoint final : public IAckRawServerEndpoint, public IAckRawClientEndpoint {
 public:
  EndPointPtr RemoteEndPoint() const override { return StringEndPoint::Make("inner"); }
  bool IsConnected() const override { return mConnected; }
  // The size tests count on this limit: the session keeps 7 bytes for itself and offers its user
  // 993.
  int32_t MessageMaxByteSize() const override { return 1000; }
  // Keeps the buffer whatever the result is, so tests can also see what was offered to a refusing
  // endpoint. The fake owns the buffers from here on and releases them in its destructor.
  SendResult Send(IMemoryBufferHolder* buffer) override {
    mSent.push_back(buffer);
    return mResult;
  }
  // The delivery id in front of each buffer sent, in sending order.
  std::vector<uint16_t> SentIds() const {
    std::vector<uint16_t> ids;
    // The id is the first element of a framed buffer. One that cannot be read as such is listed as
    // 0, so the positions still match mSent.
    for (IMemoryBufferHolder* b : mSent) {
      uint16_t id = 0;
      auto* buffer = Shared::Buffer::MemoryBuffer::TryCast(b->ShowBufferUnsafe());
      if (buffer != nullptr && buffer->Count() > 0) {
        Shared::Buffer::BufferElement first = buffer->At(0);
        first.AsUInt16(id);
      }
      ids.push_back(id);
    }
    return ids;
  }
  // Only notes the reason and turns the state; the logic is not called back, so a test that wants
  // to report a lost connection calls OnStopped or OnDisconnected itself.
  bool Disconnect(StopReasonPtr reason) override {
    mConnected = false;
    mDisconnects.push_back(reason);
    return true;
  }
  ~FakeEndpoint() override {
    for (IMemoryBufferHolder* b : mSent) b->Release();
  }
  std::vector<IMemoryBufferHolder*> mSent;
  std::vector<StopReasonPtr> mDisconnects;
  bool mConnected = true;
  // Tests change this to make the endpoint refuse buffers, as after a loss the logic has not heard
  // of yet.
  SendResult mResult = SendResult::Ok;
};

// Makes stop reasons comparable with a table: no stop gives an empty string, a TextFail its text,
// any other reason the name of its type.
std::string StopText(const StopReasonPtr& reason) {
  if (!reason) return "";
  if (auto* text = dynamic_cast<const StopReasons::TextFail*>(reason.get())) return text->Text();
  return reason->Type();
}

TEST(ReconnectableClientLogicTests, AcknowledgementResponses) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> responses;  // one per connection
    std::string failure;
  };
  auto response = [](SessionId id) { return ReconnectableAck::BuildResponse(id, Bytes("r")); };
  std::vector<uint8_t> tagOnly = Bytes("ReconnectableAck-OK");
  std::vector<uint8_t> badBlock = Bytes("ReconnectableAck-OK");
  badBlock.insert(badBlock.end(), {0x09, 0x41, 0x42});
  const std::vector<Case> cases = {
      {"accepted", {response(SessionId(0, 1))}, ""},
      {"same id again", {response(SessionId(0, 1)), response(SessionId(0, 1))}, ""},
      {"no tag", {Bytes("Reconnectable")}, "Disconnecting due to wrong transport ack response"},
      {"tag only", {tagOnly}, "Disconnecting due to wrong transport ack response"},
      {"block cut", {badBlock}, "Disconnecting due to incorrect session id"},
      {"invalid id", {response(SessionId::Invalid())}, "Disconnecting due to incorrect session id"},
      {"another session", {response(SessionId(0, 1)), response(SessionId(0, 2))},
       "Disconnecting due to session id mismatch. Expected [0.1], received [0.2]"},
  };
  for (const Case& c : cases) {
    Shared::ManualTickSource clock;
    ClientRecorder user;
    // No inner transport is ever built here; the connections come from the OnConnected calls
    // below, one for each response in the row.
    ReconnectableClientLogic logic([] { return nullptr; }, &user, Shared::SystemTimeSpan::FromSeconds(5), clock);
    Shared::PeriodicLogicManualDriver driver(Shared::DeltaTime(20));
    ASSERT_TRUE(driver.Start(&logic, &Shared::Log::StaticLogger()));
    StopReasonPtr stopped;
    logic.OnStoppedEvent().Add([&](const StopReasonPtr& r) { stopped = r; });
    int32_t connectedEvents = 0;
    logic.OnConnectedEvent().Add([&](IAckRawServerEndpoint*, const Shared::ByteArraySegment& r) {
      ++connectedEvents;
      // The user gets just its own response, without the tag and session id the server put in
      // front.
      EXPECT_EQ(Text(r), "r");
    });
    FakeEndpoint endpoints[2];
    for (size_t i = 0; i < c.responses.size(); ++i) {
      std::vector<uint8_t> bytes = c.responses[i];
      logic.OnConnected(&endpoints[i], Shared::ByteArraySegment(bytes));
      // A connection followed by another response is lost first, before the tick, so the next
      // OnConnected is a reconnection. The last one stays up.
      if (i + 1 < c.responses.size()) logic.OnStopped(MakeReason<StopReasons::Unknown>("inner"));
      clock.AdvanceMilliseconds(20);
      driver.Tick(clock.Now());
    }
    // One more tick, because a response that is rejected in one tick may have its stop reported in
    // the next.
    clock.AdvanceMilliseconds(20);
    driver.Tick(clock.Now());
    EXPECT_EQ(StopText(stopped), c.failure) << c.name;
    if (c.failure.empty()) {
      // The row with the same id twice makes two connections but a single event: later ones are
      // the session's own affair.
      EXPECT_EQ(connectedEvents, 1) << c.name << ": a reconnection is not passed on";
      EXPECT_EQ(logic.GetSessionId(), SessionId(0, 1));
      EXPECT_EQ(logic.CurrentState(), LogicState::Connected);
    }
    // The event handlers refer to locals of this loop, so the logic is stopped while those still
    // exist.
    driver.StopAndTick();
  }
}

TEST(ReconnectableClientLogicTests, ARefusedAcknowledgementEndsTheSessionForGood) {
  struct Case {
    const char* name;
    StopReasonPtr reason;
    bool stops;
  };
  // The session ends only if a refusal is the cause inside an Induced reason. A refusal that is
  // not wrapped, or an Induced reason with another cause, is treated as an ordinary loss that a
  // reconnection can repair.
  const std::vector<Case> cases = {
      {"induced by a refusal", MakeReason<StopReasons::Induced>("tcp", MakeReason<StopReasons::AckRejected>("tcp")), true},
      {"a refusal alone", MakeReason<StopReasons::AckRejected>("tcp"), false},
      {"induced by something else", MakeReason<StopReasons::Induced>("tcp", MakeReason<StopReasons::TimeOut>("tcp")),
       false},
  };
  for (const Case& c : cases) {
    Shared::ManualTickSource clock;
    ClientRecorder user;
    ReconnectableClientLogic logic([] { return nullptr; }, &user, Shared::SystemTimeSpan::FromSeconds(30), clock);
    Shared::PeriodicLogicManualDriver driver(Shared::DeltaTime(20));
    ASSERT_TRUE(driver.Start(&logic, &Shared::Log::StaticLogger()));
    StopReasonPtr stopped;
    logic.OnStoppedEvent().Add([&](const StopReasonPtr& r) { stopped = r; });
    FakeEndpoint endpoint;
    // The server's user may have nothing to say; the response then holds the session id alone and
    // is still accepted.
    std::vector<uint8_t> bytes = ReconnectableAck::BuildResponse(SessionId(0, 1), std::nullopt);
    logic.OnConnected(&endpoint, Shared::ByteArraySegment(bytes));
    driver.Tick(clock.Now());
    logic.OnStopped(c.reason);
    // Five ticks are 100 ms, far less than the 2 s before a new attempt, so a session that
    // survives must still be waiting to reconnect.
    for (int i = 0; i < 5; ++i) {
      clock.AdvanceMilliseconds(20);
      driver.Tick(clock.Now());
    }
    // Compares the pointers: the session passes on the very reason it was given, without wrapping
    // it. In the other rows no stop was reported and the pointer is null.
    EXPECT_EQ(stopped == c.reason, c.stops) << c.name;
    EXPECT_EQ(logic.CurrentState() == LogicState::Stopped, c.stops) << c.name;
    if (!c.stops) {
      EXPECT_EQ(logic.CurrentState(), LogicState::BeforeReconnecting) << c.name;
    }
    driver.StopAndTick();
  }
}

// Calls a hook whenever a buffer arrives.
class HookedClientRecorder final : public ClientRecorder {
 public:
  void OnReceived(IMemoryBufferHolder* buffer) override {
    ClientRecorder::OnReceived(buffer);
    // The hook is taken out before it is called, so it runs once, even if it causes another buffer
    // to arrive. The buffer has already been recorded by then.
    if (mHook) std::exchange(mHook, nullptr)();
  }
  std::function<void()> mHook;
};

// A buffer as the peer's session sends it: header, service flag, one Int32.
IMemoryBufferHolder* PeerBuffer(uint16_t id, int32_t value) {
  // The value goes in first and the rest is pushed in front of it, so the code reads backwards.
  // PeerBuffer(1, 100) yields id 1, 0 confirmations, a false service flag and then 100.
  IMemoryBufferHolder* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  Shared::Buffer::IMemoryBuffer& b = *buffer->ShowBufferUnsafe();
  b.PushInt32(value, false);
  b.PushBoolean(false, true);
  b.PushUInt16(0, true);
  b.PushUInt16(id, true);
  return buffer;
}

// A connection that completes while a tick runs gets the resent buffers
// first: new buffers wait until the resend ran over it, whatever the timing.
TEST(ReconnectableClientLogicTests, AReconnectionResendsPendingBuffersBeforeNewOnes) {
  Testing::LogCapture log;
  Shared::ManualTickSource clock;
  HookedClientRecorder user;
  ReconnectableClientLogic logic([] { return nullptr; }, &user, Shared::SystemTimeSpan::FromSeconds(30), clock);
  Shared::PeriodicLogicManualDriver driver(Shared::DeltaTime(20));
  ASSERT_TRUE(driver.Start(&logic, &Shared::Log::StaticLogger()));
  int32_t connectedEvents = 0;
  logic.OnConnectedEvent().Add([&](IAckRawServerEndpoint*, const Shared::ByteArraySegment&) { ++connectedEvents; });
  auto tick = [&] {
    clock.AdvanceMilliseconds(20);
    driver.Tick(clock.Now());
  };
  std::vector<uint8_t> response = ReconnectableAck::BuildResponse(SessionId(0, 1), Bytes("r"));
  FakeEndpoint first, second, third;
  logic.OnConnected(&first, Shared::ByteArraySegment(response));
  tick();
  // None of these is confirmed during the test, because PeerBuffer carries no confirmations. They
  // stay pending and have to be sent again on each new connection.
  for (int32_t i = 1; i <= 3; ++i) ASSERT_EQ(logic.Send(BufferOf({i})), SendResult::Ok);
  tick();
  EXPECT_THAT(first.SentIds(), ElementsAre(1, 2, 3));

  // Lost; the user's sends are still taken and numbered.
  logic.OnStopped(MakeReason<StopReasons::Unknown>("inner"));
  // Takes delivery id 4 although there is no connection; the buffer waits with the first three.
  ASSERT_EQ(logic.Send(BufferOf({4})), SendResult::Ok);
  tick();
  EXPECT_EQ(logic.CurrentState(), LogicState::BeforeReconnecting);
  // The next connection completes in the middle of a tick, before that tick
  // sends buffer 5.
  user.mHook = [&] { logic.OnConnected(&second, Shared::ByteArraySegment(response)); };
  // Delivering this buffer to the user is what fires the hook, so the second connection appears
  // inside the next tick, after the tick has begun and before its sending part.
  logic.OnReceived(PeerBuffer(1, 100));
  ASSERT_EQ(logic.Send(BufferOf({5})), SendResult::Ok);
  tick();
  EXPECT_TRUE(second.SentIds().empty()) << "nothing goes out before the resend";
  // This tick handles the new connection and resends what is pending. Had buffer 5 gone out in the
  // tick before, the peer would have seen 5 ahead of 1.
  tick();
  EXPECT_EQ(logic.CurrentState(), LogicState::Connected);
  ASSERT_EQ(logic.Send(BufferOf({6})), SendResult::Ok);
  tick();
  // Ids 1 to 4 were pending from before, 5 was taken in the tick of the reconnection and 6 after
  // it. The order on the new connection is the order of the ids.
  EXPECT_THAT(second.SentIds(), ElementsAre(1, 2, 3, 4, 5, 6));
  EXPECT_THAT(user.Received(), ElementsAre(std::vector<int32_t>{100}));
  EXPECT_TRUE(Logged(log, "'Reconnected' to remote endpoint 'inner'"));
  EXPECT_TRUE(Logged(log, "Stopped by inner transport. Reason="));

  // A connection that takes none of the resent buffers keeps them pending.
  logic.OnStopped(MakeReason<StopReasons::Unknown>("inner"));
  tick();
  // The endpoint now refuses each send. The session may not take the offered buffers for
  // delivered, so all six have to be pending afterwards.
  third.mResult = SendResult::NotConnected;
  logic.OnConnected(&third, Shared::ByteArraySegment(response));
  tick();
  EXPECT_TRUE(Logged(log, "Failed to resend 6 messages. Will wait for next connection"));
  EXPECT_EQ(logic.Delivery().PendingCount(), 6);
  EXPECT_EQ(connectedEvents, 1) << "the user sees one connection";
  driver.StopAndTick();
}

// Nothing the session sends outgrows the inner limit: user buffers leave
// room for the framing, and confirmations that do not fit wait for the next
// buffer. A buffer the inner endpoint refused would stay pending for ever and
// the peer would see a gap after it.
TEST(ReconnectableServerLogicTests, FramedBuffersFitTheInnerLimit) {
  Shared::ManualTickSource clock;
  auto user = std::make_shared<ServerRecorder>();
  ReconnectableServerLogic logic(user, Shared::SystemTimeSpan::FromSeconds(30), clock);
  ASSERT_TRUE(logic.Attach(SessionId(0, 1), Shared::ByteArraySegment::OfConst(Bytes("k"))));
  Shared::PeriodicLogicManualDriver driver(Shared::DeltaTime(20));
  ASSERT_TRUE(driver.Start(&logic, &Shared::Log::StaticLogger()));
  auto tick = [&](int32_t ms = 20) {
    clock.AdvanceMilliseconds(ms);
    driver.Tick(clock.Now());
  };
  FakeEndpoint endpoint;  // takes 1000 bytes at most
  logic.OnConnected(&endpoint);
  tick();
  // Of the 1000 bytes the inner endpoint takes, 7 are kept for the framing, so a user buffer of
  // 993 fills it exactly.
  ASSERT_EQ(logic.MessageMaxByteSize(), 993);
  auto sized = [](int32_t size) {
    auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    // An array takes 4 bytes beyond its content: for a size of 994 it gets 990 bytes. The check
    // below makes sure that this still holds.
    std::vector<uint8_t> bytes(static_cast<size_t>(size - 4), uint8_t(1));
    buffer->PushArrayCopy(bytes.data(), int32_t(bytes.size()), false);
    EXPECT_EQ(buffer->ShowBufferUnsafe()->Size(), size);
    return static_cast<IMemoryBufferHolder*>(buffer);
  };
  // One byte above the limit is refused at once by Send and never gets a delivery id.
  EXPECT_EQ(logic.Send(sized(994)), SendResult::MessageToBig);
  // 400 buffers of the peer wait to be confirmed.
  for (uint16_t id = 1; id <= 400; ++id) logic.OnReceived(PeerBuffer(id, id));
  tick();
  ASSERT_EQ(logic.Delivery().ReportCount(), 400);
  // With 7 bytes of framing this one reaches 1000 and has no room for any confirmation. The one of
  // 800 bytes after it can carry some, but not all 400.
  ASSERT_EQ(logic.Send(sized(993)), SendResult::Ok);
  ASSERT_EQ(logic.Send(sized(800)), SendResult::Ok);
  tick();
  // 150 ticks are 3 s of test time, which allows about three heartbeats to carry the remaining
  // confirmations.
  for (int i = 0; i < 150; ++i) tick();  // heartbeats take the rest
  // The two user buffers and at least one heartbeat. This keeps the size check below from passing
  // on an empty list.
  ASSERT_GE(endpoint.mSent.size(), 3u);
  for (IMemoryBufferHolder* sent : endpoint.mSent) EXPECT_LE(sent->ShowBufferUnsafe()->Size(), 1000);
  // Splitting the confirmations over several buffers must not lose any; one left out would stay
  // pending at the peer.
  EXPECT_EQ(logic.Delivery().ReportCount(), 0) << "every confirmation went out";
  EXPECT_EQ(logic.CurrentState(), LogicState::Connected);
  driver.StopAndTick();
}

// Buffers the peer never confirms are bounded: past the limit the session
// fails with a text that says so.
TEST(ReconnectableServerLogicTests, BuffersThePeerNeverConfirmsAreBounded) {
  Shared::ManualTickSource clock;
  auto user = std::make_shared<ServerRecorder>();
  Transport::Reconnectable::DeliverySystemLimits limits;
  // Two buffers may be unconfirmed; the third one sent below is the first to go beyond.
  limits.MaxPendingBuffers = 2;
  ReconnectableServerLogic logic(user, Shared::SystemTimeSpan::FromSeconds(5), clock, limits);
  ASSERT_TRUE(logic.Attach(SessionId(0, 1), Shared::ByteArraySegment::OfConst(Bytes("k"))));
  Shared::PeriodicLogicManualDriver driver(Shared::DeltaTime(20));
  ASSERT_TRUE(driver.Start(&logic, &Shared::Log::StaticLogger()));
  StopReasonPtr stopped;
  logic.OnStoppedEvent().Add([&](const StopReasonPtr& r) { stopped = r; });
  FakeEndpoint endpoint;
  logic.OnConnected(&endpoint);
  // All three are accepted, since Send does not check the limit itself. The fake never confirms
  // anything, so the count can only grow.
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(logic.Send(BufferOf({i})), SendResult::Ok);
  for (int i = 0; i < 2; ++i) {
    clock.AdvanceMilliseconds(20);
    driver.Tick(clock.Now());
  }
  // The third buffer is not handed to the inner endpoint: the session fails in its place.
  EXPECT_EQ(endpoint.mSent.size(), 2u);
  ASSERT_NE(stopped, nullptr);
  EXPECT_EQ(stopped->Source(), "reconnectable");
  EXPECT_THAT(StopText(stopped), ::testing::StartsWith("The peer leaves too many buffers unconfirmed (2 buffers, "));
  // The inner connection is closed once, and with the same reason object that the stop event
  // reported.
  ASSERT_EQ(endpoint.mDisconnects.size(), 1u);
  EXPECT_EQ(endpoint.mDisconnects[0], stopped);
  driver.StopAndTick();
}

TEST(ReconnectableServerLogicTests, BadIncomingBuffersFailTheSession) {
  // Pushed in front of what the buffer holds, count first and id second, so the id ends up at the
  // very start.
  auto header = [](Shared::Buffer::IMemoryBuffer& b, uint16_t id) {
    b.PushUInt16(0, true);  // no confirmations
    b.PushUInt16(id, true);
  };
  struct Case {
    const char* name;
    std::function<void(Shared::Buffer::IMemoryBuffer&)> fill;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"no service flag", [&](auto& b) {
         // An Int32 stands where the service flag is expected. The header is correct, so the
         // delivery check passes and the flag is what fails.
         b.PushInt32(1, false);
         header(b, 1);
       }, "Failed to parse incoming message service flag"},
      {"a gap", [&](auto& b) {
         // A new session waits for id 1. Id 2 means that a buffer is missing, and the session
         // cannot go on without it.
         b.PushBoolean(false, false);
         header(b, 2);
       }, "Delivery system failed to receive with result 'InternalError'"},
      {"no header", [&](auto& b) { b.PushBoolean(false, false); }, "Delivery system failed to receive with result 'WrongMessageFormat'"},
      {"a confirmation of nothing", [&](auto& b) {
         // Reads from the front as id 1, one confirmation, for id 9. The session has sent nothing
         // that the peer could confirm.
         b.PushBoolean(false, false);
         b.PushUInt16(9, true);
         b.PushUInt16(1, true);
         b.PushUInt16(1, true);
       }, "Delivery system failed to receive with result 'InternalError'"},
      {"a duplicate is dropped", [&](auto& b) {
         // Ids are compared in 16 bits with wrap-around: 65534 is 3 steps behind the expected 1,
         // so it counts as old and is dropped without failing the session.
         b.PushBoolean(false, false);
         header(b, 65534);
       }, ""},
  };
  for (const Case& c : cases) {
    Shared::ManualTickSource clock;
    auto user = std::make_shared<ServerRecorder>();
    ReconnectableServerLogic logic(user, Shared::SystemTimeSpan::FromSeconds(5), clock);
    ASSERT_TRUE(logic.Attach(SessionId(0, 1), Shared::ByteArraySegment::OfConst(Bytes("k"))));
    Shared::PeriodicLogicManualDriver driver(Shared::DeltaTime(20));
    ASSERT_TRUE(driver.Start(&logic, &Shared::Log::StaticLogger()));
    StopReasonPtr stopped;
    logic.OnStoppedEvent().Add([&](const StopReasonPtr& r) { stopped = r; });
    FakeEndpoint endpoint;
    logic.OnConnected(&endpoint);
    // Allocated anew for each row and handed over with OnReceived; the test does not release it.
    IMemoryBufferHolder* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    c.fill(*buffer->ShowBufferUnsafe());
    logic.OnReceived(buffer);
    for (int i = 0; i < 3; ++i) {
      clock.AdvanceMilliseconds(20);
      driver.Tick(clock.Now());
    }
    EXPECT_EQ(StopText(stopped), c.failure) << c.name;
    // Holds for the duplicate as well: it does no harm, but its content is not delivered either.
    EXPECT_TRUE(user->Received().empty()) << c.name;
    if (!c.failure.empty()) {
      ASSERT_EQ(endpoint.mDisconnects.size(), 1u) << c.name << ": the inner connection is closed with the reason";
      EXPECT_EQ(endpoint.mDisconnects[0], stopped);
    }
    driver.StopAndTick();
  }
}

// ---------------------------------------------------------------- producers

TEST(ReconnectableProducerTests, Parameters) {
  // The first colon ends the time-out, so "30:reliable|5:udp|h:1" keeps the later colons in its
  // inner address. The seconds must be a number of at least 1.
  struct Case {
    const char* params;
    bool ok;
    int64_t seconds;
    const char* inner;
  } cases[] = {
      {"30:reliable|5:udp|h:1", true, 30, "reliable|5:udp|h:1"},
      {"1:x", true, 1, "x"},
      {"0:x", false, 0, ""},
      {"-5:x", false, 0, ""},
      {"abc:x", false, 0, ""},
      {"30", false, 0, ""},
  };
  for (const Case& c : cases) {
    // Both outputs start with other values, so the rows that fail also show that they are reset to
    // 0 and an empty address.
    Shared::SystemTimeSpan timeout(3);
    std::string inner = "junk";
    EXPECT_EQ(BaseAckRawReconnectableProducer::Parse(c.params, timeout, inner), c.ok) << c.params;
    EXPECT_EQ(timeout.Ticks(), c.seconds * Shared::SystemTimeSpan::TicksPerSecond) << c.params;
    EXPECT_EQ(inner, c.inner) << c.params;
  }
  ReconnectableWorld world;
  // Three ways to fail in both factories: a time-out of 0, an inner name that is not registered,
  // and no colon after the seconds.
  for (const char* address : {"reconnectable|0:direct|x", "reconnectable|30:nothing|x", "reconnectable|30direct|x"}) {
    EXPECT_EQ(world.clientFactory.Construct(address, nullptr), nullptr) << address;
    EXPECT_EQ(world.serverFactory.Construct(address, nullptr), nullptr) << address;
  }
  auto before = world.producer->mProduced;
  auto client = world.clientFactory.Construct("reconnectable|30:direct|x", nullptr);
  ASSERT_NE(client, nullptr);
  // Prints null because a client that has not been started has no session yet, unlike the -1.0 of
  // a started one.
  EXPECT_EQ(client->ToString(), "reconnectable-client[null]");
  EXPECT_EQ(world.producer->mProduced, before + 1) << "built once for the check, not started";
  // The process-wide client factory knows the producer.
  EXPECT_NE(ClientTransportFactory::Instance().Construct("reconnectable|30:direct|x", nullptr), nullptr);
}

// Every client produced is known until it goes, and quitting stops them all.
TEST(ReconnectableProducerTests, TheRegistryOfLiveClients) {
  ReconnectableWorld world(30, 30);
  ASSERT_TRUE(world.StartServer());
  auto& a = world.AddClient(Bytes("a"));
  auto& b = world.AddClient(Bytes("b"));
  ASSERT_TRUE(world.StepUntil([&] { return Connected(a) && Connected(b); }, 10));
  // chokak returns the client produced last among those still alive: b at first, and a again once
  // b has been destroyed.
  EXPECT_EQ(AckRawReconnectableClientProducer::chokak(), b.transport.get());
  auto live = AckRawReconnectableClientProducer::LiveClients();
  // Looks for the two clients instead of comparing the whole list, because the registry is static
  // and shared by the process.
  EXPECT_NE(std::find(live.begin(), live.end(), a.transport.get()), live.end());
  EXPECT_NE(std::find(live.begin(), live.end(), b.transport.get()), live.end());
  b.transport->Stop(nullptr);
  // Lets the stop run before the transport is destroyed. It is the destruction that takes b out of
  // the registry.
  world.Step();
  b.transport.reset();
  EXPECT_EQ(AckRawReconnectableClientProducer::chokak(), a.transport.get());
  // Acts on the clients still registered, here a. The step after it is needed for the stop to
  // reach the handler.
  AckRawReconnectableClientProducer::StopAll();
  world.Step();
  EXPECT_EQ(a.handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
}

// The real drivers: each client session on a thread of its own, the server
// sessions on its two threads.
TEST(ReconnectableTests, OnTheirOwnThreads) {
  const std::string name = UniqueName("rc-threads");
  TransportFactory serverFactory;
  serverFactory.Register(std::make_unique<AckRawDirectServerProducer>());
  serverFactory.Register(std::make_unique<AckRawReconnectableServerProducer>());
  TransportFactory clientFactory;
  clientFactory.Register(std::make_unique<AckRawDirectClientProducer>());
  clientFactory.Register(std::make_unique<AckRawReconnectableClientProducer>());
  Acknowledger ack;
  ack.mEcho = true;
  StopLog serverStops, clientStops;
  ClientRecorder handler;
  // No runner is given here or to the client, so both bring their own threads, and the test can
  // only wait for results.
  auto server = serverFactory.ConstructAs<IAckRawServer>("reconnectable|30:direct|" + name, nullptr);
  ASSERT_TRUE(server->Init(&ack) && server->Start(serverStops.Callback(), &Shared::Log::StaticLogger()));
  auto client = clientFactory.ConstructAs<AckRawReconnectableClient>("reconnectable|30:direct|" + name, nullptr);
  ASSERT_TRUE(client->Init(&handler) && client->Start(clientStops.Callback(), &Shared::Log::StaticLogger()));
  // Polls and yields up to 20 million times, which limits the wait without a clock. The condition
  // is checked once more at the end.
  auto waitFor = [&](auto&& condition) {
    for (int64_t i = 0; i < 20000000; ++i) {
      if (condition()) return true;
      std::this_thread::yield();
    }
    return condition();
  };
  // The first event is the connection. Before it the handler has no endpoint, and the loop below
  // would use a null pointer.
  ASSERT_TRUE(waitFor([&] { return handler.Events().size() >= 1; }));
  for (int32_t i = 0; i < 100; ++i) {
    ASSERT_EQ(handler.mEndPoint->Send(BufferOf({i})), SendResult::Ok);
    if (i == 50) {
      // Cuts the connection after buffer 50 and goes on at once, so the sends of 51 to 99 meet a
      // session that is losing or has lost its connection. They must still be accepted.
      client->Logic()->DisconnectInner(nullptr);
    }
  }
  // All 100 must come back as echoes, so they cross the cut in both directions. The wait includes
  // the pause before the reconnection.
  EXPECT_TRUE(waitFor([&] { return handler.Received().size() == 100; }));
  EXPECT_EQ(Firsts(handler.Received()), Range(100));
  client->Stop(nullptr);
  // Connected, disconnected and stopped make three. The client is destroyed only after the last
  // one arrived, while its thread can still report to the handler.
  EXPECT_TRUE(waitFor([&] { return handler.Events().size() >= 3; }));
  client.reset();
  server->Stop(nullptr);
  server.reset();
  const auto events = handler.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "connected"), 1);
  EXPECT_EQ(events.back(), "stopped");
}

}  // namespace

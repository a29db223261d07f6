// The chain the client uses in the field, reconnectable sessions over the
// reliable layer over datagrams, on a lossy in-memory network and one manual
// clock: connections cut from either side mid-stream lose nothing, repeat
// nothing, and the users see one connection.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "net/tests/DatagramTestNetwork.h"
#include "net/tests/TransportTestSupport.h"
#include "net/transport/reconnectable/ReconnectableTransports.h"
#include "net/transport/reliable/ReliableTransports.h"
#include "testing/LogCapture.h"

using namespace NetTesting;
using namespace Transport::Transports::Reconnectable;
using namespace Transport::Transports::Reliable;

namespace {

// The reliable client producer, with the test's clock on every client it
// makes.
class ClockedReliableProducer final : public ITransportProducer {
 public:
  explicit ClockedReliableProducer(const Shared::IDateTimeProvider* clock) : mClock(clock) {}
  std::string Name() const override { return mInner.Name(); }
  std::unique_ptr<ITransport> Produce(std::string_view params, ITransportFactory& factory,
                                      Shared::IPeriodicLogicRunner* runner) override {
    std::unique_ptr<ITransport> made = mInner.Produce(params, factory, runner);
    if (auto* reliable = dynamic_cast<AckRawReliableClientNew*>(made.get())) reliable->SetTimeProvider(mClock);
    ++mProduced;
    return made;
  }
  int32_t mProduced = 0;

 private:
  const Shared::IDateTimeProvider* mClock;
  AckRawReliableClientProducerNew mInner;
};

struct ChainWorld {
  explicit ChainWorld(uint64_t seed) : net(Settings(seed)) {
    serverFactory.Register(std::make_unique<DatagramNetwork::ServerProducer>(&net));
    serverFactory.Register(std::make_unique<AckRawReliableServerProducerNew>());
    clientFactory.Register(std::make_unique<DatagramNetwork::ClientProducer>(&net));
    auto reliable = std::make_unique<ClockedReliableProducer>(&clock);
    producer = reliable.get();
    clientFactory.Register(std::move(reliable));
    clientFactory.Register(std::make_unique<AckRawReconnectableClientProducer>());
  }
  ~ChainWorld() {
    if (client) client->Stop(nullptr);
    for (int i = 0; i < 3; ++i) runner.Tick();
    client.reset();
    if (server) {
      server->Stop(nullptr);
      runner.Tick();
      server.reset();
    }
    runner.StopAll();
  }

  static DatagramNetwork::Settings Settings(uint64_t seed) {
    DatagramNetwork::Settings settings;
    settings.Link = Testing::LossyDatagramLink::Settings{0.2, 0.1, 0.2, 3, seed};
    return settings;
  }

  bool Start() {
    auto core = serverFactory.ConstructAs<AckRawReliableServerNew>("reliable|5:memudp|srv", nullptr);
    if (!core) return false;
    core->SetLogicRunner(&runner);
    core->SetClock(&clock);
    server = std::make_unique<AckRawReconnectableServer>(std::move(core), Shared::SystemTimeSpan::FromSeconds(30));
    server->SetSessionRunner(&runner);
    server->SetClock(&clock);
    if (!server->Init(&ack) || !server->Start(serverStops.Callback(), &Shared::Log::StaticLogger())) return false;
    client = clientFactory.ConstructAs<AckRawReconnectableClient>("reconnectable|30:reliable|5:memudp|srv", &runner);
    if (!client) return false;
    client->SetClock(&clock);
    client->SetJitter([] { return 250; });
    return client->Init(&handler) && client->Start(clientStops.Callback(), &Shared::Log::StaticLogger());
  }

  void Step() {
    clock.AdvanceMilliseconds(10);
    net.Pump();
    runner.Tick();
  }
  template <class F>
  bool StepUntil(F&& done, int32_t maxSteps) {
    for (int32_t i = 0; i < maxSteps; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  Shared::ManualTickSource clock;
  ManualRunner runner{clock};
  DatagramNetwork net;
  TransportFactory serverFactory;
  TransportFactory clientFactory;
  ClockedReliableProducer* producer = nullptr;
  std::unique_ptr<AckRawReconnectableServer> server;
  std::unique_ptr<AckRawReconnectableClient> client;
  Acknowledger ack;
  ClientRecorder handler;
  StopLog serverStops;
  StopLog clientStops;
};

void RunCutChain(uint64_t seed);

TEST(ReconnectableChainTests, CutSessionsOverALossyReliableLinkDeliverEverythingOnceInOrder) {
  Testing::LogCapture log;
  // With seed 25 a late copy of a request reaches the server after its
  // session ended.
  for (const uint64_t seed : {5u, 25u}) {
    SCOPED_TRACE(seed);
    RunCutChain(seed);
  }
}

void RunCutChain(uint64_t seed) {
  ChainWorld world(seed);
  ASSERT_TRUE(world.Start());
  ASSERT_TRUE(world.StepUntil([&] { return world.handler.mEndPoint != nullptr; }, 1000));
  auto server = world.ack.Handler(0);
  ASSERT_TRUE(world.StepUntil([&] { return server->mEndPoint != nullptr; }, 100));
  IAckRawServerEndpoint* up = world.handler.mEndPoint;
  IAckRawClientEndpoint* down = server->mEndPoint;
  // The largest buffer a session takes goes through whole.
  const int32_t largest = up->MessageMaxByteSize();
  EXPECT_EQ(largest, 119329 - 7);

  const int32_t n = 800;
  int32_t cuts = 0;
  int32_t connectedSince = 0;
  bool wasCarried = true;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t padding = i == 100 ? largest - 2 - 4 : (i % 9 == 0 ? 1500 : (i % 4) * 50);
    ASSERT_EQ(up->Send(Numbered(i, padding)), SendResult::Ok) << i;
    if (i % 2 == 0) {
      ASSERT_EQ(down->Send(Numbered(i / 2, padding / 3)), SendResult::Ok) << i;
    }
    // A cut once the session has been carried for a while, from the
    // client's side and from the server's in turn.
    const bool carried = world.client->Logic()->HasInnerConnection();
    if (carried && !wasCarried) connectedSince = i;
    wasCarried = carried;
    if (carried && i - connectedSince >= 40) {
      wasCarried = false;
      if ((cuts++ % 2) == 0) {
        world.client->Logic()->DisconnectInner(MakeReason<StopReasons::UserIntention>("test", "cut"));
      } else if (auto* session = world.server->FindSession(world.client->Logic()->GetSessionId())) {
        session->DisconnectInner(MakeReason<StopReasons::UserIntention>("test", "cut"));
      }
    }
    for (int s = 0; s < 3; ++s) world.Step();
  }
  EXPECT_GE(cuts, 4);
  ASSERT_TRUE(world.StepUntil([&] {
    return server->Received().size() >= size_t(n) && world.handler.Received().size() >= size_t(n / 2);
  }, 6000)) << server->Received().size() << " " << world.handler.Received().size();
  for (int i = 0; i < 300; ++i) world.Step();  // nothing more arrives

  EXPECT_EQ(Firsts(server->Received()), Range(n));
  EXPECT_EQ(Firsts(world.handler.Received()), Range(n / 2));
  ASSERT_GT(server->Received().size(), 100u);
  EXPECT_EQ(server->Received()[100], (std::vector<int32_t>{100, -999999})) << "the largest buffer: an Int32, an array";
  const auto clientEvents = world.handler.Events();
  EXPECT_EQ(std::count(clientEvents.begin(), clientEvents.end(), "connected"), 1);
  EXPECT_EQ(std::count(clientEvents.begin(), clientEvents.end(), "disconnected"), 0);
  const auto serverEvents = server->Events();
  EXPECT_EQ(std::count(serverEvents.begin(), serverEvents.end(), "connected"), 1);
  EXPECT_EQ(std::count(serverEvents.begin(), serverEvents.end(), "disconnected"), 0);
  EXPECT_EQ(world.clientStops.Count(), 0u);
  EXPECT_EQ(world.serverStops.Count(), 0u);
  // A cut from the server's side reaches the client only when its reliable
  // connection times out; a cut from its own side meanwhile ends the same
  // connection. Every attempt builds a new reliable chain.
  EXPECT_GE(world.producer->mProduced - 1, 5) << "connections";
  EXPECT_EQ(world.server->LiveSessions(), 1);
}

}  // namespace

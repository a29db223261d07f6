/*
 * Runs real clients and servers of the direct transport against each other, paired by name, with
 * recorders as the user's handlers. Connecting, sending, disconnecting and stopping have taken
 * effect on both sides when the call returns, so the tests read the recorded events at once,
 * without waiting. Servers are found through one process-wide manager, so each test takes unique
 * names to keep clear of the others. The overflow test differs: it holds one thread inside a
 * handler so that the sends of another pile up.
 */
#include <gtest/gtest.h>

#include <memory>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "net/tests/TransportTestSupport.h"
#include "net/transport/direct/DirectTransport.h"
#include "testing/LogCapture.h"

using namespace NetTesting;
using namespace Transport::Transports::Direct;

namespace {

// One server and one client that share a name, with their recorders. The name must stay the first
// member, because the initializers of the server and the client read it. Nothing is started here:
// a test calls StartServer first and then StartClient, since a client finds no server under a name
// that is not yet served.
struct Pair {
  std::string name = UniqueName("srv");
  AckRawDirectServer server{name};
  Acknowledger ack;
  StopLog serverStops;
  AckRawDirectClient client{name};
  ClientRecorder handler;
  StopLog clientStops;

  // Init has to succeed before Start is tried; the result is false if either fails.
  bool StartServer() { return server.Init(&ack) && server.Start(serverStops.Callback(), nullptr); }
  bool StartClient() { return client.Init(&handler) && client.Start(clientStops.Callback(), nullptr); }
};

// Returns a reference to a per-thread slot, so the end point lives until the next call on the same
// thread replaces it. Use it within the same expression and do not keep it across calls.
const EndPointPtr& Name(const std::string& name) {
  static thread_local EndPointPtr ep;
  ep = StringEndPoint::Make(name);
  return ep;
}

}  // namespace

TEST(DirectTransportTests, ConnectsWithExactAcknowledgementDataBeforeStartReturns) {
  auto pHolder = std::make_unique<Pair>();
  [[maybe_unused]] auto& p = *pHolder;
  ASSERT_TRUE(p.StartServer());
  ASSERT_TRUE(p.StartClient());
  // The recorder's key arrived at the acknowledger unchanged and exactly once, and the answer came
  // back the same way.
  EXPECT_EQ(p.ack.AckData(), (std::vector<std::string>{"client-key"}));
  EXPECT_EQ(p.handler.mAckResponse, "server-answer");
  EXPECT_EQ(p.handler.Events(), (std::vector<std::string>{"connected"}));
  auto server = p.ack.Handler(0);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->Events(), (std::vector<std::string>{"connected"}));
  EXPECT_EQ(p.client.DirectState(), AckRawDirectClient::State::Connected);
  EXPECT_EQ(p.handler.mEndPoint->MessageMaxByteSize(), 1232896);
  EXPECT_TRUE(p.handler.mEndPoint->RemoteEndPoint()->Equals(*Name(p.name)));
  // Both ways, in order.
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(p.handler.mEndPoint->Send(BufferOf({i, i + 1})), SendResult::Ok);
  EXPECT_EQ(server->mEndPoint->Send(BufferOf({42})), SendResult::Ok);
  // No wait is needed before counting: the five sends were delivered before they returned. The
  // last one had i = 4 and so carries {4, 5}.
  EXPECT_EQ(server->Received().size(), 5u);
  EXPECT_EQ(server->Received()[4], (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(p.handler.Received(), (std::vector<std::vector<int32_t>>{{42}}));
  EXPECT_TRUE(p.client.Stop(nullptr));
}

TEST(DirectTransportTests, RefusedConnections) {
  auto logHolder = std::make_unique<Testing::LogCapture>();
  [[maybe_unused]] auto& log = *logHolder;
  {
    auto clientHolder = std::make_unique<AckRawDirectClient>(UniqueName("nobody"));
    [[maybe_unused]] auto& client = *clientHolder;
    auto handlerHolder = std::make_unique<ClientRecorder>();
    [[maybe_unused]] auto& handler = *handlerHolder;
    ASSERT_TRUE(client.Init(&handler));
    // No server was ever started under this name, so Start itself reports the refusal, and the
    // client is no longer valid afterwards.
    EXPECT_FALSE(client.Start(nullptr, nullptr));
    EXPECT_FALSE(client.IsValid());
  }
  {
    auto pHolder = std::make_unique<Pair>();
    [[maybe_unused]] auto& p = *pHolder;
    p.ack.mAccept = false;
    ASSERT_TRUE(p.StartServer());
    EXPECT_FALSE(p.StartClient());
    // The acknowledger was asked once, so the refusal was its decision and not a missing server.
    // The client's handler hears nothing of it, not even a stop.
    EXPECT_EQ(p.ack.AckData().size(), 1u);
    EXPECT_TRUE(p.handler.Events().empty());
    // A second server under a taken name does not start.
    auto secondHolder = std::make_unique<AckRawDirectServer>(p.name);
    [[maybe_unused]] auto& second = *secondHolder;
    auto ackHolder = std::make_unique<Acknowledger>();
    [[maybe_unused]] auto& ack = *ackHolder;
    // Init still succeeds here, because the name is claimed only in Start.
    ASSERT_TRUE(second.Init(&ack));
    EXPECT_FALSE(second.Start(nullptr, nullptr));
  }
}

TEST(DirectTransportTests, ClientStoppedByItsOwner) {
  auto pHolder = std::make_unique<Pair>();
  [[maybe_unused]] auto& p = *pHolder;
  ASSERT_TRUE(p.StartServer());
  ASSERT_TRUE(p.StartClient());
  auto server = p.ack.Handler(0);
  // Kept as a raw pointer to show that the end point can still be asked after Stop, as long as the
  // client object lives.
  IAckRawServerEndpoint* clientEp = p.handler.mEndPoint;
  const auto cause = MakeReason<StopReasons::UserIntention>("user", "bye");
  EXPECT_TRUE(p.client.Stop(cause));
  EXPECT_EQ(p.handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
  ASSERT_EQ(server->Events(), (std::vector<std::string>{"connected", "disconnected"}));
  // The far side does not get the owner's reason directly. It gets an Induced reason that names
  // the transport as its source and carries the original as its cause.
  const auto* induced = dynamic_cast<const StopReasons::Induced*>(server->mDisconnectReason.get());
  ASSERT_NE(induced, nullptr);
  EXPECT_EQ(induced->Source(), "direct");
  EXPECT_EQ(induced->Cause(), cause);
  EXPECT_EQ(p.clientStops.Count(), 1u);
  EXPECT_EQ(clientEp->Send(BufferOf({1})), SendResult::NotConnected);
  EXPECT_EQ(server->mEndPoint->Send(BufferOf({1})), SendResult::NotConnected);
  // Once disconnected, the end point reports the void end point instead of the server's name.
  EXPECT_TRUE(clientEp->RemoteEndPoint()->Equals(*VoidEndPoint::Instance()));
}

TEST(DirectTransportTests, EndpointDisconnectAndServerDisconnect) {
  {
    auto pHolder = std::make_unique<Pair>();
    [[maybe_unused]] auto& p = *pHolder;
    ASSERT_TRUE(p.StartServer());
    ASSERT_TRUE(p.StartClient());
    auto server = p.ack.Handler(0);
    EXPECT_TRUE(p.handler.mEndPoint->Disconnect(MakeReason<StopReasons::UserIntention>("user", "")));
    // The first Disconnect did the work, so the second returns false, and the event lists below
    // show that it added nothing.
    EXPECT_FALSE(p.handler.mEndPoint->Disconnect(nullptr));
    EXPECT_EQ(server->Events(), (std::vector<std::string>{"connected", "disconnected"}));
    EXPECT_EQ(p.handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
    EXPECT_EQ(p.handler.mEndPoint->Send(BufferOf({1})), SendResult::NotConnected);
  }
  {
    auto pHolder = std::make_unique<Pair>();
    [[maybe_unused]] auto& p = *pHolder;
    ASSERT_TRUE(p.StartServer());
    ASSERT_TRUE(p.StartClient());
    auto server = p.ack.Handler(0);
    const auto reason = MakeReason<StopReasons::GracefulRemoteIntention>("srv");
    server->mEndPoint->Disconnect(reason);
    // Must be an ASSERT, since the next line reads the first recorded reason.
    ASSERT_EQ(p.clientStops.Count(), 1u);
    const auto* induced = dynamic_cast<const StopReasons::Induced*>(p.clientStops.mReasons[0].get());
    ASSERT_NE(induced, nullptr);
    EXPECT_EQ(induced->Source(), "direct");
    EXPECT_EQ(induced->Cause(), reason);
    EXPECT_EQ(server->Events(), (std::vector<std::string>{"connected", "disconnected"}));
  }
}

// A stopped server frees its name and disconnects its clients with its stop
// reason.
TEST(DirectTransportTests, StoppedServerUnregistersAndDisconnectsItsClients) {
  auto pHolder = std::make_unique<Pair>();
  [[maybe_unused]] auto& p = *pHolder;
  ASSERT_TRUE(p.StartServer());
  ASSERT_TRUE(p.StartClient());
  auto server = p.ack.Handler(0);
  const auto reason = MakeReason<StopReasons::UserIntention>("owner", "shutdown");
  EXPECT_TRUE(p.server.Stop(reason));
  // The server object still exists at this point, so it is Stop and not the destructor that gives
  // the name back.
  EXPECT_FALSE(DirectTransportManager::Instance().IsRegistered(Name(p.name)));
  EXPECT_EQ(server->Events(), (std::vector<std::string>{"connected", "disconnected"}));
  const auto* induced = dynamic_cast<const StopReasons::Induced*>(server->mDisconnectReason.get());
  ASSERT_NE(induced, nullptr);
  EXPECT_EQ(induced->Cause(), reason);
  EXPECT_EQ(p.handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
  // The name can be served again.
  auto againHolder = std::make_unique<AckRawDirectServer>(p.name);
  [[maybe_unused]] auto& again = *againHolder;
  auto ackHolder = std::make_unique<Acknowledger>();
  [[maybe_unused]] auto& ack = *ackHolder;
  ASSERT_TRUE(again.Init(&ack));
  EXPECT_TRUE(again.Start(nullptr, nullptr));
}

namespace {
// Blocks inside OnReceived until released, so that other senders queue up.
class BlockingServer final : public ServerRecorder {
 public:
  // The first message to arrive parks its thread here until the test releases it. Later messages
  // pass straight through once the release has been set, and each buffer is released by the
  // handler.
  void OnReceived(IMemoryBufferHolder* buffer) override {
    // The exchange lets only the first call set the promise; setting it a second time would throw.
    if (!mEntered.exchange(true)) mEnteredSignal.set_value();
    // Bounded: a broken test fails instead of hanging.
    mReleaseSignal.wait_for(std::chrono::seconds(20));
    buffer->Release();
  }
  std::atomic<bool> mEntered{false};
  std::promise<void> mEnteredSignal;
  std::promise<void> mRelease;
  // Shared, because each received message waits on it and a plain future gives its result only
  // once. It must stay declared after mRelease, from which it is initialized.
  std::shared_future<void> mReleaseSignal = mRelease.get_future().share();
};
// Hands out the same handler for every client, so the test can reach it before and after the
// connection.
class BlockingAcknowledger final : public IRawServerAcknowledger<IAckRawServerHandler> {
 public:
  std::shared_ptr<IAckRawServerHandler> TryAck(const ByteArraySegment&, ILogger*) override { return mHandler; }
  std::shared_ptr<BlockingServer> mHandler = std::make_shared<BlockingServer>();
};
}  // namespace

TEST(DirectTransportTests, OverflowClosesTheWholeConnection) {
  auto logHolder = std::make_unique<Testing::LogCapture>();
  [[maybe_unused]] auto& log = *logHolder;
  const std::string name = UniqueName("busy");
  auto serverHolder = std::make_unique<AckRawDirectServer>(name);
  [[maybe_unused]] auto& server = *serverHolder;
  auto ackHolder = std::make_unique<BlockingAcknowledger>();
  [[maybe_unused]] auto& ack = *ackHolder;
  ASSERT_TRUE(server.Init(&ack) && server.Start(nullptr, nullptr));
  auto clientHolder = std::make_unique<AckRawDirectClient>(name);
  [[maybe_unused]] auto& client = *clientHolder;
  auto handlerHolder = std::make_unique<ClientRecorder>();
  [[maybe_unused]] auto& handler = *handlerHolder;
  ASSERT_TRUE(client.Init(&handler) && client.Start(nullptr, nullptr));
  IAckRawServerEndpoint* ep = handler.mEndPoint;
  // This send is delivered on the drainer's own thread, which stays blocked in OnReceived and
  // leaves the main thread free to fill the queue.
  std::thread drainer([&] { ep->Send(BufferOf({0})); });
  // Without this wait the main thread's first send could be the one to enter the handler, and it
  // would block there instead of queueing.
  ASSERT_EQ(ack.mHandler->mEnteredSignal.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // The message already inside the handler takes no place in the queue: a full BufferCapacity of
  // further sends is accepted, and only the next one overflows.
  for (int32_t i = 0; i < DirectInfo::BufferCapacity; ++i) ASSERT_EQ(ep->Send(BufferOf({i})), SendResult::Ok) << i;
  EXPECT_EQ(ep->Send(BufferOf({501})), SendResult::BufferOverflow);
  ack.mHandler->mRelease.set_value();
  // Joined before the events are read, so that nothing the drainer still has to do can change
  // them.
  drainer.join();
  EXPECT_EQ(ack.mHandler->Events(), (std::vector<std::string>{"connected", "disconnected"}));
  EXPECT_EQ(handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
  const auto* induced = dynamic_cast<const StopReasons::Induced*>(handler.mStopReason.get());
  ASSERT_NE(induced, nullptr);
  // A cast to a reference throws on any other type, so a different cause also fails the test.
  EXPECT_EQ(dynamic_cast<const StopReasons::TextFail&>(*induced->Cause()).Text(), "Buffer overflow");
  bool logged = false;
  for (const auto& t : log.Texts()) logged = logged || t == "Direct transport buffer overflow";
  EXPECT_TRUE(logged);
}

TEST(DirectTransportTests, ClosedSideAnswersNotConnected) {
  auto pHolder = std::make_unique<Pair>();
  [[maybe_unused]] auto& p = *pHolder;
  ASSERT_TRUE(p.StartServer());
  ASSERT_TRUE(p.StartClient());
  auto server = p.ack.Handler(0);
  // The raw side of the connection: receiving on a closed queue.
  auto* side = dynamic_cast<TransportEndPoint*>(server->mEndPoint);
  ASSERT_NE(side, nullptr);
  side->CloseQueue();
  EXPECT_EQ(side->Receive(BufferOf({1})), SendResult::NotConnected);
  p.client.Stop(nullptr);
}

/*
 * Runs a reconnectable connection against a far side in the same process, over loopback sockets
 * but on a simulated clock that both fixture managers read and only `Pump` advances. The fixture
 * listens to the near manager and passes its events on to the connection, while the far side
 * records the bytes it receives. Packet filters cut the traffic to leave messages unconfirmed or
 * to let the near peer time out. The tests then check what is resent, what is kept for a
 * reconnection and how disconnects and misplaced events are reported.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "log/Log.h"
#include "net/sockets/rudp3/RUdp3Connection.h"
#include "net/tests/TransportTestSupport.h"
#include "testing/LogCapture.h"

namespace {

using namespace NetTesting;
using namespace Transport::Transports::RUdp3;
using Platform::Net::IpAddress;
using Platform::Net::SocketAddress;
using Platform::RUdp::NetManager;

// Builds the expected bytes with the same `BufferOf` the tests send with, so the two compare
// directly. The bytes are copied out before the holder is released; a failed copy gives an empty
// vector.
std::vector<uint8_t> EncodingOf(int32_t value) {
  IMemoryBufferHolder* buffer = BufferOf({value});
  auto bytes = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*buffer->ShowBufferUnsafe());
  buffer->Release();
  return bytes.value_or(std::vector<uint8_t>{});
}

// The far side: accepts, answers every connection with `Response` as its
// connect response and records what arrives after the far side's own.
struct FarSide : Platform::RUdp::INetEventListener {
  // Called anew for each connected peer, so replacing it between two connections changes only the
  // later answer.
  std::function<NetDataWriter()> Response = [] { return NetDataWriter(); };
  std::vector<std::vector<uint8_t>> Messages;
  void OnPeerConnected(const PeerPtr& peer) override { peer->Send(Response(), DeliveryMethod::ReliableOrdered); }
  void OnPeerDisconnected(const PeerPtr&, const DisconnectInfo&) override {}
  void OnNetworkError(const SocketAddress&, Platform::Net::SocketError) override {}
  void OnNetworkReceive(const PeerPtr&, NetDataReader& reader, DeliveryMethod) override {
    Messages.push_back(reader.GetRemainingBytes());
  }
  void OnConnectionRequest(Platform::RUdp::ConnectionRequest& request) override { request.Accept(); }
};

// A reconnectable connection on a library client, its events routed by the
// test as a transport would route them.
class RUdp3Reconnect : public ::testing::Test, public Platform::RUdp::INetEventListener {
 protected:
  // Starts at 1000 and is captured through `this` by both managers, so a timeout passes in
  // simulated steps instead of real waiting.
  int64_t now = 1000;
  std::unique_ptr<Testing::LogCapture> log = std::make_unique<Testing::LogCapture>();
  FarSide far;
  // The manager holds a pointer to `far`, which is declared earlier and therefore destroyed later.
  NetManager farManager{&far, [this] { return now; }};
  NetManager manager{this, [this] { return now; }};
  std::unique_ptr<ReconnectableConnection> connection;
  bool connected = false;
  std::vector<std::vector<uint8_t>> received;

  void OnPeerConnected(const PeerPtr& peer) override { connection->ProcessConnect(peer); }
  void OnPeerDisconnected(const PeerPtr& peer, const DisconnectInfo& info) override {
    connection->ProcessDisconnect(peer, info);
  }
  void OnNetworkError(const SocketAddress&, Platform::Net::SocketError) override {}
  void OnNetworkReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod method) override {
    connection->ProcessReceive(peer, reader, method);
  }
  void OnConnectionRequest(Platform::RUdp::ConnectionRequest& request) override { request.Reject(); }

  void SetUp() override {
    // At the default 10 ms step the near side times out after about 100 silent rounds. The far
    // limit of 60000 exceeds the 20000 ms of a full default `Pump`, so the near side is the one to
    // lose its peer.
    manager.DisconnectTimeout = 1000;
    farManager.DisconnectTimeout = 60000;
    // Port 0 lets the system pick a free port; `Far()` reads it back, so this start must come
    // before the first `Connect`.
    ASSERT_TRUE(farManager.Start(IpAddress::IPv4(127, 0, 0, 1), std::nullopt, 0));
    ASSERT_TRUE(manager.Start());
    connection = std::make_unique<ReconnectableConnection>(
        std::make_unique<Connection>(manager.Connect(Far(), NetDataWriter()), NetDataWriter(),
                                     &Shared::Log::StaticLogger()),
        &Shared::Log::StaticLogger());
    connection->AddConnected([this](NetDataReader&) { connected = true; });
    connection->AddReceived([this](NetDataReader& reader) { received.push_back(reader.GetRemainingBytes()); });
    ASSERT_TRUE(Pump([&] { return connected; }));
  }
  void TearDown() override {
    manager.SetPacketFilter({});
    manager.Stop(false);
    // The listener methods dereference `connection`, so it is released only after the manager has
    // stopped.
    connection.reset();
  }

  SocketAddress Far() const { return SocketAddress(IpAddress::IPv4(127, 0, 0, 1), farManager.LocalPort()); }

  // Ticks the connection first so that its output can travel in the same round. `done` is checked
  // before the clock moves, and false means the rounds ran out. Tests also expect false from a
  // short run to show that nothing more arrives: 20 rounds of 10 ms cover 200 ms.
  bool Pump(const std::function<bool()>& done, int64_t stepMs = 10, int rounds = 2000) {
    for (int i = 0; i < rounds; ++i) {
      connection->Tick();
      manager.Update();
      farManager.Update();
      manager.PollEvents();
      farManager.PollEvents();
      if (done()) return true;
      now += stepMs;
    }
    return false;
  }

  // Sends 7 messages the far side never gets, loses the peer, queues an 8th
  // during the outage and reconnects; the far side answers `reported`.
  void LoseSevenAndReconnect(int32_t reported) {
    // A filter answering false drops the packet. With both directions blocked, no confirmation
    // comes back either.
    manager.SetPacketFilter([](const SocketAddress&, const uint8_t*, size_t) { return false; });
    farManager.SetPacketFilter([](const SocketAddress&, const uint8_t*, size_t) { return false; });
    for (int32_t i = 1; i <= 7; ++i) connection->Send(BufferOf({i}));
    connection->Tick();
    // The index counts all messages sent so far, the count only those still kept. Nothing has been
    // confirmed, so both are 7.
    ASSERT_EQ(connection->NotConfirmedQueueIndex(), 7);
    ASSERT_EQ(connection->NotConfirmedCount(), 7u);
    ASSERT_TRUE(Pump([&] { return connection->CurrentConnection().GetState() == ConnectionState::Disconnected; }));
    connection->Send(BufferOf({8}));
    connection->Tick();
    manager.SetPacketFilter({});
    farManager.SetPacketFilter({});
    // Cleared so that index 0 is the first message after the reconnection.
    far.Messages.clear();
    // `reported` is captured by value because the far side calls this during a later `Pump`, after
    // this function has returned.
    far.Response = [reported] {
      NetDataWriter w;
      w.Put(reported);
      return w;
    };
    NetDataWriter count;
    count.Put(connection->ReceivedIndex());
    connection->UpdateConnection(std::make_unique<Connection>(manager.Connect(Far(), NetDataWriter()),
                                                              std::move(count), &Shared::Log::StaticLogger()));
  }
};

TEST_F(RUdp3Reconnect, ExactlyTheMessagesTheFarSideMissedAreResentFirst) {
  LoseSevenAndReconnect(5);
  // Its own connect response (the count received here), then 6 and 7, then the 8th.
  ASSERT_TRUE(Pump([&] { return far.Messages.size() >= 4; }));
  // A further 200 ms would reveal a message sent twice.
  ASSERT_FALSE(Pump([&] { return far.Messages.size() > 4; }, 10, 20));
  NetDataWriter zero;
  zero.Put(int32_t{0});
  EXPECT_EQ(far.Messages[0], zero.Bytes());
  EXPECT_EQ(far.Messages[1], EncodingOf(6));
  EXPECT_EQ(far.Messages[2], EncodingOf(7));
  EXPECT_EQ(far.Messages[3], EncodingOf(8));
  EXPECT_EQ(connection->GetState(), ConnectionState::Connected);
  // Resending 6 and 7 does not advance the index: seven messages before the outage and one during
  // it make 8.
  EXPECT_EQ(connection->NotConfirmedQueueIndex(), 8);
}

TEST_F(RUdp3Reconnect, AFarSideReportingMoreThanWasSentGetsNothingResent) {
  // 100 exceeds the 7 sent, so only the connect response and the queued 8th message arrive.
  LoseSevenAndReconnect(100);
  ASSERT_TRUE(Pump([&] { return far.Messages.size() >= 2; }));
  ASSERT_FALSE(Pump([&] { return far.Messages.size() > 2; }, 10, 20));
  EXPECT_EQ(far.Messages[1], EncodingOf(8));
}

TEST_F(RUdp3Reconnect, TheNotConfirmedQueueIsTrimmedToTheLibrarysCountPlusForty) {
  for (int32_t i = 0; i < 100; ++i) connection->Send(BufferOf({i}));
  // The connect response plus 100 messages make 101.
  ASSERT_TRUE(Pump([&] { return far.Messages.size() == 101; }));
  ASSERT_TRUE(Pump([&] { return connection->CurrentConnection().GetNotConfirmedSentCount() == 40; }));
  // `Pump` checks its condition after that round's tick, so one more tick is needed to trim
  // against the count of 40. The last 40 of the 100 messages stay, and the index remains 100.
  connection->Tick();
  EXPECT_EQ(connection->NotConfirmedCount(), 40u);
  EXPECT_EQ(connection->NotConfirmedQueueIndex(), 100);
}

// Small messages share datagrams: what is kept for a reconnection is
// counted in messages, so none the far side lacks is given up.
TEST_F(RUdp3Reconnect, MessagesSharingDatagramsAreKeptUntilConfirmed) {
  manager.SetPacketFilter([](const SocketAddress&, const uint8_t*, size_t) { return false; });
  for (int32_t i = 0; i < 300; ++i) connection->Send(BufferOf({i}));
  connection->Tick();
  // The bound is 40 + 75 = 115. Trimming by this datagram count would keep at most 114 of the 300
  // undelivered messages and lose at least 186.
  EXPECT_LT(connection->CurrentConnection().GetNotConfirmedSentCount(), 40 + 300 / 4) << "datagrams hold several";
  EXPECT_GE(connection->CurrentConnection().GetNotConfirmedMessageCount(), 40 + 300);
  // The condition is never true, so this just runs 30 rounds. Their 300 ms stay below the 1000 ms
  // timeout, and the peer survives the blocked traffic.
  ASSERT_FALSE(Pump([] { return false; }, 10, 30));
  EXPECT_EQ(connection->NotConfirmedCount(), 300u);
  manager.SetPacketFilter({});
  ASSERT_TRUE(Pump([&] { return far.Messages.size() == 301; }));
  ASSERT_TRUE(Pump([&] { return connection->CurrentConnection().GetNotConfirmedMessageCount() == 40; }));
  connection->Tick();
  EXPECT_EQ(connection->NotConfirmedCount(), 40u);
}

TEST_F(RUdp3Reconnect, ALibraryTimeOutWithoutTextIsAFailWithTheReasonName) {
  using Reason = Transport::Transports::RUdp3::DisconnectReason;
  std::vector<std::pair<Reason, std::string>> seen;
  // Subscribes to the inner connection, because the reconnectable one still reports Connected
  // after this loss.
  connection->CurrentConnection().AddDisconnected(
      [&](Reason reason, const std::string& info) { seen.emplace_back(reason, info); });
  manager.SetPacketFilter([](const SocketAddress&, const uint8_t*, size_t) { return false; });
  farManager.SetPacketFilter([](const SocketAddress&, const uint8_t*, size_t) { return false; });
  ASSERT_TRUE(Pump([&] { return !seen.empty(); }));
  EXPECT_EQ(seen[0].first, Reason::Fail);
  EXPECT_EQ(seen[0].second, "Reason = Timeout");
  // The reconnectable whole waits for its variant to decide.
  EXPECT_EQ(connection->GetState(), ConnectionState::Connected);
  // `TearDown` lifts only the near manager's filter, so the far one is lifted here.
  farManager.SetPacketFilter({});
}

TEST_F(RUdp3Reconnect, EventsOutOfOrderAreErrors) {
  Connection& current = connection->CurrentConnection();
  const PeerPtr peer = current.Peer();
  // The peer is already connected since `SetUp`, so a second connect or a connection request is
  // out of order.
  EXPECT_THROW(current.ProcessConnect(peer), RUdp3Exception);
  EXPECT_THROW(current.ProcessConnectionRequest(peer), RUdp3Exception);
  NetDataReader empty;
  EXPECT_THROW(current.ProcessReceive(peer, empty, DeliveryMethod::Unreliable), RUdp3Exception);
  // Another peer's events are only logged.
  NetManager other(this);
  ASSERT_TRUE(other.Start());
  const PeerPtr stranger = other.Connect(Far(), NetDataWriter());
  current.ProcessReceive(stranger, empty, DeliveryMethod::ReliableOrdered);
  bool warned = false;
  for (const auto& line : log->Lines())
    warned = warned || line.Text.find("ProcessReceive event with unknown peer, EndPoint: 127.0.0.1:") != std::string::npos;
  EXPECT_TRUE(warned);
  other.Stop(false);
}

}  // namespace

/*
 * Tests the reliable UDP layer in two ways. The RUdpPair fixture runs two managers over real
 * loopback sockets and moves a fake clock by hand, so timeouts and resends take little real time.
 * The RUdpHostile fixture opens no socket and hands hand-built bytes straight to a manager, which
 * pins the wire layout and what is dropped or punished. Both collect callbacks in a Recorder, and
 * nothing reaches it until the test polls the manager.
 */
#include "platform/rudp/RUdp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Platform::RUdp;
using Platform::Net::IpAddress;
using Platform::Net::SocketAddress;

// Records every event; answers connection requests with a policy.
struct Recorder : INetEventListener {
  struct Received {
    // Holding the peer by shared pointer keeps it alive after its connection ends, so tests can
    // still compare which peer a message came from.
    std::shared_ptr<NetPeer> Peer;
    std::vector<uint8_t> Data;
    DeliveryMethod Method;
  };
  std::vector<std::shared_ptr<NetPeer>> Connected;
  std::vector<std::pair<std::shared_ptr<NetPeer>, DisconnectInfo>> Disconnected;
  std::vector<Received> Messages;
  std::vector<std::vector<uint8_t>> Requests;
  std::vector<SocketError> Errors;
  // The policy is replaceable per test: accept by default, or reject, or do nothing and leave the
  // request unanswered.
  std::function<void(ConnectionRequest&)> OnRequest = [](ConnectionRequest& r) { r.Accept(); };
  bool Echo = false;

  void OnPeerConnected(const std::shared_ptr<NetPeer>& peer) override { Connected.push_back(peer); }
  void OnPeerDisconnected(const std::shared_ptr<NetPeer>& peer, const DisconnectInfo& info) override {
    Disconnected.emplace_back(peer, info);
  }
  void OnNetworkError(const SocketAddress&, SocketError error) override { Errors.push_back(error); }
  void OnNetworkReceive(const std::shared_ptr<NetPeer>& peer, NetDataReader& reader, DeliveryMethod method) override {
    std::vector<uint8_t> data = reader.GetRemainingBytes();
    // The echo goes out before the bytes are moved into Messages; after the move the vector could
    // no longer be relied on to hold them.
    if (Echo) peer->Send(data.data(), data.size(), method);
    Messages.push_back({peer, std::move(data), method});
  }
  void OnConnectionRequest(ConnectionRequest& request) override {
    // Recorded before the policy runs, so a request counts even when it is rejected or left
    // waiting.
    Requests.push_back(request.Data().GetRemainingBytes());
    OnRequest(request);
  }
};

struct FakeClock {
  int64_t Now = 1000;
  NetManager::Clock Fn() {
    // The returned function points back at this object, so the clock must stay in place and
    // outlive each manager that uses it. Changing Now is seen by them at once.
    return [this] { return Now; };
  }
};

SocketAddress Loopback(int32_t port) { return SocketAddress(IpAddress::IPv4(127, 0, 0, 1), port); }

NetDataWriter Text(const std::string& s) {
  NetDataWriter w;
  // The explicit string_view selects the string form of Put, which stores a length ahead of the
  // characters; ReadText needs that length to read the text back.
  w.Put(std::string_view(s));
  return w;
}

std::string ReadText(const std::vector<uint8_t>& data) {
  NetDataReader r(data.data(), data.size());
  std::string s;
  return r.TryGetString(s) ? s : "<unreadable>";
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> v(size);
  // Byte values depend on position and seed, so lost, shifted or swapped pieces show up in a
  // comparison. With seed 1 the bytes begin 3, 69, 134: (0 + 7) >> 1, (131 + 7) >> 1, (262 + 7) >>
  // 1. The sequence repeats after 512 bytes, and seeds 512 apart give the same bytes.
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>((i * 131u + seed * 7u) >> 1);
  return v;
}

// A client and a server on loopback, both pumped by the test.
class RUdpPair : public ::testing::Test {
 protected:
  // The order of these members matters: they are destroyed in reverse, so both managers go before
  // the recorders and the clock they point to.
  FakeClock clock;
  Recorder serverEvents;
  Recorder clientEvents;
  NetManager server{&serverEvents, clock.Fn()};
  NetManager client{&clientEvents, clock.Fn()};

  void SetUp() override {
    // Port 0 lets the system choose a free port, so parallel runs do not collide. Tests must ask
    // LocalPort() for the real one.
    ASSERT_TRUE(server.Start(IpAddress::IPv4(127, 0, 0, 1), std::nullopt, 0));
    ASSERT_TRUE(client.Start());
  }

  // Updates and polls both sides (time advancing by `stepMs`) until `done`;
  // false when it did not happen within the bound.
  bool Pump(const std::function<bool()>& done, int64_t stepMs = 5, int maxRounds = 20000) {
    // A second bound in real time, because datagrams cross real sockets and a stuck test should
    // fail rather than spin through all its rounds. At the default step, 20000 rounds are 100
    // seconds of fake time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < maxRounds && std::chrono::steady_clock::now() < deadline; ++i) {
      client.Update();
      server.Update();
      client.PollEvents();
      server.PollEvents();
      // Checked after a full round and before the clock moves, so on success clock.Now is still
      // the time at which the condition came true. At least one round runs even if it held
      // beforehand.
      if (done()) return true;
      clock.Now += stepMs;
    }
    return false;
  }

  std::shared_ptr<NetPeer> ConnectClient(const std::string& data = "hello") {
    NetDataWriter w;
    // Raw bytes without a length, so the server's recorded request equals the string exactly.
    w.PutBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    std::shared_ptr<NetPeer> peer = client.Connect(Loopback(server.LocalPort()), w);
    EXPECT_NE(peer, nullptr);
    // Waits for any connection on both sides, so this helper suits the first connection of a test;
    // with one already recorded the wait would end after a single round. EXPECT is used since
    // ASSERT cannot appear in a function that returns a value.
    EXPECT_TRUE(Pump([&] { return !clientEvents.Connected.empty() && !serverEvents.Connected.empty(); }));
    return peer;
  }
};

TEST_F(RUdpPair, ConnectCarriesRequestDataAndMessagesArriveInOrderWhateverTheirSize) {
  std::shared_ptr<NetPeer> peer = ConnectClient("request-data");
  ASSERT_EQ(serverEvents.Requests.size(), 1u);
  EXPECT_EQ(std::string(serverEvents.Requests[0].begin(), serverEvents.Requests[0].end()), "request-data");
  EXPECT_EQ(serverEvents.Connected[0]->Address().Port(), client.LocalPort());
  EXPECT_EQ(peer->Mtu(), NetConstants::DefaultMtu);

  // Empty, one byte, exactly one datagram, one byte more, and many datagrams.
  const int32_t oneDatagram = NetConstants::DefaultMtu - NetConstants::DataHeaderSize;
  // The 3-byte message stands between 100000 bytes and 1 MiB, where it would overtake its larger
  // neighbours if order were not kept across split messages.
  const std::vector<size_t> sizes = {0, 1, static_cast<size_t>(oneDatagram), static_cast<size_t>(oneDatagram + 1),
                                     100000, 3, 1 << 20};
  // With the echo on, each message crosses the link in both directions, so comparing at the client
  // checks both.
  serverEvents.Echo = true;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const std::vector<uint8_t> m = Pattern(sizes[i], static_cast<uint32_t>(i));
    peer->Send(m.data(), m.size(), DeliveryMethod::ReliableOrdered);
  }
  ASSERT_TRUE(Pump([&] { return clientEvents.Messages.size() == sizes.size(); }));
  for (size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(clientEvents.Messages[i].Data, Pattern(sizes[i], static_cast<uint32_t>(i))) << "message " << i;
    EXPECT_EQ(clientEvents.Messages[i].Method, DeliveryMethod::ReliableOrdered);
  }
  // The last acknowledgement may come later than the last echo, so the queue gets more rounds to
  // drain.
  EXPECT_TRUE(Pump([&] { return peer->GetPacketsCountInReliableQueue() == 0; }));
  EXPECT_TRUE(clientEvents.Disconnected.empty());
}

TEST_F(RUdpPair, UnreliableMessagesArriveWithTheirDeliveryMethod) {
  std::shared_ptr<NetPeer> peer = ConnectClient();
  const std::vector<uint8_t> m = Pattern(100, 1);
  peer->Send(m.data(), m.size(), DeliveryMethod::Unreliable);
  ASSERT_TRUE(Pump([&] { return serverEvents.Messages.size() == 1; }));
  EXPECT_EQ(serverEvents.Messages[0].Method, DeliveryMethod::Unreliable);
  EXPECT_EQ(serverEvents.Messages[0].Data, m);
  // A payload of a whole MTU leaves no room for a header. An unreliable message of that size is
  // refused with an exception instead of being split.
  const std::vector<uint8_t> big(static_cast<size_t>(peer->Mtu()), 0);
  EXPECT_THROW(peer->Send(big.data(), big.size(), DeliveryMethod::Unreliable), std::invalid_argument);
}

TEST_F(RUdpPair, RejectionCarriesItsDataAndMakesNoPeer) {
  serverEvents.OnRequest = [](ConnectionRequest& r) { r.Reject(Text("go away")); };
  client.Connect(Loopback(server.LocalPort()), NetDataWriter());
  ASSERT_TRUE(Pump([&] { return !clientEvents.Disconnected.empty(); }));
  // The refused client learns of it through a disconnect event although it never had a connect
  // event.
  EXPECT_EQ(clientEvents.Disconnected[0].second.Reason, DisconnectReason::ConnectionRejected);
  EXPECT_EQ(ReadText(clientEvents.Disconnected[0].second.AdditionalData), "go away");
  EXPECT_TRUE(clientEvents.Connected.empty());
  EXPECT_TRUE(serverEvents.Connected.empty());
  EXPECT_EQ(server.ConnectedPeersCount(), 0);
}

TEST_F(RUdpPair, UnansweredRequestIsRejectedWithoutData) {
  // Returning without Accept or Reject also counts as an answer: the client sees the same reason
  // as for a rejection, but with empty additional data.
  serverEvents.OnRequest = [](ConnectionRequest&) {};
  client.Connect(Loopback(server.LocalPort()), NetDataWriter());
  ASSERT_TRUE(Pump([&] { return !clientEvents.Disconnected.empty(); }));
  EXPECT_EQ(clientEvents.Disconnected[0].second.Reason, DisconnectReason::ConnectionRejected);
  EXPECT_TRUE(clientEvents.Disconnected[0].second.AdditionalData.empty());
}

TEST_F(RUdpPair, DisconnectCarriesTextToTheFarSideAndTellsThisSide) {
  std::shared_ptr<NetPeer> peer = ConnectClient();
  peer->Disconnect(Text("bye now"));
  // Each side gets one event with its own reason: the caller sees DisconnectPeerCalled, the far
  // side RemoteConnectionClose together with the text.
  ASSERT_TRUE(Pump([&] { return !serverEvents.Disconnected.empty() && !clientEvents.Disconnected.empty(); }));
  EXPECT_EQ(clientEvents.Disconnected[0].second.Reason, DisconnectReason::DisconnectPeerCalled);
  EXPECT_EQ(serverEvents.Disconnected[0].second.Reason, DisconnectReason::RemoteConnectionClose);
  EXPECT_EQ(ReadText(serverEvents.Disconnected[0].second.AdditionalData), "bye now");
  // The far side's acknowledgement of the disconnect ends the peer.
  EXPECT_TRUE(Pump([&] { return peer->State() == PeerState::Disconnected; }));
  // Calls on a finished peer do nothing.
  const uint8_t b = 1;
  peer->Send(&b, 1, DeliveryMethod::ReliableOrdered);
  peer->Disconnect();
  // The condition is never true, so this simply runs 10 rounds of 50 ms. That half second gives a
  // late or repeated disconnect event time to appear before the counts are checked.
  EXPECT_FALSE(Pump([&] { return false; }, 50, 10));
  EXPECT_EQ(serverEvents.Disconnected.size(), 1u);
  EXPECT_EQ(clientEvents.Disconnected.size(), 1u);
}

TEST_F(RUdpPair, EveryMessageArrivesOnceAndInOrderUnderHeavyLoss) {
  std::shared_ptr<NetPeer> peer = ConnectClient();
  std::mt19937 random(7);
  int dropped = 0;
  // Returning false drops a datagram. The captures are references, so the copies held by the two
  // managers share one generator and one counter.
  auto lossy = [&](const SocketAddress&, const uint8_t*, size_t) {
    if (random() % 100 < 30) {
      ++dropped;
      return false;
    }
    return true;
  };
  client.SetPacketFilter(lossy);
  server.SetPacketFilter(lossy);
  serverEvents.Echo = true;
  const int count = 600;
  for (int i = 0; i < count; ++i) {
    // Sizes run from 1 to 3000 bytes and wrap: message 81 has 2998 bytes, message 82 has 35. This
    // mixes messages that fit one datagram with ones that must be split.
    const std::vector<uint8_t> m = Pattern(static_cast<size_t>(1 + (i * 37) % 3000), static_cast<uint32_t>(i));
    peer->Send(m.data(), m.size(), DeliveryMethod::ReliableOrdered);
  }
  // Waits for at least the count, so a duplicate ends the wait and then fails the exact comparison
  // below, instead of using up the whole time limit.
  ASSERT_TRUE(Pump([&] { return clientEvents.Messages.size() >= static_cast<size_t>(count); }, 10));
  ASSERT_EQ(clientEvents.Messages.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(clientEvents.Messages[static_cast<size_t>(i)].Data,
              Pattern(static_cast<size_t>(1 + (i * 37) % 3000), static_cast<uint32_t>(i)))
        << "message " << i;
  }
  // Guards the test itself: without real losses the checks above would say nothing about
  // resending.
  EXPECT_GT(dropped, 100);
  EXPECT_TRUE(Pump([&] { return peer->GetPacketsCountInReliableQueue() == 0; }, 10));
  EXPECT_TRUE(clientEvents.Disconnected.empty());
  EXPECT_TRUE(serverEvents.Disconnected.empty());
}

TEST_F(RUdpPair, UnacknowledgedCountCoversTheWindowAndTheQueue) {
  std::shared_ptr<NetPeer> peer = ConnectClient();
  // The filter acts on what a manager sends, so the server still receives everything but its
  // replies are lost.
  server.SetPacketFilter([](const SocketAddress&, const uint8_t*, size_t) { return false; });  // no acks
  // Messages of exactly one datagram each.
  const std::vector<uint8_t> b(static_cast<size_t>(peer->Mtu() - NetConstants::DataHeaderSize -
                                                   NetConstants::RecordHeaderSize));
  // Nothing goes out inside this loop's round: the messages pile up past one window, and both
  // those inside it and those waiting behind must be counted.
  for (int i = 0; i < NetConstants::WindowSize + 100; ++i) peer->Send(b.data(), b.size(), DeliveryMethod::ReliableOrdered);
  EXPECT_EQ(peer->GetPacketsCountInReliableQueue(), NetConstants::WindowSize + 100);
  client.Update();
  // Sending must not lower the count; a message leaves it when it is acknowledged, which cannot
  // happen while the server is mute.
  EXPECT_EQ(peer->GetPacketsCountInReliableQueue(), NetConstants::WindowSize + 100);
  // An empty filter lets traffic through again, and resends then complete every message without
  // duplicates.
  server.SetPacketFilter({});
  EXPECT_TRUE(Pump([&] { return peer->GetPacketsCountInReliableQueue() == 0; }));
  EXPECT_EQ(serverEvents.Messages.size(), static_cast<size_t>(NetConstants::WindowSize + 100));
}

TEST_F(RUdpPair, SilentPeerTimesOutAfterTheDisconnectTimeout) {
  client.DisconnectTimeout = 2000;
  std::shared_ptr<NetPeer> peer = ConnectClient();
  server.SetPacketFilter([](const SocketAddress&, const uint8_t*, size_t) { return false; });
  const int64_t silentFrom = clock.Now;
  // Steps of 50 ms mean the timeout is noticed up to a step late, so the upper bound of 2100
  // allows two steps beyond the 2000 ms limit.
  ASSERT_TRUE(Pump([&] { return !clientEvents.Disconnected.empty(); }, 50));
  EXPECT_EQ(clientEvents.Disconnected[0].second.Reason, DisconnectReason::Timeout);
  EXPECT_GE(clock.Now - silentFrom, 2000);
  EXPECT_LE(clock.Now - silentFrom, 2100);
}

TEST_F(RUdpPair, KeepAlivesHoldAQuietConnection) {
  client.DisconnectTimeout = 2000;
  server.DisconnectTimeout = 2000;
  ConnectClient();
  const int64_t from = clock.Now;
  // 400 rounds of 50 ms are 20 seconds, ten timeouts long, and the test sends no messages. The
  // managers' own traffic has to keep both sides connected.
  EXPECT_FALSE(Pump([&] { return !clientEvents.Disconnected.empty() || !serverEvents.Disconnected.empty(); }, 50,
                    400));
  // Pump also returns false when its real-time bound is hit, so this confirms that at least five
  // timeouts of fake time really passed.
  EXPECT_GE(clock.Now - from, 10000);
}

TEST_F(RUdpPair, ConnectAttemptsRunOutWithConnectionFailed) {
  client.MaxConnectAttempts = 3;
  client.ReconnectDelay = 100;
  int requests = 0;
  client.SetPacketFilter([&](const SocketAddress&, const uint8_t* data, size_t) {
    // The first byte of a datagram is its packet type. Requests are counted and then dropped like
    // everything else, so each attempt goes unanswered and the limit of 3 covers the first try as
    // well.
    if (data[0] == static_cast<uint8_t>(PacketType::ConnectRequest)) ++requests;
    return false;
  });
  client.Connect(Loopback(server.LocalPort()), NetDataWriter());
  ASSERT_TRUE(Pump([&] { return !clientEvents.Disconnected.empty(); }, 10));
  EXPECT_EQ(clientEvents.Disconnected[0].second.Reason, DisconnectReason::ConnectionFailed);
  EXPECT_EQ(requests, 3);
}

TEST_F(RUdpPair, ANewConnectionFromTheSameAddressReplacesTheOldPeer) {
  std::shared_ptr<NetPeer> first = ConnectClient();
  std::shared_ptr<NetPeer> serverFirst = serverEvents.Connected[0];
  // The same client socket connects again, so the server sees a new connection id from an address
  // that already has a peer.
  std::shared_ptr<NetPeer> second = client.Connect(Loopback(server.LocalPort()), NetDataWriter());
  ASSERT_TRUE(Pump([&] { return serverEvents.Connected.size() == 2 && clientEvents.Connected.size() == 2; }));
  ASSERT_EQ(serverEvents.Disconnected.size(), 1u);
  EXPECT_EQ(serverEvents.Disconnected[0].first, serverFirst);
  // The old peer must be reported as ended, with a reason of its own, so that the owner can
  // release what it tied to that peer.
  EXPECT_EQ(serverEvents.Disconnected[0].second.Reason, DisconnectReason::Reconnect);
  EXPECT_NE(serverEvents.Connected[1], serverFirst);
  EXPECT_EQ(first->State(), PeerState::Disconnected);
  const uint8_t b = 42;
  second->Send(&b, 1, DeliveryMethod::ReliableOrdered);
  ASSERT_TRUE(Pump([&] { return serverEvents.Messages.size() == 1; }));
  // The address is the same for both connections, so the message must be matched to the new peer
  // object.
  EXPECT_EQ(serverEvents.Messages[0].Peer, serverEvents.Connected[1]);
}

TEST_F(RUdpPair, StopTellsConnectedPeersAndPeersOutliveTheManager) {
  std::shared_ptr<NetPeer> peer = ConnectClient();
  server.Stop();
  // Pump goes on calling Update and PollEvents on the stopped server, so both must tolerate a
  // manager that is not running.
  ASSERT_TRUE(Pump([&] { return !clientEvents.Disconnected.empty(); }));
  EXPECT_EQ(clientEvents.Disconnected[0].second.Reason, DisconnectReason::RemoteConnectionClose);
  EXPECT_FALSE(server.IsRunning());
  {
    Recorder other;
    auto manager = std::make_unique<NetManager>(&other, clock.Fn());
    ASSERT_TRUE(manager->Start());
    // The recorder is declared before the manager, so the manager is destroyed first. The peer
    // pointer outlives both, and the calls below must not reach back into either.
    peer = manager->Connect(Loopback(client.LocalPort()), NetDataWriter());
  }
  // The manager is gone: the peer's calls do nothing.
  const uint8_t b = 1;
  peer->Send(&b, 1, DeliveryMethod::ReliableOrdered);
  EXPECT_EQ(peer->State(), PeerState::Disconnected);
  EXPECT_EQ(peer->GetPacketsCountInReliableQueue(), 0);
}

// Datagrams injected as if from a hostile or confused sender.
class RUdpHostile : public ::testing::Test {
 protected:
  FakeClock clock;
  Recorder events;
  // This manager is never started: datagrams enter through ReceiveDatagram, so each test controls
  // exactly which bytes arrive and in which order.
  NetManager manager{&events, clock.Fn()};
  SocketAddress stranger = Loopback(40000);

  // A connection request is 15 bytes: the type 1, four bytes of protocol id, eight of connection
  // id and two of MTU, lowest byte first. An MTU of 1400 is 0x0578 and is stored as 0x78, 0x05.
  std::vector<uint8_t> Request(uint64_t connectId, uint16_t mtu = 1400) {
    std::vector<uint8_t> p(15);
    p[0] = 1;
    for (int i = 0; i < 4; ++i) p[static_cast<size_t>(1 + i)] = static_cast<uint8_t>(NetConstants::ProtocolId >> (8 * i));
    for (int i = 0; i < 8; ++i) p[static_cast<size_t>(5 + i)] = static_cast<uint8_t>(connectId >> (8 * i));
    p[13] = static_cast<uint8_t>(mtu);
    p[14] = static_cast<uint8_t>(mtu >> 8);
    return p;
  }
  // One datagram of one record.
  std::vector<uint8_t> Data(uint8_t epoch, uint16_t seq, size_t size, bool end) {
    std::vector<uint8_t> p(6 + size, 0xAB);
    p[0] = 6;
    p[1] = epoch;
    p[2] = static_cast<uint8_t>(seq);
    p[3] = static_cast<uint8_t>(seq >> 8);
    const uint16_t mark = static_cast<uint16_t>(size | (end ? 0x8000u : 0u));
    p[4] = static_cast<uint8_t>(mark);
    p[5] = static_cast<uint8_t>(mark >> 8);
    return p;
  }
  void Feed(const std::vector<uint8_t>& p) { manager.ReceiveDatagram(stranger, p.data(), p.size()); }
  // The request is accepted from inside the first poll; the second one lets the resulting connect
  // event be delivered. Returns null when no peer came of it, so callers check before going on.
  // The epoch of later datagrams is the low byte of the id: 0x34 for 0x1234.
  std::shared_ptr<NetPeer> Admit(uint64_t connectId) {
    Feed(Request(connectId));
    manager.PollEvents();
    manager.PollEvents();
    return events.Connected.empty() ? nullptr : events.Connected.back();
  }
};

TEST_F(RUdpHostile, StrangerTrafficAndMalformedPacketsAreIgnored) {
  // Covers an empty datagram, short headers and, last, a well-formed data datagram from an address
  // without a peer, which must be ignored just the same.
  const std::vector<std::vector<uint8_t>> junk = {
      {}, {0}, {200, 1, 2}, {6, 0, 0}, {8, 0, 0, 0, 0, 0, 0}, {9, 0, 0, 0, 0}, {2, 1, 2, 3}, Data(0, 0, 10, true)};
  for (const auto& p : junk) Feed(p);
  std::vector<uint8_t> wrongProtocol = Request(5);
  // Changes one byte of the protocol id and leaves the rest valid, so the refusal can come from
  // the id check alone.
  wrongProtocol[1] ^= 0xFF;
  Feed(wrongProtocol);
  manager.PollEvents();
  EXPECT_TRUE(events.Requests.empty());
  EXPECT_TRUE(events.Messages.empty());
}

TEST_F(RUdpHostile, OversizedMessageDisconnectsThePeer) {
  manager.MaxMessageSize = 3000;
  std::shared_ptr<NetPeer> peer = Admit(0x1234);
  ASSERT_NE(peer, nullptr);
  // No record carries the end mark, so the limit has to be enforced while pieces gather: the total
  // goes 1000, 2000, 3000 and passes the limit with the fourth.
  for (uint16_t seq = 0; seq < 4; ++seq) Feed(Data(0x34, seq, 1000, false));
  manager.PollEvents();
  ASSERT_EQ(events.Disconnected.size(), 1u);
  EXPECT_EQ(events.Disconnected[0].second.Reason, DisconnectReason::InvalidProtocol);
  EXPECT_TRUE(events.Messages.empty());
}

TEST_F(RUdpHostile, WrongEpochAndOutOfWindowDataAreDropped) {
  std::shared_ptr<NetPeer> peer = Admit(0x1234);
  ASSERT_NE(peer, nullptr);
  Feed(Data(0x35, 0, 10, true));                         // another connection's datagram
  Feed(Data(0x34, NetConstants::WindowSize, 10, true));  // beyond the window
  Feed(Data(0x34, 1, 10, true));                         // held until 0 arrives
  manager.PollEvents();
  EXPECT_TRUE(events.Messages.empty());
  Feed(Data(0x34, 0, 5, true));
  Feed(Data(0x34, 0, 5, true));  // duplicate
  manager.PollEvents();
  // The different sizes tell the two messages apart: the 5 bytes of sequence 0 come first although
  // the 10 bytes of sequence 1 arrived earlier. A count of exactly two shows that the duplicate
  // and the two refused datagrams left nothing behind.
  ASSERT_EQ(events.Messages.size(), 2u);
  EXPECT_EQ(events.Messages[0].Data.size(), 5u);
  EXPECT_EQ(events.Messages[1].Data.size(), 10u);
}

TEST_F(RUdpHostile, MalformedRecordsDisconnectThePeer) {
  std::shared_ptr<NetPeer> peer = Admit(0x1234);
  ASSERT_NE(peer, nullptr);
  std::vector<uint8_t> p = Data(0x34, 0, 10, true);
  // Byte 4 is the low half of the mark, so the length goes from 10 to 50 while the end bit stays.
  // Epoch and sequence are right, so this ends the connection, unlike a stray datagram, which is
  // merely dropped.
  p[4] = 50;  // claims more bytes than the datagram holds
  Feed(p);
  manager.PollEvents();
  ASSERT_EQ(events.Disconnected.size(), 1u);
  EXPECT_EQ(events.Disconnected[0].second.Reason, DisconnectReason::InvalidProtocol);
}

TEST_F(RUdpHostile, SeveralRecordsOfOneDatagramArriveAsTheirMessages) {
  std::shared_ptr<NetPeer> peer = Admit(0x1234);
  ASSERT_NE(peer, nullptr);
  // "ab" whole, then "cd" + "e" as one message over two records.
  Feed({6, 0x34, 0, 0, 2, 0x80, 'a', 'b', 2, 0x00, 'c', 'd', 1, 0x80, 'e', 0, 0x80});
  manager.PollEvents();
  ASSERT_EQ(events.Messages.size(), 3u);
  EXPECT_EQ(events.Messages[0].Data, (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_EQ(events.Messages[1].Data, (std::vector<uint8_t>{'c', 'd', 'e'}));
  // The last two bytes, 0 and 0x80, form a record of length zero with the end bit set. An empty
  // message is still a message and must be delivered.
  EXPECT_TRUE(events.Messages[2].Data.empty());
}

TEST_F(RUdpHostile, ForgedAcknowledgementsDoNotReleaseUnsentData) {
  std::shared_ptr<NetPeer> peer = Admit(0x1234);
  ASSERT_NE(peer, nullptr);
  const uint8_t b[3] = {1, 2, 3};
  peer->Send(b, 3, DeliveryMethod::ReliableOrdered);
  EXPECT_EQ(peer->GetPacketsCountInReliableQueue(), 1);  // being packed
  manager.Update();
  // An ack far ahead of what was sent is ignored.
  Feed({8, 0x34, 0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF});
  // Bytes 2 and 3 hold the acknowledged position, lowest first: 0x1000 is 4096, while just
  // sequence 0 has been sent. The next datagram carries 1, meaning everything before 1, and that
  // releases the message.
  EXPECT_EQ(peer->GetPacketsCountInReliableQueue(), 1);
  Feed({8, 0x34, 0x01, 0x00, 0, 0, 0, 0});
  EXPECT_EQ(peer->GetPacketsCountInReliableQueue(), 0);
}

TEST_F(RUdpHostile, RequestsBeyondThePeerLimitAreDropped) {
  manager.MaxPeers = 3;
  events.OnRequest = [](ConnectionRequest&) { /* left waiting */ };
  // Nothing is polled between these requests and none is answered, so the limit must count waiting
  // requests as well as connected peers.
  for (int port = 1; port <= 5; ++port) {
    const std::vector<uint8_t> p = Request(static_cast<uint64_t>(port));
    manager.ReceiveDatagram(Loopback(port), p.data(), p.size());
  }
  // Only the first three got as far as the owner.
  manager.PollEvents();
  EXPECT_EQ(events.Requests.size(), 3u);
}

TEST(RUdpCodec, WriterAndReaderAgreeAndReaderNeverOverruns) {
  NetDataWriter w;
  // The casts choose the overload and with it the field width; the reads below must use the same
  // types in the same order.
  w.Put(static_cast<uint8_t>(1));
  w.Put(static_cast<int32_t>(-5));
  w.Put(std::string_view("abc"));
  NetDataReader r(w.Data(), w.Length());
  uint8_t b = 0;
  int32_t i = 0;
  std::string s;
  ASSERT_TRUE(r.TryGetByte(b));
  ASSERT_TRUE(r.TryGetInt(i));
  ASSERT_TRUE(r.TryGetString(s));
  EXPECT_EQ(b, 1);
  EXPECT_EQ(i, -5);
  EXPECT_EQ(s, "abc");
  EXPECT_FALSE(r.TryGetByte(b));
  // A string whose length runs past the end is not read.
  const uint8_t bad[] = {10, 0, 'a', 'b'};
  NetDataReader r2(bad, sizeof(bad));
  EXPECT_FALSE(r2.TryGetString(s));
  // The prefix 10, 0 claims ten characters where two remain. The failed read must leave the
  // position alone, so all four bytes, prefix included, are still available.
  EXPECT_EQ(r2.AvailableBytes(), 4u);
}

}  // namespace

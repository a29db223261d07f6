// The reliable server over real UDP sockets, read by its own tick (no
// receiving thread): what its handlers send each other from inside the
// tick, and the echoes of several clients at once, arrive whole, once and
// in order.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "net/sockets/udp/UdpTransports.h"
#include "net/tests/SocketTestSupport.h"
#include "net/transport/TransportFactory.h"
#include "net/transport/reliable/ReliableTransports.h"

namespace {

using namespace SocketTesting;
using Transport::Transports::Reliable::AckRawReliableServerNew;

int32_t FreeUdpPort() {
  Platform::Net::UdpSocket probe;
  probe.Bind(Platform::Net::SocketAddress(Loopback(), 0));
  return probe.LocalPort();
}

std::unique_ptr<AckRawReliableServerNew> UdpServer(Transport::TransportFactory& servers, const std::string& address) {
  EXPECT_TRUE(servers.Register(std::make_unique<Transport::Transports::Reliable::AckRawReliableServerProducerNew>()));
  EXPECT_TRUE(servers.Register(std::make_unique<Transport::Transports::Udp::NoAckUnreliableRawUdpServerProducer>()));
  return servers.ConstructAs<AckRawReliableServerNew>(address, nullptr);
}

// Sessions that pass every buffer on to every other session, each with the
// sender's index in front: a relay in small.
class Relaying : public IRawServerAcknowledger<IAckRawServerHandler> {
 public:
  class Member final : public IAckRawServerHandler {
   public:
    Member(Relaying& owner, int32_t index) : mOwner(owner), mIndex(index) {}
    AckBytes GetAckResponse() override { return BytesOf("relay"); }
    void OnConnected(IAckRawClientEndpoint* endPoint) override {
      std::lock_guard<std::mutex> lock(mOwner.mLock);
      mEndPoint = endPoint;
    }
    void OnReceived(IMemoryBufferHolder* receivedBuffer) override {
      const std::vector<int32_t> ints = TakeInts(receivedBuffer);
      std::lock_guard<std::mutex> lock(mOwner.mLock);
      for (const auto& other : mOwner.mMembers) {
        if (other.get() == this || other->mEndPoint == nullptr) continue;
        auto* copy = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
        copy->ShowBufferUnsafe()->PushInt32(mIndex, false);
        for (int32_t v : ints) copy->ShowBufferUnsafe()->PushInt32(v, false);
        other->mEndPoint->Send(copy);
      }
    }
    void OnDisconnected(const StopReasonPtr&) override {
      std::lock_guard<std::mutex> lock(mOwner.mLock);
      mEndPoint = nullptr;
    }

   private:
    friend class Relaying;
    Relaying& mOwner;
    int32_t mIndex;
    IAckRawClientEndpoint* mEndPoint = nullptr;
  };

  std::shared_ptr<IAckRawServerHandler> TryAck(const ByteArraySegment& ackData, ILogger*) override {
    std::lock_guard<std::mutex> lock(mLock);
    const std::string text = SegmentText(ackData);
    auto member = std::make_shared<Member>(*this, text.empty() ? -1 : text.back() - '0');
    mMembers.push_back(member);
    return member;
  }
  size_t Connected() {
    std::lock_guard<std::mutex> lock(mLock);
    size_t n = 0;
    for (const auto& m : mMembers) n += m->mEndPoint != nullptr ? 1 : 0;
    return n;
  }

 private:
  std::mutex mLock;
  std::vector<std::shared_ptr<Member>> mMembers;
};

TEST(ReliableUdpTick, WhatSessionsSendEachOtherFromInsideTheTickArrivesOnceInOrder) {
  const std::string address = "reliable|5:udp|127.0.0.1:" + std::to_string(FreeUdpPort());
  Relaying relay;
  Transport::TransportFactory servers;
  auto server = UdpServer(servers, address);
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(server->Init(&relay));
  ASSERT_TRUE(server->Start(nullptr, &Shared::Log::StaticLogger()));

  constexpr int32_t PEERS = 3;
  constexpr int32_t FRAMES = 100;
  std::vector<std::unique_ptr<ClientHandler>> handlers;
  std::vector<decltype(Transport::ClientTransportFactory::Instance().ConstructAckRawClient("", nullptr))> clients;
  for (int32_t p = 0; p < PEERS; ++p) {
    handlers.push_back(std::make_unique<ClientHandler>(BytesOf("peer" + std::to_string(p))));
    clients.push_back(Transport::ClientTransportFactory::Instance().ConstructAckRawClient(address, nullptr));
    ASSERT_NE(clients.back(), nullptr);
    ASSERT_TRUE(clients.back()->Init(handlers.back().get()));
    ASSERT_TRUE(clients.back()->Start(nullptr, &Shared::Log::StaticLogger()));
    ASSERT_TRUE(handlers.back()->WaitConnected());
  }
  ASSERT_TRUE(WaitUntil([&] { return relay.Connected() == size_t(PEERS); }));

  // Every peer sends its frames in turns, so that each wake-up of the
  // server holds frames of several peers for several receivers.
  for (int32_t f = 0; f < FRAMES; ++f) {
    for (int32_t p = 0; p < PEERS; ++p) {
      ASSERT_EQ(handlers[size_t(p)]->EndPoint()->Send(IntsBuffer({f, -f})), SendResult::Ok);
    }
  }
  for (int32_t p = 0; p < PEERS; ++p) {
    ClientHandler& h = *handlers[size_t(p)];
    ASSERT_TRUE(h.WaitFor([&] { return h.Received().size() >= size_t((PEERS - 1) * FRAMES); }))
        << "peer " << p << " got " << h.Received().size();
  }
  for (int32_t p = 0; p < PEERS; ++p) {
    // Per sender, its frames in the order sent, none lost or repeated.
    std::vector<std::vector<std::vector<int32_t>>> bySender(PEERS);
    for (const auto& got : handlers[size_t(p)]->Received()) {
      ASSERT_EQ(got.size(), 3u);
      ASSERT_TRUE(got[0] >= 0 && got[0] < PEERS && got[0] != p) << got[0];
      bySender[size_t(got[0])].push_back({got[1], got[2]});
    }
    for (int32_t q = 0; q < PEERS; ++q) {
      if (q == p) continue;
      ASSERT_EQ(bySender[size_t(q)].size(), size_t(FRAMES)) << p << " from " << q;
      for (int32_t f = 0; f < FRAMES; ++f) EXPECT_EQ(bySender[size_t(q)][size_t(f)], (std::vector<int32_t>{f, -f}));
    }
  }
  for (auto& client : clients) client->Stop(nullptr);
  server->Stop(nullptr);
}

TEST(ReliableUdpTick, EchoesOfSeveralClientsAtOnceComeBackWhole) {
  const std::string address = "reliable|5:udp|127.0.0.1:" + std::to_string(FreeUdpPort());
  Acceptor acceptor;
  acceptor.mEcho = true;
  Transport::TransportFactory servers;
  auto server = UdpServer(servers, address);
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(server->Init(&acceptor));
  ASSERT_TRUE(server->Start(nullptr, &Shared::Log::StaticLogger()));
  struct Case {
    int32_t clients;
    int32_t messages;
    // Values per buffer: a long one spans several chunks of a datagram.
    int32_t values;
  };
  for (const Case& c : {Case{1, 200, 2}, Case{4, 50, 2}, Case{2, 10, 400}}) {
    SCOPED_TRACE(std::to_string(c.clients) + " clients of " + std::to_string(c.values) + " values");
    std::vector<std::unique_ptr<ClientHandler>> handlers;
    std::vector<decltype(Transport::ClientTransportFactory::Instance().ConstructAckRawClient("", nullptr))> clients;
    for (int32_t i = 0; i < c.clients; ++i) {
      handlers.push_back(std::make_unique<ClientHandler>(BytesOf("echo" + std::to_string(i))));
      clients.push_back(Transport::ClientTransportFactory::Instance().ConstructAckRawClient(address, nullptr));
      ASSERT_TRUE(clients.back()->Init(handlers.back().get()));
      ASSERT_TRUE(clients.back()->Start(nullptr, &Shared::Log::StaticLogger()));
      ASSERT_TRUE(handlers.back()->WaitConnected());
    }
    for (int32_t m = 0; m < c.messages; ++m) {
      for (int32_t i = 0; i < c.clients; ++i) {
        auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
        for (int32_t v = 0; v < c.values; ++v) buffer->ShowBufferUnsafe()->PushInt32(i * 100000 + m * 1000 + v, false);
        ASSERT_EQ(handlers[size_t(i)]->EndPoint()->Send(buffer), SendResult::Ok);
      }
    }
    for (int32_t i = 0; i < c.clients; ++i) {
      ClientHandler& h = *handlers[size_t(i)];
      ASSERT_TRUE(h.WaitFor([&] { return h.Received().size() >= size_t(c.messages); }));
      const auto got = h.Received();
      ASSERT_EQ(got.size(), size_t(c.messages));
      for (int32_t m = 0; m < c.messages; ++m) {
        ASSERT_EQ(got[size_t(m)].size(), size_t(c.values));
        EXPECT_EQ(got[size_t(m)].front(), i * 100000 + m * 1000);
        EXPECT_EQ(got[size_t(m)].back(), i * 100000 + m * 1000 + c.values - 1);
      }
    }
    for (auto& client : clients) client->Stop(nullptr);
  }
  server->Stop(nullptr);
}

}  // namespace

// The ping protocol over "udp_rr" on loopback: numbering, padding, lost
// pings, duplicate answers and the server's answers.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "net/protocol/PingProtocol.h"
#include "net/sockets/udp/UdpTransports.h"
#include "testing/LogCapture.h"
#include "testing/net/protocol/ProtocolTestServer.h"

namespace {

using namespace NewProtocol::Ping;
using ProtocolTesting::Signal;
using Transport::Transports::Udp::NoAckRRUdpClient;
using Transport::Transports::Udp::NoAckRRUdpServer;

Platform::Net::IpAddress Loopback() { return Platform::Net::IpAddress::IPv4(127, 0, 0, 1); }
int32_t PortOf(const NoAckRRUdpServer& server) {
  const auto local = server.LocalAddress();
  return local ? local->Port() : -1;
}

// What the client reported, in order.
struct Reports {
  std::mutex Lock;
  std::vector<PingClient::PingInfo> Pings;
  std::vector<int32_t> Sizes;
  Signal Changes;
  void Attach(PingClient& client) {
    client.OnPing.Add([this](const PingClient::PingInfo& info) {
      std::lock_guard<std::mutex> guard(Lock);
      Pings.push_back(info);
      Changes.Notify();
    });
    client.OnMessageReceived.Add([this](int32_t size) {
      std::lock_guard<std::mutex> guard(Lock);
      Sizes.push_back(size);
      Changes.Notify();
    });
  }
  template <class F>
  bool WaitFor(F&& done) {
    return Changes.WaitFor([&] {
      std::lock_guard<std::mutex> guard(Lock);
      return done();
    });
  }
};

TEST(PingProtocol, PingsAreAnsweredPaddedToTheirSize) {
  // A server's handler, and what it reports to, outlive the transport: the
  // transport joins its worker only when it is destroyed.
  std::mutex lock;
  std::vector<int64_t> clientTimes;
  std::unique_ptr<PingServer> serverOwner;
  NoAckRRUdpServer serverTransport(Loopback(), 0);
  serverOwner = std::make_unique<PingServer>(&serverTransport);
  PingServer& server = *serverOwner;
  server.OnMessageReceived.Add([&](const Transport::Abstractions::EndPointPtr&, Shared::DateTime sent) {
    std::lock_guard<std::mutex> guard(lock);
    clientTimes.push_back(sent.Ticks());
  });
  ASSERT_TRUE(server.Start(&Shared::Log::StaticLogger()));
  EXPECT_TRUE(server.IsStarted());

  Reports reports;  // outlives the client, whose driver reports to it until joined
  NoAckRRUdpClient clientTransport(Loopback(), PortOf(serverTransport));
  PingClient client(&clientTransport, Shared::DeltaTime(20), Shared::DeltaTime(5000));
  reports.Attach(client);
  const Shared::DateTime before = Shared::HighResDateTime::UtcNow();
  ASSERT_TRUE(client.Start(&Shared::Log::StaticLogger()));
  ASSERT_TRUE(reports.WaitFor([&] { return reports.Pings.size() >= 3; }));
  {
    std::lock_guard<std::mutex> guard(reports.Lock);
    for (const auto& p : reports.Pings) {
      EXPECT_FALSE(p.IsLost);
      EXPECT_GE(p.Dt.Ticks(), 0);
      EXPECT_GE(p.RemoteTime.Ticks(), before.Ticks() - Shared::SystemTimeSpan::TicksPerSecond);
    }
    // With the default size of 32 every ping carries a filler element: the
    // two elements stay below 32, the filler makes up the rest and its own
    // header comes on top.
    for (int32_t size : reports.Sizes) {
      EXPECT_GE(size, 32);
      EXPECT_LE(size, 32 + 4);
    }
  }
  // Without filler a ping is its two elements alone.
  client.SetMessageSize(0);
  const size_t seen = reports.Sizes.size();
  ASSERT_TRUE(reports.WaitFor([&] { return reports.Sizes.size() >= seen + 3; }));
  {
    std::lock_guard<std::mutex> guard(reports.Lock);
    // The number (at most 5 bytes) and the time (9 bytes) alone.
    EXPECT_LE(reports.Sizes.back(), 14);
  }
  client.Stop();
  server.Stop();
  EXPECT_FALSE(server.IsStarted());
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_GE(clientTimes.size(), 3u);
}

// Answers as the ping server does, but drops ping 0 (answering it only
// after it counts as lost) and answers ping 1 twice; records the numbers.
class FlakyResponder final : public Transport::Abstractions::INoAckUnreliableRRServerHandler {
 public:
  void Serve(NoAckRRUdpServer* server) { mServer = server; }
  void OnRequest(const Transport::Abstractions::EndPointPtr& client, const Transport::Message& message) override {
    Transport::Message owned = message;
    Shared::Buffer::IMemoryBufferHolder* holder = nullptr;
    Shared::Buffer::MemoryBufferPoolExt::AllocateAndDeserialize(Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance(),
                                                                owned.Data, holder);
    owned.Release();
    ASSERT_NE(holder, nullptr);
    int32_t id = -1;
    Shared::Buffer::BufferElement first = Shared::Buffer::MemoryBuffer::TryCast(holder->ShowBufferUnsafe())->At(0);
    first.AsInt32(id);
    {
      std::lock_guard<std::mutex> guard(mLock);
      mNumbers.push_back(id);
      if (id == 0) {
        mHeldClient = client;
        mHeld = Transport::Message{owned.Id, holder};
        return;
      }
    }
    if (id == 1) mServer->Send(client, Transport::Message{owned.Id, holder->Acquire()});
    if (id == 4) {
      std::lock_guard<std::mutex> guard(mLock);
      // Long after ping 0 was declared lost.
      if (mHeld.Data != nullptr) mServer->Send(mHeldClient, std::exchange(mHeld, Transport::Message{}));
    }
    mServer->Send(client, Transport::Message{owned.Id, holder});
  }
  ~FlakyResponder() override { mHeld.Release(); }
  std::vector<int32_t> Numbers() {
    std::lock_guard<std::mutex> guard(mLock);
    return mNumbers;
  }

 private:
  NoAckRRUdpServer* mServer = nullptr;
  std::mutex mLock;
  std::vector<int32_t> mNumbers;
  Transport::Abstractions::EndPointPtr mHeldClient;
  Transport::Message mHeld;
};

TEST(PingProtocol, ALostPingIsReportedOnceAndADuplicateAnswerOnce) {
  // The handler outlives the transport (see above).
  FlakyResponder responder;
  NoAckRRUdpServer serverTransport(Loopback(), 0);
  responder.Serve(&serverTransport);
  ASSERT_TRUE(serverTransport.Init(&responder));
  ASSERT_TRUE(serverTransport.Start(nullptr, &Shared::Log::StaticLogger()));
  Reports reports;  // outlives the client, whose driver reports to it until joined
  NoAckRRUdpClient clientTransport(Loopback(), PortOf(serverTransport));
  // Ping 4 goes out well after ping 0's time-out (4 periods of 120 ms > 300 ms).
  PingClient client(&clientTransport, Shared::DeltaTime(120), Shared::DeltaTime(300));
  reports.Attach(client);
  ASSERT_TRUE(client.Start(&Shared::Log::StaticLogger()));
  ASSERT_TRUE(reports.WaitFor([&] { return reports.Pings.size() >= 6; }));
  client.Stop();
  serverTransport.Stop(nullptr);
  // Numbers from 0, one per ping.
  const std::vector<int32_t> numbers = responder.Numbers();
  for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], int32_t(i));
  std::lock_guard<std::mutex> guard(reports.Lock);
  int32_t lost = 0;
  for (const auto& p : reports.Pings) lost += p.IsLost ? 1 : 0;
  EXPECT_EQ(lost, 1);
  // Reports: one per ping sent and answered or lost, never two for one.
  EXPECT_LE(reports.Pings.size(), numbers.size());
  EXPECT_EQ(reports.Pings.front().IsLost, false);  // ping 1 is answered before 0 counts as lost
  EXPECT_EQ(reports.Pings.front().RemoteTime.Ticks() != 0, true);
}

TEST(PingProtocol, AnAnswerOfTheWrongShapeStopsTheClient) {
  struct Garbage final : Transport::Abstractions::INoAckUnreliableRRServerHandler {
    NoAckRRUdpServer* Server = nullptr;
    void OnRequest(const Transport::Abstractions::EndPointPtr& client, const Transport::Message& message) override {
      Transport::Message owned = message;
      const Transport::MessageId id = owned.Id;
      owned.Release();
      auto* reply = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
      reply->PushDouble(1.5, false);
      Server->Send(client, Transport::Message{id, reply});
    }
  } garbage;
  // After its handler (see above).
  NoAckRRUdpServer serverTransport(Loopback(), 0);
  garbage.Server = &serverTransport;
  ASSERT_TRUE(serverTransport.Init(&garbage));
  ASSERT_TRUE(serverTransport.Start(nullptr, &Shared::Log::StaticLogger()));
  Testing::LogCapture log;
  Reports reports;  // outlives the client, whose driver reports to it until joined
  NoAckRRUdpClient clientTransport(Loopback(), PortOf(serverTransport));
  PingClient client(&clientTransport, Shared::DeltaTime(20), Shared::DeltaTime(5000));
  reports.Attach(client);
  ASSERT_TRUE(client.Start(&Shared::Log::StaticLogger()));
  Signal waits;
  EXPECT_TRUE(waits.WaitFor([&] {
    for (const std::string& t : log.Texts()) {
      if (t.find("Ping protocol fail") != std::string::npos) return !clientTransport.IsStarted();
    }
    return false;
  }, std::chrono::milliseconds(10000), std::chrono::milliseconds(10)));
  serverTransport.Stop(nullptr);
}

}  // namespace

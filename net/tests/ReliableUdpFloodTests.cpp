// The reliable server over real UDP sockets while one address floods it
// with the first chunks of requests that never complete (message id 1,
// client id 0) and with datagrams of empty chunks: an established client's
// buffers still come back in order, and a stop in the middle of the flood
// ends the server cleanly.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/sockets/udp/ChunkCodec.h"
#include "net/sockets/udp/UdpTransports.h"
#include "net/tests/DeliveryTestSupport.h"
#include "net/tests/SocketTestSupport.h"
#include "net/transport/TransportFactory.h"
#include "net/transport/reliable/ReliableTransports.h"

namespace {

using namespace SocketTesting;
using Transport::Transports::Reliable::AckRawReliableServerNew;
using Transport::Transports::Udp::MemoryChunkEncoder;

int32_t FreeUdpPort() {
  Platform::Net::UdpSocket probe;
  probe.Bind(Platform::Net::SocketAddress(Loopback(), 0));
  return probe.LocalPort();
}

// A datagram of chunks as a client with id 0 would send it.
std::vector<uint8_t> Datagram(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& chunks) {
  MemoryChunkEncoder encoder(1400, 4);
  EXPECT_TRUE(encoder.TrySetOffsetData(0));
  for (const auto& [id, payload] : chunks) {
    Shared::IMultiRefByteArray* bytes = DeliveryTests::CountedCopy(payload);
    EXPECT_TRUE(encoder.TryPush(MessageId{id}, bytes));
    bytes->Release();
  }
  const Shared::ByteArraySegment shown = encoder.ShowData();
  const auto* begin = shown.Array()->data() + shown.Offset();
  return std::vector<uint8_t>(begin, begin + shown.Count());
}

// From one socket, `perSecond` datagrams a second until stopped: first
// chunks, and every fiftieth a datagram of 200 empty chunks.
class Flood {
 public:
  Flood(int32_t port, int32_t perSecond) {
    DeliveryTests::Codec codec;
    const std::vector<uint8_t> part = DeliveryTests::BufferBytes([](Shared::Buffer::MemoryBuffer& b) {
      b.PushBoolean(false, false);
      b.PushArrayCopy(reinterpret_cast<const uint8_t*>("AckRawReliable"), 14, false);
    });
    Transport::Message first = codec.Multi(1, 1, 0, 2, part);
    mKinds.push_back(Datagram({{1, DeliveryTests::BytesOf(first.Data)}}));
    first.Release();
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> empties(200, {7, {}});
    mKinds.push_back(Datagram(empties));
    mFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    mThread = std::thread([this, to, perSecond] {
      constexpr int32_t BURST = 50;
      const auto slot = std::chrono::nanoseconds(int64_t(1000000000) * BURST / perSecond);
      auto next = Clock::now();
      while (!mDone.load(std::memory_order_relaxed)) {
        for (int32_t i = 0; i < BURST; ++i) {
          const std::vector<uint8_t>& bytes = mKinds[i == BURST - 1 ? 1 : 0];
          if (::sendto(mFd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0) {
            mSent.fetch_add(1, std::memory_order_relaxed);
          }
        }
        next += slot;
        while (Clock::now() < next && !mDone.load(std::memory_order_relaxed)) std::this_thread::yield();
      }
    });
  }
  ~Flood() { Stop(); }
  void Stop() {
    mDone.store(true);
    if (mThread.joinable()) mThread.join();
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
  }
  int64_t Sent() const { return mSent.load(std::memory_order_relaxed); }

 private:
  std::vector<std::vector<uint8_t>> mKinds;
  int mFd = -1;
  std::atomic<bool> mDone{false};
  std::atomic<int64_t> mSent{0};
  std::thread mThread;
};

TEST(ReliableUdpFlood, AnEstablishedClientIsServedAndAStopDuringTheFloodIsSafe) {
  const int32_t port = FreeUdpPort();
  const std::string address = "reliable|5:udp|127.0.0.1:" + std::to_string(port);
  Transport::TransportFactory servers;
  ASSERT_TRUE(servers.Register(std::make_unique<Transport::Transports::Reliable::AckRawReliableServerProducerNew>()));
  ASSERT_TRUE(servers.Register(std::make_unique<Transport::Transports::Udp::NoAckUnreliableRawUdpServerProducer>()));
  Acceptor acceptor;
  acceptor.mEcho = true;
  auto server = servers.ConstructAs<AckRawReliableServerNew>(address, nullptr);
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(server->Init(&acceptor));
  ASSERT_TRUE(server->Start(nullptr, &Shared::Log::StaticLogger()));

  ClientHandler handler(BytesOf("good-client"));
  auto client = Transport::ClientTransportFactory::Instance().ConstructAckRawClient(address, nullptr);
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->Init(&handler));
  ASSERT_TRUE(client->Start(nullptr, &Shared::Log::StaticLogger()));
  ASSERT_TRUE(handler.WaitConnected());

  // A rate the server's socket takes in this build: past it the kernel
  // drops datagrams of every sender alike, which no server can mend.
#if defined(__SANITIZE_THREAD__)
  constexpr int32_t MESSAGES_PER_SECOND = 4000;
#else
  constexpr int32_t MESSAGES_PER_SECOND = 20000;
#endif
  Flood flood(port, MESSAGES_PER_SECOND);
  ASSERT_TRUE(WaitUntil([&] { return flood.Sent() >= MESSAGES_PER_SECOND / 4; }));
  constexpr int32_t MESSAGE_COUNT = 200;
  for (int32_t i = 0; i < MESSAGE_COUNT; ++i) ASSERT_EQ(handler.EndPoint()->Send(IntsBuffer({i, -i})), SendResult::Ok) << i;
  ASSERT_TRUE(handler.WaitFor([&] { return handler.Received().size() >= size_t(MESSAGE_COUNT); }, std::chrono::seconds(20)))
      << handler.Received().size() << " of " << MESSAGE_COUNT << " after " << flood.Sent() << " flood datagrams";
  const auto received = handler.Received();
  for (int32_t i = 0; i < MESSAGE_COUNT; ++i) EXPECT_EQ(received[static_cast<size_t>(i)], (std::vector<int32_t>{i, -i}));
  EXPECT_EQ(acceptor.AckData(), std::vector<std::string>{"good-client"}) << "no flood datagram reached the acknowledger";
  EXPECT_EQ(server->CCU(), 1);
  EXPECT_EQ(handler.Events(), std::vector<std::string>{"connected"});

  // The stop while the flood goes on: nothing is admitted once it began.
  server->Stop(nullptr);
  server.reset();
  flood.Stop();
  client->Stop(nullptr);
}

}  // namespace

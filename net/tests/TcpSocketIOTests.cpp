// The TCP receiver and sender on a real loopback connection: whole frames
// under partial writes, send failures reported to the owner, and what the
// receiver does with a peer's close and with bad length fields.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "net/sockets/tcp/PacketCompositor.h"
#include "net/sockets/tcp/TcpSocketIO.h"
#include "net/tests/SocketTestSupport.h"
#include "platform/net/AsyncTcp.h"
#include "platform/net/Sockets.h"

namespace {

using namespace SocketTesting;
using namespace Transport::Transports::Tcp;
using Platform::Net::AsyncTcpSocket;

// An asynchronous socket connected to a blocking peer.
struct Connection {
  Connection() : listener("127.0.0.1", 0) {
    listener.Start(4);
    socket = AsyncTcpSocket::Create(Platform::Net::IoService::Shared(), Platform::Net::AddressFamily::InterNetwork);
    std::promise<Platform::Net::SocketResult> connected;
    socket->AsyncConnect(Platform::Net::SocketAddress(Loopback(), listener.LocalPort()),
                         [&](const Platform::Net::SocketResult& r) { connected.set_value(r); });
    peer = listener.AcceptTcpClient(5000);
    ok = connected.get_future().get().Ok() && peer != nullptr;
  }
  ~Connection() {
    if (socket) socket->Close();
  }
  Platform::Net::TcpListener listener;
  std::shared_ptr<AsyncTcpSocket> socket;
  std::unique_ptr<Platform::Net::TcpStream> peer;
  bool ok = false;
};

IMemoryBufferHolder* CountedInts(int32_t tag, int32_t count) {
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  for (int32_t i = 0; i < count; ++i) buffer->PushInt32(tag, false);
  return buffer;
}

class Failures : public Waitable {
 public:
  OnFailedCallback Callback() {
    return [this](const std::exception& e) { Change([&] { texts.emplace_back(e.what()); }); };
  }
  std::function<void()> StoppedCallback() {
    return [this] { Change([&] { ++stopped; }); };
  }
  std::vector<std::string> Texts() {
    return Locked([&] { return texts; });
  }
  int32_t Stopped() {
    return Locked([&] { return stopped; });
  }

 private:
  std::vector<std::string> texts;
  int32_t stopped = 0;
};

TEST(TcpSocketIO, LargeFramesGoOutWholeAndInOrderPastAFullSocketBuffer) {
  Connection c;
  ASSERT_TRUE(c.ok);
  Failures failures;
  auto sender = std::make_shared<TcpSender>(c.socket, failures.Callback());
  // Several megabytes: far more than the socket buffers take while the peer
  // does not read, so writes are cut short and continue later.
  constexpr int32_t FRAMES = 120;
  constexpr int32_t INTS = 10000;
  for (int32_t i = 0; i < FRAMES; ++i) ASSERT_EQ(sender->Send(Packet(PacketType::Regular, CountedInts(i, INTS))), SendResult::Ok);
  std::atomic<bool> stopped{false};
  sender->Stop([&] { stopped = true; });
  EXPECT_EQ(sender->Send(Packet(PacketType::Regular, CountedInts(0, 1))), SendResult::Error);

  PacketCompositor compositor(TcpInfo::ReceiveMaxMessageSize);
  std::vector<PacketType> types;
  std::vector<int32_t> tags;
  bool intact = true;
  std::vector<uint8_t> buffer(65536);
  const auto deadline = Clock::now() + WAIT;
  while ((types.empty() || types.back() != PacketType::Disconnect) && Clock::now() < deadline) {
    std::optional<size_t> n = c.peer->Receive(buffer.data(), buffer.size(), 1000);
    if (!n || *n == 0) break;
    compositor.DecodePackets(buffer, 0, static_cast<int32_t>(*n), [&](Packet p) {
      types.push_back(p.Type);
      if (p.Type == PacketType::Regular) {
        const std::vector<int32_t> ints = TakeInts(p.Buffer);
        p.Buffer = nullptr;
        intact = intact && ints.size() == static_cast<size_t>(INTS) &&
                 std::all_of(ints.begin(), ints.end(), [&](int32_t v) { return v == ints[0]; });
        tags.push_back(ints.empty() ? -1 : ints[0]);
      }
      p.Release();
    });
  }
  compositor.Destroy();
  ASSERT_EQ(types.size(), static_cast<size_t>(FRAMES + 1));
  EXPECT_EQ(types.back(), PacketType::Disconnect);
  EXPECT_TRUE(intact);
  for (int32_t i = 0; i < FRAMES; ++i) EXPECT_EQ(tags[static_cast<size_t>(i)], i);
  EXPECT_TRUE(failures.Texts().empty());
  // The stop callback ran once the Disconnect frame had gone.
  EXPECT_TRUE(failures.WaitFor([&] { return stopped.load(); }));
}

using Frames = std::vector<std::pair<PacketType, int32_t>>;

// The next `count` frames the peer reads: the type and the first Int32 (-1
// for none) of each.
Frames ReadFrames(Platform::Net::TcpStream& peer, PacketCompositor& compositor, size_t count) {
  Frames frames;
  std::vector<uint8_t> buffer(65536);
  const auto deadline = Clock::now() + WAIT;
  while (frames.size() < count && Clock::now() < deadline) {
    std::optional<size_t> n = peer.Receive(buffer.data(), buffer.size(), 1000);
    if (!n || *n == 0) break;
    compositor.DecodePackets(buffer, 0, static_cast<int32_t>(*n), [&](Packet p) {
      const std::vector<int32_t> ints = TakeInts(p.Buffer);
      p.Buffer = nullptr;
      frames.emplace_back(p.Type, ints.empty() ? -1 : ints[0]);
    });
  }
  return frames;
}

TEST(TcpSocketIO, HeldFramesWaitAndLeaveInOrder) {
  Connection c;
  ASSERT_TRUE(c.ok);
  Failures failures;
  auto sender = std::make_shared<TcpSender>(c.socket, failures.Callback());
  // No wait runs out while the test looks, however slowly it runs.
  sender->SetHeldWait(int64_t(600) * 1000 * 1000);
  PacketCompositor compositor(TcpInfo::ReceiveMaxMessageSize);
  constexpr PacketType R = PacketType::Regular;

  // Holds nest: the frames wait in the queue until the last one ends.
  sender->Hold();
  sender->Hold();
  int64_t queued = 0;
  for (int32_t tag = 1; tag <= 3; ++tag) {
    IMemoryBufferHolder* buffer = CountedInts(tag, 2);
    queued += buffer->ShowBufferUnsafe()->Size();
    ASSERT_EQ(sender->Send(Packet(R, buffer)), SendResult::Ok);
  }
  EXPECT_EQ(sender->QueuedBytes(), queued);
  sender->ReleaseHold();
  EXPECT_EQ(sender->QueuedBytes(), queued);
  sender->ReleaseHold();
  EXPECT_EQ(sender->QueuedBytes(), 0);
  EXPECT_EQ(ReadFrames(*c.peer, compositor, 3), (Frames{{R, 1}, {R, 2}, {R, 3}}));

  // A held frame waits only so long: the frame sent once the oldest held one
  // has waited the limit (here none) goes with it.
  sender->Hold();
  sender->SetHeldWait(0);
  ASSERT_EQ(sender->Send(Packet(R, CountedInts(100, 2))), SendResult::Ok);
  EXPECT_GT(sender->QueuedBytes(), 0);
  ASSERT_EQ(sender->Send(Packet(R, CountedInts(101, 2))), SendResult::Ok);
  EXPECT_EQ(sender->QueuedBytes(), 0);
  EXPECT_EQ(ReadFrames(*c.peer, compositor, 2), (Frames{{R, 100}, {R, 101}}));
  sender->SetHeldWait(int64_t(600) * 1000 * 1000);

  // Nor does a hold gather more than a write's worth: the frame that would
  // take the queue to the bound goes with the ones before it.
  Frames expected;
  int32_t tag = 10;
  bool wrote = false;
  while (!wrote && tag < 100) {
    ASSERT_EQ(sender->Send(Packet(R, CountedInts(tag, 250))), SendResult::Ok);
    expected.emplace_back(R, tag++);
    EXPECT_LT(sender->QueuedBytes(), TcpSender::HeldBatchBytes);
    wrote = sender->QueuedBytes() == 0;
  }
  ASSERT_TRUE(wrote);
  EXPECT_GT(expected.size(), 2u);
  EXPECT_EQ(ReadFrames(*c.peer, compositor, expected.size()), expected);

  // A stop does not wait for the hold: its Disconnect goes behind the held
  // frames, and the stop is done once it has gone.
  ASSERT_EQ(sender->Send(Packet(R, CountedInts(200, 2))), SendResult::Ok);
  ASSERT_EQ(sender->Send(Packet(R, CountedInts(201, 2))), SendResult::Ok);
  EXPECT_GT(sender->QueuedBytes(), 0);
  std::atomic<bool> stopped{false};
  sender->Stop([&] { stopped = true; });
  EXPECT_EQ(ReadFrames(*c.peer, compositor, 3), (Frames{{R, 200}, {R, 201}, {PacketType::Disconnect, -1}}));
  EXPECT_TRUE(failures.WaitFor([&] { return stopped.load(); }));
  sender->ReleaseHold();
  EXPECT_EQ(sender->QueuedBytes(), 0);
  EXPECT_TRUE(failures.Texts().empty());
  compositor.Destroy();
}

TEST(TcpSocketIO, AFailedSendIsReportedOnceAndStopsTheSender) {
  Connection c;
  ASSERT_TRUE(c.ok);
  Failures failures;
  auto sender = std::make_shared<TcpSender>(c.socket, failures.Callback());
  c.socket->Shutdown(AsyncTcpSocket::ShutdownHow::Send);
  EXPECT_EQ(sender->Send(Packet(PacketType::Regular, CountedInts(1, 3))), SendResult::Error);
  EXPECT_TRUE(sender->IsStopped());
  EXPECT_EQ(sender->Send(Packet(PacketType::Regular, CountedInts(2, 3))), SendResult::Error);
  ASSERT_EQ(failures.Texts().size(), 1u);
  // A stop after the failure runs its callback at once.
  bool stopped = false;
  sender->Stop([&] { stopped = true; });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(failures.Texts().size(), 1u);
  // Oversized packets are refused before anything else is looked at.
  EXPECT_EQ(sender->Send(Packet(PacketType::Regular, BytesBuffer(65515))), SendResult::MessageToBig);
}

TEST(TcpSocketIO, ReceiverEndsOnClosesAndBadLengths) {
  struct Case {
    std::string Name;
    std::vector<uint8_t> Bytes;
    size_t Packets;
    std::string Failure;  // the start of the failure text, empty for none
  };
  const std::vector<Case> cases = {
      {"frame then close", {1, 0, 0, 0, 4}, 1, ""},
      {"zero length", {1, 0, 0, 0, 4, 0, 0, 0, 0}, 1, "Invalid message size = 0"},
      {"over the limit", {0x01, 0x00, 0x10, 0x00, 3}, 0, "Invalid message size = 1048577"},
      {"largest length", {0xFF, 0xFF, 0xFF, 0xFF}, 0, "Invalid message size = 4294967295"},
      {"truncated frame then close", {9, 0, 0, 0, 3, 1, 2}, 0, ""},
  };
  for (const Case& k : cases) {
    Connection c;
    ASSERT_TRUE(c.ok) << k.Name;
    Failures failures;
    std::vector<PacketType> types;
    std::mutex lock;
    auto receiver = std::make_shared<TcpReceiver>(
        c.socket,
        [&](Packet p) {
          std::lock_guard<std::mutex> guard(lock);
          types.push_back(p.Type);
          p.Release();
        },
        failures.Callback(), failures.StoppedCallback());
    receiver->Start();
    c.peer->Send(k.Bytes.data(), k.Bytes.size());
    if (k.Failure.empty()) c.peer->Close();
    ASSERT_TRUE(failures.WaitFor([&] { return failures.Stopped() > 0; })) << k.Name;
    const auto texts = failures.Texts();
    if (k.Failure.empty()) {
      EXPECT_TRUE(texts.empty()) << k.Name;
    } else {
      ASSERT_EQ(texts.size(), 1u) << k.Name;
      EXPECT_EQ(texts[0], k.Failure) << k.Name;
    }
    EXPECT_EQ(failures.Stopped(), 1) << k.Name;
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(types.size(), k.Packets) << k.Name;
  }
}

TEST(TcpSocketIO, RequiredCallbacksAreNamed) {
  Connection c;
  ASSERT_TRUE(c.ok);
  try {
    TcpReceiver receiver(c.socket, nullptr, nullptr, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("onReceived"), std::string::npos) << e.what();
  }
  try {
    TcpReceiver receiver(c.socket, [](Packet p) { p.Release(); }, nullptr, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("onFailed"), std::string::npos) << e.what();
  }
}

}  // namespace

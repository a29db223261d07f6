// The tcp client and server on loopback: handshake, exchange, keep-alive,
// time-outs, limits, bad peers and a thousand clients on a shared runner.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/logic/PeriodicMultiLogicDriver.h"
#include "core/pools/IdleTrim.h"
#include "net/sockets/tcp/PacketCompositor.h"
#include "net/sockets/tcp/TcpClient.h"
#include "net/sockets/tcp/TcpServer.h"
#include "net/tests/SocketTestSupport.h"
#include "net/transport/TransportFactory.h"
#include "platform/net/Sockets.h"
#include "log/Log.h"
#include "testing/LogCapture.h"

namespace {

using namespace SocketTesting;
using namespace Transport::Transports::Tcp;
using Shared::DeltaTime;

// The server is declared after the acceptor and the stop recorder, so it is destroyed first, while
// the objects it was given in Init and Start still exist. Keep that order when adding members.
struct TcpServerUnderTest {
  explicit TcpServerUnderTest(int32_t timeoutSeconds = 180, int32_t limit = 20000) {
    server = std::make_unique<AckRawTcpServer>(Loopback(), 0, limit, DeltaTime(timeoutSeconds * 1000));
    // EXPECT is used because googletest's ASSERT macros return from the enclosing function and
    // cannot stand in a constructor. A failed Init or Start is recorded, and the test body still
    // runs.
    EXPECT_TRUE(server->Init(&acceptor));
    EXPECT_TRUE(server->Start(stops.Callback(), &Shared::Log::StaticLogger()));
    // The server was asked for port 0, which lets the system choose a free one, so the real number
    // can be read only after Start has bound the socket.
    port = server->LocalEndPoint().Port();
  }
  Acceptor acceptor;
  StopRecorder stops;
  std::unique_ptr<AckRawTcpServer> server;
  int32_t port = 0;
};

// Returns as soon as the client has been started, with the handshake still under way, so callers
// wait on the handler before they rely on a connection. The client is given the handler's address
// and a callback of the stop recorder, so tests that hold the client in a local declare both ahead
// of it and they outlive it.
std::unique_ptr<AckRawTcpClient> StartClient(ClientHandler& handler, int32_t port, int32_t timeoutMs = 180000,
                                             Shared::IPeriodicLogicRunner* runner = nullptr,
                                             StopRecorder* stops = nullptr) {
  auto client = std::make_unique<AckRawTcpClient>(Loopback(), port, DeltaTime(timeoutMs), runner);
  EXPECT_TRUE(client->Init(&handler));
  EXPECT_TRUE(client->Start(stops != nullptr ? stops->Callback() : OnStoppedCallback(), &Shared::Log::StaticLogger()));
  return client;
}

// Reasons can wrap one another, so tests compare the innermost one. A null reason becomes "none",
// which makes a comparison fail with readable text where a dereference would crash the test.
std::string InnerType(const StopReasonPtr& reason) {
  const StopReasonPtr inner = Innermost(reason);
  return inner ? inner->Type() : "none";
}

// A plain peer speaking frames by hand.
class RawPeer {
 public:
  // This constructor plays a client against the server under test. The next one wraps a stream
  // taken from a listener, so the same peer can play the server against a real client.
  explicit RawPeer(int32_t port) : mStream(Platform::Net::TcpStream::Connect("127.0.0.1", port)) {}
  explicit RawPeer(std::unique_ptr<Platform::Net::TcpStream> stream) : mStream(std::move(stream)) {}

  void SendBytes(const std::vector<uint8_t>& bytes) { mStream->Send(bytes.data(), bytes.size()); }
  // The 64 bytes are just a starting size. The encoder returns the frame's length, and the resize
  // cuts the array to it so that no padding follows the frame on the wire, where it would be read
  // as the next length field.
  void SendFrame(PacketType type, IMemoryBufferHolder* buffer) {
    std::vector<uint8_t> array(64);
    const int32_t n = PacketCompositor::EncodePacketTo(Packet(type, buffer), array);
    array.resize(static_cast<size_t>(n));
    SendBytes(array);
  }
  void SendAckRequest(const std::string& ack) {
    // The tag and the caller's text travel joined in a single byte-array element, so the receiving
    // side has to split them by the tag's length.
    std::vector<uint8_t> data = BytesOf(std::string(TcpInfo::AckRequest) + ack);
    auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    buffer->PushArrayCopy(data.data(), static_cast<int32_t>(data.size()), false);
    SendFrame(PacketType::AckRequest, buffer);
  }
  // Frames until `count` arrived, the stream ends or the deadline passes.
  std::vector<PacketType> ReadTypes(size_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    return Read(count, limit);
  }
  std::vector<PacketType> ReadTypesUntilClosed(std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    // SIZE_MAX is a count that is never reached, so the read goes on until the stream ends, fails
    // or runs into the deadline. Callers check Closed() to learn whether it was the first of
    // these.
    return Read(SIZE_MAX, limit);
  }
  // True only after a read that returned zero bytes, the orderly end of a stream. A reset or an
  // expired deadline leaves it false.
  bool Closed() const { return mClosed; }
  void Close() { mStream->Close(); }
  void ResetClose() { mStream->Abort(); }
  // The values of the Ping packets read so far.
  const std::vector<int64_t>& Pings() const { return mPings; }

 private:
  // Decodes whatever arrives, so the result can be longer than count: if an AckResponse and a
  // Disconnect come in one chunk, a call for one frame returns both. The compositor lives for one
  // call, and the bytes of an unfinished frame go with it, so the next call has to begin at a
  // frame boundary.
  std::vector<PacketType> Read(size_t count, std::chrono::milliseconds limit) {
    std::vector<PacketType> types;
    PacketCompositor compositor(TcpInfo::ReceiveMaxMessageSize);
    std::vector<uint8_t> buffer(4096);
    const auto deadline = Clock::now() + limit;
    while (types.size() < count && Clock::now() < deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      std::optional<size_t> n;
      try {
        // The clock is read again after the loop's check, and the cast drops fractions, so the
        // time left can come out as 0 or less: 0.4 ms becomes 0. The lower bound keeps the wait at
        // one millisecond or more.
        n = mStream->Receive(buffer.data(), buffer.size(), static_cast<int32_t>(std::max<int64_t>(1, left.count())));
      } catch (const Platform::Net::SocketException&) {
        // A reset connection ends the read without failing the test. The frames decoded so far are
        // still returned, and mClosed stays false.
        break;
      }
      // No value and a value of zero are kept apart: the first says nothing about the stream's
      // state, the second is its end.
      if (!n) break;
      if (*n == 0) {
        mClosed = true;
        break;
      }
      compositor.DecodePackets(buffer, 0, static_cast<int32_t>(*n), [&](Packet p) {
        types.push_back(p.Type);
        if (p.Type == PacketType::Ping) {
          int64_t value = 0;
          Shared::Buffer::BufferElement element = p.Buffer->ShowBufferUnsafe()->PopFirst();
          // A payload that is not an Int64 is recorded as -1, so mPings keeps one entry for each
          // Ping frame. The values add up over successive reads and are not cleared between them.
          mPings.push_back(element.AsInt64(value) ? value : -1);
        }
        // The type and the ping value have been copied out by now, so the packet can give its
        // buffer back here, whatever its type.
        p.Release();
      });
    }
    return types;
  }

  std::unique_ptr<Platform::Net::TcpStream> mStream;
  bool mClosed = false;
  std::vector<int64_t> mPings;
};

// Looks for the text that a logged socket exception carries. The tests use it in the negative, to
// show that a peer's disappearance was not written to the log as an error.
bool AnySocketErrorLogged(const std::vector<std::string>& texts) {
  return std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.find("SocketException(") != std::string::npos; });
}

TEST(TcpTransport, HandshakeCarriesBothAcknowledgementsAndBuffersFlowInOrder) {
  TcpServerUnderTest host;
  host.acceptor.mEcho = true;
  host.acceptor.mResponse = BytesOf("abc");
  ClientHandler handler(BytesOf("client-key"));
  StopRecorder clientStops;
  auto client = StartClient(handler, host.port, 180000, nullptr, &clientStops);
  ASSERT_TRUE(handler.WaitConnected());
  EXPECT_EQ(handler.AckResponse(), "abc");
  EXPECT_EQ(host.acceptor.AckData(), std::vector<std::string>{"client-key"});
  EXPECT_TRUE(client->IsConnected());
  EXPECT_EQ(handler.EndPoint(), client.get());
  EXPECT_EQ(client->ToString(), "tcp-client[127.0.0.1:" + std::to_string(host.port) + "]");

  constexpr int32_t MESSAGE_COUNT = 300;
  // The two values in a message differ in sign, so the echo shows both the order of messages and
  // the order of elements inside one: message 7 has to come back eighth, as {7, -7}.
  for (int32_t i = 0; i < MESSAGE_COUNT; ++i) ASSERT_EQ(client->Send(IntsBuffer({i, -i})), SendResult::Ok);
  ASSERT_TRUE(handler.WaitReceived(MESSAGE_COUNT));
  const auto received = handler.Received();
  for (int32_t i = 0; i < MESSAGE_COUNT; ++i) EXPECT_EQ(received[static_cast<size_t>(i)], (std::vector<int32_t>{i, -i}));
  EXPECT_NE(client->TryGetControl<IPingCollector>("tcp"), nullptr);
  EXPECT_NE(client->TryGetControl<ITrafficCollector>("tcp"), nullptr);

  // The client's stop reaches the server as a graceful disconnect.
  client->Stop(nullptr);
  ASSERT_TRUE(handler.WaitStopped());
  // The whole list is compared, which fixes the order as well: the handler hears of the
  // disconnection before the stop, and of each just once.
  EXPECT_EQ(handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
  EXPECT_FALSE(client->IsConnected());
  EXPECT_EQ(client->Send(IntsBuffer({1})), SendResult::Error);
  auto session = host.acceptor.SessionAt(0);
  ASSERT_TRUE(session->WaitDisconnected());
  // The server is told that the remote side meant to leave, but not why. The reason given for a
  // local stop, UserIntention, does not cross the wire.
  EXPECT_EQ(session->DisconnectReason()->Type(), "UnknownRemoteIntention");
  EXPECT_EQ(session->DisconnectReason()->Source(), "tcp");
}

// The transports log through wrappers that tag each line with the
// connection; the global level still decides what passes them.
TEST(TcpTransport, TheGlobalLevelFiltersTheConnectionsInfoLines) {
  struct Case {
    Shared::Log::Severity level;
    bool infoExpected;
  };
  for (const Case& c : {Case{Shared::Log::Severity::WARN, false}, Case{Shared::Log::Severity::INFO, true}}) {
    // Declared outside the inner block so that the capture outlives the server and the client and
    // also records the lines they write while being destroyed.
    Testing::LogCapture log;
    Shared::Log::SetLogFor(c.level);  // the capture puts the old level back
    {
      TcpServerUnderTest host;
      ClientHandler handler;
      auto client = StartClient(handler, host.port);
      ASSERT_TRUE(handler.WaitConnected());
      ASSERT_EQ(client->Send(IntsBuffer({1})), SendResult::Ok);
      ASSERT_TRUE(host.acceptor.WaitSessions(1));
      auto session = host.acceptor.SessionAt(0);
      // The client is stopped only after its message has arrived, so each pass covers a connect,
      // an exchange and a disconnect before the lines are counted.
      ASSERT_TRUE(session->WaitFor([&] { return !session->Received().empty(); }));
      client->Stop(nullptr);
      ASSERT_TRUE(handler.WaitStopped());
      ASSERT_TRUE(session->WaitDisconnected());
      host.server->Stop(nullptr);
    }
    // Info lines must be present or absent according to the level, while debug lines must be
    // absent in both cases, since WARN and INFO both lie above DEBUG.
    size_t info = 0, debug = 0;
    for (const auto& line : log.Lines()) {
      info += line.Severity == "INFO" ? 1 : 0;
      debug += line.Severity == "DEBUG" ? 1 : 0;
    }
    EXPECT_EQ(info > 0, c.infoExpected) << ::testing::PrintToString(log.Formatted());
    EXPECT_EQ(debug, 0u) << ::testing::PrintToString(log.Formatted());
  }
}

TEST(TcpTransport, SendLimitAndServerSideIds) {
  TcpServerUnderTest host;
  ClientHandler first, second;
  auto a = StartClient(first, host.port);
  // The second client starts only once the first is connected. That fixes which session has index
  // 0 and which has index 1, and lets the test expect consecutive ids below.
  ASSERT_TRUE(first.WaitConnected());
  auto b = StartClient(second, host.port);
  ASSERT_TRUE(second.WaitConnected());
  ASSERT_TRUE(host.acceptor.WaitSessions(2));
  // A session can be listed before it has been given its endpoint, so the pointer is awaited
  // before it is cast.
  ASSERT_TRUE(host.acceptor.SessionAt(1)->WaitFor([&] { return host.acceptor.SessionAt(1)->EndPoint() != nullptr; }));
  auto* s0 = dynamic_cast<ServerSideSocket*>(host.acceptor.SessionAt(0)->EndPoint());
  auto* s1 = dynamic_cast<ServerSideSocket*>(host.acceptor.SessionAt(1)->EndPoint());
  ASSERT_NE(s0, nullptr);
  ASSERT_NE(s1, nullptr);
  EXPECT_GE(s0->ClientId(), 2);
  EXPECT_EQ(s1->ClientId(), s0->ClientId() + 1);
  EXPECT_EQ(s0->CompareTo(s1), -1);
  EXPECT_EQ(s0->CompareTo(nullptr), 1);
  // rfind with position 0 can match only at the very start, so this is a prefix test. The rest of
  // the text holds the client's port, which differs from run to run.
  EXPECT_EQ(s0->ToString().rfind("ep[Ip=127.0.0.1:", 0), 0u);

  // The size limit applies to the buffer with its element header, not to the payload alone: 65514
  // bytes make a buffer of 65518, which still passes. One byte more is refused.
  IMemoryBufferHolder* largest = BytesBuffer(65514);
  ASSERT_EQ(largest->ShowBufferUnsafe()->Size(), 65518);
  EXPECT_EQ(a->Send(largest), SendResult::Ok);
  // A refused buffer must not be counted as outgoing traffic, so the counter is read before the
  // oversized send and compared after it. The small send that follows shows that the refusal left
  // the connection usable.
  const int64_t before = a->Traffic().OutTraffic();
  EXPECT_EQ(a->Send(BytesBuffer(65515)), SendResult::MessageToBig);
  EXPECT_EQ(a->Traffic().OutTraffic(), before);
  EXPECT_EQ(a->Send(IntsBuffer({7})), SendResult::Ok);
  auto session = host.acceptor.SessionAt(0);
  ASSERT_TRUE(session->WaitFor([&] { return session->Received().size() >= 2; }));
  EXPECT_EQ(session->Received().back(), std::vector<int32_t>{7});
}

TEST(TcpTransport, RejectedAcknowledgementStopsTheClient) {
  Testing::LogCapture log;
  TcpServerUnderTest host;
  host.acceptor.mAccept = false;
  ClientHandler handler;
  StopRecorder stops;
  auto client = StartClient(handler, host.port, 180000, nullptr, &stops);
  ASSERT_TRUE(stops.WaitCount(1));
  EXPECT_EQ(InnerType(stops.Reasons()[0]), "AckRejected");
  EXPECT_EQ(Innermost(stops.Reasons()[0])->Source(), "tcp");
  ASSERT_TRUE(handler.WaitStopped());
  // There is no "connected" and no "disconnected" here: a client whose handshake is turned down
  // reports its stop and nothing else.
  EXPECT_EQ(handler.Events(), std::vector<std::string>{"stopped"});
  const auto texts = log.Texts();
  EXPECT_TRUE(Logged(texts, "Failed to Ack on server. Disconnecting...")) << ::testing::PrintToString(texts);
}

TEST(TcpTransport, ServerStopDisconnectsEveryClient) {
  auto host = std::make_unique<TcpServerUnderTest>();
  // The handlers are held through pointers because each client keeps the address it was given.
  // Growing the vector moves the pointers, while the handlers stay where they are.
  std::vector<std::unique_ptr<ClientHandler>> handlers;
  std::vector<std::unique_ptr<AckRawTcpClient>> clients;
  for (int32_t i = 0; i < 3; ++i) {
    handlers.push_back(std::make_unique<ClientHandler>());
    clients.push_back(StartClient(*handlers.back(), host->port));
  }
  for (auto& h : handlers) ASSERT_TRUE(h->WaitConnected());
  host->server->Stop(nullptr);
  for (auto& h : handlers) {
    ASSERT_TRUE(h->WaitStopped());
    // One stop is seen differently at its two ends. The clients learn that the remote side left,
    // while the server's own sessions below report UserIntention, each exactly once.
    EXPECT_EQ(InnerType(h->StopReasonSeen()), "UnknownRemoteIntention");
  }
  for (size_t i = 0; i < 3; ++i) {
    auto session = host->acceptor.SessionAt(i);
    ASSERT_TRUE(session->WaitDisconnected());
    EXPECT_EQ(session->DisconnectReason()->Type(), "UserIntention");
    EXPECT_EQ(session->Disconnects(), 1);
  }
  clients.clear();
  host.reset();
}

TEST(TcpTransport, KeepAliveHoldsAnIdleConnectionPastTheTimeOut) {
  // Two-second time-outs: a ping every 800 ms keeps both ends well inside
  // them even on a loaded machine.
  TcpServerUnderTest host(2);
  ClientHandler handler;
  auto client = StartClient(handler, host.port, 2000);
  ASSERT_TRUE(handler.WaitConnected());
  // Nothing but pings for 1.5 time-outs: both ends stay.
  EXPECT_FALSE(handler.WaitFor([&] { return handler.Events().size() > 1; }, std::chrono::milliseconds(3000)));
  EXPECT_TRUE(client->IsConnected());
  int32_t minPing = -1, maxPing = -1, avgPing = -1;
  // The figures are compared with one another and not with a number, since the time of a loopback
  // round trip cannot be predicted.
  EXPECT_TRUE(client->Ping().GetPing(minPing, maxPing, avgPing));
  EXPECT_EQ(minPing, maxPing);
  EXPECT_EQ(minPing, avgPing);
  // The client's state alone would not prove the point, so the server's session is checked too:
  // neither end may have given up.
  EXPECT_EQ(host.acceptor.SessionAt(0)->Disconnects(), 0);
}

TEST(TcpTransport, SilentServerTimesTheClientOut) {
  Platform::Net::TcpListener silent("127.0.0.1", 0);
  silent.Start(4);
  struct Case {
    int32_t TimeoutMs;
  };
  // A time-out of 0 is covered as well. It has to end the attempt with TimeOut and must not be
  // taken to mean that the client waits for ever.
  for (const Case& c : {Case{0}, Case{1000}}) {
    ClientHandler handler;
    StopRecorder stops;
    const auto started = Clock::now();
    auto client = StartClient(handler, silent.LocalPort(), c.TimeoutMs, nullptr, &stops);
    // The accepted stream is held until the end of the pass. Were it dropped, the socket would
    // close and the client would see the connection end, not a silent server.
    auto accepted = silent.AcceptTcpClient(5000);
    ASSERT_TRUE(stops.WaitCount(1));
    EXPECT_EQ(InnerType(stops.Reasons()[0]), "TimeOut");
    // Only an upper bound is checked, with five seconds to spare for a slow machine: the two cases
    // must end within 5 and 6 seconds.
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(c.TimeoutMs + 5000));
  }
}

TEST(TcpTransport, ServerDropsAHalfOpenPeerWithTimeOut) {
  TcpServerUnderTest host(1);
  RawPeer peer(host.port);
  // The peer completes the handshake and then sends nothing more, not even pings, so the server's
  // one-second time-out is what ends the connection.
  peer.SendAckRequest("half-open");
  ASSERT_TRUE(host.acceptor.WaitSessions(1));
  auto session = host.acceptor.SessionAt(0);
  ASSERT_TRUE(session->WaitDisconnected());
  EXPECT_EQ(session->DisconnectReason()->Type(), "TimeOut");
  const auto types = peer.ReadTypesUntilClosed();
  // The exact list shows that the server says goodbye before it closes, and also that it sent no
  // Ping of its own while it waited.
  EXPECT_EQ(types, (std::vector<PacketType>{PacketType::AckResponse, PacketType::Disconnect}));
  EXPECT_TRUE(peer.Closed());
}

TEST(TcpTransport, BadPeersEndTheirConnectionOnly) {
  Testing::LogCapture log;
  TcpServerUnderTest host;
  host.acceptor.mEcho = true;
  ClientHandler good;
  auto client = StartClient(good, host.port);
  ASSERT_TRUE(good.WaitConnected());

  struct Case {
    std::string Name;
    bool Acknowledge;
    // These bytes go out as they are: a four-byte length with the low byte first, then the type
    // and the payload. {0x01, 0x00, 0x10, 0x00} is 1 + 16 * 65536 = 1048577, and the length of
    // 0x20 announces 32 bytes where two follow.
    std::vector<uint8_t> Bytes;
    bool CloseAfter;
    std::string Reason;
  };
  const std::vector<Case> cases = {
      {"zero length", true, {0, 0, 0, 0}, false, "ExceptionFail"},
      {"oversized length", true, {0x01, 0x00, 0x10, 0x00, 3}, false, "ExceptionFail"},
      {"truncated frame then close", true, {0x20, 0x00, 0x00, 0x00, 3, 1}, true, "UnknownRemoteIntention"},
      {"unknown packet type", true, {0x01, 0x00, 0x00, 0x00, 7}, false, "TextFail"},
      {"regular first", false, {0x01, 0x00, 0x00, 0x00, 3}, false, "TextFail"},
      {"vanishes", true, {}, true, "UnknownRemoteIntention"},
  };
  // The good client already holds session 0, so the count starts at 1. It grows only for peers
  // that complete the handshake: the first case waits for two sessions and looks at index 1. The
  // "regular first" peer gets no session and must not move the count.
  size_t sessions = 1;
  for (const Case& c : cases) {
    RawPeer peer(host.port);
    if (c.Acknowledge) {
      peer.SendAckRequest("bad");
      ASSERT_TRUE(host.acceptor.WaitSessions(++sessions)) << c.Name;
      // Read the answer, so that a close is a plain end of stream.
      ASSERT_EQ(peer.ReadTypes(1), std::vector<PacketType>{PacketType::AckResponse}) << c.Name;
    }
    if (!c.Bytes.empty()) peer.SendBytes(c.Bytes);
    if (c.CloseAfter) peer.Close();
    if (c.Acknowledge) {
      auto session = host.acceptor.SessionAt(sessions - 1);
      ASSERT_TRUE(session->WaitDisconnected()) << c.Name;
      EXPECT_EQ(session->DisconnectReason()->Type(), c.Reason) << c.Name;
    } else {
      // Without a handshake there is no session to ask for a reason, so the case is judged by what
      // the peer receives: a lone Disconnect and no AckResponse. The cause is looked up in the log
      // after the loop.
      const auto types = peer.ReadTypesUntilClosed();
      EXPECT_EQ(types, std::vector<PacketType>{PacketType::Disconnect}) << c.Name;
    }
  }
  const auto texts = log.Texts();
  EXPECT_TRUE(Logged(texts, "Wrong first message type. Expected 'AckRequest', received 'Regular'")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(Logged(texts, "Wrong message type. Received '7'.")) << ::testing::PrintToString(texts);
  // The good client went on all along.
  ASSERT_EQ(client->Send(IntsBuffer({99})), SendResult::Ok);
  ASSERT_TRUE(good.WaitReceived(1));
  EXPECT_TRUE(client->IsConnected());
}

TEST(TcpTransport, ServerEchoesPingsUnchanged) {
  TcpServerUnderTest host;
  RawPeer peer(host.port);
  peer.SendAckRequest("pinger");
  ASSERT_EQ(peer.ReadTypes(1), std::vector<PacketType>{PacketType::AckResponse});
  // The server has to treat the value as opaque. Zero, a negative number and one that needs more
  // than 32 bits would show a check, a lost sign or a narrowing on the way.
  for (const int64_t value : {int64_t(0), int64_t(-1), int64_t(0x4000000000000123)}) {
    auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    buffer->PushInt64(value, false);
    peer.SendFrame(PacketType::Ping, buffer);
  }
  EXPECT_EQ(peer.ReadTypes(3), (std::vector<PacketType>{PacketType::Ping, PacketType::Ping, PacketType::Ping}));
  EXPECT_EQ(peer.Pings(), (std::vector<int64_t>{0, -1, 0x4000000000000123}));
}

// A hand-driven server: the client's handshake meets what each case sends.
TEST(TcpTransport, MisbehavingServersStopTheClientWithTheirReason) {
  struct Case {
    std::string Name;
    // An entry with an empty string becomes a packet whose buffer holds no element at all, not one
    // that holds an empty array.
    std::vector<std::pair<PacketType, std::string>> Answer;  // packets with one byte-array element ("" none)
    std::string Reason;
    // Text is compared in every case, so an empty one states that the reason carries no text. An
    // empty Log, by contrast, skips the check of the log.
    std::string Text;
    std::string Log;
  };
  const std::vector<Case> cases = {
      {"disconnect instead of ack", {{PacketType::Disconnect, ""}}, "AckRejected", "",
       "Failed to Ack on server. Disconnecting..."},
      {"ack without tag", {{PacketType::AckResponse, "AckTcp-NO"}}, "AckRejected", "",
       "Failed to parse ack response. Disconnecting..."},
      {"regular first", {{PacketType::Regular, ""}}, "TextFail",
       "Wrong first message type. Expected 'AckResponse', received 'Regular'", ""},
      {"second ack", {{PacketType::AckResponse, "AckTcp-OK"}, {PacketType::AckResponse, "AckTcp-OK"}}, "TextFail",
       "Wrong incoming packet type. Received 'AckResponse'", ""},
      {"disconnect after ack", {{PacketType::AckResponse, "AckTcp-OK"}, {PacketType::Disconnect, ""}},
       "UnknownRemoteIntention", "", ""},
  };
  Platform::Net::TcpListener listener("127.0.0.1", 0);
  listener.Start(4);
  for (const Case& c : cases) {
    Testing::LogCapture log;
    ClientHandler handler;
    StopRecorder stops;
    auto client = StartClient(handler, listener.LocalPort(), 180000, nullptr, &stops);
    RawPeer server(listener.AcceptTcpClient(5000));
    // The request is read before anything is answered, so the client is known to be waiting for
    // its acknowledgement when the case's packets arrive.
    ASSERT_EQ(server.ReadTypes(1), std::vector<PacketType>{PacketType::AckRequest}) << c.Name;
    for (const auto& [type, element] : c.Answer) {
      auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
      if (!element.empty()) {
        buffer->PushArrayCopy(reinterpret_cast<const uint8_t*>(element.data()), static_cast<int32_t>(element.size()),
                              false);
      }
      server.SendFrame(type, buffer);
    }
    ASSERT_TRUE(stops.WaitCount(1)) << c.Name;
    const StopReasonPtr reason = Innermost(stops.Reasons()[0]);
    EXPECT_EQ(reason->Type(), c.Reason) << c.Name;
    EXPECT_EQ(reason->Source(), "tcp") << c.Name;
    EXPECT_EQ(TextOf(reason), c.Text) << c.Name;
    if (!c.Log.empty()) {
      EXPECT_TRUE(Logged(log.Texts(), c.Log)) << c.Name;
    }
    // The client says goodbye on its way out.
    const auto tail = server.ReadTypesUntilClosed();
    // The client's farewell is looked for at the end of the list and not as its sole entry, so
    // other frames may come before it. The check for an empty list guards back(), which is
    // undefined on one.
    EXPECT_FALSE(tail.empty()) << c.Name;
    if (!tail.empty()) {
      EXPECT_EQ(tail.back(), PacketType::Disconnect) << c.Name;
    }
  }
}

// Builds the bytes of a frame once so that a test can send them many times, or in pieces, without
// taking a pool buffer for each send.
std::vector<uint8_t> RegularFrame(int32_t payloadBytes) {
  std::vector<uint8_t> frame(64);
  const int32_t n = PacketCompositor::EncodePacketTo(Packet(PacketType::Regular, BytesBuffer(payloadBytes)), frame);
  frame.resize(static_cast<size_t>(n));
  return frame;
}

// Peers that send requests and never read the answers: each connection is
// closed once its queued answers pass the bound, with a reason naming it,
// and nothing of it stays. A reading peer beside them is served throughout.
TEST(TcpTransport, PeersThatNeverReadAreClosedAtTheQueueBound) {
  // 1 << 20 is 1048576, the number that the stop reason has to quote further down. Change the two
  // together.
  constexpr int64_t BOUND = 1 << 20;
  constexpr size_t PEERS = 4;
  Testing::LogCapture log;
  TcpServerUnderTest host;
  host.acceptor.mEcho = true;
  host.server->SetMaxQueuedSendBytes(BOUND);
  EXPECT_EQ(host.server->MaxQueuedSendBytes(), BOUND);
  std::vector<std::unique_ptr<RawPeer>> peers;
  // Weak pointers let the test see when the server lets go of a connection. A strong one held here
  // would keep the socket alive, and the wait for expiry below could not succeed.
  std::vector<std::weak_ptr<ServerSideSocket>> sockets;
  for (size_t i = 0; i < PEERS; ++i) {
    peers.push_back(std::make_unique<RawPeer>(host.port));
    peers.back()->SendAckRequest("peer");
    ASSERT_EQ(peers.back()->ReadTypes(1), std::vector<PacketType>{PacketType::AckResponse});
    ASSERT_TRUE(host.acceptor.WaitSessions(i + 1));
    auto session = host.acceptor.SessionAt(i);
    ASSERT_TRUE(session->WaitFor([&] { return session->EndPoint() != nullptr; }));
    auto* socket = dynamic_cast<ServerSideSocket*>(session->EndPoint());
    ASSERT_NE(socket, nullptr);
    sockets.push_back(socket->weak_from_this());
  }
  ClientHandler reader;
  auto client = StartClient(reader, host.port);
  ASSERT_TRUE(reader.WaitConnected());

  // 60 kB requests until the server closes: a bounded number of them, since
  // only the socket buffers and the bound can take the echoes.
  const std::vector<uint8_t> frame = RegularFrame(60000);
  std::vector<bool> open(PEERS, true);
  size_t openCount = PEERS;
  const auto deadline = Clock::now() + WAIT;
  // The loop ends when the peers are all closed, but a round limit and a deadline keep it finite
  // if the server never closes them. 2000 rounds of 60 kB are about 120 MB for each peer.
  for (int32_t round = 0; openCount > 0 && round < 2000 && Clock::now() < deadline; ++round) {
    for (size_t i = 0; i < PEERS; ++i) {
      if (!open[i]) continue;
      try {
        peers[i]->SendBytes(frame);
      } catch (const Platform::Net::SocketException&) {
        // A failed send is how a peer that never reads finds out that its connection is gone. It
        // is then skipped, while the others go on until they fail too.
        open[i] = false;
        --openCount;
      }
    }
    // The reading client sends in rounds 0, 50, 100 and so on, so its traffic is mixed with the
    // flood without adding much to it.
    if (round % 50 == 0) {
      ASSERT_EQ(client->Send(IntsBuffer({round})), SendResult::Ok);
    }
  }
  for (size_t i = 0; i < PEERS; ++i) {
    auto session = host.acceptor.SessionAt(i);
    ASSERT_TRUE(session->WaitDisconnected()) << i;
    const StopReasonPtr reason = session->DisconnectReason();
    EXPECT_EQ(reason->Type(), "TextFail") << i;
    EXPECT_EQ(reason->Source(), "tcp") << i;
    EXPECT_NE(TextOf(reason).find("bound of 1048576 bytes"), std::string::npos) << TextOf(reason);
  }
  EXPECT_EQ(openCount, 0u) << "the server kept serving a peer that never reads";
  // Every closed connection is forgotten with its queue.
  for (const auto& weak : sockets) ASSERT_TRUE(WaitUntil([&] { return weak.expired(); }));
  // The reading client was served all along: every echo came back.
  ASSERT_EQ(client->Send(IntsBuffer({-1})), SendResult::Ok);
  // No round number is -1, so this echo can only belong to the last message. As echoes keep their
  // order, its arrival means that the earlier ones are in as well.
  ASSERT_TRUE(reader.WaitFor([&] {
    const auto received = reader.Received();
    return !received.empty() && received.back() == std::vector<int32_t>{-1};
  }));
  EXPECT_GE(reader.Received().size(), 2u);
  // The reading client connected after the four peers, so its session is the one at index 4. It is
  // also the single connection still open.
  EXPECT_EQ(host.acceptor.SessionAt(PEERS)->Disconnects(), 0);
  EXPECT_EQ(host.server->ActiveConnections(), 1);
}

// The client's own queue is bounded the same way against a server that
// accepts and never reads.
TEST(TcpTransport, AClientWhoseServerNeverReadsStopsAtTheQueueBound) {
  Platform::Net::TcpListener listener("127.0.0.1", 0);
  listener.Start(1);
  ClientHandler handler;
  StopRecorder stops;
  // Built by hand because StartClient starts the client at once, and here the bound is set before
  // the start.
  auto client = std::make_unique<AckRawTcpClient>(Loopback(), listener.LocalPort(), DeltaTime(180000), nullptr);
  client->SetMaxQueuedSendBytes(1 << 20);
  ASSERT_TRUE(client->Init(&handler));
  ASSERT_TRUE(client->Start(stops.Callback(), &Shared::Log::StaticLogger()));
  RawPeer server(listener.AcceptTcpClient(5000));
  ASSERT_EQ(server.ReadTypes(1), std::vector<PacketType>{PacketType::AckRequest});
  auto* ack = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  const std::string ok(TcpInfo::AckOKResponse);
  ack->PushArrayCopy(reinterpret_cast<const uint8_t*>(ok.data()), static_cast<int32_t>(ok.size()), false);
  server.SendFrame(PacketType::AckResponse, ack);
  ASSERT_TRUE(handler.WaitConnected());
  SendResult last = SendResult::Ok;
  // Each send queues about 60 kB and nothing is read at the other end, so the bound of about 1 MB
  // is passed soon after the socket buffers fill. The count of 20000 merely keeps the loop finite.
  for (int32_t i = 0; i < 20000 && last == SendResult::Ok; ++i) last = client->Send(BytesBuffer(60000));
  // The send that passes the bound reports BufferOverflow to its caller, and the client stops
  // itself as well. Sends after that return Error.
  EXPECT_EQ(last, SendResult::BufferOverflow);
  ASSERT_TRUE(stops.WaitCount(1));
  const StopReasonPtr reason = Innermost(stops.Reasons()[0]);
  EXPECT_EQ(reason->Type(), "TextFail");
  EXPECT_NE(TextOf(reason).find("bound of 1048576 bytes"), std::string::npos) << TextOf(reason);
  EXPECT_EQ(client->Send(IntsBuffer({1})), SendResult::Error);
}

// A frame's declared length is not taken before its bytes come: a stalled
// peer holds the first area only. Before the handshake is acknowledged a
// peer may not declare more than the handshake's largest frame.
TEST(TcpTransport, DeclaredLengthsAreNotTakenBeforeTheBytesCome) {
  Testing::LogCapture log;
  TcpServerUnderTest host;
  {
    RawPeer early(host.port);
    // The four bytes make 0x00100000 = 1048576, with the low byte first. No type or payload
    // follows, so the length field alone must be enough for the server to refuse the peer.
    early.SendBytes({0x00, 0x00, 0x10, 0x00});
    early.ReadTypesUntilClosed();
    EXPECT_TRUE(early.Closed());
    const auto texts = log.Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
      return t.find("Invalid message size = 1048576") != std::string::npos;
    })) << ::testing::PrintToString(texts);
    // A peer refused at this stage must not have reached the acceptor.
    EXPECT_EQ(host.acceptor.SessionCount(), 0u);
  }

  constexpr size_t PEERS = 50;
  std::vector<uint8_t> frame(64);
  // A payload of 1000000 bytes stays below the 1048577 that the other tests see refused, so after
  // the handshake this frame is legal and the server has to wait for it.
  const int32_t n = PacketCompositor::EncodePacketTo(Packet(PacketType::Regular, BytesBuffer(1000000)), frame);
  frame.resize(static_cast<size_t>(n));
  std::vector<std::unique_ptr<RawPeer>> peers;
  std::vector<ServerSideSocket*> sockets;
  for (size_t i = 0; i < PEERS; ++i) {
    peers.push_back(std::make_unique<RawPeer>(host.port));
    peers.back()->SendAckRequest("stalled");
    ASSERT_EQ(peers.back()->ReadTypes(1), std::vector<PacketType>{PacketType::AckResponse});
    ASSERT_TRUE(host.acceptor.WaitSessions(i + 1));
    auto session = host.acceptor.SessionAt(i);
    ASSERT_TRUE(session->WaitFor([&] { return session->EndPoint() != nullptr; }));
    sockets.push_back(dynamic_cast<ServerSideSocket*>(session->EndPoint()));
    ASSERT_NE(sockets.back(), nullptr);
    // The length field and a few bytes of a frame of about 1 MB, then nothing.
    peers.back()->SendBytes(std::vector<uint8_t>(frame.begin(), frame.begin() + 20));
  }
  for (ServerSideSocket* socket : sockets) {
    // The bytes arrive in their own time, so the test first waits until something is held and then
    // checks the amount. With 50 stalled peers, reserving the declared lengths would take about 50
    // MB.
    ASSERT_TRUE(WaitUntil([&] { return socket->ReceiveHeldBytes() > 0; }));
    EXPECT_EQ(socket->ReceiveHeldBytes(), PacketCompositor::FirstAreaBytes);
  }
  // The rest arrives: the frame is delivered whole and its area is given up.
  peers[0]->SendBytes(std::vector<uint8_t>(frame.begin() + 20, frame.end()));
  auto first = host.acceptor.SessionAt(0);
  ASSERT_TRUE(first->WaitFor([&] { return first->Received().size() == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return sockets[0]->ReceiveHeldBytes() == 0; }));
  // Completing one peer's frame must not deliver anything on the other connections, whose frames
  // are still unfinished.
  for (size_t i = 1; i < PEERS; ++i) EXPECT_TRUE(host.acceptor.SessionAt(i)->Received().empty());
  peers.clear();
  for (size_t i = 0; i < PEERS; ++i) ASSERT_TRUE(host.acceptor.SessionAt(i)->WaitDisconnected());
}

TEST(TcpTransport, AResettingPeerEndsOnlyItsConnectionAndIsNotLogged) {
  Testing::LogCapture log;
  TcpServerUnderTest host;
  host.acceptor.mEcho = true;
  ClientHandler good;
  auto client = StartClient(good, host.port);
  ASSERT_TRUE(good.WaitConnected());
  RawPeer peer(host.port);
  peer.SendAckRequest("resets");
  // The peer does not read its answer. Waiting for the session and its endpoint is what shows that
  // the handshake got through, so the reset hits an established connection.
  ASSERT_TRUE(host.acceptor.WaitSessions(2));
  auto session = host.acceptor.SessionAt(1);
  ASSERT_TRUE(session->WaitFor([&] { return session->EndPoint() != nullptr; }));
  peer.ResetClose();
  ASSERT_TRUE(session->WaitDisconnected());
  // A reset counts as a failure for the session and carries an exception as its reason, yet it
  // must leave no socket error in the log, since remote peers can cause it at will.
  EXPECT_EQ(session->DisconnectReason()->Type(), "ExceptionFail");
  EXPECT_FALSE(AnySocketErrorLogged(log.Texts()));
  ASSERT_EQ(client->Send(IntsBuffer({5})), SendResult::Ok);
  ASSERT_TRUE(good.WaitReceived(1));
  EXPECT_TRUE(client->IsConnected());
}

// The server end goes away under a connected client: an orderly close, a
// reset, or silence (a half-open connection) with a one-second time-out
// from the address.
TEST(TcpTransport, ClientNoticesAServerThatVanishes) {
  enum class How { Close, Reset, Silence };
  struct Case {
    std::string Name;
    How Way;
    std::string Reason;
  };
  const std::vector<Case> cases = {
      {"close", How::Close, "ExceptionFail"}, {"reset", How::Reset, "ExceptionFail"}, {"silence", How::Silence, "TimeOut"}};
  Platform::Net::TcpListener listener("127.0.0.1", 0);
  listener.Start(4);
  for (const Case& c : cases) {
    Testing::LogCapture log;
    // The number after the slash is the time-out in seconds, so "/1" gives the 1000 ms checked
    // below. The silence case needs this short time to finish quickly.
    auto built = Transport::ClientTransportFactory::Instance().ConstructAckRawClient(
        "tcp|127.0.0.1:" + std::to_string(listener.LocalPort()) + "/1", nullptr);
    ASSERT_NE(built, nullptr);
    auto* client = dynamic_cast<AckRawTcpClient*>(built.get());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->DisconnectTimeout().MilliSeconds(), 1000);
    ClientHandler handler;
    StopRecorder stops;
    ASSERT_TRUE(client->Init(&handler));
    ASSERT_TRUE(client->Start(stops.Callback(), &Shared::Log::StaticLogger()));
    RawPeer server(listener.AcceptTcpClient(5000));
    ASSERT_EQ(server.ReadTypes(1), std::vector<PacketType>{PacketType::AckRequest}) << c.Name;
    auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    const std::string ok(TcpInfo::AckOKResponse);
    buffer->PushArrayCopy(reinterpret_cast<const uint8_t*>(ok.data()), static_cast<int32_t>(ok.size()), false);
    server.SendFrame(PacketType::AckResponse, buffer);
    ASSERT_TRUE(handler.WaitConnected()) << c.Name;
    // In the silence case neither line acts. The stream stays open in the local peer, so the
    // client has nothing but its time-out to go by.
    if (c.Way == How::Close) server.Close();
    if (c.Way == How::Reset) server.ResetClose();
    ASSERT_TRUE(stops.WaitCount(1)) << c.Name;
    // A close without a Disconnect frame is a failure to the client, whereas the server reports
    // the same event as UnknownRemoteIntention, as the "vanishes" case of the bad peers shows.
    EXPECT_EQ(InnerType(stops.Reasons()[0]), c.Reason) << c.Name;
    EXPECT_FALSE(AnySocketErrorLogged(log.Texts())) << c.Name << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(handler.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"})) << c.Name;
  }
}

TEST(TcpTransport, ConnectionLimitHoldsUpAcceptingUntilOneLeaves) {
  Testing::LogCapture log;
  TcpServerUnderTest host(180, 2);
  ClientHandler a, b, c;
  auto ca = StartClient(a, host.port);
  ASSERT_TRUE(a.WaitConnected());
  auto cb = StartClient(b, host.port);
  ASSERT_TRUE(b.WaitConnected());
  auto cc = StartClient(c, host.port);
  // The third client is held back, not turned away: the system can complete its TCP connection
  // from the listen backlog, but no one answers its handshake, so for half a second it must report
  // neither success nor a stop.
  EXPECT_FALSE(c.WaitFor([&] { return !c.Events().empty(); }, std::chrono::milliseconds(500)));
  const auto texts = log.Texts();
  EXPECT_TRUE(Logged(texts, "Maximum number of active connections (2) exceeded.")) << ::testing::PrintToString(texts);
  ca->Stop(nullptr);
  ASSERT_TRUE(c.WaitConnected());
  // Sessions are counted over the server's whole life, so the one that left is included: three in
  // total, although no more than two were active at once.
  EXPECT_EQ(host.acceptor.SessionCount(), 3u);
}

TEST(TcpTransport, ConnectFailureAndProducerParameters) {
  // A port bound without listening refuses connections (and, held, cannot
  // become the client's own source port, which would connect it to itself):
  // the client stops with an unknown reason.
  Platform::Net::TcpListener closed("127.0.0.1", 0);
  closed.Bind();
  const int32_t port = closed.LocalPort();
  ClientHandler handler;
  StopRecorder stops;
  auto client = StartClient(handler, port, 180000, nullptr, &stops);
  ASSERT_TRUE(stops.WaitCount(1));
  EXPECT_EQ(InnerType(stops.Reasons()[0]), "Unknown") << TextOf(Innermost(stops.Reasons()[0]));

  // The port is required, and the time-out is optional and given in seconds: "/30" becomes 30000
  // ms, and leaving it out gives 180000. Text that is not a number fails the whole address, while
  // a further part, as in "/0/9", is ignored.
  struct Case {
    std::string Params;
    bool Built;
    int32_t TimeoutMs;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:7777", true, 180000}, {"127.0.0.1:7777/30", true, 30000}, {"127.0.0.1:7777/x", false, 0},
      {"127.0.0.1", false, 0},          {"127.0.0.1:7777/0/9", true, 0},
  };
  for (const Case& c : cases) {
    AckRawTcpClientProducer producer;
    Transport::TransportFactory factory;
    auto built = producer.Produce(c.Params, factory, nullptr);
    EXPECT_EQ(built != nullptr, c.Built) << c.Params;
    // The cast yields null when nothing was built, so the time-out is compared only for the
    // addresses that were accepted.
    if (auto* tcp = dynamic_cast<AckRawTcpClient*>(built.get())) {
      EXPECT_EQ(tcp->DisconnectTimeout().MilliSeconds(), c.TimeoutMs) << c.Params;
    }
  }
  auto viaFactory = Transport::ClientTransportFactory::Instance().ConstructAckRawClient("tcp|127.0.0.1:7777", nullptr);
  EXPECT_NE(dynamic_cast<AckRawTcpClient*>(viaFactory.get()), nullptr);

  // The server producer: the same parameters, the standard connection limit.
  AckRawTcpServerProducer serverProducer;
  Transport::TransportFactory unused;
  EXPECT_EQ(serverProducer.Produce("127.0.0.1", unused, nullptr), nullptr);
  auto server = serverProducer.Produce("127.0.0.1:0/5", unused, nullptr);
  auto* tcpServer = dynamic_cast<AckRawTcpServer*>(server.get());
  ASSERT_NE(tcpServer, nullptr);
  EXPECT_EQ(tcpServer->ConnectionsLimit(), 20000);
  EXPECT_EQ(tcpServer->MessageMaxByteSize(), 65536);
  // A limit of 0 or less behaves as 1.
  EXPECT_EQ(AckRawTcpServer(Loopback(), 0, 0, DeltaTime(1000)).ConnectionsLimit(), 1);
  EXPECT_EQ(AckRawTcpServer(Loopback(), 0, -5, DeltaTime(1000)).ConnectionsLimit(), 1);
}

TEST(TcpTransport, ServerBindsOnlyWhereAsked) {
  // An address this machine does not have: the start fails unless the
  // any-address fallback is switched on.
  const auto foreign = Platform::Net::IpAddress::IPv4(192, 0, 2, 1);
  // The same address is tried both ways, so the expected result of Start is the flag itself: false
  // without the fallback and true with it. In the second case the server's name shows the
  // any-address.
  for (const bool fallback : {false, true}) {
    Acceptor acceptor;
    AckRawTcpServer server(foreign, 0, 10, DeltaTime(180000));
    server.SetBindAnyFallback(fallback);
    ASSERT_TRUE(server.Init(&acceptor));
    EXPECT_EQ(server.Start(nullptr, nullptr), fallback);
    if (fallback) {
      EXPECT_EQ(server.ToString().rfind("tcp-server[0.0.0.0:", 0), 0u);
    }
  }
}

// The server's list of connections for its teardown names them weakly; a
// weak name keeps its connection's whole block, so ended ones must go from
// it without waiting for the next connection to come.
TEST(TcpTransport, EndedConnectionsLeaveTheServersListsAndThePoolsTrim) {
  constexpr int32_t PEERS = 100;
  TcpServerUnderTest host;
  // The counter belongs to the process and earlier tests may have raised it, so the test looks for
  // growth from this value and not for an absolute number.
  const int64_t trimsBefore = Shared::Pooling::IdleTrim::Runs();
  std::vector<std::unique_ptr<RawPeer>> peers;
  for (int32_t i = 0; i < PEERS; ++i) {
    peers.push_back(std::make_unique<RawPeer>(host.port));
    peers.back()->SendAckRequest("brief");
  }
  // The full hundred must be active together before any leaves. Otherwise the remembered count
  // below could miss late arrivals, and the fall to none would not start from a hundred.
  ASSERT_TRUE(WaitUntil([&] { return host.server->ActiveConnections() == PEERS; }));
  EXPECT_EQ(host.server->Clients().RememberedCount(), static_cast<size_t>(PEERS));
  peers.clear();
  ASSERT_TRUE(WaitUntil([&] { return host.server->ActiveConnections() == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return host.server->Clients().RememberedCount() == 0; }))
      << host.server->Clients().RememberedCount();
  // A hundred connections fell to none: the process-wide pools were trimmed.
  EXPECT_TRUE(WaitUntil([&] { return Shared::Pooling::IdleTrim::Runs() > trimsBefore; }));
}

TEST(TcpTransport, AThousandClientsOnASharedKeepAliveRunner) {
  constexpr int32_t CLIENTS = 1000;
  constexpr int32_t BUFFERS = 5;
  const rlim_t limit = RaiseDescriptorLimit(8192);
  // Both ends of a connection live in this process, so a client costs two descriptors, with 256
  // kept for the rest. 1000 clients need 2256, and a limit of 1024 leaves (1024 - 256) / 2 = 384.
  // The check below refuses to run with 50 or fewer.
  const int32_t clients = limit >= 2 * CLIENTS + 256 ? CLIENTS : static_cast<int32_t>((limit - 256) / 2);
  ASSERT_GT(clients, 50);
  TcpServerUnderTest host;
  host.acceptor.mEcho = true;
  Shared::PeriodicMultiLogicDriver runnerDriver(std::make_unique<Shared::PeriodicLogicThreadedDriver>(DeltaTime(100)));
  ASSERT_TRUE(runnerDriver.Start(nullptr));
  // The clients share this runner and do not own it. The driver and the runner are declared before
  // the transports, so they are still there when the clients go, even if an assertion ends the
  // test early.
  Shared::PeriodicLogicMultiRunner runner(runnerDriver);
  std::vector<std::unique_ptr<ClientHandler>> handlers;
  std::vector<std::unique_ptr<AckRawTcpClient>> transports;
  for (int32_t i = 0; i < clients; ++i) {
    handlers.push_back(std::make_unique<ClientHandler>());
    transports.push_back(StartClient(*handlers.back(), host.port, 180000, &runner));
  }
  for (int32_t i = 0; i < clients; ++i) ASSERT_TRUE(handlers[static_cast<size_t>(i)]->WaitConnected()) << i;
  // The sends go round by round across the clients, not client by client, so the connections are
  // busy at the same time. Each buffer carries its client's number, which would expose an echo
  // delivered to the wrong one.
  for (int32_t round = 0; round < BUFFERS; ++round) {
    for (int32_t i = 0; i < clients; ++i) {
      ASSERT_EQ(transports[static_cast<size_t>(i)]->Send(IntsBuffer({i, round})), SendResult::Ok);
    }
  }
  for (int32_t i = 0; i < clients; ++i) {
    ClientHandler& h = *handlers[static_cast<size_t>(i)];
    ASSERT_TRUE(h.WaitReceived(BUFFERS)) << i;
    const auto received = h.Received();
    // The exact count rules out duplicates and also guards the indexing below. It has to be an
    // ASSERT, since reading past the end of the vector would be undefined.
    ASSERT_EQ(received.size(), static_cast<size_t>(BUFFERS));
    for (int32_t round = 0; round < BUFFERS; ++round) {
      EXPECT_EQ(received[static_cast<size_t>(round)], (std::vector<int32_t>{i, round}));
    }
  }
  EXPECT_EQ(host.server->ActiveConnections(), clients);
  // The clients go first because they use the runner for their keep-alive. Its driver is stopped
  // once none of them is left.
  transports.clear();
  runnerDriver.Stop();
}

}  // namespace

// The "tls" layer against loopback servers: what a peer in the middle sees
// of the acknowledgement data (nothing), a connection that completes before
// the client's start has ended, servers whose certificate is not the
// trusted one or names another host, pins and chains.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/sockets/tcp/PacketCompositor.h"
#include "net/sockets/tcp/TcpClient.h"
#include "net/sockets/tcp/TcpServer.h"
#include "net/tests/SocketTestSupport.h"
#include "net/transport/layers/TlsLayer.h"
#include "platform/net/Sockets.h"
#include "testing/LogCapture.h"
#include "testing/net/RecordingTcpProxy.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/ProtocolTestServer.h"
#include "testing/net/protocol/TestProtocols.h"

namespace {

using namespace ProtocolTesting;
using namespace Transport::Transports::Tls;

// Runs a client against a server on loopback and checks what crosses the wire, whether the
// connection comes up and, where it must not, why the client stopped. A server is started first,
// its port is written into the client's address, and the test then waits on recorded events before
// it reads any counters. Trust in certificates is state shared by the clients of the process, so a
// test that depends on it sets it before its client runs. The last tests check address and pin
// parsing without a connection.
const NewProtocol::ModelsHashDB& ChatTable() {
  // Built on the first call and kept for the life of the process, so the pointer passed to servers
  // and clients stays valid however long they live.
  static const auto table = HashTableOf<ChatTestProtocol>();
  return *table;
}

// Echo replies with the data it was sent and Fetch always fails. The bytes in `answer` are what
// the client later reads back through ServerAnswer.
void ServeEcho(ProtocolTestServer& host, const Bytes& answer) {
  host.Serve<ChatTestProtocol>(&ChatTable(), [](ChatTestProtocol& p, auto&) {
    p.Echo.SetProcessor([](auto request) { request->Response(&request->Data()); });
    p.Fetch.SetProcessor([](auto request) { request->Fail("none"); });
  }, answer);
}

// What a peer between client and server saw of a connection that sent the
// key as acknowledgement data and a request whose text is `question`.
std::string WireOf(const std::string& chainTemplate, const std::string& key, const std::string& question,
                   std::string& answerSeen) {
  ProtocolTestServer host(chainTemplate, true);
  const std::string answer = "server-answer-J7c2";
  ServeEcho(host, Bytes(answer.begin(), answer.end()));
  EXPECT_TRUE(host.Start());
  Testing::RecordingTcpProxy proxy(host.Port());
  std::string address = chainTemplate;
  address.replace(address.find("{port}"), 6, std::to_string(proxy.Port()));
  TestClient<ChatTestProtocol> end(ClientTransport(address), &ChatTable(), {}, Bytes(key.begin(), key.end()));
  EXPECT_TRUE(end.Run());
  EXPECT_TRUE(end.WaitConnected());
  const Bytes got = end.ServerAnswer();
  answerSeen.assign(got.begin(), got.end());
  std::atomic<bool> replied{false};
  TestText text(question, 1);
  // Both handlers end the wait, so a failed Echo still counts as a reply here; the function is
  // after the traffic, not the outcome.
  end.Declarations()->Echo.Request(text, [&](auto&) {
        replied = true;
        end.Changes.Notify();
      },
      [&](auto&) {
        replied = true;
        end.Changes.Notify();
      });
  EXPECT_TRUE(end.Changes.WaitFor([&] { return replied.load(); }));
  // The handlers hold references to locals of this function, so the client is stopped and joined
  // while those locals still exist, and before the recording is read.
  end.StopAndJoin();
  return proxy.Seen();
}

TEST(TlsLayer, APeerInTheMiddleSeesNeitherTheKeyNorTheMessagesOnlyOnThePlainChain) {
  const std::string key = "mk-1-52720-112648-session";
  const std::string question = "question-text-Xq81";
  std::string answer;
  // The control: on the plain chain the relay sees the key and the text.
  // The request's text travels in the serializer's form of strings.
  std::string question16;
  // Puts a zero byte after each character, the two-byte little-endian form of ASCII text: "qu"
  // becomes q, 0, u, 0.
  for (char c : question) question16 += std::string{c, '\0'};
  // The last search drops the first character, so "uestion-text-Xq81" is still found if the
  // serializer changes how the first one is written.
  const auto holdsQuestion = [&](const std::string& wire) {
    return wire.find(question) != std::string::npos || wire.find(question16) != std::string::npos ||
           wire.find(question.substr(1)) != std::string::npos;
  };
  // Without this run, the absence checks further down could pass simply because the search looks
  // for the wrong form of the text.
  const std::string plain = WireOf("tcp|127.0.0.1:{port}", key, question, answer);
  EXPECT_NE(plain.find(key), std::string::npos);
  EXPECT_TRUE(holdsQuestion(plain));

  const std::string wire = WireOf("tls|localhost:tcp|127.0.0.1:{port}", key, question, answer);
  // The client did receive the answer, so its absence from the recording below means it was
  // unreadable there, not that it was never sent.
  EXPECT_EQ(answer, "server-answer-J7c2");
  EXPECT_GT(wire.size(), 500u);  // a handshake and the messages went through
  // This marker is readable on the tls chain as well, which shows that the relay recorded the
  // start of the connection.
  EXPECT_NE(wire.find("AckTcptls"), std::string::npos);
  EXPECT_EQ(wire.find(key), std::string::npos);
  // Looks for the first ten characters, "mk-1-52720", to catch a key that was split or cut short
  // on its way.
  EXPECT_EQ(wire.find(key.substr(0, 10)), std::string::npos);
  EXPECT_FALSE(holdsQuestion(wire));
  EXPECT_EQ(wire.find("server-answer"), std::string::npos);
}

struct RefusedCase {
  const char* Name;
  // The server's certificate: the trusted loopback one or a stranger's.
  bool StrangerCertificate;
  // What the client's address names the server.
  const char* ClientTemplate;
  // Text that must occur somewhere in a captured log line. It is matched as a substring, so a
  // change in the logged wording breaks the case.
  const char* Reason;
};

class TlsRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TlsRefusal, TheClientStopsBeforeTheKeyLeavesAndTheServerSeesNoClient) {
  const RefusedCase& c = GetParam();
  // The loopback identity is trusted in all the cases, so a refusal comes from the certificate or
  // the name and not from an empty trust.
  TrustLoopbackIdentity();
  std::shared_ptr<const TlsServerIdentity> identity = TlsServerIdentity::Loopback();
  if (c.StrangerCertificate) {
    const auto made = TlsServerIdentity::MakeSelfSigned({"localhost"}, {"127.0.0.1"}, 1);
    std::string error;
    identity = TlsServerIdentity::FromPem(made.CertificatePem, made.PrivateKeyPem, error);
    ASSERT_TRUE(identity) << error;
  }
  ProtocolTestServer host("tls|tcp|127.0.0.1:{port}", true, identity);
  auto& factory = host.Serve<ChatTestProtocol>(&ChatTable(), [](ChatTestProtocol&, auto&) {});
  ASSERT_TRUE(host.Start());
  std::string address = c.ClientTemplate;
  address.replace(address.find("{port}"), 6, std::to_string(host.Port()));
  // Capturing starts before the client exists, so the line that gives the reason can't be missed.
  Testing::LogCapture log;
  TestClient<ChatTestProtocol> end(ClientTransport(address), &ChatTable(), {}, Bytes{'k', 'e', 'y'});
  ASSERT_TRUE(end.Run());
  ASSERT_TRUE(end.WaitStopped());
  EXPECT_EQ(end.ConnectedHooks(), 0);
  // No session and no acknowledgement data on the server: the bytes k, e, y never reached it.
  EXPECT_EQ(factory.Sessions.Count(), 0u);
  EXPECT_TRUE(factory.Sessions.AckData().empty());
  bool named = false;
  for (const std::string& line : log.Formatted()) named |= line.find(c.Reason) != std::string::npos;
  EXPECT_TRUE(named) << c.Reason;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TlsRefusal,
    ::testing::Values(
        RefusedCase{"AStrangersCertificate", true, "tls|tcp|127.0.0.1:{port}", "certificate does not verify"},
        RefusedCase{"TheTrustedKeyForAnotherName", false, "tls|meta.example:tcp|127.0.0.1:{port}",
                    "hostname mismatch"},
        RefusedCase{"TheTrustedKeyForAnotherAddress", false, "tls|127.0.0.2:tcp|127.0.0.1:{port}",
                    "IP address mismatch"}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) { return std::string(param.param.Name); });

// The inner transport of a tls client whose Start returns only once the
// handshake and the server's answer have gone through the layer above it,
// on the inner transport's own thread: the whole connection completes while
// the tls client's Start still runs, as a loaded machine can schedule it.
class AnswerBeforeStartEnds final : public Transport::Abstractions::IAckRawClient,
                                    public Transport::Abstractions::IAckRawClientHandler {
 public:
  // A received buffer of at least this many bytes holds the answer: the
  // handshake's records are far smaller.
  static constexpr int32_t ANSWER_BYTES = 6000;

  explicit AnswerBeforeStartEnds(std::unique_ptr<Transport::Abstractions::IAckRawClient> inner)
      : mInner(std::move(inner)) {}

  // Stays false until Start has seen the answer pass, and also if its wait ran out first.
  bool AnswerPassedWithinStart() const { return mAnswerPassedWithinStart.load(); }

  std::string Type() const override { return mInner->Type(); }
  bool IsValid() const override { return mInner->IsValid(); }
  bool IsStarted() const override { return mInner->IsStarted(); }
  // Starts the inner transport, then blocks until OnReceived reports that the answer went up. It
  // returns true even when the wait runs out, so a caller has to ask AnswerPassedWithinStart
  // whether the intended order happened. Init must come first, because the callbacks that arrive
  // during the wait go to mAbove.
  bool Start(Transport::OnStoppedCallback onStopped, Shared::ILogger* logger) override {
    if (!mInner->Start(std::move(onStopped), logger)) return false;
    mAnswerPassedWithinStart = mChanges.WaitFor([this] { return mAnswerPassed.load(); });
    return true;
  }
  bool Stop(StopReasonPtr reason) override { return mInner->Stop(std::move(reason)); }
  Shared::ILogger* Log() const override { return mInner->Log(); }
  std::string ToString() const override { return mInner->ToString(); }
  Transport::Abstractions::IControl* TryGetControl(const Transport::Abstractions::ControlType& type,
                                                   std::optional<std::string_view> name) override {
    return mInner->TryGetControl(type, name);
  }
  void GetControls(const Transport::Abstractions::ControlType& type, std::optional<std::string_view> name,
                   std::vector<Transport::Abstractions::IControl*>& out) override {
    mInner->GetControls(type, name, out);
  }
  // Puts this object between the two layers: the inner transport reports to it, and it passes the
  // calls on to the handler above. That handler is stored first, so a callback made during the
  // inner Init already finds it.
  bool Init(Transport::Abstractions::IAckRawClientHandler* handler) override {
    mAbove = handler;
    return mInner->Init(this);
  }
  int32_t MessageMaxByteSize() const override { return mInner->MessageMaxByteSize(); }

  Transport::AckBytes GetAckData() override { return mAbove->GetAckData(); }
  void OnConnected(Transport::Abstractions::IAckRawServerEndpoint* endPoint,
                   const Shared::ByteArraySegment& ackResponse) override {
    mAbove->OnConnected(endPoint, ackResponse);
  }
  void OnReceived(Shared::Buffer::IMemoryBufferHolder* buffer) override {
    // The size is read before the buffer is handed on, so nothing here touches it after the layer
    // above has had it. A null buffer is passed on but never counts as the answer.
    const bool answer = buffer != nullptr && buffer->ShowBufferUnsafe()->Size() >= ANSWER_BYTES;
    mAbove->OnReceived(buffer);
    if (answer) {
      // Set only after the layer above has returned, so Start is released once that layer has
      // dealt with the answer, not merely when the bytes arrived.
      mAnswerPassed = true;
      mChanges.Notify();
    }
  }
  void OnDisconnected(const StopReasonPtr& reason) override { mAbove->OnDisconnected(reason); }
  void OnStopped(const StopReasonPtr& reason) override { mAbove->OnStopped(reason); }

 private:
  std::unique_ptr<Transport::Abstractions::IAckRawClient> mInner;
  // Not owned. It is null until Init, and the forwarding callbacks don't check it.
  Transport::Abstractions::IAckRawClientHandler* mAbove = nullptr;
  // Written on the inner transport's thread and read by the thread waiting in Start, hence atomic.
  std::atomic<bool> mAnswerPassed{false};
  std::atomic<bool> mAnswerPassedWithinStart{false};
  Signal mChanges;
};

TEST(TlsLayer, AConnectionThatCompletesWhileTheClientStillStartsIsConnected) {
  TrustLoopbackIdentity();
  ProtocolTestServer host("tls|tcp|127.0.0.1:{port}", true);
  // 6000 bytes of plain text; encryption only adds to that, so the buffer carrying it reaches the
  // threshold in OnReceived.
  const Bytes answer(AnswerBeforeStartEnds::ANSWER_BYTES, 'a');
  ServeEcho(host, answer);
  ASSERT_TRUE(host.Start());
  auto inner = std::make_unique<AnswerBeforeStartEnds>(ClientTransport("tcp|127.0.0.1:" + std::to_string(host.Port())));
  // Taken before the move below gives the object away; valid only as long as `end` lives.
  AnswerBeforeStartEnds* hold = inner.get();
  TestClient<ChatTestProtocol> end(std::make_unique<AckRawTlsClient>("localhost", std::move(inner)), &ChatTable());
  ASSERT_TRUE(end.Run());
  ASSERT_TRUE(end.WaitConnected());
  // Proves that the order under test took place. If the wait in Start had run out, the other
  // checks could still pass on an ordinary connection.
  EXPECT_TRUE(hold->AnswerPassedWithinStart());
  EXPECT_EQ(end.ServerAnswer(), answer);
  // Exactly one: the early completion is neither lost nor reported a second time when Start
  // returns.
  EXPECT_EQ(end.ConnectedHooks(), 1);
}

// Servers that take the connection and never answer the handshake: a bare
// listener (the tcp layer's own acknowledgement never comes either) and a
// tcp server that acknowledges and then only answers the keep-alive, which
// holds the inner connection up for good.
struct SilentCase {
  const char* Name;
  // True picks an AckRawTcpServer, false a bare TcpListener.
  bool TcpAcknowledges;
};

class TlsSilentServer : public ::testing::TestWithParam<SilentCase> {};

TEST_P(TlsSilentServer, TheClientStopsAtItsHandshakeDeadlineWithATimeOutAndALogLine) {
  using namespace SocketTesting;
  using Transport::Transports::Tcp::AckRawTcpClient;
  using Transport::Transports::Tcp::AckRawTcpServer;
  using Transport::Transports::Tcp::TcpInfo;
  std::unique_ptr<Platform::Net::TcpListener> listener;
  Acceptor acceptor;
  StopRecorder serverStops;
  std::unique_ptr<AckRawTcpServer> server;
  int32_t port = 0;
  if (GetParam().TcpAcknowledges) {
    // Port 0 lets the system choose a free port, so the real one is read only after Start.
    server = std::make_unique<AckRawTcpServer>(Loopback(), 0, 16, Shared::DeltaTime(TcpInfo::DefaultDisconnectTimeoutSeconds * 1000));
    ASSERT_TRUE(server->Init(&acceptor));
    ASSERT_TRUE(server->Start(serverStops.Callback(), &Shared::Log::StaticLogger()));
    port = server->LocalEndPoint().Port();
  } else {
    listener = std::make_unique<Platform::Net::TcpListener>("127.0.0.1", 0);
    listener->Start(4);
    port = listener->LocalPort();
  }
  Testing::LogCapture log;
  // The inner connection keeps the tcp layer's default time-out, the
  // figure the handshake's own deadline takes by default; the test's
  // deadline is a second.
  auto inner = std::make_unique<AckRawTcpClient>(Loopback(), port, TcpInfo::DefaultDisconnectTimeout(), nullptr);
  AckRawTlsClient client("localhost", std::move(inner), Shared::DeltaTime(1000));
  ClientHandler handler;
  StopRecorder stops;
  ASSERT_TRUE(client.Init(&handler));
  // Taken before Start, so the measured time covers the whole deadline and the lower bound below
  // can't fail through a late reading.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.Start(stops.Callback(), &Shared::Log::StaticLogger()));
  std::unique_ptr<Platform::Net::TcpStream> accepted;
  // The accepted stream is kept until the test ends. Letting it go would close the connection, and
  // the client would stop for that reason instead of the deadline.
  if (listener) accepted = listener->AcceptTcpClient(5000);
  if (server) {
    // Once a session exists the tcp layer has done its part, so what remains silent is the
    // handshake alone.
    ASSERT_TRUE(acceptor.WaitSessions(1));
  }
  ASSERT_TRUE(stops.WaitFor([&] { return stops.Reasons().size() >= 1; }, std::chrono::milliseconds(15000)));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(1000));
  EXPECT_LT(took, std::chrono::milliseconds(10000));
  // Layers may wrap a stop reason in their own, so the innermost one is checked. It must come from
  // "tls" even where the tcp layer was never acknowledged.
  const StopReasonPtr reason = Innermost(stops.Reasons()[0]);
  ASSERT_TRUE(reason);
  EXPECT_EQ(reason->Source(), "tls");
  EXPECT_EQ(reason->Type(), "TimeOut");
  // The empty check comes first because a client that never connected may have no events to index.
  EXPECT_TRUE(handler.Events().empty() || handler.Events()[0] != "connected");
  bool named = false;
  for (const std::string& line : log.Formatted()) {
    named |= line.find("the TLS handshake with localhost did not finish within 1000 ms") != std::string::npos;
  }
  EXPECT_TRUE(named);
  if (server) server->Stop(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Servers, TlsSilentServer,
                         ::testing::Values(SilentCase{"AListenerThatAcceptsAndSaysNothing", false},
                                           SilentCase{"ATcpServerThatNeverAnswersTheHandshake", true}),
                         [](const ::testing::TestParamInfo<SilentCase>& param) { return std::string(param.param.Name); });

// Ties the two constants together: changing either one alone fails here.
TEST(TlsLayer, TheHandshakeWaitsAsLongAsATcpAcknowledgementByDefault) {
  EXPECT_EQ(TlsInfo::HandshakeTimeoutSeconds, Transport::Transports::Tcp::TcpInfo::DefaultDisconnectTimeoutSeconds);
}

TEST(TlsLayer, WithoutAPinOrTheSystemStoreEvenTheLoopbackServerIsRefused) {
  const ClientTrust before = CurrentClientTrust();
  ProtocolTestServer host("tls|tcp|127.0.0.1:{port}", true);
  ServeEcho(host, {});
  ASSERT_TRUE(host.Start());
  // Neither the system store nor any pin is left, so nothing can vouch for the server's
  // certificate.
  SetClientTrust(ClientTrust{false, {}});
  TestClient<ChatTestProtocol> end(ClientTransport(host.ClientAddress()), &ChatTable());
  ASSERT_TRUE(end.Run());
  EXPECT_TRUE(end.WaitStopped());
  EXPECT_EQ(end.ConnectedHooks(), 0);
  SetClientTrust(before);
}

TEST(TlsLayer, AddressesAndPins) {
  EXPECT_TRUE(IsEncryptedChain("tls|tcp|127.0.0.1:1"));
  // The tls layer counts wherever it stands in the chain, here beneath zip and reconnectable.
  EXPECT_TRUE(IsEncryptedChain("zip|reconnectable|30:tls|meta:tcp|127.0.0.1:1"));
  EXPECT_TRUE(IsEncryptedChain("tls|rudp3|127.0.0.1:1/30"));
  EXPECT_FALSE(IsEncryptedChain("tcp|127.0.0.1:1"));
  EXPECT_FALSE(IsEncryptedChain("zip|reconnectable|30:tcp|127.0.0.1:1"));
  // A host named "tls" is no layer.
  EXPECT_FALSE(IsEncryptedChain("tcp|tls:1"));

  std::string name;
  std::string nested;
  // With no name of its own, the layer takes the host of the nested address, and the nested chain
  // comes back whole.
  ASSERT_TRUE(ParseParams("tcp|127.0.0.1:7000/30", name, nested));
  EXPECT_EQ(name, "127.0.0.1");
  EXPECT_EQ(nested, "tcp|127.0.0.1:7000/30");
  // Here a name precedes the chain: it is split off at the first colon, and the rest is the nested
  // chain.
  ASSERT_TRUE(ParseParams("meta.example:zip|tcp|10.0.0.1:7000", name, nested));
  EXPECT_EQ(name, "meta.example");
  EXPECT_EQ(nested, "zip|tcp|10.0.0.1:7000");
  // An IPv6 host keeps its brackets in the name.
  ASSERT_TRUE(ParseParams("rudp3|[::1]:7000/30", name, nested));
  EXPECT_EQ(name, "[::1]");
  EXPECT_FALSE(ParseParams("", name, nested));

  const PublicKeyPin pin = TlsServerIdentity::Loopback()->Pin();
  std::vector<PublicKeyPin> pins;
  std::string error;
  // A space after the comma is accepted, and a repeated pin is kept twice rather than merged.
  ASSERT_TRUE(ParsePins(PinText(pin) + ", " + PinText(pin), pins, error)) << error;
  EXPECT_EQ(pins, (std::vector<PublicKeyPin>{pin, pin}));
  EXPECT_FALSE(ParsePins("sha1/AAAA", pins, error));
  // The prefix is right but the length is not: four base64 characters hold 3 bytes, and a SHA-256
  // digest has 32.
  EXPECT_FALSE(ParsePins("sha256/AAAA", pins, error));
  // Empty text is valid and means no pins; the output list is left empty even though it was filled
  // earlier.
  ASSERT_TRUE(ParsePins("", pins, error));
  EXPECT_TRUE(pins.empty());
  // For 65536 the expected result is 65536 - 16 - 1 - 116 = 65403.
  EXPECT_EQ(TlsInfo::MaxPlaintext(65536), 65536 - 16 - 1 - 4 * 29);
}

}  // namespace

// Stopping and destroying a client of every chain before its connection has
// completed: a connect that the far end never takes, a far end that reads
// and never answers, a server that has done every handshake but holds back
// its acceptance, and a session waiting between reconnection attempts. Stop
// and the destructor each return within a bound, and the handler hears
// nothing once Stop has returned.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "log/Log.h"
#include "net/transport/layers/TlsLayer.h"
#include "net/transport/reconnectable/ReconnectableTransports.h"
#include "platform/net/Sockets.h"
#include "testing/net/protocol/ProtocolTestServer.h"
#include "net/tests/TransportTestSupport.h"

namespace {

using namespace NetTesting;
using ProtocolTesting::Signal;
using Steady = std::chrono::steady_clock;

constexpr auto STOP_BOUND = std::chrono::seconds(2);
constexpr auto REACH_BOUND = std::chrono::seconds(15);

// Counts what the handler hears, and what it hears after Stop returned.
class LateCallCounter final : public IAckRawClientHandler {
 public:
  AckBytes GetAckData() override {
    Note("GetAckData");
    return Bytes("early-stop-key");
  }
  void OnConnected(IAckRawServerEndpoint*, const ByteArraySegment&) override {
    Note("OnConnected");
    mConnected.fetch_add(1);
  }
  void OnReceived(IMemoryBufferHolder* buffer) override {
    Note("OnReceived");
    if (buffer != nullptr) buffer->Release();
  }
  void OnDisconnected(const StopReasonPtr&) override { Note("OnDisconnected"); }
  void OnStopped(const StopReasonPtr&) override { Note("OnStopped"); }

  void StopReturned() { mStopReturned.store(true); }
  // The calls that came after Stop returned.
  std::string Late() {
    std::lock_guard<std::mutex> lock(mLock);
    return mLate;
  }
  int32_t Connected() const { return mConnected.load(); }

 private:
  void Note(const char* call) {
    if (!mStopReturned.load()) return;
    std::lock_guard<std::mutex> lock(mLock);
    mLate += std::string(mLate.empty() ? "" : " ") + call;
  }
  std::atomic<bool> mStopReturned{false};
  std::mutex mLock;
  std::string mLate;
  std::atomic<int32_t> mConnected{0};
};

// The far end of a connection that never completes.
class FarEnd {
 public:
  virtual ~FarEnd() = default;
  virtual int32_t Port() const = 0;
  // The client has got as far as this far end lets it.
  virtual bool WaitReached(ITransport& client) = 0;
  // The client of `address`, built by the far end when it must sit inside it.
  virtual std::unique_ptr<IAckRawClient> MakeClient(const std::string& address) {
    return ProtocolTesting::ClientTransport(address);
  }
};

// A listener whose backlog is full: the client's connect stays pending.
class BackloggedListener final : public FarEnd {
 public:
  BackloggedListener() : mListener("127.0.0.1", 0) {
    mListener.Start(0);
    // Takes the one place of the accept queue; nobody accepts it.
    mFiller = Platform::Net::TcpStream::Connect("127.0.0.1", mListener.LocalPort(), 2000);
  }
  int32_t Port() const override { return mListener.LocalPort(); }
  bool WaitReached(ITransport&) override { return mFiller != nullptr; }

 private:
  Platform::Net::TcpListener mListener;
  std::unique_ptr<Platform::Net::TcpStream> mFiller;
};

// Accepts one connection and reads it, never writing a byte.
class SilentTcpReader final : public FarEnd {
 public:
  SilentTcpReader() : mListener("127.0.0.1", 0) {
    mListener.Start(4);
    mThread = std::thread([this] { Serve(); });
  }
  ~SilentTcpReader() override {
    mStop.store(true);
    mThread.join();
  }
  int32_t Port() const override { return mListener.LocalPort(); }
  bool WaitReached(ITransport&) override {
    return mChanges.WaitFor([this] { return mRead.load(); }, REACH_BOUND);
  }

 private:
  void Serve() {
    std::unique_ptr<Platform::Net::TcpStream> stream;
    while (!mStop.load() && !stream) stream = mListener.AcceptTcpClient(20);
    std::vector<uint8_t> buffer(4096);
    while (stream && !mStop.load()) {
      try {
        const std::optional<size_t> n = stream->Receive(buffer.data(), buffer.size(), 20);
        if (n && *n == 0) break;
        if (n) {
          mRead.store(true);
          mChanges.Notify();
        }
      } catch (const std::exception&) {
        break;
      }
    }
  }

  Platform::Net::TcpListener mListener;
  std::atomic<bool> mStop{false};
  std::atomic<bool> mRead{false};
  Signal mChanges;
  std::thread mThread;
};

// A datagram socket that reads what comes and never answers.
class SilentUdpReader final : public FarEnd {
 public:
  explicit SilentUdpReader(int32_t port = 0) {
    mSocket.Bind("127.0.0.1", port);
    mThread = std::thread([this] { Serve(); });
  }
  ~SilentUdpReader() override {
    mStop.store(true);
    mThread.join();
  }
  int32_t Port() const override { return mSocket.LocalPort(); }
  bool WaitReached(ITransport&) override {
    return mChanges.WaitFor([this] { return mRead.load(); }, REACH_BOUND);
  }

 private:
  void Serve() {
    std::vector<uint8_t> buffer(65536);
    while (!mStop.load()) {
      try {
        if (mSocket.Receive(buffer.data(), buffer.size(), 20)) {
          mRead.store(true);
          mChanges.Notify();
        }
      } catch (const std::exception&) {
        break;
      }
    }
  }

  Platform::Net::UdpSocket mSocket;
  std::atomic<bool> mStop{false};
  std::atomic<bool> mRead{false};
  Signal mChanges;
  std::thread mThread;
};

// Takes no decision on a client until released (or the test's bound passes)
// and then refuses it; it runs on the server's threads only.
class WithholdingAcknowledger final : public IRawServerAcknowledger<IAckRawServerHandler> {
 public:
  std::shared_ptr<IAckRawServerHandler> TryAck(const ByteArraySegment&, ILogger*) override {
    mAsked.store(true);
    mChanges.Notify();
    mChanges.WaitFor([this] { return mReleased.load(); }, REACH_BOUND);
    return nullptr;
  }
  bool WaitAsked() {
    return mChanges.WaitFor([this] { return mAsked.load(); }, REACH_BOUND);
  }
  void Release() {
    mReleased.store(true);
    mChanges.Notify();
  }

 private:
  std::atomic<bool> mAsked{false};
  std::atomic<bool> mReleased{false};
  Signal mChanges;
};

// A server that has done every handshake of the chain but holds back its
// acceptance of the user's acknowledgement data.
class AcceptanceWithheld final : public FarEnd {
 public:
  explicit AcceptanceWithheld(const std::string& chainTemplate) : mServer(chainTemplate, &mAcknowledger) {}
  ~AcceptanceWithheld() override { mAcknowledger.Release(); }
  int32_t Port() const override { return mServer.Started() ? mServer.Port() : 0; }
  bool WaitReached(ITransport&) override { return mAcknowledger.WaitAsked(); }

 private:
  WithholdingAcknowledger mAcknowledger;
  ProtocolTesting::RawTestServer mServer;
};

// Accepts every client with an answer.
class AcceptingAcknowledger final : public IRawServerAcknowledger<IAckRawServerHandler> {
 public:
  std::shared_ptr<IAckRawServerHandler> TryAck(const ByteArraySegment&, ILogger*) override {
    return std::make_shared<ServerRecorder>();
  }
};

// A client that was connected once and lost its server: a session waits
// between attempts to a port that refuses, and a "rudp3" client tries to
// reach the server again at its old port, where only a silent socket reads.
class ServerGoneAway final : public FarEnd {
 public:
  explicit ServerGoneAway(const std::string& chainTemplate) : mServer(chainTemplate, &mAcknowledger) {}
  int32_t Port() const override { return mPort; }
  bool WaitReached(ITransport& client) override {
    auto* connecting = dynamic_cast<Transport::Transports::Core::AckRawClient*>(&client);
    Signal changes;
    if (connecting == nullptr ||
        !changes.WaitFor([&] { return connecting->IsConnected(); }, REACH_BOUND, std::chrono::milliseconds(5))) {
      return false;
    }
    mServer.Stop();
    if (auto* session = dynamic_cast<Transport::Transports::Reconnectable::AckRawReconnectableClient*>(&client)) {
      // The first attempt after the loss has been made and refused.
      return changes.WaitFor([&] { return session->Logic() != nullptr && session->Logic()->Attempts() >= 2; },
                             REACH_BOUND, std::chrono::milliseconds(5));
    }
    try {
      mSilent = std::make_unique<SilentUdpReader>(mPort);
    } catch (const std::exception&) {
      return false;
    }
    return mSilent->WaitReached(client);
  }

 private:
  AcceptingAcknowledger mAcknowledger;
  ProtocolTesting::RawTestServer mServer;
  int32_t mPort = mServer.Started() ? mServer.Port() : 0;
  std::unique_ptr<SilentUdpReader> mSilent;
};

// The inner transport of a tls client that loses every received buffer of
// at least ANSWER_BYTES: the handshake's records are far smaller, so only
// the server's answer goes, and the client waits for it for ever while the
// server holds an open connection.
class AnswerLosingInner final : public IAckRawClient, public IAckRawClientHandler {
 public:
  static constexpr int32_t ANSWER_BYTES = 6000;

  explicit AnswerLosingInner(std::unique_ptr<IAckRawClient> inner) : mInner(std::move(inner)) {}
  bool WaitLost() {
    return mChanges.WaitFor([this] { return mLost.load(); }, REACH_BOUND);
  }

  std::string Type() const override { return mInner->Type(); }
  bool IsValid() const override { return mInner->IsValid(); }
  bool IsStarted() const override { return mInner->IsStarted(); }
  bool Start(Transport::OnStoppedCallback onStopped, Shared::ILogger* logger) override {
    return mInner->Start(std::move(onStopped), logger);
  }
  bool Stop(StopReasonPtr reason) override { return mInner->Stop(std::move(reason)); }
  Shared::ILogger* Log() const override { return mInner->Log(); }
  std::string ToString() const override { return mInner->ToString(); }
  IControl* TryGetControl(const ControlType& type, std::optional<std::string_view> name) override {
    return mInner->TryGetControl(type, name);
  }
  void GetControls(const ControlType& type, std::optional<std::string_view> name,
                   std::vector<IControl*>& out) override {
    mInner->GetControls(type, name, out);
  }
  bool Init(IAckRawClientHandler* handler) override {
    mAbove = handler;
    return mInner->Init(this);
  }
  int32_t MessageMaxByteSize() const override { return mInner->MessageMaxByteSize(); }

  AckBytes GetAckData() override { return mAbove->GetAckData(); }
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) override {
    mAbove->OnConnected(endPoint, ackResponse);
  }
  void OnReceived(IMemoryBufferHolder* buffer) override {
    if (buffer != nullptr && buffer->ShowBufferUnsafe()->Size() >= ANSWER_BYTES) {
      buffer->Release();
      mLost.store(true);
      mChanges.Notify();
      return;
    }
    mAbove->OnReceived(buffer);
  }
  void OnDisconnected(const StopReasonPtr& reason) override { mAbove->OnDisconnected(reason); }
  void OnStopped(const StopReasonPtr& reason) override { mAbove->OnStopped(reason); }

 private:
  std::unique_ptr<IAckRawClient> mInner;
  IAckRawClientHandler* mAbove = nullptr;
  std::atomic<bool> mLost{false};
  Signal mChanges;
};

// Accepts every client with an answer too large to pass AnswerLosingInner.
class LargeAnswerAcknowledger final : public IRawServerAcknowledger<IAckRawServerHandler> {
 public:
  std::shared_ptr<IAckRawServerHandler> TryAck(const ByteArraySegment&, ILogger*) override {
    auto handler = std::make_shared<ServerRecorder>();
    handler->mResponse = ByteArray(AnswerLosingInner::ANSWER_BYTES, 'a');
    return handler;
  }
};

// A tls server that has accepted the client, whose answer the client lost.
class AnswerLost final : public FarEnd {
 public:
  explicit AnswerLost(const std::string& chainTemplate) : mServer(chainTemplate, &mAcknowledger) {}
  int32_t Port() const override { return mServer.Started() ? mServer.Port() : 0; }
  bool WaitReached(ITransport&) override { return mInner != nullptr && mInner->WaitLost(); }
  std::unique_ptr<IAckRawClient> MakeClient(const std::string& address) override {
    // "tls|tcp|host:port": the tls layer over a tcp client of its own.
    auto inner = std::make_unique<AnswerLosingInner>(ProtocolTesting::ClientTransport(address.substr(4)));
    mInner = inner.get();
    return std::make_unique<Transport::Transports::Tls::AckRawTlsClient>("127.0.0.1", std::move(inner));
  }

 private:
  LargeAnswerAcknowledger mAcknowledger;
  ProtocolTesting::RawTestServer mServer;
  AnswerLosingInner* mInner = nullptr;
};

enum class Early { ConnectPending, PeerSilent, AcceptanceWithheld, AnswerLost, ReconnectBackoff };

struct EarlyCase {
  const char* Name;
  // Client and server chain, "{port}" where the port goes.
  const char* Chain;
  Early State;
  bool Datagrams;
};

std::unique_ptr<FarEnd> MakeFarEnd(const EarlyCase& c) {
  switch (c.State) {
    case Early::ConnectPending: return std::make_unique<BackloggedListener>();
    case Early::PeerSilent:
      if (c.Datagrams) return std::make_unique<SilentUdpReader>();
      return std::make_unique<SilentTcpReader>();
    case Early::AcceptanceWithheld: return std::make_unique<AcceptanceWithheld>(c.Chain);
    case Early::AnswerLost: return std::make_unique<AnswerLost>(c.Chain);
    case Early::ReconnectBackoff: return std::make_unique<ServerGoneAway>(c.Chain);
  }
  return nullptr;
}

class EarlyStop : public ::testing::TestWithParam<EarlyCase> {};

TEST_P(EarlyStop, StopAndDestructionReturnPromptlyAndNothingIsHeardAfterStop) {
  const EarlyCase& c = GetParam();
  ProtocolTesting::TrustLoopbackIdentity();
  std::unique_ptr<FarEnd> far = MakeFarEnd(c);
  ASSERT_GT(far->Port(), 0);
  std::unique_ptr<IAckRawClient> client = far->MakeClient(ProtocolTesting::WithPort(c.Chain, far->Port()));
  ASSERT_TRUE(client);
  // Both outlive a client that hangs: it is then left behind, never freed.
  auto* handler = new LateCallCounter();
  auto* stops = new StopLog();
  ASSERT_TRUE(client->Init(handler));
  ASSERT_TRUE(client->Start(stops->Callback(), &Shared::Log::StaticLogger()));
  ASSERT_TRUE(far->WaitReached(*client)) << "the client never got as far as the far end lets it";
  // Only a session that lost its connection was connected before.
  const int32_t connectedBefore = c.State == Early::ReconnectBackoff ? 1 : 0;
  EXPECT_EQ(handler->Connected(), connectedBefore);

  struct Timing {
    std::mutex Lock;
    std::condition_variable Changed;
    std::optional<Steady::duration> Stop;
    std::optional<Steady::duration> Destroy;
  };
  auto timing = std::make_shared<Timing>();
  IAckRawClient* raw = client.release();
  std::thread stopper([timing, raw, handler] {
    const auto start = Steady::now();
    raw->Stop(nullptr);
    handler->StopReturned();
    const auto stopped = Steady::now();
    {
      std::lock_guard<std::mutex> lock(timing->Lock);
      timing->Stop = stopped - start;
    }
    timing->Changed.notify_all();
    delete raw;
    const auto destroyed = Steady::now();
    {
      std::lock_guard<std::mutex> lock(timing->Lock);
      timing->Destroy = destroyed - stopped;
    }
    timing->Changed.notify_all();
  });
  std::optional<Steady::duration> stopTook;
  std::optional<Steady::duration> destroyTook;
  {
    std::unique_lock<std::mutex> lock(timing->Lock);
    timing->Changed.wait_for(lock, 2 * STOP_BOUND + std::chrono::seconds(1),
                             [&] { return timing->Destroy.has_value(); });
    stopTook = timing->Stop;
    destroyTook = timing->Destroy;
  }
  if (!destroyTook) {
    // Whatever still runs keeps the client, its handler and the far end.
    ADD_FAILURE() << (stopTook ? "destroying the client has not returned" : "Stop has not returned");
    stopper.detach();
    (void)far.release();
    return;
  }
  stopper.join();
  EXPECT_LT(*stopTook, STOP_BOUND) << "Stop took too long";
  EXPECT_LT(*destroyTook, STOP_BOUND) << "destroying the client took too long";
  // The far end goes too (a server with the client's connection open).
  auto farGone = std::make_shared<std::atomic<bool>>(false);
  auto farChanges = std::make_shared<Signal>();
  FarEnd* farRaw = far.release();
  std::thread closer([farRaw, farGone, farChanges] {
    delete farRaw;
    farGone->store(true);
    farChanges->Notify();
  });
  if (!farChanges->WaitFor([&] { return farGone->load(); },
                           std::chrono::duration_cast<std::chrono::milliseconds>(STOP_BOUND))) {
    ADD_FAILURE() << "the far end has not closed";
    closer.detach();
    return;
  }
  closer.join();
  EXPECT_EQ(handler->Late(), "") << "the handler was called after Stop returned";
  EXPECT_EQ(handler->Connected(), connectedBefore);
  delete handler;
  delete stops;
}

INSTANTIATE_TEST_SUITE_P(
    Chains, EarlyStop,
    ::testing::Values(
        EarlyCase{"TcpConnectPending", "tcp|127.0.0.1:{port}", Early::ConnectPending, false},
        EarlyCase{"TcpAckUnanswered", "tcp|127.0.0.1:{port}", Early::PeerSilent, false},
        EarlyCase{"TcpAcceptanceWithheld", "tcp|127.0.0.1:{port}", Early::AcceptanceWithheld, false},
        EarlyCase{"TlsConnectPending", "tls|tcp|127.0.0.1:{port}", Early::ConnectPending, false},
        EarlyCase{"TlsHandshakeUnanswered", "tls|tcp|127.0.0.1:{port}", Early::PeerSilent, false},
        EarlyCase{"TlsAcceptanceWithheld", "tls|tcp|127.0.0.1:{port}", Early::AcceptanceWithheld, false},
        EarlyCase{"TlsAnswerLost", "tls|tcp|127.0.0.1:{port}", Early::AnswerLost, false},
        EarlyCase{"SessionConnectPending", "zip|reconnectable|30:tcp|127.0.0.1:{port}", Early::ConnectPending, false},
        EarlyCase{"SessionUnanswered", "zip|reconnectable|30:tcp|127.0.0.1:{port}", Early::PeerSilent, false},
        EarlyCase{"SessionAcceptanceWithheld", "zip|reconnectable|30:tcp|127.0.0.1:{port}", Early::AcceptanceWithheld,
                  false},
        EarlyCase{"SessionReconnectBackoff", "reconnectable|30:tcp|127.0.0.1:{port}", Early::ReconnectBackoff, false},
        EarlyCase{"ReliableUnanswered", "reliable|30:udp|127.0.0.1:{port}", Early::PeerSilent, true},
        EarlyCase{"ReliableAcceptanceWithheld", "reliable|30:udp|127.0.0.1:{port}", Early::AcceptanceWithheld, true},
        EarlyCase{"SealedUnanswered", "reliable|30:seal|udp|127.0.0.1:{port}", Early::PeerSilent, true},
        EarlyCase{"SealedAcceptanceWithheld", "reliable|30:seal|udp|127.0.0.1:{port}", Early::AcceptanceWithheld,
                  true},
        EarlyCase{"TlsRudp3Unanswered", "tls|rudp3|127.0.0.1:{port}/30", Early::PeerSilent, true},
        EarlyCase{"TlsRudp3AcceptanceWithheld", "tls|rudp3|127.0.0.1:{port}/30", Early::AcceptanceWithheld, true},
        EarlyCase{"TlsRudp3Reconnecting", "tls|rudp3|127.0.0.1:{port}/30:3", Early::ReconnectBackoff, true}),
    [](const ::testing::TestParamInfo<EarlyCase>& param) { return std::string(param.param.Name); });

}  // namespace

#pragma once

// A test server of the declarative protocol on the real server factories:
// any protocol class and model-hash table, at 127.0.0.1 on a port the OS
// picks, over any acknowledged server chain whose innermost transport is
// "tcp" or "rudp3" ("tcp|127.0.0.1:{port}", "rudp3|127.0.0.1:{port}/30",
// "zip|reconnectable|30:tcp|127.0.0.1:{port}"). The address template is the
// client's; the server binds port 0 and ClientAddress() fills in the port.
// Also a client protocol for tests and a raw TCP peer that answers the
// handshake and then stays silent. Every wait is bounded by its own deadline.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <algorithm>
#include <thread>
#include <vector>

#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "net/protocol/ClientProtocol.h"
#include "net/protocol/ServerProtocol.h"
#include "net/transport/Abstractions.h"
#include "net/transport/layers/TlsLayer.h"
#include "platform/net/AsyncTcp.h"
#include "platform/net/Sockets.h"
#include "servers/protocol/ChangeSignal.h"

namespace ProtocolTesting {

using NewProtocol::AckRawServerProtocol;
using NewProtocol::IModelsHashDB;
using Transport::StopReasonPtr;
using Bytes = std::vector<uint8_t>;

inline constexpr auto PROTOCOL_WAIT = Servers::Protocol::SERVER_WAIT;

// A change counter to wait on (the offline servers' own).
using Signal = Servers::Protocol::ChangeSignal;

// The server end of one client for any protocol class: `setup` registers the
// processors on the new protocol object (on the transport's thread).
template <class TProtocol>
class TestServerSession final : public AckRawServerProtocol {
 public:
  using Setup = std::function<void(TProtocol& protocol, TestServerSession& session)>;

  // The signal is shared: a transport's thread may end a session after the
  // log that made it is gone.
  TestServerSession(Setup setup, Bytes answer, std::shared_ptr<Signal> signal)
      : mSetup(std::move(setup)), mAnswer(std::move(answer)), mSignal(std::move(signal)) {
    Stopped.Add([this] {
      mStopped.store(true);
      mSignal->Notify();
    });
  }

  TProtocol* Declarations() const { return dynamic_cast<TProtocol*>(GetProtocol()); }
  bool IsConnectedToClient() const { return mConnected.load(); }
  bool HasStopped() const { return mStopped.load(); }
  Signal& Changes() { return *mSignal; }

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override {
    auto protocol = std::make_unique<TProtocol>();
    if (mSetup) mSetup(*protocol, *this);
    return protocol;
  }
  Transport::AckUtils::ByteArray GetServerAckResponse() override { return mAnswer; }
  void OnClientConnected() override {
    mConnected.store(true);
    mSignal->Notify();
  }

 private:
  Setup mSetup;
  Bytes mAnswer;
  std::shared_ptr<Signal> mSignal;
  std::atomic<bool> mConnected{false};
  std::atomic<bool> mStopped{false};
};

// What a factory made: the acknowledgement data it saw and its sessions.
template <class TProtocol>
class SessionLog {
 public:
  using Session = TestServerSession<TProtocol>;

  void Add(const Shared::ByteArraySegment& ackData, std::shared_ptr<Session> session) {
    {
      std::lock_guard<std::mutex> guard(mLock);
      Bytes bytes;
      if (ackData.IsValid() && ackData.Count() > 0) {
        bytes.assign(ackData.Array()->data() + ackData.Offset(),
                     ackData.Array()->data() + ackData.Offset() + ackData.Count());
      }
      mAckData.push_back(std::move(bytes));
      if (session) mSessions.push_back(session);
    }
    Changes.Notify();
  }
  std::vector<Bytes> AckData() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mAckData;
  }
  std::shared_ptr<Session> At(size_t index) const {
    std::lock_guard<std::mutex> guard(mLock);
    return index < mSessions.size() ? mSessions[index].lock() : nullptr;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mSessions.size();
  }
  // The first session once it is connected, or null at the deadline.
  std::shared_ptr<Session> WaitConnected(size_t index = 0) {
    std::shared_ptr<Session> found;
    Changes.WaitFor([&] {
      found = At(index);
      return found && found->IsConnectedToClient();
    });
    return found && found->IsConnectedToClient() ? found : nullptr;
  }

  std::shared_ptr<Signal> SharedChanges() const { return mChanges; }

 private:
  std::shared_ptr<Signal> mChanges = std::make_shared<Signal>();

 public:
  Signal& Changes = *mChanges;

 private:
  mutable std::mutex mLock;
  std::vector<Bytes> mAckData;
  std::vector<std::weak_ptr<Session>> mSessions;
};

template <class TProtocol>
class TestServerFactory final : public NewProtocol::AckRawServerProtocolFactory<TProtocol> {
 public:
  using Setup = typename TestServerSession<TProtocol>::Setup;

  TestServerFactory(const IModelsHashDB* table, std::unique_ptr<Transport::Abstractions::IAckRawServer> transport,
                    Setup setup, Bytes answer)
      : NewProtocol::AckRawServerProtocolFactory<TProtocol>(table, std::move(transport)),
        mSetup(std::move(setup)),
        mAnswer(std::move(answer)) {}

  SessionLog<TProtocol> Sessions;

 protected:
  std::shared_ptr<AckRawServerProtocol> ConstructSSP(const Shared::ByteArraySegment& ackData, Shared::ILogger*) override {
    auto session = std::make_shared<TestServerSession<TProtocol>>(mSetup, mAnswer, Sessions.SharedChanges());
    Sessions.Add(ackData, session);
    return session;
  }

 private:
  Setup mSetup;
  Bytes mAnswer;
};

template <class TProtocol>
class TestSubFactory final : public NewProtocol::AckRawServerProtocolSubFactory<TProtocol> {
 public:
  using Setup = typename TestServerSession<TProtocol>::Setup;
  TestSubFactory(Setup setup, SessionLog<TProtocol>* log) : mSetup(std::move(setup)), mLog(log) {}
  std::shared_ptr<AckRawServerProtocol> ConstructSSP(const Shared::ByteArraySegment& ackData, Shared::ILogger*) override {
    auto session = std::make_shared<TestServerSession<TProtocol>>(mSetup, Bytes{}, mLog->SharedChanges());
    mLog->Add(ackData, session);
    return session;
  }

 private:
  Setup mSetup;
  SessionLog<TProtocol>* mLog;
};

// Pins the loopback test identity in the process's client trust (what a
// server of a "tls" chain without an identity of its own does).
void TrustLoopbackIdentity();

// The server end: its transport chain and one factory over it.
class ProtocolTestServer {
 public:
  // `clientAddressTemplate` holds "{port}" where the port goes. With
  // `ownIoThread` a "tcp" server runs on an event loop of its own, as a
  // server in another process would, instead of the one its clients share.
  // A "tls" layer serves `identity` (null: the loopback test identity).
  explicit ProtocolTestServer(std::string clientAddressTemplate, bool ownIoThread = false,
                              std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> identity = nullptr);
  ~ProtocolTestServer();
  ProtocolTestServer(const ProtocolTestServer&) = delete;
  ProtocolTestServer& operator=(const ProtocolTestServer&) = delete;

  // One protocol class. Valid while the server lives.
  template <class TProtocol>
  TestServerFactory<TProtocol>& Serve(const IModelsHashDB* table, typename TestServerFactory<TProtocol>::Setup setup,
                                      Bytes answer = {}) {
    auto factory = std::make_unique<TestServerFactory<TProtocol>>(table, TakeTransport(), std::move(setup),
                                                                  std::move(answer));
    TestServerFactory<TProtocol>& ref = *factory;
    mFactory = std::move(factory);
    return ref;
  }
  // A factory of the test's own over the server's transport, made as
  // TFactory(table, transport, args...). Valid while the server lives.
  template <class TFactory, class... A>
  TFactory& ServeWith(const IModelsHashDB* table, A&&... args) {
    auto factory = std::make_unique<TFactory>(table, TakeTransport(), std::forward<A>(args)...);
    TFactory& ref = *factory;
    mFactory = std::move(factory);
    return ref;
  }
  // Several protocol classes; register their sub-factories before Start.
  NewProtocol::AckRawServerProtocolMultiFactory& ServeMany(const IModelsHashDB* table);

  // The factory's drivers and the transport; false when either fails.
  bool Start(int32_t threads = 2, Shared::DeltaTime period = Shared::DeltaTime(5));
  int32_t Port() const;
  std::string ClientAddress() const;
  NewProtocol::AckRawServerProtocolFactoryBase* Factory() const { return mFactory.get(); }
  // Stops the factory and its transport now.
  void Stop();

 private:
  std::unique_ptr<Transport::Abstractions::IAckRawServer> TakeTransport();

  std::string mTemplate;
  // Declared first: it outlives the transport that runs on it.
  std::unique_ptr<Platform::Net::IoService> mIo;
  std::unique_ptr<Transport::Abstractions::IAckRawServer> mTransport;
  std::function<int32_t()> mPortOf;
  std::unique_ptr<NewProtocol::AckRawServerProtocolFactoryBase> mFactory;
};

// The client end for tests: any protocol class, its acknowledgement data,
// processors set by `setup`, accepting exactly when the hashes agree unless
// told otherwise, run on a threaded driver of its own.
template <class TProtocol>
class TestClient final : public NewProtocol::AckRawClientProtocol {
 public:
  using Setup = std::function<void(TProtocol& protocol)>;

  TestClient(std::unique_ptr<Transport::Abstractions::IAckRawClient> transport, const IModelsHashDB* table,
             Setup setup = {}, Bytes ackData = {})
      : AckRawClientProtocol(std::move(transport), table, Shared::UtcNowDateTimeProvider::Instance(), true),
        mSetup(std::move(setup)),
        mAckData(std::move(ackData)) {
    Stopped.Add([this] {
      mStopped.store(true);
      Changes.Notify();
    });
  }
  ~TestClient() override { StopAndJoin(); }

  // Starts the protocol on a driver of its own (a 1 ms tick).
  bool Run() {
    mDriver = std::make_unique<Shared::PeriodicLogicThreadedDriver>(Shared::DeltaTime(1), 0);
    return mDriver->Start(this, nullptr);
  }
  // Stops the protocol and waits for its driver's thread.
  void StopAndJoin() {
    Stop(nullptr);
    mDriver.reset();
  }

  TProtocol* Declarations() const { return dynamic_cast<TProtocol*>(GetProtocol()); }
  // The connected hook runs inside the state change, before IsConnected
  // reads the new state: look again every millisecond too.
  bool WaitConnected() {
    return Changes.WaitFor([this] { return IsConnected(); },
                           std::chrono::duration_cast<std::chrono::milliseconds>(PROTOCOL_WAIT),
                           std::chrono::milliseconds(1));
  }
  bool WaitStopped() {
    return Changes.WaitFor([this] { return mStopped.load(); });
  }
  bool HasStopped() const { return mStopped.load(); }
  int32_t ConnectedHooks() const { return mConnectedHooks.load(); }
  int32_t DisconnectedHooks() const { return mDisconnectedHooks.load(); }
  Bytes ServerAnswer() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mServerAnswer;
  }

  // When set, decides on the handshake instead of the hash comparison.
  std::function<bool(bool protocolIsValid)> Decide;
  Signal Changes;

  Transport::AckBytes GetAckData() override { return mAckData; }

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override {
    auto protocol = std::make_unique<TProtocol>();
    if (mSetup) mSetup(*protocol);
    return protocol;
  }
  bool OnConnecting(bool protocolIsValid, const Shared::ByteArraySegment& ackResponse) override {
    {
      std::lock_guard<std::mutex> guard(mLock);
      mServerAnswer.clear();
      if (ackResponse.IsValid() && ackResponse.Count() > 0) {
        mServerAnswer.assign(ackResponse.Array()->data() + ackResponse.Offset(),
                             ackResponse.Array()->data() + ackResponse.Offset() + ackResponse.Count());
      }
    }
    Changes.Notify();
    return Decide ? Decide(protocolIsValid) : protocolIsValid;
  }
  void OnConnected() override {
    ++mConnectedHooks;
    Changes.Notify();
  }
  void OnDisconnected() override {
    ++mDisconnectedHooks;
    Changes.Notify();
  }
  void OnProtocolStopped(const StopReasonPtr&) override { Changes.Notify(); }

 private:
  Setup mSetup;
  Bytes mAckData;
  std::unique_ptr<Shared::PeriodicLogicThreadedDriver> mDriver;
  mutable std::mutex mLock;
  Bytes mServerAnswer;
  std::atomic<bool> mStopped{false};
  std::atomic<int32_t> mConnectedHooks{0};
  std::atomic<int32_t> mDisconnectedHooks{0};
};

// The client transport of an address, from the client's factory.
std::unique_ptr<Transport::Abstractions::IAckRawClient> ClientTransport(const std::string& address);

// A TCP peer at 127.0.0.1 that answers the first acknowledgement request
// with "AckTcp-OK" and `answer`, then sends nothing more while the
// connection lasts.
// A raw server of a chain template ("tls|tcp|127.0.0.1:{port}") on an
// event loop of its own, answering through `acknowledger` (which outlives it).
class RawTestServer {
 public:
  RawTestServer(const std::string& chainTemplate,
                Transport::Abstractions::IRawServerAcknowledger<Transport::Abstractions::IAckRawServerHandler>*
                    acknowledger);
  ~RawTestServer();
  RawTestServer(const RawTestServer&) = delete;
  RawTestServer& operator=(const RawTestServer&) = delete;

  bool Started() const { return mStarted; }
  int32_t Port() const;
  // Stops and destroys the transport now.
  void Stop();

 private:
  // Declared first: it outlives the transport that runs on it.
  std::unique_ptr<Platform::Net::IoService> mIo;
  std::function<int32_t()> mPortOf;
  std::unique_ptr<Transport::Abstractions::IAckRawServer> mServer;
  bool mStarted = false;
};

// A chain template's "{port}" replaced by `port`.
std::string WithPort(const std::string& chainTemplate, int32_t port);

class SilentTcpServer {
 public:
  explicit SilentTcpServer(Bytes answer);
  ~SilentTcpServer();
  int32_t Port() const { return mListener.LocalPort(); }
  // Whether the acknowledgement was answered.
  bool WaitAnswered();

 private:
  void Serve();

  Bytes mAnswer;
  Platform::Net::TcpListener mListener;
  std::atomic<bool> mStop{false};
  std::atomic<bool> mAnswered{false};
  Signal mChanges;
  std::thread mThread;
};

}  // namespace ProtocolTesting

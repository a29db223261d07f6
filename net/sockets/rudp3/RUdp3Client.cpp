/*
 * Runs a client transport over the reliable UDP library as one periodic logic. Init must set the
 * handler before TryStart starts a driver; LogicStarted then connects and builds the session,
 * LogicTick drives the session and the network manager, and LogicStopped shuts both down and tells
 * the handler why. Library events arrive at the Listener, pass an address check in the client and
 * go on to the session. When reconnect attempts are configured, the session works on a wrapper
 * that replaces a lost connection with a new one. The producer at the end builds the client from
 * its text params.
 */
#include "net/sockets/rudp3/RUdp3Client.h"

#include <stdexcept>

#include "core/time/DateTimeProviders.h"
#include "log/Log.h"

namespace Transport::Transports::RUdp3 {

namespace {
const std::string kSource(RUdp3Info::TransportName);
constexpr int32_t DriverStackKb = 128;
}  // namespace

// ---------------------------------------------------------------- Listener

class AckRUdp3Client::Listener final : public Platform::RUdp::INetEventListener {
 public:
  explicit Listener(AckRUdp3Client* owner) : mOwner(owner) {}
  void OnPeerConnected(const PeerPtr& peer) override { mOwner->OnPeerConnected(peer); }
  void OnPeerDisconnected(const PeerPtr& peer, const DisconnectInfo& info) override {
    mOwner->OnPeerDisconnected(peer, info);
  }
  void OnNetworkError(const Platform::Net::SocketAddress& endPoint, Platform::Net::SocketError error) override {
    mOwner->Log()->e("NetworkError = {0}, peer = {1}", Platform::Net::SocketErrorName(error), endPoint.ToString());
  }
  void OnNetworkReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod method) override {
    mOwner->OnNetworkReceive(peer, reader, method);
  }
  void OnConnectionRequest(Platform::RUdp::ConnectionRequest& request) override {
    mOwner->Log()->w("ConnectionRequestEvent received on client side!");
    // A client takes no incoming connections, so the request is turned down rather than left
    // pending.
    request.Reject();
  }

 private:
  // A plain pointer is enough: the client owns this listener and destroys the manager that calls
  // it in its destructor body, before its members go.
  AckRUdp3Client* mOwner;
};

// ---------------------------------------------------------------- AckRUdp3Client

AckRUdp3Client::AckRUdp3Client(Platform::Net::IpAddress ipAddress, int32_t port, Shared::DeltaTime disconnectTimeout,
                               int32_t reconnectAttempts, Shared::IPeriodicLogicRunner* logicRunner, MsClock clock)
    : mTrafficCollector(kSource, Shared::UtcNowDateTimeProvider::Instance()),
      mRemoteEndPoint(ipAddress, port),
      mDisconnectTimeout(disconnectTimeout),
      mReconnectAttempts(reconnectAttempts),
      mLogicRunner(logicRunner),
      mTestClock(static_cast<bool>(clock)),
      mClock(clock ? std::move(clock) : MsClock(UtcNowMs)),
      mListener(std::make_unique<Listener>(this)) {
  AppendControl(&mTrafficCollector);
  // The library's timers run on the steady clock unless a test gives its own.
  Platform::RUdp::NetManager::Clock libraryClock;
  if (mTestClock) libraryClock = mClock;
  mNetManager = std::make_unique<Platform::RUdp::NetManager>(mListener.get(), std::move(libraryClock));
  mNetManager->AutoRecycle = true;
  mNetManager->DisconnectTimeout = mDisconnectTimeout.MilliSeconds();
  // Element buffers are small (MessageMaxByteSize); what a peer may make us
  // assemble is bounded like the TCP transports' frames.
  mNetManager->MaxMessageSize = RUdp3Info::MaxReceiveMessageSize;
  // As many attempts as whole reconnect delays fit into the time-out, but at least one. With a
  // delay of 500 ms, 10000 ms would give 20 attempts; a time-out below the delay divides to 0 and
  // is raised to 1.
  mNetManager->MaxConnectAttempts = std::max(1, mDisconnectTimeout.MilliSeconds() / mNetManager->ReconnectDelay);
}

AckRUdp3Client::~AckRUdp3Client() {
  try {
    // An exception must not leave a destructor, so whatever Stop throws ends here.
    Stop(nullptr);
  } catch (...) {
  }
  // The own driver joins its thread here (LogicStopped runs first if due).
  mOwnDriver.reset();
  // The session goes before the manager, because its connections hold peers that the manager made.
  mSession.reset();
  mNetManager.reset();
}

std::string AckRUdp3Client::ToString() const { return "rudp3-client[" + mRemoteEndPoint.ToString() + "]"; }

bool AckRUdp3Client::Init(Abstractions::IAckRawClientHandler* handler) {
  if (handler == nullptr || mUserHandler.load(std::memory_order_acquire) != nullptr) {
    // A second Init fails and also clears the handler set by the first, so TryStart refuses until
    // another Init succeeds.
    mUserHandler.store(nullptr, std::memory_order_release);
    return false;
  }
  mUserHandler.store(AckRawClientHandler::Test(handler, [this](const std::string& violation) {
                       Log()->e("{0}", violation);
                     }),
                     std::memory_order_release);
  return true;
}

bool AckRUdp3Client::TryStart() {
  if (mUserHandler.load(std::memory_order_acquire) == nullptr) {
    Log()->e("User handler is null. Did you invoke Init() method?");
    return false;
  }
  const auto period = Shared::DeltaTime::FromMiliseconds(RUdp3Info::LogicClientQuantLength);
  if (mLogicRunner != nullptr) {
    mDriverCtl = mLogicRunner->Run(this, period);
    // mDriver points at whichever driver is in use, the runner's or the own one, so OnStopped need
    // not know which. It is null when the runner gave no control object.
    mDriver.store(mDriverCtl.get(), std::memory_order_release);
    return mDriverCtl != nullptr;
  }
  mOwnDriver = std::make_unique<Shared::PeriodicLogicThreadedDriver>(period, DriverStackKb);
  // Published before Start, so a stop that comes as soon as the thread runs already finds the
  // driver.
  mDriver.store(mOwnDriver.get(), std::memory_order_release);
  return mOwnDriver->Start(this, Log());
}

void AckRUdp3Client::OnStopped(const StopReasonPtr& reason) {
  {
    std::lock_guard<std::mutex> lock(mStopLock);
    // The reason is stored before the driver is told to stop, because LogicStopped reads it from
    // here.
    mStopReason = reason;
  }
  if (Shared::ILogicDriverCtl* driver = mDriver.load(std::memory_order_acquire)) driver->Stop();
}

// The request opens with one byte, 0 for the first connect and 1 for a reconnect, followed by the
// handler's ack data; null or empty ack data adds nothing. The handler must be set, which TryStart
// has checked.
NetDataWriter AckRUdp3Client::ConnectionRequestData(bool reconnect) {
  NetDataWriter data;
  data.Put(static_cast<uint8_t>(reconnect ? 1 : 0));
  const AckBytes ack = mUserHandler.load(std::memory_order_acquire)->GetAckData();
  if (ack && !ack->empty()) data.PutBytes(ack->data(), ack->size());
  return data;
}

bool AckRUdp3Client::LogicStarted(Shared::ILogicDriverCtl*) {
  if (!mNetManager->Start()) {
    Log()->e("Failed to start NetManager");
    return false;
  }
  try {
    PeerPtr peer = mNetManager->Connect(mRemoteEndPoint, ConnectionRequestData(false));
    if (!peer) throw std::runtime_error("NetManager refused to connect");
    auto connection = std::make_unique<Connection>(peer, NetDataWriter(), Log());
    std::unique_ptr<IConnection> sessionConnection;
    // With 0 attempts the session gets the bare connection, and nothing replaces it when it is
    // lost.
    if (mReconnectAttempts > 0) {
      auto factory = [this](NetDataWriter connectResponse) {
        PeerPtr next = mNetManager->Connect(mRemoteEndPoint, ConnectionRequestData(true));
        // This runs inside the reconnecting connection's Tick, so the exception leaves through
        // that Tick; the catch below covers only the first connect.
        if (!next) throw std::runtime_error("NetManager refused to connect");
        return std::make_unique<Connection>(next, std::move(connectResponse), Log());
      };
      sessionConnection = std::make_unique<ClientReconnectableConnection>(
          std::move(connection), Log(), factory, static_cast<int64_t>(mDisconnectTimeout.MilliSeconds()),
          mReconnectAttempts, mClock);
    } else {
      sessionConnection = std::move(connection);
    }
    mSession = std::make_unique<ClientRemoteSession>(Endpoints::IpEndPoint::Make(mRemoteEndPoint),
                                                     std::move(sessionConnection),
                                                     mUserHandler.load(std::memory_order_acquire), Log());
  } catch (const std::exception& e) {
    Log()->wtf(e);
    // The manager is already running at this point, so a failed set-up has to stop it before false
    // is returned.
    mNetManager->Stop(false);
    return false;
  }
  return true;
}

void AckRUdp3Client::LogicTick() {
  try {
    // The session ticks first, so a replacement connection made there is in place before the
    // manager is updated and its events are polled. The stop check comes after the polling, so a
    // session ended by those events is acted on in the same tick.
    mSession->Tick();
    mNetManager->Update();
    mNetManager->PollEvents();
    if (mSession->IsStopped()) {
      if (auto fail = mSession->GetFail())
        Fail(fail);
      else
        Stop(mSession->GetStopReason());
    }
  } catch (const std::exception& e) {
    // The failure is recorded with its exception before the rethrow hands control to the driver.
    Fail(MakeReason<StopReasons::ExceptionFail>(kSource, e, ""));
    throw;
  }
}

void AckRUdp3Client::LogicStopped() {
  StopReasonPtr reason;
  {
    std::lock_guard<std::mutex> lock(mStopLock);
    // Copied under the lock, so the session and the handler are called without holding it.
    reason = mStopReason;
  }
  // Without a stored reason, for instance when the driver stops on its own, the handler still gets
  // a non-null one.
  if (!reason) reason = MakeReason<StopReasons::Unknown>("LogicStopped");
  // The session is null until LogicStarted has built it.
  if (mSession) mSession->ForceStop(reason);
  mNetManager->Stop(true);
  if (auto* handler = mUserHandler.load(std::memory_order_acquire)) handler->OnStopped(reason);
  Fail(reason, "Unexpected stop");
  // Cleared at the end, so a later OnStopped finds no driver and does not call one that has
  // finished.
  mDriver.store(nullptr, std::memory_order_release);
}

void AckRUdp3Client::OnPeerConnected(const PeerPtr& peer) {
  // The address is compared, not the peer object: each reconnect brings a new peer, but to the
  // same remote endpoint. Another address breaks the client's assumption of a single remote and
  // throws, here and in the two handlers below.
  if (!(peer->Address() == mRemoteEndPoint))
    throw std::runtime_error("PeerConnectedEvent invoked for wrong peer: " + peer->Address().ToString());
  mSession->ProcessConnect(peer);
}

void AckRUdp3Client::OnNetworkReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod method) {
  if (!(peer->Address() == mRemoteEndPoint))
    throw std::runtime_error("NetworkReceiveEvent invoked for wrong peer: " + peer->Address().ToString());
  mSession->ProcessReceive(peer, reader, method);
}

void AckRUdp3Client::OnPeerDisconnected(const PeerPtr& peer, const DisconnectInfo& info) {
  if (!(peer->Address() == mRemoteEndPoint))
    throw std::runtime_error("PeerDisconnectedEvent invoked for wrong peer: " + peer->Address().ToString());
  mSession->ProcessDisconnect(peer, info);
}

// ---------------------------------------------------------------- ClientRemoteSession

void AckRUdp3Client::ClientRemoteSession::OnSessionConnected(NetDataReader& reader) {
  // Whatever is still unread in the reader becomes the response given to the handler.
  std::vector<uint8_t> response = reader.GetRemainingBytes();
  mUserHandler->OnConnected(this, ByteArraySegment(response));
}

// ---------------------------------------------------------------- ClientReconnectableConnection

AckRUdp3Client::ClientReconnectableConnection::ClientReconnectableConnection(
    std::unique_ptr<Connection> connection, ILogger* logger, ConnectionFactory connectionFactory,
    int64_t reconnectTimeoutMs, int32_t maxReconnectAttempts, MsClock clock)
    : ReconnectableConnection(std::move(connection), logger),
      mConnectionFactory(std::move(connectionFactory)),
      mReconnectTimeout(reconnectTimeoutMs),
      mMaxReconnectAttempts(maxReconnectAttempts),
      mClock(std::move(clock)) {
  SubscribeCurrent();
}

// The callbacks belong to one connection, so this must run again for each replacement. A
// successful connect sets the row of disconnects back to 0, and the time taken here starts the
// wait before the next attempt.
void AckRUdp3Client::ClientReconnectableConnection::SubscribeCurrent() {
  Connection& current = CurrentConnection();
  current.AddConnected([this](NetDataReader&) { mDisconnectsInRow = 0; });
  current.AddDisconnected([this](DisconnectReason, const std::string&) { ++mDisconnectsInRow; });
  mLastConnectAttemptTime = mClock();
}

void AckRUdp3Client::ClientReconnectableConnection::Tick() {
  ReconnectableConnection::Tick();
  if (GetState() == ConnectionState::Disconnected) return;
  if (CurrentConnection().GetState() != ConnectionState::Disconnected) return;
  // With 3 attempts allowed, the first loss makes the row 1 and starts attempt 1. If each attempt
  // fails, rows 2 and 3 start attempts 2 and 3, and row 4 exceeds the limit and ends the
  // connection for good.
  if (mDisconnectsInRow > mMaxReconnectAttempts) {
    FireDisconnect(DisconnectReason::Fail, "Reconnection failed, max attempts reached");
    return;
  }
  // The first loss in a row reconnects at once; later ones wait until more than the time-out has
  // passed since the last attempt.
  if (mDisconnectsInRow != 1 && mClock() <= mLastConnectAttemptTime + mReconnectTimeout) return;
  NetDataWriter receivedCount;
  receivedCount.Put(ReceivedIndex());
  UpdateConnection(mConnectionFactory(std::move(receivedCount)));
  // Subscribing must follow UpdateConnection, or the callbacks would be added to the connection
  // just replaced.
  SubscribeCurrent();
}

// ---------------------------------------------------------------- producers

bool BaseAckRUdp3Producer::Parse(std::string_view params, std::optional<Platform::Net::IpAddress>& ip, int32_t& port,
                                 Shared::DeltaTime& disconnectTimeout, int32_t& reconnectAttempts) {
  ip.reset();
  port = -1;
  disconnectTimeout = Shared::DeltaTime::Zero();
  reconnectAttempts = 0;
  // Failures leave through here, so the caller gets no half-filled outputs.
  auto fail = [&] {
    ip.reset();
    port = -1;
    disconnectTimeout = Shared::DeltaTime::Zero();
    reconnectAttempts = 0;
    return false;
  };
  const size_t slash = params.find('/');
  if (slash == std::string_view::npos) return fail();
  const std::string_view address = params.substr(0, slash);
  std::string_view rest = params.substr(slash + 1);
  const size_t nextSlash = rest.find('/');
  if (nextSlash != std::string_view::npos) rest = rest.substr(0, nextSlash);
  const size_t colon = rest.find(':');
  // Without a colon the count is npos, and substr then takes the whole piece.
  const std::optional<int32_t> seconds = Sockets::ParseInt32(rest.substr(0, colon));
  if (!seconds) return fail();
  int32_t attempts = 0;
  if (colon != std::string_view::npos) {
    std::string_view attemptsText = rest.substr(colon + 1);
    const size_t nextColon = attemptsText.find(':');
    if (nextColon != std::string_view::npos) attemptsText = attemptsText.substr(0, nextColon);
    const std::optional<int32_t> parsed = Sockets::ParseInt32(attemptsText);
    if (!parsed) return fail();
    // A negative count becomes 0, which means no reconnecting.
    attempts = std::max(0, *parsed);
  }
  // Comes after the number checks because resolving a host name may block.
  if (!Sockets::UrlStringParser::TryParseAddress(address, ip, port)) return fail();
  const int32_t timeoutSeconds = *seconds < 2 ? 1 : *seconds;
  // Seconds below 2, negative ones included, count as 1. The product must fit 32 bits: 2147483 *
  // 1000 still does, 2147484 * 1000 would overflow, so larger values are capped at 2147483000 ms.
  disconnectTimeout = Shared::DeltaTime::FromMiliseconds(timeoutSeconds > 2147483 ? 2147483000 : timeoutSeconds * 1000);
  reconnectAttempts = attempts;
  return true;
}

std::unique_ptr<Abstractions::ITransport> AckRUdp3ClientProducer::Produce(std::string_view params,
                                                                          Abstractions::ITransportFactory&,
                                                                          Shared::IPeriodicLogicRunner* logicRunner) {
  std::optional<Platform::Net::IpAddress> ip;
  int32_t port = -1;
  Shared::DeltaTime timeout = Shared::DeltaTime::Zero();
  int32_t attempts = 0;
  // Bad params or an unresolved host give null rather than an exception, and the address is
  // dereferenced only when it is set.
  if (!BaseAckRUdp3Producer::Parse(params, ip, port, timeout, attempts) || !ip) return nullptr;
  return std::make_unique<AckRUdp3Client>(*ip, port, timeout, attempts, logicRunner);
}

}  // namespace Transport::Transports::RUdp3

/*
 * Runs the server side of the transport from one periodic tick: it ticks the sessions, drops the
 * stopped ones, then pumps the library, whose events come back through the listener to the session
 * of the peer's address. Two maps share the sessions: mClientSessions owns them by acknowledgement
 * key, while mPeerSessions holds plain pointers by current address, so both must be changed
 * together. A connection request fills both maps before it is accepted, because later events find
 * their session by address alone. A removed session is parked, not destroyed, until the server
 * itself goes.
 */
#include "net/sockets/rudp3/RUdp3Server.h"

#include <cstdio>
#include <stdexcept>

#include "core/text/Base64.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"
#include "net/sockets/rudp3/RUdp3Client.h"

namespace Transport::Transports::RUdp3 {

namespace {
const std::string kServerSource(RUdp3Info::TransportName);

// 64-bit FNV-1a: a digest for log texts, not a secret.
uint64_t Digest(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    // The cast matters where char is signed: without it a byte of 0x80 or more would be
    // sign-extended and flip the upper 56 bits too.
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}
}  // namespace

// ---------------------------------------------------------------- Listener

class AckRUdp3Server::Listener final : public Platform::RUdp::INetEventListener {
 public:
  explicit Listener(AckRUdp3Server* owner) : mOwner(owner) {}
  void OnPeerConnected(const PeerPtr& peer) override { mOwner->OnPeerConnected(peer); }
  void OnPeerDisconnected(const PeerPtr& peer, const DisconnectInfo& info) override {
    mOwner->OnPeerDisconnected(peer, info);
  }
  // Socket errors are only logged. No session is touched, so a session ends through its own events
  // or ticks.
  void OnNetworkError(const Platform::Net::SocketAddress& endPoint, Platform::Net::SocketError error) override {
    mOwner->Log()->e("NetworkError = {0}, peer = {1}", Platform::Net::SocketErrorName(error), endPoint.ToString());
  }
  void OnNetworkReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod method) override {
    mOwner->OnNetworkReceive(peer, reader, method);
  }
  void OnConnectionRequest(Platform::RUdp::ConnectionRequest& request) override {
    mOwner->OnConnectionRequest(request);
  }

 private:
  // Not owned. The server holds this listener in a unique_ptr, so the pointer is valid for the
  // listener's whole life.
  AckRUdp3Server* mOwner;
};

// ---------------------------------------------------------------- AckRUdp3Server

AckRUdp3Server::AckRUdp3Server(Platform::Net::IpAddress ipAddress, int32_t port, Shared::DeltaTime disconnectTimeout,
                               int32_t reconnectAttempts, MsClock clock, Shared::IPeriodicLogicRunner* logicRunner)
    : AckRawServer(kServerSource),
      mTrafficCollector(kServerSource, Shared::UtcNowDateTimeProvider::Instance()),
      mLocalIPv4(ipAddress),
      mLocalPort(port),
      mDisconnectTimeout(disconnectTimeout),
      mReconnectAttempts(reconnectAttempts),
      mTestClock(static_cast<bool>(clock)),
      mClock(clock ? std::move(clock) : MsClock(UtcNowMs)),
      mLogicRunner(logicRunner),
      mListener(std::make_unique<Listener>(this)) {
  AppendControl(&mTrafficCollector);
  // The library's timers run on the steady clock unless a test gives its own.
  Platform::RUdp::NetManager::Clock libraryClock;
  // mTestClock is declared before mClock, so it was set from the argument before that was moved
  // away. Without a given clock libraryClock stays empty, and mClock falls back to UTC
  // milliseconds.
  if (mTestClock) libraryClock = mClock;
  // The manager keeps working with the raw listener pointer. mListener is declared before
  // mNetManager, so it is built first and destroyed last.
  mNetManager = std::make_unique<Platform::RUdp::NetManager>(mListener.get(), std::move(libraryClock));
  mNetManager->AutoRecycle = true;
  mNetManager->DisconnectTimeout = mDisconnectTimeout.MilliSeconds();
  // Element buffers are small (MessageMaxByteSize); what a peer may make us
  // assemble is bounded like the TCP transports' frames.
  mNetManager->MaxMessageSize = RUdp3Info::MaxReceiveMessageSize;
  // Room for every admitted client and as many requests in flight.
  mNetManager->MaxPeers = 2 * RUdp3Info::ServerConnectionsLimit;
}

// Nothing may escape a destructor, so whatever Stop throws is swallowed and the teardown below
// still runs.
AckRUdp3Server::~AckRUdp3Server() {
  try {
    Stop(nullptr);
  } catch (...) {
  }
  // The driver goes before the manager and the maps, since its ticks use them. The map of plain
  // pointers is then cleared ahead of the two containers that own the sessions.
  mOwnDriver.reset();
  mNetManager->Stop(false);
  mPeerSessions.clear();
  mClientSessions.clear();
  mRemovedSessions.clear();
}

// Starts the ticking either on the given runner or on an own threaded driver. In both cases
// mDriver gets a plain pointer for OnStopped, while mDriverCtl or mOwnDriver keeps the object
// alive. The socket is not opened here but in LogicStarted.
bool AckRUdp3Server::TryStart() {
  if (!IsInitialized()) {
    Log()->e("Not initialized. Did you invoke Init() method?");
    return false;
  }
  const auto period = Shared::DeltaTime::FromMiliseconds(RUdp3Info::LogicServerQuantLength);
  if (mLogicRunner != nullptr) {
    mDriverCtl = mLogicRunner->Run(this, period);
    // The release store pairs with the acquire load in OnStopped, which may run on another thread.
    // A null result from the runner counts as a failed start.
    mDriver.store(mDriverCtl.get(), std::memory_order_release);
    return mDriverCtl != nullptr;
  }
  mOwnDriver = std::make_unique<Shared::PeriodicLogicThreadedDriver>(period, 0, [this](int32_t delayMs) {
    if (delayMs > RUdp3Info::LogicServerQuantLength) Log()->w("rudp3 transport tick delay: {0}", delayMs);
  });
  // Published before Start, so a stop that arrives as soon as the driver runs already finds it.
  mDriver.store(mOwnDriver.get(), std::memory_order_release);
  return mOwnDriver->Start(this, Log());
}

// Only tells the driver to stop; the manager is shut down in LogicStopped. The pointer is null
// before a start and after LogicStopped, and then there is nothing to do.
void AckRUdp3Server::OnStopped(const StopReasonPtr&) {
  if (Shared::ILogicDriverCtl* driver = mDriver.load(std::memory_order_acquire)) driver->Stop();
}

bool AckRUdp3Server::LogicStarted(Shared::ILogicDriverCtl*) {
  // Listens on the configured IPv4 address and on any IPv6 address, both with the same port
  // setting.
  if (!mNetManager->Start(mLocalIPv4, Platform::Net::IpAddress::Any(Platform::Net::AddressFamily::InterNetworkV6),
                          mLocalPort)) {
    Log()->e("Failed to start NetManager");
    return false;
  }
  return true;
}

void AckRUdp3Server::LogicTick() {
  mSessionsToRemove.clear();
  // Stopped sessions are collected first and removed after the loop, because RemoveSession erases
  // from the very map being walked. A session waiting for its client to return keeps its entry
  // here under the old address, and so still gets the ticks that count down its reconnect time.
  for (auto& [address, session] : mPeerSessions) {
    session->Tick();
    if (session->IsStopped()) mSessionsToRemove.push_back(session);
  }
  for (ServerRemoteSession* session : mSessionsToRemove) RemoveSession(session);
  mSessionsToRemove.clear();
  mNetManager->Update();
  mNetManager->PollEvents();
  // Bytes that are no packet of ours (a scan, a stray sender): one line,
  // the rest dropped quietly.
  if (!mUnreadableLogged) {
    const auto unreadable = mNetManager->Unreadable();
    if (unreadable.Count > 0) {
      mUnreadableLogged = true;
      Log()->w("Dropped a datagram that is no rudp3 packet from {0}; later ones are dropped without a line",
               unreadable.First.ToString());
    }
  }
}

void AckRUdp3Server::LogicStopped() {
  mNetManager->Stop(true);
  Fail(StopReasons::TextFail::Make(kServerSource, "Unexpected stop"));
  // Cleared last; from here on OnStopped does nothing.
  mDriver.store(nullptr, std::memory_order_release);
}

// Erases the address entry only if it still points to this session, since another session may have
// taken the address over. EndPoint() gives the current connection's address, so call this before
// that connection is replaced.
void AckRUdp3Server::RemoveFromPeers(ServerRemoteSession* session) {
  auto it = mPeerSessions.find(session->EndPoint());
  if (it != mPeerSessions.end() && it->second == session) mPeerSessions.erase(it);
}

// Takes the session out of both maps and moves its ownership to mRemovedSessions, so pointers to
// it stay valid after the call. The identity check makes a second call harmless, and protects a
// newer session under the same key.
void AckRUdp3Server::RemoveSession(ServerRemoteSession* session) {
  RemoveFromPeers(session);
  auto it = mClientSessions.find(session->AckKey());
  if (it != mClientSessions.end() && it->second.get() == session) {
    mRemovedSessions.push_back(std::move(it->second));
    mClientSessions.erase(it);
  }
}

void AckRUdp3Server::RemoveIfStopped(ServerRemoteSession* session) {
  if (session->IsStopped()) RemoveSession(session);
}

// Looks up by address, not by peer object. After a client has moved to a new address, late events
// from its old one find nothing here.
AckRUdp3Server::ServerRemoteSession* AckRUdp3Server::FindByPeer(const PeerPtr& peer) {
  auto it = mPeerSessions.find(peer->Address());
  return it == mPeerSessions.end() ? nullptr : it->second;
}

void AckRUdp3Server::Reject(Platform::RUdp::ConnectionRequest& request, const std::string& text) {
  NetDataWriter data;
  data.Put(std::string_view(text));
  request.Reject(data);
}

// An exception stops at this handler and is logged, so one bad request does not unwind through the
// library into the tick. The other event handlers do the same.
void AckRUdp3Server::OnConnectionRequest(Platform::RUdp::ConnectionRequest& request) {
  try {
    HandleConnectionRequest(request);
  } catch (const std::exception& e) {
    Log()->wtf(e);
  }
}

// Reads a reconnect flag and takes all the bytes after it as acknowledgement data, whose Base64
// text is the session key. Known key with the flag: the session is resumed. Known key without it:
// the old session is stopped and the request rejected. Unknown key with the flag: rejected.
// Unknown key without it: admitted if there is room and the acknowledger agrees.
void AckRUdp3Server::HandleConnectionRequest(Platform::RUdp::ConnectionRequest& request) {
  const std::string peerText = request.RemoteEndPoint().ToString();
  NetDataReader& data = request.Data();
  if (data.EndOfData()) {
    const std::string text = "Connection request failed, no ack data, peer: " + peerText;
    Log()->w("{0}", text);
    Reject(request, text);
    return;
  }
  bool reconnect = false;
  if (!data.TryGetBool(reconnect)) {
    const std::string text = "Wrong connection request, read reconnect flag failed";
    Log()->e("{0}", text);
    Reject(request, text);
    return;
  }
  std::vector<uint8_t> ackData = data.GetRemainingBytes();
  const std::string key = Shared::Text::Base64::Encode(ackData);
  auto found = mClientSessions.find(key);
  if (found != mClientSessions.end()) {
    ServerRemoteSession* session = found->second.get();
    // Must come before ProcessConnectionRequest, which can swap the connection and with it
    // EndPoint(). If a client moves from port 4000 to port 5000, the entry for 4000 can be found
    // only now; the one for 5000 is added below.
    RemoveFromPeers(session);
    if (reconnect) {
      session->ProcessConnectionRequest(request.Peer());
      // The call above may have ended the session, so its state decides between accepting and
      // rejecting.
      if (!session->IsStopped()) {
        mPeerSessions[request.RemoteEndPoint()] = session;
        request.Accept();
      } else {
        RemoveSession(session);
        request.Reject();
      }
      return;
    }
    // A fresh start under a live key does not take the old session over: both end. The key is free
    // afterwards, so the client's next request without the flag is handled as a new one.
    session->ForceStop(StopReasons::TextFail::Make(kServerSource, "New connection request received from peer"));
    RemoveSession(session);
    const std::string text = "Session failed, new connection request received from peer: " + peerText;
    Log()->e("{0}", text);
    Reject(request, text);
    return;
  }
  if (reconnect) {
    const std::string text = "Reconnect rejected, session not found for peer: " + peerText;
    Log()->e("{0}", text);
    Reject(request, text);
    return;
  }
  // Counts every session not yet removed, including those waiting for a reconnect. Returning
  // clients were dealt with above, so a full server still takes them back, and a refused newcomer
  // never reaches the acknowledger.
  if (mClientSessions.size() >= static_cast<size_t>(RUdp3Info::ServerConnectionsLimit)) {
    const std::string text = "Connection request failed, connections limit reached, peer: " + peerText;
    Log()->e("{0}", text);
    Reject(request, text);
    return;
  }
  std::shared_ptr<Abstractions::IAckRawServerHandler> handler = TryConnectNewClient(ByteArraySegment(ackData));
  if (!handler) {
    const std::string text = "Connection rejected, ack fail, peer: " + peerText;
    Log()->w("{0}", text);
    Reject(request, text);
    return;
  }
  // Stays empty when the handler gives a null or empty response.
  NetDataWriter response;
  if (const AckBytes bytes = handler->GetAckResponse(); bytes && !bytes->empty())
    response.PutBytes(bytes->data(), bytes->size());
  auto connection = std::make_unique<Connection>(request.Peer(), std::move(response), Log());
  std::unique_ptr<IConnection> sessionConnection;
  // With at least one attempt allowed, the connection is wrapped so that the session outlives a
  // lost link. The waiting time is timeout times attempts: 5000 ms and 3 attempts give 15000 ms.
  // The cast makes the product 64-bit, so large settings do not overflow 32 bits.
  if (mReconnectAttempts >= 1) {
    sessionConnection = std::make_unique<ServerReconnectableConnection>(
        std::move(connection), Log(),
        static_cast<int64_t>(mDisconnectTimeout.MilliSeconds()) * mReconnectAttempts, mClock);
  } else {
    sessionConnection = std::move(connection);
  }
  auto session = std::make_unique<ServerRemoteSession>(std::move(sessionConnection), std::move(handler), key, Log());
  // The plain pointer is taken before ownership moves into the other map; moving the unique_ptr
  // leaves the session where it is.
  mPeerSessions[request.RemoteEndPoint()] = session.get();
  mClientSessions[key] = std::move(session);
  request.Accept();
}

void AckRUdp3Server::OnPeerConnected(const PeerPtr& peer) {
  try {
    ServerRemoteSession* session = FindByPeer(peer);
    // Registration comes before Accept, so a missing session means it was removed in between. The
    // peer is then told why and disconnected.
    if (session == nullptr) {
      Log()->e("PeerConnectedEvent failed, client not found for EndPoint: {0}", peer->Address().ToString());
      NetDataWriter text;
      text.Put(std::string_view("ClientSession not found"));
      peer->Disconnect(text);
      return;
    }
    session->ProcessConnect(peer);
    RemoveIfStopped(session);
  } catch (const std::exception& e) {
    Log()->wtf(e);
  }
}

void AckRUdp3Server::OnNetworkReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod method) {
  try {
    ServerRemoteSession* session = FindByPeer(peer);
    if (session == nullptr) {
      Log()->w("NetworkReceiveEvent ignored: client not found for EndPoint: {0}", peer->Address().ToString());
      NetDataWriter text;
      text.Put(std::string_view("ClientSession not found"));
      peer->Disconnect(text);
      return;
    }
    session->ProcessReceive(peer, reader, method);
    RemoveIfStopped(session);
  } catch (const std::exception& e) {
    Log()->wtf(e);
  }
}

void AckRUdp3Server::OnPeerDisconnected(const PeerPtr& peer, const DisconnectInfo& info) {
  try {
    ServerRemoteSession* session = FindByPeer(peer);
    // Nothing is left to clean up here, for instance when the old address of a moved client
    // finally drops.
    if (session == nullptr) {
      Log()->w("PeerDisconnected ignored: client not found for EndPoint: {0}", peer->Address().ToString());
      return;
    }
    session->ProcessDisconnect(peer, info);
    RemoveIfStopped(session);
  } catch (const std::exception& e) {
    Log()->wtf(e);
  }
}

// ---------------------------------------------------------------- ServerRemoteSession

bool AckRUdp3Server::ServerRemoteSession::AckEndPoint::Equals(const Abstractions::IEndPoint& other) const {
  // An endpoint of another type gives null and is unequal. Two endpoints without a key are equal,
  // and GetHashCode matches that by giving both 0.
  const auto* ack = dynamic_cast<const AckEndPoint*>(&other);
  return ack != nullptr && mAckKey == ack->mAckKey;
}

int32_t AckRUdp3Server::ServerRemoteSession::AckEndPoint::GetHashCode() const {
  return mAckKey ? Abstractions::Detail::HashOf(*mAckKey) : 0;
}

std::string AckRUdp3Server::ServerRemoteSession::AckEndPoint::ToString() const {
  if (!mAckKey) return "[ack=]";
  // Sixteen hex digits and the closing zero. The format pads with zeros, so 12 characters are
  // there even for a small digest: 0x1a2b prints as 0000000000001a2b.
  char digest[17];
  std::snprintf(digest, sizeof(digest), "%016llx", static_cast<unsigned long long>(Digest(*mAckKey)));
  return "[ack=" + std::string(digest, 12) + "]";
}

AckRUdp3Server::ServerRemoteSession::ServerRemoteSession(std::unique_ptr<IConnection> connection,
                                                         std::shared_ptr<Abstractions::IAckRawServerHandler> userHandler,
                                                         std::string ackKey, ILogger* logger)
    : RemoteSession(std::make_shared<const AckEndPoint>(ackKey), std::move(connection), userHandler.get(), logger),
      mUserHandler(std::move(userHandler)),
      mAckKey(std::move(ackKey)) {}

void AckRUdp3Server::ServerRemoteSession::OnSessionConnected(NetDataReader&) { mUserHandler->OnConnected(this); }

std::string AckRUdp3Server::ServerRemoteSession::PeerText() const { return RemoteEndPoint()->ToString(); }

void AckRUdp3Server::ServerRemoteSession::ProcessConnectionRequest(const PeerPtr& peer) {
  Guarded("ProcessConnectionRequest", [&] { SessionConnection().ProcessConnectionRequest(peer); });
}

// ---------------------------------------------------------------- ServerReconnectableConnection

AckRUdp3Server::ServerReconnectableConnection::ServerReconnectableConnection(std::unique_ptr<Connection> connection,
                                                                             ILogger* logger,
                                                                             int64_t reconnectTimeoutMs, MsClock clock)
    : ReconnectableConnection(std::move(connection), logger),
      mReconnectTimeout(reconnectTimeoutMs),
      mClock(std::move(clock)) {
  // Gives the timeout a defined starting point before any disconnect. It is set in the body
  // because mClock is declared, and so initialized, after this field.
  mLastDisconnectTime = mClock();
  SubscribeCurrent();
}

// The callback belongs to one connection object, so this must be called again after each
// UpdateConnection, or later drops would not restart the waiting time.
void AckRUdp3Server::ServerReconnectableConnection::SubscribeCurrent() {
  CurrentConnection().AddDisconnected([this](DisconnectReason, const std::string&) { mLastDisconnectTime = mClock(); });
}

// Two states are at play: the wrapper's own, which ends the session, and that of the link inside
// it, which may be down for a while. With a drop at 10000 and a 15000 ms window, a tick at 25000
// still waits and one at 25001 gives up.
void AckRUdp3Server::ServerReconnectableConnection::Tick() {
  ReconnectableConnection::Tick();
  if (GetState() == ConnectionState::Disconnected) return;
  if (CurrentConnection().GetState() == ConnectionState::Disconnected &&
      mClock() > mLastDisconnectTime + mReconnectTimeout) {
    FireDisconnect(DisconnectReason::Fail, "Reconnection failed, timeout");
  }
}

void AckRUdp3Server::ServerReconnectableConnection::ProcessConnectionRequest(const PeerPtr& peer) {
  // The client may be back before the server has noticed the loss, so a link that still looks
  // alive is cut first. If the user had meant to disconnect, no new connection is made.
  if (CurrentConnection().GetState() != ConnectionState::Disconnected) {
    mLogger->i("ReconnectableConnection disconnect, induced by ConnectionRequest. peer: {0}, request.peer: {1}",
               CurrentConnection().GetEndPoint().ToString(), peer->Address().ToString());
    CurrentConnection().Disconnect("New ConnectionRequest received");
    if (DisconnectIfUserIntention()) return;
  }
  // A resumed connection opens with the received count where a new one has the acknowledgement
  // response, so the client can learn how much of its stream arrived.
  NetDataWriter receivedCount;
  receivedCount.Put(ReceivedIndex());
  UpdateConnection(std::make_unique<Connection>(peer, std::move(receivedCount), mLogger));
  SubscribeCurrent();
}

// ---------------------------------------------------------------- producer

std::unique_ptr<Abstractions::ITransport> AckRUdp3ServerProducer::Produce(std::string_view params,
                                                                          Abstractions::ITransportFactory&,
                                                                          Shared::IPeriodicLogicRunner*) {
  std::optional<Platform::Net::IpAddress> ip;
  int32_t port = -1;
  Shared::DeltaTime timeout = Shared::DeltaTime::Zero();
  int32_t attempts = 0;
  // Null tells the caller that the parameters could not be parsed or held no address. The server
  // built below gets neither clock nor runner, so it uses UTC time and its own driver.
  if (!BaseAckRUdp3Producer::Parse(params, ip, port, timeout, attempts) || !ip) return nullptr;
  return std::make_unique<AckRUdp3Server>(*ip, port, timeout, attempts);
}

}  // namespace Transport::Transports::RUdp3

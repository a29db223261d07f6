/*
 * Accepts TCP connections and takes each from handshake to teardown. TryStart binds a listener
 * whose callback leads through OnClientConnected to the ClientSet, which makes and starts a
 * ServerSideSocket. The first packet has to win a handler through TryAcknowledge; later Regular
 * packets go to that handler. Disconnect reports to the ClientSet, whose event gives a count back
 * to the AcceptSemaphore and may let a held listener accept again. The listener's callbacks reach
 * the server through the CallGate, which has to be closed before the server's members go.
 */
#include "net/sockets/tcp/TcpServer.h"

#include "core/Exceptions.h"
#include "core/ScopeExit.h"
#include "core/collections/CapacityTrim.h"
#include "core/buffer/MemoryBufferPools.h"
#include "log/Log.h"
#include "log/Loggers.h"
#include "net/sockets/tcp/TcpClient.h"
#include "net/transport/AckUtils.h"
#include "platform/net/Sockets.h"

namespace Transport::Transports::Tcp {

using Platform::Net::SocketError;
using Platform::Net::SocketException;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;

namespace {
const std::string kTcpServerName(TcpInfo::TransportName);
// 256 KiB, used for both buffer sizes of an accepted socket.
constexpr int32_t SocketBufferBytes = 262144;
// Bounds the connections the system keeps waiting to be accepted, which includes those that arrive
// while the listener is held at the connection limit.
constexpr int32_t Backlog = 100;
// Also the precision of the disconnect time-out: a silent connection is noticed on the first tick
// after its limit, so up to about 100 ms late.
constexpr int32_t ClientSetPeriodMs = 100;
// The set's thread also runs time-out disconnects, and with them the OnDisconnected of user
// handlers, so their stack use counts here too.
constexpr int32_t ClientSetStackKb = 128;

// Built on the first call and shared by every connection that times out, so a tick dropping many
// of them makes no new reason objects.
const StopReasonPtr& TimeOutReasonSingleton() {
  static const StopReasonPtr reason = MakeReason<StopReasons::TimeOut>(kTcpServerName);
  return reason;
}
const StopReasonPtr& UserIntentionReasonSingleton() {
  static const StopReasonPtr reason = MakeReason<StopReasons::UserIntention>(kTcpServerName, "");
  return reason;
}

std::string EndPointText(const std::optional<Platform::Net::SocketAddress>& address) {
  return address ? address->ToString() : std::string("invalid");
}
}  // namespace

// ---------------------------------------------------------------- AcceptSemaphore

bool AcceptSemaphore::TryTake() {
  // Test and decrement share one lock, so two callers cannot both take the last count. After Close
  // this fails even with counts left.
  std::lock_guard<std::mutex> lock(mLock);
  if (mClosed || mCount <= 0) return false;
  --mCount;
  return true;
}

// There is room for one waiter: a second wait before a Release replaces the first continuation.
// After Close the continuation is discarded without being run.
void AcceptSemaphore::WaitAsync(std::function<void()> continuation) {
  {
    std::lock_guard<std::mutex> lock(mLock);
    if (mClosed) return;
    if (mCount <= 0) {
      mWaiter = std::move(continuation);
      return;
    }
    --mCount;
  }
  // Run outside the lock, because the continuation may call back into the semaphore and the mutex
  // is not recursive.
  continuation();
}

// A waiting continuation receives the count directly and mCount stays as it is; only without a
// waiter does the count rise, and not past the maximum.
void AcceptSemaphore::Release() {
  std::function<void()> waiter;
  {
    std::lock_guard<std::mutex> lock(mLock);
    if (mClosed) return;
    if (mWaiter) {
      waiter = std::move(mWaiter);
      // A moved-from std::function has an unspecified value, so the slot is emptied explicitly;
      // otherwise the next Release might see a waiter again.
      mWaiter = nullptr;
    } else if (mCount < mMaximum) {
      ++mCount;
    }
  }
  if (waiter) waiter();
}

void AcceptSemaphore::Close() {
  // Declared before the lock so that it is destroyed after the unlock: whatever the waiter
  // captured, such as the last reference to a listener, is then not torn down with the mutex held.
  std::function<void()> dropped;
  std::lock_guard<std::mutex> lock(mLock);
  mClosed = true;
  dropped = std::move(mWaiter);
  mWaiter = nullptr;
}

int32_t AcceptSemaphore::Count() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mCount;
}

// ---------------------------------------------------------------- ServerSideSocket

std::atomic<int64_t> ServerSideSocket::mPrevClientId{1};

// Builds in two steps, since the callbacks need a weak pointer and that exists only once the
// shared object does. The receiver and sender belong to the socket, so a strong capture would form
// a cycle and keep it alive for good.
std::shared_ptr<ServerSideSocket> ServerSideSocket::Create(std::shared_ptr<AsyncTcpSocket> socket,
                                                           OnDisconnected onDisconnected, Acknowledger acknowledger,
                                                           Shared::ILogger* log,
                                                           std::shared_ptr<Sockets::CallGate> gate,
                                                           int64_t maxQueuedSendBytes) {
  if (!onDisconnected) throw Shared::ArgumentNullException("onDisconnected");
  if (!acknowledger) throw Shared::ArgumentNullException("acknowledger");
  auto created = std::make_shared<ServerSideSocket>(Token{}, std::move(socket), std::move(onDisconnected),
                                                    std::move(acknowledger), log, std::move(gate));
  std::weak_ptr<ServerSideSocket> weak = created;
  std::shared_ptr<Sockets::CallGate> callGate = created->mGate;
  created->mSocketReceiver = std::make_shared<TcpReceiver>(
      created->mSocket,
      [weak, callGate](Packet packet) {
        std::shared_ptr<ServerSideSocket> self = weak.lock();
        // Received releases the packet itself. If the socket is gone or the gate refuses the call,
        // nobody else will, so it is released here.
        if (!self || !callGate->Run([&] { self->Received(packet); })) packet.Release();
      },
      [weak, callGate](const std::exception& error) {
        if (std::shared_ptr<ServerSideSocket> self = weak.lock()) callGate->Run([&] { self->OnFailed(error); });
      },
      [weak, callGate] {
        if (std::shared_ptr<ServerSideSocket> self = weak.lock()) {
          callGate->Run([&] { self->Disconnect(MakeReason<StopReasons::UnknownRemoteIntention>(kTcpServerName)); });
        }
      },
      TcpInfo::HandshakeMaxMessageSize);
  created->mSocketSender = std::make_shared<TcpSender>(
      created->mSocket,
      [weak, callGate](const std::exception& error) {
        if (std::shared_ptr<ServerSideSocket> self = weak.lock()) callGate->Run([&] { self->OnFailed(error); });
      },
      maxQueuedSendBytes);
  // The answers to the requests of one read leave together.
  created->mSocketReceiver->HoldWhileHandling(created->mSocketSender);
  return created;
}

// mSocket is declared before mEp and mLocalEp, which read their addresses through it; reordering
// the members would break that. Ids come from the shared counter plus one, so the first connection
// gets 2.
ServerSideSocket::ServerSideSocket(Token, std::shared_ptr<AsyncTcpSocket> socket, OnDisconnected onDisconnected,
                                   Acknowledger acknowledger, Shared::ILogger* log,
                                   std::shared_ptr<Sockets::CallGate> gate)
    : mSocket(std::move(socket)),
      mClientId(mPrevClientId.fetch_add(1, std::memory_order_acq_rel) + 1),
      mLastMessageReceiveTime(Shared::DateTime::UtcNow()),
      mOnDisconnected(std::move(onDisconnected)),
      mAcknowledger(std::move(acknowledger)),
      mEp(Endpoints::IpEndPoint::Make(mSocket->RemoteAddress())),
      mLocalEp(Endpoints::IpEndPoint::Make(mSocket->LocalAddress())),
      mGate(std::move(gate)) {
  if (log != nullptr) {
    mOwnLog = Shared::DynamicPrefixLoggerWrapperExt::Wrap(*log, "socket", [this] { return ToString(); });
    mLog = mOwnLog.get();
  } else {
    mLog = &Shared::Log::VoidLogger();
  }
}

ServerSideSocket::~ServerSideSocket() = default;

// Separate from Create so that the ClientSet can record the connection before its first packet or
// failure can arrive.
void ServerSideSocket::Start() { mSocketReceiver->Start(); }

std::string ServerSideSocket::ToString() const {
  try {
    return "ep" + mEp->ToString();
  } catch (...) {
    return "ep[unknown]";
  }
}

int32_t ServerSideSocket::CompareTo(const ServerSideSocket* other) const {
  if (other == nullptr) return 1;
  return mClientId < other->mClientId ? -1 : (mClientId > other->mClientId ? 1 : 0);
}

// Read without the lock; changes are made under mStateLock. A caller that decides on a state
// change has to read it again under that lock.
ServerSideSocket::ServerSideSocketState ServerSideSocket::State() const { return mState.load(std::memory_order_acquire); }

bool ServerSideSocket::IsConnected() const { return State() == ServerSideSocketState::Acknowledged; }

// Leaves the state alone and tells neither the ClientSet nor the handler, unlike Disconnect.
void ServerSideSocket::ForceClose() { mSocket->Close(); }

// Consumes the caller's reference to the buffer: it is released here when the connection is not
// acknowledged, and handed to the sender otherwise. A caller that still needs the buffer has to
// Acquire it first.
SendResult ServerSideSocket::Send(PacketType type, IMemoryBufferHolder* buffer) {
  if (buffer == nullptr) return SendResult::InvalidMessage;
  if (State() != ServerSideSocketState::Acknowledged) {
    buffer->Release();
    return SendResult::Error;
  }
  return mSocketSender->Send(Packet(type, buffer));
}

void ServerSideSocket::Received(Packet packet) {
  // Any packet counts as a sign of life, not just a ping. The constructor sets the same time, so a
  // peer that connects and stays silent also times out.
  mLastMessageReceiveTime.SetTime(Shared::DateTime::UtcNow());
  // Covers each return below. Code that passes the buffer on therefore takes a reference of its
  // own with Acquire.
  Shared::ScopeExit release([&packet] { packet.Release(); });
  switch (State()) {
    case ServerSideSocketState::Constructed:
      try {
        ByteArraySegment ackData;
        bool isAckRequest = false;
        if (packet.Type == PacketType::AckRequest) {
          Shared::Buffer::BufferElement element = packet.Buffer->ShowBufferUnsafe()->PopFirst();
          isAckRequest = element.AsArray(ackData) && ackData.IsValid();
        }
        if (!isAckRequest) {
          auto reason = StopReasons::TextFail::Make(kTcpServerName, "Wrong first message type. Expected '{0}', received '{1}'",
                                                    PacketTypeName(PacketType::AckRequest), PacketTypeName(packet.Type));
          mLog->e("{0}", reason->Text());
          Disconnect(reason);
          return;
        }
        // User code runs here without mStateLock, so it may take long or call Disconnect without a
        // deadlock.
        std::shared_ptr<IAckRawServerHandler> handler = mAcknowledger(mEp, ackData);
        if (!handler) {
          Disconnect(MakeReason<StopReasons::AckRejected>(kTcpServerName));
          return;
        }
        {
          std::lock_guard<std::mutex> lock(mStateLock);
          // The ClientSet may have timed the connection out while the acknowledger ran. Without
          // this second look the store would turn a Destroyed connection back into an Acknowledged
          // one.
          if (State() != ServerSideSocketState::Constructed) return;
          mState.store(ServerSideSocketState::Acknowledged, std::memory_order_release);
        }
        // Until now the receiver kept the smaller handshake limit from Create. It is changed
        // before the answer goes out, as the peer may send full-sized messages as soon as it has
        // read that answer.
        mSocketReceiver->SetMaxMessageSize(TcpInfo::ReceiveMaxMessageSize);
        const AckBytes response = handler->GetAckResponse();
        const ByteArray data = AckUtils::AppendPrefix(response ? *response : ByteArray(), TcpInfo::AckOKResponse);
        auto* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
        buffer->PushArrayCopy(data.data(), static_cast<int32_t>(data.size()), false);
        // Handed to the sender before OnConnected, so the acknowledgement goes ahead of anything
        // the handler sends from there.
        mSocketSender->Send(Packet(PacketType::AckResponse, buffer));
        // The owning pointer is set before the raw one is published, so whoever loads mHandler
        // finds a living object.
        mHandlerKeep = handler;
        mHandler.store(handler.get(), std::memory_order_release);
        // A throw from OnConnected is only logged and the connection stays up, whereas a throw
        // earlier in the handshake reaches the outer catch and disconnects.
        try {
          handler->OnConnected(this);
        } catch (const std::exception& e) {
          mLog->wtf(e);
        }
      } catch (const std::exception& e) {
        mLog->wtf(e);
        Disconnect(MakeReason<StopReasons::ExceptionFail>(kTcpServerName, e, ""));
      }
      return;
    case ServerSideSocketState::Acknowledged:
      switch (packet.Type) {
        case PacketType::Ping:
          // The echo reuses the received buffer. Acquire adds the reference that Send consumes;
          // the scope exit drops the original one.
          Send(PacketType::Ping, packet.Buffer->Acquire());
          return;
        case PacketType::Disconnect:
          mLog->i("Graceful disconnect.");
          Disconnect(MakeReason<StopReasons::UnknownRemoteIntention>(kTcpServerName));
          return;
        case PacketType::Regular:
          if (IAckRawServerHandler* handler = mHandler.load(std::memory_order_acquire)) {
            try {
              handler->OnReceived(packet.Buffer->Acquire());
            } catch (const std::exception& e) {
              mLog->e("Failed user handler\n{0}", e);
            }
          }
          return;
        // Handshake packets land here too: a second AckRequest on an acknowledged connection ends
        // it.
        default: {
          auto reason = StopReasons::TextFail::Make(kTcpServerName, "Wrong message type. Received '{0}'.", PacketTypeName(packet.Type));
          mLog->e("{0}", reason->Text());
          Disconnect(reason);
          return;
        }
      }
    case ServerSideSocketState::Destroyed:
      return;
  }
}

// The receiver and the sender can both report the same broken connection. Each report is logged,
// but only the first Disconnect takes effect.
void ServerSideSocket::OnFailed(const std::exception& error) {
  LogSocketFailure(mLog, error);
  Disconnect(SocketFailureReason(kTcpServerName, error));
}

bool ServerSideSocket::Disconnect(StopReasonPtr reason) {
  // Telling the client set lets another thread drop the last reference while
  // the handler is still to be told: the socket lives until this call ends.
  const std::shared_ptr<ServerSideSocket> keepAlive = weak_from_this().lock();
  {
    // The lock covers just the state change. The first caller wins and does the teardown; the
    // callbacks below run unlocked, so a handler may call Disconnect again and simply gets false.
    std::lock_guard<std::mutex> lock(mStateLock);
    if (State() == ServerSideSocketState::Destroyed) return false;
    mState.store(ServerSideSocketState::Destroyed, std::memory_order_release);
  }
  // Each step has its own catch, so that a failure in one does not keep the ClientSet or the
  // handler from being told.
  try {
    mSocketReceiver->Stop();
    mSocket->Shutdown(AsyncTcpSocket::ShutdownHow::Receive);
  } catch (const std::exception& e) {
    mLog->wtf(e);
  }
  mLog->i("Disconnected.");
  std::weak_ptr<ServerSideSocket> weak = weak_from_this();
  // The socket is closed in the sender's stop callback, not here. The callback owns the socket, so
  // it can still close it when this object is gone; only the log line needs the object and the
  // gate.
  mSocketSender->Stop([socket = mSocket, gate = mGate, weak] {
    try {
      socket->Shutdown(AsyncTcpSocket::ShutdownHow::Both);
      socket->Close();
    } catch (...) {
    }
    if (std::shared_ptr<ServerSideSocket> self = weak.lock()) gate->Run([&] { self->mLog->i("Stopped."); });
  });
  try {
    // Goes to ClientSet::Departed, which may resume the listener on this very thread before the
    // handler hears of the end.
    mOnDisconnected(this);
  } catch (const std::exception& e) {
    mLog->wtf(e);
  }
  // Null when the handshake failed or was rejected, in which case there is no handler to tell.
  if (IAckRawServerHandler* handler = mHandler.load(std::memory_order_acquire)) {
    try {
      handler->OnDisconnected(reason);
    } catch (const std::exception& e) {
      mLog->wtf(e);
    }
  }
  return true;
}

// ---------------------------------------------------------------- ClientSet

AckRawTcpServer::ClientSet::ClientSet(Shared::DeltaTime disconnectTimeout)
    : Utils::PeriodicLogic(ClientSetPeriodMs, nullptr), mDisconnectTimeout(disconnectTimeout) {}

// The thread is shut down first because its tick works on the same containers, and because
// OnLogicTick must not be called once this part of the object is destroyed.
AckRawTcpServer::ClientSet::~ClientSet() {
  Shutdown();
  TakeQueued();
  std::shared_ptr<ServerSideSocket> socket;
  while (mClientsToRemove.TryPop(socket)) {
  }
  mClients.clear();
}

std::shared_ptr<ServerSideSocket> AckRawTcpServer::ClientSet::AddClient(std::shared_ptr<AsyncTcpSocket> socket,
                                                                        ServerSideSocket::Acknowledger acknowledger,
                                                                        Shared::ILogger* log,
                                                                        std::shared_ptr<Sockets::CallGate> gate,
                                                                        int64_t maxQueuedSendBytes) {
  std::shared_ptr<ServerSideSocket> client = ServerSideSocket::Create(
      std::move(socket), [this](ServerSideSocket* departed) { Departed(departed); }, std::move(acknowledger), log,
      std::move(gate), maxQueuedSendBytes);
  {
    std::lock_guard<std::mutex> lock(mAllLock);
    mAll.push_back(client);
  }
  // Counted and queued before Start, since the connection can fail as soon as it reads. Departed
  // would otherwise lower the count, or queue the removal, ahead of the matching addition.
  mActive.fetch_add(1, std::memory_order_acq_rel);
  mClientsToAdd.Put(client);
  client->Start();
  return client;
}

// Reads the weak list rather than mClients, so it also finds connections still in the add queue
// and is usable from outside the set's thread.
std::vector<std::shared_ptr<ServerSideSocket>> AckRawTcpServer::ClientSet::Snapshot() {
  std::vector<std::shared_ptr<ServerSideSocket>> out;
  std::lock_guard<std::mutex> lock(mAllLock);
  for (const auto& weak : mAll) {
    if (auto client = weak.lock()) out.push_back(std::move(client));
  }
  return out;
}

// Runs on whichever thread disconnects, so it leaves mClients alone and only queues the removal
// for the next tick.
void AckRawTcpServer::ClientSet::Departed(ServerSideSocket* socket) {
  std::shared_ptr<ServerSideSocket> shared = socket->shared_from_this();
  mActive.fetch_sub(1, std::memory_order_acq_rel);
  mClientsToRemove.Put(shared);
  ClientDisconnected.Invoke(socket);
}

void AckRawTcpServer::ClientSet::TakeQueued() {
  std::shared_ptr<ServerSideSocket> socket;
  while (mClientsToAdd.TryPop(socket)) mClients.insert(socket);
}

void AckRawTcpServer::ClientSet::OnLogicTick() {
  // Additions go in before removals come out: a connection with both queued is inserted and then
  // erased. The other way round it would stay in the set.
  TakeQueued();
  // Seen before the removals: connections that came and went within one
  // tick count toward the peak.
  mTrimWatch.Observe(static_cast<int32_t>(mClients.size()));
  {
    std::shared_ptr<ServerSideSocket> socket;
    while (mClientsToRemove.TryPop(socket)) mClients.erase(socket);
  }
  Shared::CapacityTrim::TrimBuckets(mClients);
  ForgetEnded();
  mTrimWatch.Observe(static_cast<int32_t>(mClients.size()));
  const int64_t now = Shared::DateTime::UtcNow().Ticks();
  const int64_t limit = int64_t(mDisconnectTimeout.MilliSeconds()) * Shared::SystemTimeSpan::TicksPerMillisecond;
  for (const auto& client : mClients) {
    // Exactly the limit is still allowed. A packet that arrives after now was read gives a
    // negative difference and passes as well.
    if (now - client->LastMessageReceiveTime().Ticks() > limit) mTmpClientList.push_back(client);
  }
  // Disconnect only queues the removal. The next tick erases these connections before its own
  // scan, so they are not timed out twice.
  for (const auto& client : mTmpClientList) client->Disconnect(TimeOutReasonSingleton());
  // Emptied at once, as these references would otherwise keep the ended connections alive until
  // the next tick.
  mTmpClientList.clear();
  Shared::CapacityTrim::TrimStorage(mTmpClientList);
}

// Each member of mClients is alive and has an entry in mAll, so equal sizes mean nothing has
// expired. With 5 entries and 3 members the list is swept, though entries whose connection is
// still referenced elsewhere stay.
void AckRawTcpServer::ClientSet::ForgetEnded() {
  std::lock_guard<std::mutex> lock(mAllLock);
  // A weak entry keeps its connection's whole block (the socket was made in
  // one piece with its count): entries of connections gone are dropped.
  if (mAll.size() <= mClients.size()) return;
  std::erase_if(mAll, [](const std::weak_ptr<ServerSideSocket>& w) { return w.expired(); });
  Shared::CapacityTrim::TrimStorage(mAll);
}

size_t AckRawTcpServer::ClientSet::RememberedCount() const {
  std::lock_guard<std::mutex> lock(mAllLock);
  return mAll.size();
}

void AckRawTcpServer::ClientSet::OnLogicStopped() {
  // Connections accepted since the last tick are still in the queue; without this they would not
  // be told of the stop.
  TakeQueued();
  std::vector<std::shared_ptr<ServerSideSocket>> all(mClients.begin(), mClients.end());
  for (const auto& client : all) client->Disconnect(UserIntentionReasonSingleton());
}

// ---------------------------------------------------------------- AckRawTcpServer

AckRawTcpServer::AckRawTcpServer(Platform::Net::IpAddress ipAddress, int32_t port, int32_t connectionsLimit,
                                 Shared::DeltaTime disconnectTimeout)
    : AckRawServer(kTcpServerName),
      mConnectionsLimit(std::max(1, connectionsLimit)),
      mDisconnectTimeout(disconnectTimeout),
      mMaxNumberAcceptedClients(mConnectionsLimit - 1, mConnectionsLimit),
      mLocalEndPoint(ipAddress, port),
      mClients(disconnectTimeout),
      mGate(Sockets::CallGate::Make()) {
  try {
    mClients.ClientDisconnected.Add([this](ServerSideSocket*) {
      try {
        // Counts come back only while serving. During a stop the departing connections would
        // otherwise resume the listener that is being shut down.
        if (mServing.load(std::memory_order_acquire)) mMaxNumberAcceptedClients.Release();
      } catch (const std::exception& e) {
        Log()->wtf(e);
      }
    });
  } catch (const std::exception& e) {
    FailException("AckRawTcpServer", e, "");
  }
}

// Stops here, not in a base destructor, where OnStopped of this class could no longer be reached.
// Remaining sockets are then closed, and the gate is closed while the members its callbacks use
// still exist.
AckRawTcpServer::~AckRawTcpServer() {
  try {
    Stop(nullptr);
  } catch (...) {
  }
  mClients.Shutdown();
  for (const auto& client : mClients.Snapshot()) client->ForceClose();
  mGate->Close();
  if (mSocketListener) mSocketListener->Stop();
}

std::string AckRawTcpServer::ToString() const {
  try {
    return "tcp-server[" + LocalEndPoint().ToString() + "]";
  } catch (...) {
    return "tcp-server[unknown]";
  }
}

Platform::Net::SocketAddress AckRawTcpServer::LocalEndPoint() const {
  std::lock_guard<std::mutex> lock(mEndPointLock);
  return mLocalEndPoint;
}

bool AckRawTcpServer::TryStart() {
  // The listener is not cleared after a stop, so a server starts once. A failure before it is
  // assigned, such as in Bind, leaves it null and a new attempt possible.
  if (mSocketListener) return false;
  try {
    Platform::Net::SocketAddress local = LocalEndPoint();
    // The listener is IPv4 only: an address of another family is replaced by the IPv4 any-address
    // with the same port.
    if (local.Family() != Platform::Net::AddressFamily::InterNetwork) {
      local = Platform::Net::SocketAddress(Platform::Net::IpAddress::Any(Platform::Net::AddressFamily::InterNetwork),
                                           local.Port());
    }
    std::unique_ptr<AsyncTcpListener> listener =
        AsyncTcpListener::Create(mIoService != nullptr ? *mIoService : Platform::Net::IoService::Shared(),
                                 Platform::Net::AddressFamily::InterNetwork);
    try {
      listener->Bind(local);
    } catch (const SocketException& e) {
      // Only a missing local address may fall back, and only if allowed. Other errors, such as a
      // port in use, go to the outer catch and fail the start.
      if (e.SocketErrorCode() != SocketError::AddressNotAvailable || !mBindAnyFallback) throw;
      local = Platform::Net::SocketAddress(Platform::Net::IpAddress::Any(Platform::Net::AddressFamily::InterNetwork),
                                           local.Port());
      listener->Bind(local);
    }
    listener->Listen(Backlog);
    if (std::optional<Platform::Net::SocketAddress> bound = listener->LocalAddress()) local = *bound;
    {
      std::lock_guard<std::mutex> lock(mEndPointLock);
      mLocalEndPoint = local;
    }
    mSocketListener = std::make_shared<AsyncServerSocketListener>(std::move(listener));
    mConnectedSubscription = mSocketListener->AddConnected([gate = mGate, this](std::shared_ptr<AsyncTcpSocket> socket) {
      // A socket the gate turns away has no ServerSideSocket to look after it, so it is closed on
      // the spot.
      if (!gate->Run([&] { OnClientConnected(socket); })) socket->Close();
    });
    mSocketListener->AddStopped([gate = mGate, this] {
      gate->Run([&] {
        Log()->i("Server socket stopped");
        Stop(nullptr);
      });
    });
    mSocketListener->AddFailed([gate = mGate, this](const std::exception& error) {
      gate->Run([&] { Log()->wtf("Server socket failed", error); });
    });
    // Set before the listener starts, because a connection may arrive and leave at once and its
    // count has to be returned.
    mServing.store(true, std::memory_order_release);
    const bool started = mSocketListener->Start();
    // Connections accepted before the set's thread runs wait in its add queue.
    if (started) mClients.Start(Log(), ClientSetStackKb);
    Log()->i("Starting.Result = '{0}'", started ? "OK" : "FAIL");
    if (!started) mServing.store(false, std::memory_order_release);
    return started;
  } catch (const std::exception& e) {
    mServing.store(false, std::memory_order_release);
    FailException("TryStart", e, "");
    return false;
  }
}

void AckRawTcpServer::OnClientConnected(std::shared_ptr<AsyncTcpSocket> socket) {
  Log()->i("ep[Ip={0}]: Connecting...", EndPointText(socket->RemoteAddress()));
  const int32_t timeoutMs = mDisconnectTimeout.MilliSeconds();
  // The options are set before AddClient, which starts reading from the socket.
  socket->SetReceiveTimeout(timeoutMs);
  socket->SetSendTimeout(timeoutMs);
  socket->SetBufferSizes(SocketBufferBytes, SocketBufferBytes);
  socket->SetNoDelay(true);
  mClients.AddClient(
      std::move(socket),
      [this](const EndPointPtr& remote, const ByteArraySegment& ackData) { return TryAcknowledge(remote, ackData); },
      Log(), mGate, MaxQueuedSendBytes());
  try {
    // The semaphore starts at limit - 1, so the take fails on the connection that reaches the
    // limit; that one is served and accepting pauses. With a limit of 3, two connections bring the
    // count from 2 to 0 and the third holds the listener. A connection may end before its take,
    // which is why the maximum is the full limit.
    if (!mMaxNumberAcceptedClients.TryTake()) {
      Log()->e("Maximum number of active connections ({0}) exceeded.", mConnectionsLimit);
      std::shared_ptr<AsyncServerSocketListener> listener = mSocketListener;
      if (listener) {
        // Hold comes before the wait: if a connection left meanwhile, WaitAsync runs Resume
        // immediately, and a later Hold would leave the listener paused with a place free.
        listener->Hold();
        mMaxNumberAcceptedClients.WaitAsync([listener] { listener->Resume(); });
      }
    }
  } catch (const std::exception& e) {
    if (mServing.load(std::memory_order_acquire)) Log()->wtf(e);
  }
}

// Data without the expected prefix is refused before user logic sees it. A null result from either
// step makes the ServerSideSocket disconnect with AckRejected.
std::shared_ptr<IAckRawServerHandler> AckRawTcpServer::TryAcknowledge(const EndPointPtr& remote,
                                                                      const ByteArraySegment& ackData) {
  const auto* ip = dynamic_cast<const Endpoints::IpEndPoint*>(remote.get());
  const std::string remoteText = ip != nullptr && ip->EP() ? ip->EP()->ToString() : std::string("invalid");
  const ByteArraySegment rest = AckUtils::CheckPrefix(ackData, TcpInfo::AckRequest);
  if (rest.IsValid()) {
    std::shared_ptr<IAckRawServerHandler> handler = TryConnectNewClient(rest);
    Log()->i("ep[Ip={0}]: Acknowledging '{1}' by user logic", remoteText, handler ? "Succeeded" : "Failed");
    return handler;
  }
  Log()->i("ep[Ip={0}]: Acknowledging 'Failed' by tcp-transport", remoteText);
  return nullptr;
}

void AckRawTcpServer::OnStopped(const StopReasonPtr&) {
  // Cleared first, so that the disconnects which follow return no counts.
  mServing.store(false, std::memory_order_release);
  mClients.Stop();
  if (mSocketListener) {
    // Unsubscribed before the listener stops, so that no new connection enters a set that is
    // already stopped.
    mSocketListener->RemoveConnected(mConnectedSubscription);
    mSocketListener->Stop();
  }
  // Drops the waiter too, and with it the listener reference it holds.
  mMaxNumberAcceptedClients.Close();
}

// Returns null when the parameters do not parse or yield no address. The logic runner is not used,
// since the ClientSet keeps a thread of its own.
std::unique_ptr<Abstractions::ITransport> AckRawTcpServerProducer::Produce(std::string_view params,
                                                                            Abstractions::ITransportFactory&,
                                                                            Shared::IPeriodicLogicRunner*) {
  Shared::DeltaTime timeout;
  std::optional<Platform::Net::IpAddress> ip;
  int32_t port = -1;
  if (!BaseAckRawTcpProducer::Parse(params, timeout, ip, port) || !ip) return nullptr;
  return std::make_unique<AckRawTcpServer>(*ip, port, TcpInfo::ServerConnectionsLimit, timeout);
}

}  // namespace Transport::Transports::Tcp

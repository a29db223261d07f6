#pragma once

// The "tcp" server: listens on one IPv4 port, serves every accepted
// connection as a ServerSideSocket (acknowledged through the server's
// acknowledger with "AckTcp"/"AckTcp-OK"), echoes keep-alive pings, drops
// connections silent for longer than the disconnect time-out and holds up
// accepting at its connection limit.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Event.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "core/pools/IdleTrim.h"
#include "core/time/DateTimeProviders.h"
#include "net/sockets/CallGate.h"
#include "net/sockets/SocketAddresses.h"
#include "net/sockets/tcp/ServerSocketListeners.h"
#include "net/sockets/tcp/TcpSocketIO.h"
#include "net/transport/TransportBase.h"
#include "net/transport/Utils.h"

namespace Transport::Transports::Tcp {

using Abstractions::EndPointPtr;
using Abstractions::IAckRawServerHandler;

// A counting semaphore whose wait does not block a thread: the waiter's
// continuation runs when a count comes back.
class AcceptSemaphore {
 public:
  AcceptSemaphore(int32_t initial, int32_t maximum) : mCount(initial), mMaximum(maximum) {}
  bool TryTake();
  // Runs `continuation` with a count taken, now or at a later Release.
  void WaitAsync(std::function<void()> continuation);
  void Release();
  // Drops the waiter; later calls do nothing.
  void Close();
  int32_t Count() const;

 private:
  mutable std::mutex mLock;
  int32_t mCount;
  int32_t mMaximum;
  bool mClosed = false;
  std::function<void()> mWaiter;
};

class ServerSideSocket final : public Abstractions::IAckRawClientEndpoint,
                               public Abstractions::ISendBatching,
                               public std::enable_shared_from_this<ServerSideSocket> {
 public:
  enum class ServerSideSocketState : int32_t { Constructed = 0, Acknowledged = 1, Destroyed = 2 };
  using OnDisconnected = std::function<void(ServerSideSocket*)>;
  using Acknowledger =
      std::function<std::shared_ptr<IAckRawServerHandler>(const EndPointPtr& remote, const ByteArraySegment& ackData)>;

  // onDisconnected and acknowledger are required (ArgumentNullException
  // naming "onDisconnected" first). Callbacks of the socket go through
  // `gate` (the server's).
  static std::shared_ptr<ServerSideSocket> Create(std::shared_ptr<AsyncTcpSocket> socket, OnDisconnected onDisconnected,
                                                  Acknowledger acknowledger, Shared::ILogger* log,
                                                  std::shared_ptr<Sockets::CallGate> gate,
                                                  int64_t maxQueuedSendBytes = TcpSender::DefaultMaxQueuedBytes);
  ~ServerSideSocket() override;

  void Start();

  EndPointPtr RemoteEndPoint() const override { return mEp; }
  bool IsConnected() const override;
  int32_t MessageMaxByteSize() const override { return TcpInfo::MessageMaxByteSize; }
  SendResult Send(IMemoryBufferHolder* buffer) override { return Send(PacketType::Regular, buffer); }
  SendResult Send(PacketType type, IMemoryBufferHolder* buffer);
  // Once: later calls answer false.
  bool Disconnect(StopReasonPtr reason) override;
  // Holds the connection's sender (see TcpSender::Hold).
  void HoldSends() override { mSocketSender->Hold(); }
  void FlushSends() override { mSocketSender->ReleaseHold(); }

  int64_t ClientId() const { return mClientId; }
  const EndPointPtr& Ep() const { return mEp; }
  const EndPointPtr& LocalEp() const { return mLocalEp; }
  Shared::ILogger* Log() const { return mLog; }
  Shared::DateTime LastMessageReceiveTime() const { return mLastMessageReceiveTime.Time(); }
  ServerSideSocketState State() const;
  // Bytes queued for sending now.
  int64_t QueuedSendBytes() const { return mSocketSender->QueuedBytes(); }
  // Bytes held for a frame under way.
  int32_t ReceiveHeldBytes() const { return mSocketReceiver->HeldBytes(); }
  // Closes the socket at once (the server's teardown).
  void ForceClose();
  // "ep[Ip=...]".
  std::string ToString() const;

  bool operator==(const ServerSideSocket& other) const { return mClientId == other.mClientId; }
  // An absent other sorts first.
  int32_t CompareTo(const ServerSideSocket* other) const;
  int32_t GetHashCode() const { return static_cast<int32_t>(mClientId ^ (mClientId >> 32)); }

  struct Token {};
  ServerSideSocket(Token, std::shared_ptr<AsyncTcpSocket> socket, OnDisconnected onDisconnected,
                   Acknowledger acknowledger, Shared::ILogger* log, std::shared_ptr<Sockets::CallGate> gate);

 private:
  void Received(Packet packet);
  void OnFailed(const std::exception& error);

  std::shared_ptr<AsyncTcpSocket> mSocket;
  int64_t mClientId;
  std::shared_ptr<TcpReceiver> mSocketReceiver;
  std::shared_ptr<TcpSender> mSocketSender;
  mutable std::mutex mStateLock;
  std::atomic<ServerSideSocketState> mState{ServerSideSocketState::Constructed};
  std::shared_ptr<IAckRawServerHandler> mHandlerKeep;
  std::atomic<IAckRawServerHandler*> mHandler{nullptr};
  Shared::ThreadSafeDateTime mLastMessageReceiveTime;
  OnDisconnected mOnDisconnected;
  Acknowledger mAcknowledger;
  EndPointPtr mEp;
  EndPointPtr mLocalEp;
  std::unique_ptr<Shared::ILogger> mOwnLog;
  Shared::ILogger* mLog;
  std::shared_ptr<Sockets::CallGate> mGate;

  static std::atomic<int64_t> mPrevClientId;
};

class AckRawTcpServer final : public Core::AckRawServer, public virtual Abstractions::IAckReliableRawServer {
 public:
  // The connection table: fed through lock-free queues, kept on its own
  // thread, which also drops silent connections every 100 ms.
  class ClientSet final : public Utils::PeriodicLogic {
   public:
    explicit ClientSet(Shared::DeltaTime disconnectTimeout);
    ~ClientSet() override;

    std::shared_ptr<ServerSideSocket> AddClient(std::shared_ptr<AsyncTcpSocket> socket,
                                                ServerSideSocket::Acknowledger acknowledger, Shared::ILogger* log,
                                                std::shared_ptr<Sockets::CallGate> gate, int64_t maxQueuedSendBytes);
    // Connections not yet forgotten (for the server's teardown).
    std::vector<std::shared_ptr<ServerSideSocket>> Snapshot();
    int32_t ActiveCount() const { return mActive.load(std::memory_order_acquire); }
    // Connections the teardown list still names (ended ones are dropped
    // from it on the set's ticks).
    size_t RememberedCount() const;

    Shared::Event<ServerSideSocket*> ClientDisconnected;

   protected:
    void OnLogicTick() override;
    void OnLogicStopped() override;

   private:
    void Departed(ServerSideSocket* socket);
    void TakeQueued();
    void ForgetEnded();

    std::unordered_set<std::shared_ptr<ServerSideSocket>> mClients;
    Shared::TinyConcurrentQueue<std::shared_ptr<ServerSideSocket>> mClientsToAdd;
    Shared::TinyConcurrentQueue<std::shared_ptr<ServerSideSocket>> mClientsToRemove;
    Shared::DeltaTime mDisconnectTimeout;
    std::vector<std::shared_ptr<ServerSideSocket>> mTmpClientList;
    std::atomic<int32_t> mActive{0};
    // Every connection made, weakly, for the teardown.
    mutable std::mutex mAllLock;
    std::vector<std::weak_ptr<ServerSideSocket>> mAll;
    // The process-wide pools give back their idle store once the
    // connections have fallen off.
    Shared::Pooling::IdleTrimWatch mTrimWatch;
  };

  AckRawTcpServer(Platform::Net::IpAddress ipAddress, int32_t port, int32_t connectionsLimit,
                  Shared::DeltaTime disconnectTimeout);
  // Stops, closes every connection and waits for the callbacks under way.
  ~AckRawTcpServer() override;

  int32_t MessageMaxByteSize() const override { return TcpInfo::MessageMaxByteSize; }
  std::string ToString() const override;

  // Where a bind to an address the machine does not have may fall back to
  // the any-address (listening on every interface). Off by default: the
  // start fails instead.
  void SetBindAnyFallback(bool allowed) { mBindAnyFallback = allowed; }
  int32_t ConnectionsLimit() const { return mConnectionsLimit; }
  // The bytes each connection may have queued for sending (see TcpSender);
  // a connection past it is closed. For connections accepted afterwards.
  void SetMaxQueuedSendBytes(int64_t bytes) { mMaxQueuedSendBytes.store(bytes, std::memory_order_relaxed); }
  // The event loop the listener and its connections run on, for a start
  // after this call; the process-wide one by default. Not owned: it
  // outlives the server (a host that serves in the same process as its
  // clients gives its server a loop of its own, as another process has).
  void UseIoService(Platform::Net::IoService& service) { mIoService = &service; }
  int64_t MaxQueuedSendBytes() const { return mMaxQueuedSendBytes.load(std::memory_order_relaxed); }
  // The bound address (the chosen port after a start on port 0).
  Platform::Net::SocketAddress LocalEndPoint() const;
  int32_t ActiveConnections() const { return mClients.ActiveCount(); }
  const ClientSet& Clients() const { return mClients; }

 protected:
  bool TryStart() override;
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  void OnClientConnected(std::shared_ptr<AsyncTcpSocket> socket);
  std::shared_ptr<IAckRawServerHandler> TryAcknowledge(const EndPointPtr& remote, const ByteArraySegment& ackData);

  int32_t mConnectionsLimit;
  Shared::DeltaTime mDisconnectTimeout;
  AcceptSemaphore mMaxNumberAcceptedClients;
  mutable std::mutex mEndPointLock;
  Platform::Net::SocketAddress mLocalEndPoint;
  ClientSet mClients;
  std::shared_ptr<AsyncServerSocketListener> mSocketListener;
  IServerSocketListener::Subscription mConnectedSubscription = 0;
  std::shared_ptr<Sockets::CallGate> mGate;
  std::atomic<bool> mServing{false};
  bool mBindAnyFallback = false;
  Platform::Net::IoService* mIoService = nullptr;
  std::atomic<int64_t> mMaxQueuedSendBytes{TcpSender::DefaultMaxQueuedBytes};
};

class AckRawTcpServerProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(TcpInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};

}  // namespace Transport::Transports::Tcp

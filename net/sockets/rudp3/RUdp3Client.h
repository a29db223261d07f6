#pragma once

// The "rudp3" client: an acknowledged raw client over the reliable-UDP
// library. The handler's acknowledgement data travels in the connection
// request, the server's acknowledgement response comes back as its connect
// response, and element buffers go both ways as reliable ordered messages.
// With reconnect attempts a lost peer is replaced by a reconnection request
// and the stream resumes where the far side stopped receiving. The client is
// a periodic logic ticked every 10 ms: all library work, events and handler
// calls happen in its tick.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "net/sockets/SocketAddresses.h"
#include "net/sockets/rudp3/RUdp3Connection.h"
#include "net/transport/TransportBase.h"
#include "net/transport/Utils.h"

namespace Transport::Transports::RUdp3 {

class AckRUdp3Client final : public Core::AbstractTransport,
                             public virtual Abstractions::IAckReliableRawClient,
                             public Shared::IPeriodicLogic {
 public:
  class ClientRemoteSession;
  class ClientReconnectableConnection;

  // `logicRunner` may be null: the client then ticks on a thread of its own.
  // With a runner, the runner's driver must go on ticking until the logic
  // has stopped. `clock` (UTC milliseconds by default) also drives the
  // library's timers; tests give their own.
  AckRUdp3Client(Platform::Net::IpAddress ipAddress, int32_t port, Shared::DeltaTime disconnectTimeout,
                 int32_t reconnectAttempts, Shared::IPeriodicLogicRunner* logicRunner, MsClock clock = {});
  ~AckRUdp3Client() override;

  std::string Type() const override { return std::string(RUdp3Info::TransportName); }
  bool Init(Abstractions::IAckRawClientHandler* handler) override;
  int32_t MessageMaxByteSize() const override { return RUdp3Info::MessageMaxByteSize; }
  std::string ToString() const override;

  bool LogicStarted(Shared::ILogicDriverCtl* driver) override;
  void LogicTick() override;
  void LogicStopped() override;

  Shared::DeltaTime DisconnectTimeout() const { return mDisconnectTimeout; }
  int32_t ReconnectAttempts() const { return mReconnectAttempts; }
  const Platform::Net::SocketAddress& RemoteEndPoint() const { return mRemoteEndPoint; }
  // The library manager (its settings, its packet filter for loss tests).
  Platform::RUdp::NetManager& NetManager() { return *mNetManager; }
  // Null before the logic started.
  ClientRemoteSession* Session() const { return mSession.get(); }

 protected:
  bool TryStart() override;
  void OnStarted() override {}
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  class Listener;

  void OnPeerConnected(const PeerPtr& peer);
  void OnNetworkReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod method);
  void OnPeerDisconnected(const PeerPtr& peer, const DisconnectInfo& info);
  NetDataWriter ConnectionRequestData(bool reconnect);

  Utils::TrafficCollectorSlim mTrafficCollector;
  Platform::Net::SocketAddress mRemoteEndPoint;
  Shared::DeltaTime mDisconnectTimeout;
  int32_t mReconnectAttempts;
  Shared::IPeriodicLogicRunner* mLogicRunner;
  bool mTestClock;
  MsClock mClock;
  std::atomic<Abstractions::IAckRawClientHandler*> mUserHandler{nullptr};
  std::unique_ptr<Listener> mListener;
  std::unique_ptr<Platform::RUdp::NetManager> mNetManager;
  std::unique_ptr<ClientRemoteSession> mSession;
  std::unique_ptr<Shared::PeriodicLogicThreadedDriver> mOwnDriver;
  std::shared_ptr<Shared::ILogicDriverCtl> mDriverCtl;
  std::atomic<Shared::ILogicDriverCtl*> mDriver{nullptr};
  std::mutex mStopLock;
  StopReasonPtr mStopReason;
};

class AckRUdp3Client::ClientRemoteSession final : public RemoteSession,
                                                  public virtual Abstractions::IAckRawServerEndpoint {
 public:
  ClientRemoteSession(EndPointPtr endPoint, std::unique_ptr<IConnection> connection,
                      Abstractions::IAckRawClientHandler* userHandler, ILogger* logger)
      : RemoteSession(std::move(endPoint), std::move(connection), userHandler, logger), mUserHandler(userHandler) {}

 protected:
  void OnSessionConnected(NetDataReader& reader) override;

 private:
  Abstractions::IAckRawClientHandler* mUserHandler;
};

class AckRUdp3Client::ClientReconnectableConnection final : public ReconnectableConnection {
 public:
  using ConnectionFactory = std::function<std::unique_ptr<Connection>(NetDataWriter connectResponse)>;

  ClientReconnectableConnection(std::unique_ptr<Connection> connection, ILogger* logger,
                                ConnectionFactory connectionFactory, int64_t reconnectTimeoutMs,
                                int32_t maxReconnectAttempts, MsClock clock);

  void Tick() override;
  int32_t DisconnectsInRow() const { return mDisconnectsInRow; }

 private:
  void SubscribeCurrent();

  ConnectionFactory mConnectionFactory;
  int64_t mReconnectTimeout;
  int32_t mMaxReconnectAttempts;
  int32_t mDisconnectsInRow = 0;
  int64_t mLastConnectAttemptTime = 0;
  MsClock mClock;
};

// The shared parameter parser of the "rudp3" producers: host ":" port "/"
// the disconnect time-out in seconds, optionally ":" and the reconnect
// attempts.
class BaseAckRUdp3Producer {
 public:
  static bool Parse(std::string_view params, std::optional<Platform::Net::IpAddress>& ip, int32_t& port,
                    Shared::DeltaTime& disconnectTimeout, int32_t& reconnectAttempts);
};

class AckRUdp3ClientProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(RUdp3Info::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};

}  // namespace Transport::Transports::RUdp3

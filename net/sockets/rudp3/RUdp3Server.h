#pragma once

// The "rudp3" server: answers the reliable-UDP library's connection
// requests. A new client is admitted when the acknowledger accepts its
// acknowledgement data; a returning client (reconnect flag set) is matched to
// its session by that same data, whatever address it comes from, and gets
// its stream back; everything else is rejected with a reason text. The
// server ticks on its own thread every 5 ms; all library work, session ticks
// and handler calls happen there.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "net/sockets/SocketAddresses.h"
#include "net/sockets/rudp3/RUdp3Connection.h"
#include "net/transport/TransportBase.h"
#include "net/transport/Utils.h"

namespace Transport::Transports::RUdp3 {

class AckRUdp3Server final : public Core::AckRawServer,
                             public virtual Abstractions::IAckReliableRawServer,
                             public Shared::IPeriodicLogic {
 public:
  class ServerRemoteSession;
  class ServerReconnectableConnection;

  // `clock` (UTC milliseconds by default) also drives the library's timers;
  // `logicRunner` (tests) ticks the server instead of its own thread and
  // must go on ticking until the logic has stopped.
  AckRUdp3Server(Platform::Net::IpAddress ipAddress, int32_t port, Shared::DeltaTime disconnectTimeout,
                 int32_t reconnectAttempts, MsClock clock = {}, Shared::IPeriodicLogicRunner* logicRunner = nullptr);
  ~AckRUdp3Server() override;

  int32_t MessageMaxByteSize() const override { return 0; }
  std::string ToString() const override { return std::string(RUdp3Info::TransportName); }

  bool LogicStarted(Shared::ILogicDriverCtl* driver) override;
  void LogicTick() override;
  void LogicStopped() override;

  // The bound port (the chosen one for port 0), once started.
  int32_t LocalPort() const { return mNetManager->LocalPort(); }
  Platform::RUdp::NetManager& NetManager() { return *mNetManager; }
  // Sessions admitted and not yet removed (tick thread, or after the stop).
  size_t SessionCount() const { return mClientSessions.size(); }

 protected:
  bool TryStart() override;
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  class Listener;

  void OnConnectionRequest(Platform::RUdp::ConnectionRequest& request);
  void HandleConnectionRequest(Platform::RUdp::ConnectionRequest& request);
  void OnPeerConnected(const PeerPtr& peer);
  void OnNetworkReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod method);
  void OnPeerDisconnected(const PeerPtr& peer, const DisconnectInfo& info);
  ServerRemoteSession* FindByPeer(const PeerPtr& peer);
  void RemoveFromPeers(ServerRemoteSession* session);
  void RemoveSession(ServerRemoteSession* session);
  void RemoveIfStopped(ServerRemoteSession* session);
  void Reject(Platform::RUdp::ConnectionRequest& request, const std::string& text);

  Utils::TrafficCollectorSlim mTrafficCollector;
  Platform::Net::IpAddress mLocalIPv4;
  int32_t mLocalPort;
  Shared::DeltaTime mDisconnectTimeout;
  int32_t mReconnectAttempts;
  bool mTestClock;
  MsClock mClock;
  Shared::IPeriodicLogicRunner* mLogicRunner;
  std::unique_ptr<Listener> mListener;
  std::unique_ptr<Platform::RUdp::NetManager> mNetManager;
  std::unordered_map<std::string, std::unique_ptr<ServerRemoteSession>> mClientSessions;
  std::unordered_map<Platform::Net::SocketAddress, ServerRemoteSession*, Platform::Net::SocketAddressHash> mPeerSessions;
  std::vector<ServerRemoteSession*> mSessionsToRemove;
  // The line about datagrams that are no packet of ours went out (once).
  bool mUnreadableLogged = false;
  // Removed sessions: their handlers may still hold them as endpoints.
  std::vector<std::unique_ptr<ServerRemoteSession>> mRemovedSessions;
  std::unique_ptr<Shared::PeriodicLogicThreadedDriver> mOwnDriver;
  std::shared_ptr<Shared::ILogicDriverCtl> mDriverCtl;
  std::atomic<Shared::ILogicDriverCtl*> mDriver{nullptr};
};

class AckRUdp3Server::ServerRemoteSession final : public RemoteSession,
                                                  public virtual Abstractions::IAckRawClientEndpoint {
 public:
  // The endpoint of a client's acknowledgement key. Equality and hash go by
  // the full key; the text form shows only a short digest of it, since the
  // key holds the client's credentials.
  class AckEndPoint final : public Abstractions::IEndPoint {
   public:
    explicit AckEndPoint(std::optional<std::string> ackKey) : mAckKey(std::move(ackKey)) {}
    bool Equals(const Abstractions::IEndPoint& other) const override;
    int32_t GetHashCode() const override;
    // "[ack=<12 hex digits of the key's digest>]".
    std::string ToString() const override;
    const std::optional<std::string>& AckKey() const { return mAckKey; }

   private:
    std::optional<std::string> mAckKey;
  };

  ServerRemoteSession(std::unique_ptr<IConnection> connection,
                      std::shared_ptr<Abstractions::IAckRawServerHandler> userHandler, std::string ackKey,
                      ILogger* logger);

  void ProcessConnectionRequest(const PeerPtr& peer);
  // The current peer's address.
  Platform::Net::SocketAddress EndPoint() const { return SessionConnection().GetEndPoint(); }
  const std::string& AckKey() const { return mAckKey; }

 protected:
  void OnSessionConnected(NetDataReader& reader) override;
  std::string PeerText() const override;

 private:
  std::shared_ptr<Abstractions::IAckRawServerHandler> mUserHandler;
  std::string mAckKey;
};

class AckRUdp3Server::ServerReconnectableConnection final : public ReconnectableConnection {
 public:
  ServerReconnectableConnection(std::unique_ptr<Connection> connection, ILogger* logger, int64_t reconnectTimeoutMs,
                                MsClock clock);

  void Tick() override;
  void ProcessConnectionRequest(const PeerPtr& peer) override;

 private:
  void SubscribeCurrent();

  int64_t mReconnectTimeout;
  int64_t mLastDisconnectTime;
  MsClock mClock;
};

class AckRUdp3ServerProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(RUdp3Info::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};

}  // namespace Transport::Transports::RUdp3

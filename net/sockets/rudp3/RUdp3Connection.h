#pragma once

// The layers the "rudp3" transports build on one reliable-UDP peer:
// - Connection: one library peer, with a connect-response exchange (each
//   side's first reliable message completes the connection) and library
//   events turned into Connected / Received / Disconnected;
// - ReconnectableConnection: survives the loss of its peer. It counts what
//   it received, keeps what it sent until the library has it acknowledged,
//   and after a new peer connects resends exactly what the far side missed;
// - RemoteSession: the endpoint the user's handler talks to.
//
// Everything but Send runs on the owning transport's tick thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Event.h"
#include "net/transport/Abstractions.h"
#include "platform/rudp/RUdp.h"

namespace Transport::Transports::RUdp3 {

using Abstractions::EndPointPtr;
using Platform::RUdp::DeliveryMethod;
using Platform::RUdp::DisconnectInfo;
using Platform::RUdp::NetDataReader;
using Platform::RUdp::NetDataWriter;
using PeerPtr = std::shared_ptr<Platform::RUdp::NetPeer>;

struct RUdp3Info {
  static constexpr std::string_view TransportName = "rudp3";
  static constexpr int32_t ServerConnectionsLimit = 20000;
  static constexpr int32_t LogicServerQuantLength = 5;
  static constexpr int32_t LogicClientQuantLength = 10;
  static constexpr int32_t MessageMaxByteSize = 480;
  // The largest message accepted from a peer.
  static constexpr int32_t MaxReceiveMessageSize = 1024 * 1024;
};

enum class ConnectionState : int32_t { Connecting = 0, Connected = 1, Disconnected = 2 };
enum class DisconnectReason : int32_t { LocalIntention = 0, RemoteIntention = 1, Fail = 2 };
std::string_view ToString(ConnectionState state);
std::string_view ToString(DisconnectReason reason);

// What the transports' clocks give: UTC milliseconds (or a test's clock).
using MsClock = std::function<int64_t()>;
int64_t UtcNowMs();

class IConnection {
 public:
  using ConnectedHandler = std::function<void(NetDataReader&)>;
  using ReceivedHandler = std::function<void(NetDataReader&)>;
  using DisconnectedHandler = std::function<void(DisconnectReason, const std::string&)>;
  using Subscription = uint64_t;

  virtual ~IConnection() = default;
  virtual Subscription AddConnected(ConnectedHandler handler) = 0;
  virtual void RemoveConnected(Subscription subscription) = 0;
  virtual Subscription AddReceived(ReceivedHandler handler) = 0;
  virtual void RemoveReceived(Subscription subscription) = 0;
  virtual Subscription AddDisconnected(DisconnectedHandler handler) = 0;
  virtual void RemoveDisconnected(Subscription subscription) = 0;
  virtual ConnectionState GetState() const = 0;
  virtual Platform::Net::SocketAddress GetEndPoint() const = 0;
  virtual void Tick() = 0;
  // Takes over the caller's reference whatever happens.
  virtual void Send(IMemoryBufferHolder* bufferToSend) = 0;
  virtual void Disconnect(const std::string& reason) = 0;
  virtual void ProcessConnectionRequest(const PeerPtr& peer) = 0;
  virtual void ProcessConnect(const PeerPtr& peer) = 0;
  virtual void ProcessReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod deliveryMethod) = 0;
  virtual void ProcessDisconnect(const PeerPtr& peer, const DisconnectInfo& disconnectInfo) = 0;
};

// The error the connection layers raise for a protocol fault.
class RUdp3Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Connection final : public IConnection {
 public:
  static constexpr int32_t MaxUnconfirmedCount = 10000;

  Connection(PeerPtr peer, NetDataWriter connectResponse, ILogger* logger);

  Subscription AddConnected(ConnectedHandler handler) override { return mConnected.Add(std::move(handler)); }
  void RemoveConnected(Subscription s) override { mConnected.Remove(s); }
  Subscription AddReceived(ReceivedHandler handler) override { return mReceived.Add(std::move(handler)); }
  void RemoveReceived(Subscription s) override { mReceived.Remove(s); }
  Subscription AddDisconnected(DisconnectedHandler handler) override { return mDisconnected.Add(std::move(handler)); }
  void RemoveDisconnected(Subscription s) override { mDisconnected.Remove(s); }
  ConnectionState GetState() const override { return mState.load(std::memory_order_acquire); }
  Platform::Net::SocketAddress GetEndPoint() const override { return mNetPeer->Address(); }
  void Tick() override;
  void Send(IMemoryBufferHolder* bufferToSend) override;
  void Disconnect(const std::string& reason) override;
  void ProcessConnectionRequest(const PeerPtr& peer) override;
  void ProcessConnect(const PeerPtr& peer) override;
  void ProcessReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod deliveryMethod) override;
  void ProcessDisconnect(const PeerPtr& peer, const DisconnectInfo& disconnectInfo) override;

  // The library's count of unacknowledged reliable packets, plus 40.
  int32_t GetNotConfirmedSentCount() const;
  // The library's count of reliable messages not yet confirmed in order,
  // plus 40: what a reconnection may have to send again.
  int32_t GetNotConfirmedMessageCount() const;
  const PeerPtr& Peer() const { return mNetPeer; }
  // The reason text as it goes into the disconnect data for an MTU.
  static std::string CutReason(const std::string& reason, int32_t mtu);

 private:
  bool IsOwn(const PeerPtr& peer, std::string_view event) const;

  ILogger* mLogger;
  PeerPtr mNetPeer;
  NetDataWriter mConnectResponse;
  std::atomic<ConnectionState> mState{ConnectionState::Connecting};
  bool mIsPeerConnected = false;
  Shared::Event<NetDataReader&> mConnected;
  Shared::Event<NetDataReader&> mReceived;
  Shared::Event<DisconnectReason, const std::string&> mDisconnected;
};

class ReconnectableConnection : public IConnection {
 public:
  ReconnectableConnection(std::unique_ptr<Connection> connection, ILogger* logger);
  ~ReconnectableConnection() override;

  Subscription AddConnected(ConnectedHandler handler) override { return mConnectedEvent.Add(std::move(handler)); }
  void RemoveConnected(Subscription s) override { mConnectedEvent.Remove(s); }
  Subscription AddReceived(ReceivedHandler handler) override { return mReceivedEvent.Add(std::move(handler)); }
  void RemoveReceived(Subscription s) override { mReceivedEvent.Remove(s); }
  Subscription AddDisconnected(DisconnectedHandler handler) override {
    return mDisconnectedEvent.Add(std::move(handler));
  }
  void RemoveDisconnected(Subscription s) override { mDisconnectedEvent.Remove(s); }
  ConnectionState GetState() const override { return mState.load(std::memory_order_acquire); }
  Platform::Net::SocketAddress GetEndPoint() const override { return mConnection->GetEndPoint(); }
  void Tick() override;
  void Send(IMemoryBufferHolder* bufferToSend) override;
  void Disconnect(const std::string& reason) override;
  void ProcessConnectionRequest(const PeerPtr& peer) override { mConnection->ProcessConnectionRequest(peer); }
  void ProcessConnect(const PeerPtr& peer) override { mConnection->ProcessConnect(peer); }
  void ProcessReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod deliveryMethod) override {
    mConnection->ProcessReceive(peer, reader, deliveryMethod);
  }
  void ProcessDisconnect(const PeerPtr& peer, const DisconnectInfo& disconnectInfo) override {
    mConnection->ProcessDisconnect(peer, disconnectInfo);
  }

  // Makes `connection` current; the previous one raises nothing more.
  void UpdateConnection(std::unique_ptr<Connection> connection);
  void FireDisconnect(DisconnectReason reason, const std::string& info);
  bool DisconnectIfUserIntention();

  Connection& CurrentConnection() const { return *mConnection; }
  int32_t ReceivedIndex() const { return mReceivedIndex; }
  int32_t NotConfirmedQueueIndex() const { return mNotConfirmedQueueIndex; }
  size_t NotConfirmedCount() const { return mNotConfirmedSendQueue.size(); }

 protected:
  ILogger* mLogger;

 private:
  void OnConnectionConnected(NetDataReader& reader);
  void OnConnectionReceived(NetDataReader& reader);
  void OnConnectionDisconnected(DisconnectReason reason, const std::string& info);
  void Unsubscribe();

  std::mutex mSendLock;
  std::deque<IMemoryBufferHolder*> mSendQueue;
  std::deque<IMemoryBufferHolder*> mSendQueueTmp;
  std::deque<IMemoryBufferHolder*> mNotConfirmedSendQueue;
  int32_t mNotConfirmedQueueIndex = 0;
  int32_t mReceivedIndex = 0;
  std::atomic<ConnectionState> mState{ConnectionState::Connecting};
  std::unique_ptr<Connection> mConnection;
  // Connections replaced while one of their own events ran: kept to the end.
  std::vector<std::unique_ptr<Connection>> mRetired;
  Subscription mSubConnected = 0;
  Subscription mSubReceived = 0;
  Subscription mSubDisconnected = 0;
  std::optional<std::string> mUserStopReason;
  Shared::Event<NetDataReader&> mConnectedEvent;
  Shared::Event<NetDataReader&> mReceivedEvent;
  Shared::Event<DisconnectReason, const std::string&> mDisconnectedEvent;
};

class RemoteSession : public virtual Abstractions::IAckRawBaseEndpoint {
 public:
  RemoteSession(EndPointPtr endPoint, std::unique_ptr<IConnection> connection,
                Abstractions::IRawBaseHandler* userHandler, ILogger* logger);
  ~RemoteSession() override;
  RemoteSession(const RemoteSession&) = delete;
  RemoteSession& operator=(const RemoteSession&) = delete;

  void Tick();
  void ProcessConnect(const PeerPtr& peer);
  void ProcessReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod deliveryMethod);
  void ProcessDisconnect(const PeerPtr& peer, const DisconnectInfo& info);
  void ForceStop(const StopReasonPtr& reason);

  bool IsStopped() const { return IsFail() || mStopped.load(std::memory_order_acquire); }
  bool IsFail() const { return mFailed.load(std::memory_order_acquire); }
  StopReasonPtr GetStopReason() const;
  std::shared_ptr<const StopReasons::AnyFail> GetFail() const;

  EndPointPtr RemoteEndPoint() const override { return mRemoteEndPoint; }
  bool IsConnected() const override;
  int32_t MessageMaxByteSize() const override { return RUdp3Info::MessageMaxByteSize; }
  SendResult Send(IMemoryBufferHolder* bufferToSend) override;
  bool Disconnect(StopReasonPtr reason) override;

  IConnection& SessionConnection() const { return *mConnection; }

 protected:
  // After the session's own log line, when the connection connects.
  virtual void OnSessionConnected(NetDataReader& reader) { (void)reader; }
  // The text that names this session's peer in log lines.
  virtual std::string PeerText() const;
  template <class F>
  void Guarded(std::string_view operation, F&& call);

  ILogger* mLogger;

 private:
  void OnReceived(NetDataReader& reader);
  void OnDisconnected(DisconnectReason reason, const std::string& info);
  void Fail(const std::exception& exception);
  void OnStopped(const StopReasonPtr& reason);
  void SetStopReason(StopReasonPtr reason);

  Abstractions::IRawBaseHandler* mUserHandler;
  std::unique_ptr<IConnection> mConnection;
  mutable std::mutex mReasonLock;
  std::shared_ptr<const StopReasons::AnyFail> mFail;
  StopReasonPtr mStopReason;
  std::atomic<bool> mFailed{false};
  std::atomic<bool> mStopped{false};
  EndPointPtr mRemoteEndPoint;
};

template <class F>
void RemoteSession::Guarded(std::string_view operation, F&& call) {
  if (IsStopped()) {
    mLogger->e("{0}: RemoteSession is stopped. Peer: {1}", operation, PeerText());
    return;
  }
  try {
    call();
  } catch (const std::exception& e) {
    Fail(e);
  }
}

}  // namespace Transport::Transports::RUdp3

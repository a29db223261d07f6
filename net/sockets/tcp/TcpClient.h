#pragma once

// The "tcp" client: an acknowledged raw client over one TCP connection. It
// connects, sends "AckTcp" and its handler's acknowledgement data, waits for
// "AckTcp-OK", then carries the handler's buffers as Regular packets. A
// keep-alive pings every 800 ms and stops the client after the disconnect
// time-out of silence. The client is its handler's server endpoint.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/time/DateTimeProviders.h"
#include "net/sockets/CallGate.h"
#include "net/sockets/SocketAddresses.h"
#include "net/sockets/tcp/TcpSocketIO.h"
#include "net/transport/TransportBase.h"
#include "net/transport/Utils.h"

namespace Transport::Transports::Tcp {

using Abstractions::EndPointPtr;

class AckRawTcpClient final : public Core::AckRawClient,
                              public virtual Abstractions::IAckReliableRawClient,
                              public Abstractions::IAckRawServerEndpoint,
                              public Abstractions::ISendBatching {
 public:
  enum class State : int32_t { Constructed = 0, Connecting = 1, Connected = 2, Disconnected = 3 };

  // The ping control: the last measured round trip.
  class PingCollector final : public Abstractions::IPingCollector {
   public:
    std::string Name() const override { return std::string(TcpInfo::TransportName); }
    bool CollectPing() const override { return true; }
    void SetCollectPing(bool) override {}
    bool GetPing(int32_t& minPing, int32_t& maxPing, int32_t& avgPing) override {
      minPing = maxPing = avgPing = mPing.load(std::memory_order_seq_cst);
      return true;
    }
    void Set(int32_t ping) { mPing.store(ping, std::memory_order_seq_cst); }

   private:
    std::atomic<int32_t> mPing{0};
  };

  // `keepAliverSharedLogicRunner` may be null: the keep-alive then has a
  // thread of its own.
  AckRawTcpClient(Platform::Net::IpAddress ipAddress, int32_t port, Shared::DeltaTime disconnectTimeout,
                  Shared::IPeriodicLogicRunner* keepAliverSharedLogicRunner);
  // Stops, closes the socket and waits for the I/O callbacks under way.
  ~AckRawTcpClient() override;

  int32_t MessageMaxByteSize() const override { return TcpInfo::MessageMaxByteSize; }
  std::string ToString() const override;

  // As the handler's server endpoint.
  SendResult Send(IMemoryBufferHolder* buffer) override;
  bool Disconnect(StopReasonPtr reason) override;
  EndPointPtr RemoteEndPoint() const override { return mManagedRemoteEP; }
  bool IsConnected() const override { return TcpState() == State::Connected; }
  // Holds the connection's sender (none before the connection is made).
  void HoldSends() override;
  void FlushSends() override;

  State TcpState() const { return mState.load(std::memory_order_acquire); }
  Shared::DeltaTime DisconnectTimeout() const { return mDisconnectTimeout; }
  // The bytes the connection may have queued for sending (see TcpSender);
  // past it the client stops. For connections made afterwards.
  void SetMaxQueuedSendBytes(int64_t bytes) { mMaxQueuedSendBytes.store(bytes, std::memory_order_relaxed); }
  PingCollector& Ping() { return mPingCollector; }
  Utils::TrafficCollectorSlim& Traffic() { return mTrafficCollector; }

 protected:
  bool BeginConnect() override;
  void OnReadyToConnect() override {}
  void DestroyTransport(const StopReasonPtr& reason) override;

 private:
  class KeepAliver;

  void SetTcpState(State state);
  void OnConnected(const Platform::Net::SocketResult& result, const std::vector<uint8_t>& ackData);
  void OnReceived(Packet packet);
  void OnFailed(const std::exception& error);
  void KeepAliveTick();
  void StopWith(StopReasonPtr reason);
  std::string ToStringSafe() const;

  Platform::Net::SocketAddress mRemoteEP;
  EndPointPtr mManagedRemoteEP;
  Shared::DeltaTime mDisconnectTimeout;
  Shared::IPeriodicLogicRunner* mKeepAliverSharedLogicRunner;
  std::shared_ptr<Sockets::CallGate> mGate;

  // The parts of the connection. The pointers are cleared when they are
  // taken out; the objects stay alive until the destructor.
  std::mutex mPartsLock;
  std::shared_ptr<AsyncTcpSocket> mSocket;
  std::shared_ptr<TcpReceiver> mReceiverKeep;
  std::shared_ptr<TcpSender> mSenderKeep;
  std::atomic<TcpReceiver*> mSocketReceiver{nullptr};
  std::atomic<TcpSender*> mSocketSender{nullptr};
  // The sender the outermost HoldSends held (kept alive by mSenderKeep).
  TcpSender* mBatchSender = nullptr;
  int32_t mBatchDepth = 0;

  std::shared_ptr<KeepAliver> mKeepAliver;
  std::unique_ptr<Shared::PeriodicLogicThreadedDriver> mKeepAliverDriver;
  std::shared_ptr<Shared::ILogicDriverCtl> mKeepAliverCtl;
  std::atomic<bool> mKeepAliverRunning{false};

  std::atomic<State> mState{State::Constructed};
  std::mutex mStateLock;
  PingCollector mPingCollector;
  Utils::TrafficCollectorSlim mTrafficCollector;
  Shared::ThreadSafeDateTime mLastMessageReceiveTime;
  std::atomic<int64_t> mMaxQueuedSendBytes{TcpSender::DefaultMaxQueuedBytes};
};
std::string_view ToString(AckRawTcpClient::State state);

// The shared parameter parser of the "tcp" producers: host ":" port, then
// optionally "/" and the disconnect time-out in seconds (180 without).
class BaseAckRawTcpProducer {
 public:
  static bool Parse(std::string_view params, Shared::DeltaTime& disconnectionTimeout,
                    std::optional<Platform::Net::IpAddress>& ip, int32_t& port);
};

class AckRawTcpClientProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(TcpInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};

}  // namespace Transport::Transports::Tcp

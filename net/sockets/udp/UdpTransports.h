#pragma once

// The UDP transports: "udp" (unacknowledged, unreliable raw client and
// server; client datagrams carry a 4-byte client id) and "udp_rr"
// (request/response without pairing: the server answers the endpoint a
// request came from). Messages travel as chunks (ChunkCodec.h).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/collections/TemporaryMap.h"
#include "core/time/DateTimeProviders.h"
#include "net/sockets/CallGate.h"
#include "net/sockets/LogicRun.h"
#include "net/sockets/SocketAddresses.h"
#include "net/sockets/udp/UdpIO.h"
#include "net/transport/TransportBase.h"
#include "net/transport/Utils.h"

namespace Transport::Transports::Udp {

using Abstractions::EndPointPtr;

struct UdpInfo {
  static constexpr std::string_view TransportName = "udp";
  static constexpr std::string_view RRTransportName = "udp_rr";
  static constexpr int32_t MessageMaxByteSize = 486;
  // Datagram sizes: client to server, server to client.
  static constexpr int32_t ClientEncoderCapacity = 492;
  static constexpr int32_t ClientIdPrefix = 4;
  static constexpr int32_t ReceiverPeriodMs = 10;
  static constexpr int32_t EndPointLifetimeSeconds = 10;
  // Addresses a server keeps an end point for, well above its clients
  // (20,000): an address seen twice is kept for a lifetime or two, so a
  // sender that makes up a new source for every two datagrams would
  // otherwise add an entry per two datagrams.
  static constexpr int32_t MaxKeptEndPoints = 65536;
  // Socket buffers (the system may cap them): room for what arrives between
  // two receiver ticks, so that a burst is not dropped and resent.
  static constexpr int32_t SocketBufferBytes = 1 << 20;
};

// What the four transports share: the socket, the gate of their I/O
// callbacks and the bind fallback setting.
class UdpTransportBase : public Core::AbstractTransport {
 public:
  ~UdpTransportBase() override;

  // Where a server bind to an address the machine does not have may fall
  // back to the any-address (every interface). Off by default: the start
  // fails instead.
  void SetBindAnyFallback(bool allowed) { mBindAnyFallback = allowed; }
  // The bound address (the chosen port after a start on port 0).
  std::optional<SocketAddress> LocalAddress() const;

 protected:
  UdpTransportBase() : mGate(Sockets::CallGate::Make()) {}
  // The server side's bind with the fallback of error 10049.
  void BindServer(UdpSocket& socket, SocketAddress& local);
  // Closes the gate, stops the sender's run, disposes of the socket and
  // stops the receiver's run (the concrete destructor calls it first).
  void TearDown();
  void DisposeSocket();

  std::shared_ptr<Sockets::CallGate> mGate;
  mutable std::mutex mSocketLock;
  std::shared_ptr<UdpSocket> mSocket;
  Sockets::LogicRun mReceiverRun;
  Sockets::LogicRun mSenderRun;
  bool mBindAnyFallback = false;
};

// What the two clients share: one socket to one server, a synchronous
// sender with or without the client-id prefix, and the receiver run that
// hands the server's messages to Deliver.
class UdpClientBase : public UdpTransportBase {
 protected:
  UdpClientBase(Platform::Net::IpAddress ipAddress, int32_t port);

  std::string ClientText() const;
  // Opens the socket, its sender and the receiver run (on the runner, or a
  // thread of its own without one); tellStarted tells the handler between
  // the two. False when the start failed (reported through FailException).
  bool OpenLink(int32_t clientIdPrefix, Shared::IPeriodicLogicRunner* runner,
                const std::function<void()>& tellStarted);
  void CloseLink();
  SendResult SendToServer(IMessages* messages);
  // Messages that came from the server; the batch stays the caller's.
  virtual void Deliver(IMessages* batch) = 0;

  SocketAddress mRemoteEndPoint;
  EndPointPtr mManagedRemoteEndPoint;
  std::unique_ptr<UdpSyncSender> mSenderKeep;
  std::atomic<UdpSyncSender*> mSender{nullptr};
  Utils::TrafficCollectorSlim mTrafficCollector;

 private:
  void OnDatagrams(const SocketAddress& source, IMessages* batch);
};

// The start, the delivery and the stop of a client with one handler type:
// the handler is told the client (its server endpoint) between opening the
// socket and starting the receiver, gets every message of the server, and
// is told the stop once. Client is the concrete client; the two handler
// types differ only in their calls' names (UdpClientCalls in the source).
template <class Client, class Handler>
class UdpClientOf : public UdpClientBase {
 public:
  std::string ToString() const override { return ClientText(); }

 protected:
  // clientIdPrefix: the bytes before the chunks of every datagram sent;
  // runner may be null (a thread of its own then).
  UdpClientOf(Platform::Net::IpAddress ipAddress, int32_t port, int32_t clientIdPrefix,
              Shared::IPeriodicLogicRunner* runner)
      : UdpClientBase(ipAddress, port), mClientIdPrefix(clientIdPrefix), mLogicRunner(runner) {}

  bool SetHandler(Handler* handler) {
    mHandler.store(handler, std::memory_order_release);
    return handler != nullptr;
  }
  bool TryStart() override;
  void OnStarted() override {}
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  void Deliver(IMessages* batch) override;

  int32_t mClientIdPrefix;
  Shared::IPeriodicLogicRunner* mLogicRunner;
  std::atomic<Handler*> mHandler{nullptr};
};

class NoAckUnreliableRawUdpClient final
    : public UdpClientOf<NoAckUnreliableRawUdpClient, Abstractions::INoAckUnreliableRawClientHandler>,
      public virtual Abstractions::INoAckUnreliableRawClient,
      public Abstractions::INoAckUnreliableRawServerEndpoint {
 public:
  NoAckUnreliableRawUdpClient(Platform::Net::IpAddress ipAddress, int32_t port,
                              Shared::IPeriodicLogicRunner* logicRunner);
  ~NoAckUnreliableRawUdpClient() override;

  std::string Type() const override { return std::string(UdpInfo::TransportName); }
  bool Init(Abstractions::INoAckUnreliableRawClientHandler* handler) override { return SetHandler(handler); }

  int32_t MessageMaxByteSize() const override { return UdpInfo::MessageMaxByteSize; }
  EndPointPtr ServerEndPoint() const override { return mManagedRemoteEndPoint; }
  void SetClientId(int32_t clientId) override;
  SendResult Send(IMessages* messages) override { return SendToServer(messages); }
  Utils::TrafficCollectorSlim& Traffic() { return mTrafficCollector; }
};

// Its sends between HoldSends and FlushSends (ISendBatching) wake the
// sending thread once, which then writes them a batch per system call.
// Read by its handler (IReadOnCaller), it has no receiving thread.
class NoAckUnreliableRawUdpServer final : public UdpTransportBase,
                                          public virtual Abstractions::INoAckUnreliableRawServer,
                                          public Abstractions::INoAckUnreliableRawClientEndpoint,
                                          public Abstractions::ISendBatching,
                                          public Abstractions::IReadOnCaller {
 public:
  NoAckUnreliableRawUdpServer(Platform::Net::IpAddress ipAddress, int32_t port, Shared::IPeriodicLogicRunner* runner);
  ~NoAckUnreliableRawUdpServer() override;

  std::string Type() const override { return std::string(UdpInfo::TransportName); }
  std::string ToString() const override;
  bool Init(Abstractions::INoAckUnreliableRawServerHandler* handler) override;

  int32_t MessageMaxByteSize() const override { return UdpInfo::MessageMaxByteSize; }
  SendResult Send(const EndPointPtr& destination, IMessages* messages) override;
  void HoldSends() override;
  void FlushSends() override;
  bool ReadOnCaller() override;
  int32_t ReadReady() override;
  // Datagrams one ReadReady hands over at most: a flood leaves the rest in
  // the socket for the next one.
  static constexpr int32_t MostReadAtOnce = 4096;
  Utils::TrafficCollectorSlim& Traffic() { return mTrafficCollector; }
  // Past the bound, a new address gets an end point that is not kept
  // (equal by value, made afresh for each of its datagrams). Any thread.
  void SetMaxKeptEndPoints(int32_t count) { mMaxKeptEndPoints.store(count, std::memory_order_relaxed); }
  // Addresses kept, as of the last datagram or expiry pass. Any thread.
  int32_t KeptEndPoints() const { return mKeptEndPoints.load(std::memory_order_relaxed); }

 protected:
  bool TryStart() override;
  void OnStarted() override {}
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  void OnReceived(const SocketAddress& source, IMessages* batch, int32_t clientId);

  SocketAddress mLocalEndPoint;
  std::atomic<Abstractions::INoAckUnreliableRawServerHandler*> mHandler{nullptr};
  std::shared_ptr<UdpAsyncSender> mSenderKeep;
  std::atomic<UdpAsyncSender*> mSender{nullptr};
  // The holding thread's (one at a time).
  UdpAsyncSender* mHeldSender = nullptr;
  // Read on the handler's thread: the receiver no driver runs, taken away
  // under the lock at the stop.
  std::atomic<bool> mReadOnCaller{false};
  std::mutex mCallerLock;
  std::shared_ptr<UdpReceiver> mCallerReceiver;
  int32_t mHoldDepth = 0;
  Shared::ThreadSafeDateTime mCurTime;
  Shared::TemporaryMap<SocketAddress, EndPointPtr, Platform::Net::SocketAddressHash> mEPointsMap;
  std::atomic<int32_t> mMaxKeptEndPoints{UdpInfo::MaxKeptEndPoints};
  std::atomic<int32_t> mKeptEndPoints{0};
  int64_t mNextExpiryTicks = 0;  // the receiver's thread's
  Shared::IPeriodicLogicRunner* mLogicRunner;
  Utils::TrafficCollectorSlim mTrafficCollector;
};

class NoAckRRUdpClient final : public UdpClientOf<NoAckRRUdpClient, Abstractions::INoAckUnreliableRRClientHandler>,
                               public virtual Abstractions::INoAckUnreliableRRClient,
                               public Abstractions::INoAckUnreliableRRServerEndpoint {
 public:
  NoAckRRUdpClient(Platform::Net::IpAddress ipAddress, int32_t port);
  ~NoAckRRUdpClient() override;

  std::string Type() const override { return std::string(UdpInfo::RRTransportName); }
  bool Init(Abstractions::INoAckUnreliableRRClientHandler* handler) override { return SetHandler(handler); }

  int32_t MessageMaxByteSize() const override { return UdpInfo::MessageMaxByteSize; }
  EndPointPtr EndPoint() const override { return mManagedRemoteEndPoint; }
  SendResult Send(IMessages* messages) override { return SendToServer(messages); }
};

class NoAckRRUdpServer final : public UdpTransportBase, public virtual Abstractions::INoAckUnreliableRRServer {
 public:
  NoAckRRUdpServer(Platform::Net::IpAddress ipAddress, int32_t port);
  ~NoAckRRUdpServer() override;

  std::string Type() const override { return std::string(UdpInfo::RRTransportName); }
  std::string ToString() const override;
  bool Init(Abstractions::INoAckUnreliableRRServerHandler* handler) override;

  int32_t MessageMaxByteSize() const override { return UdpInfo::MessageMaxByteSize; }
  SendResult Send(const EndPointPtr& client, const Message& message) override;
  SendResult Send(const EndPointPtr& client, IMessages* messages) override;

 protected:
  bool TryStart() override;
  void OnStarted() override {}
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  void OnReceived(const SocketAddress& source, IMessages* batch);

  SocketAddress mLocalEndPoint;
  std::atomic<Abstractions::INoAckUnreliableRRServerHandler*> mHandler{nullptr};
  std::shared_ptr<UdpAsyncSender> mSenderKeep;
  std::atomic<UdpAsyncSender*> mSender{nullptr};
  Shared::TemporaryMap<SocketAddress, EndPointPtr, Platform::Net::SocketAddressHash> mEPointsMap;
  std::mutex mMapLock;
  std::atomic<int32_t> mMaxKeptEndPoints{UdpInfo::MaxKeptEndPoints};
  std::atomic<int32_t> mKeptEndPoints{0};
};

// "udp" and "udp_rr" producers: params host ":" port.
class NoAckUnreliableRawUdpClientProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(UdpInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};
class NoAckUnreliableRawUdpServerProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(UdpInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};
class NoAckRRUdpClientProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(UdpInfo::RRTransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};
class NoAckRRUdpServerProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(UdpInfo::RRTransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};

}  // namespace Transport::Transports::Udp

#pragma once

// The ping protocol over an unacknowledged request/response transport
// ("udp_rr"): the client sends a numbered ping with its send time at a fixed
// period, padded to a chosen size; the server answers at once with the same
// number and its own clock, echoing the padding. The client matches answers
// to pings and reports each as answered (round trip, server clock) or lost.
//
// A ping is the payload of one transport message: an element buffer of the
// number (Int32), the sender's UTC clock (Int64, date-time binary form) and,
// when MessageSize exceeds those two, one byte-array element of zeros making
// up the difference.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Event.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "core/logic/PeriodicLogic.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/time/DateTime.h"
#include "core/time/Time.h"
#include "net/sockets/CallGate.h"
#include "net/transport/Abstractions.h"

namespace NewProtocol::Ping {

using Shared::DateTime;
using Shared::DeltaTime;

class PingClient final : public Transport::Abstractions::INoAckUnreliableRRClientHandler, public Shared::IPeriodicLogic {
 public:
  struct PingInfo {
    bool IsLost = false;
    Shared::SystemTimeSpan Dt;
    DateTime RemoteTime;
  };
  struct SentPacketInfo {
    int32_t Id = 0;
    DateTime SentTime;
  };
  struct ReceivedPacketInfo {
    int32_t Id = 0;
    DateTime ReceivedTime;
    DateTime RemoteTime;
  };

  // The transport is the caller's and outlives the client; it is kept only
  // when it takes this client as its handler.
  PingClient(Transport::Abstractions::INoAckUnreliableRRClient* transport, DeltaTime pingPeriod, DeltaTime timeOut);
  ~PingClient() override;
  PingClient(const PingClient&) = delete;
  PingClient& operator=(const PingClient&) = delete;

  // False without a transport; otherwise the transport's start.
  bool Start(Shared::ILogger* logger);
  void Stop();

  DeltaTime PingPeriod() const { return DeltaTime(mPingPeriodMs.load(std::memory_order_relaxed)); }
  void SetPingPeriod(DeltaTime period) { mPingPeriodMs.store(period.MilliSeconds(), std::memory_order_relaxed); }
  // From the next ping on.
  int32_t MessageSize() const { return mMessageSize.load(std::memory_order_relaxed); }
  void SetMessageSize(int32_t size) { mMessageSize.store(size, std::memory_order_relaxed); }

  // One report per answered or lost ping, on the client's driver thread.
  Shared::Event<const PingInfo&> OnPing;
  // The encoded size of every answer that decoded, on the receive thread.
  Shared::Event<int32_t> OnMessageReceived;

  void Started(Transport::Abstractions::INoAckUnreliableRRServerEndpoint* endpoint) override;
  void Received(const Transport::Message& message) override;
  void Stopped() override;

  bool LogicStarted(Shared::ILogicDriverCtl* driver) override;
  void LogicTick() override;
  void LogicStopped() override;

 private:
  void StopLogic();
  void StartedGated(Transport::Abstractions::INoAckUnreliableRRServerEndpoint* endpoint);
  // Takes the message's reference.
  void ReceivedGated(Transport::Message owned);

  Transport::Abstractions::INoAckUnreliableRRClient* mTransport = nullptr;
  DeltaTime mTimeOut;
  std::atomic<Transport::Abstractions::INoAckUnreliableRRServerEndpoint*> mEndpoint{nullptr};
  std::unique_ptr<Shared::PeriodicLogicThreadedDriver> mDriverOwner;
  std::atomic<Shared::ILogicDriverCtl*> mDriver{nullptr};
  DateTime mLastSentTime;
  int32_t mPingId = 0;
  std::unique_ptr<Shared::Buffer::SingleUsageMemoryBufferPool> mBufferPool;
  std::atomic<Shared::ILevelLogger*> mLog;
  std::vector<SentPacketInfo> mSentList;
  Shared::TinyConcurrentQueue<ReceivedPacketInfo> mReceiveList;
  Transport::MessageIdSource mMessageIdSource;
  std::atomic<int32_t> mPingPeriodMs;
  std::atomic<int32_t> mMessageSize{32};
  // Calls from the transport's thread; closed first in the destructor.
  Transport::Sockets::CallGate mGate;
};

class PingServer final : public Transport::Abstractions::INoAckUnreliableRRServerHandler {
 public:
  // The transport is the caller's; kept when it takes this server as its handler.
  explicit PingServer(Transport::Abstractions::INoAckUnreliableRRServer* transport);

  bool Start(Shared::ILogger* logger);
  void Stop();
  bool IsStarted() const { return mIsStarted.load(); }

  // The client and its send time of every valid ping, on the transport's thread.
  Shared::Event<const Transport::Abstractions::EndPointPtr&, DateTime> OnMessageReceived;

  void OnRequest(const Transport::Abstractions::EndPointPtr& client, const Transport::Message& message) override;

 private:
  Transport::Abstractions::INoAckUnreliableRRServer* mTransport = nullptr;
  std::atomic<bool> mIsStarted{false};
};

}  // namespace NewProtocol::Ping

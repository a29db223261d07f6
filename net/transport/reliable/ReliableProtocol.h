#pragma once

// The logic of one reliable connection, seen from either end: a periodic
// logic that owns a delivery manager (behind the sorter). User buffers are
// queued from any thread and scheduled on the next tick; datagrams from the
// unreliable transport are queued from its thread and processed on the next
// tick; each tick also sends a keep-alive once a second, sends
// acknowledgements and due chunks, and checks the disconnect time-out.
//
// Every payload begins with a Bool service flag: false for user data (or the
// handshake), true for a keep-alive with nothing after it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/collections/ExtremumHistory.h"
#include "core/collections/HashDictionary.h"
#include "core/concurrent/ConcurrentQueueValve.h"
#include "core/logic/PeriodicLogic.h"
#include "core/time/DateTimeProviders.h"
#include "net/transport/Abstractions.h"
#include "net/transport/StopReason.h"
#include "net/transport/reliable/DeliveryManager.h"
#include "net/transport/reliable/SortedDeliveryManager.h"

namespace Transport::Protocols::Reliable {

using Abstractions::EndPointPtr;
using Abstractions::IDeliveryControllerSink;
using Abstractions::IMessages;
using Delivery::DeliveryLimits;
using Shared::DateTime;
using Shared::IMultiRefByteArray;
using Shared::SystemTimeSpan;

// Round trips of deliveries, for the client's ping control.
class PingCollector final : public virtual Abstractions::IPingCollector {
 public:
  explicit PingCollector(std::string name,
                         const Shared::IDateTimeProvider& clock = Shared::UtcNowDateTimeProvider::Instance());

  std::string Name() const override { return mName; }
  bool CollectPing() const override { return mCollectPing.load(std::memory_order_acquire); }
  void SetCollectPing(bool value) override { mCollectPing.store(value, std::memory_order_release); }
  // min, max and their mean (integer division); answers CollectPing.
  bool GetPing(int32_t& minPing, int32_t& maxPing, int32_t& avgPing) override;

  // The logic thread's operations.
  void DeliveryStarted(DeliveryId id);
  void DeliveryFinished(DeliveryId id);
  void Refresh();

 private:
  const Shared::IDateTimeProvider* mClock;
  Shared::HashDictionary<DeliveryId, DateTime> mRequestEmitTime;
  Shared::IntMaxHistory mMaxPingHistory;
  Shared::IntMinHistory mMinPingHistory;
  std::atomic<int32_t> mMaxPing{0};
  std::atomic<int32_t> mMinPing{0};
  std::string mName;
  std::atomic<bool> mCollectPing{true};
};

class ReliableProtocol : public Shared::IPeriodicLogic,
                         public Delivery::IDeliveryAttemptScheduler,
                         public virtual Abstractions::IAckRawBaseEndpoint {
 public:
  // Bounds of the two queues between threads and the logic.
  static constexpr int32_t QueueCapacity = 2000;
  // What the service flag and the element framing may add to a user buffer.
  static constexpr int32_t UserBufferReserve = 11;

  // `messageMaxByteSize` is the unreliable endpoint's limit; the clock is
  // the caller's and outlives the protocol.
  ReliableProtocol(int32_t messageMaxByteSize, SystemTimeSpan disconnectTimeout,
                   const Shared::IDateTimeProvider& timeProvider, Shared::ILevelLogger* logger,
                   IDeliveryControllerSink* deliveryController, const DeliveryLimits& limits = DeliveryLimits());
  ~ReliableProtocol() override;
  ReliableProtocol(const ReliableProtocol&) = delete;
  ReliableProtocol& operator=(const ReliableProtocol&) = delete;

  bool LogicStarted(Shared::ILogicDriverCtl* driver) override;
  void LogicTick() override;
  void LogicStopped() override;
  bool Reschedule(const Delivery::IDeliveryTask& task, DateTime now, SystemTimeSpan& retryDeltaTime) override;
  void RoundTripMeasured(SystemTimeSpan roundTrip) override { mResend.RoundTripMeasured(roundTrip); }
  // The resend timing (the logic thread's).
  const Delivery::ResendTimer& Resend() const { return mResend; }

  virtual std::string ProtocolName() const = 0;

  // The endpoint: pushes the service flag false in front and schedules the
  // buffer. Takes over the reference whatever the result. Any thread.
  SendResult Send(IMemoryBufferHolder* bufferToSend) override;
  bool IsConnected() const override;
  int32_t MessageMaxByteSize() const override;
  // Fails with the reason, or with UserIntention when none is given; true
  // for the first failure.
  bool Disconnect(StopReasonPtr reason) override;

  // Queues a buffer whose service flag is in place. Any thread.
  SendResult ScheduleSend(IMemoryBufferHolder* buffer);
  // Hands in one datagram (taken over). Any thread.
  virtual void Receive(Message message, const EndPointPtr& endPoint);
  // Processes one datagram at once on the calling thread (the server's first
  // datagram of a client, before the logic starts).
  void ReceiveUnsafe(Message message);
  // The datagrams handed in so far, processed now as the next tick would
  // first (their payloads handed up); the logic thread only, while it runs.
  void TakeReceived();
  // When a tick next has something to do unasked (a chunk due, the
  // keep-alive, the time-out); a tick in between, with nothing handed in
  // or queued, would do nothing. The logic thread only, after a tick.
  int64_t NextDueTicks() const;
  // Whether the datagram would be taken as new by this connection (it
  // decodes and its id was not received before); the logic thread only.
  bool IsAcceptable(const Message& message) { return mDeliveryBoy.IsAcceptable(message); }

  bool Stop(const StopReasonPtr& reason);
  bool Fail(std::string_view error);
  bool Fail(const StopReasonPtr& reason);
  bool HasFailed() const { return mHasFailed.load(std::memory_order_acquire); }
  // The first failure, or null.
  StopReasonPtr LastError() const;

  PingCollector* Ping() const { return mPing.load(std::memory_order_acquire); }
  void SetPing(PingCollector* ping) { mPing.store(ping, std::memory_order_release); }

  Shared::ILevelLogger* Log() const { return mLog.load(std::memory_order_acquire); }
  const Delivery::DeliveryManager& Deliveries() const { return mDeliveryManager; }

  // Hands the protocol over to its own logic, for an owner that goes away
  // while the logic may still run on a runner: the logic then ends without
  // telling anyone and deletes the protocol. False when the logic has ended
  // already or never started: the caller still owns the protocol.
  bool Orphan();

 protected:
  virtual bool OnLogicStarted() = 0;
  virtual void OnTick() = 0;
  // A user buffer, its service flag removed; the protocol owns it.
  virtual void OnReceived(IMemoryBufferHolder* buffer) = 0;
  virtual void OnStopped(const StopReasonPtr& reason) = 0;
  // Hands a batch of datagrams to the unreliable endpoint, which takes it over.
  virtual SendResult Send(IMessages* messages) = 0;

 private:
  void OnPayload(DeliveryId id, IMultiRefByteArray* data);
  void ScheduleQueued(IMemoryBufferHolder* buffer, bool reportToPing);
  void Invoke();

  SystemTimeSpan mDisconnectTimeout;
  Delivery::ResendTimer mResend;
  const Shared::IDateTimeProvider* mTimeProvider;
  Shared::ConcurrentQueueValve<IMemoryBufferHolder*> mToSendQueue;
  Shared::ConcurrentQueueValve<Message> mReceivedQueue;
  std::atomic<Shared::ILogicDriverCtl*> mDriverCtl{nullptr};
  Delivery::DeliveryManager mDeliveryManager;
  Delivery::SortedDeliveryManager mDeliveryBoy;
  DeliveryId mLastDeliveryId = DeliveryId::Zero();
  mutable std::mutex mErrorLock;
  StopReasonPtr mLastError;
  std::atomic<bool> mHasFailed{false};
  std::atomic<Shared::ILevelLogger*> mLog;
  std::atomic<int64_t> mLastIncomingMessageTime;
  int64_t mLastKeepAliveMessageTime;
  std::atomic<PingCollector*> mPing{nullptr};
  // The life of the logic between its owner and its driver; never held
  // while calling out.
  std::mutex mLifeLock;
  std::condition_variable mLifeChanged;
  bool mLogicRan = false;
  bool mStopping = false;
  bool mLogicEnded = false;
  bool mOrphaned = false;
};

}  // namespace Transport::Protocols::Reliable

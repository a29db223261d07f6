#pragma once

// The reconnectable session: a periodic logic between the user's handler and
// an inner acknowledged reliable raw transport that lets one session outlive
// the inner connections carrying it. Every buffer it sends is framed as the
// delivery system's header, a Bool service flag, then the user's elements;
// buffers the peer has not confirmed are resent over the next connection and
// duplicates are dropped, so the user sees one uninterrupted connection.
//
// The client side builds a new inner transport for each attempt and
// reattaches by session id; the server side waits for its client.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/concurrent/ConcurrentQueueValve.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "core/logic/PeriodicLogic.h"
#include "core/time/DateTimeProviders.h"
#include "log/ILogger.h"
#include "net/transport/Abstractions.h"
#include "net/transport/StopReason.h"
#include "net/transport/reconnectable/DeliverySystem.h"
#include "net/transport/reconnectable/SessionId.h"

namespace Transport::Reconnectable {

using Abstractions::EndPointPtr;
using Abstractions::IAckRawBaseEndpoint;
using Abstractions::IAckRawClientEndpoint;
using Abstractions::IAckRawClientHandler;
using Abstractions::IAckRawServerEndpoint;
using Abstractions::IAckRawServerHandler;
using Abstractions::IAckReliableRawClient;
using Abstractions::IRawBaseHandler;
using Shared::DateTime;
using Shared::SystemTimeSpan;

class ReconnectableBaseLogic : public Shared::IPeriodicLogic, public virtual IAckRawBaseEndpoint {
 public:
  enum class State : int32_t { BeforeReconnecting = 0, Reconnecting = 1, Connected = 2, Stopped = 3 };
  using StopEvent = Shared::Event<const StopReasonPtr&>;

  // What the session's remote end point shows: "[{id} over '{inner}']",
  // equal to another one of the same session id.
  class EndPointImpl final : public Abstractions::IEndPoint {
   public:
    bool Equals(const Abstractions::IEndPoint& other) const override;
    int32_t GetHashCode() const override;
    std::string ToString() const override;

    void SetSessionId(SessionId id);
    SessionId Id() const;
    void SetInner(EndPointPtr inner);

   private:
    mutable std::mutex mLock;
    SessionId mId = SessionId::Invalid();
    EndPointPtr mInner;
  };

  ~ReconnectableBaseLogic() override;
  ReconnectableBaseLogic(const ReconnectableBaseLogic&) = delete;
  ReconnectableBaseLogic& operator=(const ReconnectableBaseLogic&) = delete;

  bool LogicStarted(Shared::ILogicDriverCtl* driver) override;
  void LogicTick() override;
  void LogicStopped() override;

  // The inner transport's delivery of one buffer (taken over).
  void OnReceived(IMemoryBufferHolder* buffer);

  EndPointPtr RemoteEndPoint() const override { return mEndPoint; }
  // Whether the session has an inner connection, current or lost and being
  // re-established (before the first connection and after the stop it has
  // not).
  bool IsConnected() const override { return mHasEndpoint.load(std::memory_order_seq_cst); }
  // The inner endpoint's limit less what the session puts in front (the
  // delivery header and the service flag); 0 without an inner endpoint.
  int32_t MessageMaxByteSize() const override;
  // What the session puts in front of a user buffer, confirmations aside.
  static constexpr int32_t FramingReserve = DeliverySystem::HeaderSize(0) + 1;
  // Queued for the tick; NotConnected without an inner endpoint,
  // MessageToBig above MessageMaxByteSize. Takes over the reference in every
  // case.
  SendResult Send(IMemoryBufferHolder* bufferToSend) override;
  // Records the reason and asks the driver to stop; whether an inner
  // endpoint exists.
  bool Disconnect(StopReasonPtr reason) override;

  SessionId Id() const { return mEndPoint->Id(); }
  State CurrentState() const { return mState.load(std::memory_order_seq_cst); }
  StopEvent& OnStoppedEvent() { return mOnStopped; }
  Shared::ILevelLogger* Log() const { return mLog.load(std::memory_order_acquire); }
  DeliverySystem& Delivery() { return mDelivery; }
  virtual std::string ToString() const = 0;

  // Hands the logic over to itself for an owner that goes while the logic
  // may still run on a runner: it then ends without telling anyone and
  // deletes itself. False when the logic has ended already or never
  // started: the caller still owns it.
  bool Orphan();
  // Whether LogicStopped has run to its end.
  bool HasEnded();
  // Whether an inner connection carries the session now.
  bool HasInnerConnection();
  // Ends the current inner connection (the session then reconnects or
  // waits); false without one.
  bool DisconnectInner(const StopReasonPtr& reason);

 protected:
  ReconnectableBaseLogic(SystemTimeSpan disconnectTimeout, const Shared::IDateTimeProvider& clock,
                         const DeliverySystemLimits& limits);

  // Starts a connection attempt; false when none could be made now.
  virtual bool BeginReconnect() = 0;
  // The user's handler: OnReceived of the user's buffers.
  virtual IRawBaseHandler* UserHandler() const = 0;

  // On the inner transport's thread when an inner connection is acknowledged.
  void Connect(IAckRawBaseEndpoint* endPoint, bool& isFirstConnection);
  // The inner connection's endpoint may go from now on.
  void InnerConnectionLost();
  // The inner connection ended.
  void OnConnectionStopped(const StopReasonPtr& reason);
  // Numbers the buffer, keeps it and sends a copy over the active inner
  // connection, if any.
  bool DoSend(IMemoryBufferHolder* buffer, bool isServiceMessage);
  void Fail(std::string_view text);
  void Fail(const StopReasonPtr& reason);
  void Stop(const StopReasonPtr& reason);
  void SetSessionId(SessionId id) { mEndPoint->SetSessionId(id); }
  DateTime Now() const { return mClock->Now(); }
  // Whether the user was told of the first connection: until then received
  // buffers wait.
  void SetUserConnected() { mUserConnected.store(true, std::memory_order_seq_cst); }
  bool WasConnected() const { return mWasConnected.load(std::memory_order_seq_cst); }

 private:
  struct Intention {
    enum class Kind : int32_t { None, IntentionToConnect, IntentionToDisconnect } mKind = Kind::None;
    bool mIsFirstConnection = false;
    IAckRawBaseEndpoint* mEndpoint = nullptr;
  };

  void Apply(const Intention& intention);
  bool RecordStop(const StopReasonPtr& reason);
  void ProcessReceived();

  std::shared_ptr<EndPointImpl> mEndPoint;
  SystemTimeSpan mDisconnectTimeout;
  const Shared::IDateTimeProvider* mClock;
  std::atomic<Shared::ILogicDriverCtl*> mLogicDriver{nullptr};
  StopEvent mOnStopped;
  std::atomic<bool> mWasConnected{false};
  // An inner endpoint is good only until its connection reports the loss:
  // it is used and dropped under this lock (re-entrant, as an inner send
  // may report the loss at once).
  std::recursive_mutex mEndpointLock;
  IAckRawBaseEndpoint* mEndpoint = nullptr;
  // The endpoint the tick sends through: that of the last connection whose
  // resend has run, so that new buffers never overtake resent ones.
  IAckRawBaseEndpoint* mActiveEndpoint = nullptr;
  std::atomic<bool> mHasEndpoint{false};
  std::atomic<int32_t> mInnerMaxSize{0};
  std::mutex mStopLock;
  StopReasonPtr mCurrentStopReason;
  Shared::TinyConcurrentQueue<Intention> mIntentions;
  Shared::ConcurrentQueueValve<IMemoryBufferHolder*> mReceivedMessages;
  Shared::ConcurrentQueueValve<IMemoryBufferHolder*> mSentMessages;
  std::atomic<State> mState{State::BeforeReconnecting};
  DeliverySystem mDelivery;
  Shared::ThreadSafeDateTime mLastActivityTime;
  Shared::ThreadSafeDateTime mLastSendingTime;
  std::atomic<Shared::ILevelLogger*> mLog;
  std::unique_ptr<Shared::ILogger> mOwnedLog;
  std::atomic<bool> mUserConnected{false};
  // The life of the logic between its owner and its driver; never held
  // while calling out.
  std::mutex mLifeLock;
  std::condition_variable mLifeChanged;
  bool mLogicRan = false;
  bool mStopping = false;
  bool mLogicEnded = false;
  bool mOrphaned = false;
};

std::string_view ToString(ReconnectableBaseLogic::State state);

class ReconnectableClientLogic final : public ReconnectableBaseLogic,
                                       public virtual IAckRawClientHandler,
                                       public virtual IAckRawServerEndpoint {
 public:
  using TransportFactory = std::function<std::unique_ptr<IAckReliableRawClient>()>;
  using ConnectedEvent = Shared::Event<IAckRawServerEndpoint*, const ByteArraySegment&>;
  // Milliseconds added to the reconnection period, from 0 to 1000.
  using Jitter = std::function<int32_t()>;

  ReconnectableClientLogic(TransportFactory transportFactory, IAckRawClientHandler* userHandler,
                           SystemTimeSpan disconnectTimeout,
                           const Shared::IDateTimeProvider& clock = Shared::UtcNowDateTimeProvider::Instance(),
                           Jitter jitter = nullptr, const DeliverySystemLimits& limits = DeliverySystemLimits());
  ~ReconnectableClientLogic() override;

  SessionId GetSessionId() const { return Id(); }
  ConnectedEvent& OnConnectedEvent() { return mOnConnected; }
  std::string ToString() const override { return ""; }
  // How many inner transports it made.
  int32_t Attempts() const { return mAttempts.load(std::memory_order_acquire); }
  // The transport has stopped: the user hears nothing more and no further
  // attempt begins, although the logic may still run a last tick.
  void ReleaseUser() { mUserReleased.store(true, std::memory_order_seq_cst); }

  // Towards the inner transport.
  AckBytes GetAckData() override;
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) override;
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override { ReconnectableBaseLogic::OnReceived(receivedBuffer); }
  void OnDisconnected(const StopReasonPtr& reason) override;
  void OnStopped(const StopReasonPtr& reason) override;

 protected:
  bool BeginReconnect() override;
  IRawBaseHandler* UserHandler() const override { return User(); }

 private:
  IAckRawClientHandler* User() const {
    return mUserReleased.load(std::memory_order_seq_cst) ? nullptr : mUserHandler;
  }
  DateTime NextAttemptFrom(DateTime now);
  // Gives up inner transports that ended and carry nothing any more.
  void CollectTransports();

  TransportFactory mTransportFactory;
  IAckRawClientHandler* mUserHandler;
  Shared::ThreadSafeDateTime mNextReconnectionTime;
  ConnectedEvent mOnConnected;
  Jitter mJitter;
  std::atomic<int32_t> mAttempts{0};
  std::atomic<bool> mUserReleased{false};
  std::mutex mTransportsLock;
  std::vector<std::unique_ptr<IAckReliableRawClient>> mTransports;
};

class ReconnectableServerLogic final : public ReconnectableBaseLogic,
                                       public virtual IAckRawServerHandler,
                                       public virtual IAckRawClientEndpoint {
 public:
  using ConnectedEvent = Shared::Event<IAckRawClientEndpoint*>;

  ReconnectableServerLogic(std::shared_ptr<IAckRawServerHandler> userHandler, SystemTimeSpan disconnectTimeout,
                           const Shared::IDateTimeProvider& clock = Shared::UtcNowDateTimeProvider::Instance(),
                           const DeliverySystemLimits& limits = DeliverySystemLimits());
  ~ReconnectableServerLogic() override;

  ConnectedEvent& OnConnectedEvent() { return mOnConnected; }
  // "Session[" + the id (or "invalid-session") + "]".
  std::string ToString() const override;

  // The first connection's id and user data; false for an invalid id, no
  // handler or invalid data.
  bool Attach(SessionId sessionId, const ByteArraySegment& ackData);
  // A further connection: only when not attached and with the same data.
  bool Reattach(const ByteArraySegment& ackData);
  bool IsAttached() const { return mAttached.load(std::memory_order_seq_cst); }
  const std::shared_ptr<IAckRawServerHandler>& User() const { return mUserHandler; }

  // Towards the inner server.
  AckBytes GetAckResponse() override;
  void OnConnected(IAckRawClientEndpoint* endPoint) override;
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override { ReconnectableBaseLogic::OnReceived(receivedBuffer); }
  void OnDisconnected(const StopReasonPtr& reason) override;

 protected:
  bool BeginReconnect() override { return false; }
  IRawBaseHandler* UserHandler() const override { return mUserHandler.get(); }

 private:
  std::vector<uint8_t> mAckData;
  std::shared_ptr<IAckRawServerHandler> mUserHandler;
  std::atomic<bool> mAttached{false};
  ConnectedEvent mOnConnected;
};

}  // namespace Transport::Reconnectable

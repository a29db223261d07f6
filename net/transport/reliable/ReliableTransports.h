#pragma once

// The reliable layer as transports named "reliable": an acknowledged reliable
// raw client over an unreliable raw client, and a server over an unreliable
// raw server that serves many clients on one tick thread and follows each
// across changes of address. Address: "reliable|" + the disconnect time-out
// in seconds + ":" + the inner address.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/concurrent/ConcurrentQueueValve.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/pools/IdleTrim.h"
#include "core/time/DateTimeProviders.h"
#include "net/transport/TransportBase.h"
#include "net/transport/Utils.h"
#include "net/transport/reliable/ReliableClientServerProtocols.h"

namespace Transport::Transports::Reliable {

using Abstractions::EndPointPtr;
using Abstractions::IAckRawClientHandler;
using Abstractions::INoAckUnreliableRawClient;
using Abstractions::INoAckUnreliableRawClientEndpoint;
using Abstractions::INoAckUnreliableRawServer;
using Abstractions::INoAckUnreliableRawServerEndpoint;
using Protocols::Reliable::PingCollector;
using Protocols::Reliable::ReliableClientProtocol;
using Protocols::Reliable::ReliableInfo;
using Protocols::Reliable::ReliableServerProtocol;
using Shared::SystemTimeSpan;

class AckRawReliableClientNew final : public Core::AbstractTransport,
                                      public virtual Abstractions::IAckReliableRawClient,
                                      public virtual Abstractions::INoAckUnreliableRawClientHandler {
 public:
  AckRawReliableClientNew(std::unique_ptr<INoAckUnreliableRawClient> baseTransport,
                          SystemTimeSpan disconnectionTimeout, Shared::IPeriodicLogicRunner* logicRunner);
  ~AckRawReliableClientNew() override;

  std::string Type() const override { return std::string(ReliableInfo::TransportName); }
  std::string ToString() const override { return "RELIABLE"; }
  bool Init(IAckRawClientHandler* handler) override;
  // The protocol's once it runs, 0 before.
  int32_t MessageMaxByteSize() const override;

  // The clock of the protocol (the UTC clock unless set before the start).
  void SetTimeProvider(const Shared::IDateTimeProvider* clock) { mClock = clock; }
  // What the server may make this client hold (before the start).
  void SetDeliveryLimits(const Protocols::Reliable::DeliveryLimits& limits) { mLimits = limits; }
  ReliableClientProtocol* Protocol() const { return mProtocol.load(std::memory_order_acquire); }

  // Inner transport's handler.
  void OnStarted(INoAckUnreliableRawServerEndpoint* endpoint) override;
  void OnReceived(const Message& message) override;
  void OnStopped() override;

 protected:
  bool TryStart() override;
  void OnStarted() override {}
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  void FailStarted(std::string_view text) { Fail("INoAckReliableRRClientHandler.Started", text); }
  void StartProtocol(INoAckUnreliableRawServerEndpoint* endpoint);
  // Gives the protocol up: destroyed now when its logic has ended (or never
  // ran), otherwise by its own logic when it ends.
  void ReleaseProtocol();

  std::unique_ptr<INoAckUnreliableRawClient> mBaseTransport;
  SystemTimeSpan mDisconnectTimeout;
  Shared::IPeriodicLogicRunner* mLogicRunner;
  const Shared::IDateTimeProvider* mClock = &Shared::UtcNowDateTimeProvider::Instance();
  std::atomic<ReliableClientProtocol*> mProtocol{nullptr};
  // Held while a delivery uses the protocol: the protocol is taken away
  // under it before its driver goes, so no delivery still in the protocol
  // signals a destroyed driver. Recursive: a delivery may stop the transport.
  std::recursive_mutex mDeliverLock;
  std::unique_ptr<ReliableClientProtocol> mOwnedProtocol;
  std::unique_ptr<Shared::PeriodicLogicThreadedDriver> mDriver;
  std::shared_ptr<Shared::ILogicDriverCtl> mRunnerCtl;
  std::unique_ptr<PingCollector> mPing;
  std::atomic<IAckRawClientHandler*> mUserHandler{nullptr};
  Protocols::Reliable::DeliveryLimits mLimits;
  // What the inner transport's stop callback reported.
  std::mutex mInnerStopLock;
  StopReasonPtr mInnerStopReason;
};

class AckRawReliableServerNew final : public Core::AckRawServer,
                                      public virtual Abstractions::IAckReliableRawServer,
                                      public virtual Abstractions::INoAckUnreliableRawServerHandler,
                                      public virtual Abstractions::ICCUController,
                                      public Shared::IPeriodicLogic {
 public:
  static constexpr int32_t ClientNumberIncrement = 9241;
  // The most clients one server serves, as the other servers do.
  static constexpr int32_t ClientsLimit = 20000;
  // Ended sessions whose client id is remembered.
  static constexpr size_t EndedClientIdsKept = 20000;
  // Bytes of datagrams waiting for the tick thread by default; what arrives
  // past them is dropped as a congested link would drop it.
  static constexpr int64_t MaxQueuedIncomingBytes = int64_t(16) << 20;
  // What one waiting datagram costs besides its payload (its queue entry,
  // its array, its share of the address): a flood of empty chunks fills
  // the bound too.
  static constexpr int64_t QueuedMessageCost = 128;
  // Senders share the bound by the hash of their address: the datagrams of
  // one bucket hold at most its share, so that a flood from one address
  // fills its own share and the others' datagrams still get through.
  static constexpr int32_t QueuedIncomingBuckets = 64;
  static constexpr int32_t QueuedIncomingBucketShare = 4;  // in 1/QueuedIncomingBuckets of the bound
  // Datagrams routed per tick at most, so that sessions tick during a flood.
  static constexpr int32_t MaxRoutedPerTick = 10000;

  // Admissions whose request has not fully arrived (it spans several
  // datagrams): how many may wait at once, the bytes they may hold
  // together, and how long each may wait. Past a bound a new one is
  // refused; a datagram that fails to open a session keeps its address
  // from opening another until the wait is over.
  struct HalfOpenLimits {
    int32_t MaxCount = 256;
    int64_t MaxBytes = int64_t(1) << 20;
    SystemTimeSpan Expiry = SystemTimeSpan::FromSeconds(5);
  };

  struct MessageInfo {
    EndPointPtr Ep;
    Message Msg;
    int32_t ClientId = 0;
    int32_t Bucket = 0;
    void Release() { Msg.Release(); }
  };

  AckRawReliableServerNew(std::unique_ptr<INoAckUnreliableRawServer> baseTransport,
                          SystemTimeSpan disconnectionTimeout);
  ~AckRawReliableServerNew() override;

  std::string ToString() const override { return "RELIABLE-SERVER"; }
  // The inner endpoint's (unreliable) limit, 0 without an endpoint.
  int32_t MessageMaxByteSize() const override;
  std::string Name() const override { return Type(); }
  int32_t CCU() const override { return mCurrentCcu.load(std::memory_order_acquire); }

  // Before the start: tick on this runner instead of a thread of its own,
  // read the time from this clock. Both are the caller's and outlive the
  // server; a runner must run the logic's stop before the server goes.
  void SetLogicRunner(Shared::IPeriodicLogicRunner* runner) { mLogicRunner = runner; }
  void SetClock(const Shared::IDateTimeProvider* clock) { mClock = clock; }
  void SetNextClientId(int32_t id) { mNextClientId = id; }
  void SetClientsLimit(int32_t limit) { mClientsLimit = limit; }
  // What each client may make the server hold.
  void SetDeliveryLimits(const Protocols::Reliable::DeliveryLimits& limits) { mLimits = limits; }
  // Before the start.
  void SetHalfOpenLimits(const HalfOpenLimits& limits) { mHalfOpenLimits = limits; }
  void SetMaxQueuedIncomingBytes(int64_t bytes) { mMaxQueuedIncomingBytes = bytes; }
  // What the datagrams waiting for the tick count against that bound now.
  int64_t QueuedIncomingBytes() const { return mQueuedIncomingBytes.load(std::memory_order_relaxed); }
  // Admissions waiting now and the datagrams dropped at the queue so far
  // (for checks; the first on the tick thread or after it stopped).
  size_t HalfOpenCount() const { return mHalfOpen.size(); }
  int64_t DroppedIncoming() const { return mDroppedIncoming.load(std::memory_order_relaxed); }
  const Utils::DeliveryController& Deliveries() const { return mDeliveryController; }

  bool LogicStarted(Shared::ILogicDriverCtl* driver) override;
  void LogicTick() override;
  void LogicStopped() override;

  // Inner server's handler.
  void OnStarted(INoAckUnreliableRawClientEndpoint* endpoint) override;
  void OnStopped() override;
  using Core::AckRawServer::OnStarted;
  void OnReceived(const EndPointPtr& sender, int32_t clientId, const Message& message) override;

 protected:
  Acknowledger* SetupAcknowledger(Acknowledger* acknowledger) override;
  bool TryStart() override;
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  struct Session {
    std::unique_ptr<Shared::ILogger> mLogger;
    std::unique_ptr<ReliableServerProtocol> mProtocol;
    std::unique_ptr<Shared::PeriodicLogicManualDriver> mDriver;
    // Raised when the session asks for a tick before the period's.
    std::unique_ptr<std::atomic<bool>> mAsked;
    // When it next has something to do unasked (the protocol's, after its
    // last step): the period's passes step it only then.
    int64_t mDueTicks = 0;
  };

  // A waiting admission: its protocol, the bytes handed to it, and when it
  // is given up. A refused one has no protocol and only keeps its address
  // from opening another before then.
  struct HalfOpen {
    Session mSession;
    int64_t mBytes = 0;
    int64_t mExpiresTicks = 0;
  };

  // Counts a datagram the queue has no room for and lets it go.
  void Drop(const Message& message);
  void Route(MessageInfo& info, INoAckUnreliableRawClientEndpoint* endpoint);
  void Admit(MessageInfo& info, INoAckUnreliableRawClientEndpoint* endpoint);
  void ContinueHalfOpen(MessageInfo& info, HalfOpen& halfOpen);
  // A protocol whose request was accepted: its session starts.
  void Open(Session session, const EndPointPtr& address);
  // Keeps an incomplete or failed admission unless the bounds refuse it.
  void Wait(const EndPointPtr& address, Session session, int64_t bytes);
  void EraseHalfOpen(const EndPointPtr& address);
  void ExpireHalfOpen(int64_t nowTicks);
  void Remove(size_t index);
  // Steps every session, or those that asked; whether any was removed.
  bool StepSessions(bool everySession, int64_t nowTicks);
  // After sessions ended: the tables give back what they grew to, and the
  // process-wide pools theirs once the sessions have fallen off.
  void TrimTables();
  void StopSessions();
  // Brings the next tick forward; any thread.
  bool WakeTick();

  std::unique_ptr<INoAckUnreliableRawServer> mBaseTransport;
  SystemTimeSpan mDisconnectTimeout;
  Shared::ThreadSafeDateTime mTimeProvider;
  const Shared::IDateTimeProvider* mClock = &Shared::UtcNowDateTimeProvider::Instance();
  Shared::IPeriodicLogicRunner* mLogicRunner = nullptr;
  std::atomic<INoAckUnreliableRawClientEndpoint*> mEndpoint{nullptr};
  std::atomic<Shared::ILogicDriverCtl*> mDriverCtl{nullptr};
  // Threads inside WakeTick: the stop waits for them to leave, since the
  // driver (and the event a wake sets) dies right after it.
  std::atomic<int32_t> mWakers{0};
  std::unique_ptr<Shared::PeriodicLogicThreadedDriver> mDriver;
  std::shared_ptr<Shared::ILogicDriverCtl> mRunnerCtl;
  Shared::SingleReaderWriterConcurrentQueueValve<MessageInfo> mIncomingMessages;
  std::unordered_map<int32_t, size_t> mSessionMap;
  std::unordered_map<EndPointPtr, size_t, Abstractions::EndPointHash, Abstractions::EndPointEqual> mSessionEndPointMap;
  std::vector<Session> mSessionList;
  int32_t mNextClientId;
  int32_t mClientsLimit = ClientsLimit;
  std::atomic<int32_t> mCurrentCcu{0};
  Utils::DeliveryController mDeliveryController;
  std::mutex mStopLock;
  StopReasonPtr mStopReason;
  int64_t mRefusedClients = 0;
  Protocols::Reliable::DeliveryLimits mLimits;
  // Ids of sessions that ended, newest last: a late datagram of such a
  // client (a resent or duplicated request) opens no second session.
  std::unordered_set<int32_t> mEndedClientIds;
  std::deque<int32_t> mEndedOrder;
  // Set first thing in a stop: no admission is made from then on.
  std::atomic<bool> mStopping{false};
  int64_t mMaxQueuedIncomingBytes = MaxQueuedIncomingBytes;
  std::atomic<int64_t> mQueuedIncomingBytes{0};
  std::array<std::atomic<int64_t>, QueuedIncomingBuckets> mQueuedBucketBytes{};
  std::atomic<int64_t> mDroppedIncoming{0};
  HalfOpenLimits mHalfOpenLimits;
  std::unordered_map<EndPointPtr, HalfOpen, Abstractions::EndPointHash, Abstractions::EndPointEqual> mHalfOpen;
  int64_t mHalfOpenBytes = 0;
  int64_t mRefusedHalfOpen = 0;
  int64_t mNextExpiryCheckTicks = 0;
  // The clock at the last tick: one behind it steps every session.
  int64_t mLastTickTicks = 0;
  // The tick thread's: the endpoint's send batching, found once per endpoint.
  INoAckUnreliableRawClientEndpoint* mBatchingOf = nullptr;
  Abstractions::ISendBatching* mBatching = nullptr;
  bool mFullPassDone = false;
  // The inner server when the tick reads its datagrams (no receiving
  // thread of its own); set before the start.
  Abstractions::IReadOnCaller* mReader = nullptr;
  // A session asked for a step from inside this tick (the tick thread's).
  bool mAskedInTick = false;
  // Passes over the sessions that asked from inside a tick, at most.
  static constexpr int32_t MaxPassesPerTick = 4;
  Shared::Pooling::IdleTrimWatch mTrimWatch;
};

class BaseAckRawReliableProducer : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(ReliableInfo::TransportName); }
  // The time-out in whole seconds before the first ':' and the nested
  // address after it; false (zero, empty) when either is missing.
  static bool Parse(std::string_view params, SystemTimeSpan& disconnectionTimeout, std::string& nestedTransportAddress);
};

class AckRawReliableClientProducerNew final : public BaseAckRawReliableProducer {
 public:
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};

class AckRawReliableServerProducerNew final : public BaseAckRawReliableProducer {
 public:
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};

}  // namespace Transport::Transports::Reliable

#include "net/transport/reliable/ReliableTransports.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <thread>

#include "core/collections/CapacityTrim.h"
#include "core/concurrent/SingleReaderWriterConcurrentQueue.h"
#include "log/Log.h"
#include "log/Loggers.h"
#include "net/transport/TransportFactory.h"

namespace Transport::Transports::Reliable {

namespace {

constexpr int32_t PROTOCOL_STACK_KB = 128;

Shared::ILogger* OrStatic(Shared::ILogger* logger) { return logger != nullptr ? logger : &Shared::Log::StaticLogger(); }

}  // namespace

// ---------------------------------------------------------------- client

AckRawReliableClientNew::AckRawReliableClientNew(std::unique_ptr<INoAckUnreliableRawClient> baseTransport,
                                                 SystemTimeSpan disconnectionTimeout,
                                                 Shared::IPeriodicLogicRunner* logicRunner)
    : mBaseTransport(std::move(baseTransport)), mDisconnectTimeout(disconnectionTimeout), mLogicRunner(logicRunner) {
  AppendControl(static_cast<Abstractions::IControlProvider*>(mBaseTransport.get()));
}

AckRawReliableClientNew::~AckRawReliableClientNew() {
  Stop(nullptr);
  if (mBaseTransport) mBaseTransport->Stop(nullptr);
  if (mDriver) {
    // The protocol's own thread sends through the inner transport, and the
    // inner transport's threads deliver into the protocol: the first is
    // joined, then the inner transport goes (it closes its gate and joins
    // its threads), and only then the protocol.
    {
      std::lock_guard<std::recursive_mutex> delivering(mDeliverLock);
      mProtocol.store(nullptr, std::memory_order_release);
    }
    mDriver.reset();
    mBaseTransport.reset();
  }
  ReleaseProtocol();
}

void AckRawReliableClientNew::ReleaseProtocol() {
  {
    std::lock_guard<std::recursive_mutex> delivering(mDeliverLock);
    mProtocol.store(nullptr, std::memory_order_release);
  }
  // The own driver joins its thread: the logic has ended when it is gone.
  mDriver.reset();
  if (mOwnedProtocol && mOwnedProtocol->Orphan()) {
    (void)mOwnedProtocol.release();  // its logic deletes it
  }
  mOwnedProtocol.reset();
  mRunnerCtl.reset();
}

bool AckRawReliableClientNew::Init(IAckRawClientHandler* handler) {
  std::lock_guard<Core::TransportLock> lock(Locker());
  if (handler != nullptr && mUserHandler.load(std::memory_order_acquire) == nullptr) {
    mUserHandler.store(handler, std::memory_order_release);
    if (mBaseTransport && mBaseTransport->Init(this)) return true;
  }
  mUserHandler.store(nullptr, std::memory_order_release);
  return false;
}

int32_t AckRawReliableClientNew::MessageMaxByteSize() const {
  ReliableClientProtocol* protocol = Protocol();
  return protocol != nullptr ? protocol->MessageMaxByteSize() : 0;
}

bool AckRawReliableClientNew::TryStart() {
  if (!mBaseTransport) return false;
  // Calls up from the inner transport wait until the thread holds no
  // transport lock: locks are only ever taken downwards.
  {
    std::lock_guard<std::mutex> lock(mInnerStopLock);
    mInnerStopReason = nullptr;
  }
  return mBaseTransport->Start(
      [this](const StopReasonPtr& reason) {
        {
          std::lock_guard<std::mutex> lock(mInnerStopLock);
          mInnerStopReason = reason;
        }
        Core::RunWhenUnlocked([this, reason] {
          if (IsStarted()) Fail(reason, "Unexpected underlying transport stop");
        });
      },
      Log());
}

void AckRawReliableClientNew::OnStarted(INoAckUnreliableRawServerEndpoint* endpoint) {
  Core::RunWhenUnlocked([this, endpoint] { StartProtocol(endpoint); });
}

void AckRawReliableClientNew::StartProtocol(INoAckUnreliableRawServerEndpoint* endpoint) {
  std::lock_guard<Core::TransportLock> lock(Locker());
  if (!IsStarted()) return;
  if (endpoint == nullptr) {
    FailStarted("Underlying transport endpoint is null");
    return;
  }
  IAckRawClientHandler* handler = mUserHandler.load(std::memory_order_acquire);
  if (handler == nullptr) {
    FailStarted("User handler is null. Did you invoke Init() method?");
    return;
  }
  Shared::ILogger* logger = OrStatic(mBaseTransport->Log());
  mOwnedProtocol = std::make_unique<ReliableClientProtocol>(
      endpoint, mDisconnectTimeout, handler,
      [this](const StopReasonPtr& reason) { Core::RunWhenUnlocked([this, reason] { Stop(reason); }); }, logger, *mClock,
      mLimits);
  ReliableClientProtocol* protocol = mOwnedProtocol.get();
  bool started = false;
  if (mLogicRunner != nullptr) {
    mRunnerCtl = mLogicRunner->Run(protocol, Shared::DeltaTime(ReliableInfo::LogicClientQuantLength));
    started = mRunnerCtl != nullptr;
  } else {
    mDriver = std::make_unique<Shared::PeriodicLogicThreadedDriver>(
        Shared::DeltaTime(ReliableInfo::LogicClientQuantLength), PROTOCOL_STACK_KB);
    started = mDriver->Start(protocol, logger);
  }
  if (!started) {
    FailStarted("Failed to start protocol logic");
    return;
  }
  mProtocol.store(protocol, std::memory_order_release);
  mPing = std::make_unique<PingCollector>(std::string(ReliableInfo::TransportName), *mClock);
  protocol->SetPing(mPing.get());
  AppendControl(static_cast<Abstractions::IControl*>(mPing.get()));
}

void AckRawReliableClientNew::OnReceived(const Message& message) {
  std::lock_guard<std::recursive_mutex> delivering(mDeliverLock);
  if (ReliableClientProtocol* protocol = Protocol()) {
    protocol->Receive(message, protocol->RemoteEndPoint());
  } else {
    Message spent = message;
    spent.Release();
  }
}

void AckRawReliableClientNew::OnStopped() {
  // The inner transport tells its handler before its stop callback; by the
  // time this runs (once the thread holds no transport lock) the callback
  // has left the inner reason, which is kept rather than lost in a stop
  // without reason.
  Core::RunWhenUnlocked([this] {
    StopReasonPtr inner;
    {
      std::lock_guard<std::mutex> lock(mInnerStopLock);
      inner = mInnerStopReason;
    }
    if (inner && IsStarted()) {
      Fail(inner, "Unexpected underlying transport stop");
    } else {
      Stop(nullptr);
    }
  });
}

void AckRawReliableClientNew::OnStopped(const StopReasonPtr& reason) {
  if (ReliableClientProtocol* protocol = Protocol()) {
    protocol->Stop(reason);
    // The logic ends on its own thread, after Stop has returned: the user
    // hears of it now, with the reason the logic keeps.
    StopReasonPtr told = protocol->LastError();
    protocol->TellUserStopped(told ? told : reason);
  }
  if (mBaseTransport) mBaseTransport->Stop(reason);
}

// ---------------------------------------------------------------- server

namespace {
int32_t FirstClientId() {
  static std::mutex lock;
  static std::mt19937 random{std::random_device{}()};
  std::lock_guard<std::mutex> guard(lock);
  return 500000000 + static_cast<int32_t>(random() % 1000000000u);
}
// The server whose WakeTick this thread is inside, if any: a wake that ends
// the logic on the same thread must not wait for itself.
thread_local const AckRawReliableServerNew* tWakingServer = nullptr;
// The server whose tick this thread runs: what asks for a tick from inside
// it is stepped before the tick ends instead of waking another.
thread_local const AckRawReliableServerNew* tTickingServer = nullptr;

int64_t QueuedCost(const Message& message) {
  return AckRawReliableServerNew::QueuedMessageCost + (message.Data != nullptr ? message.Data->Count() : 0);
}
}  // namespace

AckRawReliableServerNew::AckRawReliableServerNew(std::unique_ptr<INoAckUnreliableRawServer> baseTransport,
                                                 SystemTimeSpan disconnectionTimeout)
    : AckRawServer(std::string(ReliableInfo::TransportName)),
      mBaseTransport(std::move(baseTransport)),
      mDisconnectTimeout(disconnectionTimeout),
      mIncomingMessages(std::make_unique<Shared::SingleReaderWriterConcurrentQueue<MessageInfo>>(10),
                        [](MessageInfo info) { info.Release(); }),
      mNextClientId(FirstClientId()),
      mDeliveryController(std::string(ReliableInfo::TransportName), mTimeProvider) {
  AppendControl(static_cast<Abstractions::IControlProvider*>(mBaseTransport.get()));
  AppendControl(static_cast<Abstractions::IControl*>(static_cast<Abstractions::ICCUController*>(this)));
  AppendControl(static_cast<Abstractions::IControl*>(static_cast<Abstractions::IDeliveryController*>(&mDeliveryController)));
}

AckRawReliableServerNew::~AckRawReliableServerNew() {
  Stop(nullptr);
  mDriver.reset();  // joins the tick thread, whose stop ends the sessions
  mRunnerCtl.reset();
  if (mBaseTransport) mBaseTransport->Stop(nullptr);
  mIncomingMessages.CloseValve();
  StopSessions();
}

int32_t AckRawReliableServerNew::MessageMaxByteSize() const {
  INoAckUnreliableRawClientEndpoint* endpoint = mEndpoint.load(std::memory_order_acquire);
  return endpoint != nullptr ? endpoint->MessageMaxByteSize() : 0;
}

Core::AckRawServer::Acknowledger* AckRawReliableServerNew::SetupAcknowledger(Acknowledger* acknowledger) {
  if (acknowledger != nullptr && mBaseTransport) mBaseTransport->Init(this);
  return AckRawServer::SetupAcknowledger(acknowledger);
}

bool AckRawReliableServerNew::TryStart() {
  if (!mBaseTransport) return false;
  bool started = false;
  if (mLogicRunner != nullptr) {
    mRunnerCtl = mLogicRunner->Run(this, Shared::DeltaTime(ReliableInfo::LogicServerQuantLength));
    started = mRunnerCtl != nullptr;
  } else {
    mDriver = std::make_unique<Shared::PeriodicLogicThreadedDriver>(
        Shared::DeltaTime(ReliableInfo::LogicServerQuantLength), 0, [this](int32_t delayMs) {
          if (delayMs > ReliableInfo::LogicServerQuantLength) Log()->w("Reliable transport tick delay: {0}", delayMs);
        });
    started = mDriver->Start(this, Log());
  }
  if (!started) return false;
  // On a thread of its own the tick reads the datagrams itself: no
  // receiving thread wakes it for each one, and what arrived between two
  // ticks is read, routed and answered in one.
  if (mLogicRunner == nullptr) {
    auto* reader = dynamic_cast<Abstractions::IReadOnCaller*>(mBaseTransport.get());
    mReader = reader != nullptr && reader->ReadOnCaller() ? reader : nullptr;
  }
  const bool innerStarted = mBaseTransport->Start(
      [this](const StopReasonPtr& reason) {
        Core::RunWhenUnlocked([this, reason] {
          if (IsStarted()) Fail(reason, "Unexpected underlying transport stop");
        });
      },
      Log());
  if (innerStarted) {
    SetLog(mBaseTransport->Log());
    return true;
  }
  if (Shared::ILogicDriverCtl* driver = mDriverCtl.load(std::memory_order_acquire)) driver->Stop();
  return false;
}

void AckRawReliableServerNew::OnStopped(const StopReasonPtr& reason) {
  mStopping.store(true, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(mStopLock);
    mStopReason = reason;
  }
  if (Shared::ILogicDriverCtl* driver = mDriverCtl.load(std::memory_order_acquire)) driver->Stop();
  if (mBaseTransport) mBaseTransport->Stop(reason);
}

void AckRawReliableServerNew::OnStarted(INoAckUnreliableRawClientEndpoint* endpoint) {
  mEndpoint.store(endpoint, std::memory_order_release);
}

void AckRawReliableServerNew::OnStopped() { mEndpoint.store(nullptr, std::memory_order_release); }

void AckRawReliableServerNew::OnReceived(const EndPointPtr& sender, int32_t clientId, const Message& message) {
  const int64_t bytes = QueuedCost(message);
  // Mixed: addresses that differ only in their low bits land apart.
  const auto bucket = static_cast<int32_t>((uint64_t(Abstractions::EndPointHash()(sender)) * 0x9E3779B97F4A7C15ull) >> 58);
  static_assert(QueuedIncomingBuckets == 64, "the shift above takes six bits");
  std::atomic<int64_t>& share = mQueuedBucketBytes[static_cast<size_t>(bucket)];
  const int64_t shareBound = mMaxQueuedIncomingBytes / QueuedIncomingBuckets * QueuedIncomingBucketShare;
  if (share.fetch_add(bytes, std::memory_order_relaxed) + bytes > shareBound) {
    share.fetch_sub(bytes, std::memory_order_relaxed);
    Drop(message);
    return;
  }
  if (mQueuedIncomingBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes > mMaxQueuedIncomingBytes) {
    mQueuedIncomingBytes.fetch_sub(bytes, std::memory_order_relaxed);
    share.fetch_sub(bytes, std::memory_order_relaxed);
    Drop(message);
    return;
  }
  mIncomingMessages.Put(MessageInfo{sender, message, clientId, bucket});
  // The tick comes now rather than at the end of its period: a datagram
  // waits for the thread, not for the clock (read by the tick itself, it
  // is routed in the same tick).
  if (tTickingServer != this) WakeTick();
}

bool AckRawReliableServerNew::WakeTick() {
  mWakers.fetch_add(1, std::memory_order_seq_cst);
  const AckRawReliableServerNew* outer = tWakingServer;
  tWakingServer = this;
  Shared::ILogicDriverCtl* driver = mDriverCtl.load(std::memory_order_seq_cst);
  const bool woken = driver != nullptr && driver->InvokeLogic();
  tWakingServer = outer;
  mWakers.fetch_sub(1, std::memory_order_release);
  return woken;
}

void AckRawReliableServerNew::Drop(const Message& message) {
  mDroppedIncoming.fetch_add(1, std::memory_order_relaxed);
  Message dropped = message;
  dropped.Release();
}

bool AckRawReliableServerNew::LogicStarted(Shared::ILogicDriverCtl* driver) {
  mDriverCtl.store(driver, std::memory_order_release);
  return true;
}

void AckRawReliableServerNew::Remove(size_t index) {
  Session& session = mSessionList[index];
  const int32_t endedId = session.mProtocol->ClientId();
  if (endedId != 0 && mEndedClientIds.insert(endedId).second) {
    mEndedOrder.push_back(endedId);
    if (mEndedOrder.size() > EndedClientIdsKept) {
      mEndedClientIds.erase(mEndedOrder.front());
      mEndedOrder.pop_front();
    }
  }
  mSessionMap.erase(endedId);
  auto byAddress = mSessionEndPointMap.find(session.mProtocol->RemoteEndPoint());
  if (byAddress != mSessionEndPointMap.end() && byAddress->second == index) mSessionEndPointMap.erase(byAddress);
  const size_t last = mSessionList.size() - 1;
  if (index != last) {
    Session& moved = mSessionList[last];
    mSessionMap[moved.mProtocol->ClientId()] = index;
    auto movedAddress = mSessionEndPointMap.find(moved.mProtocol->RemoteEndPoint());
    if (movedAddress != mSessionEndPointMap.end()) movedAddress->second = index;
  }
  // The driver goes before its protocol, the protocol before its logger.
  session.mDriver.reset();
  session.mProtocol.reset();
  session.mLogger.reset();
  if (index != last) session = std::move(mSessionList[last]);
  mSessionList.pop_back();
}

void AckRawReliableServerNew::TrimTables() {
  Shared::CapacityTrim::TrimBuckets(mSessionMap);
  Shared::CapacityTrim::TrimBuckets(mSessionEndPointMap);
  Shared::CapacityTrim::TrimStorage(mSessionList);
  mTrimWatch.Observe(static_cast<int32_t>(mSessionList.size()));
}

void AckRawReliableServerNew::Admit(MessageInfo& info, INoAckUnreliableRawClientEndpoint* endpoint) {
  if (mStopping.load(std::memory_order_acquire)) {
    info.Release();
    return;
  }
  if (static_cast<int32_t>(mSessionList.size()) >= mClientsLimit) {
    // Once per burst, not once per datagram.
    if (mRefusedClients++ % 1000 == 0) {
      Log()->w("Reliable server is full ({0} clients): a new client from {1} is refused", mClientsLimit,
               info.Ep ? info.Ep->ToString() : std::string("?"));
    }
    info.Release();
    return;
  }
  const int64_t bytes = info.Msg.Data != nullptr ? info.Msg.Data->Count() : 0;
  Session session;
  session.mLogger = Shared::PrefixLoggerWrapperExt::Wrap(*OrStatic(Log()), "Session",
                                                         info.Ep ? info.Ep->ToString() : std::string());
  // 0 is what a client carries before it has an id: never handed out.
  if (mNextClientId == 0) mNextClientId = ClientNumberIncrement;
  const int32_t clientId = mNextClientId;
  mNextClientId = static_cast<int32_t>(static_cast<uint32_t>(mNextClientId) + uint32_t(ClientNumberIncrement));
  session.mProtocol = std::make_unique<ReliableServerProtocol>(
      clientId, endpoint, info.Ep, mDisconnectTimeout, info.Msg,
      [this](const ByteArraySegment& ackData) { return TryConnectNewClient(ackData); }, mTimeProvider,
      session.mLogger.get(), &mDeliveryController, mLimits);
  info.Msg = Message{};
  if (session.mProtocol->IsAcknowledged()) {
    Open(std::move(session), info.Ep);
  } else if (session.mProtocol->IsHalfOpen() || session.mProtocol->HasFailed()) {
    // A refusal by the acknowledger is answered anew each time; an
    // incomplete request waits for the rest, a failed one for its expiry.
    if (!session.mProtocol->IsHalfOpen()) {
      // The protocol goes before its logger.
      session.mProtocol.reset();
      session.mLogger.reset();
    }
    Wait(info.Ep, std::move(session), bytes);
  }
}

void AckRawReliableServerNew::Wait(const EndPointPtr& address, Session session, int64_t bytes) {
  if (mHalfOpen.size() >= static_cast<size_t>(mHalfOpenLimits.MaxCount) ||
      mHalfOpenBytes + bytes > mHalfOpenLimits.MaxBytes) {
    // Once per burst, not once per datagram. A request that completes in
    // its first datagram never waits, so honest clients still get in.
    if (mRefusedHalfOpen++ % 1000 == 0) {
      Log()->w("Reliable server has {0} admissions waiting: a new client from {1} is refused", mHalfOpen.size(),
               address ? address->ToString() : std::string("?"));
    }
    return;
  }
  HalfOpen waiting;
  waiting.mSession = std::move(session);
  waiting.mBytes = bytes;
  waiting.mExpiresTicks = mTimeProvider.Time().Ticks() + mHalfOpenLimits.Expiry.Ticks();
  mHalfOpenBytes += bytes;
  mHalfOpen[address] = std::move(waiting);
}

void AckRawReliableServerNew::EraseHalfOpen(const EndPointPtr& address) {
  auto it = mHalfOpen.find(address);
  if (it == mHalfOpen.end()) return;
  mHalfOpenBytes -= it->second.mBytes;
  mHalfOpen.erase(it);
}

void AckRawReliableServerNew::ContinueHalfOpen(MessageInfo& info, HalfOpen& halfOpen) {
  ReliableServerProtocol* protocol = halfOpen.mSession.mProtocol.get();
  const int64_t bytes = info.Msg.Data != nullptr ? info.Msg.Data->Count() : 0;
  // Copies of what it has, and whatever would pass the bytes bound, are
  // dropped before they cost anything.
  if (protocol == nullptr || mStopping.load(std::memory_order_acquire) ||
      mHalfOpenBytes + bytes > mHalfOpenLimits.MaxBytes || !protocol->IsAcceptable(info.Msg)) {
    info.Release();
    return;
  }
  halfOpen.mBytes += bytes;
  mHalfOpenBytes += bytes;
  protocol->ReceiveHandshake(info.Msg);
  info.Msg = Message{};
  if (protocol->IsHalfOpen()) return;
  const EndPointPtr address = info.Ep;
  Session session = std::move(halfOpen.mSession);
  EraseHalfOpen(address);
  if (session.mProtocol->IsAcknowledged()) Open(std::move(session), address);
}

void AckRawReliableServerNew::Open(Session session, const EndPointPtr& address) {
  // A session asks for its tick (a datagram or a buffer to send): the
  // server's tick is woken for it, and a tick brought forward that way
  // steps only the sessions that asked.
  // Its first step comes with the next pass, as it did when every pass
  // stepped every session.
  session.mAsked = std::make_unique<std::atomic<bool>>(true);
  session.mDriver = std::make_unique<Shared::PeriodicLogicManualDriver>(
      Shared::DeltaTime::Zero(), [this, asked = session.mAsked.get()] {
        asked->store(true, std::memory_order_release);
        if (tTickingServer == this) {
          mAskedInTick = true;
          return true;
        }
        return WakeTick();
      });
  if (!session.mDriver->Start(session.mProtocol.get(), session.mLogger.get())) {
    session.mDriver.reset();
    return;
  }
  const size_t index = mSessionList.size();
  mSessionMap[session.mProtocol->ClientId()] = index;
  mSessionEndPointMap[address] = index;
  mSessionList.push_back(std::move(session));
}

void AckRawReliableServerNew::ExpireHalfOpen(int64_t nowTicks) {
  if (mHalfOpen.empty() || nowTicks < mNextExpiryCheckTicks) return;
  // Looked at about ten times per expiry: a waiting admission lives at most
  // that much longer.
  mNextExpiryCheckTicks = nowTicks + std::max<int64_t>(1, mHalfOpenLimits.Expiry.Ticks() / 10);
  for (auto it = mHalfOpen.begin(); it != mHalfOpen.end();) {
    if (it->second.mExpiresTicks <= nowTicks) {
      mHalfOpenBytes -= it->second.mBytes;
      it = mHalfOpen.erase(it);
    } else {
      ++it;
    }
  }
  Shared::CapacityTrim::TrimBuckets(mHalfOpen);
}

void AckRawReliableServerNew::Route(MessageInfo& info, INoAckUnreliableRawClientEndpoint* endpoint) {
  auto byAddress = mSessionEndPointMap.find(info.Ep);
  if (byAddress != mSessionEndPointMap.end()) {
    mSessionList[byAddress->second].mProtocol->Receive(info.Msg, info.Ep);
    return;
  }
  auto byId = mSessionMap.find(info.ClientId);
  if (byId != mSessionMap.end()) {
    ReliableServerProtocol& protocol = *mSessionList[byId->second].mProtocol;
    // Whoever learns a client id could otherwise take the client's replies:
    // the address moves only for a datagram the session takes as new.
    if (!protocol.IsAcceptable(info.Msg)) {
      info.Release();
      return;
    }
    const EndPointPtr old = protocol.RemoteEndPoint();
    Log()->i("{0}", "Client address changed! old = " + (old ? old->ToString() : std::string()) +
                        ", new = " + (info.Ep ? info.Ep->ToString() : std::string()));
    mSessionEndPointMap.erase(old);
    const size_t index = byId->second;
    protocol.Receive(info.Msg, info.Ep);
    mSessionEndPointMap[info.Ep] = index;
    return;
  }
  auto waiting = mHalfOpen.find(info.Ep);
  if (waiting != mHalfOpen.end()) {
    ContinueHalfOpen(info, waiting->second);
    return;
  }
  // The first chunk a client protocol sends opens a session, unless it
  // carries the id of one that ended here: then it is a late copy of that
  // client's request, and a second session would answer a client whose
  // connection has moved on.
  if (info.Msg.Id.Id == 1 && !mEndedClientIds.contains(info.ClientId)) {
    Admit(info, endpoint);
    return;
  }
  info.Release();
}

void AckRawReliableServerNew::LogicTick() {
  // Read once: a stop may clear it while the tick runs, and every admission
  // of this tick uses the endpoint it read.
  INoAckUnreliableRawClientEndpoint* endpoint = mEndpoint.load(std::memory_order_acquire);
  if (endpoint == nullptr) return;
  // What every session of this tick sends leaves together once the tick
  // is over, where the endpoint gathers sends.
  if (endpoint != mBatchingOf) {
    mBatchingOf = endpoint;
    mBatching = dynamic_cast<Abstractions::ISendBatching*>(endpoint);
  }
  Abstractions::ISendBatching* batching = mBatching;
  if (batching != nullptr) batching->HoldSends();
  struct Flush {
    Abstractions::ISendBatching* Batching;
    ~Flush() {
      if (Batching != nullptr) Batching->FlushSends();
    }
  } flush{batching};
  struct Ticking {
    const AckRawReliableServerNew* Outer;
    explicit Ticking(const AckRawReliableServerNew* self) : Outer(std::exchange(tTickingServer, self)) {}
    ~Ticking() { tTickingServer = Outer; }
  } ticking(this);
  mAskedInTick = false;
  mTimeProvider.SetTime(mClock->Now());
  mDeliveryController.Refresh();
  ExpireHalfOpen(mTimeProvider.Time().Ticks());
  if (mReader != nullptr) mReader->ReadReady();
  MessageInfo info;
  for (int32_t routed = 0; routed < MaxRoutedPerTick && mIncomingMessages.TryPop(info); ++routed) {
    const int64_t cost = QueuedCost(info.Msg);
    mQueuedIncomingBytes.fetch_sub(cost, std::memory_order_relaxed);
    mQueuedBucketBytes[static_cast<size_t>(info.Bucket)].fetch_sub(cost, std::memory_order_relaxed);
    Route(info, endpoint);
  }
  // First what came in: every session that asked takes its datagrams (and
  // hands their payloads up) before any sends, so that what its handler
  // sends to the others, and its acknowledgements, leave with theirs in
  // one datagram per session.
  for (Session& session : mSessionList) {
    if (session.mAsked->load(std::memory_order_acquire)) session.mProtocol->TakeReceived();
  }
  // A session steps when it asked or something of its own is due; every
  // one on the first tick and when the clock went back (its due times are
  // of the old clock).
  const int64_t nowTicks = mTimeProvider.Time().Ticks();
  const bool everySession = !mFullPassDone || nowTicks < mLastTickTicks;
  mFullPassDone = true;
  mLastTickTicks = nowTicks;
  bool removed = StepSessions(everySession, nowTicks);
  // Those a step asked for (a frame one session's handler sent another
  // that had stepped already) step before the tick ends.
  for (int32_t pass = 0; pass < MaxPassesPerTick && mAskedInTick; ++pass) {
    mAskedInTick = false;
    removed = StepSessions(false, nowTicks) || removed;
  }
  if (removed) TrimTables();
  mCurrentCcu.store(static_cast<int32_t>(mSessionList.size()), std::memory_order_release);
  // Still asked for after the passes: the next tick comes at once.
  if (mAskedInTick) {
    tTickingServer = ticking.Outer;
    WakeTick();
  }
}

bool AckRawReliableServerNew::StepSessions(bool everySession, int64_t nowTicks) {
  bool removed = false;
  for (size_t i = 0; i < mSessionList.size();) {
    Session& session = mSessionList[i];
    // The flag is only written when it was raised: an idle session's check
    // writes nothing shared.
    const bool asked = session.mAsked->load(std::memory_order_acquire) &&
                       session.mAsked->exchange(false, std::memory_order_acq_rel);
    if (!everySession && !asked && nowTicks < session.mDueTicks) {
      ++i;
      continue;
    }
    if (session.mDriver->Tick()) {
      session.mDueTicks = session.mProtocol->NextDueTicks();
      ++i;
    } else {
      Remove(i);
      removed = true;
    }
  }
  return removed;
}

void AckRawReliableServerNew::StopSessions() {
  StopReasonPtr reason;
  {
    std::lock_guard<std::mutex> lock(mStopLock);
    reason = mStopReason;
  }
  if (!reason) reason = MakeReason<StopReasons::Unknown>(Type());
  // Every connected client's handler learns the end.
  for (Session& session : mSessionList) {
    session.mProtocol->Stop(reason);
    session.mDriver->StopAndTick();
    session.mDriver.reset();
  }
  mSessionList.clear();
  mSessionMap.clear();
  mSessionEndPointMap.clear();
  mHalfOpen.clear();
  mHalfOpenBytes = 0;
  mEndedClientIds.clear();
  mEndedOrder.clear();
}

void AckRawReliableServerNew::LogicStopped() {
  mDriverCtl.store(nullptr, std::memory_order_seq_cst);
  // A receiver thread that read the driver just before the store may still
  // be waking it.
  const int32_t own = tWakingServer == this ? 1 : 0;
  while (mWakers.load(std::memory_order_acquire) > own) std::this_thread::yield();
  mIncomingMessages.CloseValve();
  if (mBaseTransport) mBaseTransport->Stop(nullptr);
  StopSessions();
  mCurrentCcu.store(0, std::memory_order_release);
}

// ---------------------------------------------------------------- producers

bool BaseAckRawReliableProducer::Parse(std::string_view params, SystemTimeSpan& disconnectionTimeout,
                                       std::string& nestedTransportAddress) {
  disconnectionTimeout = SystemTimeSpan::Zero();
  nestedTransportAddress.clear();
  const size_t colon = params.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view number = params.substr(0, colon);
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  int32_t seconds = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
  if (error != std::errc() || end != number.data() + number.size() || number.empty()) return false;
  disconnectionTimeout = SystemTimeSpan(int64_t(seconds) * SystemTimeSpan::TicksPerSecond);
  nestedTransportAddress = std::string(params.substr(colon + 1));
  return true;
}

std::unique_ptr<Abstractions::ITransport> AckRawReliableClientProducerNew::Produce(
    std::string_view params, Abstractions::ITransportFactory& factory, Shared::IPeriodicLogicRunner* logicRunner) {
  SystemTimeSpan timeout;
  std::string nested;
  if (!Parse(params, timeout, nested)) return nullptr;
  auto inner = ConstructNested<INoAckUnreliableRawClient>(factory, nested, logicRunner);
  if (!inner) return nullptr;
  return std::make_unique<AckRawReliableClientNew>(std::move(inner), timeout, logicRunner);
}

std::unique_ptr<Abstractions::ITransport> AckRawReliableServerProducerNew::Produce(
    std::string_view params, Abstractions::ITransportFactory& factory, Shared::IPeriodicLogicRunner* logicRunner) {
  SystemTimeSpan timeout;
  std::string nested;
  if (!Parse(params, timeout, nested)) return nullptr;
  auto inner = ConstructNested<INoAckUnreliableRawServer>(factory, nested, logicRunner);
  if (!inner) return nullptr;
  return std::make_unique<AckRawReliableServerNew>(std::move(inner), timeout);
}

}  // namespace Transport::Transports::Reliable

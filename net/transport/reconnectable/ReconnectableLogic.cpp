/*
 * Keeps one session alive over a succession of inner connections. The inner transport's callbacks
 * and the user's Send leave buffers and connection changes in queues, and LogicTick drains them:
 * changes first, then received buffers, then sends, with the delivery system numbering and
 * checking them. The client opens new inner transports in BeginReconnect, while the server takes a
 * returning client through Reattach and OnConnected. mEndpointLock guards the two endpoint
 * pointers, mStopLock the first stop reason, and mLifeLock the choice of who deletes the object.
 * Disconnect asks the driver to stop, and LogicStopped then tears the session down.
 */
#include "net/transport/reconnectable/ReconnectableLogic.h"

#include <algorithm>
#include <random>

#include "core/MD5Helper.h"
#include "core/buffer/MemoryBufferPools.h"
#include "log/Log.h"
#include "log/Loggers.h"
#include "log/json/JsonObject.h"

namespace Transport::Reconnectable {

using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::MemoryBufferPoolExt;

namespace {

const std::string kSource(ReconnectableInfo::TransportName);

void ReleaseBuffer(IMemoryBufferHolder* buffer) {
  if (buffer != nullptr) buffer->Release();
}

// A size and a short digest: what may be logged of acknowledgement data,
// which holds the client's key.
std::string Fingerprint(const ByteArraySegment& data) {
  if (!data.IsValid()) return "none";
  // A valid but empty segment still gets a digest, taken over a null pointer and length 0; its
  // array is not touched.
  const uint8_t* bytes = data.Count() > 0 ? data.Array()->data() + data.Offset() : nullptr;
  const std::string digest =
      Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes, static_cast<size_t>(data.Count())));
  return std::to_string(data.Count()) + " bytes, md5 " + digest.substr(0, 8);
}

// The remainder by 1001 gives 0 to 1000 milliseconds, both included. The generator is shared by
// all clients of the process and is not thread-safe by itself, hence the lock.
int32_t DefaultJitter() {
  static std::mutex lock;
  static std::mt19937 random{std::random_device{}()};
  std::lock_guard<std::mutex> guard(lock);
  return static_cast<int32_t>(random() % 1001u);
}

}  // namespace

std::string_view ToString(ReconnectableBaseLogic::State state) {
  switch (state) {
    case ReconnectableBaseLogic::State::BeforeReconnecting: return "BeforeReconnecting";
    case ReconnectableBaseLogic::State::Reconnecting: return "Reconnecting";
    case ReconnectableBaseLogic::State::Connected: return "Connected";
    case ReconnectableBaseLogic::State::Stopped: return "Stopped";
  }
  return "Unknown";
}

// ---------------------------------------------------------------- EndPointImpl

bool ReconnectableBaseLogic::EndPointImpl::Equals(const Abstractions::IEndPoint& other) const {
  if (&other == this) return true;
  const auto* session = dynamic_cast<const EndPointImpl*>(&other);
  // Each Id() takes and frees its own lock in turn, so two end points compared in opposite
  // directions cannot deadlock. The inner end point plays no part, so equality survives a
  // reconnect.
  return session != nullptr && session->Id() == Id();
}

// Built from the same id that Equals compares; id 2 of generation 5 gives 794 ^ 5 = 799. The
// arithmetic is unsigned because it may overflow. The value changes with SetSessionId, so a hashed
// container should get the end point after its id is set.
int32_t ReconnectableBaseLogic::EndPointImpl::GetHashCode() const {
  const SessionId id = Id();
  return static_cast<int32_t>(static_cast<uint32_t>(id.mId) * 397u ^ static_cast<uint32_t>(id.mGeneration));
}

std::string ReconnectableBaseLogic::EndPointImpl::ToString() const {
  std::lock_guard<std::mutex> lock(mLock);
  return "[" + mId.ToString() + " over '" + (mInner ? mInner->ToString() : std::string("not-connected")) + "']";
}

void ReconnectableBaseLogic::EndPointImpl::SetSessionId(SessionId id) {
  std::lock_guard<std::mutex> lock(mLock);
  mId = id;
}

SessionId ReconnectableBaseLogic::EndPointImpl::Id() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mId;
}

void ReconnectableBaseLogic::EndPointImpl::SetInner(EndPointPtr inner) {
  std::lock_guard<std::mutex> lock(mLock);
  mInner = std::move(inner);
}

// ---------------------------------------------------------------- base logic

ReconnectableBaseLogic::ReconnectableBaseLogic(SystemTimeSpan disconnectTimeout,
                                               const Shared::IDateTimeProvider& clock,
                                               const DeliverySystemLimits& limits)
    : mEndPoint(std::make_shared<EndPointImpl>()),
      mDisconnectTimeout(disconnectTimeout),
      mClock(&clock),
      mReceivedMessages(std::make_unique<Shared::TinyConcurrentQueue<IMemoryBufferHolder*>>(), &ReleaseBuffer),
      mSentMessages(std::make_unique<Shared::TinyConcurrentQueue<IMemoryBufferHolder*>>(), &ReleaseBuffer),
      mDelivery(limits),
      mLastActivityTime(clock.Now()),
      mLastSendingTime(clock.Now()),
      mLog(&Shared::Log::StaticLogger()) {}

// Matters for a logic that never ran: its queues are closed and its pending buffers released here.
// After LogicStopped these calls repeat what was done already.
ReconnectableBaseLogic::~ReconnectableBaseLogic() {
  mReceivedMessages.CloseValve();
  mSentMessages.CloseValve();
  mDelivery.Destroy();
}

// True hands the object over to itself: LogicStopped will delete it, and the caller must not touch
// it again. False, for a logic that never ran or has ended, leaves the deletion to the caller.
// Calling this from the stop callback would hang, since mLogicEnded is set after that callback
// returns.
bool ReconnectableBaseLogic::Orphan() {
  std::unique_lock<std::mutex> lock(mLifeLock);
  if (!mLogicRan) return false;
  // A stop under way finishes first: it may be calling the owner.
  mLifeChanged.wait(lock, [this] { return !mStopping || mLogicEnded; });
  if (mLogicEnded) return false;
  mOrphaned = true;
  // With mLifeLock held and mStopping still false, LogicStopped has not yet cleared the driver,
  // and it will read mOrphaned once this lock is free.
  if (Shared::ILogicDriverCtl* driver = mLogicDriver.load(std::memory_order_seq_cst)) driver->Stop();
  return true;
}

bool ReconnectableBaseLogic::HasEnded() {
  std::lock_guard<std::mutex> lock(mLifeLock);
  return mLogicEnded;
}

bool ReconnectableBaseLogic::LogicStarted(Shared::ILogicDriverCtl* driver) {
  // Stored before the stop reason is read below, while Disconnect records its reason before it
  // loads the driver. Whichever side comes first, at least one of them sees the other and calls
  // Stop.
  mLogicDriver.store(driver, std::memory_order_seq_cst);
  Shared::ILevelLogger* driverLog = driver != nullptr ? driver->Log() : nullptr;
  if (auto* logger = dynamic_cast<Shared::ILogger*>(driverLog)) {
    // mLog holds a bare pointer, so mOwnedLog must keep the wrapper alive. The prefix is asked for
    // through this object, which lets it follow a session id set later.
    mOwnedLog = Shared::DynamicPrefixLoggerWrapperExt::Wrap(*logger, "transport", [this] { return ToString(); });
    mLog.store(mOwnedLog.get(), std::memory_order_release);
  } else if (driverLog != nullptr) {
    mLog.store(driverLog, std::memory_order_release);
  }
  // The disconnect timeout counts from the start of the logic, not from its construction.
  mLastActivityTime.SetTime(Now());
  Log()->i("Logic started");
  {
    std::lock_guard<std::mutex> lock(mLifeLock);
    mLogicRan = true;
  }
  // A stop recorded before the start ends the logic at once.
  bool stopped = false;
  {
    std::lock_guard<std::mutex> lock(mStopLock);
    stopped = mCurrentStopReason != nullptr;
  }
  if (stopped && driver != nullptr) driver->Stop();
  return true;
}

// The first reason wins and later ones are refused, so the user learns what began the stop and not
// what followed from it.
bool ReconnectableBaseLogic::RecordStop(const StopReasonPtr& reason) {
  std::lock_guard<std::mutex> lock(mStopLock);
  if (mCurrentStopReason) return false;
  mCurrentStopReason = reason;
  return true;
}

// Stops through the driver; the teardown itself happens in LogicStopped. With a null reason
// nothing is recorded, and unless an earlier one stands LogicStopped reports Unknown. Before
// LogicStarted there is no driver, and a recorded reason takes effect there.
bool ReconnectableBaseLogic::Disconnect(StopReasonPtr reason) {
  if (reason) RecordStop(reason);
  if (Shared::ILogicDriverCtl* driver = mLogicDriver.load(std::memory_order_seq_cst)) driver->Stop();
  return IsConnected();
}

void ReconnectableBaseLogic::Fail(std::string_view text) { Fail(MakeReason<StopReasons::TextFail>(kSource, text)); }

// The reason must not be null, as it is printed here. It is recorded before the logging, so
// another thread's stop cannot take its place meanwhile; the second attempt to record it, inside
// Disconnect, is simply refused.
void ReconnectableBaseLogic::Fail(const StopReasonPtr& reason) {
  RecordStop(reason);
  const auto json = reason->Print();
  Log()->e("Fail: {@reason}", static_cast<JsonFactory::IExternalJson*>(json.get()));
  Disconnect(reason);
}

void ReconnectableBaseLogic::Stop(const StopReasonPtr& reason) {
  RecordStop(reason);
  const auto json = reason->Print();
  Log()->i("Stop: {@reason}", static_cast<JsonFactory::IExternalJson*>(json.get()));
  Disconnect(reason);
}

int32_t ReconnectableBaseLogic::MessageMaxByteSize() const {
  if (!IsConnected()) return 0;
  // A buffer the inner endpoint refuses would stay pending for ever, and
  // every later one would reach the peer after a gap.
  const int32_t inner = mInnerMaxSize.load(std::memory_order_acquire);
  return inner > FramingReserve ? inner - FramingReserve : 0;
}

bool ReconnectableBaseLogic::HasInnerConnection() {
  std::lock_guard<std::recursive_mutex> lock(mEndpointLock);
  return mEndpoint != nullptr;
}

bool ReconnectableBaseLogic::DisconnectInner(const StopReasonPtr& reason) {
  IAckRawBaseEndpoint* endpoint = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(mEndpointLock);
    endpoint = mEndpoint;
  }
  // Outside the lock: the disconnect comes back through the inner
  // transport's own lock, which another thread may hold while it reports a
  // loss here.
  if (endpoint == nullptr) return false;
  endpoint->Disconnect(reason);
  return true;
}

// Taking the lock waits for a send or resend in progress on another thread, after which neither
// pointer leads to the lost endpoint. The lock is recursive, so a loss reported from within the
// inner Send, on the same thread, gets through as well.
void ReconnectableBaseLogic::InnerConnectionLost() {
  std::lock_guard<std::recursive_mutex> lock(mEndpointLock);
  mEndpoint = nullptr;
  mActiveEndpoint = nullptr;
}

SendResult ReconnectableBaseLogic::Send(IMemoryBufferHolder* bufferToSend) {
  if (bufferToSend == nullptr) return SendResult::InvalidMessage;
  if (!IsConnected()) {
    bufferToSend->Release();
    return SendResult::NotConnected;
  }
  // An inner size of 0 means that no limit is known and skips the check; MessageMaxByteSize gives
  // 0 then too, and comparing with it would refuse every buffer that is not empty.
  if (mInnerMaxSize.load(std::memory_order_acquire) > 0 &&
      bufferToSend->ShowBufferUnsafe()->Size() > MessageMaxByteSize()) {
    bufferToSend->Release();
    return SendResult::MessageToBig;
  }
  // Ok means queued, not sent: the buffer gets its number and goes out in a later LogicTick.
  return mSentMessages.EnqueueEx(bufferToSend) == Shared::ValveEnqueueResult::Ok ? SendResult::Ok
                                                                                  : SendResult::NotConnected;
}

void ReconnectableBaseLogic::OnReceived(IMemoryBufferHolder* buffer) {
  if (buffer == nullptr) return;
  if (CurrentState() == State::Stopped) {
    buffer->Release();
    return;
  }
  // Whatever the inner connection delivers counts as activity, duplicates and service buffers
  // included, since their content is not looked at until ProcessReceived.
  mLastActivityTime.SetTime(Now());
  mReceivedMessages.Put(buffer);
}

// Records the new endpoint at once but leaves the state change and the resend to LogicTick,
// through an intention. The exchange makes exactly one call the first connection, even if two come
// together.
void ReconnectableBaseLogic::Connect(IAckRawBaseEndpoint* endPoint, bool& isFirstConnection) {
  isFirstConnection = !mWasConnected.exchange(true, std::memory_order_seq_cst);
  EndPointPtr remote;
  {
    // mEndpoint has to be set before the intention is queued: Apply uses an intention's endpoint
    // only while it is still the current one.
    std::lock_guard<std::recursive_mutex> lock(mEndpointLock);
    mEndpoint = endPoint;
    if (endPoint != nullptr) {
      remote = endPoint->RemoteEndPoint();
      mInnerMaxSize.store(endPoint->MessageMaxByteSize(), std::memory_order_release);
    }
  }
  mHasEndpoint.store(true, std::memory_order_seq_cst);
  mEndPoint->SetInner(remote);
  mIntentions.Put(Intention{Intention::Kind::IntentionToConnect, isFirstConnection, endPoint});
  Log()->i("'{0}' to remote endpoint '{1}'", isFirstConnection ? "Connected" : "Reconnected",
           remote ? remote->ToString() : std::string());
}

// Once a connection has existed, its loss merely sends the session back to reconnecting, until the
// disconnect timeout ends it. Before that the loss is final and fails the session with the inner
// reason attached. A null reason is accepted on the first path.
void ReconnectableBaseLogic::OnConnectionStopped(const StopReasonPtr& reason) {
  if (WasConnected()) {
    const auto json = reason ? reason->Print() : nullptr;
    Log()->i("Stopped by inner transport. Reason={@reason}", static_cast<JsonFactory::IExternalJson*>(json.get()));
    mIntentions.Put(Intention{Intention::Kind::IntentionToDisconnect, false, nullptr});
    return;
  }
  Fail(MakeReason<StopReasons::ChainFail>(kSource, reason, "Failed to establish initial connection"));
}

void ReconnectableBaseLogic::Apply(const Intention& intention) {
  if (intention.mKind == Intention::Kind::IntentionToDisconnect) {
    mState.store(State::BeforeReconnecting, std::memory_order_seq_cst);
    return;
  }
  mState.store(State::Connected, std::memory_order_seq_cst);
  std::lock_guard<std::recursive_mutex> lock(mEndpointLock);
  // A connection lost before its intention came round is not used.
  if (intention.mEndpoint == nullptr || intention.mEndpoint != mEndpoint) return;
  IAckRawBaseEndpoint* endpoint = intention.mEndpoint;
  // A first connection has nothing to resend, because buffers enter the delivery system only after
  // the state became Connected.
  if (!intention.mIsFirstConnection) {
    int32_t failed = 0;
    // Pending buffers go out again oldest first with the ids they had, so the peer can drop those
    // it already accepted as duplicates.
    for (IMemoryBufferHolder* pending : mDelivery.ScheduledBuffers()) {
      // The endpoint gets a snapshot because a layer below may rewrite what it sends, as Pack in
      // the zip layer does; the pending buffer has to keep its bytes for another resend.
      IMemoryBufferHolder* snapshot = MemoryBufferPoolExt::SnapshotOf(ConcurrentUsageMemoryBufferPool::Instance(), pending);
      pending->Release();
      if (snapshot == nullptr || endpoint->Send(snapshot) != SendResult::Ok) ++failed;
    }
    if (failed >= 1) Log()->i("Failed to resend {0} messages. Will wait for next connection", failed);
    // The resend may have found the connection gone.
    if (mEndpoint != endpoint) return;
  }
  // Set after the resend, so that DoSend cannot put a newer buffer ahead of the older pending
  // ones, which the peer would take for a gap.
  mActiveEndpoint = endpoint;
}

// Takes over the buffer's reference. True means the delivery system accepted the buffer, even if
// no connection carried it; false means the session has been failed.
bool ReconnectableBaseLogic::DoSend(IMemoryBufferHolder* buffer, bool isServiceMessage) {
  Shared::ScopedRelease<IMemoryBufferHolder> owned(buffer);
  // The flag is pushed before the header, so it ends up behind it: the peer reads id, count,
  // confirmations, flag and then the user's elements.
  buffer->ShowBufferUnsafe()->PushBoolean(isServiceMessage, true);
  // As many confirmations as keep the framed buffer within the inner limit.
  int32_t maxConfirmations = DeliverySystem::MaxConfirmationsPerHeader;
  if (const int32_t inner = mInnerMaxSize.load(std::memory_order_acquire); inner > 0) {
    // Each confirmation takes up to 3 bytes. With an inner limit of 1000 and 900 bytes including
    // the flag, 1000 - 900 - 6 leaves 94, enough for 31 confirmations. Negative room is clamped to
    // 0.
    const int64_t room = int64_t(inner) - buffer->ShowBufferUnsafe()->Size() - DeliverySystem::HeaderSize(0);
    maxConfirmations = static_cast<int32_t>(std::clamp<int64_t>(room / 3, 0, maxConfirmations));
  }
  // ScheduleToSend consumes one reference whatever its result, so it gets its own; the one held
  // here keeps the buffer alive for the snapshot below.
  const DeliverySystem::OpResult result = mDelivery.ScheduleToSend(buffer->Acquire(), maxConfirmations);
  if (result == DeliverySystem::OpResult::PendingLimitExceeded) {
    Fail("The peer leaves too many buffers unconfirmed (" + std::to_string(mDelivery.PendingCount()) + " buffers, " +
         std::to_string(mDelivery.PendingBytes()) + " bytes)");
    return false;
  }
  if (result != DeliverySystem::OpResult::Ok) {
    Fail(MakeReason<StopReasons::TextFail>(kSource, "Delivery system failed to send with result '{0}'",
                                           Shared::LogArgPack<std::string_view>(Reconnectable::ToString(result)).Span()));
    return false;
  }
  // What does not go out stays pending for the next connection.
  std::lock_guard<std::recursive_mutex> lock(mEndpointLock);
  if (mActiveEndpoint == nullptr) return true;
  if (IMemoryBufferHolder* snapshot =
          MemoryBufferPoolExt::SnapshotOf(ConcurrentUsageMemoryBufferPool::Instance(), buffer)) {
    (void)mActiveEndpoint->Send(snapshot);
  }
  return true;
}

void ReconnectableBaseLogic::ProcessReceived() {
  IMemoryBufferHolder* buffer = nullptr;
  while (mReceivedMessages.TryPop(buffer)) {
    Shared::ScopedRelease<IMemoryBufferHolder> owned(buffer);
    // Received consumes the extra reference and pops the header, which leaves the service flag as
    // the first element of the buffer still held here.
    const DeliverySystem::OpResult result = mDelivery.Received(buffer->Acquire());
    // Normal after a reconnect, when the peer resends buffers whose confirmation had not reached
    // it.
    if (result == DeliverySystem::OpResult::DuplicateMessage) continue;
    if (result != DeliverySystem::OpResult::Ok) {
      Fail(MakeReason<StopReasons::TextFail>(kSource, "Delivery system failed to receive with result '{0}'",
                                             Shared::LogArgPack<std::string_view>(Reconnectable::ToString(result)).Span()));
      // The rest of the queue is left alone: after a failed buffer, later ones could not continue
      // the sequence.
      return;
    }
    bool isService = false;
    if (!buffer->ShowBufferUnsafe()->PopFirst().AsBoolean(isService)) {
      Fail("Failed to parse incoming message service flag");
      return;
    }
    // A service buffer exists for its confirmations, and Received has already applied them.
    if (isService) continue;
    if (IRawBaseHandler* user = UserHandler()) user->OnReceived(buffer->Acquire());
  }
}

void ReconnectableBaseLogic::LogicTick() {
  const DateTime now = Now();
  // Connection changes come first, so the rest of the tick works with the current state and any
  // resend precedes new sends.
  Intention intention;
  while (mIntentions.TryPop(intention)) Apply(intention);
  if (CurrentState() == State::BeforeReconnecting) {
    // Measured from the last received buffer or the start of the logic, not from the moment of the
    // loss, so a silent spell before the loss counts too.
    if ((now - mLastActivityTime.Time()).Ticks() > mDisconnectTimeout.Ticks()) {
      RecordStop(MakeReason<StopReasons::TimeOut>(kSource));
      if (Shared::ILogicDriverCtl* driver = mLogicDriver.load(std::memory_order_seq_cst)) driver->Stop();
    }
    // While an attempt runs the state stays Reconnecting, and this block is not entered again
    // until a disconnect intention brings BeforeReconnecting back. If no attempt began, the state
    // returns at once and the next tick checks the timeout and tries again.
    mState.store(State::Reconnecting, std::memory_order_seq_cst);
    if (!BeginReconnect()) {
      // Unless a connection came in meanwhile.
      State expected = State::Reconnecting;
      mState.compare_exchange_strong(expected, State::BeforeReconnecting, std::memory_order_seq_cst);
    }
  }
  // Received buffers wait until the user has been told of the connection. Handling them before the
  // sends lets their confirmations travel in this tick's outgoing buffers, and it also goes on
  // while disconnected.
  if (mUserConnected.load(std::memory_order_seq_cst)) ProcessReceived();
  if (!IsConnected()) return;
  bool sentAny = false;
  // DoSend stands first in the condition below, so a true sentAny cannot short-circuit it and drop
  // the buffer just popped.
  IMemoryBufferHolder* buffer = nullptr;
  while (mSentMessages.TryPop(buffer)) sentAny = DoSend(buffer, false) || sentAny;
  // After more than a second without sending, confirmations still queued get an empty service
  // buffer of their own. If a send in this tick already took them all, there is nothing to report
  // and none is made.
  if ((now - mLastSendingTime.Time()).Ticks() > SystemTimeSpan::TicksPerSecond) {
    if (mDelivery.HasDeliveryReports()) {
      DoSend(ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding(), true);
    }
    mLastSendingTime.SetTime(now);
  } else if (sentAny) {
    mLastSendingTime.SetTime(now);
  }
}

void ReconnectableBaseLogic::LogicStopped() {
  bool orphaned = false;
  {
    // Reading mOrphaned and setting mStopping under one lock settles who owns the object: an
    // earlier Orphan is seen here, and a later one waits until this method is done.
    std::lock_guard<std::mutex> life(mLifeLock);
    orphaned = mOrphaned;
    mStopping = true;
  }
  // From here on OnReceived releases what still arrives instead of queueing it.
  mState.store(State::Stopped, std::memory_order_seq_cst);
  StopReasonPtr reason;
  {
    std::lock_guard<std::mutex> lock(mStopLock);
    reason = mCurrentStopReason;
  }
  if (!reason) reason = MakeReason<StopReasons::Unknown>(kSource);
  mLogicDriver.store(nullptr, std::memory_order_seq_cst);
  mHasEndpoint.store(false, std::memory_order_seq_cst);
  IAckRawBaseEndpoint* endpoint = nullptr;
  {
    // The pointers are cleared under the lock, but the disconnect is called outside it, for the
    // same reason as in DisconnectInner.
    std::lock_guard<std::recursive_mutex> lock(mEndpointLock);
    endpoint = mEndpoint;
    mEndpoint = nullptr;
    mActiveEndpoint = nullptr;
  }
  if (endpoint != nullptr) endpoint->Disconnect(reason);
  // An orphaned logic has lost its owner, so nobody is left to be told.
  if (!orphaned) mOnStopped.Invoke(reason);
  mDelivery.Destroy();
  mReceivedMessages.CloseValve();
  mSentMessages.CloseValve();
  if (orphaned) {
    // Nothing may touch a member after this, hence the return before mLifeLock is taken again.
    delete this;
    return;
  }
  {
    std::lock_guard<std::mutex> life(mLifeLock);
    // Set last, when the callback and the clean-up are over: a waiting Orphan then returns false,
    // and the owner may delete the object.
    mLogicEnded = true;
  }
  mLifeChanged.notify_all();
}

// ---------------------------------------------------------------- client

ReconnectableClientLogic::ReconnectableClientLogic(TransportFactory transportFactory,
                                                   IAckRawClientHandler* userHandler,
                                                   SystemTimeSpan disconnectTimeout,
                                                   const Shared::IDateTimeProvider& clock, Jitter jitter,
                                                   const DeliverySystemLimits& limits)
    : ReconnectableBaseLogic(disconnectTimeout, clock, limits),
      mTransportFactory(std::move(transportFactory)),
      mUserHandler(userHandler),
      mNextReconnectionTime(clock.Now()),
      mJitter(jitter ? std::move(jitter) : Jitter(&DefaultJitter)) {}

// The transports were initialised with this object as their handler, so they are stopped and
// destroyed while its members still exist. They are moved out first, so mTransportsLock is not
// held during their callbacks.
ReconnectableClientLogic::~ReconnectableClientLogic() {
  std::vector<std::unique_ptr<IAckReliableRawClient>> transports;
  {
    std::lock_guard<std::mutex> lock(mTransportsLock);
    transports.swap(mTransports);
  }
  for (auto& transport : transports) transport->Stop(nullptr);
  transports.clear();
}

DateTime ReconnectableClientLogic::NextAttemptFrom(DateTime now) {
  // Clients that lost one server do not all come back at the same instant.
  int32_t jitter = mJitter();
  // A supplied jitter function may return any value; it is held to 0 to 1000 ms, so 250 adds a
  // quarter of a second to the period and -5 adds nothing.
  if (jitter < 0) jitter = 0;
  if (jitter > 1000) jitter = 1000;
  return now.AddTicks(int64_t(ReconnectableInfo::ReconnectionPeriodMs + jitter) * SystemTimeSpan::TicksPerMillisecond);
}

void ReconnectableClientLogic::CollectTransports() {
  std::vector<std::unique_ptr<IAckReliableRawClient>> ended;
  {
    std::lock_guard<std::mutex> lock(mTransportsLock);
    // The newest one stays: it is the current connection or the attempt.
    // One that stopped has reported its loss: its endpoint is no longer used.
    for (size_t i = 0; i + 1 < mTransports.size();) {
      if (!mTransports[i]->IsStarted()) {
        ended.push_back(std::move(mTransports[i]));
        // The next element moves into this place, so the index stays. The loop tests i + 1 against
        // the size, which also holds for an empty list, where size - 1 would wrap around.
        mTransports.erase(mTransports.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
  // Destroyed outside the lock, since ending a transport may take time or call back.
  ended.clear();
}

// False means that no attempt is under way, and LogicTick will ask again on a later tick. True
// means a transport was started; its outcome comes through OnConnected or OnStopped.
bool ReconnectableClientLogic::BeginReconnect() {
  if (User() == nullptr) return false;
  const DateTime now = Now();
  if (now < mNextReconnectionTime.Time()) return false;
  if (!mTransportFactory) return false;
  std::unique_ptr<IAckReliableRawClient> transport = mTransportFactory();
  if (!transport) return false;
  if (!transport->Init(this)) return false;
  // Set before Start, so an attempt that fails at once is still followed by the full delay. The
  // early returns above leave the time as it was.
  mNextReconnectionTime.SetTime(NextAttemptFrom(now));
  mAttempts.fetch_add(1, std::memory_order_acq_rel);
  IAckReliableRawClient* raw = transport.get();
  {
    // The list takes ownership before Start, whose callbacks may come at once. The bare pointer
    // stays valid afterwards because CollectTransports spares the newest entry.
    std::lock_guard<std::mutex> lock(mTransportsLock);
    mTransports.push_back(std::move(transport));
  }
  auto* logger = dynamic_cast<Shared::ILogger*>(Log());
  // The stop callback is empty because the transport reports its end to this object through
  // OnStopped.
  const bool started = raw->Start([](const StopReasonPtr&) {}, logger != nullptr ? logger : &Shared::Log::StaticLogger());
  CollectTransports();
  // A transport that cannot even start reports nothing itself: the first
  // connection has failed all the same.
  if (!started && !WasConnected()) OnConnectionStopped(MakeReason<StopReasons::TextFail>(raw->Type(), "Failed to start"));
  return started;
}

// Until OnConnected has stored an id the request carries the unset one; later requests name the
// session to be resumed.
AckBytes ReconnectableClientLogic::GetAckData() {
  IAckRawClientHandler* handler = User();
  AckBytes user = handler != nullptr ? handler->GetAckData() : std::nullopt;
  return ReconnectableAck::BuildRequest(Id(), user);
}

void ReconnectableClientLogic::OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) {
  SessionId received;
  ByteArraySegment userResponse;
  switch (ReconnectableAck::ParseResponse(ackResponse, received, userResponse)) {
    case ReconnectableAck::ResponseResult::WrongTag:
      Fail("Disconnecting due to wrong transport ack response");
      return;
    case ReconnectableAck::ResponseResult::IncorrectSessionId:
      Fail("Disconnecting due to incorrect session id");
      return;
    case ReconnectableAck::ResponseResult::Ok:
      break;
  }
  const SessionId own = Id();
  // On a reconnect the server must answer with the same session. Another id would mean different
  // sequence numbers, against which the pending buffers make no sense.
  if (own.IsValid() && !(own == received)) {
    Fail(MakeReason<StopReasons::TextFail>(
        kSource, "Disconnecting due to session id mismatch. Expected {0}, received {1}",
        Shared::LogArgPack<std::string, std::string>(own.ToString(), received.ToString()).Span()));
    return;
  }
  SetSessionId(received);
  bool isFirst = false;
  Connect(endPoint, isFirst);
  // The user hears of the first connection only and keeps this object as the endpoint across later
  // ones.
  if (!isFirst) return;
  Log()->i("Logic connected");
  mOnConnected.Invoke(static_cast<IAckRawServerEndpoint*>(this), userResponse);
  // Set after the callback, so LogicTick does not hand over received buffers before the user has
  // handled the connection.
  SetUserConnected();
}

// Drops the endpoint and delays the next attempt, counted from the loss. The state is left to
// OnStopped, which queues the disconnect intention.
void ReconnectableClientLogic::OnDisconnected(const StopReasonPtr& reason) {
  (void)reason;
  InnerConnectionLost();
  mNextReconnectionTime.SetTime(NextAttemptFrom(Now()));
}

void ReconnectableClientLogic::OnStopped(const StopReasonPtr& reason) {
  InnerConnectionLost();
  // A refused acknowledgement ends the session: no further attempt.
  if (const auto* induced = dynamic_cast<const StopReasons::Induced*>(reason.get())) {
    if (induced->Cause() && dynamic_cast<const StopReasons::AckRejected*>(induced->Cause().get()) != nullptr) {
      Stop(reason);
      return;
    }
  }
  OnConnectionStopped(reason);
}

// ---------------------------------------------------------------- server

ReconnectableServerLogic::ReconnectableServerLogic(std::shared_ptr<IAckRawServerHandler> userHandler,
                                                   SystemTimeSpan disconnectTimeout,
                                                   const Shared::IDateTimeProvider& clock,
                                                   const DeliverySystemLimits& limits)
    : ReconnectableBaseLogic(disconnectTimeout, clock, limits), mUserHandler(std::move(userHandler)) {}

ReconnectableServerLogic::~ReconnectableServerLogic() = default;

std::string ReconnectableServerLogic::ToString() const {
  const SessionId id = Id();
  return "Session[" + (id.mId < 0 ? std::string("invalid-session") : id.ToString()) + "]";
}

bool ReconnectableServerLogic::Attach(SessionId sessionId, const ByteArraySegment& ackData) {
  if (sessionId.mId < 0 || !mUserHandler || !ackData.IsValid()) return false;
  SetSessionId(sessionId);
  // The segment refers to the caller's memory, so the bytes are copied; Reattach compares later
  // requests with them.
  mAckData = ackData.Clone().value_or(std::vector<uint8_t>());
  mAttached.store(true, std::memory_order_seq_cst);
  return true;
}

// Lets a returning client take over the session only while no connection is attached and only with
// the same acknowledgement bytes as at Attach. A client that returns before the loss of its old
// connection was reported is refused and has to try again.
bool ReconnectableServerLogic::Reattach(const ByteArraySegment& ackData) {
  if (IsAttached()) {
    Log()->w("{sessionId}: Reattach faield due to true multiple reconnection", ToString());
    return false;
  }
  if (Shared::Ext_IByteArray::EqualByContent(ByteArraySegment::OfConst(mAckData), ackData)) {
    mAttached.store(true, std::memory_order_seq_cst);
    return true;
  }
  Log()->w("{sessionId}: Reattach faield due to ack-data difference. '{oldAck}' vs '{newAck}'", ToString(),
           Fingerprint(ByteArraySegment::OfConst(mAckData)), Fingerprint(ackData));
  return false;
}

AckBytes ReconnectableServerLogic::GetAckResponse() {
  AckBytes user = mUserHandler ? mUserHandler->GetAckResponse() : std::nullopt;
  return ReconnectableAck::BuildResponse(Id(), user);
}

void ReconnectableServerLogic::OnConnected(IAckRawClientEndpoint* endPoint) {
  bool isFirst = false;
  Connect(endPoint, isFirst);
  if (!isFirst) return;
  mOnConnected.Invoke(static_cast<IAckRawClientEndpoint*>(this));
  // As on the client, received buffers are held back until the user's callback has returned.
  SetUserConnected();
}

void ReconnectableServerLogic::OnDisconnected(const StopReasonPtr& reason) {
  InnerConnectionLost();
  OnConnectionStopped(reason);
  // Cleared last, since Reattach succeeds from here on. Earlier, a new connection could have its
  // endpoint wiped by InnerConnectionLost, or its intention queued ahead of the old connection's
  // disconnect.
  mAttached.store(false, std::memory_order_seq_cst);
}

}  // namespace Transport::Reconnectable

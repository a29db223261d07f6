/*
 * Runs one end of a reliable connection on top of an unreliable transport and measures its round
 * trips. Other threads only put buffers and datagrams into two valves; the logic tick drains both,
 * feeds the delivery objects and sends what they produce as one batch. Payloads come back through
 * callbacks registered in the constructor and go up to the subclass. Every failure ends in Fail,
 * which keeps the first reason and asks the driver to stop; LogicStopped then closes the valves
 * and reports that reason, or deletes an orphaned protocol.
 */
#include "net/transport/reliable/ReliableProtocol.h"

#include <algorithm>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/concurrent/SynchronizedConcurrentQueue.h"
#include "log/Log.h"
#include "net/transport/HeldBytes.h"

namespace Transport::Protocols::Reliable {

using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::MemoryBufferPoolExt;

// ---------------------------------------------------------------- PingCollector

PingCollector::PingCollector(std::string name, const Shared::IDateTimeProvider& clock)
    : mClock(&clock),
      mMaxPingHistory(SystemTimeSpan::FromSeconds(1), clock),
      mMinPingHistory(SystemTimeSpan::FromSeconds(1), clock),
      mName(std::move(name)) {}

// Reads the values published by the last Refresh, so any thread may call it. The sum is taken in
// 64 bits so that two large values cannot overflow; 20 and 41 give 30.
bool PingCollector::GetPing(int32_t& minPing, int32_t& maxPing, int32_t& avgPing) {
  minPing = mMinPing.load(std::memory_order_acquire);
  maxPing = mMaxPing.load(std::memory_order_acquire);
  avgPing = static_cast<int32_t>((int64_t(maxPing) + int64_t(minPing)) / 2);
  return CollectPing();
}

void PingCollector::DeliveryStarted(DeliveryId id) {
  if (!CollectPing()) return;
  mRequestEmitTime.TryAdd(id, mClock->Now());
}

// Removing the start time makes an id count once. An id without an entry, such as a keep-alive or
// one sent while collecting was off, adds no sample.
void PingCollector::DeliveryFinished(DeliveryId id) {
  DateTime started;
  if (!mRequestEmitTime.Remove(id, started)) return;
  const double ms = (mClock->Now() - started).TotalMilliseconds();
  const int32_t sample = Shared::Numeric::TruncToInt32(ms);
  mMaxPingHistory.Push(sample);
  mMinPingHistory.Push(sample);
}

// Copies the extremes of the histories into atomics, because the histories themselves belong to
// the logic thread.
void PingCollector::Refresh() {
  mMinPing.store(mMinPingHistory.Extremum(), std::memory_order_release);
  mMaxPing.store(mMaxPingHistory.Extremum(), std::memory_order_release);
}

// ---------------------------------------------------------------- ReliableProtocol

namespace {
void ReleaseHolder(IMemoryBufferHolder* buffer) {
  if (buffer != nullptr) buffer->Release();
}
void ReleaseMessage(Message message) { message.Release(); }
}  // namespace

// The initialisers rely on the order of the fields: the delivery manager precedes the sorter that
// points to it, and the keep-alive time is copied from the incoming time set just before it.
ReliableProtocol::ReliableProtocol(int32_t messageMaxByteSize, SystemTimeSpan disconnectTimeout,
                                   const Shared::IDateTimeProvider& timeProvider, Shared::ILevelLogger* logger,
                                   IDeliveryControllerSink* deliveryController, const DeliveryLimits& limits)
    : mDisconnectTimeout(disconnectTimeout),
      mResend(limits.Resend),
      mTimeProvider(&timeProvider),
      // Rings that grow with what is queued up to their bound: a connection
      // costs what it has in flight, not the bound.
      mToSendQueue(std::make_unique<Shared::SynchronizedConcurrentQueue<IMemoryBufferHolder*>>(QueueCapacity),
                   &ReleaseHolder),
      mReceivedQueue(std::make_unique<Shared::SynchronizedConcurrentQueue<Message>>(QueueCapacity), &ReleaseMessage),
      mDeliveryManager(messageMaxByteSize, logger != nullptr ? logger : &Shared::Log::StaticLogger(),
                       deliveryController, limits),
      mDeliveryBoy(&mDeliveryManager, limits),
      mLog(&Shared::Log::StaticLogger()),
      mLastIncomingMessageTime(timeProvider.Now().Ticks()),
      mLastKeepAliveMessageTime(mLastIncomingMessageTime.load()) {
  mDeliveryBoy.Received().Add([this](DeliveryId id, IMultiRefByteArray* data, int16_t) { OnPayload(id, data); });
  mDeliveryBoy.FailedToDeliver().Add([this](DeliveryId id) { Fail("Failed to deliver packet " + id.ToString()); });
  mDeliveryBoy.FailedToSort().Add([this] { Fail("Failed to restore message order"); });
  // The collector is looked up at each delivery, since SetPing may attach it after the logic has
  // started.
  mDeliveryBoy.Delivered().Add([this](DeliveryId id) {
    if (PingCollector* ping = Ping()) ping->DeliveryFinished(id);
  });
  mDeliveryBoy.LimitExceeded().Add([this](const std::string& text) { Fail(text); });
}

ReliableProtocol::~ReliableProtocol() {
  mToSendQueue.CloseValve();
  mReceivedQueue.CloseValve();
  mDeliveryBoy.Clear();
}

StopReasonPtr ReliableProtocol::LastError() const {
  std::lock_guard<std::mutex> lock(mErrorLock);
  return mLastError;
}

// Later failures don't replace the reason but still ask the driver to stop. The lock is released
// before the driver is called, so LastError can be used from whatever that call runs.
bool ReliableProtocol::Fail(const StopReasonPtr& reason) {
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(mErrorLock);
    if (!mLastError) {
      mLastError = reason;
      first = true;
      mHasFailed.store(true, std::memory_order_release);
    }
  }
  // The stop is a tick's work: a driver that ticks only when asked is asked.
  if (Shared::ILogicDriverCtl* driver = mDriverCtl.load(std::memory_order_acquire)) {
    // Stop goes first, so that the tick asked for next already finds the request.
    driver->Stop();
    driver->InvokeLogic();
  }
  return first;
}

bool ReliableProtocol::Fail(std::string_view error) {
  return Fail(MakeReason<StopReasons::TextFail>(ProtocolName(), error));
}

// Wraps the given reason in Induced, whereas Disconnect records its reason unchanged.
bool ReliableProtocol::Stop(const StopReasonPtr& reason) {
  return Fail(MakeReason<StopReasons::Induced>(ProtocolName(), reason));
}

bool ReliableProtocol::Disconnect(StopReasonPtr reason) {
  if (!reason) reason = MakeReason<StopReasons::UserIntention>(ProtocolName(), "");
  return Fail(reason);
}

bool ReliableProtocol::IsConnected() const { return mDriverCtl.load(std::memory_order_acquire) != nullptr; }

// With a delivery limit of 1000 bytes, a user buffer may take 989.
int32_t ReliableProtocol::MessageMaxByteSize() const {
  return mDeliveryManager.DeliveryMaxByteSize() - UserBufferReserve;
}

void ReliableProtocol::Invoke() {
  if (Shared::ILogicDriverCtl* driver = mDriverCtl.load(std::memory_order_acquire)) driver->InvokeLogic();
}

SendResult ReliableProtocol::Send(IMemoryBufferHolder* bufferToSend) {
  if (bufferToSend == nullptr) return SendResult::InvalidMessage;
  if (!IsConnected()) {
    bufferToSend->Release();
    return SendResult::NotConnected;
  }
  // The flag goes in front of the user's elements because OnPayload at the other end pops it
  // first.
  bufferToSend->ShowBufferUnsafe()->PushBoolean(false, true);
  return ScheduleSend(bufferToSend);
}

SendResult ReliableProtocol::ScheduleSend(IMemoryBufferHolder* buffer) {
  if (buffer == nullptr) return SendResult::InvalidMessage;
  // The size here already includes the service flag, so it is held against the full delivery
  // limit; a buffer of exactly that size passes.
  if (buffer->ShowBufferUnsafe()->Size() > mDeliveryManager.DeliveryMaxByteSize()) {
    buffer->Release();
    return SendResult::MessageToBig;
  }
  switch (mToSendQueue.EnqueueEx(buffer)) {
    case Shared::ValveEnqueueResult::Ok:
      Invoke();
      return SendResult::Ok;
    case Shared::ValveEnqueueResult::Overflown:
      // A full queue ends the whole connection, not just this send.
      Fail("ToSendQueue overflown");
      buffer->Release();
      return SendResult::BufferOverflow;
    case Shared::ValveEnqueueResult::Rejected:
      break;
  }
  return SendResult::NotConnected;
}

void ReliableProtocol::Receive(Message message, const EndPointPtr& endPoint) {
  (void)endPoint;
  // Stamped on arrival, before queueing or decoding, so a datagram still waiting for a tick
  // already puts off the time-out.
  mLastIncomingMessageTime.store(mTimeProvider->Now().Ticks(), std::memory_order_release);
  switch (mReceivedQueue.EnqueueEx(message)) {
    case Shared::ValveEnqueueResult::Ok:
      Invoke();
      break;
    case Shared::ValveEnqueueResult::Overflown:
      message.Release();
      Fail("Incoming buffer overflow");
      break;
    case Shared::ValveEnqueueResult::Rejected:
      break;
  }
}

// Goes round the queue and leaves the last incoming time alone. It must not overlap with a tick,
// which uses the same delivery state.
void ReliableProtocol::ReceiveUnsafe(Message message) {
  if (!mDeliveryBoy.ProcessIncoming(message)) Fail("Failed to process incoming message (unsafe)");
}

// Orphan and LogicStopped settle ownership under mLifeLock: either the stop sees mOrphaned, or
// this call waits until OnStopped has returned and answers false. After true the caller must not
// touch the protocol, which may already be deleted.
bool ReliableProtocol::Orphan() {
  std::unique_lock<std::mutex> lock(mLifeLock);
  if (!mLogicRan) return false;
  // A stop under way finishes first: it may be calling the owner.
  mLifeChanged.wait(lock, [this] { return !mStopping || mLogicEnded; });
  if (mLogicEnded) return false;
  mOrphaned = true;
  if (Shared::ILogicDriverCtl* driver = mDriverCtl.load(std::memory_order_acquire)) driver->Stop();
  return true;
}

bool ReliableProtocol::LogicStarted(Shared::ILogicDriverCtl* driver) {
  if (driver != nullptr && driver->Log() != nullptr) mLog.store(driver->Log(), std::memory_order_release);
  mDriverCtl.store(driver, std::memory_order_release);
  // A failure before the start stops the logic at once.
  if (HasFailed() && driver != nullptr) driver->Stop();
  if (OnLogicStarted()) {
    std::lock_guard<std::mutex> lock(mLifeLock);
    mLogicRan = true;
    return true;
  }
  // A refused start undoes the connection: sends answer NotConnected, and mLogicRan stays false,
  // so Orphan leaves ownership with the caller.
  mDriverCtl.store(nullptr, std::memory_order_release);
  mToSendQueue.CloseValve();
  mReceivedQueue.CloseValve();
  return false;
}

void ReliableProtocol::OnPayload(DeliveryId id, IMultiRefByteArray* data) {
  (void)id;
  // `owned` and `flat` each give up one reference, which is why a flat array that is reused below
  // is acquired once more.
  auto owned = Shared::Ext_IMultiRefByteArray::Own(data);
  if (HasFailed()) return;
  IMemoryBufferHolder* buffer = nullptr;
  // The joined chunks in one flat array that the buffer's elements refer to.
  auto flat = Shared::Ext_IMultiRefByteArray::Own(
      dynamic_cast<Shared::IMultiRefLowLevelByteArray*>(data) != nullptr ? Shared::Ext_IMultiRef::Acquire(data)
                                                                 : HeldPayload::CopyOf(data));
  if (!MemoryBufferPoolExt::AllocateAndDeserialize(ConcurrentUsageMemoryBufferPool::Instance(),
                                                   static_cast<Shared::IByteArray*>(flat.Array()), buffer)) {
    Fail("Failed to deserialize incoming data");
    return;
  }
  bool isService = false;
  if (!buffer->ShowBufferUnsafe()->PopFirst().AsBoolean(isService)) {
    buffer->Release();
    Fail("Failed to deserialize incoming data (2)");
    return;
  }
  if (isService) {
    buffer->Release();  // a keep-alive
    return;
  }
  OnReceived(buffer);
}

// User buffers and keep-alives draw from one id sequence. It starts after zero, so the first
// delivery has id 1, which the server's Route looks for when admitting a client.
void ReliableProtocol::ScheduleQueued(IMemoryBufferHolder* buffer, bool reportToPing) {
  mLastDeliveryId = mLastDeliveryId.Next();
  const SendResult result = mDeliveryBoy.ScheduleDelivery(mLastDeliveryId, buffer, 0);
  if (!reportToPing) return;  // a keep-alive: its result does not matter
  if (result != SendResult::Ok) {
    Fail("Failed to schedule message for sending with result " + std::string(ToString(result)));
    return;
  }
  if (PingCollector* ping = Ping()) ping->DeliveryStarted(mLastDeliveryId);
}

int64_t ReliableProtocol::NextDueTicks() const {
  const int64_t keepAlive = mLastKeepAliveMessageTime + SystemTimeSpan::TicksPerSecond;
  // The extra tick matches the strict comparison in LogicTick: with a last arrival at 1000 and a
  // time-out of 5000, tick 6000 is still in time and 6001 is not. The keep-alive compares with >=
  // and needs none.
  const int64_t timeOut = mLastIncomingMessageTime.load(std::memory_order_acquire) + mDisconnectTimeout.Ticks() + 1;
  return std::min({mDeliveryManager.NextDueTicks(), keepAlive, timeOut});
}

void ReliableProtocol::TakeReceived() {
  if (mDriverCtl.load(std::memory_order_acquire) == nullptr) return;
  Message message;
  // HasFailed is tested before each pop, so nothing more is processed once a datagram or its
  // handler has failed the connection.
  while (!HasFailed() && mReceivedQueue.TryPop(message)) {
    if (!mDeliveryBoy.ProcessIncoming(message)) Fail("Failed to process incoming message");
  }
}

void ReliableProtocol::LogicTick() {
  const DateTime now = mTimeProvider->Now();
  const int64_t nowTicks = now.Ticks();
  if (nowTicks - mLastIncomingMessageTime.load(std::memory_order_acquire) > mDisconnectTimeout.Ticks()) {
    Fail(MakeReason<StopReasons::TimeOut>(ProtocolName()));
    return;
  }
  TakeReceived();
  if (HasFailed()) return;
  if (PingCollector* ping = Ping()) ping->Refresh();
  OnTick();
  if (HasFailed()) return;
  IMemoryBufferHolder* buffer = nullptr;
  // Drained after the received payloads and OnTick, so that buffers queued by their handlers leave
  // in this same tick.
  while (mToSendQueue.TryPop(buffer)) {
    ScheduleQueued(buffer, true);
    if (HasFailed()) return;
  }
  if (nowTicks - mLastKeepAliveMessageTime >= SystemTimeSpan::TicksPerSecond) {
    // Counted from this tick rather than from the due time, so a late tick causes no burst: one
    // sent at 1.04 s puts the next at 2.04 s or later.
    mLastKeepAliveMessageTime = nowTicks;
    Shared::Buffer::MemoryBufferAsHolder* keepAlive = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    keepAlive->PushBoolean(true, false);
    ScheduleQueued(keepAlive, false);
  }
  IMessages* batch = mDeliveryBoy.ProcessOutgoing(*this, now);
  // ProcessOutgoing is given this object as its attempt scheduler, and Reschedule may fail the
  // connection; the batch is then released unsent.
  if (HasFailed()) {
    batch->Release();
    return;
  }
  if (batch->Count() == 0) {
    batch->Release();
    return;
  }
  const SendResult result = Send(batch);
  if (result != SendResult::Ok) Fail("Failed to send with result " + std::string(ToString(result)));
}

// Grants another attempt until the task is older than the disconnect time-out: scheduled at 3 s
// with a time-out of 10 s, it is still retried at 13 s, and after that the connection fails.
bool ReliableProtocol::Reschedule(const Delivery::IDeliveryTask& task, DateTime now, SystemTimeSpan& retryDeltaTime) {
  if (task.ScheduleTime().Ticks() + mDisconnectTimeout.Ticks() < now.Ticks()) {
    retryDeltaTime = SystemTimeSpan::Zero();
    Fail("Failed to deliver message " + task.Id().ToString());
    return false;
  }
  retryDeltaTime = mResend.RetryDelay(task.DeliveryAttempts());
  return true;
}

void ReliableProtocol::LogicStopped() {
  bool orphaned = false;
  {
    std::lock_guard<std::mutex> life(mLifeLock);
    orphaned = mOrphaned;
    mStopping = true;
  }
  // Cleared before the valves close, so that new sends are turned away while the queues and
  // deliveries are taken down.
  mDriverCtl.store(nullptr, std::memory_order_release);
  mToSendQueue.CloseValve();
  mReceivedQueue.CloseValve();
  mDeliveryBoy.Clear();
  if (orphaned) {
    // No member may be touched after this, and OnStopped is skipped because the owner has gone.
    delete this;
    return;
  }
  StopReasonPtr reason = LastError();
  if (!reason) reason = MakeReason<StopReasons::UserIntention>(ProtocolName(), "");
  OnStopped(reason);
  {
    std::lock_guard<std::mutex> life(mLifeLock);
    // Set only after OnStopped has returned, as Orphan takes it to mean that the owner is no
    // longer being called.
    mLogicEnded = true;
  }
  mLifeChanged.notify_all();
}

}  // namespace Transport::Protocols::Reliable

/*
 * Packs messages into datagrams with chunk encoders, sends them over a shared UdpSocket, and
 * decodes arriving datagrams into message batches. The synchronous sender works on the caller's
 * thread under one lock and reuses a single encoder. The asynchronous sender moves tasks from a
 * pool to a queue and back: Send fills a task, SendQueued sends it and returns it to the pool. The
 * receiver reads into slots that point into one shared buffer and passes each decoded batch, with
 * its source address, to a callback that must release it.
 */
#include "net/sockets/udp/UdpIO.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

#include "core/ScopeExit.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/refcount/RefCounting.h"
#include "log/Log.h"

namespace Transport::Transports::Udp {

using Platform::Net::SocketDisposedException;
using Platform::Net::SocketError;
using Platform::Net::SocketException;

namespace {
// A missing or invalid payload counts as 0 bytes and so passes the size checks; TryPush then
// decides whether it can be packed.
int32_t PayloadSize(const Message& message) {
  return message.Data != nullptr && message.Data->IsValid() ? message.Data->Count() : 0;
}
}  // namespace

// ---------------------------------------------------------------- UdpSyncSender

UdpSyncSender::UdpSyncSender(std::shared_ptr<UdpSocket> socket, SocketAddress remoteEP, int32_t maxMessageSize,
                             std::unique_ptr<MemoryChunkEncoder> memoryChunkEncoder,
                             std::function<void(const std::exception&)> onException,
                             ITrafficCollectorSink* trafficCollector)
    : mSocket(std::move(socket)),
      mRemoteEP(remoteEP),
      mOnException(std::move(onException)),
      mMaxMessageSize(maxMessageSize),
      mChunkEncoder(std::move(memoryChunkEncoder)),
      mTrafficCollector(trafficCollector) {}

// Runs with mLock held by Send. If SendTo throws, the Clear below is skipped and Send's catch
// block empties the encoder instead.
SendResult UdpSyncSender::SendChunk() {
  const Shared::ByteArraySegment data = mChunkEncoder->ShowData();
  const int32_t sent = mSocket->SendTo(data.Array()->data() + data.Offset(), data.Count(), mRemoteEP);
  if (mTrafficCollector != nullptr) mTrafficCollector->IncOutTraffic(sent, 1);
  mChunkEncoder->Clear();
  // A partly sent chunk is an error, and since the encoder is already empty it is not tried again.
  return sent == data.Count() ? SendResult::Ok : SendResult::Error;
}

// Packs messages in order until one no longer fits, sends what is packed and goes on with an empty
// encoder. If A and B fit but C does not, A and B leave in one datagram and C opens the next.
SendResult UdpSyncSender::Send(IMessages* messages) {
  Shared::ScopedRelease<IMessages> releaser(messages);
  std::lock_guard<std::mutex> lock(mLock);
  try {
    const int32_t count = messages->Count();
    for (int32_t i = 0; i < count; ++i) {
      const Message message = messages->Item(i);
      if (PayloadSize(message) > mMaxMessageSize) return SendResult::MessageToBig;
      if (!mChunkEncoder->TryPush(message.Id, message.Data)) {
        const SendResult flushed = SendChunk();
        if (flushed != SendResult::Ok) return flushed;
        // The encoder was just emptied, so a second refusal means the message cannot be packed at
        // all.
        if (!mChunkEncoder->TryPush(message.Id, message.Data)) return SendResult::Error;
      }
    }
    if (!mChunkEncoder->IsEmpty()) return SendChunk();
    return SendResult::Ok;
  } catch (const std::exception& e) {
    // Whatever was packed is dropped so that the next Send starts empty. mLock is still held
    // during the callback, which therefore must not call Send or WithEncoder on this sender: the
    // mutex is not recursive.
    mChunkEncoder->Clear();
    if (mOnException) mOnException(e);
    return SendResult::Error;
  }
}

// ---------------------------------------------------------------- UdpAsyncSender

std::string UdpAsyncSender::SendTask::ToString() {
  return (Address ? Address->ToString() : std::string("null")) + ": " + mEncoder.ShowData().ToString();
}

UdpAsyncSender::UdpAsyncSender(std::shared_ptr<UdpSocket> socket, int32_t maxMessageSize,
                               std::function<void(const std::exception&)> onSocketFailed,
                               ITrafficCollectorSink* trafficCollector)
    : Utils::PeriodicLogic(PeriodMs, nullptr),
      mSocket(std::move(socket)),
      mMaxMessageSize(maxMessageSize),
      mOnSocketFailed(std::move(onSocketFailed)),
      mTrafficCollector(trafficCollector),
      mQueueToSend(QueueCapacity),
      mTaskPool(KeptIdleTasks) {}

// Its run (a LogicRun of the transport) is over by now.
UdpAsyncSender::~UdpAsyncSender() {
  // Queued and idle tasks are held by raw pointer, so both stores are emptied by hand. Datagrams
  // still queued are dropped unsent.
  SendTask* task = nullptr;
  while (mQueueToSend.TryPop(task)) delete task;
  while (mTaskPool.TryPop(task)) delete task;
}

// The caller owns the task until it passes it to Enqueue or FreeTask.
UdpAsyncSender::SendTask* UdpAsyncSender::GetTask(const SocketAddress& address) {
  SendTask* task = nullptr;
  if (mTaskPool.TryPop(task)) {
    mIdleTasks.fetch_sub(1, std::memory_order_acq_rel);
  } else {
    // SendTask adds 6 to this, so the encoder's capacity is mMaxMessageSize + 8.
    task = new SendTask(mMaxMessageSize + 2);
  }
  task->Address = address;
  return task;
}

// Address and encoder are reset here because GetTask hands out pooled tasks without clearing them.
// The caller must not touch the task afterwards: another thread may already have it, or it may be
// deleted.
void UdpAsyncSender::FreeTask(SendTask* task) {
  task->Address.reset();
  task->Encoder().Clear();
  // Past the store the task goes back to the heap.
  if (mTaskPool.Put(task)) {
    mIdleTasks.fetch_add(1, std::memory_order_acq_rel);
  } else {
    delete task;
  }
}

// Takes the task over whatever the result. Once it is in the queue another thread may send and
// recycle it at any moment.
bool UdpAsyncSender::Enqueue(SendTask* task) {
  if (!mQueueToSend.Put(task)) {
    FreeTask(task);
    return false;
  }
  // Counted after the Put, so a fast consumer can bring the count below zero for a moment; readers
  // test for > 0. This write followed by the read of mHolds mirrors Unhold's, and both need
  // sequential consistency: with weaker ordering each side could miss the other's write and leave
  // the datagram to the periodic tick.
  mQueued.fetch_add(1, std::memory_order_seq_cst);
  // Sent on the next tick of the sender's thread, brought forward: the
  // datagram waits for the thread, not for the period (nor, when held, for
  // more than the holder's Unhold).
  if (mHolds.load(std::memory_order_seq_cst) == 0) {
    if (mOnCaller.load(std::memory_order_acquire)) {
      SendQueued();
    } else {
      WakeDriver();
    }
  }
  return true;
}

// With two nested holds the first Unhold takes the count from 2 to 1 and sends nothing; the second
// takes it to 0 and sends what is queued.
void UdpAsyncSender::Unhold() {
  // Either this sees a datagram queued under the hold, or its Enqueue saw
  // the hold gone: one of the two sends it. The holder sends on its own
  // thread, which saves the sending thread's wake-up.
  if (mHolds.fetch_sub(1, std::memory_order_seq_cst) == 1 && mQueued.load(std::memory_order_seq_cst) > 0) {
    SendQueued();
  }
}

// Each call makes a datagram of its own; messages of separate calls are not merged.
SendResult UdpAsyncSender::Send(Message message, const std::optional<SocketAddress>& remoteEP) {
  Shared::ScopeExit releaser([&message] { message.Release(); });
  if (!remoteEP) return SendResult::InvalidAddress;
  if (PayloadSize(message) > mMaxMessageSize) return SendResult::MessageToBig;
  SendTask* task = GetTask(*remoteEP);
  if (!task->Encoder().TryPush(message.Id, message.Data)) {
    FreeTask(task);
    return SendResult::Error;
  }
  return Enqueue(task) ? SendResult::Ok : SendResult::BufferOverflow;
}

// Splits the batch over as many tasks as it needs, and a failure does not take back those already
// queued. If A and B filled one task, C began the next and D is too big, then C is dropped while A
// and B still go out.
SendResult UdpAsyncSender::Send(IMessages* messages, const std::optional<SocketAddress>& remoteEP) {
  Shared::ScopedRelease<IMessages> releaser(messages);
  if (!remoteEP) return SendResult::InvalidAddress;
  SendTask* task = nullptr;
  const int32_t count = messages->Count();
  for (int32_t i = 0; i < count; ++i) {
    const Message message = messages->Item(i);
    if (PayloadSize(message) > mMaxMessageSize) {
      if (task != nullptr) FreeTask(task);
      return SendResult::MessageToBig;
    }
    if (task == nullptr) task = GetTask(*remoteEP);
    if (!task->Encoder().TryPush(message.Id, message.Data)) {
      // Enqueue takes the task over even when it fails, so the local pointer is let go first.
      SendTask* full = task;
      task = nullptr;
      if (!Enqueue(full)) return SendResult::BufferOverflow;
      task = GetTask(*remoteEP);
      if (!task->Encoder().TryPush(message.Id, message.Data)) {
        FreeTask(task);
        return SendResult::Error;
      }
    }
  }
  if (task == nullptr) return SendResult::Ok;
  if (task->Encoder().IsEmpty()) {
    FreeTask(task);
    return SendResult::Ok;
  }
  return Enqueue(task) ? SendResult::Ok : SendResult::BufferOverflow;
}

// A tick is quiet when nothing is queued as it begins. At the 5 ms period 200 quiet ticks take
// about a second, after which a store of 1024 idle tasks loses 1008 and keeps 16.
void UdpAsyncSender::OnLogicTick() {
  SendTask* task = nullptr;
  if (mQueued.load(std::memory_order_acquire) > 0) {
    mQuietTicks = 0;
  } else if (++mQuietTicks >= QuietTicksBeforeTrim) {
    mQuietTicks = 0;
    // Other threads may take tasks meanwhile, so an empty pool also ends the trim.
    for (int32_t extra = IdleTasks() - RestingIdleTasks; extra > 0 && mTaskPool.TryPop(task); --extra) {
      mIdleTasks.fetch_sub(1, std::memory_order_acq_rel);
      delete task;
    }
  }
  SendQueued();
}

void UdpAsyncSender::SendQueued() {
  SendTask* task = nullptr;
  // What is queued leaves a batch of datagrams per system call.
  constexpr int32_t BATCH = 32;
  SendTask* batch[BATCH];
  // These entries point into the tasks' encoders and addresses, so no task may return to the pool
  // before the whole batch has been dealt with.
  UdpSocket::OutDatagram out[BATCH];
  // Before the start and after a stop nothing is sent, and datagrams stay in the queue.
  while (IsStarted()) {
    int32_t count = 0;
    while (count < BATCH && mQueueToSend.TryPop(task)) {
      mQueued.fetch_sub(1, std::memory_order_acq_rel);
      const Shared::ByteArraySegment data = task->Encoder().ShowData();
      batch[count] = task;
      out[count].Data = data.Array()->data() + data.Offset();
      out[count].Size = data.Count();
      out[count].Destination = &*task->Address;
      ++count;
    }
    if (count == 0) return;
    // SendMany may send fewer than asked, and the loop resumes behind the last one sent. With 5
    // datagrams, a result of 2 followed by a failure drops the third, and the next call starts at
    // the fourth.
    for (int32_t at = 0; at < count;) {
      try {
        const int32_t sent = mSocket->SendMany(out + at, count - at);
        if (mTrafficCollector != nullptr) {
          for (int32_t i = at; i < at + sent; ++i) mTrafficCollector->IncOutTraffic(out[i].Size, 1);
        }
        at += sent;
        continue;
      } catch (const SocketDisposedException&) {
        // No further send can work on a disposed socket, so the rest of the batch is given up; its
        // tasks are still freed below.
        Stop();
        at = count;
      } catch (const SocketException& e) {
        Log()->wtf("SocketException with code " + std::to_string(static_cast<int32_t>(e.SocketErrorCode())), e);
        if (mOnSocketFailed) mOnSocketFailed(e);
      } catch (const std::invalid_argument& e) {
        Log()->wtf(e);
      } catch (const std::out_of_range& e) {
        Log()->wtf(e);
      }
      // The datagram that failed is dropped; the rest still go.
      ++at;
    }
    for (int32_t i = 0; i < count; ++i) FreeTask(batch[i]);
  }
}

// ---------------------------------------------------------------- UdpReceiver

UdpReceiver::UdpReceiver(std::shared_ptr<UdpSocket> socket, SocketAddress remoteEp,
                         MemoryChunkDecoder memoryChunkDecoder, OnReceived onReceived, OnFail onFail,
                         ITrafficCollectorSink* trafficCollector)
    : mSocket(std::move(socket)),
      mAnyRemoteEP(remoteEp),
      mOnReceived(std::move(onReceived)),
      mOnFail(std::move(onFail)),
      mTrafficCollector(trafficCollector),
      mMemoryChunkDecoder(memoryChunkDecoder),
      mBuffer(BufferSize),
      mSlots(1),
      mLog(&Shared::FrontLogger()) {
  BindSlots();
}

// Remembers the driver for Stop and the waits. A period below zero is taken as 0, which turns
// waiting off.
bool UdpReceiver::LogicStarted(Shared::ILogicDriverCtl* driver) {
  mDriverCtl.store(driver, std::memory_order_release);
  mLog.store(driver->Log(), std::memory_order_release);
  // Only a driver whose thread is this logic's alone may be held in a tick.
  const auto* threaded = dynamic_cast<const Shared::PeriodicLogicThreadedDriver*>(driver);
  mWaitPeriodMs.store(threaded != nullptr ? std::max(threaded->Period().MilliSeconds(), 0) : 0,
                      std::memory_order_relaxed);
  return true;
}

bool UdpReceiver::WaitForDatagram(std::chrono::steady_clock::time_point end) {
  Shared::ILogicDriverCtl* driver = mDriverCtl.load(std::memory_order_acquire);
  if (driver != nullptr && !driver->IsStarted()) return false;
  // Rounded up, so 0.4 ms left still waits 1 ms instead of ending the tick early.
  const int64_t left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
  if (left <= 0) return false;
  try {
    return mSocket->WaitReadable(static_cast<int32_t>(left));
  } catch (const SocketException& e) {
    // The driver's own wait takes the rest of the period: no retry loop.
    if (mOnFail) mOnFail(e);
    return false;
  }
}

void UdpReceiver::Stop() {
  if (Shared::ILogicDriverCtl* driver = mDriverCtl.load(std::memory_order_acquire)) driver->Stop();
}

void UdpReceiver::LogicTick() {
  const int32_t waitMs = mWaitPeriodMs.load(std::memory_order_relaxed);
  // Taken before OnTick, so the time its listeners use counts towards the period.
  const std::chrono::steady_clock::time_point end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  OnTick.Invoke();
  // A wake with nothing to read ends the tick rather than wait again at
  // once: a socket that keeps reporting so cannot make the loop spin.
  bool woken = false;
  // Bounded: a flood cannot keep one tick going for ever.
  for (int32_t guard = 0; guard < 100000; ++guard) {
    int32_t received = 0;
    try {
      received = mSocket->ReceiveMany(mSlots.data(), int32_t(mSlots.size()));
      if (received == 0) {
        if (waitMs <= 0 || woken || !WaitForDatagram(end)) return;
        woken = true;
        continue;
      }
    } catch (const SocketDisposedException&) {
      Stop();
      return;
    } catch (const SocketException& e) {
      if (e.SocketErrorCode() == SocketError::Interrupted) continue;
      if (mOnFail) mOnFail(e);
      continue;
    }
    woken = false;
    // Must come before GrowSlots, which can move the buffer the slots point into.
    Hand(received);
    if (received == int32_t(mSlots.size())) GrowSlots();
  }
}

void UdpReceiver::Hand(int32_t received) {
  for (int32_t i = 0; i < received; ++i) {
    UdpSocket::InDatagram& in = mSlots[size_t(i)];
    // A negative size marks a datagram larger than its slot; it is reported and skipped.
    if (in.Size < 0) {
      if (mOnFail) {
        mOnFail(SocketException("a datagram does not fit a buffer of " + std::to_string(BufferSize), EMSGSIZE,
                                SocketError::MessageSize));
      }
      continue;
    }
    if (mTrafficCollector != nullptr) mTrafficCollector->IncInTraffic(in.Size, 1);
    // An empty datagram counts as traffic but holds nothing to decode.
    if (in.Size < 1) continue;
    // Caught per datagram, so one that fails to decode, or whose callback throws, does not cost
    // the others.
    try {
      int32_t clientId = 0;
      IMessages* batch = mMemoryChunkDecoder.DecodeAll(in.Data, in.Size, clientId);
      mOnReceived(in.Source, batch, clientId);
    } catch (const std::exception& e) {
      Log()->wtf(e);
    }
  }
}

// Every full read multiplies the slots by four up to the limit: 1, 4, 16, then 32. They do not
// shrink again.
void UdpReceiver::GrowSlots() {
  if (mSlots.size() >= size_t(BATCH)) return;
  const size_t grown = std::min<size_t>(mSlots.size() * 4, size_t(BATCH));
  mBuffer.resize(grown * size_t(BufferSize));
  mSlots.resize(grown);
  BindSlots();
}

// Starting with one slot and `most` at 10, a busy socket is asked for 1, then 4, then 5 datagrams,
// the slots growing in between.
int32_t UdpReceiver::Drain(int32_t most) {
  OnTick.Invoke();
  int32_t handed = 0;
  // Failed reads (a reset an ICMP message reports) are passed over a few
  // times, not for ever.
  for (int32_t failures = 0; handed < most && failures < 16;) {
    const int32_t asked = int32_t(std::min<size_t>(mSlots.size(), size_t(most - handed)));
    int32_t received = 0;
    try {
      received = mSocket->ReceiveMany(mSlots.data(), asked);
    } catch (const SocketDisposedException&) {
      return handed;
    } catch (const SocketException& e) {
      ++failures;
      if (e.SocketErrorCode() != SocketError::Interrupted && mOnFail) mOnFail(e);
      continue;
    }
    if (received == 0) return handed;
    Hand(received);
    handed += received;
    if (received < asked) return handed;
    if (received == int32_t(mSlots.size())) GrowSlots();
  }
  return handed;
}

// Has to run after every resize, since the vector may have moved its storage. Slot i starts at i *
// 4096, so slot 3 starts at byte 12288.
void UdpReceiver::BindSlots() {
  for (size_t i = 0; i < mSlots.size(); ++i) {
    mSlots[i].Data = mBuffer.data() + i * size_t(BufferSize);
    mSlots[i].Capacity = BufferSize;
    mSlots[i].Source = mAnyRemoteEP;
  }
}

}  // namespace Transport::Transports::Udp

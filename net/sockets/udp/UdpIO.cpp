#include "net/sockets/udp/UdpIO.h"

#include <algorithm>
#include <stdexcept>

#include "core/ScopeExit.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/refcount/RefCounting.h"
#include "log/Log.h"

namespace Transport::Transports::Udp {

using Platform::Net::SocketDisposedException;
using Platform::Net::SocketError;
using Platform::Net::SocketException;

namespace {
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

SendResult UdpSyncSender::SendChunk() {
  const Shared::ByteArraySegment data = mChunkEncoder->ShowData();
  const int32_t sent = mSocket->SendTo(data.Array()->data() + data.Offset(), data.Count(), mRemoteEP);
  if (mTrafficCollector != nullptr) mTrafficCollector->IncOutTraffic(sent, 1);
  mChunkEncoder->Clear();
  return sent == data.Count() ? SendResult::Ok : SendResult::Error;
}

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
        if (!mChunkEncoder->TryPush(message.Id, message.Data)) return SendResult::Error;
      }
    }
    if (!mChunkEncoder->IsEmpty()) return SendChunk();
    return SendResult::Ok;
  } catch (const std::exception& e) {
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
  SendTask* task = nullptr;
  while (mQueueToSend.TryPop(task)) delete task;
  while (mTaskPool.TryPop(task)) delete task;
}

UdpAsyncSender::SendTask* UdpAsyncSender::GetTask(const SocketAddress& address) {
  SendTask* task = nullptr;
  if (mTaskPool.TryPop(task)) {
    mIdleTasks.fetch_sub(1, std::memory_order_acq_rel);
  } else {
    task = new SendTask(mMaxMessageSize + 2);
  }
  task->Address = address;
  return task;
}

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

bool UdpAsyncSender::Enqueue(SendTask* task) {
  if (!mQueueToSend.Put(task)) {
    FreeTask(task);
    return false;
  }
  mQueued.fetch_add(1, std::memory_order_acq_rel);
  // Sent on the next tick of the sender's thread, brought forward: the
  // datagram waits for the thread, not for the period.
  WakeDriver();
  return true;
}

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

void UdpAsyncSender::OnLogicTick() {
  SendTask* task = nullptr;
  if (mQueued.load(std::memory_order_acquire) > 0) {
    mQuietTicks = 0;
  } else if (++mQuietTicks >= QuietTicksBeforeTrim) {
    mQuietTicks = 0;
    for (int32_t extra = IdleTasks() - RestingIdleTasks; extra > 0 && mTaskPool.TryPop(task); --extra) {
      mIdleTasks.fetch_sub(1, std::memory_order_acq_rel);
      delete task;
    }
  }
  while (IsStarted() && mQueueToSend.TryPop(task)) {
    mQueued.fetch_sub(1, std::memory_order_acq_rel);
    Shared::ScopeExit freer([this, task] { FreeTask(task); });
    const Shared::ByteArraySegment data = task->Encoder().ShowData();
    try {
      const int32_t sent = mSocket->SendTo(data.Array()->data() + data.Offset(), data.Count(), *task->Address);
      if (mTrafficCollector != nullptr) mTrafficCollector->IncOutTraffic(sent, 1);
      if (sent < data.Count()) {
        Log()->e("Udp.Sender: Failed to send {0} bytes. Only {1} bytes were sent", data.Count(), sent);
      }
    } catch (const SocketDisposedException&) {
      Stop();
    } catch (const SocketException& e) {
      Log()->wtf("SocketException with code " + std::to_string(static_cast<int32_t>(e.SocketErrorCode())), e);
      if (mOnSocketFailed) mOnSocketFailed(e);
    } catch (const std::invalid_argument& e) {
      Log()->wtf(e);
    } catch (const std::out_of_range& e) {
      Log()->wtf(e);
    }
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
      mLog(&Shared::FrontLogger()) {}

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
  const std::chrono::steady_clock::time_point end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  OnTick.Invoke();
  SocketAddress source = mAnyRemoteEP;
  // A wake with nothing to read ends the tick rather than wait again at
  // once: a socket that keeps reporting so cannot make the loop spin.
  bool woken = false;
  // Bounded: a flood cannot keep one tick going for ever.
  for (int32_t guard = 0; guard < 100000; ++guard) {
    int32_t received = 0;
    try {
      if (mSocket->Available() <= 0) {
        if (waitMs <= 0 || woken || !WaitForDatagram(end)) return;
        woken = true;
        continue;
      }
      woken = false;
      received = mSocket->ReceiveFrom(mBuffer.data(), BufferSize, source);
    } catch (const SocketDisposedException&) {
      Stop();
      return;
    } catch (const SocketException& e) {
      if (e.SocketErrorCode() == SocketError::Interrupted) continue;
      if (mOnFail) mOnFail(e);
      continue;
    }
    if (mTrafficCollector != nullptr) mTrafficCollector->IncInTraffic(received, 1);
    if (received < 1) continue;
    try {
      int32_t clientId = 0;
      IMessages* batch = mMemoryChunkDecoder.DecodeAll(mBuffer.data(), received, clientId);
      mOnReceived(source, batch, clientId);
    } catch (const std::exception& e) {
      Log()->wtf(e);
    }
  }
}

}  // namespace Transport::Transports::Udp

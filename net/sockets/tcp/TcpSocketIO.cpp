/*
 * Turns receive completions into packets, and packets into socket writes. Each receive completion
 * decodes the buffer and posts the next receive, until a stop, an empty read or an error leads to
 * StopHandling. For sending, mSendingNow gives the writing role to one caller at a time: Send or
 * ReleaseHold takes it, DoSend encodes and writes, and AfterSent picks the next queued frame or
 * gives the role up. mQueueLock guards the queue, its byte count and the holds; mStopLock orders
 * stopping against sending and is taken first where both are needed.
 */
#include "net/sockets/tcp/TcpSocketIO.h"

#include <algorithm>
#include <chrono>

#include "core/Exceptions.h"
#include "core/buffer/MemoryBufferPools.h"
#include "platform/net/Sockets.h"

namespace Transport::Transports::Tcp {

using Platform::Net::SocketError;
using Platform::Net::SocketException;
using Platform::Net::SocketResult;

namespace {
SocketException ExceptionOf(const SocketResult& result) {
  return SocketException(result.Message(), result.SystemError, result.Error);
}
}  // namespace

void LogSocketFailure(Shared::ILevelLogger* log, const std::exception& error) {
  if (dynamic_cast<const Platform::Net::SocketDisposedException*>(&error) != nullptr) return;
  if (const auto* socket = dynamic_cast<const SocketException*>(&error)) {
    const SocketError code = socket->SocketErrorCode();
    if (code == SocketError::ConnectionAborted || code == SocketError::ConnectionReset ||
        code == SocketError::OperationAborted) {
      return;
    }
    log->e("SocketException({0}): {1}", Platform::Net::SocketErrorName(code), std::string(socket->what()));
    return;
  }
  if (dynamic_cast<const SendQueueOverflowException*>(&error) != nullptr) {
    log->w("{0}", std::string(error.what()));
    return;
  }
  log->wtf(error);
}

StopReasonPtr SocketFailureReason(const std::string& source, const std::exception& error) {
  if (dynamic_cast<const SendQueueOverflowException*>(&error) != nullptr) {
    return StopReasons::TextFail::Make(source, "{0}", std::string(error.what()));
  }
  return MakeReason<StopReasons::ExceptionFail>(source, error, "");
}

// ---------------------------------------------------------------- TcpReceiver

TcpReceiver::TcpReceiver(std::shared_ptr<AsyncTcpSocket> socket, std::function<void(Packet)> onReceived,
                         OnFailedCallback onFailed, std::function<void()> onStopped, int32_t maxMessageSize,
                         int32_t maxBufferSize)
    : mSocket(std::move(socket)),
      mPacketCompositor(maxMessageSize),
      mOnFailed(std::move(onFailed)),
      mOnStopped(std::move(onStopped)),
      mOnReceived(std::move(onReceived)),
      mBuffer(BufferSize),
      mMaxBufferSize(size_t(std::max<int32_t>(maxBufferSize, BufferSize))) {
  if (!mOnReceived) throw Shared::ArgumentNullException("onReceived");
  if (!mOnFailed) throw Shared::ArgumentNullException("onFailed");
}

TcpReceiver::~TcpReceiver() = default;

// The completion is set first so that the receive has somewhere to report. Its lambda shares
// ownership of the receiver, so a shared_ptr must already own this object. A failure to start goes
// through Fail and is not thrown to the caller.
void TcpReceiver::Start() {
  try {
    mSocket->SetReceiveCompletion([self = shared_from_this()](const SocketResult& result) { self->ReadCallback(result); });
    mSocket->AsyncReceive(mBuffer.data(), int32_t(mBuffer.size()));
  } catch (const std::exception& e) {
    Fail(e);
  }
}

void TcpReceiver::ReadCallback(const SocketResult& result) {
  try {
    if (!result.Ok() && result.Error != SocketError::WouldBlock) throw ExceptionOf(result);
    // A result without bytes, such as the peer's orderly close, ends receiving with no failure
    // report.
    if (result.Bytes < 1) {
      mStopped.store(true, std::memory_order_seq_cst);
      StopHandling();
      return;
    }
    {
      // What the handlers send in answer leaves when the read is handled
      // (also when the decoding throws).
      struct Held {
        TcpSender* Sender;
        explicit Held(TcpSender* sender) : Sender(sender) {
          if (Sender != nullptr) Sender->Hold();
        }
        ~Held() {
          if (Sender != nullptr) Sender->ReleaseHold();
        }
      } held(mHeldSender.get());
      mPacketCompositor.DecodePackets(mBuffer.data(), 0, result.Bytes, [this](Packet packet) { mOnReceived(packet); });
    }
    mHeldBytes.store(mPacketCompositor.HeldBytes(), std::memory_order_relaxed);
    // A handler may have called Stop while the packets were decoded; this check keeps another
    // receive from being posted.
    if (mStopped.load(std::memory_order_seq_cst)) {
      StopHandling();
      return;
    }
    // No receive is under way: the buffer may be replaced.
    if (size_t(result.Bytes) == mBuffer.size() && mBuffer.size() < mMaxBufferSize) {
      // Grows after a read that filled the buffer: with a maximum of 10000 the sizes go 4096,
      // 8192, 10000. The old bytes are discarded, not copied, so this must stay behind
      // DecodePackets.
      std::vector<uint8_t>(std::min(mBuffer.size() * 2, mMaxBufferSize)).swap(mBuffer);
    }
    mSocket->AsyncReceive(mBuffer.data(), int32_t(mBuffer.size()));
  } catch (const std::exception& e) {
    Fail(e);
  }
}

// mStopped is set before the report, so the failure callback already finds IsStopped true. The
// exchange lets one report through, and onStopped comes after it.
void TcpReceiver::Fail(const std::exception& error) {
  mStopped.store(true, std::memory_order_seq_cst);
  if (!mFailReported.exchange(true, std::memory_order_acq_rel)) mOnFailed(error);
  StopHandling();
}

void TcpReceiver::StopHandling() {
  // Both an empty read and a failure end here; the exchange lets the first one alone destroy the
  // compositor and run onStopped.
  if (mWasStopped.exchange(1, std::memory_order_acq_rel) != 0) return;
  mPacketCompositor.Destroy();
  mHeldBytes.store(0, std::memory_order_relaxed);
  if (mOnStopped) mOnStopped();
}

// ---------------------------------------------------------------- TcpSender

SendQueueOverflowException::SendQueueOverflowException(int64_t bound)
    : std::runtime_error("Queued output passed its bound of " + std::to_string(bound) +
                         " bytes: the peer does not read"),
      mBound(bound) {}

TcpSender::TcpSender(std::shared_ptr<AsyncTcpSocket> socket, OnFailedCallback onFailed, int64_t maxQueuedBytes)
    : mSocket(std::move(socket)),
      mQueueToSend(std::make_unique<Shared::CycleQueue<Packet>>()),
      mMaxQueuedBytes(maxQueuedBytes),
      mOnFailed(std::move(onFailed)),
      mBufferToSend(1024) {}

TcpSender::~TcpSender() { DropQueue(); }

// Swaps the queue out together with its byte count under the lock, then releases the packets
// outside it, so that a long queue does not block other threads.
void TcpSender::DropQueue() {
  auto dropped = std::make_unique<Shared::CycleQueue<Packet>>();
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    std::swap(dropped, mQueueToSend);
    mQueuedBytes = 0;
  }
  Packet packet;
  while (dropped->TryPop(packet)) packet.Release();
}

int64_t TcpSender::QueuedBytes() const {
  std::lock_guard<std::mutex> lock(mQueueLock);
  return mQueuedBytes;
}

SendResult TcpSender::Send(Packet packet) {
  if (packet.Buffer == nullptr) return SendResult::InvalidMessage;
  const int32_t size = packet.Buffer->ShowBufferUnsafe()->Size();
  // With 18 bytes of overhead the largest buffer let through is 65518 bytes; 65519 is refused.
  if (int64_t(size) + SendOverhead > MaxSendFrameBytes) {
    packet.Release();
    return SendResult::MessageToBig;
  }
  {
    // Held until the packet is queued or the writing role is taken, so that a concurrent Stop
    // cannot put its Disconnect frame between the check and the queueing.
    std::lock_guard<std::recursive_mutex> stopLock(mStopLock);
    if (mStopped.load(std::memory_order_seq_cst) || mIntentionToStop) {
      packet.Release();
      return SendResult::Error;
    }
    std::lock_guard<std::mutex> lock(mQueueLock);
    // A hold lets a write's worth gather, not more, and not for long: the
    // peer starts on the first part while the rest is made, and slow
    // handlers do not hold back the answers of the quick ones before them.
    bool held = mHolds > 0 && packet.Type != PacketType::Disconnect && mQueuedBytes + size < HeldBatchBytes;
    if (held && !mSendingNow) {
      const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now().time_since_epoch()).count();
      // The first held frame starts the clock. No timer runs: the wait is checked when a later
      // Send comes, and otherwise ReleaseHold sends the frames.
      if (mQueueToSend->Count() == 0) {
        mHeldSinceUs = now;
      } else if (now - mHeldSinceUs >= mHeldWaitUs) {
        held = false;
      }
    }
    if (!mSendingNow && !held) {
      // From here this thread is the only writer and may use mBufferToSend, mBatch and
      // mCurrentMessageType without a lock.
      mSendingNow = true;
      if (mQueueToSend->Count() > 0) {
        // Frames held before this one go first.
        mQueueToSend->Put(packet);
        mQueueToSend->TryPop(packet);
        // The new frame's size goes in and the oldest one's comes out: 16000 queued, 400 added and
        // 500 taken leaves 15900. The packet to send is now the oldest; AppendQueued joins the
        // others to it as far as they fit.
        mQueuedBytes += size - packet.Buffer->ShowBufferUnsafe()->Size();
      }
    } else if (packet.Type == PacketType::Disconnect || mQueuedBytes + size <= mMaxQueuedBytes) {
      // A Disconnect frame is always let in: it ends the connection.
      mQueuedBytes += size;
      mQueueToSend->Put(packet);
      return SendResult::Ok;
    } else {
      packet.Release();
    }
  }
  // A null buffer was turned away on entry, so here it marks the packet released just above for
  // passing the bound.
  if (packet.Buffer == nullptr) {
    // Failed outside the locks: the owner's handlers run from the report.
    Fail(SendQueueOverflowException(mMaxQueuedBytes));
    return SendResult::BufferOverflow;
  }
  return DoSend(packet);
}

void TcpSender::Hold() {
  std::lock_guard<std::mutex> lock(mQueueLock);
  ++mHolds;
}

void TcpSender::SetHeldWait(int64_t microseconds) {
  std::lock_guard<std::mutex> lock(mQueueLock);
  mHeldWaitUs = microseconds;
}

void TcpSender::ReleaseHold() {
  Packet first;
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    // Only the last release writes. If a write is under way, its AfterSent takes the waiting
    // frames, so nothing is left behind by returning.
    if (--mHolds > 0 || mSendingNow || mStopped.load(std::memory_order_seq_cst)) return;
    if (!mQueueToSend->TryPop(first)) return;
    mQueuedBytes -= first.Buffer != nullptr ? first.Buffer->ShowBufferUnsafe()->Size() : 0;
    mSendingNow = true;
  }
  DoSend(first);
}

// Takes frames under the queue lock but encodes them outside it, so senders can go on queueing
// meanwhile. Returns the length unchanged when nothing can be added.
int32_t TcpSender::AppendQueued(int32_t length) {
  if (mCurrentMessageType == PacketType::Disconnect) return length;
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    int64_t end = length;
    while (mQueueToSend->Count() > 0) {
      const Packet& next = mQueueToSend->Head();
      const int32_t size = next.Buffer != nullptr ? next.Buffer->ShowBufferUnsafe()->Size() : 0;
      // At a length of 65000 a frame of 531 bytes just fits (65536) and one of 532 stays queued
      // for the next write.
      if (end + size + 5 > MaxBatchBytes) break;
      Packet taken;
      mQueueToSend->TryPop(taken);
      mQueuedBytes -= size;
      end += size + 5;
      mBatch.push_back(taken);
      // Nothing goes behind the end of the connection.
      if (taken.Type == PacketType::Disconnect) break;
    }
  }
  size_t i = 0;
  try {
    for (; i < mBatch.size(); ++i) {
      // Ends up as the type of the last frame in the write, which is how AfterSent learns that a
      // Disconnect has gone out.
      mCurrentMessageType = mBatch[i].Type;
      length = PacketCompositor::AppendPacketTo(mBatch[i], mBufferToSend, length);
    }
  } catch (...) {
    // Starts behind the frame that threw: that one and those before it were already handed to
    // AppendPacketTo. The exception goes on to DoSend, which fails the sender.
    for (++i; i < mBatch.size(); ++i) mBatch[i].Release();
    mBatch.clear();
    throw;
  }
  mBatch.clear();
  return length;
}

SendResult TcpSender::DoSend(Packet packet) {
  // Set on the first send because shared_from_this does not work in the constructor. The writing
  // role keeps the flag to one thread.
  if (!mCompletionSet) {
    mCompletionSet = true;
    mSocket->SetSendCompletion([self = shared_from_this()](const SocketResult& result) { self->SendCallback(result); });
  }
  try {
    // Writes that the system takes at once are followed by the next queued
    // frames in this loop, not by nesting.
    for (;;) {
      mCurrentMessageType = packet.Type;
      int32_t length = PacketCompositor::EncodePacketTo(packet, mBufferToSend);
      length = AppendQueued(length);
      int32_t sent = 0;
      SocketResult failure;
      if (mSocket->TrySendNow(mBufferToSend.data(), length, sent, failure)) {
        if (!AfterSent(packet)) return SendResult::Ok;
        continue;
      }
      if (!failure.Ok()) throw ExceptionOf(failure);
      // Sends what the direct write left over: of 10000 bytes with 6000 taken, the last 4000.
      // mSendingNow stays true until SendCallback, which keeps the buffer unchanged for the
      // operation.
      mSocket->AsyncSendAll(mBufferToSend.data() + sent, length - sent);
      return SendResult::Ok;
    }
  } catch (const std::exception& e) {
    Fail(e);
    return SendResult::Error;
  }
}

void TcpSender::SendCallback(const SocketResult& result) {
  if (!result.Ok()) {
    Fail(ExceptionOf(result));
    return;
  }
  Packet next;
  if (AfterSent(next)) DoSend(next);
}

bool TcpSender::AfterSent(Packet& next) {
  if (mCurrentMessageType == PacketType::Disconnect) {
    // Declared before the lock so that the callback, and whatever it captured, is destroyed after
    // the lock is released.
    std::function<void()> onStopped;
    std::lock_guard<std::recursive_mutex> stopLock(mStopLock);
    mStopped.store(true, std::memory_order_seq_cst);
    onStopped = std::move(mOnStopped);
    mOnStopped = nullptr;
    try {
      if (onStopped) onStopped();
    } catch (const std::exception& e) {
      Fail(e);
    }
  }
  // Also true when another thread failed the sender during this write, for example by overflowing
  // the queue.
  if (mStopped.load(std::memory_order_seq_cst)) {
    {
      std::lock_guard<std::mutex> lock(mQueueLock);
      mSendingNow = false;
    }
    DropQueue();
    return false;
  }
  // Finding the queue empty and clearing mSendingNow happen under one lock. Otherwise a frame
  // queued in between would wait with no writer to take it. Holds are not looked at here: frames
  // queued during a write follow it directly.
  std::lock_guard<std::mutex> lock(mQueueLock);
  if (mQueueToSend->TryPop(next)) {
    mQueuedBytes -= next.Buffer != nullptr ? next.Buffer->ShowBufferUnsafe()->Size() : 0;
    return true;
  }
  mSendingNow = false;
  return false;
}

void TcpSender::Stop(std::function<void()> onStopped) {
  std::lock_guard<std::recursive_mutex> stopLock(mStopLock);
  if (mIntentionToStop) return;
  if (mStopped.load(std::memory_order_seq_cst)) {
    mIntentionToStop = true;
    if (onStopped) onStopped();
    return;
  }
  // Stored before Send, which may write the Disconnect frame at once and run the callback from
  // AfterSent. mIntentionToStop is set only afterwards, because Send refuses everything once it is
  // true; the recursive lock lets this thread into Send and keeps the others out.
  mOnStopped = std::move(onStopped);
  Send(Packet(PacketType::Disconnect, Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding()));
  mIntentionToStop = true;
}

// Runs a pending onStopped before reporting, and swallows what it throws so that the queue is
// still dropped and the owner still hears of the failure. Repeated failures drop the queue again
// but report nothing.
void TcpSender::Fail(const std::exception& error) {
  {
    std::function<void()> onStopped;
    std::lock_guard<std::recursive_mutex> stopLock(mStopLock);
    if (!mStopped.load(std::memory_order_seq_cst)) {
      mStopped.store(true, std::memory_order_seq_cst);
      onStopped = std::move(mOnStopped);
      mOnStopped = nullptr;
      try {
        if (onStopped) onStopped();
      } catch (...) {
      }
    }
  }
  DropQueue();
  if (!mFailReported.exchange(true, std::memory_order_acq_rel)) mOnFailed(error);
}

}  // namespace Transport::Transports::Tcp

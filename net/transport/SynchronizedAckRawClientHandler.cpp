/*
 * Carries a transport's events over to the thread that calls Service. The On... methods only
 * record what happened or queue the buffer; Service later passes it to the wrapped handler. Plain
 * fields are written before their atomic flag is stored with release, and Service reads them after
 * an acquire load of that flag. Waiting data is bounded by a buffer count and a byte sum, and
 * exceeding either one closes the intake.
 */
#include "net/transport/SynchronizedAckRawClientHandler.h"

#include <utility>

#include "core/Exceptions.h"
#include "core/concurrent/LimitedConcurrentQueue.h"
#include "log/Log.h"

namespace Transport::Handlers {

void SynchronizedAckRawClientHandler::ReleaseBuffer(IMemoryBufferHolder* buffer) {
  if (buffer != nullptr) buffer->Release();
}

// A null holder, or one without a buffer, counts as 0 bytes. Such an entry still takes a place in
// the queue.
int64_t SynchronizedAckRawClientHandler::BytesOf(IMemoryBufferHolder* buffer) {
  if (buffer == nullptr) return 0;
  const Shared::Buffer::IMemoryBuffer* bytes = buffer->ShowBufferUnsafe();
  return bytes != nullptr ? bytes->Size() : 0;
}

// Throws for a null handler and for a queue capacity below 1. ReleaseBuffer goes to the queue so
// that it can release buffers it does not hand over.
SynchronizedAckRawClientHandler::SynchronizedAckRawClientHandler(IAckRawClientHandler* handler,
                                                                 std::function<void()> onBufferOverflow,
                                                                 int64_t queueByteCapacity, int32_t queueCapacity)
    : mHandler(handler != nullptr ? handler : throw Shared::ArgumentNullException("handler")),
      mReceivedDataQueue(std::make_unique<Shared::LimitedConcurrentQueue<IMemoryBufferHolder*>>(
                             queueCapacity > 0 ? queueCapacity
                                               : throw Shared::ArgumentOutOfRangeException("queueCapacity")),
                         &ReleaseBuffer, &ReleaseBuffer),
      mQueueByteCapacity(queueByteCapacity),
      mQueueCapacity(queueCapacity),
      mOnBufferOverflow(std::move(onBufferOverflow)) {}

SynchronizedAckRawClientHandler::~SynchronizedAckRawClientHandler() {
  // Whatever still waits goes back to its pool.
  mReceivedDataQueue.CloseValve();
}

void SynchronizedAckRawClientHandler::OnConnected(IAckRawServerEndpoint* endPoint,
                                                  const ByteArraySegment& ackResponse) {
  // Validity is kept apart from the bytes, since an empty vector alone could not tell a valid
  // empty response from an invalid one. The bytes are copied because the handler sees them only at
  // a later Service.
  mAckResponseValid = ackResponse.IsValid();
  mAckResponse.clear();
  if (mAckResponseValid && ackResponse.Count() > 0) {
    const uint8_t* begin = ackResponse.Array()->data() + ackResponse.Offset();
    mAckResponse.assign(begin, begin + ackResponse.Count());
  }
  mNotServicedConnectedEndPoint = endPoint;
  // Stored last: once Service sees false, the response and the endpoint are complete.
  mConnectServiced.store(false, std::memory_order_release);
}

void SynchronizedAckRawClientHandler::Overflow(IMemoryBufferHolder* buffer) {
  if (!mOverflowed.load(std::memory_order_relaxed)) {
    // Only the first overflow sets the figures, and the buffer that did not fit is included: 3
    // waiting buffers of 3000 bytes and a new one of 500 give 4 and 3500.
    mOverflowCount = mQueued.load(std::memory_order_acquire) + 1;
    mOverflowBytes = mQueuedBytes.load(std::memory_order_acquire) + BytesOf(buffer);
  }
  mReceivedDataQueue.CloseValve();
  mBufferOverflowIntention.Set();
  // Set after the figures and the intention, because Service looks at this flag first and then
  // reads them without a lock.
  mOverflowed.store(true, std::memory_order_release);
  ReleaseBuffer(buffer);
}

void SynchronizedAckRawClientHandler::OnReceived(IMemoryBufferHolder* receivedBuffer) {
  if (mOverflowed.load(std::memory_order_acquire)) {
    ReleaseBuffer(receivedBuffer);
    return;
  }
  // Measured before the enqueue, after which Service may already have passed the buffer on. The
  // limit itself is allowed: with a capacity of 1000 and 900 waiting, 100 more bytes fit and 101
  // overflow.
  const int64_t bytes = BytesOf(receivedBuffer);
  // One transport thread adds: the sum is checked before it grows.
  if (mQueuedBytes.load(std::memory_order_acquire) + bytes > mQueueByteCapacity) {
    Overflow(receivedBuffer);
    return;
  }
  // Added before the enqueue, so that Service cannot subtract bytes that were not yet counted.
  mQueuedBytes.fetch_add(bytes, std::memory_order_acq_rel);
  // A closed valve hands the buffer to the release processor itself.
  switch (mReceivedDataQueue.EnqueueEx(receivedBuffer)) {
    case Shared::ValveEnqueueResult::Ok:
      mQueued.fetch_add(1, std::memory_order_release);
      break;
    case Shared::ValveEnqueueResult::Overflown:
      // The bytes are taken back before Overflow, which adds this buffer's size itself and would
      // otherwise count it twice.
      mQueuedBytes.fetch_sub(bytes, std::memory_order_acq_rel);
      Overflow(receivedBuffer);
      break;
    case Shared::ValveEnqueueResult::Rejected:
      mQueuedBytes.fetch_sub(bytes, std::memory_order_acq_rel);
      break;  // released by the valve
  }
}

void SynchronizedAckRawClientHandler::OnDisconnected(const StopReasonPtr& reason) {
  // The reason must be in place before the flag is cleared, as Service may pick it up at once.
  mDisconnectReason = reason;
  mDisconnectServiced.store(false, std::memory_order_release);
  mReceivedDataQueue.CloseValve();
}

void SynchronizedAckRawClientHandler::OnStopped(const StopReasonPtr& reason) {
  mStopReason = reason;
  mStopServiced.store(false, std::memory_order_release);
  mReceivedDataQueue.CloseValve();
}

// The order of the steps is the order the handler sees: connect, data, disconnect, stop, even when
// all of them came between two calls. An exception from the handler leaves the later steps to the
// next call.
void SynchronizedAckRawClientHandler::Service() {
  if (mOverflowed.load(std::memory_order_acquire) && mBufferOverflowIntention.TryToRealize()) {
    // Everything that waited is dropped with the intake: said once, plainly.
    Shared::Log::e("The received data overflowed its queue: {0} buffers of {1} bytes arrived between two services "
                   "(the queue holds {2} buffers and {3} bytes); they are dropped and the connection stops",
                   mOverflowCount, mOverflowBytes, mQueueCapacity, mQueueByteCapacity);
    if (mOnBufferOverflow) mOnBufferOverflow();
  }
  if (!mConnectServiced.load(std::memory_order_acquire)) {
    // Marked as serviced before the handler is called, so a handler that throws is not given the
    // same event again. Disconnect and stop do likewise.
    mConnectServiced.store(true, std::memory_order_relaxed);
    const ByteArraySegment response = mAckResponseValid ? ByteArraySegment(mAckResponse) : ByteArraySegment();
    IAckRawServerEndpoint* endpoint = std::exchange(mNotServicedConnectedEndPoint, nullptr);
    // Null when the endpoint cannot batch; the batch below then does nothing.
    mBatching = dynamic_cast<Abstractions::ISendBatching*>(endpoint);
    mHandler->OnConnected(endpoint, response);
  }
  if (mQueued.load(std::memory_order_acquire) > 0) {
    // Flushed also when a handler throws.
    struct Batch {
      Abstractions::ISendBatching* Endpoint;
      // Sends are held while the queue is drained, so what the handler sends in answer to several
      // buffers can be flushed together.
      explicit Batch(Abstractions::ISendBatching* endpoint) : Endpoint(endpoint) {
        if (Endpoint != nullptr) Endpoint->HoldSends();
      }
      ~Batch() {
        if (Endpoint != nullptr) Endpoint->FlushSends();
      }
    } batch(mBatching);
    // Counted off before each hand-over (the handler may release it), all
    // at once after: a handler that throws still leaves the count right.
    struct Taken {
      std::atomic<int64_t>& Bytes;
      int64_t Sum = 0;
      // Destroyed before the batch, as locals go in reverse order: the bytes are given back before
      // the sends are flushed.
      ~Taken() {
        if (Sum > 0) Bytes.fetch_sub(Sum, std::memory_order_acq_rel);
      }
    } taken{mQueuedBytes};
    const int32_t count = mReceivedDataQueue.TryPopAll([this, &taken](IMemoryBufferHolder* buffer) {
      taken.Sum += BytesOf(buffer);
      mHandler->OnReceived(buffer);
    });
    // A buffer can be popped before OnReceived has counted it; the late add then evens out this
    // subtraction.
    if (count > 0) mQueued.fetch_sub(count, std::memory_order_relaxed);
  }
  if (!mDisconnectServiced.load(std::memory_order_acquire)) {
    mDisconnectServiced.store(true, std::memory_order_relaxed);
    mHandler->OnDisconnected(mDisconnectReason);
  }
  if (!mStopServiced.load(std::memory_order_acquire)) {
    mStopServiced.store(true, std::memory_order_relaxed);
    mHandler->OnStopped(mStopReason);
  }
}

}  // namespace Transport::Handlers

/*
 * Numbers outgoing buffers and keeps them until the peer confirms them, and accepts incoming ones
 * strictly in sequence. ScheduleToSend moves queued confirmations into the header and puts the
 * buffer into the pending queue; Received checks the id, lets Delivered drop confirmed buffers
 * from that queue, and queues the new id for a later header. mPendingLock guards the pending queue
 * and its byte total, mReportLock the confirmations, and the two are not held together.
 */
#include "net/transport/reconnectable/DeliverySystem.h"

#include <algorithm>

#include "core/refcount/RefCounting.h"

namespace Transport::Reconnectable {

std::string_view ToString(DeliverySystem::OpResult result) {
  switch (result) {
    case DeliverySystem::OpResult::Ok: return "Ok";
    case DeliverySystem::OpResult::DuplicateMessage: return "DuplicateMessage";
    case DeliverySystem::OpResult::DeliverySystemStopped: return "DeliverySystemStopped";
    case DeliverySystem::OpResult::WrongMessageFormat: return "WrongMessageFormat";
    case DeliverySystem::OpResult::InternalError: return "InternalError";
    case DeliverySystem::OpResult::PendingLimitExceeded: return "PendingLimitExceeded";
  }
  return "Unknown";
}

DeliverySystem::DeliverySystem(const DeliverySystemLimits& limits)
    : mNextId(DeliveryId::Zero().Next()),
      mPendingToDeliver(16, true),
      mDeliveryReport(16, true),
      mLastReceivedMessageId(DeliveryId::Zero()),
      mLimits(limits) {}

DeliverySystem::~DeliverySystem() { Destroy(); }

DeliverySystem::OpResult DeliverySystem::ScheduleToSend(IMemoryBufferHolder* bufferToSend, int32_t maxConfirmations) {
  Shared::ScopedRelease<IMemoryBufferHolder> owner(bufferToSend);
  if (!mIsValid.load(std::memory_order_seq_cst)) return OpResult::DeliverySystemStopped;
  if (bufferToSend == nullptr) return OpResult::WrongMessageFormat;
  Shared::Buffer::IMemoryBuffer* buffer = bufferToSend->ShowBufferUnsafe();
  {
    std::lock_guard<std::mutex> lock(mPendingLock);
    // Checked before anything is written, so a refused buffer stays as it came. The new buffer's
    // own size is not counted: with 1 byte of room left it is still accepted.
    if (mPendingToDeliver.Count() >= mLimits.MaxPendingBuffers || mPendingBytes >= mLimits.MaxPendingBytes) {
      return OpResult::PendingLimitExceeded;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mReportLock);
    const int32_t n =
        std::min({mDeliveryReport.Count(), MaxConfirmationsPerHeader, std::max(maxConfirmations, 0)});
    // Each push goes to the front, so the header is built backwards: confirmations 7 and 8 under
    // id 5 are pushed as 8, 7, 2, 5 and read as 5, 2, 7, 8.
    for (int32_t i = n - 1; i >= 0; --i) buffer->PushUInt16(mDeliveryReport.At(i).mId, true);
    buffer->PushUInt16(static_cast<uint16_t>(n), true);
    DeliveryId dropped;
    for (int32_t i = 0; i < n; ++i) mDeliveryReport.TryPop(dropped);
  }
  {
    std::lock_guard<std::mutex> lock(mPendingLock);
    if (!mNoNewPendingToDeliver.load(std::memory_order_seq_cst)) {
      buffer->PushUInt16(mNextId.mId, true);
      const int32_t size = buffer->Size();
      mPendingToDeliver.Put(Delivery{mNextId, bufferToSend->Acquire(), size});
      mPendingBytes += size;
      mNextId = mNextId.Next();
    }
  }
  return OpResult::Ok;
}

DeliverySystem::OpResult DeliverySystem::Received(IMemoryBufferHolder* receivedBuffer) {
  Shared::ScopedRelease<IMemoryBufferHolder> owner(receivedBuffer);
  if (!mIsValid.load(std::memory_order_seq_cst)) return OpResult::DeliverySystemStopped;
  if (receivedBuffer == nullptr) return OpResult::WrongMessageFormat;
  Shared::Buffer::IMemoryBuffer* buffer = receivedBuffer->ShowBufferUnsafe();

  uint16_t b = 0;
  if (!buffer->PopFirst().AsUInt16(b)) return OpResult::WrongMessageFormat;
  const uint16_t e = mLastReceivedMessageId.Next().mId;
  // Ids wrap at 16 bits, so a distance below 32768 is taken at face value and a longer one as the
  // other way round. With 10 expected, 8 is old and 12 is a gap; with 2 expected, 65535 is old,
  // being 65533 away.
  if (b < e) {
    // A duplicate is not confirmed again: its confirmation is still queued, or sits in a pending
    // buffer that is itself resent.
    return e - b < 32768 ? OpResult::DuplicateMessage : OpResult::InternalError;
  }
  if (b > e) {
    return b - e < 32768 ? OpResult::InternalError : OpResult::DuplicateMessage;
  }
  mLastReceivedMessageId = DeliveryId(b);

  uint16_t n = 0;
  if (!buffer->PopFirst().AsUInt16(n)) return OpResult::WrongMessageFormat;
  {
    std::lock_guard<std::mutex> lock(mPendingLock);
    for (uint16_t i = 0; i < n; ++i) {
      uint16_t confirmed = 0;
      if (!buffer->PopFirst().AsUInt16(confirmed)) return OpResult::WrongMessageFormat;
      if (!Delivered(DeliveryId(confirmed))) return OpResult::InternalError;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mReportLock);
    mDeliveryReport.Put(DeliveryId(b));
  }
  return OpResult::Ok;
}

// The caller holds mPendingLock. Confirmations must come in sending order: the head is released,
// an id behind it changes nothing, and one ahead of it is refused. With 10 at the head, 9 gives
// true and 11 false; with nothing pending even an old id gives false.
bool DeliverySystem::Delivered(DeliveryId id) {
  if (mPendingToDeliver.Count() == 0) return false;
  const uint16_t h = mPendingToDeliver.Head().Id.mId;
  if (id.mId == h) {
    Delivery delivery;
    mPendingToDeliver.TryPop(delivery);
    mPendingBytes -= delivery.Size;
    delivery.Buffer->Release();
    return true;
  }
  if (id.mId < h) return h - id.mId <= DeliveryId::mHalfRange;
  return id.mId - h >= 32768;
}

std::vector<IMemoryBufferHolder*> DeliverySystem::ScheduledBuffers() {
  std::lock_guard<std::mutex> lock(mPendingLock);
  std::vector<IMemoryBufferHolder*> buffers;
  buffers.reserve(static_cast<size_t>(mPendingToDeliver.Count()));
  for (const Delivery& delivery : mPendingToDeliver) buffers.push_back(delivery.Buffer->Acquire());
  return buffers;
}

bool DeliverySystem::HasDeliveryReports() {
  std::lock_guard<std::mutex> lock(mReportLock);
  return mDeliveryReport.Count() > 0;
}

int32_t DeliverySystem::PendingCount() {
  std::lock_guard<std::mutex> lock(mPendingLock);
  return mPendingToDeliver.Count();
}

int64_t DeliverySystem::PendingBytes() {
  std::lock_guard<std::mutex> lock(mPendingLock);
  return mPendingBytes;
}

int32_t DeliverySystem::ReportCount() {
  std::lock_guard<std::mutex> lock(mReportLock);
  return mDeliveryReport.Count();
}

// mIsValid goes first, to turn new calls away; mNoNewPendingToDeliver is set under the lock that
// covers the draining, so a ScheduleToSend already past the first check cannot refill the queue.
void DeliverySystem::Destroy() {
  mIsValid.store(false, std::memory_order_seq_cst);
  {
    std::lock_guard<std::mutex> lock(mPendingLock);
    mNoNewPendingToDeliver.store(true, std::memory_order_seq_cst);
    Delivery delivery;
    while (mPendingToDeliver.TryPop(delivery)) delivery.Buffer->Release();
    mPendingBytes = 0;
  }
  {
    std::lock_guard<std::mutex> lock(mReportLock);
    mDeliveryReport.Clear();
  }
  mLastReceivedMessageId = DeliveryId::Zero();
}

}  // namespace Transport::Reconnectable

#pragma once

// The per-session bookkeeping of the reconnectable layer: every element
// buffer a session sends is numbered and kept until the peer confirms it;
// the confirmations of the peer's buffers ride in front of every outgoing
// buffer; incoming buffers are accepted strictly in sequence. It lives as
// long as the session, across all the inner connections that carry it.
//
// Header pushed in front of each outgoing buffer: UInt16 id, UInt16 n, then
// n UInt16 ids of the peer's buffers accepted since the previous header,
// oldest first.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/collections/CycleQueue.h"
#include "net/transport/reliable/DeliveryId.h"

namespace Transport::Reconnectable {

using Shared::Buffer::IMemoryBufferHolder;

// What the peer may leave unconfirmed. Confirmations come at least once a
// second while connected, so honest traffic stays far below the defaults;
// past them the session fails. Ids compare on their circle only within
// half its range, so more pending buffers could not be confirmed anyway.
struct DeliverySystemLimits {
  int32_t MaxPendingBuffers = DeliveryId::mHalfRange;
  int64_t MaxPendingBytes = int64_t(64) << 20;
};

class DeliverySystem {
 public:
  enum class OpResult : int32_t {
    Ok = 0,
    DuplicateMessage = 1,
    DeliverySystemStopped = 2,
    WrongMessageFormat = 3,
    InternalError = 4,
    // The peer left more buffers (or bytes) unconfirmed than the limits
    // allow; nothing was written or kept.
    PendingLimitExceeded = 5,
  };

  // A header carries at most this many confirmations; the rest wait for the
  // next one.
  static constexpr int32_t MaxConfirmationsPerHeader = 65535;

  struct Delivery {
    DeliveryId Id{};
    // One reference of the buffer exactly as it was sent, header included.
    IMemoryBufferHolder* Buffer = nullptr;
    int32_t Size = 0;
  };

  explicit DeliverySystem(const DeliverySystemLimits& limits = DeliverySystemLimits());
  DeliverySystem(const DeliverySystem&) = delete;
  DeliverySystem& operator=(const DeliverySystem&) = delete;
  ~DeliverySystem();

  // The most bytes the header adds in front of a buffer carrying `n`
  // confirmations (each UInt16 element takes up to 3 bytes).
  static constexpr int32_t HeaderSize(int32_t n) { return 3 + 3 + 3 * n; }

  // Takes over the reference it is given; on Ok it keeps one of its own in
  // the pending queue. The header carries at most `maxConfirmations`; the
  // rest wait for the next one.
  OpResult ScheduleToSend(IMemoryBufferHolder* bufferToSend, int32_t maxConfirmations = MaxConfirmationsPerHeader);
  // Takes over the reference it is given and pops the header off the
  // buffer; on Ok the buffer's first element is the one after the
  // confirmations.
  OpResult Received(IMemoryBufferHolder* receivedBuffer);
  // One new reference of each pending buffer, oldest first.
  std::vector<IMemoryBufferHolder*> ScheduledBuffers();
  bool HasDeliveryReports();
  // Final: releases everything held.
  void Destroy();

  int32_t PendingCount();
  int64_t PendingBytes();
  int32_t ReportCount();
  DeliveryId NextId() const { return mNextId; }
  DeliveryId LastReceivedMessageId() const { return mLastReceivedMessageId; }
  const DeliverySystemLimits& Limits() const { return mLimits; }

 private:
  bool Delivered(DeliveryId id);

  std::atomic<bool> mIsValid{true};
  DeliveryId mNextId;
  std::mutex mPendingLock;
  Shared::CycleQueue<Delivery> mPendingToDeliver;
  int64_t mPendingBytes = 0;
  std::atomic<bool> mNoNewPendingToDeliver{false};
  std::mutex mReportLock;
  Shared::CycleQueue<DeliveryId> mDeliveryReport;
  DeliveryId mLastReceivedMessageId;
  DeliverySystemLimits mLimits;
};

std::string_view ToString(DeliverySystem::OpResult result);

}  // namespace Transport::Reconnectable

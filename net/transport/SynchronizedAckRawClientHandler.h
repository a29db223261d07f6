#pragma once

// Puts a client's real handler on its owner's thread: the transport's events
// are recorded or queued as they come (on the transport's threads) and
// delivered, in the transport's order, by Service() from the owner's tick.
// Received buffers wait in a queue of 500 buffers (or the capacity its
// owner gives: a relay peer's takes what a long cut brings at once) and
// 64 MiB of their byte form; an overflow of either stops the intake for
// good, is logged once with what waited, and is told to the owner once, by
// the next Service. What the real
// handler sends while one Service hands it the queued buffers leaves
// together, when the endpoint can gather sends.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/concurrent/ConcurrentQueueValve.h"
#include "core/concurrent/Intention.h"
#include "net/transport/Abstractions.h"

namespace Transport::Handlers {

using Abstractions::IAckRawClientHandler;
using Abstractions::IAckRawServerEndpoint;

class SynchronizedAckRawClientHandler final : public IAckRawClientHandler {
 public:
  static constexpr int32_t QueueCapacity = 500;
  static constexpr int64_t QueueByteCapacity = int64_t(64) << 20;

  // A null handler raises Shared::ArgumentNullException("handler"); a
  // capacity below 1 Shared::ArgumentOutOfRangeException("queueCapacity").
  SynchronizedAckRawClientHandler(IAckRawClientHandler* handler, std::function<void()> onBufferOverflow,
                                  int64_t queueByteCapacity = QueueByteCapacity,
                                  int32_t queueCapacity = QueueCapacity);
  int32_t Capacity() const { return mQueueCapacity; }
  ~SynchronizedAckRawClientHandler() override;
  SynchronizedAckRawClientHandler(const SynchronizedAckRawClientHandler&) = delete;
  SynchronizedAckRawClientHandler& operator=(const SynchronizedAckRawClientHandler&) = delete;

  // At once, on the transport's thread.
  AckBytes GetAckData() override { return mHandler->GetAckData(); }
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) override;
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override;
  void OnDisconnected(const StopReasonPtr& reason) override;
  void OnStopped(const StopReasonPtr& reason) override;

  // The owner's thread only: overflow, connection, buffers, disconnect,
  // stop, in that order. What the real handler throws passes to the caller.
  void Service();

 private:
  static void ReleaseBuffer(IMemoryBufferHolder* buffer);
  static int64_t BytesOf(IMemoryBufferHolder* buffer);
  void Overflow(IMemoryBufferHolder* buffer);

  IAckRawClientHandler* mHandler;
  Shared::SingleReaderWriterConcurrentQueueValve<IMemoryBufferHolder*> mReceivedDataQueue;
  Shared::Concurrent::Intention mBufferOverflowIntention;
  // Read by every Service without a write: an owner that polls an idle
  // handler stays off the cache lines the transport's thread writes.
  std::atomic<bool> mOverflowed{false};
  alignas(64) std::atomic<int32_t> mQueued{0};
  // Added by the transport's thread before a buffer is queued, taken off
  // by Service after it was handed on: never below what really waits.
  std::atomic<int64_t> mQueuedBytes{0};
  int64_t mQueueByteCapacity;
  int32_t mQueueCapacity;
  // What waited when the intake overflowed (written before mOverflowed).
  int32_t mOverflowCount = 0;
  int64_t mOverflowBytes = 0;
  std::function<void()> mOnBufferOverflow;
  std::atomic<bool> mDisconnectServiced{true};
  StopReasonPtr mDisconnectReason;
  IAckRawServerEndpoint* mNotServicedConnectedEndPoint = nullptr;
  // The serviced endpoint's, if it gathers sends (the owner's thread).
  Abstractions::ISendBatching* mBatching = nullptr;
  // Publishes the endpoint and the response (also a null endpoint).
  std::atomic<bool> mConnectServiced{true};
  std::vector<uint8_t> mAckResponse;
  bool mAckResponseValid = false;
  std::atomic<bool> mStopServiced{true};
  StopReasonPtr mStopReason;
};

}  // namespace Transport::Handlers

#pragma once

// Both ends of a TCP connection own one receiver and one sender on the same
// connected socket. The receiver keeps one receive outstanding and hands
// every completed packet to its owner; the sender has one write under way
// at a time, queues what comes meanwhile in order and sends the queued
// frames together in the next write, and its stop sends a Disconnect frame
// behind everything queued before the owner closes the socket. Failures
// reach the owner once through callbacks; neither stops its owner itself.
//
// A sender can be held: what is sent while it is held waits and leaves in
// as few writes as it fits when the last hold ends, or sooner once 16 KiB
// or 200 us have gathered (a Disconnect frame does not wait). A receiver can hold its connection's sender while the packets
// of one read are handled, so that the answers to a burst of requests go
// out together instead of one write, and one wake-up of the peer, each.
//
// Both are shared objects: an outstanding operation keeps them alive. The
// owner's callbacks must stay callable until the socket is closed and idle
// (the owners route them through a CallGate).

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/collections/CycleQueue.h"
#include "core/diag/LogFront.h"
#include "net/sockets/tcp/PacketCompositor.h"
#include "net/transport/Abstractions.h"
#include "net/transport/StopReason.h"
#include "platform/net/AsyncTcp.h"

namespace Transport::Transports::Tcp {

using Platform::Net::AsyncTcpSocket;

using OnFailedCallback = std::function<void(const std::exception& error)>;

class TcpSender;

class TcpReceiver : public std::enable_shared_from_this<TcpReceiver> {
 public:
  static constexpr int32_t BufferSize = 4096;

  // onReceived and onFailed are required (ArgumentNullException naming
  // "onReceived" first, then "onFailed"); onStopped may be empty.
  // A receive takes BufferSize bytes at most; while receives come back
  // full, the buffer doubles up to `maxBufferSize`, so that an idle
  // connection holds little and a busy one takes a burst in few reads.
  TcpReceiver(std::shared_ptr<AsyncTcpSocket> socket, std::function<void(Packet)> onReceived, OnFailedCallback onFailed,
              std::function<void()> onStopped, int32_t maxMessageSize = TcpInfo::ReceiveMaxMessageSize,
              int32_t maxBufferSize = BufferSize);
  ~TcpReceiver();

  // Holds `sender` while the packets of each read are handled (before Start).
  void HoldWhileHandling(std::shared_ptr<TcpSender> sender) { mHeldSender = std::move(sender); }

  // The largest frame length accepted from the next frame on: before Start,
  // or from onReceived (the receiving thread).
  void SetMaxMessageSize(int32_t maxMessageSize) { mPacketCompositor.SetMaxMessageSize(maxMessageSize); }
  // Bytes held for the frame under way, as of the last receive.
  int32_t HeldBytes() const { return mHeldBytes.load(std::memory_order_relaxed); }

  // Begins the first receive.
  void Start();
  // Marks the receiver stopped; the owner shuts down the receiving side
  // right after, which ends the outstanding receive.
  void Stop() { mStopped.store(true, std::memory_order_seq_cst); }
  bool IsStopped() const { return mStopped.load(std::memory_order_seq_cst); }

 private:
  void ReadCallback(const Platform::Net::SocketResult& result);
  void Fail(const std::exception& error);
  void StopHandling();

  std::atomic<bool> mStopped{false};
  std::shared_ptr<AsyncTcpSocket> mSocket;
  PacketCompositor mPacketCompositor;
  OnFailedCallback mOnFailed;
  std::atomic<bool> mFailReported{false};
  std::function<void()> mOnStopped;
  std::function<void(Packet)> mOnReceived;
  std::vector<uint8_t> mBuffer;
  size_t mMaxBufferSize;
  std::shared_ptr<TcpSender> mHeldSender;
  std::atomic<int32_t> mWasStopped{0};
  std::atomic<int32_t> mHeldBytes{0};
};

// What a sender reports when its queue would pass its bound: the peer does
// not read what it is sent. The text names the bound.
class SendQueueOverflowException : public std::runtime_error {
 public:
  explicit SendQueueOverflowException(int64_t bound);
  int64_t Bound() const { return mBound; }

 private:
  int64_t mBound;
};

// How both ends report a connection's failure: nothing for a connection
// going away, a warning for a peer that does not read, an error line for
// other socket errors, the exception itself for the rest.
void LogSocketFailure(Shared::ILevelLogger* log, const std::exception& error);
// The stop reason of a connection's failure: a text naming the bound for a
// queue overflow, the exception otherwise.
StopReasonPtr SocketFailureReason(const std::string& source, const std::exception& error);

class TcpSender : public std::enable_shared_from_this<TcpSender> {
 public:
  // A frame may hold at most this many bytes of buffer plus its header.
  static constexpr int32_t MaxSendFrameBytes = 65536;
  static constexpr int32_t SendOverhead = 18;
  // Bytes of buffers a connection may have queued behind the frame on its
  // way: far above what an honest peer that reads ever leaves queued.
  static constexpr int64_t DefaultMaxQueuedBytes = int64_t(16) << 20;
  // Queued frames join one write up to about this many bytes.
  static constexpr int32_t MaxBatchBytes = 65536;
  // A held sender writes once this many bytes wait, or with the first send
  // after the oldest held frame has waited this long.
  static constexpr int32_t HeldBatchBytes = 16384;
  static constexpr int64_t HeldWaitUs = 200;

  TcpSender(std::shared_ptr<AsyncTcpSocket> socket, OnFailedCallback onFailed,
            int64_t maxQueuedBytes = DefaultMaxQueuedBytes);
  // Releases whatever is still queued.
  ~TcpSender();

  // Takes over the packet's buffer reference in every case. A packet that
  // would take the queue past its bound is refused with BufferOverflow; the
  // sender then fails with SendQueueOverflowException, dropping the queue.
  SendResult Send(Packet packet);
  int64_t MaxQueuedBytes() const { return mMaxQueuedBytes; }
  // Bytes of buffers queued now.
  int64_t QueuedBytes() const;
  // Sends Disconnect behind everything queued; onStopped runs once it has
  // gone (or at once when the sender already stopped). A second Stop does
  // nothing.
  void Stop(std::function<void()> onStopped);
  bool IsStopped() const { return mStopped.load(std::memory_order_seq_cst); }

  // Holds nest; every Hold needs one ReleaseHold, which may write on the
  // calling thread.
  void Hold();
  void ReleaseHold();
  // The longest a held frame waits for more (HeldWaitUs by default).
  void SetHeldWait(int64_t microseconds);

 private:
  SendResult DoSend(Packet packet);
  // Writes the queued frames that fit behind the `length` bytes of
  // mBufferToSend; the new length.
  int32_t AppendQueued(int32_t length);
  void SendCallback(const Platform::Net::SocketResult& result);
  // After a frame went: the next packet to send, if any.
  bool AfterSent(Packet& next);
  void Fail(const std::exception& error);
  void DropQueue();

  std::shared_ptr<AsyncTcpSocket> mSocket;
  mutable std::mutex mQueueLock;
  // Replaced by an empty one when dropped, so that a queue grown by a peer
  // that stopped reading gives its storage back.
  std::unique_ptr<Shared::CycleQueue<Packet>> mQueueToSend;
  int64_t mQueuedBytes = 0;
  const int64_t mMaxQueuedBytes;
  bool mSendingNow = false;
  int32_t mHolds = 0;
  // When the first frame that waits for the hold came (microseconds).
  int64_t mHeldSinceUs = 0;
  int64_t mHeldWaitUs = HeldWaitUs;
  // The frames taken for the write being put together (the writing
  // thread's only).
  std::vector<Packet> mBatch;
  OnFailedCallback mOnFailed;
  std::atomic<bool> mFailReported{false};
  std::atomic<bool> mStopped{false};
  std::function<void()> mOnStopped;
  bool mIntentionToStop = false;
  std::recursive_mutex mStopLock;
  std::vector<uint8_t> mBufferToSend;
  PacketType mCurrentMessageType = PacketType::Invalid;
  bool mCompletionSet = false;
};

}  // namespace Transport::Transports::Tcp

#pragma once

// Both ends of a TCP connection own one receiver and one sender on the same
// connected socket. The receiver keeps one receive outstanding and hands
// every completed packet to its owner; the sender sends one frame at a time,
// queues the rest in order, and its stop sends a Disconnect frame behind
// everything queued before the owner closes the socket. Failures reach the
// owner once through callbacks; neither stops its owner itself.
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
#include <vector>

#include "core/collections/CycleQueue.h"
#include "net/sockets/tcp/PacketCompositor.h"
#include "net/transport/Abstractions.h"
#include "platform/net/AsyncTcp.h"

namespace Transport::Transports::Tcp {

using Platform::Net::AsyncTcpSocket;

using OnFailedCallback = std::function<void(const std::exception& error)>;

// The tcp ends' report of a socket failure: nothing for the errors of a
// connection going away, an error line for other socket errors, the
// exception itself for the rest.
void LogSocketFailure(Shared::ILevelLogger* log, const std::exception& error);

class TcpReceiver : public std::enable_shared_from_this<TcpReceiver> {
 public:
  static constexpr int32_t BufferSize = 4096;

  // onReceived and onFailed are required (ArgumentNullException naming
  // "onReceived" first, then "onFailed"); onStopped may be empty.
  TcpReceiver(std::shared_ptr<AsyncTcpSocket> socket, std::function<void(Packet)> onReceived, OnFailedCallback onFailed,
              std::function<void()> onStopped);
  ~TcpReceiver();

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
  std::atomic<int32_t> mWasStopped{0};
};

class TcpSender : public std::enable_shared_from_this<TcpSender> {
 public:
  // A frame may hold at most this many bytes of buffer plus its header.
  static constexpr int32_t MaxSendFrameBytes = 65536;
  static constexpr int32_t SendOverhead = 18;

  TcpSender(std::shared_ptr<AsyncTcpSocket> socket, OnFailedCallback onFailed);
  // Releases whatever is still queued.
  ~TcpSender();

  // Takes over the packet's buffer reference in every case.
  SendResult Send(Packet packet);
  // Sends Disconnect behind everything queued; onStopped runs once it has
  // gone (or at once when the sender already stopped). A second Stop does
  // nothing.
  void Stop(std::function<void()> onStopped);
  bool IsStopped() const { return mStopped.load(std::memory_order_seq_cst); }

 private:
  SendResult DoSend(Packet packet);
  void SendCallback(const Platform::Net::SocketResult& result);
  // After a frame went: the next packet to send, if any.
  bool AfterSent(Packet& next);
  void Fail(const std::exception& error);
  void DropQueue();

  std::shared_ptr<AsyncTcpSocket> mSocket;
  std::mutex mQueueLock;
  Shared::CycleQueue<Packet> mQueueToSend;
  bool mSendingNow = false;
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

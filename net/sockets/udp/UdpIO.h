#pragma once

// The socket input and output of the UDP transports, on sockets and
// threads their transport hands them: a synchronous sender to one address,
// an asynchronous sender that queues datagrams for its own 5 ms tick, and a
// receiver that drains the socket on every tick of its driver (and, on a
// thread of its own, waits on the socket for the rest of the period).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/Event.h"
#include "core/concurrent/LimitedConcurrentQueue.h"
#include "core/logic/PeriodicLogic.h"
#include "net/sockets/udp/ChunkCodec.h"
#include "net/transport/Abstractions.h"
#include "net/transport/Utils.h"
#include "platform/net/SocketAddress.h"
#include "platform/net/Sockets.h"

namespace Transport::Transports::Udp {

using Abstractions::ITrafficCollectorSink;
using Platform::Net::SocketAddress;
using Platform::Net::UdpSocket;

class UdpSyncSender {
 public:
  UdpSyncSender(std::shared_ptr<UdpSocket> socket, SocketAddress remoteEP, int32_t maxMessageSize,
                std::unique_ptr<MemoryChunkEncoder> memoryChunkEncoder,
                std::function<void(const std::exception&)> onException, ITrafficCollectorSink* trafficCollector);

  // Takes over the batch whatever the result.
  SendResult Send(IMessages* messages);
  MemoryChunkEncoder& Encoder() { return *mChunkEncoder; }
  // Under the sender's lock (the encoder's prefix is written this way).
  template <class F>
  void WithEncoder(F&& action) {
    std::lock_guard<std::mutex> lock(mLock);
    action(*mChunkEncoder);
  }

 private:
  SendResult SendChunk();

  std::shared_ptr<UdpSocket> mSocket;
  SocketAddress mRemoteEP;
  std::function<void(const std::exception&)> mOnException;
  int32_t mMaxMessageSize;
  std::unique_ptr<MemoryChunkEncoder> mChunkEncoder;
  std::mutex mLock;
  ITrafficCollectorSink* mTrafficCollector;
};

class UdpAsyncSender final : public Utils::PeriodicLogic {
 public:
  static constexpr int32_t QueueCapacity = 10000;
  static constexpr int32_t PeriodMs = 5;
  // Sent tasks kept for reuse: enough for a tick of a busy server (a
  // client's window of 64 payloads of 4 KiB is 576 datagrams), so that
  // steady sending allocates none; a burst that filled the queue leaves that
  // store behind and gives the rest of its memory back.
  static constexpr int32_t KeptIdleTasks = 1024;
  // Once nothing was sent for QuietTicksBeforeTrim ticks in a row, the store
  // is cut to RestingIdleTasks: the burst it was kept for is over.
  static constexpr int32_t RestingIdleTasks = 16;
  static constexpr int32_t QuietTicksBeforeTrim = 200;

  class SendTask {
   public:
    explicit SendTask(int32_t capacity) : mEncoder(capacity + 6, 0) {}
    MemoryChunkEncoder& Encoder() { return mEncoder; }
    std::optional<SocketAddress> Address;
    std::string ToString();

   private:
    MemoryChunkEncoder mEncoder;
  };

  UdpAsyncSender(std::shared_ptr<UdpSocket> socket, int32_t maxMessageSize,
                 std::function<void(const std::exception&)> onSocketFailed, ITrafficCollectorSink* trafficCollector);
  ~UdpAsyncSender() override;

  // Take over the message or batch whatever the result.
  SendResult Send(Message message, const std::optional<SocketAddress>& remoteEP);
  SendResult Send(IMessages* messages, const std::optional<SocketAddress>& remoteEP);

  int32_t Queued() const { return mQueued.load(std::memory_order_acquire); }
  // Between Hold and its Unhold (they nest, from any thread) queued
  // datagrams wait for the last Unhold, which sends them all on its own
  // thread, a batch per system call (the sending thread's period still
  // sends them should the Unhold not come).
  void Hold() { mHolds.fetch_add(1, std::memory_order_seq_cst); }
  void Unhold();
  // Before the start: a datagram queued outside a hold is sent at once on
  // the queuing thread instead of waking the sending thread, whose period
  // is then only a fallback (OnCallerPeriodMs).
  void SendOnCaller() { mOnCaller.store(true, std::memory_order_release); }
  bool SendsOnCaller() const { return mOnCaller.load(std::memory_order_acquire); }
  static constexpr int32_t OnCallerPeriodMs = 1000;
  // Tasks kept for reuse now.
  int32_t IdleTasks() const { return mIdleTasks.load(std::memory_order_acquire); }

 protected:
  void OnLogicTick() override;

 private:
  // Every queued datagram, on whichever thread calls (the queue has any
  // number of consumers; datagrams may leave out of order, as any may).
  void SendQueued();
  SendTask* GetTask(const SocketAddress& address);
  void FreeTask(SendTask* task);
  // False (the task back in the pool) when the queue is full.
  bool Enqueue(SendTask* task);

  std::shared_ptr<UdpSocket> mSocket;
  int32_t mMaxMessageSize;
  std::function<void(const std::exception&)> mOnSocketFailed;
  ITrafficCollectorSink* mTrafficCollector;
  Shared::LimitedConcurrentQueue<SendTask*> mQueueToSend;
  Shared::LimitedConcurrentQueue<SendTask*> mTaskPool;
  std::atomic<int32_t> mQueued{0};
  std::atomic<int32_t> mIdleTasks{0};
  std::atomic<int32_t> mHolds{0};
  std::atomic<bool> mOnCaller{false};
  int32_t mQuietTicks = 0;  // the sending thread's
};

class UdpReceiver final : public Shared::IPeriodicLogic {
 public:
  static constexpr int32_t BufferSize = 4096;
  // Datagrams one read takes at most, once the socket is busy.
  static constexpr int32_t BATCH = 32;
  using OnReceived = std::function<void(const SocketAddress& source, IMessages* batch, int32_t clientId)>;
  using OnFail = std::function<void(const Platform::Net::SocketException&)>;

  UdpReceiver(std::shared_ptr<UdpSocket> socket, SocketAddress remoteEp, MemoryChunkDecoder memoryChunkDecoder,
              OnReceived onReceived, OnFail onFail, ITrafficCollectorSink* trafficCollector);

  // On a threaded driver (a thread of its own) every tick lasts the
  // driver's period: once the socket is drained it waits on the socket for
  // the time left and takes each datagram as it comes. A stop ends that
  // wait at the next datagram or at the end of the period, a dispose of the
  // socket at once. On any other driver a tick only drains the socket.
  bool LogicStarted(Shared::ILogicDriverCtl* driver) override;
  void LogicTick() override;
  void LogicStopped() override {}
  void Stop();
  // Without a driver, on the caller's thread: OnTick, then up to `most`
  // datagrams that have arrived, handed over; how many. A read that comes
  // back short has emptied the socket, so no failing read follows it.
  int32_t Drain(int32_t most);

  Shared::ILevelLogger* Log() const { return mLog.load(std::memory_order_acquire); }
  // Raised at the start of every tick.
  Shared::Event<> OnTick;

 private:
  std::shared_ptr<UdpSocket> mSocket;
  SocketAddress mAnyRemoteEP;
  OnReceived mOnReceived;
  OnFail mOnFail;
  ITrafficCollectorSink* mTrafficCollector;
  MemoryChunkDecoder mMemoryChunkDecoder;
  std::vector<uint8_t> mBuffer;
  std::vector<UdpSocket::InDatagram> mSlots;
  void BindSlots();
  // The first `received` slots, decoded and handed over.
  void Hand(int32_t received);
  // A busy socket is read a batch at a time; an idle one holds one buffer.
  void GrowSlots();
  // False when the tick should end: stopped, time up, nothing came, or the
  // wait failed (reported as a failed receive is).
  bool WaitForDatagram(std::chrono::steady_clock::time_point end);

  std::atomic<Shared::ILogicDriverCtl*> mDriverCtl{nullptr};
  std::atomic<Shared::ILevelLogger*> mLog;
  // The period a tick waits out on the socket; 0 keeps ticks to a drain.
  std::atomic<int32_t> mWaitPeriodMs{0};
};

}  // namespace Transport::Transports::Udp

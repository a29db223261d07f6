#pragma once

// Streams log messages to a log-stash endpoint over TCP: one JSON object
// and a line feed per message, no handshake, no replies. Messages wait in
// the consumer's byte buffer (256 segments at most) while it is paused or
// disconnected; each connection is a TcpEndpoint run as a periodic logic
// that sends what is queued every 100 ms. A refused or lost connection is
// tried again after the reconnect delay, on a thread-pool timer, for as
// long as the consumer is referenced.
//
// The server may be given by address or by name: names are looked up when
// connecting, on the thread that connects (the constructing thread first,
// then pool threads), and a failed lookup is logged and retried like a
// failed connect.
//
// Made with new and one reference; after the last Release no connection
// starts, a pending reconnection is cancelled, and the consumer frees itself
// once its connection's thread has ended.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/Event.h"
#include "core/logic/PeriodicLogic.h"
#include "log/Log.h"
#include "log/buffer/BytesBuffer.h"
#include "platform/threading/ThreadPool.h"

namespace Platform::Net {
class TcpStream;
}

namespace LogConsumers {

// The server of a log-stash consumer: an IPv4 address or a host name, and
// a port.
struct LogStashEndPoint {
  std::string Host;
  int32_t Port = 0;
};

// One connection: connects in LogicStarted (on the thread that starts it),
// sends in LogicTick, closes in LogicStopped and then raises Disconnected.
class TcpEndpoint final : public Shared::IPeriodicLogic {
 public:
  TcpEndpoint(BytesBuffer& dataSource, LogStashEndPoint endPoint);
  ~TcpEndpoint() override;
  TcpEndpoint(const TcpEndpoint&) = delete;
  TcpEndpoint& operator=(const TcpEndpoint&) = delete;

  bool Paused() const { return mPaused.load(std::memory_order_seq_cst); }
  void SetPaused(bool paused) { mPaused.store(paused, std::memory_order_seq_cst); }
  // Raised once, last thing in LogicStopped: handlers may free the endpoint
  // once the driver that ran it has ended.
  Shared::Event<>& Disconnected() { return mDisconnected; }
  // Asks the driver to stop; before the start, the start is refused.
  void Stop();

  bool LogicStarted(Shared::ILogicDriverCtl* driver) override;
  void LogicTick() override;
  void LogicStopped() override;

 private:
  BytesBuffer* mDataSource;
  LogStashEndPoint mEndpoint;
  std::unique_ptr<Platform::Net::TcpStream> mSocket;
  std::atomic<Shared::ILogicDriverCtl*> mDriver{nullptr};
  std::atomic<bool> mPaused{false};
  std::atomic<bool> mStopRequested{false};
  Shared::Event<> mDisconnected;
};

class LogStashTcpConsumer final : public Shared::Log::ILogConsumer {
 public:
  static constexpr int32_t DefaultReconnectDelayMs = 5000;
  static constexpr int32_t SendPeriodMs = 100;

  // Connects at once, on the calling thread. `address` is an IPv4 address
  // or a host name; a port outside 1 .. 65535 throws
  // Shared::ArgumentOutOfRangeException. The runner and the pool outlive
  // the consumer.
  LogStashTcpConsumer(const std::string& address, int32_t port, Shared::IPeriodicLogicRunner& logicRunner,
                      int32_t reconnectDelayMs = DefaultReconnectDelayMs,
                      Platform::Threading::ThreadPool& pool = Platform::Threading::ThreadPool::Default());
  LogStashTcpConsumer(const LogStashTcpConsumer&) = delete;
  LogStashTcpConsumer& operator=(const LogStashTcpConsumer&) = delete;

  bool Paused() const;
  void SetPaused(bool paused);

  void Message(const Shared::Log::MessageData& logMessage) override;
  void AddRef() override;
  void Release() override;

  // Consumers not yet freed, process-wide (a released one counts until its
  // connection's thread has ended).
  static int32_t LiveCount() { return sLiveCount.load(std::memory_order_acquire); }

 private:
  struct Connection;
  struct RegisteredWaitHandleWrapper {
    Platform::Threading::RegisteredWait Handle;
    std::unique_ptr<Platform::Threading::AutoResetEvent> Event;
  };

  ~LogStashTcpConsumer() override;

  void Reconnect(RegisteredWaitHandleWrapper* param, bool isTimeout);
  void OnDisconnected(Connection* connection);
  void Retire(Connection* connection);
  // One of the things that keep the consumer alive ended; the last frees it.
  void LeaveActivity();

  LogStashEndPoint mEndpoint;
  Shared::IPeriodicLogicRunner* mRunner;
  std::atomic<int32_t> mRefCount{1};
  Connection* mLoggerEp = nullptr;
  bool mPaused = false;
  BytesBuffer mAccumulator;

  int32_t mReconnectDelayMs;
  Platform::Threading::ThreadPool* mPool;
  // Guards mLoggerEp, mPaused, mPending and mClosed.
  mutable std::mutex mLock;
  RegisteredWaitHandleWrapper* mPending = nullptr;
  bool mClosed = false;
  // The reference count (while above 0), each live connection and each
  // pending reconnection count one.
  std::atomic<int32_t> mActivity{1};

  static std::atomic<int32_t> sLiveCount;
};

}  // namespace LogConsumers

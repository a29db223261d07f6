#pragma once

// Asynchronous TCP: stream sockets and listeners whose connect, accept,
// receive and send complete on the threads of an I/O service. A thin layer
// over the event loop library (which stays out of this header); the
// transports are written against this.
//
// Calls on one socket may come from any thread: the socket serializes them.
// At most one receive and one send may be outstanding on a socket. Every
// completion runs on an I/O thread, never inside the call that began the
// operation (TrySendNow is the one synchronous path). Closing a socket
// completes what is outstanding with OperationAborted; an owner must close
// its sockets (the completions hold them alive until then).

#include <cstdint>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/SocketAddress.h"

namespace Platform::Net {

// What an operation ended with: the error (Success, or the code of the
// failure) and the bytes moved. A receive of 0 bytes with Success is the
// end of the stream.
struct SocketResult {
  SocketError Error = SocketError::Success;
  int32_t Bytes = 0;
  // The system's errno behind Error (0 when none).
  int32_t SystemError = 0;

  bool Ok() const { return Error == SocketError::Success; }
  // The system's text of the failure.
  std::string Message() const;
};

// One wake-up of an I/O loop: the completions that were ready together
// (at most WakeScope::COMPLETIONS of them). Work a completion defers runs
// when the wake-up's last completion has been handled, so that what a
// burst of arrivals makes (a frame forwarded to many connections) can
// leave in one write per connection instead of one per arrival. Scopes
// nest; the outermost one runs the deferred work, in order, also work
// deferred while it runs.
class WakeScope {
 public:
  static constexpr int32_t COMPLETIONS = 64;
  WakeScope();
  ~WakeScope();
  WakeScope(const WakeScope&) = delete;
  WakeScope& operator=(const WakeScope&) = delete;
  // Keeps `work` for the end of the calling thread's open scope; false,
  // and nothing kept, on a thread without one (the caller does it now).
  // The work must not throw.
  static bool Defer(std::function<void()> work);
};

// The threads that run the completions, each a wake-up at a time.
class IoService {
 public:
  explicit IoService(int32_t threads);
  // Stops the threads and joins them; nothing may be outstanding.
  ~IoService();
  IoService(const IoService&) = delete;
  IoService& operator=(const IoService&) = delete;

  // The process-wide service (one thread, never destroyed).
  static IoService& Shared();

  struct Impl;
  Impl& Native() { return *mImpl; }

 private:
  std::unique_ptr<Impl> mImpl;
};

class AsyncTcpSocket : public std::enable_shared_from_this<AsyncTcpSocket> {
 public:
  using Completion = std::function<void(const SocketResult&)>;

  // An open stream socket of the family; throws SocketException.
  static std::shared_ptr<AsyncTcpSocket> Create(IoService& service, AddressFamily family);
  ~AsyncTcpSocket();
  AsyncTcpSocket(const AsyncTcpSocket&) = delete;
  AsyncTcpSocket& operator=(const AsyncTcpSocket&) = delete;

  // The completions of receives and sends, set once before the first one.
  // They are dropped when the socket is closed and nothing is outstanding
  // any more, so they may hold what they need alive.
  void SetReceiveCompletion(Completion onReceived);
  void SetSendCompletion(Completion onSent);

  void AsyncConnect(const SocketAddress& remote, Completion onConnected);
  // Up to `size` bytes into `buffer`, which must stay valid until the
  // completion.
  void AsyncReceive(uint8_t* buffer, int32_t size);
  // Writes what the system takes now without waiting: true when all `size`
  // bytes went (no completion follows), false with `sent` bytes written
  // (continue with AsyncSendAll for the rest) or with `failure` set.
  bool TrySendNow(const uint8_t* data, int32_t size, int32_t& sent, SocketResult& failure);
  // All `size` bytes (several writes when the system takes fewer): the send
  // completion reports `size`, or the error that stopped the writes.
  void AsyncSendAll(const uint8_t* data, int32_t size);

  // Options; failures are ignored (a closed socket has none).
  void SetNoDelay(bool on);
  void SetReceiveTimeout(int32_t milliseconds);
  void SetSendTimeout(int32_t milliseconds);
  void SetBufferSizes(int32_t receiveBytes, int32_t sendBytes);

  enum class ShutdownHow : int32_t { Receive = 0, Send = 1, Both = 2 };
  // Errors (not connected, closed) are ignored.
  void Shutdown(ShutdownHow how);
  void Close();
  bool IsOpen() const;

  std::optional<SocketAddress> RemoteAddress() const;
  std::optional<SocketAddress> LocalAddress() const;

  struct Impl;
  struct Token {};
  AsyncTcpSocket(Token, std::unique_ptr<Impl> impl);

 private:
  friend class AsyncTcpListener;
  // Drops the completions once closed and idle.
  void ReleaseIfIdle();

  std::unique_ptr<Impl> mImpl;
};

class AsyncTcpListener {
 public:
  using AcceptCompletion = std::function<void(const SocketResult&, std::shared_ptr<AsyncTcpSocket>)>;

  // Throws SocketException.
  static std::unique_ptr<AsyncTcpListener> Create(IoService& service, AddressFamily family);
  ~AsyncTcpListener();
  AsyncTcpListener(const AsyncTcpListener&) = delete;
  AsyncTcpListener& operator=(const AsyncTcpListener&) = delete;

  // Throw SocketException with the failure's code.
  void Bind(const SocketAddress& local);
  void Listen(int32_t backlog);
  // One accept at a time.
  void AsyncAccept(AcceptCompletion onAccepted);
  void Close();
  std::optional<SocketAddress> LocalAddress() const;

  struct Impl;

 private:
  explicit AsyncTcpListener(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> mImpl;
};

}  // namespace Platform::Net

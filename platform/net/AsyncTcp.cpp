/*
 * Runs TCP connects, reads, writes and accepts on asio and reports each outcome as a SocketResult
 * to a completion on an IoService thread. Every started socket operation holds a shared reference
 * to its socket and counts in Active until its completion returns; once the socket is closed and
 * that count is zero, ReleaseIfIdle drops the stored completions. A lock per socket guards its
 * state, and completions run outside it so that they can call the socket again. Work deferred
 * during a batch of completions runs when the enclosing WakeScope ends.
 */
#include "platform/net/AsyncTcp.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <asio.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/net/Sockets.h"

namespace Platform::Net {

namespace {

SocketResult ResultOf(const asio::error_code& ec, size_t bytes) {
  SocketResult result;
  result.Bytes = static_cast<int32_t>(std::min<size_t>(bytes, INT32_MAX));
  if (!ec) return result;
  // The end of the stream is reported as success with zero bytes, so a receiver must test Bytes as
  // well as the error.
  if (ec == asio::error::eof) {
    result.Bytes = 0;
    return result;
  }
  if (ec.category() == asio::system_category()) {
    result.SystemError = ec.value();
    result.Error = SocketErrorFromErrno(ec.value());
  } else if (ec == asio::error::operation_aborted) {
    result.SystemError = ECANCELED;
    result.Error = SocketError::OperationAborted;
  } else {
    result.Error = SocketError::SocketError;
  }
  return result;
}

SocketResult Failure(SocketError error, int systemError) {
  SocketResult result;
  result.Error = error;
  result.SystemError = systemError;
  return result;
}

asio::ip::tcp::endpoint EndpointOf(const SocketAddress& address) {
  sockaddr_storage native{};
  const size_t size = address.ToNative(native);
  asio::ip::tcp::endpoint endpoint;
  std::memcpy(endpoint.data(), &native, size);
  endpoint.resize(size);
  return endpoint;
}

std::optional<SocketAddress> AddressOf(const asio::ip::tcp::endpoint& endpoint) {
  return SocketAddress::FromNative(endpoint.data(), endpoint.size());
}

asio::ip::tcp ProtocolOf(AddressFamily family) {
  // Any family other than InterNetwork opens an IPv6 socket.
  return family == AddressFamily::InterNetwork ? asio::ip::tcp::v4() : asio::ip::tcp::v6();
}

[[noreturn]] void Throw(const std::string& what, const asio::error_code& ec) {
  const SocketResult result = ResultOf(ec, 0);
  throw SocketException(what + ": " + ec.message(), result.SystemError, result.Error);
}

void SetTimeoutOption(int fd, int option, int32_t milliseconds) {
  timeval tv{};
  // 1500 ms becomes 1 s and 500000 µs. Zero or less leaves the timeval at zero, which means no
  // timeout.
  if (milliseconds > 0) {
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
  }
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof(tv));
}

}  // namespace

std::string SocketResult::Message() const {
  if (SystemError != 0) return std::strerror(SystemError);
  return Error == SocketError::Success ? "Success" : SocketErrorName(Error);
}

// ------------------------------------------------------------------ WakeScope

namespace {
struct WakeState {
  int32_t Depth = 0;
  std::vector<std::function<void()>> Deferred;
  std::vector<std::function<void()>> Running;
};
// One state per thread, so scopes and deferred work need no lock and do not cross threads.
thread_local WakeState tWake;
}  // namespace

WakeScope::WakeScope() { ++tWake.Depth; }

WakeScope::~WakeScope() {
  WakeState& wake = tWake;
  // Only the outermost scope runs the deferred work. A scope opened inside that work ends here
  // too, so the list being run is never swapped underneath itself.
  if (wake.Depth > 1) {
    --wake.Depth;
    return;
  }
  // Still open while the work runs: what it defers joins the next round.
  while (!wake.Deferred.empty()) {
    // Work that defers more work appends to Deferred while Running is walked, so the walk's
    // iterators stay valid. Swapping also lets both vectors keep their capacity for later rounds.
    wake.Running.swap(wake.Deferred);
    for (std::function<void()>& work : wake.Running) {
      try {
        work();
      } catch (...) {
      }
    }
    wake.Running.clear();
  }
  --wake.Depth;
}

bool WakeScope::Defer(std::function<void()> work) {
  WakeState& wake = tWake;
  // False means that no scope is open on this thread and the work was neither run nor stored.
  if (wake.Depth == 0) return false;
  wake.Deferred.push_back(std::move(work));
  return true;
}

// ------------------------------------------------------------------ IoService

struct IoService::Impl {
  asio::io_context Context;
  asio::executor_work_guard<asio::io_context::executor_type> Work{Context.get_executor()};
  std::vector<std::thread> Threads;
};

IoService::IoService(int32_t threads) : mImpl(std::make_unique<Impl>()) {
  const int32_t count = std::max<int32_t>(1, threads);
  for (int32_t i = 0; i < count; ++i) {
    mImpl->Threads.emplace_back([impl = mImpl.get()] {
      for (;;) {
        // One scope covers a whole batch, so work deferred by several completions runs together
        // after the last of them, also when the context has stopped and the loop ends.
        WakeScope wake;
        // Blocks for the first completion; the others ready with it follow
        // without a wait.
        if (impl->Context.run_one() == 0) break;
        for (int32_t more = 1; more < WakeScope::COMPLETIONS && impl->Context.poll_one() != 0; ++more) {
        }
      }
    });
  }
}

IoService::~IoService() {
  // Stopping makes run_one return 0, which ends the threads; completions still queued do not run.
  // The destructor must not run on one of these threads, as a thread cannot join itself.
  mImpl->Work.reset();
  mImpl->Context.stop();
  for (std::thread& thread : mImpl->Threads) thread.join();
}

IoService& IoService::Shared() {
  // One thread: a completion never waits for another thread to pick it up,
  // which halves a loopback round trip against several threads sharing the
  // event loop, and a client's few connections need no more.
  static IoService* const instance = [] {
    // The error categories completions compare against are function statics:
    // made before the exit hook is registered, they are torn down after it.
    (void)asio::system_category();
    (void)asio::error::get_misc_category();
    (void)asio::error::get_netdb_category();
    (void)asio::error::get_addrinfo_category();
    auto* service = new IoService(1);
    // The service is never destroyed, but its thread must not run a
    // completion while the process tears its statics down.
    std::atexit([] {
      Impl& impl = *Shared().mImpl;
      impl.Work.reset();
      impl.Context.stop();
      for (std::thread& thread : impl.Threads) {
        // A completion that calls exit brings this hook onto the service's own thread, which
        // cannot join itself.
        if (thread.get_id() == std::this_thread::get_id()) {
          thread.detach();
        } else if (thread.joinable()) {
          thread.join();
        }
      }
    });
    return service;
  }();
  return *instance;
}

// ------------------------------------------------------------------ AsyncTcpSocket

struct AsyncTcpSocket::Impl {
  explicit Impl(asio::ip::tcp::socket socket) : Socket(std::move(socket)) {}

  asio::ip::tcp::socket Socket;
  mutable std::mutex Lock;
  Completion OnReceive;
  Completion OnSend;
  Completion OnConnect;
  // Operations outstanding plus completions running.
  int32_t Active = 0;
  // Set by Close at once, even when the descriptor has to stay open for a while, so this flag and
  // not the descriptor decides whether new work may start.
  bool Closed = false;
  // Writes of TrySendNow under way outside the lock; a Close meanwhile
  // leaves the descriptor to the last of them, so none meets a reused one.
  int32_t Sending = 0;
  bool CloseDeferred = false;
  // Progress of the one AsyncSendAll under way. A second call before the first has completed would
  // overwrite it.
  const uint8_t* SendData = nullptr;
  int32_t SendSize = 0;
  int32_t SendDone = 0;
};

AsyncTcpSocket::AsyncTcpSocket(Token, std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

AsyncTcpSocket::~AsyncTcpSocket() {
  // No lock is needed: outstanding operations hold shared references, so none is left when the
  // destructor runs.
  asio::error_code ignored;
  mImpl->Socket.close(ignored);
}

std::shared_ptr<AsyncTcpSocket> AsyncTcpSocket::Create(IoService& service, AddressFamily family) {
  asio::ip::tcp::socket socket(service.Native().Context);
  asio::error_code ec;
  socket.open(ProtocolOf(family), ec);
  if (ec) Throw("socket", ec);
  return std::make_shared<AsyncTcpSocket>(Token{}, std::make_unique<Impl>(std::move(socket)));
}

void AsyncTcpSocket::SetReceiveCompletion(Completion onReceived) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  mImpl->OnReceive = std::move(onReceived);
}

void AsyncTcpSocket::SetSendCompletion(Completion onSent) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  mImpl->OnSend = std::move(onSent);
}

void AsyncTcpSocket::ReleaseIfIdle() {
  // Declared outside the locked block so that the callbacks are destroyed after the lock is
  // released. What they captured may call into this socket as it goes away, and the mutex is not
  // recursive.
  Completion receive, send, connect;
  {
    std::lock_guard<std::mutex> lock(mImpl->Lock);
    // Waiting for zero keeps a running completion from being destroyed by a Close it makes itself.
    if (!mImpl->Closed || mImpl->Active != 0) return;
    receive = std::move(mImpl->OnReceive);
    send = std::move(mImpl->OnSend);
    connect = std::move(mImpl->OnConnect);
    mImpl->OnReceive = nullptr;
    mImpl->OnSend = nullptr;
    mImpl->OnConnect = nullptr;
  }
}

void AsyncTcpSocket::AsyncConnect(const SocketAddress& remote, Completion onConnected) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  mImpl->OnConnect = std::move(onConnected);
  ++mImpl->Active;
  // Active falls only after the callback returns. If a callback starts another operation, the
  // count goes from 1 to 2 and back to 1, so there is no idle moment in between.
  auto finish = [self = shared_from_this()](const SocketResult& result) {
    Completion& callback = self->mImpl->OnConnect;
    if (callback) callback(result);
    {
      std::lock_guard<std::mutex> inner(self->mImpl->Lock);
      --self->mImpl->Active;
    }
    self->ReleaseIfIdle();
  };
  if (mImpl->Closed) {
    // Posted, not called directly, because finish takes the lock held here. It also means that a
    // completion does not run inside the call that started the operation.
    asio::post(mImpl->Socket.get_executor(),
               [finish] { finish(Failure(SocketError::OperationAborted, ECANCELED)); });
    return;
  }
  mImpl->Socket.async_connect(EndpointOf(remote),
                              [finish](const asio::error_code& ec) { finish(ResultOf(ec, 0)); });
}

// The buffer is not copied and must stay valid until the receive completion has run.
void AsyncTcpSocket::AsyncReceive(uint8_t* buffer, int32_t size) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  ++mImpl->Active;
  auto finish = [self = shared_from_this()](const SocketResult& result) {
    // Set before the first receive and dropped only when idle: no lock.
    self->mImpl->OnReceive(result);
    {
      std::lock_guard<std::mutex> inner(self->mImpl->Lock);
      --self->mImpl->Active;
    }
    self->ReleaseIfIdle();
  };
  if (mImpl->Closed) {
    asio::post(mImpl->Socket.get_executor(),
               [finish] { finish(Failure(SocketError::OperationAborted, ECANCELED)); });
    return;
  }
  mImpl->Socket.async_read_some(asio::buffer(buffer, static_cast<size_t>(size)),
                                [finish](const asio::error_code& ec, size_t n) { finish(ResultOf(ec, n)); });
}

// Sends what the kernel accepts now, without blocking. False with a successful failure value means
// the kernel is full and the caller still has data from sent onwards: if 600 of 1000 bytes fit,
// sent is 600. False with an error means the connection cannot go on.
bool AsyncTcpSocket::TrySendNow(const uint8_t* data, int32_t size, int32_t& sent, SocketResult& failure) {
  sent = 0;
  failure = SocketResult{};
  int fd = -1;
  {
    std::lock_guard<std::mutex> lock(mImpl->Lock);
    if (mImpl->Closed || !mImpl->Socket.is_open()) {
      failure = Failure(SocketError::NotSocket, EBADF);
      return false;
    }
    fd = mImpl->Socket.native_handle();
    ++mImpl->Sending;
  }
  // The write runs without the lock: on loopback it can carry the whole
  // round trip, and the completion of the answer must not wait for it.
  bool all = true;
  while (sent < size) {
    // MSG_DONTWAIT keeps this from blocking whatever mode the descriptor is in, and MSG_NOSIGNAL
    // turns a write to a closed connection into EPIPE instead of a SIGPIPE that could end the
    // process.
    const ssize_t n = ::send(fd, data + sent, static_cast<size_t>(size - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<int32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    all = false;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    failure = Failure(SocketErrorFromErrno(n < 0 ? errno : EPIPE), n < 0 ? errno : EPIPE);
    break;
  }
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  // A Close that arrived during the write left the descriptor open; the last writer out closes it.
  if (--mImpl->Sending == 0 && mImpl->CloseDeferred) {
    mImpl->CloseDeferred = false;
    asio::error_code ignored;
    mImpl->Socket.close(ignored);
  }
  return all;
}

void AsyncTcpSocket::AsyncSendAll(const uint8_t* data, int32_t size) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  ++mImpl->Active;
  // Just the pointer is kept, so the data must stay valid until the send completion runs.
  mImpl->SendData = data;
  mImpl->SendSize = size;
  mImpl->SendDone = 0;
  struct Step {
    std::shared_ptr<AsyncTcpSocket> Self;
    void Finish(const SocketResult& result) const {
      Self->mImpl->OnSend(result);
      {
        std::lock_guard<std::mutex> inner(Self->mImpl->Lock);
        --Self->mImpl->Active;
      }
      Self->ReleaseIfIdle();
    }
    void operator()(const asio::error_code& ec, size_t n) const {
      Impl& impl = *Self->mImpl;
      if (!ec) {
        std::unique_lock<std::mutex> inner(impl.Lock);
        impl.SendDone += static_cast<int32_t>(n);
        // A write may take part of the data, so the next one starts where it stopped: with 400 of
        // 1000 bytes written, 600 remain. The completion runs once, for the whole.
        if (impl.SendDone < impl.SendSize) {
          if (!impl.Closed) {
            impl.Socket.async_write_some(
                asio::buffer(impl.SendData + impl.SendDone, static_cast<size_t>(impl.SendSize - impl.SendDone)),
                *this);
            return;
          }
          // Finish calls user code and then takes the same lock, so it must be released first.
          inner.unlock();
          Finish(Failure(SocketError::OperationAborted, ECANCELED));
          return;
        }
        SocketResult done;
        done.Bytes = impl.SendSize;
        inner.unlock();
        Finish(done);
        return;
      }
      Finish(ResultOf(ec, n));
    }
  };
  Step step{shared_from_this()};
  if (mImpl->Closed) {
    asio::post(mImpl->Socket.get_executor(),
               [step] { step.Finish(Failure(SocketError::OperationAborted, ECANCELED)); });
    return;
  }
  mImpl->Socket.async_write_some(asio::buffer(data, static_cast<size_t>(size)), step);
}

void AsyncTcpSocket::SetNoDelay(bool on) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  asio::error_code ignored;
  mImpl->Socket.set_option(asio::ip::tcp::no_delay(on), ignored);
}

void AsyncTcpSocket::SetReceiveTimeout(int32_t milliseconds) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  if (mImpl->Socket.is_open()) SetTimeoutOption(mImpl->Socket.native_handle(), SO_RCVTIMEO, milliseconds);
}

void AsyncTcpSocket::SetSendTimeout(int32_t milliseconds) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  if (mImpl->Socket.is_open()) SetTimeoutOption(mImpl->Socket.native_handle(), SO_SNDTIMEO, milliseconds);
}

void AsyncTcpSocket::SetBufferSizes(int32_t receiveBytes, int32_t sendBytes) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  asio::error_code ignored;
  mImpl->Socket.set_option(asio::socket_base::receive_buffer_size(receiveBytes), ignored);
  mImpl->Socket.set_option(asio::socket_base::send_buffer_size(sendBytes), ignored);
}

void AsyncTcpSocket::Shutdown(ShutdownHow how) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  asio::error_code ignored;
  const auto type = how == ShutdownHow::Receive ? asio::socket_base::shutdown_receive
                    : how == ShutdownHow::Send  ? asio::socket_base::shutdown_send
                                                : asio::socket_base::shutdown_both;
  mImpl->Socket.shutdown(type, ignored);
}

void AsyncTcpSocket::Close() {
  {
    std::lock_guard<std::mutex> lock(mImpl->Lock);
    mImpl->Closed = true;
    asio::error_code ignored;
    if (mImpl->Sending > 0) {
      // Ends what is outstanding now; the last write closes the descriptor.
      mImpl->Socket.cancel(ignored);
      // Closing now would let the system give the same descriptor number to another socket while a
      // write is still using it.
      mImpl->CloseDeferred = true;
    } else {
      // Closing also cancels outstanding operations, whose completions then run with an aborted
      // result.
      mImpl->Socket.close(ignored);
    }
  }
  // Called after the lock is released, since it takes the same one. With operations still
  // outstanding it does nothing, and the last of them releases the completions.
  ReleaseIfIdle();
}

bool AsyncTcpSocket::IsOpen() const {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  // Closed is tested as well because a deferred close leaves the descriptor open for a time.
  return !mImpl->Closed && mImpl->Socket.is_open();
}

std::optional<SocketAddress> AsyncTcpSocket::RemoteAddress() const {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  asio::error_code ec;
  const asio::ip::tcp::endpoint endpoint = mImpl->Socket.remote_endpoint(ec);
  // Expected on a socket that is not connected, so it gives an empty result and no exception.
  if (ec) return std::nullopt;
  return AddressOf(endpoint);
}

std::optional<SocketAddress> AsyncTcpSocket::LocalAddress() const {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  asio::error_code ec;
  const asio::ip::tcp::endpoint endpoint = mImpl->Socket.local_endpoint(ec);
  if (ec) return std::nullopt;
  return AddressOf(endpoint);
}

// ------------------------------------------------------------------ AsyncTcpListener

struct AsyncTcpListener::Impl : std::enable_shared_from_this<AsyncTcpListener::Impl> {
  // Keeps a reference to the service's context, so the service must outlive the listener.
  explicit Impl(asio::io_context& context) : Context(context), Acceptor(context) {}

  asio::io_context& Context;
  asio::ip::tcp::acceptor Acceptor;
  mutable std::mutex Lock;
  bool Closed = false;
};

AsyncTcpListener::AsyncTcpListener(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

AsyncTcpListener::~AsyncTcpListener() { Close(); }

std::unique_ptr<AsyncTcpListener> AsyncTcpListener::Create(IoService& service, AddressFamily family) {
  auto impl = std::make_unique<Impl>(service.Native().Context);
  asio::error_code ec;
  impl->Acceptor.open(ProtocolOf(family), ec);
  if (ec) Throw("socket", ec);
  // Lets a restarted server bind a port that still has old connections in TIME_WAIT, so it has to
  // be set before Bind. A failure here is ignored.
  impl->Acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  return std::unique_ptr<AsyncTcpListener>(new AsyncTcpListener(std::move(impl)));
}

void AsyncTcpListener::Bind(const SocketAddress& local) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  asio::error_code ec;
  mImpl->Acceptor.bind(EndpointOf(local), ec);
  if (ec) Throw("bind " + local.ToString(), ec);
}

void AsyncTcpListener::Listen(int32_t backlog) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  asio::error_code ec;
  mImpl->Acceptor.listen(backlog, ec);
  if (ec) Throw("listen", ec);
}

void AsyncTcpListener::AsyncAccept(AcceptCompletion onAccepted) {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  // Holds the callback and nothing of the listener, so an accept cancelled by the destructor can
  // still report its result after the listener is gone. Each call accepts one connection; the next
  // needs another call.
  auto finish = [callback = std::move(onAccepted)](const SocketResult& result, asio::ip::tcp::socket* socket) {
    std::shared_ptr<AsyncTcpSocket> accepted;
    // On failure the callback receives a null socket next to the error.
    if (socket != nullptr && result.Ok()) {
      accepted = std::make_shared<AsyncTcpSocket>(AsyncTcpSocket::Token{},
                                                  std::make_unique<AsyncTcpSocket::Impl>(std::move(*socket)));
    }
    callback(result, std::move(accepted));
  };
  if (mImpl->Closed) {
    asio::post(mImpl->Context, [finish] { finish(Failure(SocketError::OperationAborted, ECANCELED), nullptr); });
    return;
  }
  mImpl->Acceptor.async_accept(
      [finish](const asio::error_code& ec, asio::ip::tcp::socket socket) { finish(ResultOf(ec, 0), &socket); });
}

void AsyncTcpListener::Close() {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  // Later accepts see this flag and are answered with an aborted result, while closing the
  // acceptor cancels those already waiting.
  mImpl->Closed = true;
  asio::error_code ignored;
  mImpl->Acceptor.close(ignored);
}

std::optional<SocketAddress> AsyncTcpListener::LocalAddress() const {
  std::lock_guard<std::mutex> lock(mImpl->Lock);
  asio::error_code ec;
  const asio::ip::tcp::endpoint endpoint = mImpl->Acceptor.local_endpoint(ec);
  if (ec) return std::nullopt;
  return AddressOf(endpoint);
}

}  // namespace Platform::Net

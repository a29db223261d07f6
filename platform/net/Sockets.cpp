#include "platform/net/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace Platform::Net {

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
  throw SocketException(what + ": " + std::strerror(error), error);
}

std::string PeerText(std::string_view host, int32_t port) { return std::string(host) + ":" + std::to_string(port); }

void CheckPort(int32_t port, bool zeroAllowed) {
  if (port < (zeroAllowed ? 0 : 1) || port > 65535)
    throw SocketException("port out of range: " + std::to_string(port), 0);
}

sockaddr_in Address(std::string_view dotted, int32_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  const std::string text(dotted);
  if (inet_pton(AF_INET, text.c_str(), &sa.sin_addr) != 1) throw SocketException("not an IPv4 address: " + text, 0);
  return sa;
}

std::string DottedOf(const in_addr& addr) {
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &addr, buf, sizeof(buf));
  return buf;
}

// Waits for `events` on fd: true when ready, false on time-out.
bool WaitFor(int fd, short events, int32_t timeoutMs) {
  pollfd p{fd, events, 0};
  while (true) {
    const int r = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) Fail("poll", errno);
  }
}

void SetTimeout(int fd, int option, int32_t timeoutMs) {
  timeval tv{};
  if (timeoutMs > 0) {
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
  }
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof(tv));
}

void CloseFd(int& fd) {
  if (fd < 0) return;
  ::close(fd);
  fd = -1;
}

}  // namespace

bool IsIPv4Address(std::string_view text) {
  in_addr addr{};
  const std::string s(text);
  return inet_pton(AF_INET, s.c_str(), &addr) == 1;
}

std::vector<std::string> HostIPv4Addresses(std::string_view host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  const std::string name(host);
  const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &result);
  if (rc != 0) throw SocketException("cannot resolve '" + name + "': " + ::gai_strerror(rc), 0);
  std::vector<std::string> out;
  for (addrinfo* a = result; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
    std::string dotted = DottedOf(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr);
    bool seen = false;
    for (const std::string& s : out) seen = seen || s == dotted;
    if (!seen) out.push_back(std::move(dotted));
  }
  ::freeaddrinfo(result);
  return out;
}

std::string ResolveIPv4(std::string_view host) {
  if (IsIPv4Address(host)) return std::string(host);
  std::vector<std::string> all = HostIPv4Addresses(host);
  if (all.empty()) throw SocketException("no IPv4 address for '" + std::string(host) + "'", 0);
  return all.front();
}

std::string MachineName() {
  char buf[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buf, sizeof(buf) - 1) != 0 || buf[0] == 0) return "localhost";
  return buf;
}

// ------------------------------------------------------------------ TcpStream

TcpStream::TcpStream(int fd, std::string remoteAddress, int32_t remotePort)
    : mFd(fd), mRemoteAddress(std::move(remoteAddress)), mRemotePort(remotePort) {}

TcpStream::~TcpStream() { Close(); }

std::unique_ptr<TcpStream> TcpStream::Connect(std::string_view host, int32_t port, int32_t connectTimeoutMs,
                                              int32_t sendTimeoutMs) {
  CheckPort(port, false);
  const std::string dotted = ResolveIPv4(host);
  const sockaddr_in sa = Address(dotted, port);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) Fail("socket", errno);
  try {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
      if (errno != EINPROGRESS) Fail("connect to " + PeerText(host, port), errno);
      if (!WaitFor(fd, POLLOUT, connectTimeoutMs))
        throw SocketException("connect to " + PeerText(host, port) + " timed out", ETIMEDOUT);
      int error = 0;
      socklen_t len = sizeof(error);
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
      if (error != 0) Fail("connect to " + PeerText(host, port), error);
    }
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    SetTimeout(fd, SO_SNDTIMEO, sendTimeoutMs);
  } catch (...) {
    ::close(fd);
    throw;
  }
  return std::unique_ptr<TcpStream>(new TcpStream(fd, dotted, port));
}

void TcpStream::Send(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (mFd < 0) throw SocketException("send on a closed stream", EBADF);
    const ssize_t n = ::send(mFd, bytes, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("send to " + PeerText(mRemoteAddress, mRemotePort), errno == EAGAIN ? ETIMEDOUT : errno);
    }
    bytes += n;
    size -= size_t(n);
  }
}

std::optional<size_t> TcpStream::Receive(void* data, size_t size, int32_t timeoutMs) {
  if (mFd < 0) throw SocketException("receive on a closed stream", EBADF);
  if (!WaitFor(mFd, POLLIN, timeoutMs)) return std::nullopt;
  while (true) {
    const ssize_t n = ::recv(mFd, data, size, 0);
    if (n >= 0) return size_t(n);
    if (errno != EINTR) Fail("receive from " + PeerText(mRemoteAddress, mRemotePort), errno);
  }
}

void TcpStream::SetSendTimeout(int32_t timeoutMs) {
  if (mFd >= 0) SetTimeout(mFd, SO_SNDTIMEO, timeoutMs);
}

void TcpStream::Close() { CloseFd(mFd); }

void TcpStream::Abort() {
  if (mFd >= 0) {
    linger hard{1, 0};
    ::setsockopt(mFd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
  }
  CloseFd(mFd);
}

// ---------------------------------------------------------------- TcpListener

TcpListener::TcpListener(std::string address, int32_t port) : mAddress(std::move(address)), mPort(port) {}

TcpListener::~TcpListener() { Stop(); }

void TcpListener::Bind() {
  if (mFd >= 0) return;
  CheckPort(mPort, true);
  const sockaddr_in sa = Address(mAddress, mPort);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) Fail("socket", errno);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
    const int error = errno;
    ::close(fd);
    Fail("bind " + PeerText(mAddress, mPort), error);
  }
  sockaddr_in bound{};
  socklen_t len = sizeof(bound);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  mLocalPort = ntohs(bound.sin_port);
  mFd = fd;
}

void TcpListener::Start(int32_t backlog) {
  if (mListening) return;
  Bind();
  if (::listen(mFd, backlog > 0 ? backlog : 1) != 0) {
    const int error = errno;
    Stop();
    Fail("listen on " + PeerText(mAddress, mLocalPort), error);
  }
  mListening = true;
}

void TcpListener::Stop() {
  CloseFd(mFd);
  mListening = false;
}

bool TcpListener::Pending() const { return IsListening() && WaitFor(mFd, POLLIN, 0); }

std::unique_ptr<TcpStream> TcpListener::AcceptTcpClient(int32_t timeoutMs) {
  if (!IsListening()) throw SocketException("accept on a listener that does not listen", EBADF);
  if (!WaitFor(mFd, POLLIN, timeoutMs)) return nullptr;
  sockaddr_in peer{};
  socklen_t len = sizeof(peer);
  int fd = -1;
  while (true) {
    fd = ::accept4(mFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd >= 0) break;
    if (errno != EINTR) Fail("accept on " + PeerText(mAddress, mLocalPort), errno);
  }
  return std::unique_ptr<TcpStream>(new TcpStream(fd, DottedOf(peer.sin_addr), ntohs(peer.sin_port)));
}

// ------------------------------------------------------------------ UdpSocket

UdpSocket::UdpSocket() : UdpSocket(AddressFamily::InterNetwork) {}

UdpSocket::UdpSocket(AddressFamily family)
    : mFd(::socket(family == AddressFamily::InterNetwork ? AF_INET : AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)),
      mFamily(family) {
  if (mFd < 0) Fail("socket", errno);
}

namespace {
[[noreturn]] void FailDatagram(const std::string& what, int error) {
  throw SocketException(what + ": " + std::strerror(error), error, SocketErrorFromErrno(error, true));
}
}  // namespace

void UdpSocket::CheckUsable() const {
  if (mDisposed.load(std::memory_order_acquire) || mFd < 0) throw SocketDisposedException();
}

void UdpSocket::Bind(const SocketAddress& address) {
  CheckUsable();
  sockaddr_storage sa{};
  const size_t len = address.ToNative(sa);
  if (address.Family() == AddressFamily::InterNetworkV6) {
    const int off = 0;
    ::setsockopt(mFd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
  }
  if (::bind(mFd, reinterpret_cast<const sockaddr*>(&sa), static_cast<socklen_t>(len)) != 0)
    FailDatagram("bind " + address.ToString(), errno);
}

std::optional<SocketAddress> UdpSocket::LocalAddress() const {
  if (mFd < 0) return std::nullopt;
  sockaddr_storage sa{};
  socklen_t len = sizeof(sa);
  if (::getsockname(mFd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return std::nullopt;
  return SocketAddress::FromNative(reinterpret_cast<const sockaddr*>(&sa), len);
}

int32_t UdpSocket::SendTo(const uint8_t* data, int32_t size, const SocketAddress& destination) {
  CheckUsable();
  sockaddr_storage sa{};
  const size_t len = destination.ToNative(sa);
  while (true) {
    const ssize_t n = ::sendto(mFd, data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT,
                               reinterpret_cast<const sockaddr*>(&sa), static_cast<socklen_t>(len));
    if (n >= 0) return static_cast<int32_t>(n);
    if (errno != EINTR) FailDatagram("send datagram to " + destination.ToString(), errno);
  }
}

int32_t UdpSocket::ReceiveFrom(uint8_t* buffer, int32_t size, SocketAddress& source) {
  CheckUsable();
  sockaddr_storage sa{};
  socklen_t len = sizeof(sa);
  ssize_t n = 0;
  while (true) {
    n = ::recvfrom(mFd, buffer, static_cast<size_t>(size), MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa),
                   &len);
    if (n >= 0) break;
    if (errno != EINTR) FailDatagram("receive datagram", errno);
  }
  if (std::optional<SocketAddress> from = SocketAddress::FromNative(reinterpret_cast<const sockaddr*>(&sa), len)) {
    source = *from;
  }
  if (n > size) {
    throw SocketException("a datagram of " + std::to_string(n) + " bytes does not fit a buffer of " +
                              std::to_string(size),
                          EMSGSIZE, SocketError::MessageSize);
  }
  return static_cast<int32_t>(n);
}

namespace {
constexpr int32_t MANY = 64;

// The headers of one batch of datagrams, each over one buffer with an
// address slot of the batch's own.
struct DatagramBatch {
  void Put(int32_t i, void* data, size_t size) {
    vectors[i] = {data, size};
    headers[i] = {};
    headers[i].msg_hdr.msg_iov = &vectors[i];
    headers[i].msg_hdr.msg_iovlen = 1;
    headers[i].msg_hdr.msg_name = &addresses[i];
    headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
  }

  mmsghdr headers[MANY];
  iovec vectors[MANY];
  sockaddr_storage addresses[MANY];
};
}  // namespace

int32_t UdpSocket::ReceiveMany(InDatagram* datagrams, int32_t count) {
  CheckUsable();
  count = std::clamp<int32_t>(count, 0, MANY);
  if (count == 0) return 0;
  DatagramBatch batch;
  for (int32_t i = 0; i < count; ++i) batch.Put(i, datagrams[i].Data, static_cast<size_t>(datagrams[i].Capacity));
  mmsghdr* headers = batch.headers;
  int n = 0;
  while (true) {
    n = ::recvmmsg(mFd, headers, static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
    if (n >= 0) break;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    if (errno != EINTR) FailDatagram("receive datagram", errno);
  }
  for (int i = 0; i < n; ++i) {
    InDatagram& in = datagrams[i];
    const bool cut = (headers[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
    in.Size = cut ? -1 : static_cast<int32_t>(headers[i].msg_len);
    if (std::optional<SocketAddress> from = SocketAddress::FromNative(
            reinterpret_cast<const sockaddr*>(&batch.addresses[i]), headers[i].msg_hdr.msg_namelen)) {
      in.Source = *from;
    }
  }
  return n;
}

int32_t UdpSocket::SendMany(const OutDatagram* datagrams, int32_t count) {
  CheckUsable();
  count = std::clamp<int32_t>(count, 0, MANY);
  if (count == 0) return 0;
  DatagramBatch batch;
  for (int32_t i = 0; i < count; ++i) {
    batch.Put(i, const_cast<uint8_t*>(datagrams[i].Data), static_cast<size_t>(datagrams[i].Size));
    batch.headers[i].msg_hdr.msg_namelen =
        static_cast<socklen_t>(datagrams[i].Destination->ToNative(batch.addresses[i]));
  }
  while (true) {
    const int n = ::sendmmsg(mFd, batch.headers, static_cast<unsigned>(count), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) return n;
    if (n == 0 || errno != EINTR) {
      FailDatagram("send datagram to " + datagrams[0].Destination->ToString(), n == 0 ? EAGAIN : errno);
    }
  }
}

int32_t UdpSocket::Available() {
  CheckUsable();
  int pending = 0;
  if (::ioctl(mFd, FIONREAD, &pending) != 0) FailDatagram("FIONREAD", errno);
  if (pending > 0) return pending;
  pollfd p{mFd, POLLIN, 0};
  const int r = ::poll(&p, 1, 0);
  return r > 0 && (p.revents & (POLLIN | POLLERR)) != 0 ? 1 : 0;
}

bool UdpSocket::WaitReadable(int32_t timeoutMs) {
  CheckUsable();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max<int32_t>(timeoutMs, 0));
  int32_t wait = timeoutMs < 0 ? -1 : timeoutMs;
  while (true) {
    pollfd p{mFd, POLLIN, 0};
    const int r = ::poll(&p, 1, wait);
    // Dispose shuts the reading side, which ends the poll as readable.
    CheckUsable();
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) FailDatagram("wait for a datagram", errno);
    if (wait > 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = static_cast<int32_t>(std::max<int64_t>(left, 0));
    }
  }
}

void UdpSocket::Dispose() {
  mDisposed.store(true, std::memory_order_release);
  // Wakes a WaitReadable in progress; the descriptor stays open until the
  // object goes. An unconnected socket reports ENOTCONN yet is shut all the
  // same.
  if (mFd >= 0) ::shutdown(mFd, SHUT_RD);
}

void UdpSocket::IgnoreConnectionResets() {
  CheckUsable();
  throw SocketException("SIO_UDP_CONNRESET is not supported on this platform", EOPNOTSUPP,
                        SocketError::OperationNotSupported);
}

void UdpSocket::SetBufferSizes(int32_t receiveBytes, int32_t sendBytes) {
  CheckUsable();
  ::setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof(receiveBytes));
  ::setsockopt(mFd, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof(sendBytes));
}

UdpSocket::~UdpSocket() { Close(); }

void UdpSocket::Bind(std::string_view address, int32_t port) {
  CheckPort(port, true);
  const sockaddr_in sa = Address(address, port);
  if (::bind(mFd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0)
    Fail("bind " + PeerText(address, port), errno);
}

void UdpSocket::Connect(std::string_view host, int32_t port) {
  CheckPort(port, false);
  const sockaddr_in sa = Address(ResolveIPv4(host), port);
  if (::connect(mFd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0)
    Fail("connect to " + PeerText(host, port), errno);
}

void UdpSocket::Send(const void* data, size_t size) {
  if (mFd < 0) throw SocketException("send on a closed socket", EBADF);
  while (::send(mFd, data, size, MSG_NOSIGNAL) < 0) {
    if (errno != EINTR) Fail("send datagram", errno);
  }
}

std::optional<size_t> UdpSocket::Receive(void* data, size_t size, int32_t timeoutMs) {
  if (mFd < 0) throw SocketException("receive on a closed socket", EBADF);
  if (!WaitFor(mFd, POLLIN, timeoutMs)) return std::nullopt;
  while (true) {
    const ssize_t n = ::recv(mFd, data, size, 0);
    if (n >= 0) return size_t(n);
    if (errno != EINTR) Fail("receive datagram", errno);
  }
}

void UdpSocket::Close() { CloseFd(mFd); }

int32_t UdpSocket::LocalPort() const {
  sockaddr_in bound{};
  socklen_t len = sizeof(bound);
  if (mFd < 0 || ::getsockname(mFd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) return 0;
  return ntohs(bound.sin_port);
}

}  // namespace Platform::Net

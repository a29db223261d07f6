#pragma once

// A thin layer over the platform's IPv4 sockets: a connected TCP stream, a
// TCP listener and a UDP socket, blocking, with time-outs where a peer could
// otherwise stall the caller for good. Enough for the log sinks and the
// remote profiler; the message transports build their own on top of the
// same system calls.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <atomic>
#include <vector>

#include "platform/net/SocketAddress.h"

namespace Platform::Net {

// A socket call that failed: the operation, the peer and the system's text.
class SocketException : public std::runtime_error {
 public:
  SocketException(const std::string& what, int errorCode)
      : std::runtime_error(what), mErrorCode(errorCode), mSocketError(SocketErrorFromErrno(errorCode)) {}
  SocketException(const std::string& what, int errorCode, SocketError socketError)
      : std::runtime_error(what), mErrorCode(errorCode), mSocketError(socketError) {}
  // errno of the failed call (0 when the failure was not a system call's).
  int ErrorCode() const { return mErrorCode; }
  // The same as the system's socket error code.
  SocketError SocketErrorCode() const { return mSocketError; }

 private:
  int mErrorCode;
  SocketError mSocketError;
};

// A call on a socket that was disposed of.
class SocketDisposedException : public std::runtime_error {
 public:
  SocketDisposedException() : std::runtime_error("Cannot access a disposed socket.") {}
};

// The first IPv4 address of `host` (a dotted address or a name the name
// service knows), as dotted text; throws SocketException when there is none.
// Names are looked up by the name service and may block.
std::string ResolveIPv4(std::string_view host);
// True when `text` is a dotted IPv4 address.
bool IsIPv4Address(std::string_view text);
// The machine's host name ("localhost" when it has none).
std::string MachineName();
// The IPv4 addresses the name service gives for `host`, in its order;
// throws SocketException when the lookup fails.
std::vector<std::string> HostIPv4Addresses(std::string_view host);

// A connected TCP stream. Not copyable; closing twice is harmless.
class TcpStream {
 public:
  // Connects to host:port (resolved as ResolveIPv4 does), waiting at most
  // `connectTimeoutMs` for the handshake. Sends that cannot go on for
  // `sendTimeoutMs` fail (0: no limit).
  static std::unique_ptr<TcpStream> Connect(std::string_view host, int32_t port, int32_t connectTimeoutMs = 10000,
                                            int32_t sendTimeoutMs = 10000);
  ~TcpStream();
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  // Sends all of the bytes or throws SocketException (the peer closed, the
  // send timed out, the stream is closed).
  void Send(const void* data, size_t size);
  // Up to `size` bytes: the count received, 0 when the peer closed the
  // stream, nullopt when nothing came within `timeoutMs` (negative: no
  // limit). Throws SocketException on a failure.
  std::optional<size_t> Receive(void* data, size_t size, int32_t timeoutMs);
  void SetSendTimeout(int32_t timeoutMs);
  void Close();
  // Closes with a reset instead of an orderly end of the stream.
  void Abort();
  bool IsOpen() const { return mFd >= 0; }

  // The peer's address as dotted text and its port.
  const std::string& RemoteAddress() const { return mRemoteAddress; }
  int32_t RemotePort() const { return mRemotePort; }

 private:
  friend class TcpListener;
  TcpStream(int fd, std::string remoteAddress, int32_t remotePort);

  int mFd;
  std::string mRemoteAddress;
  int32_t mRemotePort;
};

// A listening TCP socket on one local IPv4 address.
class TcpListener {
 public:
  // `address` a dotted local address ("127.0.0.1", "0.0.0.0" for every
  // interface); port 0 lets the system choose. Nothing happens until Start.
  TcpListener(std::string address, int32_t port);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Binds without listening yet: the port is taken (LocalPort tells it) and
  // connections to it are refused until Start. Throws SocketException.
  void Bind();
  // Binds (unless bound) and listens with `backlog` pending connections;
  // throws SocketException.
  void Start(int32_t backlog);
  void Stop();
  bool IsListening() const { return mFd >= 0 && mListening; }
  // The bound port (the chosen one for port 0); 0 before Bind or Start.
  int32_t LocalPort() const { return mLocalPort; }

  // True when a connection waits to be accepted (never blocks).
  bool Pending() const;
  // Waits up to `timeoutMs` (negative: no limit) for a connection; null when
  // none came. Throws SocketException.
  std::unique_ptr<TcpStream> AcceptTcpClient(int32_t timeoutMs = -1);

 private:
  std::string mAddress;
  int32_t mPort;
  int mFd = -1;
  bool mListening = false;
  int32_t mLocalPort = 0;
};

// A UDP socket: optionally bound to a local address, optionally given a
// default peer. Not copyable.
//
// The datagram operations (SendTo, ReceiveFrom, Available) never block and
// may run on different threads at once, as may WaitReadable; Dispose may
// come from a third one: later calls throw SocketDisposedException, a wait
// in progress ends, and the descriptor itself is given back only when the
// object is destroyed, so a call racing the dispose never meets a reused
// descriptor.
class UdpSocket {
 public:
  // IPv4.
  UdpSocket();
  explicit UdpSocket(AddressFamily family);
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Throws SocketException.
  void Bind(std::string_view address, int32_t port);
  // The default peer of Send (host resolved as ResolveIPv4 does).
  void Connect(std::string_view host, int32_t port);
  // One datagram to the default peer; throws SocketException.
  void Send(const void* data, size_t size);
  // One datagram, cut to `size` bytes; nullopt when none came within
  // `timeoutMs` (negative: no limit).
  std::optional<size_t> Receive(void* data, size_t size, int32_t timeoutMs);
  void Close();

  int32_t LocalPort() const;

  AddressFamily Family() const { return mFamily; }
  // Throws SocketException (codes as SocketErrorFromErrno for datagrams).
  void Bind(const SocketAddress& address);
  std::optional<SocketAddress> LocalAddress() const;
  // The bytes sent.
  int32_t SendTo(const uint8_t* data, int32_t size, const SocketAddress& destination);
  // One datagram into `buffer` and its source; a datagram larger than
  // `size` is dropped with SocketError::MessageSize.
  int32_t ReceiveFrom(uint8_t* buffer, int32_t size, SocketAddress& source);
  // Datagrams waiting now, up to `count` of them, each into its slot's
  // buffer with its source and size; never waits: 0 when none waits. A
  // datagram larger than its slot's buffer is dropped and its slot's Size
  // is -1. Throws SocketException for a failure before the first one.
  struct InDatagram {
    uint8_t* Data = nullptr;
    int32_t Capacity = 0;
    int32_t Size = 0;
    SocketAddress Source;
  };
  int32_t ReceiveMany(InDatagram* datagrams, int32_t count);
  // Up to `count` datagrams in one call: how many went (at least 1), the
  // first one's failure thrown (as SendTo throws it).
  struct OutDatagram {
    const uint8_t* Data = nullptr;
    int32_t Size = 0;
    const SocketAddress* Destination = nullptr;
  };
  int32_t SendMany(const OutDatagram* datagrams, int32_t count);
  // The size of the next waiting datagram, and at least 1 when one waits
  // (an empty datagram must be read too, or it would block the queue).
  int32_t Available();
  // Waits up to `timeoutMs` (0: only looks; negative: no limit) for a
  // datagram or a pending error to read: true when one came, false when the
  // time ran out. An interrupted wait goes on for the time left. Throws
  // SocketDisposedException when disposed before or during the wait, and
  // SocketException when the wait itself fails.
  bool WaitReadable(int32_t timeoutMs);
  // Where the platform can make ICMP port-unreachable messages stop showing
  // as resets; throws SocketException (OperationNotSupported) where it cannot.
  void IgnoreConnectionResets();
  void SetBufferSizes(int32_t receiveBytes, int32_t sendBytes);
  void Dispose();
  bool IsDisposed() const { return mDisposed.load(std::memory_order_acquire); }

 private:
  void CheckUsable() const;

  int mFd;
  AddressFamily mFamily = AddressFamily::InterNetwork;
  std::atomic<bool> mDisposed{false};
};

}  // namespace Platform::Net

#pragma once

// Socket addresses (IPv4 or IPv6 address and port), the system's name
// resolver, and the socket error codes the transports speak: the platform's
// errno values are mapped onto the codes the rest of the system names
// (10053 connection aborted, 10054 connection reset, 995 operation aborted,
// 10049 address not available, 10004 interrupted, 10035 would block, ...).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;
struct sockaddr_storage;

namespace Platform::Net {

enum class AddressFamily : int32_t { InterNetwork = 2, InterNetworkV6 = 23 };

// The socket error codes, with their usual names.
enum class SocketError : int32_t {
  Success = 0,
  OperationAborted = 995,
  IOPending = 997,
  Interrupted = 10004,
  AccessDenied = 10013,
  Fault = 10014,
  InvalidArgument = 10022,
  TooManyOpenSockets = 10024,
  WouldBlock = 10035,
  InProgress = 10036,
  AlreadyInProgress = 10037,
  NotSocket = 10038,
  DestinationAddressRequired = 10039,
  MessageSize = 10040,
  ProtocolType = 10041,
  ProtocolOption = 10042,
  ProtocolNotSupported = 10043,
  OperationNotSupported = 10045,
  AddressFamilyNotSupported = 10047,
  AddressAlreadyInUse = 10048,
  AddressNotAvailable = 10049,
  NetworkDown = 10050,
  NetworkUnreachable = 10051,
  NetworkReset = 10052,
  ConnectionAborted = 10053,
  ConnectionReset = 10054,
  NoBufferSpaceAvailable = 10055,
  IsConnected = 10056,
  NotConnected = 10057,
  Shutdown = 10058,
  TimedOut = 10060,
  ConnectionRefused = 10061,
  HostDown = 10064,
  HostUnreachable = 10065,
  HostNotFound = 11001,
  TryAgain = 11002,
  NoRecovery = 11003,
  NoData = 11004,
  SocketError = -1,
};

// "ConnectionReset" and so on; the number for a code without a name (not
// ToString: the log arguments take an enum's ToString as a lasting view).
std::string SocketErrorName(SocketError error);
// The code for an errno value. On a datagram socket a refused connection
// (an ICMP port-unreachable) reads as a reset, as the transports expect.
SocketError SocketErrorFromErrno(int error, bool datagram = false);

// An IPv4 or IPv6 address.
class IpAddress {
 public:
  // 0.0.0.0.
  IpAddress() = default;
  static IpAddress Any(AddressFamily family);
  static IpAddress Loopback(AddressFamily family);
  static IpAddress IPv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
  // A dotted IPv4 or an IPv6 literal; nullopt for anything else.
  static std::optional<IpAddress> TryParse(std::string_view text);

  AddressFamily Family() const { return mFamily; }
  // 4 or 16 bytes, network order.
  const uint8_t* Bytes() const { return mBytes.data(); }
  size_t ByteCount() const { return mFamily == AddressFamily::InterNetwork ? 4 : 16; }
  bool IsAny() const;
  std::string ToString() const;

  bool operator==(const IpAddress& other) const;
  size_t Hash() const;

 private:
  AddressFamily mFamily = AddressFamily::InterNetwork;
  std::array<uint8_t, 16> mBytes{};
};

// An address and a port.
class SocketAddress {
 public:
  SocketAddress() = default;
  SocketAddress(IpAddress address, int32_t port) : mAddress(address), mPort(port) {}

  const IpAddress& Address() const { return mAddress; }
  int32_t Port() const { return mPort; }
  AddressFamily Family() const { return mAddress.Family(); }
  // "1.2.3.4:80", "[::1]:80".
  std::string ToString() const;

  // The system form; the size used.
  size_t ToNative(sockaddr_storage& out) const;
  static std::optional<SocketAddress> FromNative(const sockaddr* address, size_t size);

  bool operator==(const SocketAddress& other) const { return mPort == other.mPort && mAddress == other.mAddress; }
  size_t Hash() const { return mAddress.Hash() * 31u + static_cast<size_t>(static_cast<uint32_t>(mPort)); }

 private:
  IpAddress mAddress;
  int32_t mPort = 0;
};

struct SocketAddressHash {
  size_t operator()(const SocketAddress& address) const noexcept { return address.Hash(); }
};

// The addresses the system's resolver gives for a host name, in its order
// (blocking). Throws SocketException when the lookup fails.
std::vector<IpAddress> ResolveHostAddresses(std::string_view host);

}  // namespace Platform::Net

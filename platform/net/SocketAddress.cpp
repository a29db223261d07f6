#include "platform/net/SocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/net/Sockets.h"

namespace Platform::Net {

std::string SocketErrorName(SocketError error) {
  switch (error) {
    case SocketError::Success: return "Success";
    case SocketError::OperationAborted: return "OperationAborted";
    case SocketError::IOPending: return "IOPending";
    case SocketError::Interrupted: return "Interrupted";
    case SocketError::AccessDenied: return "AccessDenied";
    case SocketError::Fault: return "Fault";
    case SocketError::InvalidArgument: return "InvalidArgument";
    case SocketError::TooManyOpenSockets: return "TooManyOpenSockets";
    case SocketError::WouldBlock: return "WouldBlock";
    case SocketError::InProgress: return "InProgress";
    case SocketError::AlreadyInProgress: return "AlreadyInProgress";
    case SocketError::NotSocket: return "NotSocket";
    case SocketError::DestinationAddressRequired: return "DestinationAddressRequired";
    case SocketError::MessageSize: return "MessageSize";
    case SocketError::ProtocolType: return "ProtocolType";
    case SocketError::ProtocolOption: return "ProtocolOption";
    case SocketError::ProtocolNotSupported: return "ProtocolNotSupported";
    case SocketError::OperationNotSupported: return "OperationNotSupported";
    case SocketError::AddressFamilyNotSupported: return "AddressFamilyNotSupported";
    case SocketError::AddressAlreadyInUse: return "AddressAlreadyInUse";
    case SocketError::AddressNotAvailable: return "AddressNotAvailable";
    case SocketError::NetworkDown: return "NetworkDown";
    case SocketError::NetworkUnreachable: return "NetworkUnreachable";
    case SocketError::NetworkReset: return "NetworkReset";
    case SocketError::ConnectionAborted: return "ConnectionAborted";
    case SocketError::ConnectionReset: return "ConnectionReset";
    case SocketError::NoBufferSpaceAvailable: return "NoBufferSpaceAvailable";
    case SocketError::IsConnected: return "IsConnected";
    case SocketError::NotConnected: return "NotConnected";
    case SocketError::Shutdown: return "Shutdown";
    case SocketError::TimedOut: return "TimedOut";
    case SocketError::ConnectionRefused: return "ConnectionRefused";
    case SocketError::HostDown: return "HostDown";
    case SocketError::HostUnreachable: return "HostUnreachable";
    case SocketError::HostNotFound: return "HostNotFound";
    case SocketError::TryAgain: return "TryAgain";
    case SocketError::NoRecovery: return "NoRecovery";
    case SocketError::NoData: return "NoData";
    case SocketError::SocketError: return "SocketError";
  }
  return std::to_string(static_cast<int32_t>(error));
}

SocketError SocketErrorFromErrno(int error, bool datagram) {
  switch (error) {
    case 0: return SocketError::Success;
    case ECANCELED: return SocketError::OperationAborted;
    case EINTR: return SocketError::Interrupted;
    case EACCES:
    case EPERM: return SocketError::AccessDenied;
    case EFAULT: return SocketError::Fault;
    case EINVAL: return SocketError::InvalidArgument;
    case EMFILE:
    case ENFILE: return SocketError::TooManyOpenSockets;
    case EAGAIN: return SocketError::WouldBlock;
    case EINPROGRESS: return SocketError::InProgress;
    case EALREADY: return SocketError::AlreadyInProgress;
    case ENOTSOCK:
    case EBADF: return SocketError::NotSocket;
    case EDESTADDRREQ: return SocketError::DestinationAddressRequired;
    case EMSGSIZE: return SocketError::MessageSize;
    case EPROTOTYPE: return SocketError::ProtocolType;
    case ENOPROTOOPT: return SocketError::ProtocolOption;
    case EPROTONOSUPPORT: return SocketError::ProtocolNotSupported;
    case EOPNOTSUPP: return SocketError::OperationNotSupported;
    case EAFNOSUPPORT: return SocketError::AddressFamilyNotSupported;
    case EADDRINUSE: return SocketError::AddressAlreadyInUse;
    case EADDRNOTAVAIL: return SocketError::AddressNotAvailable;
    case ENETDOWN: return SocketError::NetworkDown;
    case ENETUNREACH: return SocketError::NetworkUnreachable;
    case ENETRESET: return SocketError::NetworkReset;
    case ECONNABORTED: return SocketError::ConnectionAborted;
    case ECONNRESET:
    case EPIPE: return SocketError::ConnectionReset;
    case ENOBUFS:
    case ENOMEM: return SocketError::NoBufferSpaceAvailable;
    case EISCONN: return SocketError::IsConnected;
    case ENOTCONN: return SocketError::NotConnected;
    case ESHUTDOWN: return SocketError::Shutdown;
    case ETIMEDOUT: return SocketError::TimedOut;
    case ECONNREFUSED: return datagram ? SocketError::ConnectionReset : SocketError::ConnectionRefused;
    case EHOSTDOWN: return SocketError::HostDown;
    case EHOSTUNREACH: return SocketError::HostUnreachable;
    default: return SocketError::SocketError;
  }
}

// ------------------------------------------------------------------ IpAddress

IpAddress IpAddress::Any(AddressFamily family) {
  IpAddress address;
  address.mFamily = family;
  return address;
}

IpAddress IpAddress::Loopback(AddressFamily family) {
  IpAddress address = Any(family);
  if (family == AddressFamily::InterNetwork) {
    address.mBytes[0] = 127;
    address.mBytes[3] = 1;
  } else {
    address.mBytes[15] = 1;
  }
  return address;
}

IpAddress IpAddress::IPv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  IpAddress address;
  address.mBytes[0] = a;
  address.mBytes[1] = b;
  address.mBytes[2] = c;
  address.mBytes[3] = d;
  return address;
}

std::optional<IpAddress> IpAddress::TryParse(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string s(text);
  IpAddress address;
  if (inet_pton(AF_INET, s.c_str(), address.mBytes.data()) == 1) return address;
  if (inet_pton(AF_INET6, s.c_str(), address.mBytes.data()) == 1) {
    address.mFamily = AddressFamily::InterNetworkV6;
    return address;
  }
  return std::nullopt;
}

bool IpAddress::IsAny() const {
  for (size_t i = 0; i < ByteCount(); ++i) {
    if (mBytes[i] != 0) return false;
  }
  return true;
}

std::string IpAddress::ToString() const {
  char buf[INET6_ADDRSTRLEN] = {};
  inet_ntop(mFamily == AddressFamily::InterNetwork ? AF_INET : AF_INET6, mBytes.data(), buf, sizeof(buf));
  return buf;
}

bool IpAddress::operator==(const IpAddress& other) const {
  return mFamily == other.mFamily && std::memcmp(mBytes.data(), other.mBytes.data(), ByteCount()) == 0;
}

size_t IpAddress::Hash() const {
  size_t h = static_cast<size_t>(mFamily);
  for (size_t i = 0; i < ByteCount(); ++i) h = h * 131u + mBytes[i];
  return h;
}

// ------------------------------------------------------------------ SocketAddress

std::string SocketAddress::ToString() const {
  if (Family() == AddressFamily::InterNetworkV6) return "[" + mAddress.ToString() + "]:" + std::to_string(mPort);
  return mAddress.ToString() + ":" + std::to_string(mPort);
}

size_t SocketAddress::ToNative(sockaddr_storage& out) const {
  std::memset(&out, 0, sizeof(out));
  const auto port = htons(static_cast<uint16_t>(mPort));
  if (Family() == AddressFamily::InterNetwork) {
    auto* sa = reinterpret_cast<sockaddr_in*>(&out);
    sa->sin_family = AF_INET;
    sa->sin_port = port;
    std::memcpy(&sa->sin_addr, mAddress.Bytes(), 4);
    return sizeof(sockaddr_in);
  }
  auto* sa = reinterpret_cast<sockaddr_in6*>(&out);
  sa->sin6_family = AF_INET6;
  sa->sin6_port = port;
  std::memcpy(&sa->sin6_addr, mAddress.Bytes(), 16);
  return sizeof(sockaddr_in6);
}

std::optional<SocketAddress> SocketAddress::FromNative(const sockaddr* address, size_t size) {
  if (address == nullptr) return std::nullopt;
  if (address->sa_family == AF_INET && size >= sizeof(sockaddr_in)) {
    sockaddr_in sa;
    std::memcpy(&sa, address, sizeof(sa));
    const auto* b = reinterpret_cast<const uint8_t*>(&sa.sin_addr);
    return SocketAddress(IpAddress::IPv4(b[0], b[1], b[2], b[3]), ntohs(sa.sin_port));
  }
  if (address->sa_family == AF_INET6 && size >= sizeof(sockaddr_in6)) {
    sockaddr_in6 sa;
    std::memcpy(&sa, address, sizeof(sa));
    char buf[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &sa.sin6_addr, buf, sizeof(buf));
    std::optional<IpAddress> ip = IpAddress::TryParse(buf);
    if (!ip) return std::nullopt;
    return SocketAddress(*ip, ntohs(sa.sin6_port));
  }
  return std::nullopt;
}

std::vector<IpAddress> ResolveHostAddresses(std::string_view host) {
  const std::string name(host);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &result);
  if (rc != 0) {
    throw SocketException("getaddrinfo " + name + ": " + gai_strerror(rc), 0, SocketError::HostNotFound);
  }
  std::vector<IpAddress> out;
  for (addrinfo* ai = result; ai != nullptr; ai = ai->ai_next) {
    if (std::optional<SocketAddress> sa = SocketAddress::FromNative(ai->ai_addr, ai->ai_addrlen)) {
      out.push_back(sa->Address());
    }
  }
  ::freeaddrinfo(result);
  return out;
}

}  // namespace Platform::Net

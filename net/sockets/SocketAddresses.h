#pragma once

// The socket addresses of the TCP, UDP and rudp3 transports: the "host:port"
// parser of their address params, the host resolver, and IpEndPoint, the
// endpoint value over a socket address.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/transport/EndPoints.h"
#include "platform/net/SocketAddress.h"

namespace Transport::Endpoints {

using Platform::Net::IpAddress;
using Platform::Net::SocketAddress;

class IpEndPoint : public Abstractions::IEndPoint {
 public:
  IpEndPoint() = default;
  explicit IpEndPoint(std::optional<SocketAddress> endPoint) : mEndpoint(std::move(endPoint)) {}
  static std::shared_ptr<const IpEndPoint> Make(std::optional<SocketAddress> endPoint) {
    return std::make_shared<const IpEndPoint>(std::move(endPoint));
  }

  const std::optional<SocketAddress>& EP() const { return mEndpoint; }

  // Only an IpEndPoint itself (not a derived kind) can be equal.
  bool Equals(const Abstractions::IEndPoint& other) const override;
  bool Equals(const IpEndPoint* other) const;
  int32_t GetHashCode() const override;
  // "[Ip=1.2.3.4:80]", "[Ip=null]".
  std::string ToString() const override;

 private:
  std::optional<SocketAddress> mEndpoint;
};

}  // namespace Transport::Endpoints

namespace Transport::Sockets {

class HostResolver {
 public:
  // An IP literal as it is, else the resolver's first IPv6 address, else
  // its first IPv4 one. Blocks while the resolver works.
  static bool TryParse(std::string_view host, std::optional<Platform::Net::IpAddress>& ipAddress);
};

class UrlStringParser {
 public:
  // "host:port" (pieces after a second ':' are ignored); false with port -1
  // and no address when it does not parse or resolve.
  static bool TryParseAddress(std::string_view address, std::optional<Platform::Net::IpAddress>& ip, int32_t& port);
};

// A signed 32-bit decimal number, blanks around it and a sign allowed (core's
// TryParseInt32); nullopt for anything else.
std::optional<int32_t> ParseInt32(std::string_view text);

}  // namespace Transport::Sockets

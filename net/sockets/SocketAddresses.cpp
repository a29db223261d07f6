/*
 * Compares, hashes and prints the endpoint value over an optional socket address, and turns
 * "host:port" text into an address and a port. The address parser checks the port text before it
 * hands the host to the resolver, so a malformed port costs no lookup. A lookup that fails or
 * throws a std::exception comes back as false with the address reset.
 */
#include "net/sockets/SocketAddresses.h"

#include <typeinfo>

#include "core/NumberText.h"
#include "platform/net/Sockets.h"

namespace Transport::Endpoints {

bool IpEndPoint::Equals(const Abstractions::IEndPoint& other) const {
  if (typeid(other) != typeid(IpEndPoint)) return false;
  return Equals(static_cast<const IpEndPoint*>(&other));
}

bool IpEndPoint::Equals(const IpEndPoint* other) const {
  if (other == nullptr) return false;
  if (other == this) return true;
  // Two endpoints without an address are equal, one with and one without are not; past this line
  // both hold a value.
  if (!mEndpoint || !other->mEndpoint) return !mEndpoint && !other->mEndpoint;
  return *mEndpoint == *other->mEndpoint;
}

int32_t IpEndPoint::GetHashCode() const {
  // Endpoints without an address are equal, so they must share one hash, 0.
  return mEndpoint ? static_cast<int32_t>(static_cast<uint32_t>(mEndpoint->Hash())) : 0;
}

std::string IpEndPoint::ToString() const { return "[Ip=" + (mEndpoint ? mEndpoint->ToString() : "null") + "]"; }

}  // namespace Transport::Endpoints

namespace Transport::Sockets {

using Platform::Net::AddressFamily;
using Platform::Net::IpAddress;

std::optional<int32_t> ParseInt32(std::string_view text) {
  int32_t value = 0;
  if (!Shared::Numeric::TryParseInt32(text, value)) return std::nullopt;
  return value;
}

bool HostResolver::TryParse(std::string_view host, std::optional<IpAddress>& ipAddress) {
  ipAddress.reset();
  if (std::optional<IpAddress> literal = IpAddress::TryParse(host)) {
    ipAddress = literal;
    return true;
  }
  try {
    if (host.empty()) return false;
    std::optional<IpAddress> v6, v4;
    for (const IpAddress& address : Platform::Net::ResolveHostAddresses(host)) {
      if (address.Family() == AddressFamily::InterNetworkV6) {
        if (!v6) v6 = address;
      } else if (!v4) {
        v4 = address;
      }
    }
    ipAddress = v6 ? v6 : v4;
    return ipAddress.has_value();
  } catch (const std::exception&) {
    ipAddress.reset();
    return false;
  }
}

bool UrlStringParser::TryParseAddress(std::string_view address, std::optional<IpAddress>& ip, int32_t& port) {
  ip.reset();
  port = -1;
  const size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view rest = address.substr(colon + 1);
  const size_t next = rest.find(':');
  if (next != std::string_view::npos) rest = rest.substr(0, next);
  const std::optional<int32_t> parsed = ParseInt32(rest);
  if (!parsed) return false;
  if (!HostResolver::TryParse(address.substr(0, colon), ip)) {
    ip.reset();
    return false;
  }
  // Set last, so the port is still -1 on every failing path.
  port = *parsed;
  return true;
}

}  // namespace Transport::Sockets

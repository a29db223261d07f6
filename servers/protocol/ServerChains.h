#pragma once

// The server side of every transport chain a client address names, as the
// protocol hosts and the tests' protocol server build it: the socket servers
// (tcp, rudp3, udp) under the reconnectable, zip, monitoring, logging and
// reliable layers and, given a server identity, tls and seal.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Platform::Net {
class IoService;
}

namespace Transport {
class TransportFactory;
}

namespace Transport::Transports::Tls {
class TlsServerIdentity;
}

namespace Servers::Protocol {

// Once a chain's socket server is built, `portOf` reads the port it
// listens on (known after its start). Tcp servers run on `io` when one is
// given, else on their own.
void RegisterServerChains(Transport::TransportFactory& factory, std::function<int32_t()>& portOf,
                          const std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity>& identity,
                          Platform::Net::IoService* io = nullptr);

// `addressTemplate` with its "{port}" replaced by `port`.
std::string AddressWithPort(const std::string& addressTemplate, int32_t port);

}  // namespace Servers::Protocol

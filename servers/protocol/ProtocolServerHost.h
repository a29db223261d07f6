#pragma once

// A server of the message protocol on 127.0.0.1, for the offline servers:
// the transport chain of a client address template through the real
// server producers ("tcp|127.0.0.1:{port}" or "rudp3|127.0.0.1:{port}/30",
// reliable datagrams, with the zip, reconnectable, monitoring, logging
// and, given a server identity, tls layers in front as the template names
// them) and
// one protocol factory over it, which the caller makes. The port asked for
// is taken when it is free; when another program holds it the server
// listens on a port the system picks, and ClientAddress() says which.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/time/Time.h"
#include "net/protocol/ServerProtocol.h"
#include "net/transport/Abstractions.h"

namespace Transport::Transports::Tls {
class TlsServerIdentity;
}

namespace Servers::Protocol {

class ProtocolServerHost {
 public:
  using FactoryMaker = std::function<std::unique_ptr<NewProtocol::AckRawServerProtocolFactoryBase>(
      std::unique_ptr<Transport::Abstractions::IAckRawServer> transport)>;

  // `clientAddressTemplate` holds "{port}" where the port goes; a "tls"
  // layer in it needs `identity`.
  ProtocolServerHost(std::string clientAddressTemplate, FactoryMaker makeFactory,
                     std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> identity = nullptr);
  ~ProtocolServerHost();
  ProtocolServerHost(const ProtocolServerHost&) = delete;
  ProtocolServerHost& operator=(const ProtocolServerHost&) = delete;

  // The transport at `port` (0: any free port; one in use: any free one)
  // with its factory, and their drivers; false when it does not start.
  bool Start(int32_t port = 0, int32_t threads = 2, Shared::DeltaTime period = Shared::DeltaTime(5));
  // Stops the factory and its transport now.
  void Stop();
  // Before Start: the protocols on one thread that ticks each only when it
  // is woken (its stop) or once per `timerPeriod`, instead of ticking every
  // one each period on the driver threads (a server of many connections
  // whose protocols have nothing to do between messages).
  void WakeProtocolsByWork(Shared::DeltaTime timerPeriod) { mWokenPeriod = timerPeriod; }

  int32_t Port() const;
  std::string ClientAddress() const;
  bool AskedPortTaken() const { return mAskedPortTaken; }
  NewProtocol::AckRawServerProtocolFactoryBase* Factory() const { return mFactory.get(); }

 private:
  bool StartAt(int32_t port, int32_t threads, Shared::DeltaTime period);

  std::string mTemplate;
  FactoryMaker mMakeFactory;
  std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> mIdentity;
  std::function<int32_t()> mPortOf;
  std::unique_ptr<NewProtocol::AckRawServerProtocolFactoryBase> mFactory;
  bool mAskedPortTaken = false;
  std::optional<Shared::DeltaTime> mWokenPeriod;
};

}  // namespace Servers::Protocol

/*
 * Fills a transport factory with the server side of the chains and puts a port into an address
 * template. The socket producers are wrapped, so that building a chain leaves a function in the
 * caller's `portOf` that reads the port of the server just made; the layers are registered as they
 * are. That function holds a plain pointer to the server, and the wrappers hold `portOf` by
 * reference. The caller therefore keeps the variable alive as long as the factory and clears it
 * once the transport is gone.
 */
#include "servers/protocol/ServerChains.h"

#include <utility>

#include "net/sockets/rudp3/RUdp3Server.h"
#include "net/sockets/tcp/TcpServer.h"
#include "net/sockets/udp/UdpTransports.h"
#include "net/transport/TransportFactory.h"
#include "net/transport/layers/LoggingLayer.h"
#include "net/transport/layers/MonitoringLayer.h"
#include "net/transport/layers/SealLayer.h"
#include "net/transport/layers/TlsLayer.h"
#include "net/transport/layers/ZipLayer.h"
#include "net/transport/reconnectable/ReconnectableTransports.h"
#include "net/transport/reliable/ReliableTransports.h"
#include "platform/net/AsyncTcp.h"

namespace Servers::Protocol {

using Transport::Abstractions::ITransport;
using Transport::Abstractions::ITransportFactory;
using Transport::Abstractions::ITransportProducer;

namespace {

// Hands the socket producer's server on and remembers it: its port is
// known once it has started.
class PortTakingProducer final : public ITransportProducer {
 public:
  PortTakingProducer(std::unique_ptr<ITransportProducer> inner, std::function<int32_t()>& portOf,
                     Platform::Net::IoService* io)
      : mInner(std::move(inner)), mPortOf(portOf), mIo(io) {}
  // The factory sees the wrapped producer's own name, so templates need not know of the wrapper.
  std::string Name() const override { return mInner->Name(); }
  std::unique_ptr<ITransport> Produce(std::string_view params, ITransportFactory& factory,
                                      Shared::IPeriodicLogicRunner* runner) override {
    std::unique_ptr<ITransport> made = mInner->Produce(params, factory, runner);
    // The kind of server is told from the built object. When nothing was made, or something else,
    // no cast matches and `portOf` keeps what it held.
    if (auto* tcp = dynamic_cast<Transport::Transports::Tcp::AckRawTcpServer*>(made.get())) {
      // Set before the server is handed on, and so before anyone can start it.
      if (mIo != nullptr) tcp->UseIoService(*mIo);
      mPortOf = [tcp] { return tcp->LocalEndPoint().Port(); };
    } else if (auto* rudp = dynamic_cast<Transport::Transports::RUdp3::AckRUdp3Server*>(made.get())) {
      mPortOf = [rudp] { return rudp->LocalPort(); };
    } else if (auto* udp = dynamic_cast<Transport::Transports::Udp::NoAckUnreliableRawUdpServer*>(made.get())) {
      // Without a local address the port reads as 0, the same answer ProtocolServerHost::Port
      // gives when it has no function to ask.
      mPortOf = [udp] {
        const auto local = udp->LocalAddress();
        return local ? local->Port() : 0;
      };
    }
    return made;
  }

 private:
  std::unique_ptr<ITransportProducer> mInner;
  std::function<int32_t()>& mPortOf;
  Platform::Net::IoService* mIo;
};

}  // namespace

void RegisterServerChains(Transport::TransportFactory& factory, std::function<int32_t()>& portOf,
                          const std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity>& identity,
                          Platform::Net::IoService* io) {
  // Only the tcp server can be given `io`; the datagram servers are registered with null below.
  factory.Register(std::make_unique<PortTakingProducer>(
      std::make_unique<Transport::Transports::Tcp::AckRawTcpServerProducer>(), portOf, io));
  factory.Register(std::make_unique<PortTakingProducer>(
      std::make_unique<Transport::Transports::RUdp3::AckRUdp3ServerProducer>(), portOf, nullptr));
  factory.Register(std::make_unique<Transport::Transports::Reconnectable::AckRawReconnectableServerProducer>());
  factory.Register(std::make_unique<Transport::Transports::Zip::AckRawZipServerProducer>());
  factory.Register(std::make_unique<Transport::Transports::Monitoring::AckRawMonitoringServerProducer>());
  factory.Register(std::make_unique<Transport::Transports::Logging::AckRawLoggerServerProducer>());
  // Datagram chains: "reliable|30:seal|udp|127.0.0.1:{port}".
  factory.Register(std::make_unique<PortTakingProducer>(
      std::make_unique<Transport::Transports::Udp::NoAckUnreliableRawUdpServerProducer>(), portOf, nullptr));
  factory.Register(std::make_unique<Transport::Transports::Reliable::AckRawReliableServerProducerNew>());
  // Both layers need the server's identity, so without one neither name is known to the factory.
  if (identity) {
    factory.Register(std::make_unique<Transport::Transports::Tls::AckRawTlsServerProducer>(identity));
    factory.Register(std::make_unique<Transport::Transports::Seal::NoAckSealServerProducer>(identity));
  }
}

std::string AddressWithPort(const std::string& addressTemplate, int32_t port) {
  std::string out = addressTemplate;
  const size_t at = out.find("{port}");
  if (at != std::string::npos) out.replace(at, 6, std::to_string(port));
  return out;
}

}  // namespace Servers::Protocol

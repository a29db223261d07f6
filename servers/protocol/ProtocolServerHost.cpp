#include "servers/protocol/ProtocolServerHost.h"

#include <exception>

#include "core/logic/WokenMultiLogicDriver.h"
#include "log/Log.h"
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
#include "platform/net/Sockets.h"

namespace Servers::Protocol {

using Transport::Abstractions::IAckRawServer;
using Transport::Abstractions::ITransport;
using Transport::Abstractions::ITransportFactory;
using Transport::Abstractions::ITransportProducer;

namespace {

// Hands the socket producer's server on and remembers it: its port is
// known once it has started.
class PortTakingProducer final : public ITransportProducer {
 public:
  PortTakingProducer(std::unique_ptr<ITransportProducer> inner, std::function<int32_t()>* portOf)
      : mInner(std::move(inner)), mPortOf(portOf) {}
  std::string Name() const override { return mInner->Name(); }
  std::unique_ptr<ITransport> Produce(std::string_view params, ITransportFactory& factory,
                                      Shared::IPeriodicLogicRunner* runner) override {
    std::unique_ptr<ITransport> made = mInner->Produce(params, factory, runner);
    if (auto* tcp = dynamic_cast<Transport::Transports::Tcp::AckRawTcpServer*>(made.get())) {
      *mPortOf = [tcp] { return tcp->LocalEndPoint().Port(); };
    } else if (auto* rudp = dynamic_cast<Transport::Transports::RUdp3::AckRUdp3Server*>(made.get())) {
      *mPortOf = [rudp] { return rudp->LocalPort(); };
    } else if (auto* udp = dynamic_cast<Transport::Transports::Udp::NoAckUnreliableRawUdpServer*>(made.get())) {
      *mPortOf = [udp] {
        const auto local = udp->LocalAddress();
        return local ? local->Port() : 0;
      };
    }
    return made;
  }

 private:
  std::unique_ptr<ITransportProducer> mInner;
  std::function<int32_t()>* mPortOf;
};

std::string AddressWithPort(const std::string& addressTemplate, int32_t port) {
  std::string out = addressTemplate;
  const size_t at = out.find("{port}");
  if (at != std::string::npos) out.replace(at, 6, std::to_string(port));
  return out;
}

// The host of "tls|tcp|127.0.0.1:{port}" or "rudp3|10.0.0.1:{port}/30".
std::string ListenHost(const std::string& addressTemplate) {
  const size_t bar = addressTemplate.rfind('|');
  const std::string last = bar == std::string::npos ? addressTemplate : addressTemplate.substr(bar + 1);
  const size_t colon = last.find(':');
  return colon == std::string::npos || colon == 0 ? std::string("127.0.0.1") : last.substr(0, colon);
}

// Whether a listener of another program holds the port (a bound socket
// with SO_REUSEADDR is refused only by one that listens).
bool PortHeld(const std::string& host, int32_t port) {
  Platform::Net::TcpListener probe(host, port);
  try {
    probe.Bind();
  } catch (const std::exception&) {
    return true;
  }
  return false;
}

}  // namespace

ProtocolServerHost::ProtocolServerHost(std::string clientAddressTemplate, FactoryMaker makeFactory,
                                       std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> identity)
    : mTemplate(std::move(clientAddressTemplate)), mMakeFactory(std::move(makeFactory)), mIdentity(std::move(identity)) {}

ProtocolServerHost::~ProtocolServerHost() { Stop(); }

bool ProtocolServerHost::Start(int32_t port, int32_t threads, Shared::DeltaTime period) {
  if (mFactory) return true;
  mAskedPortTaken = false;
  if (port > 0 && PortHeld(ListenHost(mTemplate), port)) {
    mAskedPortTaken = true;
    port = 0;
  }
  if (StartAt(port, threads, period)) return true;
  // Taken between the look and the bind: any free port then.
  if (port == 0) return false;
  mAskedPortTaken = true;
  return StartAt(0, threads, period);
}

bool ProtocolServerHost::StartAt(int32_t port, int32_t threads, Shared::DeltaTime period) {
  Stop();
  mFactory.reset();
  mPortOf = nullptr;
  Transport::TransportFactory factory;
  factory.Register(std::make_unique<PortTakingProducer>(
      std::make_unique<Transport::Transports::Tcp::AckRawTcpServerProducer>(), &mPortOf));
  factory.Register(std::make_unique<PortTakingProducer>(
      std::make_unique<Transport::Transports::RUdp3::AckRUdp3ServerProducer>(), &mPortOf));
  factory.Register(std::make_unique<Transport::Transports::Reconnectable::AckRawReconnectableServerProducer>());
  factory.Register(std::make_unique<Transport::Transports::Zip::AckRawZipServerProducer>());
  factory.Register(std::make_unique<Transport::Transports::Monitoring::AckRawMonitoringServerProducer>());
  factory.Register(std::make_unique<Transport::Transports::Logging::AckRawLoggerServerProducer>());
  // Datagram chains: "reliable|30:seal|udp|127.0.0.1:{port}".
  factory.Register(std::make_unique<PortTakingProducer>(
      std::make_unique<Transport::Transports::Udp::NoAckUnreliableRawUdpServerProducer>(), &mPortOf));
  factory.Register(std::make_unique<Transport::Transports::Reliable::AckRawReliableServerProducerNew>());
  if (mIdentity) {
    factory.Register(std::make_unique<Transport::Transports::Tls::AckRawTlsServerProducer>(mIdentity));
    factory.Register(std::make_unique<Transport::Transports::Seal::NoAckSealServerProducer>(mIdentity));
  }
  std::unique_ptr<IAckRawServer> transport = factory.ConstructAs<IAckRawServer>(AddressWithPort(mTemplate, port), nullptr);
  if (!transport || !mPortOf) return false;
  mFactory = mMakeFactory(std::move(transport));
  if (!mFactory) return false;
  if (mWokenPeriod) {
    mFactory->UseLogicDriver(std::make_unique<Shared::WokenMultiLogicDriver>());
    period = *mWokenPeriod;
  }
  if (mFactory->Start(&Shared::Log::StaticLogger(), period, threads)) return true;
  mFactory->Dispose();
  mFactory.reset();
  mPortOf = nullptr;
  return false;
}

// A stopped host starts again on the next Start (its factory gone, not
// only disposed), and tells no port of a closed socket.
void ProtocolServerHost::Stop() {
  if (mFactory) mFactory->Dispose();
  mFactory.reset();
  mPortOf = nullptr;
}

int32_t ProtocolServerHost::Port() const { return mPortOf ? mPortOf() : 0; }

std::string ProtocolServerHost::ClientAddress() const { return AddressWithPort(mTemplate, Port()); }

}  // namespace Servers::Protocol

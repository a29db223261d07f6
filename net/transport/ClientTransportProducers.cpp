// The client factory's built-in producers, in registration order, and its
// registration groups. A transport kind that joins the client fills its
// entry here (a maker of its client producer); a group of further producers
// is a named RegisterAll function.

#include "net/transport/TransportFactory.h"
#include "net/sockets/rudp/RUdpChains.h"
#include "net/sockets/rudp3/RUdp3Client.h"
#include "net/sockets/tcp/TcpClient.h"
#include "net/sockets/udp/UdpTransports.h"
#include "net/transport/direct/DirectTransport.h"
#include "net/transport/layers/LoggingLayer.h"
#include "net/transport/layers/MonitoringLayer.h"
#include "net/transport/layers/SealLayer.h"
#include "net/transport/layers/TlsLayer.h"
#include "net/transport/layers/ZipLayer.h"
#include "net/transport/reconnectable/ReconnectableTransports.h"
#include "net/transport/reliable/ReliableTransports.h"

namespace Transport {

namespace {

template <class TProducer>
std::unique_ptr<ITransportProducer> Make() {
  return std::make_unique<TProducer>();
}

const ClientTransportFactory::ProducerEntry PRODUCERS[] = {
    {"direct", &Make<Transports::Direct::AckRawDirectClientProducer>},
    {"monitor", &Make<Transports::Monitoring::AckRawMonitoringClientProducer>},
    {"zip", &Make<Transports::Zip::AckRawZipClientProducer>},
    {"tls", &Make<Transports::Tls::AckRawTlsClientProducer>},
    {"rudp", &Make<Transports::RUdp::AckRawRUdpClientProducer>},
    {"rudp2", &Make<Transports::RUdp::AckReliableRawUdpProducer>},
    {"reliable", &Make<Transports::Reliable::AckRawReliableClientProducerNew>},
    {"rudp3", &Make<Transports::RUdp3::AckRUdp3ClientProducer>},
    {"tcp", &Make<Transports::Tcp::AckRawTcpClientProducer>},
    {"reconnectable", &Make<Transports::Reconnectable::AckRawReconnectableClientProducer>},
    {"log", &Make<Transports::Logging::AckRawLoggerClientProducer>},
    {"udp_rr", &Make<Transports::Udp::NoAckRRUdpClientProducer>},
    {"udp", &Make<Transports::Udp::NoAckUnreliableRawUdpClientProducer>},
    {"seal", &Make<Transports::Seal::NoAckSealClientProducer>},
};

}  // namespace

const ClientTransportFactory::ProducerEntry* ClientTransportFactory::Producers(size_t& count) {
  count = sizeof(PRODUCERS) / sizeof(PRODUCERS[0]);
  return PRODUCERS;
}

const ClientTransportFactory::RegistrationGroup* ClientTransportFactory::RegistrationGroups(size_t& count) {
  // No group yet.
  count = 0;
  return nullptr;
}

}  // namespace Transport

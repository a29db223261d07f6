// The client factory's built-in producers, in registration order, and its
// registration groups. A transport kind that joins the client fills its
// entry here (a maker of its client producer); a group of further producers
// is a named RegisterAll function.

#include "net/transport/TransportFactory.h"
#include "net/transport/direct/DirectTransport.h"
#include "net/transport/layers/LoggingLayer.h"
#include "net/transport/layers/MonitoringLayer.h"
#include "net/transport/layers/ZipLayer.h"

namespace Transport {

namespace {

template <class TProducer>
std::unique_ptr<ITransportProducer> Make() {
  return std::make_unique<TProducer>();
}

const ClientTransportFactory::ProducerEntry kProducers[] = {
    {"direct", &Make<Transports::Direct::AckRawDirectClientProducer>},
    {"monitor", &Make<Transports::Monitoring::AckRawMonitoringClientProducer>},
    {"zip", &Make<Transports::Zip::AckRawZipClientProducer>},
    {"rudp", nullptr},           // the rewritten reliable chain over udp_rr
    {"rudp2", nullptr},          // the rewritten reliable chain over udp
    {"reliable", nullptr},       // reliable delivery over datagrams
    {"rudp3", nullptr},          // the reliable-UDP library's client
    {"tcp", nullptr},            // the TCP client
    {"reconnectable", nullptr},  // reconnecting sessions
    {"log", &Make<Transports::Logging::AckRawLoggerClientProducer>},
    {"udp_rr", nullptr},         // UDP request/response
    {"udp", nullptr},            // plain UDP
};

}  // namespace

const ClientTransportFactory::ProducerEntry* ClientTransportFactory::Producers(size_t& count) {
  count = sizeof(kProducers) / sizeof(kProducers[0]);
  return kProducers;
}

const ClientTransportFactory::RegistrationGroup* ClientTransportFactory::RegistrationGroups(size_t& count) {
  // No group yet.
  count = 0;
  return nullptr;
}

}  // namespace Transport

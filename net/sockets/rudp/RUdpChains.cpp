/*
 * Expands short params of the form "address/seconds" into a longer chain name and lets the factory
 * construct the transport from it. One parser serves both kinds of producer; they differ in the
 * text they write and in whether the caller's runner goes along. Params that do not parse give
 * null, and the factory is not called.
 */
#include "net/sockets/rudp/RUdpChains.h"

#include "core/NumberText.h"

namespace Transport::Transports::RUdp {

bool ParseRUdpParams(std::string_view params, std::string& address, int32_t& timeoutSeconds) {
  address.clear();
  timeoutSeconds = 0;
  const size_t slash = params.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view second = params.substr(slash + 1);
  const size_t nextSlash = second.find('/');
  if (nextSlash != std::string_view::npos) second = second.substr(0, nextSlash);
  int32_t seconds = 0;
  if (!Shared::Numeric::TryParseInt32(second, seconds)) return false;
  // The outputs are filled only once the number has parsed, so a failure leaves them as cleared
  // above.
  address = std::string(params.substr(0, slash));
  timeoutSeconds = seconds;
  return true;
}

std::string BaseAckRawRUdpProducer::Rewrite(const std::string& address, int32_t timeoutSeconds) {
  return "reliable1|reliable2|" + std::to_string(timeoutSeconds) + ":udp_rr|" + address;
}

std::unique_ptr<Abstractions::ITransport> BaseAckRawRUdpProducer::ProduceChain(std::string_view params,
                                                                             Abstractions::ITransportFactory& factory) {
  std::string address;
  int32_t seconds = 0;
  if (!Parse(params, address, seconds)) return nullptr;
  // The factory gets a null runner: both callers leave their runner parameter unused.
  return factory.Construct(Rewrite(address, seconds), nullptr);
}

std::unique_ptr<Abstractions::ITransport> AckRawRUdpClientProducer::Produce(std::string_view params,
                                                                           Abstractions::ITransportFactory& factory,
                                                                           Shared::IPeriodicLogicRunner*) {
  return ProduceChain(params, factory);
}

std::unique_ptr<Abstractions::ITransport> AckRawRUdpServerProducer::Produce(std::string_view params,
                                                                           Abstractions::ITransportFactory& factory,
                                                                           Shared::IPeriodicLogicRunner*) {
  return ProduceChain(params, factory);
}

std::string AckReliableRawUdpProducer::Rewrite(const std::string& address, int32_t timeoutSeconds) {
  return "reliable|" + std::to_string(timeoutSeconds) + ":udp|" + address;
}

std::unique_ptr<Abstractions::ITransport> AckReliableRawUdpProducer::Produce(std::string_view params,
                                                                            Abstractions::ITransportFactory& factory,
                                                                            Shared::IPeriodicLogicRunner* logicRunner) {
  std::string address;
  int32_t seconds = 0;
  if (!Parse(params, address, seconds)) return nullptr;
  // Unlike ProduceChain, this hands the caller's runner on to the constructed chain.
  return factory.Construct(Rewrite(address, seconds), logicRunner);
}

}  // namespace Transport::Transports::RUdp

#pragma once

// Short names for reliable delivery over UDP. "rudp2|A/N" builds the chain
// "reliable|N:udp|A" (the reliable layer with an N-second disconnect
// time-out over a raw UDP transport of host and port A) on the same factory
// and runner. "rudp|A/N" rewrites to "reliable1|reliable2|N:udp_rr|A",
// layers that no producer of this client provides, so it builds nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/transport/Abstractions.h"

namespace Transport::Transports::RUdp {

struct RUdpInfo {
  static constexpr std::string_view TransportName = "rudp";
  static constexpr std::string_view ReliableUdpTransportName = "rudp2";
};

// Host and port, "/", the time-out in seconds (blanks and a sign allowed);
// false, with A empty and the time-out 0, when any piece is missing.
bool ParseRUdpParams(std::string_view params, std::string& address, int32_t& timeoutSeconds);

class BaseAckRawRUdpProducer : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(RUdpInfo::TransportName); }
  static bool Parse(std::string_view params, std::string& address, int32_t& timeoutSeconds) {
    return ParseRUdpParams(params, address, timeoutSeconds);
  }
  // "reliable1|reliable2|" N ":udp_rr|" A.
  static std::string Rewrite(const std::string& address, int32_t timeoutSeconds);

 protected:
  std::unique_ptr<Abstractions::ITransport> ProduceChain(std::string_view params, Abstractions::ITransportFactory& factory);
};

class AckRawRUdpClientProducer final : public BaseAckRawRUdpProducer {
 public:
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};

class AckRawRUdpServerProducer final : public BaseAckRawRUdpProducer {
 public:
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};

// Builds whichever side its factory builds.
class AckReliableRawUdpProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(RUdpInfo::ReliableUdpTransportName); }
  static bool Parse(std::string_view params, std::string& address, int32_t& timeoutSeconds) {
    return ParseRUdpParams(params, address, timeoutSeconds);
  }
  // "reliable|" N ":udp|" A.
  static std::string Rewrite(const std::string& address, int32_t timeoutSeconds);
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};

}  // namespace Transport::Transports::RUdp

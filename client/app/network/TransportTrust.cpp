/*
 * Turns the built-in configuration into the TLS layer's client trust and tests server addresses
 * against the same configuration. The address checks keep no state and do not depend on the trust
 * being installed.
 */
#include "client/app/network/TransportTrust.h"

#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "net/transport/layers/TlsLayer.h"

namespace Client::Network {

bool ApplyTransportTrust(const Client::YALGameConfig& config) {
  using namespace Transport::Transports::Tls;
  ClientTrust trust;
  std::string error;
  const bool read = ParsePins(config.tlsPinnedKeys, trust.PinnedKeys, error);
  if (!read) {
    Shared::Log::e("The built-in configuration's tlsPinnedKeys do not read, no pin is trusted: {0}", error);
    // Drops whatever was parsed before the failure. The empty list also makes UseSystemStore true
    // below, so a trust is installed even when false is returned.
    trust.PinnedKeys.clear();
  }
  // Pins stand alone unless the system's store is wanted beside them.
  trust.UseSystemStore = trust.PinnedKeys.empty() || config.useSystemCertificates;
  SetClientTrust(std::move(trust));
  return read;
}

bool MetaAddressAllowed(const std::string& address, const Client::YALGameConfig& config, std::string& reason) {
  // With allowPlainMetaConnection set, every address passes; `reason` is written only on a
  // refusal.
  if (Transport::Transports::Tls::IsEncryptedChain(address) || config.allowPlainMetaConnection) return true;
  reason = "the meta server's address has no tls layer and the built-in configuration allows no plain connection";
  return false;
}

bool RelayAddressAllowed(const std::string& address, const Client::YALGameConfig& config, std::string& reason) {
  if (Transport::Transports::Tls::IsEncryptedChain(address) || config.allowPlainMetaConnection) return true;
  reason = "the relay's address has no tls or seal layer and the built-in configuration allows no plain connection";
  return false;
}

}  // namespace Client::Network

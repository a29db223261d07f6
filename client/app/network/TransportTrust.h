#pragma once

// Whom the client's connections trust, from the built-in configuration
// alone: the TLS layer's anchors (pinned keys and, unless pins alone are
// wanted, the system's store) and whether the meta connection may go
// without TLS, which only a built-in configuration that allows it (a
// developers' build, a test rig) permits; the relay connections of found
// battles follow the same rule.

#include <string>

namespace Client {
struct YALGameConfig;
}

namespace Client::Network {

// Installs the TLS layer's client trust of the configuration; false, with
// one ERROR line, when its pins do not read (none are then trusted).
bool ApplyTransportTrust(const Client::YALGameConfig& config);

// Whether a meta connection to `address` may be made; otherwise the reason.
bool MetaAddressAllowed(const std::string& address, const Client::YALGameConfig& config, std::string& reason);
// The same for the relay address a found battle names: the battle's key
// goes only encrypted unless plain connections are allowed.
bool RelayAddressAllowed(const std::string& address, const Client::YALGameConfig& config, std::string& reason);

}  // namespace Client::Network

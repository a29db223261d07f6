// The meta connection the login answer names is made only through the tls
// layer, unless the built-in configuration allows a plain one; the TLS
// layer trusts what the built-in configuration pins.

#include <gtest/gtest.h>

#include <string>

#include "client/app/network/TransportTrust.h"
#include "client/app/config/YALGameConfig.h"
#include "net/transport/layers/TlsLayer.h"
#include "testing/LogCapture.h"

namespace {

using Transport::Transports::Tls::ClientTrust;
using Transport::Transports::Tls::CurrentClientTrust;
using Transport::Transports::Tls::SetClientTrust;

// Saves the client trust settings when constructed and puts them back when destroyed.
// ApplyTransportTrust changes what CurrentClientTrust returns, so without this the last case would
// stay in force for later tests in the same process.
struct TrustKept {
  ClientTrust before = CurrentClientTrust();
  ~TrustKept() { SetClientTrust(before); }
};

TEST(TransportTrust, APlainMetaOrRelayAddressIsRefusedUnlessTheBuiltInConfigurationAllowsIt) {
  struct Case {
    const char* address;
    bool allowPlain;
    bool allowed;
  };
  // The same table drives both the meta and the relay check, so the two must agree on each
  // address. The tls layer may sit behind other layers, as in "zip|tls|...", and a seal layer is
  // accepted as well. The plain tcp address appears twice and only the flag turns its answer
  // around.
  const Case cases[] = {
      {"tls|tcp|127.0.0.1:47702", false, true},
      {"zip|tls|reconnectable|30:tcp|127.0.0.1:47702", false, true},
      {"tls|meta.example:tcp|10.0.0.1:7000", false, true},
      {"tcp|127.0.0.1:47702", false, false},
      {"zip|reconnectable|30:tcp|127.0.0.1:47702", false, false},
      {"tcp|127.0.0.1:47702", true, true},
      // The relay's chains: tls over rudp3, sealed datagrams; plain rudp3
      // carries the battle's key in its connection request.
      {"tls|rudp3|127.0.0.1:47704/30", false, true},
      {"reliable|30:seal|udp|127.0.0.1:47704", false, true},
      {"rudp3|127.0.0.1:47704/30", false, false},
      {"reliable|30:udp|127.0.0.1:47704", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Client::YALGameConfig config;
    config.allowPlainMetaConnection = c.allowPlain;
    std::string reason;
    EXPECT_EQ(Client::Network::MetaAddressAllowed(c.address, config, reason), c.allowed);
    // A reason is set exactly when the address is refused. It is cleared before the relay check so
    // that text left by the meta check cannot satisfy it.
    EXPECT_EQ(reason.empty(), c.allowed) << reason;
    reason.clear();
    EXPECT_EQ(Client::Network::RelayAddressAllowed(c.address, config, reason), c.allowed);
    EXPECT_EQ(reason.empty(), c.allowed) << reason;
  }
}

TEST(TransportTrust, PinsOfTheBuiltInConfigurationStandAloneUnlessTheSystemStoreIsAskedFor) {
  TrustKept kept;
  // 43 characters and one "=" make 44, the base64 length of a 32-byte SHA-256 digest, so the pin
  // is well formed.
  const std::string pin = "sha256/" + std::string(43, 'A') + "=";
  struct Case {
    std::string pins;
    bool system;
    bool read;
    size_t pinCount;
    bool usesSystem;
  };
  // One pin alone turns the system store off, and asking for the store keeps both. Without pins
  // the store is used even though the flag is false. An unreadable pin makes the call return
  // false, with no pins kept and the store in use.
  const Case cases[] = {
      {pin, false, true, 1, false},
      {pin, true, true, 1, true},
      {"", false, true, 0, true},
      {"sha1/nothing", false, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pins);
    Testing::LogCapture log;
    Client::YALGameConfig config;
    config.tlsPinnedKeys = c.pins;
    config.useSystemCertificates = c.system;
    EXPECT_EQ(Client::Network::ApplyTransportTrust(config), c.read);
    const ClientTrust trust = CurrentClientTrust();
    EXPECT_EQ(trust.PinnedKeys.size(), c.pinCount);
    EXPECT_EQ(trust.UseSystemStore, c.usesSystem);
  }
}

}  // namespace

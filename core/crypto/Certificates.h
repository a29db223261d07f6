#pragma once

// Self-signed server certificates for hosts of our own: the offline
// servers' keys made at build time and the tests' loopback servers. A new
// P-256 key, the names as subject alternative names, serverAuth only.

#include <cstdint>
#include <string>
#include <vector>

namespace Shared::Crypto {

struct SelfSignedCertificate {
  std::string CertificatePem;
  std::string PrivateKeyPem;
};

// Throws std::runtime_error when the crypto library refuses.
SelfSignedCertificate MakeSelfSignedCertificate(const std::vector<std::string>& dnsNames,
                                                const std::vector<std::string>& ipAddresses, int32_t days);

}  // namespace Shared::Crypto

#pragma once

// A self-signed certificate and key for a test's loopback https or TLS
// server ("localhost", 127.0.0.1), as PEM texts and as files in a folder.

#include <string>

#include "core/crypto/Certificates.h"
#include "testing/TempFolder.h"

namespace Testing {

struct TestCertificate {
  std::string CertificatePem;
  std::string PrivateKeyPem;
  std::string CertificateFile;
  std::string PrivateKeyFile;
};

inline TestCertificate MakeTestCertificate(const TempFolder& folder) {
  const auto made = Shared::Crypto::MakeSelfSignedCertificate({"localhost"}, {"127.0.0.1"}, 1);
  folder.WriteText("cert.pem", made.CertificatePem);
  folder.WriteText("key.pem", made.PrivateKeyPem);
  return TestCertificate{made.CertificatePem, made.PrivateKeyPem, folder / "cert.pem", folder / "key.pem"};
}

}  // namespace Testing

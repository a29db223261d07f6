/*
 * Builds a self-signed P-256 server certificate and returns it with its private key, both as PEM
 * text. The key is made first, then the certificate's fields and extensions are filled in, and
 * signing comes last because the signature covers what the certificate holds at that moment. A
 * refused key, extension or signature becomes an exception that carries OpenSSL's queued errors.
 */
#include "core/crypto/Certificates.h"

#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/ScopeExit.h"

namespace Shared::Crypto {

namespace {

// Empties the calling thread's OpenSSL error queue, oldest entry first, so a later report does not
// repeat these. Two entries come out as "first; second".
std::string OpenSslErrors() {
  std::string text;
  while (const unsigned long code = ERR_get_error()) {
    char line[256];
    ERR_error_string_n(code, line, sizeof(line));
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text.empty() ? std::string("no detail") : text;
}

std::string Pem(X509* certificate) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, certificate);
  char* data = nullptr;
  // The pointer leads into the BIO's own buffer, so the text is copied out before the BIO is
  // freed.
  const long length = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<size_t>(length));
  BIO_free(bio);
  return out;
}

// With no cipher and no passphrase the key is written unencrypted, so the returned text is itself
// secret.
std::string Pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<size_t>(length));
  BIO_free(bio);
  return out;
}

void AddExtension(X509* certificate, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Subject and issuer are the same certificate because it signs itself.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (extension == nullptr) throw std::runtime_error("certificate extension refused: " + OpenSslErrors());
  // The certificate takes its own copy, so ours still has to be freed; -1 appends it after the
  // extensions already there.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

}  // namespace

SelfSignedCertificate MakeSelfSignedCertificate(const std::vector<std::string>& dnsNames,
                                                const std::vector<std::string>& ipAddresses, int32_t days) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (key == nullptr) throw std::runtime_error("no P-256 key: " + OpenSslErrors());
  X509* certificate = X509_new();
  ScopeExit free([&] {
    X509_free(certificate);
    EVP_PKEY_free(key);
  });
  // Versions count from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(certificate, 2);
  BIGNUM* serial = BN_new();
  BN_rand(serial, 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(certificate));
  BN_free(serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  // Counted from now, not from the start set an hour back: 30 days gives 2592000 seconds.
  X509_gmtime_adj(X509_getm_notAfter(certificate), static_cast<long>(days) * 86400L);
  X509_set_pubkey(certificate, key);
  const std::string commonName = !dnsNames.empty() ? dnsNames.front() : (!ipAddresses.empty() ? ipAddresses.front() : "server");
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  // Two host names give "DNS:a,DNS:b"; with both lists empty the extension is left out.
  std::string names;
  for (const std::string& n : dnsNames) names += (names.empty() ? "" : ",") + std::string("DNS:") + n;
  for (const std::string& ip : ipAddresses) names += (names.empty() ? "" : ",") + std::string("IP:") + ip;
  if (!names.empty()) AddExtension(certificate, NID_subject_alt_name, names);
  AddExtension(certificate, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(certificate, NID_key_usage, "critical,digitalSignature");
  AddExtension(certificate, NID_ext_key_usage, "serverAuth");
  if (X509_sign(certificate, key, EVP_sha256()) <= 0) throw std::runtime_error("certificate not signed: " + OpenSslErrors());
  return SelfSignedCertificate{Pem(certificate), Pem(key)};
}

}  // namespace Shared::Crypto

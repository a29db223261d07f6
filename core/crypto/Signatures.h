#pragma once

// Ed25519 signatures (through the crypto library) and the signed document
// that carries a remote answer with its signature:
//
//   {"payload":"<the answer's text>","signature":"<Base64 of 64 bytes>"}
//
// The signature covers the payload's bytes exactly as they stand in the
// string, so no canonical form is needed. Keys travel as Base64 of their 32
// raw bytes; a key pair's private half never leaves the process that made
// it except through WritePrivateKey.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Shared::Crypto {

using Ed25519PublicKey = std::array<uint8_t, 32>;
using Ed25519PrivateKey = std::array<uint8_t, 32>;
using Ed25519Signature = std::array<uint8_t, 64>;

struct Ed25519KeyPair {
  Ed25519PublicKey Public{};
  Ed25519PrivateKey Private{};
};

class Ed25519 {
 public:
  // A new pair from the system's random source; none when it fails.
  static std::optional<Ed25519KeyPair> Generate();
  // The public half of a private key; none when it is not one.
  static std::optional<Ed25519PublicKey> PublicOf(const Ed25519PrivateKey& key);
  static std::optional<Ed25519Signature> Sign(const Ed25519PrivateKey& key, std::string_view message);
  static bool Verify(const Ed25519PublicKey& key, std::string_view message, const Ed25519Signature& signature);

  // Base64 of the 32 bytes, and back (none for any other text).
  static std::string KeyText(const Ed25519PublicKey& key);
  static std::optional<Ed25519PublicKey> ParsePublicKey(std::string_view text);
  static std::string WritePrivateKey(const Ed25519PrivateKey& key);
  static std::optional<Ed25519PrivateKey> ParsePrivateKey(std::string_view text);
};

// SHA-256 of the bytes.
std::array<uint8_t, 32> Sha256(const uint8_t* data, size_t size);

class SignedDocument {
 public:
  // Bounds the envelope's nesting and the payload a document may carry.
  static constexpr size_t MAX_BYTES = size_t(4) << 20;

  // The envelope of `payload` signed with `key`; throws std::runtime_error
  // when the crypto library refuses or the payload is not UTF-8 text.
  static std::string Seal(std::string_view payload, const Ed25519PrivateKey& key);

  // The payload when `text` is an envelope whose signature `publicKeyText`
  // (Base64, as the built-in configuration holds it) verifies. Otherwise
  // none and `reason` says which: no key to check with, not a signed
  // document, or a signature that does not verify.
  static std::optional<std::string> Open(std::string_view text, std::string_view publicKeyText, std::string& reason);
};

}  // namespace Shared::Crypto

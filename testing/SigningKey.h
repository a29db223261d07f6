#pragma once

// The tests' own configuration signing key: one Ed25519 pair per process,
// the built-in configuration member that names its public half, and the
// signed documents a remote host of a test serves.

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/crypto/Signatures.h"

namespace Testing {

inline const Shared::Crypto::Ed25519KeyPair& TestSigningKey() {
  static const Shared::Crypto::Ed25519KeyPair pair = [] {
    auto made = Shared::Crypto::Ed25519::Generate();
    if (!made) throw std::runtime_error("no Ed25519 key");
    return *made;
  }();
  return pair;
}

// Base64 of the public half, as the built-in configuration holds it.
inline std::string TestPublicKeyText() { return Shared::Crypto::Ed25519::KeyText(TestSigningKey().Public); }

// `"configPublicKey":"..."`, to put into a built-in configuration text.
inline std::string TestPublicKeyMember() { return "\"configPublicKey\":\"" + TestPublicKeyText() + "\""; }

// `payload` as a signed document of the test key.
inline std::string Signed(std::string_view payload) {
  return Shared::Crypto::SignedDocument::Seal(payload, TestSigningKey().Private);
}

}  // namespace Testing

/*
 * Makes, stores and uses Ed25519 keys through OpenSSL's EVP interface, and wraps a text with its
 * signature in a small JSON envelope. Seal signs the payload and writes the envelope; Open
 * reverses it, handing the payload out only after the signature has verified against the given
 * public key. Keys and signatures are fixed-size raw arrays in memory and Base64 as text, and the
 * OpenSSL objects built from them live for a single call. No state is kept between calls.
 */
#include "core/crypto/Signatures.h"

#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "core/text/Base64.h"
#include "platform/json/Json.h"

namespace Shared::Crypto {

namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

// Accepts only text that decodes to N bytes exactly, so a truncated or overlong key or signature
// is refused here instead of being padded or cut.
template <size_t N>
std::optional<std::array<uint8_t, N>> DecodeExactly(std::string_view text) {
  std::vector<uint8_t> bytes;
  if (!Text::Base64::Decode(text, bytes, N) || bytes.size() != N) return std::nullopt;
  std::array<uint8_t, N> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

}  // namespace

std::optional<Ed25519KeyPair> Ed25519::Generate() {
  EVP_PKEY* raw = nullptr;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  if (context == nullptr) return std::nullopt;
  const bool made = EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &raw) == 1;
  EVP_PKEY_CTX_free(context);
  if (!made) return std::nullopt;
  // Owned from here on, so the early returns below free the key.
  KeyPtr key(raw);
  Ed25519KeyPair pair;
  // The length goes in as the room available and comes back as the bytes written, which is why it
  // is set again before the public half is read.
  size_t length = pair.Private.size();
  if (EVP_PKEY_get_raw_private_key(key.get(), pair.Private.data(), &length) != 1 || length != 32) return std::nullopt;
  length = pair.Public.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), pair.Public.data(), &length) != 1 || length != 32) return std::nullopt;
  return pair;
}

// The public half is computed from the private bytes, so a stored private key is enough to restore
// the pair.
std::optional<Ed25519PublicKey> Ed25519::PublicOf(const Ed25519PrivateKey& privateKey) {
  KeyPtr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(), privateKey.size()));
  if (!key) return std::nullopt;
  Ed25519PublicKey out{};
  size_t length = out.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), out.data(), &length) != 1 || length != 32) return std::nullopt;
  return out;
}

std::optional<Ed25519Signature> Ed25519::Sign(const Ed25519PrivateKey& privateKey, std::string_view message) {
  KeyPtr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(), privateKey.size()));
  ContextPtr context(EVP_MD_CTX_new());
  if (!key || !context) return std::nullopt;
  Ed25519Signature signature{};
  size_t length = signature.size();
  // The digest argument stays null because Ed25519 does its own hashing and takes the whole
  // message in one call; naming a digest makes the initialisation fail.
  if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1 ||
      length != signature.size()) {
    return std::nullopt;
  }
  return signature;
}

bool Ed25519::Verify(const Ed25519PublicKey& publicKey, std::string_view message, const Ed25519Signature& signature) {
  KeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
  ContextPtr context(EVP_MD_CTX_new());
  if (!key || !context) return false;
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // The result is 1 for a match, 0 for a mismatch and possibly negative for an error, so it is
  // compared with 1; a plain truth test would accept an error as a valid signature.
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::string Ed25519::KeyText(const Ed25519PublicKey& key) { return Text::Base64::Encode(key.data(), key.size()); }

std::optional<Ed25519PublicKey> Ed25519::ParsePublicKey(std::string_view text) { return DecodeExactly<32>(text); }

std::string Ed25519::WritePrivateKey(const Ed25519PrivateKey& key) {
  return Text::Base64::Encode(key.data(), key.size());
}

std::optional<Ed25519PrivateKey> Ed25519::ParsePrivateKey(std::string_view text) { return DecodeExactly<32>(text); }

// An empty input is valid and gives SHA-256's digest of no bytes.
std::array<uint8_t, 32> Sha256(const uint8_t* data, size_t size) {
  std::array<uint8_t, 32> out{};
  unsigned int length = 0;
  EVP_Digest(data, size, out.data(), &length, EVP_sha256(), nullptr);
  return out;
}

std::string SignedDocument::Seal(std::string_view payload, const Ed25519PrivateKey& key) {
  // Signs the raw payload, before JSON escaping. The payload {"a":1} is signed as 7 bytes although
  // its quotes are written with backslashes in the envelope; parsing removes them again, so Open
  // verifies the same 7 bytes.
  const std::optional<Ed25519Signature> signature = Ed25519::Sign(key, payload);
  if (!signature) throw std::runtime_error("the crypto library refused to sign");
  Platform::Json::OrderedValue root = Platform::Json::OrderedValue::object();
  root["payload"] = std::string(payload);
  root["signature"] = Text::Base64::Encode(signature->data(), signature->size());
  // A JSON string carries text only: strict, so no byte is replaced and the
  // envelope holds exactly the bytes signed.
  try {
    return root.dump(-1, ' ', false, Platform::Json::OrderedValue::error_handler_t::strict);
  } catch (const std::exception&) {
    throw std::runtime_error("the payload to sign is not UTF-8 text");
  }
}

// The checks run from cheapest to dearest, and the first that fails sets `reason`; on success
// `reason` is left as it was.
std::optional<std::string> SignedDocument::Open(std::string_view text, std::string_view publicKeyText,
                                                std::string& reason) {
  const std::optional<Ed25519PublicKey> key = Ed25519::ParsePublicKey(publicKeyText);
  if (!key) {
    reason = "the built-in configuration holds no key to check signatures with";
    return std::nullopt;
  }
  // Measured on the whole envelope, escapes and signature included, and before parsing, so
  // oversized input costs no parsing work. Exactly 4194304 bytes still pass.
  if (text.size() > MAX_BYTES) {
    reason = "the answer is larger than a signed document may be";
    return std::nullopt;
  }
  std::string payload;
  std::string signatureText;
  try {
    const Platform::Json::Value root = Platform::Json::ParseObject(text, 4);
    const auto p = root.find("payload");
    const auto s = root.find("signature");
    // Both members must be present and be strings; a number or null in either place counts as
    // unsigned, just as text that does not parse does.
    if (p == root.end() || s == root.end() || !p->is_string() || !s->is_string()) {
      reason = "the answer is not signed";
      return std::nullopt;
    }
    // Copied out because the parsed document ends with the try block.
    payload = p->get<std::string>();
    signatureText = s->get<std::string>();
  } catch (const std::exception&) {
    reason = "the answer is not signed";
    return std::nullopt;
  }
  const std::optional<Ed25519Signature> signature = DecodeExactly<64>(signatureText);
  // A signature of the wrong length and one that does not match give the same reason.
  if (!signature || !Ed25519::Verify(*key, payload, *signature)) {
    reason = "the answer's signature does not verify";
    return std::nullopt;
  }
  return payload;
}

}  // namespace Shared::Crypto

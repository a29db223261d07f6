#include "fuzz/bodies/SignedDocumentFuzz.h"

#include <exception>
#include <optional>
#include <string>

#include "core/crypto/Signatures.h"

namespace Shared::Crypto::Fuzz {

namespace {

// Fixed keys of the fuzz runs (inputs must stay reproducible); the
// private halves are the seeds of Ed25519 pairs, no secret of the product.
Ed25519PrivateKey FixedKey(uint8_t fill) {
  Ed25519PrivateKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(fill + i * 7);
  return key;
}

const Ed25519PrivateKey& FuzzKey() {
  static const Ed25519PrivateKey key = FixedKey(1);
  return key;
}

const std::string& FuzzPublicText() {
  static const std::string text = Ed25519::KeyText(*Ed25519::PublicOf(FuzzKey()));
  return text;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

bool OpenSignedDocument(const uint8_t* data, size_t size, SignedDocumentOutcome* outcome) {
  SignedDocumentOutcome local;
  SignedDocumentOutcome& out = outcome != nullptr ? *outcome : local;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string reason;
  const std::optional<std::string> opened = SignedDocument::Open(text, FuzzPublicText(), reason);
  out.Opened = opened.has_value();
  if (!opened && reason.empty()) return false;

  std::string sealed;
  try {
    sealed = SignedDocument::Seal(text, FuzzKey());
  } catch (const std::exception&) {
    return true;  // not text: nothing to sign
  }
  const std::optional<std::string> back = SignedDocument::Open(sealed, FuzzPublicText(), reason);
  if (!back || *back != text) return sealed.size() > SignedDocument::MAX_BYTES;
  out.RoundTrip = true;
  // Another key's public half does not open it.
  static const std::string other = Ed25519::KeyText(*Ed25519::PublicOf(FixedKey(100)));
  if (SignedDocument::Open(sealed, other, reason)) return false;
  // One changed character of the signature is refused.
  const size_t at = sealed.rfind("\"signature\":\"");
  if (at == std::string::npos) return false;
  std::string forged = sealed;
  char& c = forged[at + 13];
  c = c == 'A' ? 'B' : 'A';
  return !SignedDocument::Open(forged, FuzzPublicText(), reason);
}

std::vector<std::vector<uint8_t>> SignedDocumentSeeds() {
  const std::string payload = R"({"bundlesURL":"http://127.0.0.1:47700"})";
  const std::string good = SignedDocument::Seal(payload, FuzzKey());
  const std::string foreign = SignedDocument::Seal(payload, FixedKey(100));
  return {Bytes(good), Bytes(foreign), Bytes(payload),
          Bytes(R"({"payload":"{}","signature":"AAAA"})")};
}

}  // namespace Shared::Crypto::Fuzz

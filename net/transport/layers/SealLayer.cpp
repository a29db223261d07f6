/*
 * Seals the messages of an unreliable datagram transport end to end. A client sends a hello with
 * an X25519 half, the server answers with a signed welcome, and both derive one key per direction
 * from the agreed secret. After that Send seals each message under a rising counter and hands it
 * to the inner transport, while the Link handlers decode, check for replay, open and pass the
 * plain text up. Each side keeps its session state under one lock, released before a handler or
 * endpoint is called. The client queues sends until the keys are agreed.
 */
#include "net/transport/layers/SealLayer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "core/bytes/ConcurrentPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/crypto/Signatures.h"
#include "net/transport/TransportFactory.h"
#include "net/transport/layers/TlsLayer.h"

namespace Transport::Transports::Seal {

using Abstractions::IMessages;
using Shared::CollectableByteArraySegmentWrapper;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The three labels are part of the wire protocol: both ends feed the same bytes into the signature
// or the key derivation. Changing one on one side makes each handshake with the other side fail,
// or leaves the ends with different keys.
constexpr std::string_view WelcomeLabel = "seal welcome 1";
constexpr std::string_view ClientToServer = "seal 1 client to server";
constexpr std::string_view ServerToClient = "seal 1 server to client";
constexpr size_t TagBytes = 16;
// Kind byte, session number and counter: 13 bytes before the ciphertext. With the 16-byte tag
// behind it, a sealed message is 29 bytes longer than its plain text, which SealInfo::Overhead has
// to cover because SealBatch sizes its buffers by it.
constexpr size_t DataHeader = 1 + 4 + 8;

// Low byte first, whatever the host's own order: 0x01020304 is written as 04 03 02 01. The
// headers, the salt and the signed transcript all rely on both ends writing numbers this way.
void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void PutU64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
// Walks from the last byte to the first, so each shift makes room for the next lower byte: 04 03
// 02 01 reads back as 0x01020304.
uint32_t GetU32(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}
uint64_t GetU64(const uint8_t* at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}
uint16_t GetU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// A message's bytes: read in place when they are a plain segment, else
// copied into `scratch`. False for no bytes at all.
bool BytesOf(const Message& message, std::vector<uint8_t>& scratch, const uint8_t*& data, size_t& size) {
  // An array that is valid but empty passes with size 0, and `data` may then be null. On success
  // `data` points into the message or into `scratch`, so it holds until the message is released or
  // the scratch is used again.
  if (message.Data == nullptr || !message.Data->IsValid()) return false;
  const int32_t count = message.Data->Count();
  if (count < 0) return false;
  size = static_cast<size_t>(count);
  if (const auto* low = dynamic_cast<const Shared::ILowLevelByteArray*>(message.Data); low != nullptr && low->Array()) {
    data = low->Array()->data() + low->Offset();
    return true;
  }
  // The scratch grows and does not shrink, so `size`, not the vector's size, tells how many bytes
  // belong to this message.
  if (scratch.size() < size) scratch.resize(size);
  if (count > 0 && !message.Data->CopyTo(scratch, 0, 0, count)) return false;
  data = scratch.data();
  return true;
}

// The caller holds the new array's reference and must either put it in a message it passes on or
// release it. The size must fit an int32_t.
CollectableByteArraySegmentWrapper* Fresh(size_t size) {
  return CollectableByteArraySegmentWrapper::Construct(static_cast<int32_t>(size));
}
// The wrapper's part of the array need not start at its first byte, hence the offset.
uint8_t* BytesIn(CollectableByteArraySegmentWrapper* array) { return array->Array()->data() + array->Offset(); }

using Batch = Shared::Pooling::CollectableMacroOwner<Message>;
Batch* NewBatch() { return Shared::ConcurrentPools::Acquire<Batch>(); }

// HKDF with SHA-256, giving one 32-byte key. Secret and salt are the same for both directions;
// `info` alone makes the two keys differ. The chain stops at the first failing step, and freeing a
// null context is allowed, so one exit serves every case.
bool Hkdf(const std::array<uint8_t, 32>& secret, const std::array<uint8_t, 32>& salt, std::string_view info,
          uint8_t* out) {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  size_t length = 32;
  const bool ok = context != nullptr && EVP_PKEY_derive_init(context) == 1 &&
                  EVP_PKEY_CTX_set_hkdf_md(context, EVP_sha256()) == 1 &&
                  EVP_PKEY_CTX_set1_hkdf_salt(context, salt.data(), static_cast<int>(salt.size())) == 1 &&
                  EVP_PKEY_CTX_set1_hkdf_key(context, secret.data(), static_cast<int>(secret.size())) == 1 &&
                  EVP_PKEY_CTX_add1_hkdf_info(context, reinterpret_cast<const unsigned char*>(info.data()),
                                              static_cast<int>(info.size())) == 1 &&
                  EVP_PKEY_derive(context, out, &length) == 1 && length == 32;
  EVP_PKEY_CTX_free(context);
  return ok;
}

// The salt of both keys: the two public halves and the session number.
std::array<uint8_t, 32> Salt(const uint8_t* clientKey, const uint8_t* serverKey, uint32_t session) {
  // Client half, server half, then the session number, 68 bytes in all with 32-byte halves, hashed
  // to 32. Both ends must keep this order or they derive different keys from the same secret.
  std::vector<uint8_t> bytes(clientKey, clientKey + SealInfo::KeyBytes);
  bytes.insert(bytes.end(), serverKey, serverKey + SealInfo::KeyBytes);
  uint8_t number[4];
  PutU32(number, session);
  bytes.insert(bytes.end(), number, number + 4);
  return Shared::Crypto::Sha256(bytes.data(), bytes.size());
}

// What the server signs: both halves, the session and its identity.
std::vector<uint8_t> Transcript(const uint8_t* clientKey, uint32_t session, const uint8_t* serverKey,
                                const uint8_t* identity, size_t identitySize) {
  // The label in front ties the signature to this use of the identity key. The parts before the
  // identity have fixed lengths and the identity comes last, so no two different sets of values
  // give the same bytes. The client rebuilds this from its own half and the welcome, so order and
  // widths must match on both ends.
  std::vector<uint8_t> bytes(WelcomeLabel.begin(), WelcomeLabel.end());
  bytes.insert(bytes.end(), clientKey, clientKey + SealInfo::KeyBytes);
  uint8_t number[4];
  PutU32(number, session);
  bytes.insert(bytes.end(), number, number + 4);
  bytes.insert(bytes.end(), serverKey, serverKey + SealInfo::KeyBytes);
  bytes.insert(bytes.end(), identity, identity + identitySize);
  return bytes;
}

// Ed25519 keys sign the bytes themselves; the others their SHA-256.
const EVP_MD* DigestFor(const EVP_PKEY* key) {
  // OpenSSL takes Ed25519 with a null digest only, and through the one-shot sign and verify calls
  // used below.
  return EVP_PKEY_get_id(key) == EVP_PKEY_ED25519 ? nullptr : EVP_sha256();
}

bool Sign(EVP_PKEY* key, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& signature) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  size_t length = 0;
  // The first EVP_DigestSign has no output buffer and merely reports the largest size a signature
  // may have.
  bool ok = context != nullptr && EVP_DigestSignInit(context, nullptr, DigestFor(key), nullptr, key) == 1 &&
            EVP_DigestSign(context, nullptr, &length, bytes.data(), bytes.size()) == 1;
  if (ok) {
    signature.resize(length);
    ok = EVP_DigestSign(context, signature.data(), &length, bytes.data(), bytes.size()) == 1;
    // The second call sets the real length, which can be shorter: an ECDSA P-256 signature has
    // room for 72 bytes but often takes 70 or 71. Without this resize the welcome would carry
    // trailing bytes that the client then fails to verify.
    signature.resize(length);
  }
  EVP_MD_CTX_free(context);
  return ok;
}

bool Verify(const uint8_t* identity, size_t identitySize, const std::vector<uint8_t>& bytes, const uint8_t* signature,
            size_t signatureSize) {
  const unsigned char* at = identity;
  // d2i_PUBKEY moves `at` past what it parsed. Bytes left over after the key are refused, so the
  // identity is exactly one DER public key.
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &at, static_cast<long>(identitySize));
  if (key == nullptr || at != identity + identitySize) {
    EVP_PKEY_free(key);
    ERR_clear_error();
    return false;
  }
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const bool ok = context != nullptr && EVP_DigestVerifyInit(context, nullptr, DigestFor(key), nullptr, key) == 1 &&
                  EVP_DigestVerify(context, signature, signatureSize, bytes.data(), bytes.size()) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  // OpenSSL's error queue belongs to the thread. An error left here by a bad signature could be
  // taken for the failure of a later, unrelated OpenSSL call.
  ERR_clear_error();
  return ok;
}

// Both directions' keys from the agreed secret.
bool DeriveKeys(const std::array<uint8_t, 32>& secret, const uint8_t* clientKey, const uint8_t* serverKey,
                uint32_t session, SealKey& clientToServer, SealKey& serverToClient) {
  // The outputs are named by direction, not by role: the client passes its Out key first and its
  // In key second, the server the other way round. On false one of the two may already be set, so
  // neither is to be used.
  const std::array<uint8_t, 32> salt = Salt(clientKey, serverKey, session);
  uint8_t up[32];
  uint8_t down[32];
  const bool ok = Hkdf(secret, salt, ClientToServer, up) && Hkdf(secret, salt, ServerToClient, down) &&
                  clientToServer.Set(up) && serverToClient.Set(down);
  // The raw keys now live in the cipher contexts. OPENSSL_cleanse is used because a plain memset
  // of a dying local may be optimised away.
  OPENSSL_cleanse(up, sizeof(up));
  OPENSSL_cleanse(down, sizeof(down));
  return ok;
}

// Seals every message of a batch into a new one; messages too large for
// the room left are dropped (the layer above resends or gives up).
template <class NextCounter>
IMessages* SealBatch(IMessages* messages, SealKey& key, uint32_t session, int32_t clientId, size_t maxPlain,
                     std::vector<uint8_t>& scratch, NextCounter next) {
  // The source batch stays the caller's to release, and the result may be empty. Message ids stay
  // readable on the outer message, but the tag covers them, so a changed id makes opening fail.
  Batch* out = NewBatch();
  for (int32_t i = 0; i < messages->Count(); ++i) {
    const Message& message = messages->Item(i);
    const uint8_t* data = nullptr;
    size_t size = 0;
    // This check comes before next(), so a message left out here uses up no counter. One lost to a
    // failed seal does, which does no harm: the receiver's window accepts gaps.
    if (!BytesOf(message, scratch, data, size) || size > maxPlain) continue;
    CollectableByteArraySegmentWrapper* sealed = Fresh(static_cast<size_t>(SealInfo::Overhead) + size);
    if (!key.Seal(session, next(), message.Id.Id, clientId, data, size, BytesIn(sealed))) {
      sealed->Release();
      continue;
    }
    out->Put(Message{message.Id, sealed});
  }
  return out;
}

}  // namespace

namespace Detail {

// A fresh X25519 key and its public half.
struct Exchange {
  // Owned by this object, which is why copies are forbidden: two owners would free the key twice.
  EVP_PKEY* Key = nullptr;
  std::array<uint8_t, SealInfo::KeyBytes> Public{};
  Exchange() = default;
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() { EVP_PKEY_free(Key); }

  // Must succeed before Public or Agree is used. The length check makes sure the whole public half
  // was filled in.
  bool Make() {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
    const bool made = context != nullptr && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &Key) == 1;
    EVP_PKEY_CTX_free(context);
    size_t length = Public.size();
    return made && EVP_PKEY_get_raw_public_key(Key, Public.data(), &length) == 1 && length == Public.size();
  }
  // The shared secret with the peer's public half; false for a peer key
  // that gives none (or the all-zero one of a low-order point).
  bool Agree(const uint8_t* peer, std::array<uint8_t, 32>& secret) const {
    // The peer's bytes come straight from a datagram, so a failure here is ordinary input and the
    // errors are cleared. `secret` may hold bytes even when the result is false, and the callers
    // wipe it in both cases.
    EVP_PKEY* other = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer, SealInfo::KeyBytes);
    EVP_PKEY_CTX* context = other != nullptr ? EVP_PKEY_CTX_new(Key, nullptr) : nullptr;
    size_t length = secret.size();
    const bool agreed = context != nullptr && EVP_PKEY_derive_init(context) == 1 &&
                        EVP_PKEY_derive_set_peer(context, other) == 1 &&
                        EVP_PKEY_derive(context, secret.data(), &length) == 1 && length == secret.size();
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(other);
    ERR_clear_error();
    uint8_t any = 0;
    for (uint8_t b : secret) any |= b;
    return agreed && any != 0;
  }
};

}  // namespace Detail

using Detail::Exchange;

// ---------------------------------------------------------------- codec

bool DecodeSealed(const uint8_t* data, size_t size, SealedMessage& out) {
  // Checks the shape alone: no signature or tag is verified here. The pointers in `out` refer to
  // `data` and live no longer than it does, and after a false return `out` may be partly filled.
  if (data == nullptr || size == 0) return false;
  out = SealedMessage{};
  switch (data[0]) {
    case static_cast<uint8_t>(SealKind::Hello):
      // The length must match exactly, padding included. The server answers a hello with a welcome
      // of at most this size.
      if (size != static_cast<size_t>(SealInfo::HelloBytes)) return false;
      out.Kind = SealKind::Hello;
      out.ExchangeKey = data + 1;
      return true;
    case static_cast<uint8_t>(SealKind::Welcome): {
      // With an Ed25519 identity (44 bytes of DER, 64 of signature) and a 32-byte half, the
      // identity's length is at 37, the identity at 39, the signature's length at 83 and the
      // signature at 85, 149 bytes in all.
      size_t at = 1 + 4 + SealInfo::KeyBytes;
      if (size < at + 2) return false;
      out.Kind = SealKind::Welcome;
      out.Session = GetU32(data + 1);
      out.ExchangeKey = data + 5;
      out.IdentitySize = GetU16(data + at);
      at += 2;
      // The check above keeps `at` within `size`, so this subtraction cannot wrap. The extra 2
      // leaves room for the signature's length field, read next.
      if (out.IdentitySize == 0 || size - at < out.IdentitySize + 2) return false;
      out.Identity = data + at;
      at += out.IdentitySize;
      out.SignatureSize = GetU16(data + at);
      at += 2;
      // The signature must end exactly where the datagram does, so nothing unsigned can trail
      // behind it.
      if (out.SignatureSize == 0 || size - at != out.SignatureSize) return false;
      out.Signature = data + at;
      return true;
    }
    case static_cast<uint8_t>(SealKind::Data):
      // The shortest data message is an empty one, 29 bytes of header and tag. A 40-byte datagram
      // holds 40 - 13 - 16 = 11 bytes of ciphertext.
      if (size < DataHeader + TagBytes) return false;
      out.Kind = SealKind::Data;
      out.Session = GetU32(data + 1);
      out.Counter = GetU64(data + 5);
      out.Ciphertext = data + DataHeader;
      out.CiphertextSize = size - DataHeader - TagBytes;
      // Senders count from 1, and the replay window treats 0 as not fresh, so a zero counter is
      // malformed.
      return out.Counter != 0;
    default:
      return false;
  }
}

bool ReplayWindow::Fresh(uint64_t counter) const {
  // Tells whether a counter may still be accepted, without changing the window; Mark records it.
  // The two are apart so that a message can be opened in between.
  if (counter == 0) return false;
  if (counter > mNewest) return true;
  const uint64_t behind = mNewest - counter;
  // Too old to have a bit of its own any more. Whether it was seen is unknown, so it counts as
  // seen.
  if (behind >= static_cast<uint64_t>(SealInfo::ReplayWindow)) return false;
  // The bits form a ring indexed by the counter modulo the window size: bit 70 is word 1, bit 6. A
  // counter and the one a full window later share a bit, which is why Mark clears bits as it moves
  // on.
  const uint64_t bit = counter % static_cast<uint64_t>(SealInfo::ReplayWindow);
  return (mSeen[bit / 64] & (uint64_t{1} << (bit % 64))) == 0;
}

void ReplayWindow::Mark(uint64_t counter) {
  // Call this after the message has opened. Marking an unverified counter could push the window
  // far ahead and make the genuine messages behind it look old.
  const uint64_t size = static_cast<uint64_t>(SealInfo::ReplayWindow);
  if (counter > mNewest) {
    // Clear the bits of the counters the window moves over.
    const uint64_t step = counter - mNewest;
    // A jump of a whole window or more leaves no old bit valid. It also bounds the loop below to
    // fewer than one window's steps, however large the counter.
    if (step >= size) {
      mSeen.fill(0);
    } else {
      // From newest 5 to counter 8, the bits of 6, 7 and 8 are cleared and 8 is set afterwards. 6
      // and 7 stay open, so they are still accepted if they arrive late.
      for (uint64_t c = mNewest + 1; c <= counter; ++c) {
        const uint64_t bit = c % size;
        mSeen[bit / 64] &= ~(uint64_t{1} << (bit % 64));
      }
    }
    mNewest = counter;
  }
  const uint64_t bit = counter % size;
  mSeen[bit / 64] |= uint64_t{1} << (bit % 64);
}

SealKey::SealKey() : mSeal(EVP_CIPHER_CTX_new()), mOpen(EVP_CIPHER_CTX_new()) {
  if (mSeal == nullptr || mOpen == nullptr) throw std::bad_alloc();
}

SealKey::~SealKey() {
  EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(mSeal));
  EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(mOpen));
}

bool SealKey::Set(const uint8_t* key) {
  // Cipher and key are set once and stay in the contexts; Seal and Open then supply just a nonce.
  // The contexts are changed by each use, so calls on one SealKey must not overlap. The client's
  // state lock and the server's table lock see to that.
  return EVP_EncryptInit_ex(static_cast<EVP_CIPHER_CTX*>(mSeal), EVP_chacha20_poly1305(), nullptr, key, nullptr) == 1 &&
         EVP_DecryptInit_ex(static_cast<EVP_CIPHER_CTX*>(mOpen), EVP_chacha20_poly1305(), nullptr, key, nullptr) == 1;
}

namespace {
// The nonce is the counter: each key seals each counter once.
void NonceOf(uint64_t counter, uint8_t* nonce) {
  // Twelve bytes as ChaCha20-Poly1305 takes them: the counter in the first eight, low byte first,
  // then four zeros. Using a nonce twice under one key would break the cipher, so counters must
  // not restart while a key lives.
  std::memset(nonce, 0, 12);
  PutU64(nonce, counter);
}
// Authenticated beside the ciphertext: the header and both ids.
void AadOf(const uint8_t* header, uint32_t messageId, int32_t clientId, uint8_t* aad) {
  // 13 bytes of header, 4 of message id and 4 of client id. The ids are not in the sealed bytes
  // themselves, so both ends must supply the same values or the tag does not match.
  std::memcpy(aad, header, DataHeader);
  PutU32(aad + DataHeader, messageId);
  PutU32(aad + DataHeader + 4, static_cast<uint32_t>(clientId));
}
constexpr size_t AadBytes = DataHeader + 8;
}  // namespace

bool SealKey::Seal(uint32_t session, uint64_t counter, uint32_t messageId, int32_t clientId, const uint8_t* plain,
                   size_t size, uint8_t* out) {
  auto* context = static_cast<EVP_CIPHER_CTX*>(mSeal);
  // `out` needs room for the header, `size` bytes and the tag. The header is written first because
  // the authenticated data is copied from it.
  out[0] = static_cast<uint8_t>(SealKind::Data);
  PutU32(out + 1, session);
  PutU64(out + 5, counter);
  uint8_t nonce[12];
  NonceOf(counter, nonce);
  uint8_t aad[AadBytes];
  AadOf(out, messageId, clientId, aad);
  int length = 0;
  // The null cipher and key keep those given to Set. The update with a null output feeds the
  // authenticated data, which must go in before any plain text.
  if (EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, nonce) != 1 ||
      EVP_EncryptUpdate(context, nullptr, &length, aad, static_cast<int>(sizeof(aad))) != 1) {
    return false;
  }
  if (size > 0 && EVP_EncryptUpdate(context, out + DataHeader, &length, plain, static_cast<int>(size)) != 1) return false;
  // The tag exists only after the final step, so the order of these two calls matters. It is
  // written straight behind the ciphertext, where DecodeSealed leaves room for it.
  return EVP_EncryptFinal_ex(context, out + DataHeader + size, &length) == 1 &&
         EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(TagBytes), out + DataHeader + size) == 1;
}

bool SealKey::Open(const SealedMessage& message, uint32_t messageId, int32_t clientId, uint8_t* out) {
  auto* context = static_cast<EVP_CIPHER_CTX*>(mOpen);
  // The header is rebuilt from the decoded fields instead of being read from the datagram. It
  // comes out byte for byte the same, since DecodeSealed accepted the kind and read both numbers
  // whole.
  uint8_t header[DataHeader];
  header[0] = static_cast<uint8_t>(SealKind::Data);
  PutU32(header + 1, message.Session);
  PutU64(header + 5, message.Counter);
  uint8_t nonce[12];
  NonceOf(message.Counter, nonce);
  uint8_t aad[AadBytes];
  AadOf(header, messageId, clientId, aad);
  uint8_t tag[TagBytes];
  // CiphertextSize leaves the tag out, so the tag starts right behind the ciphertext.
  std::memcpy(tag, message.Ciphertext + message.CiphertextSize, TagBytes);
  int length = 0;
  if (EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, nonce) != 1 ||
      EVP_DecryptUpdate(context, nullptr, &length, aad, static_cast<int>(sizeof(aad))) != 1) {
    return false;
  }
  if (message.CiphertextSize > 0 &&
      EVP_DecryptUpdate(context, out, &length, message.Ciphertext, static_cast<int>(message.CiphertextSize)) != 1) {
    return false;
  }
  if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(TagBytes), tag) != 1) return false;
  const bool ok = EVP_DecryptFinal_ex(context, out + message.CiphertextSize, &length) == 1;
  if (!ok) ERR_clear_error();
  return ok;
}

SealCounts AtomicCounts::Read() const {
  // Four separate relaxed loads: each number is right by itself, but together they need not show
  // one moment. That is enough for statistics.
  return SealCounts{Accepted.load(std::memory_order_relaxed), Forged.load(std::memory_order_relaxed),
                    Replayed.load(std::memory_order_relaxed), Refused.load(std::memory_order_relaxed)};
}

// ---------------------------------------------------------------- client

struct NoAckSealClient::State {
  // Guards the handshake, the keys, the counter, the window, the queue and the scratch. Mine and
  // Pins are filled in before the inner transport starts. The lock is not recursive, so nothing
  // that takes it again may be called while it is held.
  std::mutex Lock;
  Exchange Mine;
  std::vector<Tls::PublicKeyPin> Pins;
  bool Agreed = false;
  bool WarnedUnpinned = false;
  uint32_t Session = 0;
  SealKey Out;
  SealKey In;
  // Shared by the queued messages and the later sends, and raised under the lock, so no two
  // messages get the same nonce.
  uint64_t NextCounter = 1;
  ReplayWindow Window;
  int32_t ClientId = 0;
  // Holds a reference of its own to each message, which the destructor drops if the keys were not
  // agreed in time.
  std::vector<Message> Queue;
  SteadyClock::time_point LastHello{};
  std::vector<uint8_t> Scratch;

  ~State() {
    for (Message& message : Queue) message.Release();
  }
};

class NoAckSealClient::Link final : public Abstractions::INoAckUnreliableRawClientHandler {
 public:
  explicit Link(NoAckSealClient* owner) : mOwner(owner) {}

  void OnStarted(Abstractions::INoAckUnreliableRawServerEndpoint* endpoint) override {
    // Stored before the hello is sent, because SendToServer drops a batch when there is no
    // endpoint.
    mOwner->mInnerEndpoint.store(endpoint, std::memory_order_release);
    SendHello(true);
    if (auto* handler = mOwner->mHandler.load(std::memory_order_acquire)) handler->OnStarted(mOwner);
  }

  void OnReceived(const Message& received) override {
    Message message = received;
    // Results are collected in these two and delivered after the lock is gone. A handler may
    // answer from OnReceived, and its Send takes the same lock.
    Shared::IMultiRefByteArray* plainOut = nullptr;
    IMessages* flushed = nullptr;
    {
      State& state = *mOwner->mState;
      std::lock_guard<std::mutex> lock(state.Lock);
      const uint8_t* data = nullptr;
      size_t size = 0;
      SealedMessage sealed;
      if (!BytesOf(message, state.Scratch, data, size) || !DecodeSealed(data, size, sealed) ||
          sealed.Kind == SealKind::Hello) {
        mOwner->mCounts.Forged.fetch_add(1, std::memory_order_relaxed);
      } else if (sealed.Kind == SealKind::Welcome) {
        // Once the keys are agreed, further welcomes, such as the answers to resent hellos, are
        // dropped without being counted. Taking one would replace the keys and the session in
        // mid-use.
        if (!state.Agreed) flushed = TakeWelcome(state, sealed);
      } else if (!state.Agreed || sealed.Session != state.Session) {
        mOwner->mCounts.Forged.fetch_add(1, std::memory_order_relaxed);
      } else if (!state.Window.Fresh(sealed.Counter)) {
        mOwner->mCounts.Replayed.fetch_add(1, std::memory_order_relaxed);
      } else {
        CollectableByteArraySegmentWrapper* plain = Fresh(sealed.CiphertextSize);
        // The server seals with client id 0, so 0 is what has to be authenticated here, not this
        // client's own id.
        if (state.In.Open(sealed, message.Id.Id, 0, BytesIn(plain))) {
          // Marked only now that the tag has proved the counter genuine.
          state.Window.Mark(sealed.Counter);
          mOwner->mCounts.Accepted.fetch_add(1, std::memory_order_relaxed);
          plainOut = plain;
        } else {
          plain->Release();
          mOwner->mCounts.Forged.fetch_add(1, std::memory_order_relaxed);
        }
      }
    }
    // The id is copied first because the message is released before the plain text is delivered.
    // The decoded pointers may lead into that message, so they are not used after the release.
    const MessageId id = message.Id;
    message.Release();
    if (flushed != nullptr) SendToServer(flushed);
    if (plainOut != nullptr) {
      if (auto* handler = mOwner->mHandler.load(std::memory_order_acquire)) {
        handler->OnReceived(Message{id, plainOut});
      } else {
        plainOut->Release();
      }
    }
  }

  void OnStopped() override {}

  // A hello now, or when the last one is older than the resend period.
  void SendHello(bool now) {
    // There is no timer behind this: a lost hello is repeated when the user sends again and the
    // resend period has passed. Once the keys are agreed nothing is sent.
    CollectableByteArraySegmentWrapper* hello = nullptr;
    {
      State& state = *mOwner->mState;
      std::lock_guard<std::mutex> lock(state.Lock);
      const SteadyClock::time_point at = SteadyClock::now();
      if (state.Agreed || (!now && at - state.LastHello < std::chrono::milliseconds(SealInfo::HelloResendMs))) return;
      // Set under the lock, so of several threads sending at once just one gets a hello out per
      // period.
      state.LastHello = at;
      hello = Fresh(static_cast<size_t>(SealInfo::HelloBytes));
      uint8_t* bytes = BytesIn(hello);
      // A pooled array may hold old bytes, so the padding is zeroed before the kind and the public
      // half are written. The hello is padded so that the welcome can be no larger than the
      // datagram that asked for it.
      std::memset(bytes, 0, static_cast<size_t>(SealInfo::HelloBytes));
      bytes[0] = static_cast<uint8_t>(SealKind::Hello);
      std::memcpy(bytes + 1, state.Mine.Public.data(), state.Mine.Public.size());
    }
    Batch* batch = NewBatch();
    batch->Put(Message{MessageId::Void(), hello});
    SendToServer(batch);
  }

  // Takes the batch over: it goes to the inner endpoint or is released here. Called without the
  // state's lock.
  void SendToServer(IMessages* batch) {
    auto* endpoint = mOwner->mInnerEndpoint.load(std::memory_order_acquire);
    if (endpoint == nullptr || batch->Count() == 0) {
      batch->Release();
      return;
    }
    endpoint->Send(batch);
  }

 private:
  // Under the state's lock: the queued messages sealed, or null when the
  // welcome is not the pinned server's.
  IMessages* TakeWelcome(State& state, const SealedMessage& welcome) {
    // The pin is the SHA-256 of the DER public key exactly as it came in the welcome.
    const auto pin = Shared::Crypto::Sha256(welcome.Identity, welcome.IdentitySize);
    const bool pinned = std::find(state.Pins.begin(), state.Pins.end(), pin) != state.Pins.end();
    const std::vector<uint8_t> transcript = Transcript(state.Mine.Public.data(), welcome.Session,
                                                       welcome.ExchangeKey, welcome.Identity, welcome.IdentitySize);
    std::array<uint8_t, 32> secret{};
    // The order counts: the pin says whose key it must be, the signature proves that the sender
    // holds it and answered this client's own hello, and only then is a secret agreed. A failure
    // leaves Agreed false, so a later good welcome is still taken.
    const bool agreed = pinned &&
                        Verify(welcome.Identity, welcome.IdentitySize, transcript, welcome.Signature,
                               welcome.SignatureSize) &&
                        state.Mine.Agree(welcome.ExchangeKey, secret) &&
                        DeriveKeys(secret, state.Mine.Public.data(), welcome.ExchangeKey, welcome.Session, state.Out,
                                   state.In);
    OPENSSL_cleanse(secret.data(), secret.size());
    if (!agreed) {
      mOwner->mCounts.Refused.fetch_add(1, std::memory_order_relaxed);
      if (!pinned && !state.WarnedUnpinned) {
        // One warning per client, since each resent hello may bring the same unpinned welcome
        // again.
        state.WarnedUnpinned = true;
        if (ILogger* log = mOwner->Log()) log->w("seal: a welcome came with a key that is not pinned; ignored");
      }
      return nullptr;
    }
    state.Agreed = true;
    state.Session = welcome.Session;
    // A copy of Agreed that can be read without the state's lock.
    mOwner->mAgreed.store(true, std::memory_order_release);
    Batch* queued = NewBatch();
    // The queue's references pass to the batch and are dropped with it, which is why the queue is
    // cleared without releasing them.
    for (Message& message : state.Queue) queued->Put(message);
    state.Queue.clear();
    // Sealing may overwrite the scratch that the welcome's pointers lead into, so this has to
    // follow the last use of them. Queued messages are sealed with the client id as it is now and
    // dropped if they exceed the present size limit.
    IMessages* sealed = SealBatch(queued, state.Out, state.Session, state.ClientId, MaxPlain(), state.Scratch,
                                  [&state] { return state.NextCounter++; });
    queued->Release();
    return sealed;
  }

  size_t MaxPlain() const { return static_cast<size_t>(std::max(0, mOwner->MessageMaxByteSize())); }

  NoAckSealClient* mOwner;
};

NoAckSealClient::NoAckSealClient(std::unique_ptr<Abstractions::INoAckUnreliableRawClient> inner)
    : mState(std::make_unique<State>()), mLink(std::make_unique<Link>(this)), mInner(std::move(inner)) {
  if (!mInner) throw std::invalid_argument("inner");
  // The pins are read once, here. Later changes to the client trust do not reach a transport that
  // already exists.
  mState->Pins = Tls::CurrentClientTrust().PinnedKeys;
  AppendControl(static_cast<Abstractions::IControl*>(static_cast<ISealControl*>(this)));
  AppendControl(static_cast<Abstractions::IControlProvider*>(mInner.get()));
}

NoAckSealClient::~NoAckSealClient() {
  // Stops first, while all members still exist. The inner transport is then destroyed by hand
  // because it calls mLink, which in turn uses mState.
  Stop(nullptr);
  mInner.reset();
}

std::string NoAckSealClient::ToString() const { return Type() + "<" + mInner->ToString() + ">"; }

bool NoAckSealClient::Init(Abstractions::INoAckUnreliableRawClientHandler* handler) {
  if (handler == nullptr) return false;
  mHandler.store(handler, std::memory_order_release);
  // The inner transport gets the link as its handler, so the user's handler sees opened messages
  // and no handshake traffic.
  return mInner->Init(mLink.get());
}

int32_t NoAckSealClient::MessageMaxByteSize() const {
  auto* endpoint = mInnerEndpoint.load(std::memory_order_acquire);
  // What is left of the inner limit after header and tag, and 0 before the inner transport has an
  // endpoint or when its limit is smaller than the overhead.
  return endpoint != nullptr ? std::max(0, endpoint->MessageMaxByteSize() - SealInfo::Overhead) : 0;
}

EndPointPtr NoAckSealClient::ServerEndPoint() const {
  auto* endpoint = mInnerEndpoint.load(std::memory_order_acquire);
  return endpoint != nullptr ? endpoint->ServerEndPoint() : Abstractions::VoidEndPoint::Instance();
}

void NoAckSealClient::SetClientId(int32_t clientId) {
  {
    std::lock_guard<std::mutex> lock(mState->Lock);
    // The server authenticates the client id its inner transport reports, so the id used for
    // sealing and the inner endpoint's id must agree. Both are set here, the sealing one first.
    mState->ClientId = clientId;
  }
  if (auto* endpoint = mInnerEndpoint.load(std::memory_order_acquire)) endpoint->SetClientId(clientId);
}

// Takes the batch over in every case but null. Ok before the keys are agreed means that the
// messages were queued, or lost if the queue was full.
SendResult NoAckSealClient::Send(IMessages* messages) {
  if (messages == nullptr) return SendResult::InvalidMessage;
  IMessages* sealed = nullptr;
  bool askAgain = false;
  {
    State& state = *mState;
    std::lock_guard<std::mutex> lock(state.Lock);
    if (!state.Agreed) {
      // Kept until the keys are agreed; past the bound they are lost, as
      // datagrams may be.
      for (int32_t i = 0; i < messages->Count(); ++i) {
        if (state.Queue.size() >= static_cast<size_t>(SealInfo::QueuedBeforeKeys)) break;
        // The batch is released below, so the queue takes a reference of its own.
        state.Queue.push_back(messages->Item(i).Acquire());
      }
      askAgain = true;
    } else {
      const size_t room = static_cast<size_t>(std::max(0, MessageMaxByteSize()));
      sealed = SealBatch(messages, state.Out, state.Session, state.ClientId, room, state.Scratch,
                         [&state] { return state.NextCounter++; });
    }
  }
  messages->Release();
  if (askAgain) {
    // Called after the lock is released, since SendHello takes it too.
    mLink->SendHello(false);
    return SendResult::Ok;
  }
  auto* endpoint = mInnerEndpoint.load(std::memory_order_acquire);
  if (endpoint == nullptr) {
    sealed->Release();
    return SendResult::NotConnected;
  }
  return endpoint->Send(sealed);
}

bool NoAckSealClient::TryStart() {
  if (mHandler.load(std::memory_order_acquire) == nullptr) return false;
  // Made before the inner transport starts, because its OnStarted sends the public half at once.
  if (!mState->Mine.Make()) {
    Fail("TryStart", "no X25519 key could be made");
    return false;
  }
  // Without a pin each welcome would be refused and the client would wait for ever, so the start
  // fails with a clear reason instead.
  if (mState->Pins.empty()) {
    Fail("TryStart", "no pinned server key to check the datagram server against");
    return false;
  }
  return mInner->Start(
      [this](const StopReasonPtr& reason) {
        Core::RunWhenUnlocked([this, reason] {
          // Checked when the deferred call runs, not when the inner transport stopped. A stop that
          // this transport began itself is therefore not reported as a failure.
          if (IsStarted()) Fail(reason, "Unexpected underlying transport stop");
        });
      },
      Log());
}

void NoAckSealClient::OnStopped(const StopReasonPtr& reason) {
  // The inner transport is stopped while its endpoint is still set. After that, sends find no
  // endpoint and return NotConnected.
  mInner->Stop(reason);
  mInnerEndpoint.store(nullptr, std::memory_order_release);
  if (auto* handler = mHandler.load(std::memory_order_acquire)) handler->OnStopped();
}

// ---------------------------------------------------------------- server

namespace Detail {

using KeyBytes = std::array<uint8_t, SealInfo::KeyBytes>;

struct Session {
  uint32_t Id = 0;
  KeyBytes ClientKey{};
  // Null until the first data message verifies. A hello does not set it, so until then Send finds
  // no session for that address.
  EndPointPtr Address;
  SealKey In;
  SealKey Out;
  ReplayWindow Window;
  uint64_t NextCounter = 1;
  // Kept so that a repeated hello gets the same answer, with no new key and no new signature.
  std::vector<uint8_t> Welcome;
  // Set by the first message that opens, which proves that the client derived the same keys. Until
  // then the session counts as half open and ages by Made; afterwards by LastSeen.
  bool Opened = false;
  SteadyClock::time_point Made{};
  SteadyClock::time_point LastSeen{};
};

}  // namespace Detail

using Detail::KeyBytes;
using Detail::Session;

struct NoAckSealServer::Tables {
  // Guards all the tables and the sessions in them. ById owns the sessions; the other two maps
  // hold ids that must exist in ById. A session is in HalfOpen exactly as long as it is not
  // opened.
  std::mutex Lock;
  std::unordered_map<uint32_t, std::unique_ptr<Session>> ById;
  std::map<KeyBytes, uint32_t> HalfOpen;
  std::unordered_map<EndPointPtr, uint32_t, Abstractions::EndPointHash, Abstractions::EndPointEqual> ByAddress;
  // Borrowed from the identity's SSL context, which mIdentity keeps alive, so it is not freed
  // here.
  EVP_PKEY* Signer = nullptr;  // the identity's
  std::vector<uint8_t> IdentityDer;
  SteadyClock::time_point LastSweep{};
  std::vector<uint8_t> Scratch;

  void Forget(std::unordered_map<uint32_t, std::unique_ptr<Session>>::iterator at) {
    Session& session = *at->second;
    // Both indexes are cleaned before the session itself goes, or they would keep an id that ById
    // no longer knows.
    if (!session.Opened) HalfOpen.erase(session.ClientKey);
    if (session.Address) {
      auto address = ByAddress.find(session.Address);
      // A newer session may have taken the address over. If sessions 7 and 9 both spoke from it
      // and the entry says 9, forgetting 7 must leave it alone.
      if (address != ByAddress.end() && address->second == session.Id) ByAddress.erase(address);
    }
    ById.erase(at);
  }

  // At most once a second: idle sessions and unanswered welcomes go.
  void Sweep(SteadyClock::time_point now) {
    // Runs from OnReceived alone, so with no traffic at all stale sessions stay until the next
    // datagram.
    if (now - LastSweep < std::chrono::seconds(1)) return;
    LastSweep = now;
    for (auto it = ById.begin(); it != ById.end();) {
      const Session& session = *it->second;
      const bool stale = session.Opened ? now - session.LastSeen > std::chrono::seconds(SealInfo::IdleSessionSeconds)
                                        : now - session.Made > std::chrono::seconds(SealInfo::HalfOpenSeconds);
      // Taken before Forget, which erases `it`. Erasing from an unordered_map leaves the other
      // iterators valid.
      auto next = std::next(it);
      if (stale) Forget(it);
      it = next;
    }
  }

  // A new session for the hello's key, its welcome made; null when it
  // can't be made.
  Session* Open(const uint8_t* clientKey, SteadyClock::time_point now) {
    auto session = std::make_unique<Session>();
    do {
      // Draws again on 0, which is not used as an id, and on an id already taken, since the id is
      // all that finds a session for a data message.
      if (RAND_bytes(reinterpret_cast<unsigned char*>(&session->Id), sizeof(session->Id)) != 1) return nullptr;
    } while (session->Id == 0 || ById.contains(session->Id));
    std::copy(clientKey, clientKey + SealInfo::KeyBytes, session->ClientKey.begin());
    // Lives for this call only. The server's private half is gone once the welcome is made, and
    // just the two derived keys remain in the session.
    Exchange mine;
    std::array<uint8_t, 32> secret{};
    std::vector<uint8_t> signature;
    const bool ok = mine.Make() && mine.Agree(clientKey, secret) &&
                    DeriveKeys(secret, clientKey, mine.Public.data(), session->Id, session->In, session->Out) &&
                    Sign(Signer,
                         Transcript(clientKey, session->Id, mine.Public.data(), IdentityDer.data(), IdentityDer.size()),
                         signature);
    OPENSSL_cleanse(secret.data(), secret.size());
    if (!ok) {
      ERR_clear_error();
      return nullptr;
    }
    std::vector<uint8_t>& w = session->Welcome;
    // The layout must match the Welcome case of DecodeSealed: kind, session, server half, then
    // identity and signature, each behind a two-byte length.
    w.push_back(static_cast<uint8_t>(SealKind::Welcome));
    uint8_t number[4];
    PutU32(number, session->Id);
    w.insert(w.end(), number, number + 4);
    w.insert(w.end(), mine.Public.begin(), mine.Public.end());
    // Low byte first, as GetU16 reads it: a length of 300 becomes 44, then 1.
    w.push_back(static_cast<uint8_t>(IdentityDer.size()));
    w.push_back(static_cast<uint8_t>(IdentityDer.size() >> 8));
    w.insert(w.end(), IdentityDer.begin(), IdentityDer.end());
    w.push_back(static_cast<uint8_t>(signature.size()));
    w.push_back(static_cast<uint8_t>(signature.size() >> 8));
    w.insert(w.end(), signature.begin(), signature.end());
    session->Made = now;
    session->LastSeen = now;
    // Taken before the move. The session stays at the same place on the heap, so the pointer is
    // good until it is erased from ById.
    Session* made = session.get();
    HalfOpen[session->ClientKey] = session->Id;
    ById.emplace(session->Id, std::move(session));
    return made;
  }
};

class NoAckSealServer::Link final : public Abstractions::INoAckUnreliableRawServerHandler {
 public:
  explicit Link(NoAckSealServer* owner) : mOwner(owner) {}

  // The endpoint is stored before the user's handler hears of the start, so the handler can send
  // or ask for the size limit at once.
  void OnStarted(Abstractions::INoAckUnreliableRawClientEndpoint* endpoint) override {
    mOwner->mInnerEndpoint.store(endpoint, std::memory_order_release);
    if (auto* handler = mOwner->mHandler.load(std::memory_order_acquire)) handler->OnStarted(mOwner);
  }

  void OnStopped() override {}

  void OnReceived(const EndPointPtr& sender, int32_t clientId, const Message& received) override {
    Message message = received;
    CollectableByteArraySegmentWrapper* reply = nullptr;
    CollectableByteArraySegmentWrapper* plainOut = nullptr;
    AtomicCounts& counts = mOwner->mCounts;
    {
      Tables& tables = *mOwner->mTables;
      std::lock_guard<std::mutex> lock(tables.Lock);
      const SteadyClock::time_point now = SteadyClock::now();
      // Swept before the datagram is looked at, so places held by stale sessions are free for a
      // hello that arrives now.
      tables.Sweep(now);
      const uint8_t* data = nullptr;
      size_t size = 0;
      SealedMessage sealed;
      if (!BytesOf(message, tables.Scratch, data, size) || !DecodeSealed(data, size, sealed) ||
          sealed.Kind == SealKind::Welcome) {
        counts.Forged.fetch_add(1, std::memory_order_relaxed);
      } else if (sealed.Kind == SealKind::Hello) {
        KeyBytes key{};
        std::copy(sealed.ExchangeKey, sealed.ExchangeKey + SealInfo::KeyBytes, key.begin());
        Session* session = nullptr;
        // A repeated hello finds its session here and gets the stored welcome even when the limits
        // below are reached. They stop new sessions only; the first one counts half-open sessions
        // too, as ById holds both kinds.
        if (auto known = tables.HalfOpen.find(key); known != tables.HalfOpen.end()) {
          session = tables.ById[known->second].get();
        } else if (tables.ById.size() < static_cast<size_t>(mOwner->mMaxSessions) &&
                   tables.HalfOpen.size() < static_cast<size_t>(SealInfo::MaxHalfOpen)) {
          session = tables.Open(sealed.ExchangeKey, now);
        }
        if (session == nullptr) {
          counts.Refused.fetch_add(1, std::memory_order_relaxed);
        } else {
          // Copied under the lock and sent after it: one hello brings at most one welcome.
          reply = Fresh(session->Welcome.size());
          std::memcpy(BytesIn(reply), session->Welcome.data(), session->Welcome.size());
        }
      } else {
        auto found = tables.ById.find(sealed.Session);
        if (found == tables.ById.end()) {
          counts.Forged.fetch_add(1, std::memory_order_relaxed);
        } else if (Session& session = *found->second; !session.Window.Fresh(sealed.Counter)) {
          counts.Replayed.fetch_add(1, std::memory_order_relaxed);
        } else {
          CollectableByteArraySegmentWrapper* plain = Fresh(sealed.CiphertextSize);
          // The client id reported by the inner transport goes into the check, so a message sealed
          // under another id does not open.
          if (!session.In.Open(sealed, message.Id.Id, clientId, BytesIn(plain))) {
            plain->Release();
            counts.Forged.fetch_add(1, std::memory_order_relaxed);
          } else {
            // Everything from here on rests on a verified message. One that fails changes neither
            // the window, the address nor the idle time.
            session.Window.Mark(sealed.Counter);
            if (!session.Opened) {
              session.Opened = true;
              // Frees a half-open place. The session now lives by the idle limit.
              tables.HalfOpen.erase(session.ClientKey);
            }
            // The session moves only with a message that verified.
            if (!Abstractions::EndPointEqual()(session.Address, sender)) {
              if (session.Address) {
                auto old = tables.ByAddress.find(session.Address);
                // Erased only while the entry still names this session; another one may have
                // spoken from the old address since.
                if (old != tables.ByAddress.end() && old->second == session.Id) tables.ByAddress.erase(old);
              }
              session.Address = sender;
              tables.ByAddress[sender] = session.Id;
            }
            session.LastSeen = now;
            counts.Accepted.fetch_add(1, std::memory_order_relaxed);
            plainOut = plain;
          }
        }
      }
    }
    const MessageId id = message.Id;
    message.Release();
    if (reply != nullptr) {
      Batch* batch = NewBatch();
      batch->Put(Message{MessageId::Void(), reply});
      // Sent to where the hello came from, because the session has no address yet.
      if (auto* endpoint = mOwner->mInnerEndpoint.load(std::memory_order_acquire)) {
        endpoint->Send(sender, batch);
      } else {
        batch->Release();
      }
    }
    if (plainOut != nullptr) {
      if (auto* handler = mOwner->mHandler.load(std::memory_order_acquire)) {
        handler->OnReceived(sender, clientId, Message{id, plainOut});
      } else {
        plainOut->Release();
      }
    }
  }

 private:
  NoAckSealServer* mOwner;
};

NoAckSealServer::NoAckSealServer(std::shared_ptr<const Tls::TlsServerIdentity> identity,
                                 std::unique_ptr<Abstractions::INoAckUnreliableRawServer> inner)
    : mIdentity(std::move(identity)),
      mTables(std::make_unique<Tables>()),
      mLink(std::make_unique<Link>(this)),
      mInner(std::move(inner)) {
  if (!mInner) throw std::invalid_argument("inner");
  if (!mIdentity) throw std::invalid_argument("identity");
  // Signer and certificate are borrowed from the context. A missing one does not throw here;
  // TryStart finds it and refuses to start.
  auto* context = static_cast<SSL_CTX*>(mIdentity->Context());
  mTables->Signer = SSL_CTX_get0_privatekey(context);
  X509* certificate = SSL_CTX_get0_certificate(context);
  unsigned char* der = nullptr;
  // The DER form of the certificate's public key, not of the whole certificate. Clients pin its
  // SHA-256, so a new certificate for the same key keeps their pins valid.
  const int length = certificate != nullptr ? i2d_PUBKEY(X509_get0_pubkey(certificate), &der) : 0;
  if (length > 0) mTables->IdentityDer.assign(der, der + length);
  OPENSSL_free(der);
  AppendControl(static_cast<Abstractions::IControl*>(static_cast<ISealControl*>(this)));
  AppendControl(static_cast<Abstractions::IControlProvider*>(mInner.get()));
}

NoAckSealServer::~NoAckSealServer() {
  // The same order as in the client: stop while everything exists, then destroy the inner
  // transport before the link and the tables it calls into.
  Stop(nullptr);
  mInner.reset();
}

std::string NoAckSealServer::ToString() const { return Type() + "<" + mInner->ToString() + ">"; }

bool NoAckSealServer::Init(Abstractions::INoAckUnreliableRawServerHandler* handler) {
  if (handler == nullptr) return false;
  mHandler.store(handler, std::memory_order_release);
  return mInner->Init(mLink.get());
}

int32_t NoAckSealServer::MessageMaxByteSize() const {
  auto* endpoint = mInnerEndpoint.load(std::memory_order_acquire);
  return endpoint != nullptr ? std::max(0, endpoint->MessageMaxByteSize() - SealInfo::Overhead) : 0;
}

int32_t NoAckSealServer::Sessions() const {
  std::lock_guard<std::mutex> lock(mTables->Lock);
  // Counts half-open sessions as well as opened ones.
  return static_cast<int32_t>(mTables->ById.size());
}

SendResult NoAckSealServer::Send(const EndPointPtr& destination, IMessages* messages) {
  if (messages == nullptr) return SendResult::InvalidMessage;
  IMessages* sealed = nullptr;
  {
    Tables& tables = *mTables;
    std::lock_guard<std::mutex> lock(tables.Lock);
    // A session is found by the address its latest verified message came from. An unknown address
    // gives NotConnected, and nothing is sent unsealed.
    auto address = tables.ByAddress.find(destination);
    if (address != tables.ByAddress.end()) {
      Session& session = *tables.ById.at(address->second);
      // Client id 0, matching what the client authenticates when it opens a message.
      sealed = SealBatch(messages, session.Out, session.Id, 0, static_cast<size_t>(MessageMaxByteSize()),
                         tables.Scratch, [&session] { return session.NextCounter++; });
    }
  }
  // The caller's batch is released on success and on failure alike; sealed copies are all that go
  // on.
  messages->Release();
  auto* endpoint = mInnerEndpoint.load(std::memory_order_acquire);
  if (sealed == nullptr || endpoint == nullptr) {
    if (sealed != nullptr) sealed->Release();
    return SendResult::NotConnected;
  }
  return endpoint->Send(destination, sealed);
}

void NoAckSealServer::HoldSends() {
  // Holds nest, and only the outermost reaches the inner transport: hold, hold, flush, flush takes
  // the depth through 1, 2, 1, 0, with one inner hold at the first step and one inner flush at the
  // last.
  if (mHoldDepth++ > 0) return;
  // Remembered so that the flush goes to the very object that was held, even if the endpoint has
  // changed since. Null when the inner endpoint cannot batch, and then both calls do nothing more.
  mHeldInner = dynamic_cast<Abstractions::ISendBatching*>(mInnerEndpoint.load(std::memory_order_acquire));
  if (mHeldInner != nullptr) mHeldInner->HoldSends();
}

void NoAckSealServer::FlushSends() {
  // A flush without a hold is ignored, so the depth cannot fall below zero.
  if (mHoldDepth == 0 || --mHoldDepth > 0) return;
  if (Abstractions::ISendBatching* held = std::exchange(mHeldInner, nullptr)) held->FlushSends();
}

bool NoAckSealServer::ReadOnCaller() {
  // Has to be chosen before the start. The reader is kept only if the inner transport supports
  // this mode and agrees to it; otherwise ReadReady returns 0.
  if (IsStarted()) return false;
  auto* inner = dynamic_cast<Abstractions::IReadOnCaller*>(mInner.get());
  if (inner == nullptr || !inner->ReadOnCaller()) return false;
  mInnerReader = inner;
  return true;
}

int32_t NoAckSealServer::ReadReady() { return mInnerReader != nullptr ? mInnerReader->ReadReady() : 0; }

bool NoAckSealServer::TryStart() {
  if (mHandler.load(std::memory_order_acquire) == nullptr) return false;
  // The largest size a signature by this key can have, so the sum below bounds every welcome, even
  // where signature lengths vary. With an Ed25519 key it is 1 + 4 + 32 + 2 + 44 + 2 + 64 = 149
  // bytes.
  const int32_t signature = mTables->Signer != nullptr ? EVP_PKEY_get_size(mTables->Signer) : 0;
  const size_t welcome = 1 + 4 + SealInfo::KeyBytes + 2 + mTables->IdentityDer.size() + 2 + static_cast<size_t>(signature);
  if (signature <= 0 || mTables->IdentityDer.empty()) {
    Fail("TryStart", "the server identity has no key to sign with");
    return false;
  }
  // A welcome no larger than the hello it answers.
  if (welcome > static_cast<size_t>(SealInfo::HelloBytes)) {
    Fail("TryStart", "the server identity's key is too large for a welcome ({0} bytes)", static_cast<int64_t>(welcome));
    return false;
  }
  return mInner->Start(
      [this](const StopReasonPtr& reason) {
        Core::RunWhenUnlocked([this, reason] {
          // As in the client, checked when the deferred call runs, so that an intended stop is not
          // taken for a failure.
          if (IsStarted()) Fail(reason, "Unexpected underlying transport stop");
        });
      },
      Log());
}

void NoAckSealServer::OnStopped(const StopReasonPtr& reason) {
  // Stopped before the tables are cleared, and the lock is taken only afterwards, since the inner
  // transport's receive path needs it too. After a restart clients are unknown and need a new
  // hello.
  mInner->Stop(reason);
  mInnerEndpoint.store(nullptr, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(mTables->Lock);
    mTables->ById.clear();
    mTables->HalfOpen.clear();
    mTables->ByAddress.clear();
  }
  if (auto* handler = mHandler.load(std::memory_order_acquire)) handler->OnStopped();
}

// ---------------------------------------------------------------- producers

std::unique_ptr<Abstractions::ITransport> NoAckSealClientProducer::Produce(std::string_view params,
                                                                           Abstractions::ITransportFactory& factory,
                                                                           IPeriodicLogicRunner* logicRunner) {
  // The parameters describe the inner transport, so without them there is nothing to wrap. If it
  // can't be made the result is null, not an unsealed transport.
  if (params.empty()) return nullptr;
  auto inner = ConstructNested<Abstractions::INoAckUnreliableRawClient>(factory, params, logicRunner);
  if (!inner) return nullptr;
  return std::make_unique<NoAckSealClient>(std::move(inner));
}

std::unique_ptr<Abstractions::ITransport> NoAckSealServerProducer::Produce(std::string_view params,
                                                                           Abstractions::ITransportFactory& factory,
                                                                           IPeriodicLogicRunner* logicRunner) {
  // The server also needs an identity to sign with. Every transport this producer makes shares the
  // same one.
  if (params.empty() || !mIdentity) return nullptr;
  auto inner = ConstructNested<Abstractions::INoAckUnreliableRawServer>(factory, params, logicRunner);
  if (!inner) return nullptr;
  return std::make_unique<NoAckSealServer>(mIdentity, std::move(inner));
}

}  // namespace Transport::Transports::Seal

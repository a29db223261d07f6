#pragma once

// The datagram encryption layer "seal": authenticated encryption of every
// message of an unacknowledged datagram transport, between the reliable
// layer and the socket: "reliable|30:seal|udp|host:port". A forged, changed,
// replayed or far too late message never reaches the layer above; it is
// dropped and counted, and the link goes on.
//
// Keys: the client opens with a hello holding a fresh X25519 key, padded so
// that the answer is never larger than the question. The server answers
// with a session number, a fresh X25519 key of its own, its identity's
// public key (the TLS layer's server identity) and a signature over both
// fresh keys, the session number and that public key. The client takes the
// answer only when the public key is one the process-wide TLS trust pins
// and the signature holds: nobody but the pinned server can agree keys
// with it. Both ends derive one ChaCha20-Poly1305 key per direction (HKDF-
// SHA-256 over the shared secret, salted with the transcript).
//
// A data message is: kind, session number, a 64-bit counter, the
// ciphertext and its 16-byte tag; the kind, session, counter, message id
// and the client id the datagram carried are authenticated too. Each end
// accepts a counter once, within the last ReplayWindow counters it saw.
// The server follows a session to the address its last authenticated
// message came from.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/transport/TransportBase.h"

namespace Transport::Transports::Tls {
class TlsServerIdentity;
}

namespace Transport::Transports::Seal {

using Abstractions::EndPointPtr;

struct SealInfo {
  static constexpr std::string_view TransportName = "seal";
  // Kind, session number, counter and tag around every data message.
  static constexpr int32_t Overhead = 1 + 4 + 8 + 16;
  static constexpr int32_t KeyBytes = 32;
  static constexpr int32_t HelloBytes = 256;
  static constexpr int32_t ReplayWindow = 1024;
  // What a server holds: sessions, those still without a data message,
  // and how long an idle one is kept.
  static constexpr int32_t MaxSessions = 20000;
  static constexpr int32_t MaxHalfOpen = 4096;
  static constexpr int32_t IdleSessionSeconds = 120;
  static constexpr int32_t HalfOpenSeconds = 10;
  // A client's messages before its keys are agreed, and how often it asks
  // again while it waits.
  static constexpr int32_t QueuedBeforeKeys = 64;
  static constexpr int32_t HelloResendMs = 200;
};

enum class SealKind : uint8_t { Hello = 1, Welcome = 2, Data = 3 };

// One message's fields, pointing into its bytes; false for anything that
// is not a well-formed message of the kind its first byte names.
struct SealedMessage {
  SealKind Kind = SealKind::Data;
  // Hello and welcome.
  const uint8_t* ExchangeKey = nullptr;  // KeyBytes
  // Welcome and data.
  uint32_t Session = 0;
  // Welcome.
  const uint8_t* Identity = nullptr;  // DER SubjectPublicKeyInfo
  size_t IdentitySize = 0;
  const uint8_t* Signature = nullptr;
  size_t SignatureSize = 0;
  // Data.
  uint64_t Counter = 0;
  const uint8_t* Ciphertext = nullptr;  // followed by the tag
  size_t CiphertextSize = 0;
};
bool DecodeSealed(const uint8_t* data, size_t size, SealedMessage& out);

// Counters seen by one receiving end: each once, none older than the
// window behind the newest.
class ReplayWindow {
 public:
  // Whether the counter is new and within the window (not marked yet).
  bool Fresh(uint64_t counter) const;
  // Marks it seen; call only for a fresh counter whose message verified.
  void Mark(uint64_t counter);
  uint64_t Newest() const { return mNewest; }

 private:
  static constexpr int32_t Words = SealInfo::ReplayWindow / 64;
  uint64_t mNewest = 0;
  std::array<uint64_t, Words> mSeen{};
};

// One direction's key: seals and opens data messages.
class SealKey {
 public:
  SealKey();
  ~SealKey();
  SealKey(const SealKey&) = delete;
  SealKey& operator=(const SealKey&) = delete;
  bool Set(const uint8_t* key);
  // Writes the whole data message (SealInfo::Overhead + size bytes) to out.
  bool Seal(uint32_t session, uint64_t counter, uint32_t messageId, int32_t clientId, const uint8_t* plain,
            size_t size, uint8_t* out);
  // The plaintext of a decoded data message into out (CiphertextSize bytes).
  bool Open(const SealedMessage& message, uint32_t messageId, int32_t clientId, uint8_t* out);

 private:
  void* mSeal = nullptr;
  void* mOpen = nullptr;
};

// What an end dropped, and what it accepted.
struct SealCounts {
  int64_t Accepted = 0;
  // Did not decode, named no session of this end, or failed their tag.
  int64_t Forged = 0;
  // A counter seen before or behind the window.
  int64_t Replayed = 0;
  // Welcomes that did not verify; hellos past the server's bounds.
  int64_t Refused = 0;
};

class ISealControl : public virtual Abstractions::IControl {
 public:
  std::string Name() const override { return std::string(SealInfo::TransportName); }
  virtual SealCounts Counts() const = 0;
};

struct AtomicCounts {
  std::atomic<int64_t> Accepted{0};
  std::atomic<int64_t> Forged{0};
  std::atomic<int64_t> Replayed{0};
  std::atomic<int64_t> Refused{0};
  SealCounts Read() const;
};

// ---------------------------------------------------------------- client

class NoAckSealClient final : public Core::AbstractTransport,
                              public virtual Abstractions::INoAckUnreliableRawClient,
                              public Abstractions::INoAckUnreliableRawServerEndpoint,
                              public ISealControl {
 public:
  explicit NoAckSealClient(std::unique_ptr<Abstractions::INoAckUnreliableRawClient> inner);
  ~NoAckSealClient() override;

  std::string Type() const override { return std::string(SealInfo::TransportName); }
  std::string ToString() const override;
  bool Init(Abstractions::INoAckUnreliableRawClientHandler* handler) override;

  int32_t MessageMaxByteSize() const override;
  EndPointPtr ServerEndPoint() const override;
  void SetClientId(int32_t clientId) override;
  SendResult Send(Abstractions::IMessages* messages) override;

  SealCounts Counts() const override { return mCounts.Read(); }
  bool KeysAgreed() const { return mAgreed.load(std::memory_order_acquire); }

 protected:
  bool TryStart() override;
  void OnStarted() override {}
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  class Link;
  struct State;

  std::unique_ptr<State> mState;
  std::unique_ptr<Link> mLink;
  std::atomic<Abstractions::INoAckUnreliableRawClientHandler*> mHandler{nullptr};
  std::atomic<Abstractions::INoAckUnreliableRawServerEndpoint*> mInnerEndpoint{nullptr};
  std::atomic<bool> mAgreed{false};
  AtomicCounts mCounts;
  // Last: destroyed first, while the link it calls still exists.
  std::unique_ptr<Abstractions::INoAckUnreliableRawClient> mInner;
};

// ---------------------------------------------------------------- server

// Holds and flushes of its sends (ISendBatching) pass to the inner endpoint,
// and its handler reads it (IReadOnCaller) where its inner server can be
// read so: every datagram is opened on the reading thread.
class NoAckSealServer final : public Core::AbstractTransport,
                              public virtual Abstractions::INoAckUnreliableRawServer,
                              public Abstractions::INoAckUnreliableRawClientEndpoint,
                              public Abstractions::ISendBatching,
                              public Abstractions::IReadOnCaller,
                              public ISealControl {
 public:
  NoAckSealServer(std::shared_ptr<const Tls::TlsServerIdentity> identity,
                  std::unique_ptr<Abstractions::INoAckUnreliableRawServer> inner);
  ~NoAckSealServer() override;

  std::string Type() const override { return std::string(SealInfo::TransportName); }
  std::string ToString() const override;
  bool Init(Abstractions::INoAckUnreliableRawServerHandler* handler) override;

  int32_t MessageMaxByteSize() const override;
  SendResult Send(const EndPointPtr& destination, Abstractions::IMessages* messages) override;
  void HoldSends() override;
  void FlushSends() override;
  bool ReadOnCaller() override;
  int32_t ReadReady() override;

  SealCounts Counts() const override { return mCounts.Read(); }
  int32_t Sessions() const;
  // Before the start.
  void SetMaxSessions(int32_t count) { mMaxSessions = count; }

 protected:
  bool TryStart() override;
  void OnStarted() override {}
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  class Link;
  struct Tables;

  std::shared_ptr<const Tls::TlsServerIdentity> mIdentity;
  std::unique_ptr<Tables> mTables;
  std::unique_ptr<Link> mLink;
  std::atomic<Abstractions::INoAckUnreliableRawServerHandler*> mHandler{nullptr};
  std::atomic<Abstractions::INoAckUnreliableRawClientEndpoint*> mInnerEndpoint{nullptr};
  // The holding thread's: the inner endpoint held by the outermost hold.
  Abstractions::ISendBatching* mHeldInner = nullptr;
  int32_t mHoldDepth = 0;
  // The inner server when this one is read by its handler.
  Abstractions::IReadOnCaller* mInnerReader = nullptr;
  int32_t mMaxSessions = SealInfo::MaxSessions;
  AtomicCounts mCounts;
  std::unique_ptr<Abstractions::INoAckUnreliableRawServer> mInner;
};

// ---------------------------------------------------------------- producers

class NoAckSealClientProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(SealInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    IPeriodicLogicRunner* logicRunner) override;
};

class NoAckSealServerProducer final : public Abstractions::ITransportProducer {
 public:
  explicit NoAckSealServerProducer(std::shared_ptr<const Tls::TlsServerIdentity> identity)
      : mIdentity(std::move(identity)) {}
  std::string Name() const override { return std::string(SealInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    IPeriodicLogicRunner* logicRunner) override;

 private:
  std::shared_ptr<const Tls::TlsServerIdentity> mIdentity;
};

}  // namespace Transport::Transports::Seal

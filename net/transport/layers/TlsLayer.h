#pragma once

// The encryption layer "tls": TLS (1.2 or 1.3, through OpenSSL) between the
// user of a connection and any acknowledged raw transport below it, so
// "tls|tcp|host:port", "tls|rudp3|host:port/30" and "zip|tls|reconnectable|30:tcp|..."
// all carry encrypted, authenticated buffers. Its params are an optional
// server name and ":", then the nested address: "tls|meta.example:tcp|10.0.0.1:7000";
// without a name the innermost address's host is the name.
//
// The inner connection's acknowledgement holds only "tls" and a random
// connection id (so that an inner transport that keys sessions by it, as
// rudp3's reconnects do, keeps its tls clients apart). Then the
// handshake runs over the inner connection's buffers, the client checking
// the server's certificate chain against the system's store or a pinned
// public key of the process-wide trust, and the certificate's names
// against the server name, always. Only then does the user's
// acknowledgement data (a session key, say) go, encrypted, and the
// server's answer come back the same way: no byte of either is ever on the
// wire in the clear. Each user buffer is one inner buffer of TLS records;
// its plaintext is one kind byte and the buffer's byte form. A server
// connection's sends between HoldSends and FlushSends (ISendBatching) are
// gathered instead, up to a record's worth: one record whose plaintext is
// a batch kind byte, then each buffer's length (4 bytes, little-endian)
// and byte form, and one inner buffer; both ends read either form.
//
// A server needs an identity: a certificate chain and its private key.
// What a peer's bytes make the layer hold is bounded by the inner
// transport's message size.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/time/Time.h"
#include "net/transport/TransportBase.h"

namespace Transport::Transports::Tls {

struct TlsInfo {
  static constexpr std::string_view TransportName = "tls";
  // What each record may add to its plaintext (TLS 1.2 with AES-GCM, the
  // widest of the accepted suites), and the plaintext of a full record.
  static constexpr int32_t RecordOverhead = 29;
  static constexpr int32_t RecordPlaintext = 16384;
  // The byte form of one counted array around the ciphertext.
  static constexpr int32_t ElementOverhead = 16;
  // The random bytes after "tls" in the inner acknowledgement.
  static constexpr int32_t ConnectionIdSize = 16;
  // How long a client waits for the handshake and the server's answer,
  // from its start: as long as a tcp connection waits for its own
  // acknowledgement by default. A server that takes the inner connection
  // and never answers the handshake would otherwise keep it connecting
  // for as long as the inner transport's keep-alive holds.
  static constexpr int32_t HandshakeTimeoutSeconds = 180;
  // The largest user message for an inner message size.
  static int32_t MaxPlaintext(int32_t innerMessageMaxByteSize);
};

using PublicKeyPin = std::array<uint8_t, 32>;

// Whom clients trust: the system's certificate store and/or public keys
// pinned by the SHA-256 of their SubjectPublicKeyInfo. Host names are
// checked whichever anchors the chain.
struct ClientTrust {
  bool UseSystemStore = true;
  std::vector<PublicKeyPin> PinnedKeys;
};
// The trust of connections made from now on (those made keep theirs).
void SetClientTrust(ClientTrust trust);
ClientTrust CurrentClientTrust();
// Adds `pin` to the current trust (the rest of it kept): a process that
// runs a server of its own key and connects to it (the offline servers'
// God peers to their relay).
void TrustPinnedKey(const PublicKeyPin& pin);
// "sha256/<Base64>" entries separated by commas or spaces; false, with the
// bad entry named, for any other text.
bool ParsePins(std::string_view text, std::vector<PublicKeyPin>& out, std::string& error);
std::string PinText(const PublicKeyPin& pin);

// Whether a chain of producers holds an encrypting layer ("tls", or
// "seal" under the reliable layer of datagram chains).
bool IsEncryptedChain(std::string_view address);

// A server's certificate chain and private key, checked and loaded once.
class TlsServerIdentity {
 public:
  // PEM texts; null with the reason when they do not load or do not match.
  static std::shared_ptr<const TlsServerIdentity> FromPem(const std::string& certificateChainPem,
                                                          const std::string& privateKeyPem, std::string& error);
  // A new P-256 key and a self-signed certificate for `dnsNames` and
  // `ipAddresses`, valid for `days` (servers made at build time, tests).
  struct Made {
    std::string CertificatePem;
    std::string PrivateKeyPem;
  };
  static Made MakeSelfSigned(const std::vector<std::string>& dnsNames, const std::vector<std::string>& ipAddresses,
                             int32_t days);
  // One identity per process for "localhost", 127.0.0.1 and ::1 (tests).
  static std::shared_ptr<const TlsServerIdentity> Loopback();

  ~TlsServerIdentity();
  TlsServerIdentity(const TlsServerIdentity&) = delete;
  TlsServerIdentity& operator=(const TlsServerIdentity&) = delete;

  const PublicKeyPin& Pin() const { return mPin; }
  // The SSL_CTX of the identity's connections.
  void* Context() const { return mContext; }

 private:
  TlsServerIdentity() = default;
  void* mContext = nullptr;
  PublicKeyPin mPin{};
};

// The SHA-256 of a PEM certificate's SubjectPublicKeyInfo; false when the
// text holds none.
bool PinOfCertificate(const std::string& certificatePem, PublicKeyPin& out);

// The messages of a decrypted data or batch plaintext (its kind byte
// first) as pooled buffers appended to `out` in order, as the receiving
// end reads them; false, nothing appended, for one that does not decode.
bool ReadPlaintextMessages(const uint8_t* plain, size_t length, std::vector<Shared::Buffer::IMemoryBufferHolder*>& out);

class TlsSession;

// ---------------------------------------------------------------- client

class AckRawTlsClient final : public Core::AckRawClient, public virtual Abstractions::IAckReliableRawClient {
 public:
  // A connection whose handshake and answer take longer than
  // `handshakeTimeout` from its start stops with a TimeOut of "tls".
  AckRawTlsClient(std::string serverName, std::unique_ptr<Abstractions::IAckRawClient> inner,
                  Shared::DeltaTime handshakeTimeout = Shared::DeltaTime(TlsInfo::HandshakeTimeoutSeconds * 1000));
  ~AckRawTlsClient() override;

  int32_t MessageMaxByteSize() const override;
  // "tls<{inner}>".
  std::string ToString() const override;
  const std::string& ServerName() const { return mServerName; }

 protected:
  Abstractions::IAckRawClientHandler* SetupHandler(Abstractions::IAckRawClientHandler* handler) override;
  bool BeginConnect() override;
  // Finishes a connection whose answer came while Start still ran.
  void OnReadyToConnect() override;
  void DestroyTransport(const StopReasonPtr& reason) override;

 private:
  class Connection;
  // Whether Start has ended, or the answer waits for it to end.
  enum class Readiness : int32_t { Starting, AnswerWaits, Ready };

  void OnInnerStopped(const StopReasonPtr& reason);
  int32_t InnerMessageMaxByteSize() const;
  // The handshake and the acknowledgement are done (on the inner
  // transport's thread): the user hears of it, once Start has ended.
  void Finish(Abstractions::IAckRawServerEndpoint* endPoint, const ByteArraySegment& response);
  void Complete(Abstractions::IAckRawServerEndpoint* endPoint, const ByteArraySegment& response);
  void FailConnection(const std::string& text);
  // The handshake's deadline: a thread of its own from the start until
  // the connection is up or stops.
  void WatchHandshake();
  void EndHandshakeWatch();
  void OnHandshakeTimeout();

  std::string mServerName;
  Shared::DeltaTime mHandshakeTimeout;
  std::mutex mWatchLock;
  std::condition_variable mWatchChanged;
  bool mWatchEnded = false;
  bool mTimedOut = false;
  std::thread mWatch;
  std::unique_ptr<Connection> mConnection;
  std::atomic<Readiness> mReadiness{Readiness::Starting};
  // The answer that came before Start ended (published by mReadiness).
  std::vector<uint8_t> mWaitingAnswer;
  bool mWaitingAnswerValid = false;
  // Last: destroyed first, while the connection it calls still exists.
  std::unique_ptr<Abstractions::IAckRawClient> mInner;
  mutable std::mutex mInnerTextLock;
};

// ---------------------------------------------------------------- server

class AckRawTlsServer final : public Core::AckRawServer, public virtual Abstractions::IAckReliableRawServer {
 public:
  AckRawTlsServer(std::shared_ptr<const TlsServerIdentity> identity, std::unique_ptr<Abstractions::IAckRawServer> inner);
  ~AckRawTlsServer() override;

  int32_t MessageMaxByteSize() const override;
  std::string ToString() const override;

  // For the connections: the user's handler for decrypted acknowledgement
  // data, or null to refuse the client.
  std::shared_ptr<Abstractions::IAckRawServerHandler> Admit(const ByteArraySegment& ackData) {
    return TryConnectNewClient(ackData);
  }
  const std::shared_ptr<const TlsServerIdentity>& Identity() const { return mIdentity; }

 protected:
  Acknowledger* SetupAcknowledger(Acknowledger* acknowledger) override;
  bool TryStart() override;
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  class InnerAcknowledger;
  class Connection;

  std::shared_ptr<const TlsServerIdentity> mIdentity;
  std::unique_ptr<InnerAcknowledger> mInnerAcknowledger;
  std::unique_ptr<Abstractions::IAckRawServer> mInner;
  mutable std::mutex mInnerTextLock;
};

// ---------------------------------------------------------------- producers

// Splits "name:" off the nested address; the name is the innermost host
// when absent. False for an empty nested address.
bool ParseParams(std::string_view params, std::string& serverName, std::string& nestedAddress);

class AckRawTlsClientProducer final : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(TlsInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    IPeriodicLogicRunner* logicRunner) override;
};

class AckRawTlsServerProducer final : public Abstractions::ITransportProducer {
 public:
  explicit AckRawTlsServerProducer(std::shared_ptr<const TlsServerIdentity> identity)
      : mIdentity(std::move(identity)) {}
  std::string Name() const override { return std::string(TlsInfo::TransportName); }
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    IPeriodicLogicRunner* logicRunner) override;

 private:
  std::shared_ptr<const TlsServerIdentity> mIdentity;
};

}  // namespace Transport::Transports::Tls

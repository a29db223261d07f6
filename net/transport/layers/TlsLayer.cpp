/*
 * Runs OpenSSL over memory buffers between an inner acknowledged transport and the user's
 * handlers: what the inner transport receives is fed to a session, and the ciphertext the session
 * produces goes out as inner messages. A connection passes through the TLS handshake, then an
 * acknowledgement and its answer inside the tunnel, and only then carries data; the first
 * plaintext byte tells these messages apart. Session, phase and scratch buffers of a connection
 * are shared under its recursive lock, and received messages reach the user after that lock is
 * released. Client sessions take their trust from one process-wide cell, whose context is built on
 * first use and dropped when the trust changes. Server sessions take theirs from an identity
 * loaded from PEM text.
 */
#include "net/transport/layers/TlsLayer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/ScopeExit.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/ByteSinks.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/crypto/Certificates.h"
#include "core/crypto/Signatures.h"
#include "core/text/Base64.h"
#include "net/transport/AckUtils.h"
#include "net/transport/TransportFactory.h"
#include "net/transport/layers/OpenSslMemory.h"

namespace Transport::Transports::Tls {

using Abstractions::EndPointPtr;
using Abstractions::IAckRawClientEndpoint;
using Abstractions::IAckRawClientHandler;
using Abstractions::IAckRawServerEndpoint;
using Abstractions::IAckRawServerHandler;
using Shared::CollectableByteArraySegmentWrapper;
using Shared::Buffer::IMemoryBufferAccessor;

// A client context with the trust it was built from; sessions hold theirs.
struct ClientContext {
  // Owned. Stays null when OpenSSL could not make a context, which SSL_CTX_free accepts.
  SSL_CTX* Context = nullptr;
  // A copy taken at build time: the pins of a running session do not change when the process-wide
  // trust does.
  ClientTrust Trust;
  ~ClientContext() { SSL_CTX_free(Context); }
};

namespace {

// Before anything reaches OpenSSL: its per-record bookkeeping blocks are
// then reused, not allocated per message.
[[maybe_unused]] const bool OPEN_SSL_POOL = OpenSslMemory::Install();

// The first byte of every plaintext message.
// Batch: several data messages gathered for one record, each as its length
// (BATCH_LENGTH_BYTES, little-endian) and its byte form.
enum class Kind : uint8_t { Ack = 1, Accepted = 2, Refused = 3, Data = 4, Batch = 5 };
// Two messages of 3 and 5 bytes make a batch of 1 + (4 + 3) + (4 + 5) = 17 bytes.
constexpr size_t BATCH_LENGTH_BYTES = 4;

// Empties the calling thread's OpenSSL error queue into one text, so what is reported here does
// not turn up again in the report of a later failure.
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

bool IsIpLiteral(const std::string& host) {
  // Room for the larger of the two forms, an IPv6 address of 16 bytes; the parsed value itself is
  // not used.
  unsigned char scratch[16];
  return ::inet_pton(AF_INET, host.c_str(), scratch) == 1 || ::inet_pton(AF_INET6, host.c_str(), scratch) == 1;
}

// A pin is the SHA-256 of the key's DER SubjectPublicKeyInfo, not of the certificate, so a
// certificate renewed with the same key keeps its pin.
PublicKeyPin PinOfKey(EVP_PKEY* key) {
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_PUBKEY allocates the output itself; that is why it is freed below.
  const int length = i2d_PUBKEY(key, &der);
  PublicKeyPin pin{};
  if (length > 0) pin = Shared::Crypto::Sha256(der, static_cast<size_t>(length));
  OPENSSL_free(der);
  return pin;
}

// The chain errors a pinned key stands in for: who vouches for the key.
// Names, dates and signatures are still checked.
bool PinCovers(int error) {
  switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
      return true;
    default:
      return false;
  }
}

// Declared ahead because BuildClientContext registers it, while its body needs the complete
// TlsSession.
int VerifyPeer(int ok, X509_STORE_CTX* store);

std::shared_ptr<ClientContext> BuildClientContext(const ClientTrust& trust) {
  auto made = std::make_shared<ClientContext>();
  made->Trust = trust;
  made->Context = SSL_CTX_new(TLS_client_method());
  // The reason stays in OpenSSL's error queue, where ForClient picks it up for its own error text.
  if (made->Context == nullptr) return nullptr;
  SSL_CTX_set_min_proto_version(made->Context, TLS1_2_VERSION);
  // Without the system store no authority is loaded at all, and a server can then pass only
  // through a pin in VerifyPeer.
  if (trust.UseSystemStore) SSL_CTX_set_default_verify_paths(made->Context);
  // With SSL_VERIFY_PEER on a client, a 0 from the callback ends the handshake.
  SSL_CTX_set_verify(made->Context, SSL_VERIFY_PEER, &VerifyPeer);
  return made;
}

// The process-wide client trust and the context built from it, both guarded by Lock. A null
// Context means it has to be built from Trust at the next use, so whoever changes Trust must reset
// it.
struct TrustCell {
  std::mutex Lock;
  ClientTrust Trust;
  std::shared_ptr<ClientContext> Context;
};
// Allocated once and never freed, so it stays usable while other static objects are destroyed at
// process exit.
TrustCell& Trust() {
  static TrustCell* cell = new TrustCell();
  return *cell;
}

// Builds under the lock, so callers that arrive together share one context. A failed build leaves
// the cell empty and the next call tries again. The shared pointer lets a session go on with its
// context after the cell has dropped it.
std::shared_ptr<ClientContext> CurrentClientContext() {
  TrustCell& cell = Trust();
  std::lock_guard<std::mutex> lock(cell.Lock);
  if (!cell.Context) cell.Context = BuildClientContext(cell.Trust);
  return cell.Context;
}

}  // namespace

// ---------------------------------------------------------------- session

// One TLS connection over memory: ciphertext is fed in and taken out by the
// layer, which carries it in the inner transport's buffers. Not thread-safe:
// its connection's lock guards it.
class TlsSession {
 public:
  // Pending means the session needs more bytes from the peer; Failed leaves its text in Error().
  enum class Progress { Pending, Established, Failed };

  // Makes a session bound to the name its certificate must carry, or returns null with `error`
  // set. "[::1]" is checked as the IP address ::1, "localhost" as a DNS name. A session without a
  // name to check is refused, as otherwise a valid certificate of another host would do.
  static std::unique_ptr<TlsSession> ForClient(const std::string& serverName, std::string& error) {
    std::shared_ptr<ClientContext> context = CurrentClientContext();
    if (!context) {
      error = "no TLS client context: " + OpenSslErrors();
      return nullptr;
    }
    if (serverName.empty()) {
      error = "no server name to check the certificate against";
      return nullptr;
    }
    // SSL_new may return null; the constructor accepts that, so one check after it covers the
    // failure.
    auto session = std::unique_ptr<TlsSession>(new TlsSession(SSL_new(context->Context)));
    if (session->mSsl == nullptr) {
      error = OpenSslErrors();
      return nullptr;
    }
    // Held for the session's whole life: VerifyPeer reads the pins from it during the handshake.
    session->mClient = std::move(context);
    // The way back from OpenSSL's callback to this object. It points at the heap object, so it
    // stays right when the unique_ptr is moved.
    SSL_set_app_data(session->mSsl, session.get());
    SSL_set_connect_state(session->mSsl);
    // A wildcard must stand for a whole label: "*.example.org" can match, "w*.example.org" can't.
    SSL_set_hostflags(session->mSsl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    std::string host = serverName;
    // The brackets belong to the address syntax, not to the IP address, and inet_pton does not
    // take them.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // An IP address is compared with the certificate's address entries and is not sent as the TLS
    // server name, which carries DNS names only. A DNS name is both checked and sent, so a server
    // with several certificates can pick the right one.
    const bool named = IsIpLiteral(host) ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session->mSsl), host.c_str()) == 1
                                         : SSL_set1_host(session->mSsl, host.c_str()) == 1 &&
                                               SSL_set_tlsext_host_name(session->mSsl, host.c_str()) == 1;
    if (!named) {
      error = "the server name \"" + serverName + "\" can't be checked: " + OpenSslErrors();
      return nullptr;
    }
    return session;
  }

  // Makes a session that waits for the client's first bytes. The new SSL takes its own reference
  // to the identity's context.
  static std::unique_ptr<TlsSession> ForServer(const TlsServerIdentity& identity, std::string& error) {
    auto session = std::unique_ptr<TlsSession>(new TlsSession(SSL_new(static_cast<SSL_CTX*>(identity.Context()))));
    if (session->mSsl == nullptr) {
      error = OpenSslErrors();
      return nullptr;
    }
    SSL_set_app_data(session->mSsl, session.get());
    SSL_set_accept_state(session->mSsl);
    return session;
  }

  ~TlsSession() {
    if (mSsl != nullptr) SSL_free(mSsl);  // frees both memory BIOs
  }
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  // Empty for a server session, which has no client context; the static vector gives the returned
  // reference something to refer to.
  const std::vector<PublicKeyPin>& Pins() const {
    static const std::vector<PublicKeyPin> none;
    return mClient ? mClient->Trust.PinnedKeys : none;
  }

  // Only stores the bytes; they are decrypted when Handshake or Read runs next. A memory BIO grows
  // as needed, so a short write is a failure and not a reason to try again.
  bool Feed(const uint8_t* data, size_t size) {
    if (size == 0) return true;
    return BIO_write(mIn, data, static_cast<int>(size)) == static_cast<int>(size);
  }

  // Takes the handshake as far as the bytes fed so far allow; the connection calls it again for
  // each message until it is established. Whatever it produces, such as an alert after a failure,
  // waits in mOut until the caller takes it, so callers flush before they act on the result.
  Progress Handshake() {
    if (mEstablished) return Progress::Established;
    const int result = SSL_do_handshake(mSsl);
    if (result == 1) {
      mEstablished = true;
      return Progress::Established;
    }
    const int error = SSL_get_error(mSsl, result);
    // The normal outcome between two flights: mIn is empty and the next part must come from the
    // peer.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return Progress::Pending;
    mError = Describe();
    return Progress::Failed;
  }

  bool Established() const { return mEstablished; }

  // Encrypts all of `data`, split by OpenSSL into as many records as it needs, and leaves the
  // ciphertext in mOut. The caller must take it out and send it before it releases the
  // connection's lock, or another writer's records could overtake it. Zero bytes write no record.
  bool Write(const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
      size_t written = 0;
      if (SSL_write_ex(mSsl, data + done, size - done, &written) != 1) {
        mError = Describe();
        return false;
      }
      done += written;
    }
    return true;
  }

  // Appends what decrypts now to `out` from `length`, growing it in whole
  // records; false on a failure (also a peer's close).
  bool Read(std::vector<uint8_t>& out, size_t& length, size_t limit) {
    // Reads until OpenSSL asks for more input, so no complete record stays behind until the next
    // inner message. `out` is only grown and keeps its old contents, therefore `length`, not
    // out.size(), tells how much is valid.
    for (;;) {
      // Room for a full record before each read, so one call can take a whole record.
      if (out.size() < length + static_cast<size_t>(TlsInfo::RecordPlaintext)) {
        out.resize(length + static_cast<size_t>(TlsInfo::RecordPlaintext));
      }
      size_t read = 0;
      const int result = SSL_read_ex(mSsl, out.data() + length, out.size() - length, &read);
      if (result == 1) {
        length += read;
        // Tested after each record, so the buffer passes the limit by at most one record's
        // plaintext before the read stops. Callers give the number of ciphertext bytes just fed as
        // the limit.
        if (length > limit) {
          mError = "a message is larger than the connection allows";
          return false;
        }
        continue;
      }
      const int error = SSL_get_error(mSsl, result);
      // Everything complete has been read. The start of a cut record stays inside the session
      // until later bytes complete it.
      if (error == SSL_ERROR_WANT_READ) return true;
      // ZERO_RETURN is the peer's orderly close alert, which leaves nothing useful in the error
      // queue, so it gets a text of its own.
      mError = error == SSL_ERROR_ZERO_RETURN ? std::string("the peer closed the TLS connection") : Describe();
      return false;
    }
  }

  // Used as a pair under the connection's lock: the caller sizes an array by PendingOutput and
  // takes exactly that much, with no write in between to change the amount.
  size_t PendingOutput() const { return BIO_ctrl_pending(mOut); }
  size_t TakeOutput(uint8_t* to, size_t size) {
    const int n = BIO_read(mOut, to, static_cast<int>(size));
    // BIO_read gives a negative value for an empty BIO, which counts as nothing taken.
    return n > 0 ? static_cast<size_t>(n) : 0;
  }

  const std::string& Error() const { return mError; }

 private:
  explicit TlsSession(SSL* ssl) : mSsl(ssl) {
    // Left without BIOs; ForClient and ForServer test mSsl and report the failure.
    if (mSsl == nullptr) return;
    mIn = BIO_new(BIO_s_mem());
    mOut = BIO_new(BIO_s_mem());
    // An empty memory BIO answers "retry", not "end of file".
    BIO_set_mem_eof_return(mIn, -1);
    BIO_set_mem_eof_return(mOut, -1);
    // Hands both BIOs over to the SSL, so mIn and mOut must not be freed separately. The retry
    // setting above is what lets Handshake report Pending and Read return normally once the input
    // is used up.
    SSL_set_bio(mSsl, mIn, mOut);
  }

  // A failed certificate check is named first, as it says more than the general handshake error
  // that follows from it. The queue is cleared in that case, so its entries do not appear in a
  // later report.
  std::string Describe() {
    const long verify = SSL_get_verify_result(mSsl);
    if (verify != X509_V_OK) {
      ERR_clear_error();
      return std::string("the server's certificate does not verify: ") + X509_verify_cert_error_string(verify);
    }
    return OpenSslErrors();
  }

  // Owned, together with the two BIOs below.
  SSL* mSsl = nullptr;
  // Ciphertext from the peer: Feed writes it, OpenSSL reads it.
  BIO* mIn = nullptr;
  // Ciphertext for the peer: OpenSSL writes it, TakeOutput reads it.
  BIO* mOut = nullptr;
  // Null for a server session. As a member it is released after the destructor's body has freed
  // the SSL that uses its context.
  std::shared_ptr<ClientContext> mClient;
  // Set once and never cleared: later calls to Handshake return at once.
  bool mEstablished = false;
  std::string mError;
};

namespace {

// Called by OpenSSL while it checks the server's chain; 1 lets the check go on, 0 ends the
// handshake. A chain error that PinCovers lists is forgiven when the server's own key is pinned. A
// self-signed certificate with a pinned key passes, while the same certificate out of date still
// fails, because the date error is not in that list.
int VerifyPeer(int ok, X509_STORE_CTX* store) {
  if (ok == 1) return 1;
  const int error = X509_STORE_CTX_get_error(store);
  // A name that does not match is never forgiven.
  if (error == X509_V_ERR_HOSTNAME_MISMATCH || error == X509_V_ERR_IP_ADDRESS_MISMATCH ||
      error == X509_V_ERR_EMAIL_MISMATCH) {
    return 0;
  }
  if (!PinCovers(error)) return 0;
  // OpenSSL passes only the store context; the SSL is attached to it, and the session to the SSL
  // by ForClient.
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* session = ssl != nullptr ? static_cast<TlsSession*>(SSL_get_app_data(ssl)) : nullptr;
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  // Without a session there are no pins to compare with, so the error stands.
  if (session == nullptr || leaf == nullptr) return 0;
  // The key compared is the server certificate's own, whichever certificate of the chain raised
  // the error. A pin on an issuer's key therefore has no effect here.
  const PublicKeyPin pin = PinOfKey(X509_get0_pubkey(leaf));
  for (const PublicKeyPin& pinned : session->Pins()) {
    if (pinned == pin) {
      // Clears the stored result as well: Describe reads it, and would otherwise blame the
      // certificate for some later, unrelated failure.
      X509_STORE_CTX_set_error(store, X509_V_OK);
      return 1;
    }
  }
  return 0;
}

// A pooled self-holding buffer carrying the session's pending ciphertext.
IMemoryBufferHolder* TakeCiphertext(TlsSession& session) {
  // Null when nothing is pending, so that no empty message is sent. Otherwise the caller owns the
  // holder and must send or release it.
  const size_t pending = session.PendingOutput();
  if (pending == 0) return nullptr;
  CollectableByteArraySegmentWrapper* array = CollectableByteArraySegmentWrapper::Construct(static_cast<int32_t>(pending));
  session.TakeOutput(array->Array()->data() + array->Offset(), pending);
  auto* holder = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  holder->PushAbstractArray(array, false);
  return holder;
}

// Replaces `buffer`'s elements by the session's pending ciphertext.
void PutCiphertext(TlsSession& session, IMemoryBuffer& buffer) {
  // Lets Send hand on the buffer it was given instead of allocating another. Unlike TakeCiphertext
  // it also works with nothing pending; the buffer then carries an empty array.
  const size_t pending = session.PendingOutput();
  CollectableByteArraySegmentWrapper* array = CollectableByteArraySegmentWrapper::Construct(static_cast<int32_t>(pending));
  if (pending > 0) session.TakeOutput(array->Array()->data() + array->Offset(), pending);
  // The user's elements may go only now: WritePlaintext has to have copied them out before this
  // runs.
  buffer.Clear();
  buffer.PushAbstractArray(array, false);
}

// Sends what the session has to say; Ok when there is nothing.
SendResult Flush(TlsSession& session, Abstractions::IAckRawBaseEndpoint* endpoint) {
  // Used for handshake flights and the acknowledgement messages, where no user buffer exists to be
  // reused. The ciphertext has left the session even when there is no endpoint to take it.
  IMemoryBufferHolder* holder = TakeCiphertext(session);
  if (holder == nullptr) return SendResult::Ok;
  if (endpoint == nullptr) {
    holder->Release();
    return SendResult::NotConnected;
  }
  return endpoint->Send(holder);
}

// The first element of a received buffer as bytes: a pooled counted array
// read in place, else copied into `scratch`.
bool CiphertextOf(IMemoryBuffer& buffer, std::vector<uint8_t>& scratch, TlsSession& session, size_t& fed) {
  // Returns false when the element is no valid byte array or the session can't take the bytes.
  // `fed` becomes the ciphertext size, which both connections then pass to Read as its limit.
  // Popping the element also takes the ciphertext out of the buffer before plaintext is put there.
  Shared::Buffer::BufferElement element = buffer.PopFirst();
  Shared::IMultiRefByteArray* array = nullptr;
  if (!element.AsAbstractArray(array)) return false;
  Shared::MultiRefByteArrayOwner<Shared::IMultiRefByteArray> owner(array);
  if (!array->IsValid()) return false;
  const int32_t count = array->Count();
  fed = static_cast<size_t>(count);
  // Bytes that lie in plain memory are fed straight from there, from Offset() on, which saves a
  // copy.
  if (const auto* low = dynamic_cast<const Shared::ILowLevelByteArray*>(array); low != nullptr && low->Array()) {
    return session.Feed(low->Array()->data() + low->Offset(), static_cast<size_t>(count));
  }
  // Only ever grown, so later messages of the connection reuse the space.
  if (scratch.size() < static_cast<size_t>(count)) scratch.resize(static_cast<size_t>(count));
  if (!array->CopyTo(scratch, 0, 0, count)) return false;
  return session.Feed(scratch.data(), static_cast<size_t>(count));
}

// Kind, presence flag and bytes of an acknowledgement or its answer.
std::vector<uint8_t> AckMessage(Kind kind, const AckBytes& data) {
  // The flag keeps "no data" apart from "empty data". An acknowledgement without data is {1, 0},
  // an empty one {1, 1}, and one with the bytes 7 and 8 is {1, 1, 7, 8}. Receivers therefore ask
  // for at least two bytes.
  std::vector<uint8_t> out;
  out.reserve(2 + (data ? data->size() : 0));
  out.push_back(static_cast<uint8_t>(kind));
  out.push_back(data ? 1 : 0);
  if (data) out.insert(out.end(), data->begin(), data->end());
  return out;
}

// A user buffer's byte form of `size` bytes (its Size()) into `out` from
// `at`, `out` grown to fit; false when the buffer can't be written.
bool WriteForm(IMemoryBuffer& data, int32_t size, std::vector<uint8_t>& out, size_t at) {
  if (size < 0) return false;
  // Grown but never shrunk: `out` may hold older bytes behind the form, so callers work with the
  // length and not with out.size().
  if (out.size() < at + static_cast<size_t>(size)) out.resize(at + static_cast<size_t>(size));
  Shared::ByteArraySink& sink = Shared::ByteArraySink::ThreadInstance(out, static_cast<int32_t>(at));
  const auto* ours = Shared::Buffer::MemoryBuffer::TryCast(&data);
  const bool written = ours != nullptr ? ours->TryWriteToSink(sink) : data.TryWriteTo(sink);
  // Also catches a buffer that writes more or less than its Size(). With at = 1 and size = 10 the
  // sink has to stand at 11; otherwise the lengths sent to the peer would not match the bytes.
  return written && sink.Position() == static_cast<int32_t>(at) + size;
}

// The plaintext of a user buffer into `scratch` behind its kind byte; its
// length, or -1 when the buffer can't be written.
int32_t WritePlaintext(IMemoryBuffer& data, std::vector<uint8_t>& scratch) {
  // A byte form of 10 bytes gives a result of 11, with the Data kind at index 0 and the form from
  // index 1.
  const int32_t size = data.Size();
  if (size < 0) return -1;
  if (scratch.empty()) scratch.resize(1);
  scratch[0] = static_cast<uint8_t>(Kind::Data);
  return WriteForm(data, size, scratch, 1) ? size + 1 : -1;
}

// The buffer's contents replaced by the elements of `size` bytes of a
// message's byte form.
bool ReadForm(const uint8_t* bytes, size_t size, IMemoryBuffer& buffer) {
  // Drops what is left of the received elements, so that the user finds only the decrypted
  // message.
  buffer.Clear();
  // A fresh array, because `bytes` points into the connection's plaintext buffer, which the next
  // received message overwrites.
  CollectableByteArraySegmentWrapper* array = CollectableByteArraySegmentWrapper::Construct(static_cast<int32_t>(size));
  if (size > 0) std::memcpy(array->Array()->data() + array->Offset(), bytes, size);
  const bool ok = buffer.ReadFrom(static_cast<Shared::IMultiRefLowLevelByteArray*>(array));
  // Given up whether or not the read succeeded, so a malformed message leaks nothing.
  array->Release();
  return ok;
}

// The messages of a data or batch plaintext: the first into `buffer`, the
// rest into new pooled buffers appended to `more` (released again when
// any part is malformed). False for a batch whose lengths do not add up
// or a part that does not decode.
bool ReadMessages(const uint8_t* plain, size_t length, IMemoryBuffer& buffer,
                  std::vector<IMemoryBufferHolder*>& more) {
  // A data message has no length of its own: all that follows the kind byte belongs to it. Callers
  // have already checked that there is at least one byte and that its kind is Data or Batch, since
  // anything other than Data is read as a batch from here on.
  if (static_cast<Kind>(plain[0]) == Kind::Data) return ReadForm(plain + 1, length - 1, buffer);
  // `more` may come with entries of the caller's; a failure releases only those added after this
  // point.
  const size_t kept = more.size();
  size_t at = 1;
  bool first = true;
  // A batch with no message in it, just the kind byte, is malformed.
  bool ok = length > 1;
  while (ok && at < length) {
    if (length - at < BATCH_LENGTH_BYTES) {
      ok = false;
      break;
    }
    size_t size = 0;
    // Little-endian: the bytes 5, 1, 0, 0 give 5 + 1 * 256 = 261.
    for (size_t i = 0; i < BATCH_LENGTH_BYTES; ++i) size |= static_cast<size_t>(plain[at + i]) << (8 * i);
    at += BATCH_LENGTH_BYTES;
    // Compared with what is left rather than as at + size > length, so a huge length from the peer
    // can't overflow the sum.
    if (size > length - at) {
      ok = false;
      break;
    }
    if (first) {
      ok = ReadForm(plain + at, size, buffer);
      first = false;
    } else {
      auto* holder = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
      // Listed before it is read, so that a part that fails to decode is released with the others
      // below.
      more.push_back(holder);
      ok = ReadForm(plain + at, size, *holder->ShowBufferUnsafe());
    }
    at += size;
  }
  if (!ok) {
    for (size_t i = kept; i < more.size(); ++i) more[i]->Release();
    more.resize(kept);
  }
  return ok;
}

}  // namespace

// What a connection's held sends gather for one record: each message's
// byte form behind its length, after the batch's kind byte. A batch of
// one goes as a plain data message.
class GatheredPlaintext {
 public:
  bool Empty() const { return mCount == 0; }
  // Whether a message of `size` bytes still fits within `limit` plaintext
  // bytes, and whether one fits in an empty batch at all.
  bool Fits(int32_t size, size_t limit) const {
    // An empty batch already counts its kind byte: a message of 10 bytes needs 1 + 4 + 10 = 15
    // bytes of the limit.
    return Length() + BATCH_LENGTH_BYTES + static_cast<size_t>(size) <= limit;
  }
  // The same sum as Fits on an empty batch. When it holds, writing out what is gathered is enough
  // to make the message fit.
  static bool FitsAlone(int32_t size, size_t limit) { return 1 + BATCH_LENGTH_BYTES + static_cast<size_t>(size) <= limit; }
  // Does not check any limit; the caller asks Fits first. On failure the count and length stay as
  // they were, so the bytes half written are overwritten by the next Add.
  bool Add(IMemoryBuffer& data, int32_t size) {
    if (mCount == 0) {
      if (mBytes.empty()) mBytes.resize(1);
      mBytes[0] = static_cast<uint8_t>(Kind::Batch);
    }
    const size_t at = Length();
    if (mBytes.size() < at + BATCH_LENGTH_BYTES) mBytes.resize(at + BATCH_LENGTH_BYTES);
    // Little-endian, as ReadMessages reads it.
    for (size_t i = 0; i < BATCH_LENGTH_BYTES; ++i) mBytes[at + i] = static_cast<uint8_t>(uint32_t(size) >> (8 * i));
    if (!WriteForm(data, size, mBytes, at + BATCH_LENGTH_BYTES)) return false;
    mLength = at + BATCH_LENGTH_BYTES + static_cast<size_t>(size);
    ++mCount;
    return true;
  }
  // The plaintext to write (valid until the next Add or Clear).
  const uint8_t* Data() {
    // Turns a batch of one into a data message without moving it. The batch's kind is at index 0,
    // the length at 1 to 4 and the message from 5; the last length byte is overwritten by the Data
    // kind and the result starts there. This destroys the length, so the batch has to be cleared
    // before anything more is added, as WriteGathered does.
    if (mCount != 1) return mBytes.data();
    mBytes[BATCH_LENGTH_BYTES] = static_cast<uint8_t>(Kind::Data);
    return mBytes.data() + BATCH_LENGTH_BYTES;
  }
  // For one message of 10 bytes mLength is 15, and 15 - 4 = 11 bytes go out: the kind and the
  // message.
  size_t Size() const { return mCount == 1 ? mLength - BATCH_LENGTH_BYTES : mLength; }
  // Keeps the vector's size, so the next batch gathers without allocating again.
  void Clear() {
    mCount = 0;
    mLength = 0;
  }

 private:
  // Where the next length goes: index 1 in an empty batch, behind the kind byte.
  size_t Length() const { return mCount == 0 ? 1 : mLength; }

  // May be longer than what is gathered; mLength tells how much of it counts.
  std::vector<uint8_t> mBytes;
  size_t mLength = 0;
  int32_t mCount = 0;
};

namespace {

// Plaintext one held connection gathers before it writes a record anyway.
size_t GatherLimit(int32_t innerMessageMaxByteSize) {
  // A batch must fit one record and also one inner message. When the inner transport has no room,
  // the limit is 0, FitsAlone fails, and messages go one by one.
  return static_cast<size_t>(std::min(TlsInfo::RecordPlaintext, TlsInfo::MaxPlaintext(innerMessageMaxByteSize)));
}

}  // namespace

// Decodes a plaintext on its own, without a connection. `out` is touched only on success; it then
// gets the messages in their sending order, and the caller must release each holder.
bool ReadPlaintextMessages(const uint8_t* plain, size_t length, std::vector<IMemoryBufferHolder*>& out) {
  if (plain == nullptr || length == 0) return false;
  const Kind kind = static_cast<Kind>(plain[0]);
  // Checked here because ReadMessages takes every kind other than Data for a batch.
  if (kind != Kind::Data && kind != Kind::Batch) return false;
  auto* first = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  std::vector<IMemoryBufferHolder*> more;
  if (!ReadMessages(plain, length, *first->ShowBufferUnsafe(), more)) {
    first->Release();
    return false;
  }
  out.push_back(first);
  out.insert(out.end(), more.begin(), more.end());
  return true;
}

// ---------------------------------------------------------------- settings

int32_t TlsInfo::MaxPlaintext(int32_t inner) {
  // Rounded up: an inner size one byte above RecordPlaintext counts as two records. As the records
  // are counted from the inner size, which is not smaller than the plaintext that fits, the result
  // errs on the small side.
  const int32_t records = (inner + RecordPlaintext - 1) / RecordPlaintext;
  const int32_t room = inner - ElementOverhead - 1 - records * RecordOverhead;
  // An inner size of 0 counts no records and leaves a negative room, which becomes 0.
  return room > 0 ? room : 0;
}

void SetClientTrust(ClientTrust trust) {
  TrustCell& cell = Trust();
  std::lock_guard<std::mutex> lock(cell.Lock);
  cell.Trust = std::move(trust);
  // The next client session builds a context from the new trust; sessions already made keep the
  // old one.
  cell.Context.reset();
}

ClientTrust CurrentClientTrust() {
  TrustCell& cell = Trust();
  std::lock_guard<std::mutex> lock(cell.Lock);
  return cell.Trust;
}

// Adds to the trust instead of replacing it. A pin already there leaves the built context in use;
// a new one takes effect for sessions made afterwards.
void TrustPinnedKey(const PublicKeyPin& pin) {
  TrustCell& cell = Trust();
  std::lock_guard<std::mutex> lock(cell.Lock);
  std::vector<PublicKeyPin>& pins = cell.Trust.PinnedKeys;
  if (std::find(pins.begin(), pins.end(), pin) != pins.end()) return;
  pins.push_back(pin);
  cell.Context.reset();
}

// Reads pins separated by any number of commas and spaces. Empty text, or separators alone, gives
// true and no pins. After a failure `out` still holds the pins that came before the bad entry, so
// the result has to be checked.
bool ParsePins(std::string_view text, std::vector<PublicKeyPin>& out, std::string& error) {
  out.clear();
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ',' || text[at] == ' ')) ++at;
    size_t end = at;
    while (end < text.size() && text[end] != ',' && text[end] != ' ') ++end;
    // Only separators were left, as after a trailing comma.
    if (end == at) break;
    const std::string_view entry = text.substr(at, end - at);
    static constexpr std::string_view PREFIX = "sha256/";
    std::vector<uint8_t> bytes;
    if (entry.substr(0, PREFIX.size()) != PREFIX ||
        !Shared::Text::Base64::Decode(entry.substr(PREFIX.size()), bytes, 32) || bytes.size() != 32) {
      error = "\"" + std::string(entry) + "\" is not a pin of the form sha256/<Base64 of 32 bytes>";
      return false;
    }
    PublicKeyPin pin{};
    std::copy(bytes.begin(), bytes.end(), pin.begin());
    out.push_back(pin);
    at = end;
  }
  return true;
}

// Writes the form that ParsePins reads back.
std::string PinText(const PublicKeyPin& pin) { return "sha256/" + Shared::Text::Base64::Encode(pin.data(), pin.size()); }

// Looks only at names that end at a "|". In "reliable|30:seal|udp|host:port" the segments are
// "reliable", "30:seal" and "udp"; the second is cut to "seal" and gives true. The text behind the
// last "|" is the innermost address and is not looked at, so a host of that name does not count.
bool IsEncryptedChain(std::string_view address) {
  // Every "|" ends a producer name: the text after the segment's last ":".
  size_t start = 0;
  for (size_t bar = address.find('|'); bar != std::string_view::npos; bar = address.find('|', start)) {
    std::string_view segment = address.substr(start, bar - start);
    const size_t colon = segment.rfind(':');
    if (colon != std::string_view::npos) segment = segment.substr(colon + 1);
    if (segment == TlsInfo::TransportName || segment == "seal") return true;
    start = bar + 1;
  }
  return false;
}

// ---------------------------------------------------------------- identity

TlsServerIdentity::~TlsServerIdentity() { SSL_CTX_free(static_cast<SSL_CTX*>(mContext)); }

// Loads the server's own certificate first, then the issuers that follow it in the same text, then
// the key. Returns null with `error` set when a part does not load.
std::shared_ptr<const TlsServerIdentity> TlsServerIdentity::FromPem(const std::string& certificateChainPem,
                                                                    const std::string& privateKeyPem, std::string& error) {
  // Errors left on this thread by earlier work would otherwise appear in the text reported here.
  ERR_clear_error();
  std::shared_ptr<TlsServerIdentity> identity(new TlsServerIdentity());
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr) {
    error = OpenSslErrors();
    return nullptr;
  }
  // Owned by the identity from here on, so the early returns below free it through the destructor.
  identity->mContext = context;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // No tickets and no renegotiation: nothing arrives but what was asked for.
  SSL_CTX_set_num_tickets(context, 0);
  SSL_CTX_set_options(context, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
  BIO* chain = BIO_new_mem_buf(certificateChainPem.data(), static_cast<int>(certificateChainPem.size()));
  X509* leaf = PEM_read_bio_X509(chain, nullptr, nullptr, nullptr);
  // The context takes its own reference to the certificate, which is why `leaf` is freed below in
  // either case.
  bool ok = leaf != nullptr && SSL_CTX_use_certificate(context, leaf) == 1;
  // The value a client has to trust to accept this identity by its key.
  if (ok) identity->mPin = PinOfKey(X509_get0_pubkey(leaf));
  X509_free(leaf);
  while (ok) {
    X509* next = PEM_read_bio_X509(chain, nullptr, nullptr, nullptr);
    if (next == nullptr) break;
    // On success the context takes ownership of the certificate; only after a failure is it still
    // ours to free.
    if (SSL_CTX_add0_chain_cert(context, next) != 1) {
      X509_free(next);
      ok = false;
    }
  }
  BIO_free(chain);
  ERR_clear_error();  // the end of the chain's text
  if (!ok) {
    error = "the certificate does not load: " + OpenSslErrors();
    return nullptr;
  }
  BIO* keyText = BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr);
  BIO_free(keyText);
  // The last check catches a key that loads well but belongs to another certificate, which would
  // otherwise show up only in handshakes.
  ok = key != nullptr && SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1;
  EVP_PKEY_free(key);
  if (!ok) {
    error = "the private key does not load or does not match the certificate: " + OpenSslErrors();
    return nullptr;
  }
  return identity;
}

// Returns both PEM texts and loads nothing; FromPem turns them into an identity.
TlsServerIdentity::Made TlsServerIdentity::MakeSelfSigned(const std::vector<std::string>& dnsNames,
                                                          const std::vector<std::string>& ipAddresses, int32_t days) {
  const Shared::Crypto::SelfSignedCertificate made = Shared::Crypto::MakeSelfSignedCertificate(dnsNames, ipAddresses, days);
  return Made{made.CertificatePem, made.PrivateKeyPem};
}

// Made once per process, at the first call, which is thread-safe as the initialisation of a local
// static. If it throws, the static stays unset and the next call tries again. The certificate
// vouches for itself, so clients are meant to accept it through its pin.
std::shared_ptr<const TlsServerIdentity> TlsServerIdentity::Loopback() {
  static const std::shared_ptr<const TlsServerIdentity> identity = [] {
    const Made made = MakeSelfSigned({"localhost"}, {"127.0.0.1", "::1"}, 30);
    std::string error;
    auto loaded = FromPem(made.CertificatePem, made.PrivateKeyPem, error);
    if (!loaded) throw std::runtime_error(error);
    return loaded;
  }();
  return identity;
}

// Reads the first certificate of the text only, and leaves `out` untouched when there is none. The
// error queue is cleared so that this failure does not show up in a later report.
bool PinOfCertificate(const std::string& certificatePem, PublicKeyPin& out) {
  BIO* bio = BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size()));
  X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (certificate == nullptr) {
    ERR_clear_error();
    return false;
  }
  out = PinOfKey(X509_get0_pubkey(certificate));
  X509_free(certificate);
  return true;
}

// ---------------------------------------------------------------- client connection

// The inner transport's handler and the user's server endpoint.
class AckRawTlsClient::Connection final : public IAckRawClientHandler,
                                          public virtual IAckRawServerEndpoint,
                                          public Abstractions::ISendBatching {
 public:
  // The client owns this connection, so the plain pointer stays valid for the connection's whole
  // life.
  explicit Connection(AckRawTlsClient* owner) : mOwner(owner) {}

  // ---- inner handler

  // The layer's name and a random connection id: inner transports that
  // key their sessions by the acknowledgement data (rudp3's reconnects)
  // tell this connection from every other tls one by it. It says nothing
  // of the user, whose data goes only inside the tunnel.
  AckBytes GetAckData() override {
    ByteArray ack = AckUtils::AckString(TlsInfo::TransportName);
    // The id fills the bytes right behind the name, the layout the server's InnerAcknowledger
    // checks.
    ack.resize(ack.size() + TlsInfo::ConnectionIdSize);
    // Fails loudly instead of going on with an id that is not random and might equal another
    // connection's.
    if (RAND_bytes(ack.data() + TlsInfo::TransportName.size(), TlsInfo::ConnectionIdSize) != 1) {
      throw std::runtime_error("tls: no random connection id");
    }
    return ack;
  }

  // The inner transport is connected, but the user hears nothing yet. The session is made and the
  // first handshake message sent under the lock, so an answer arriving on another thread waits
  // until both are done.
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment&) override {
    mInner.store(endPoint, std::memory_order_release);
    std::string error;
    {
      std::lock_guard<std::recursive_mutex> lock(mLock);
      mSession = TlsSession::ForClient(mOwner->ServerName(), error);
      if (mSession) {
        // The client speaks first.
        if (mSession->Handshake() == TlsSession::Progress::Failed) {
          error = mSession->Error();
        } else {
          Flush(*mSession, endPoint);
        }
      }
    }
    if (!error.empty()) FailLater(error);
  }

  // Takes one inner message through feeding, handshake, decryption and the phase's rule for its
  // kind, all under the lock. What follows from it is only noted in `error`, `connected` and
  // `deliver` and carried out after the lock is released, so the user's code runs without it.
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override {
    if (receivedBuffer == nullptr) return;
    IMemoryBufferAccessor* access = receivedBuffer->ExposeAccessorOnce();
    Shared::ScopeExit dispose([access] { access->Dispose(); });
    IMemoryBuffer& buffer = *access->Buffer();
    std::string error;
    bool deliver = false;
    bool connected = false;
    // The messages of a batch after its first.
    std::vector<IMemoryBufferHolder*> more;
    {
      std::lock_guard<std::recursive_mutex> lock(mLock);
      // Once closed, whatever still arrives is dropped without another error.
      if (!mSession || mPhase == Phase::Closed) return;
      size_t length = 0;
      // Records never decrypt to more than they hold.
      size_t fed = 0;
      if (!CiphertextOf(buffer, mScratch, *mSession, fed)) {
        error = "a received buffer holds no TLS records";
      } else if (!mSession->Established()) {
        const TlsSession::Progress progress = mSession->Handshake();
        // Sent before the result is looked at: a finished handshake still has its last flight to
        // send, and a failed one may have an alert for the server.
        Flush(*mSession, mInner.load(std::memory_order_acquire));
        if (progress == TlsSession::Progress::Failed) {
          error = mSession->Error();
        } else if (progress == TlsSession::Progress::Established) {
          // Only now, encrypted, does the user's acknowledgement go.
          AckBytes ack = mOwner->Handler() != nullptr ? mOwner->Handler()->GetAckData() : AckBytes();
          // A message of its own behind the handshake, so the server reads it as one whole
          // plaintext.
          const std::vector<uint8_t> message = AckMessage(Kind::Ack, ack);
          if (!mSession->Write(message.data(), message.size())) {
            error = mSession->Error();
          } else {
            Flush(*mSession, mInner.load(std::memory_order_acquire));
            mPhase = Phase::AwaitAnswer;
          }
        }
      }
      // Not an else of the handshake: the bytes that end it may be followed by records in the same
      // inner message.
      if (error.empty() && mSession->Established() &&
          !mSession->Read(mPlain, length, fed)) {
        error = mSession->Error();
      }
      // No plaintext is no error; the records may have been the handshake's only.
      if (error.empty() && length > 0) {
        // All plaintext from one inner message counts as one message, since Data and the
        // acknowledgement kinds carry no length. Senders must therefore take the ciphertext out
        // and send it after every single Write.
        const Kind kind = static_cast<Kind>(mPlain[0]);
        if (mPhase == Phase::AwaitAnswer && kind == Kind::Accepted && length >= 2) {
          mAnswerValid = mPlain[1] != 0;
          // Copied, since mPlain is overwritten by the next message while the answer is still
          // waiting to be handed over.
          mAnswer.assign(mPlain.begin() + 2, mPlain.begin() + static_cast<std::ptrdiff_t>(length));
          mPhase = Phase::Open;
          connected = true;
        } else if (mPhase == Phase::AwaitAnswer && kind == Kind::Refused) {
          error = "the server refused the acknowledgement";
        } else if (mPhase == Phase::Open && (kind == Kind::Data || kind == Kind::Batch)) {
          deliver = ReadMessages(mPlain.data(), length, buffer, more);
          if (!deliver) error = "a received message does not decode";
        } else {
          // Each kind is taken in one phase only: data before the answer, or a second answer, ends
          // the connection.
          error = "an unexpected message arrived";
        }
      }
      // Set under the lock, so messages that arrive before the deferred failure runs are already
      // dropped.
      if (!error.empty()) mPhase = Phase::Closed;
    }
    if (!error.empty()) {
      FailLater(error);
      return;
    }
    if (connected) {
      Core::RunWhenUnlocked([this] {
        // Read without the lock: the answer is written only in AwaitAnswer, a phase that never
        // comes back.
        const ByteArraySegment response = mAnswerValid ? ByteArraySegment(mAnswer) : ByteArraySegment();
        mOwner->Finish(this, response);
      });
    }
    if (deliver) {
      IAckRawClientHandler* user = mOwner->Handler();
      // The buffer the ciphertext came in now holds the first decrypted message. The rest of a
      // batch follows in sending order.
      if (user != nullptr) user->OnReceived(access->Acquire());
      for (IMemoryBufferHolder* next : more) {
        if (user != nullptr) {
          user->OnReceived(next);
        } else {
          next->Release();
        }
      }
    }
  }

  void OnDisconnected(const StopReasonPtr&) override { Close(); }
  void OnStopped(const StopReasonPtr&) override { Close(); }

  // ---- the user's endpoint

  EndPointPtr RemoteEndPoint() const override {
    IAckRawServerEndpoint* inner = mInner.load(std::memory_order_acquire);
    return inner != nullptr ? inner->RemoteEndPoint() : Abstractions::VoidEndPoint::Instance();
  }
  bool IsConnected() const override {
    IAckRawServerEndpoint* inner = mInner.load(std::memory_order_acquire);
    // False until Complete has called MarkOpen, even when the phase is already Open.
    return mOpen.load(std::memory_order_acquire) && inner != nullptr && inner->IsConnected();
  }
  int32_t MessageMaxByteSize() const override { return TlsInfo::MaxPlaintext(MessageMaxInner()); }

  SendResult Send(IMemoryBufferHolder* bufferToSend) override {
    if (bufferToSend == nullptr) return SendResult::InvalidMessage;
    IMemoryBufferAccessor* access = bufferToSend->ExposeAccessorOnce();
    Shared::ScopeExit dispose([access] { access->Dispose(); });
    // Held from encryption to the inner send: TLS numbers its records, and the peer rejects any
    // that arrive out of the order they were encrypted in.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    IAckRawServerEndpoint* inner = mInner.load(std::memory_order_acquire);
    if (mPhase != Phase::Open || !mSession || inner == nullptr) return SendResult::NotConnected;
    // The inner transport judges the size of what goes.
    IMemoryBuffer& data = *access->Buffer();
    // Three steps on one buffer: its form is copied behind a kind byte, encrypted, and the
    // ciphertext put in its place. A form of 10 bytes is encrypted as 11.
    const int32_t length = WritePlaintext(data, mOut);
    if (length < 0) return SendResult::InvalidMessage;
    if (!mSession->Write(mOut.data(), static_cast<size_t>(length))) return SendResult::Error;
    PutCiphertext(*mSession, data);
    return inner->Send(access->Acquire());
  }

  bool Disconnect(StopReasonPtr reason) override {
    IAckRawServerEndpoint* inner = mInner.load(std::memory_order_acquire);
    return inner != nullptr && inner->Disconnect(std::move(reason));
  }

  // The client gathers nothing itself; each message keeps its own record, and an inner endpoint
  // that can batch holds them. With any other inner endpoint this does nothing.
  void HoldSends() override {
    if (auto* batching = dynamic_cast<Abstractions::ISendBatching*>(mInner.load(std::memory_order_acquire))) {
      batching->HoldSends();
    }
  }
  void FlushSends() override {
    if (auto* batching = dynamic_cast<Abstractions::ISendBatching*>(mInner.load(std::memory_order_acquire))) {
      batching->FlushSends();
    }
  }

  // Called just before the user is told of the connection, so the endpoint already reports itself
  // connected then.
  void MarkOpen() { mOpen.store(true, std::memory_order_release); }

 private:
  // Moves forward only: the handshake, the wait for the server's answer, then data. An error or
  // the end of the inner connection leads to Closed from any phase, and nothing leads out of it.
  enum class Phase { Handshake, AwaitAnswer, Open, Closed };

  int32_t MessageMaxInner() const { return mOwner->InnerMessageMaxByteSize(); }

  // Clearing mInner makes later sends return NotConnected and RemoteEndPoint fall back to the void
  // one.
  void Close() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mPhase = Phase::Closed;
    mOpen.store(false, std::memory_order_release);
    mInner.store(nullptr, std::memory_order_release);
  }

  // Captures the owner and a copy of the text, not the connection. Deferred because failing the
  // client stops the inner transport, which may be the very caller holding its locks.
  void FailLater(const std::string& text) {
    AckRawTlsClient* owner = mOwner;
    Core::RunWhenUnlocked([owner, text] { owner->FailConnection(text); });
  }

  AckRawTlsClient* mOwner;
  // Recursive: a send that fails at once in the inner transport stops the
  // connection from inside the send, whose lock keeps the records in order.
  std::recursive_mutex mLock;
  // Null until the inner transport connects, and also when no session could be made.
  std::unique_ptr<TlsSession> mSession;
  // Atomic so that the endpoint's queries can read it without taking the lock.
  std::atomic<IAckRawServerEndpoint*> mInner{nullptr};
  std::atomic<bool> mOpen{false};
  Phase mPhase = Phase::Handshake;
  // Decrypted bytes of the last received message, often longer than that message.
  std::vector<uint8_t> mPlain;
  // Plaintext of the message being sent, reused from send to send.
  std::vector<uint8_t> mOut;
  std::vector<uint8_t> mScratch;
  std::vector<uint8_t> mAnswer;
  // Tells an absent answer from an empty one, as mAnswer is empty in both cases.
  bool mAnswerValid = false;
};

// ---------------------------------------------------------------- client

AckRawTlsClient::AckRawTlsClient(std::string serverName, std::unique_ptr<Abstractions::IAckRawClient> inner,
                                 Shared::DeltaTime handshakeTimeout)
    : AckRawClient(std::string(TlsInfo::TransportName)),
      mServerName(std::move(serverName)),
      mHandshakeTimeout(handshakeTimeout),
      mConnection(std::make_unique<Connection>(this)),
      mInner(std::move(inner)) {
  if (!mInner) throw std::invalid_argument("inner");
  AppendControl(static_cast<Abstractions::IControlProvider*>(mInner.get()));
}

AckRawTlsClient::~AckRawTlsClient() {
  // Wakes the watch first; the join below would otherwise last for the rest of the time-out.
  EndHandshakeWatch();
  if (mWatch.joinable()) {
    // A user that lets the client go from inside the time-out's stop: the
    // watch touches nothing of it after that.
    if (mWatch.get_id() == std::this_thread::get_id()) {
      mWatch.detach();
    } else {
      mWatch.join();
    }
  }
  // The inner transport goes first: it may still call the connection.
  std::unique_ptr<Abstractions::IAckRawClient> inner;
  {
    std::lock_guard<std::mutex> lock(mInnerTextLock);
    // Moved out under the lock but destroyed outside it: calls that come back here during the
    // teardown, such as ToString, find null instead of a lock that is held.
    inner = std::move(mInner);
  }
  inner.reset();
}

// 0 once the inner transport is gone, from which MaxPlaintext makes 0 as well.
int32_t AckRawTlsClient::InnerMessageMaxByteSize() const {
  std::lock_guard<std::mutex> lock(mInnerTextLock);
  return mInner ? mInner->MessageMaxByteSize() : 0;
}

int32_t AckRawTlsClient::MessageMaxByteSize() const { return TlsInfo::MaxPlaintext(InnerMessageMaxByteSize()); }

std::string AckRawTlsClient::ToString() const {
  std::lock_guard<std::mutex> lock(mInnerTextLock);
  return Type() + "<" + (mInner ? mInner->ToString() : std::string("null-core")) + ">";
}

// The connection becomes the inner transport's handler, while the user's own handler is returned
// unchanged and reached later through Handler(). Null reports that the inner transport did not
// initialise.
IAckRawClientHandler* AckRawTlsClient::SetupHandler(IAckRawClientHandler* handler) {
  if (!mInner->Init(mConnection.get())) return nullptr;
  return handler;
}

bool AckRawTlsClient::BeginConnect() {
  if (!mInner->Start([this](const StopReasonPtr& reason) { OnInnerStopped(reason); }, Log())) return false;
  // True means no more than that the inner transport has started; the result comes through Finish
  // or FailConnection. The handshake may be over by now, in which case mWatchEnded is set and no
  // watch is started.
  WatchHandshake();
  return true;
}

// Starts one thread that sleeps until the handshake ends or the time runs out.
void AckRawTlsClient::WatchHandshake() {
  std::lock_guard<std::mutex> lock(mWatchLock);
  if (mWatchEnded || mWatch.joinable()) return;
  // A negative time-out becomes 0, which expires at once.
  const auto limit = std::chrono::milliseconds(std::max<int64_t>(0, mHandshakeTimeout.MilliSeconds()));
  mWatch = std::thread([this, limit] {
    std::unique_lock<std::mutex> wait(mWatchLock);
    // The condition is also tested before the wait, so an end signalled before the thread got here
    // is not missed.
    if (mWatchChanged.wait_for(wait, limit, [this] { return mWatchEnded; })) return;
    mWatchEnded = true;
    // Set under the same lock Complete takes, which is how an answer arriving at this moment
    // learns that it came too late.
    mTimedOut = true;
    // The stop below leads to EndHandshakeWatch, which takes this lock again; keeping it would
    // block the thread on itself.
    wait.unlock();
    OnHandshakeTimeout();
  });
}

// May be called any number of times. It does not join, since it can run on the watch's own thread;
// the destructor deals with that.
void AckRawTlsClient::EndHandshakeWatch() {
  {
    std::lock_guard<std::mutex> lock(mWatchLock);
    mWatchEnded = true;
  }
  mWatchChanged.notify_all();
}

void AckRawTlsClient::OnHandshakeTimeout() {
  // The client may have been stopped between the expiry and this call.
  if (!IsStarted() || CurrentState() != State::Connecting) return;
  Log()->w("{0}: the TLS handshake with {1} did not finish within {2} ms; the connection ends", ToString(), mServerName,
           mHandshakeTimeout.MilliSeconds());
  Stop(MakeReason<StopReasons::TimeOut>(Type()));
}

void AckRawTlsClient::Finish(IAckRawServerEndpoint* endPoint, const ByteArraySegment& response) {
  // The inner connection runs on its own threads: over loopback the whole
  // handshake can end before our Start has made this client Connecting,
  // and an answer judged by that state then would be lost for good. It
  // waits for OnReadyToConnect instead.
  if (mReadiness.load(std::memory_order_acquire) == Readiness::Starting) {
    // Stored before the exchange below, which publishes it to the thread that runs
    // OnReadyToConnect.
    mWaitingAnswerValid = response.IsValid();
    mWaitingAnswer.clear();
    if (mWaitingAnswerValid && response.Count() > 0) {
      const uint8_t* begin = response.Array()->data() + response.Offset();
      mWaitingAnswer.assign(begin, begin + response.Count());
    }
    Readiness expected = Readiness::Starting;
    // Succeeds while the client is still starting: OnReadyToConnect then completes with the stored
    // answer. When it fails, the client became ready in between, and the answer is completed right
    // here.
    if (mReadiness.compare_exchange_strong(expected, Readiness::AnswerWaits, std::memory_order_acq_rel)) return;
  }
  Complete(endPoint, response);
}

// The other half of the hand-over in Finish. If an answer waits, this thread completes with it; if
// none does, a later Finish sees Ready and completes directly. In either order the answer is used
// once.
void AckRawTlsClient::OnReadyToConnect() {
  if (mReadiness.exchange(Readiness::Ready, std::memory_order_acq_rel) != Readiness::AnswerWaits) return;
  const ByteArraySegment response = mWaitingAnswerValid ? ByteArraySegment(mWaitingAnswer) : ByteArraySegment();
  Complete(mConnection.get(), response);
}

// The single place where the connection succeeds. It runs only while the client is Connecting, so
// an answer arriving after a stop or failure has no effect.
void AckRawTlsClient::Complete(IAckRawServerEndpoint* endPoint, const ByteArraySegment& response) {
  if (CurrentState() != State::Connecting) return;
  {
    // An answer that comes as the deadline passes: one of the two wins.
    std::lock_guard<std::mutex> lock(mWatchLock);
    if (mTimedOut) return;
    // Keeps the watch from timing out a connection that has just been made.
    mWatchEnded = true;
  }
  mWatchChanged.notify_all();
  mConnection->MarkOpen();
  ConnectionFinished(endPoint, response);
}

void AckRawTlsClient::FailConnection(const std::string& text) {
  // The call was deferred, so the client may have stopped in the meantime.
  if (!IsStarted()) return;
  FailReason("Handshake", StopReasons::TextFail::Make(Type(), "{0}", text));
}

void AckRawTlsClient::OnInnerStopped(const StopReasonPtr& reason) {
  Core::RunWhenUnlocked([this, reason] {
    if (!IsStarted()) return;
    auto chained = MakeReason<StopReasons::ChainFail>(Type(), reason, "Unexpected underlying transport stop");
    // While connecting, the inner stop is reported as a failure to connect; later it ends a
    // connection the user already has.
    if (CurrentState() == State::Connecting) {
      FailReason("Connect", chained);
    } else {
      Stop(chained);
    }
  });
}

void AckRawTlsClient::DestroyTransport(const StopReasonPtr&) {
  // Before the inner stop, so the watch does not time out a client that is already on its way
  // down.
  EndHandshakeWatch();
  mInner->Stop(nullptr);
}

// ---------------------------------------------------------------- server connection

class AckRawTlsServer::Connection final : public IAckRawServerHandler,
                                          public virtual IAckRawClientEndpoint,
                                          public Abstractions::ISendBatching,
                                          public std::enable_shared_from_this<Connection> {
 public:
  // Always made through make_shared by InnerAcknowledger, as shared_from_this needs. The plain
  // pointer requires the server to outlive its connections.
  explicit Connection(AckRawTlsServer* server) : mServer(server) {}

  // ---- inner handler

  AckBytes GetAckResponse() override { return ByteArray(); }

  // Only makes the session; the client speaks first, and the user is told nothing before its
  // acknowledgement has been accepted inside the tunnel.
  void OnConnected(IAckRawClientEndpoint* endPoint) override {
    std::string error;
    {
      std::lock_guard<std::recursive_mutex> lock(mLock);
      mInner.store(endPoint, std::memory_order_release);
      mSession = TlsSession::ForServer(*mServer->Identity(), error);
    }
    // Not under the lock: the disconnect may come back to OnDisconnected.
    if (!error.empty()) {
      mServer->Log()->e("TLS session not made: {0}", error);
      endPoint->Disconnect(StopReasons::TextFail::Make("tls", "{0}", error));
    }
  }

  // The mirror of the client's: it waits for the acknowledgement and has the user's server judge
  // it. Refusals, admission and delivery run after the lock is released.
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override {
    if (receivedBuffer == nullptr) return;
    IMemoryBufferAccessor* access = receivedBuffer->ExposeAccessorOnce();
    Shared::ScopeExit dispose([access] { access->Dispose(); });
    IMemoryBuffer& buffer = *access->Buffer();
    std::string error;
    bool deliver = false;
    bool admit = false;
    AckBytes ack;
    // The messages of a batch after its first.
    std::vector<IMemoryBufferHolder*> more;
    {
      std::lock_guard<std::recursive_mutex> lock(mLock);
      if (!mSession || mPhase == Phase::Closed) return;
      size_t length = 0;
      IAckRawClientEndpoint* inner = mInner.load(std::memory_order_acquire);
      // Records never decrypt to more than they hold.
      size_t fed = 0;
      if (!CiphertextOf(buffer, mScratch, *mSession, fed)) {
        error = "a received buffer holds no TLS records";
      } else if (!mSession->Established()) {
        const TlsSession::Progress progress = mSession->Handshake();
        // Before the result is judged, so a client whose handshake failed can still get the alert.
        Flush(*mSession, inner);
        if (progress == TlsSession::Progress::Failed) error = mSession->Error();
      }
      if (error.empty() && mSession->Established() &&
          !mSession->Read(mPlain, length, fed)) {
        error = mSession->Error();
      }
      if (error.empty() && length > 0) {
        const Kind kind = static_cast<Kind>(mPlain[0]);
        if (mPhase == Phase::AwaitAck && kind == Kind::Ack && length >= 2) {
          // With the flag at 0 `ack` stays absent, which Admit passes on as an invalid segment and
          // not as an empty one.
          if (mPlain[1] != 0) ack = ByteArray(mPlain.begin() + 2, mPlain.begin() + static_cast<std::ptrdiff_t>(length));
          // Until Admit has finished, a further message counts as unexpected. A proper client
          // sends none, as it waits for the answer.
          mPhase = Phase::Admitting;
          admit = true;
        } else if (mPhase == Phase::Open && (kind == Kind::Data || kind == Kind::Batch)) {
          deliver = ReadMessages(mPlain.data(), length, buffer, more);
          if (!deliver) error = "a received message does not decode";
        } else {
          error = "an unexpected message arrived";
        }
      }
      if (!error.empty()) mPhase = Phase::Closed;
    }
    if (!error.empty()) {
      mServer->Log()->w("TLS connection from {0} dropped: {1}", RemoteEndPoint()->ToString(), error);
      if (IAckRawClientEndpoint* inner = mInner.load(std::memory_order_acquire)) {
        inner->Disconnect(StopReasons::TextFail::Make("tls", "{0}", error));
      }
      return;
    }
    if (admit) {
      // The server's lock is taken: not while an inner transport's is held.
      std::shared_ptr<Connection> self = shared_from_this();
      // The shared pointer keeps the connection alive if the inner transport lets it go before the
      // deferred admission runs.
      Core::RunWhenUnlocked([self, ack = std::move(ack)] { self->Admit(ack); });
    }
    if (deliver) {
      // A copy taken under the lock: a disconnect on another thread may empty mUser while these
      // messages are still being delivered.
      std::shared_ptr<IAckRawServerHandler> user = UserHandler();
      if (user) user->OnReceived(access->Acquire());
      for (IMemoryBufferHolder* next : more) {
        if (user) {
          user->OnReceived(next);
        } else {
          next->Release();
        }
      }
    }
  }

  void OnDisconnected(const StopReasonPtr& reason) override {
    std::shared_ptr<IAckRawServerHandler> user;
    {
      std::lock_guard<std::recursive_mutex> lock(mLock);
      // Messages gathered but not yet written have no connection left to go to.
      mGathered.Clear();
      mPhase = Phase::Closed;
      mOpen.store(false, std::memory_order_release);
      // Moved out, so messages arriving later find no handler; the local pointer keeps it alive
      // for the call below.
      user = std::move(mUser);
      mInner.store(nullptr, std::memory_order_release);
    }
    // The end is reported only to a user that was told of the connection.
    if (user && mUserConnected) user->OnDisconnected(reason);
  }

  // ---- the user's endpoint

  EndPointPtr RemoteEndPoint() const override {
    IAckRawClientEndpoint* inner = mInner.load(std::memory_order_acquire);
    return inner != nullptr ? inner->RemoteEndPoint() : Abstractions::VoidEndPoint::Instance();
  }
  bool IsConnected() const override {
    IAckRawClientEndpoint* inner = mInner.load(std::memory_order_acquire);
    return mOpen.load(std::memory_order_acquire) && inner != nullptr && inner->IsConnected();
  }
  int32_t MessageMaxByteSize() const override {
    IAckRawClientEndpoint* inner = mInner.load(std::memory_order_acquire);
    return TlsInfo::MaxPlaintext(inner != nullptr ? inner->MessageMaxByteSize() : 0);
  }

  // Outside a hold, a message goes at once as its own record. Inside one it joins the batch, and
  // Ok then means gathered, not sent.
  SendResult Send(IMemoryBufferHolder* bufferToSend) override {
    if (bufferToSend == nullptr) return SendResult::InvalidMessage;
    IMemoryBufferAccessor* access = bufferToSend->ExposeAccessorOnce();
    Shared::ScopeExit dispose([access] { access->Dispose(); });
    std::lock_guard<std::recursive_mutex> lock(mLock);
    IAckRawClientEndpoint* inner = mInner.load(std::memory_order_acquire);
    if (mPhase != Phase::Open || !mSession || inner == nullptr) return SendResult::NotConnected;
    IMemoryBuffer& data = *access->Buffer();
    if (mHolds > 0) {
      // Gathered for the record the last FlushSends writes; one that would
      // pass a record's worth writes what came before it first.
      const int32_t size = data.Size();
      const size_t limit = GatherLimit(inner->MessageMaxByteSize());
      if (size >= 0 && GatheredPlaintext::FitsAlone(size, limit)) {
        // With a limit of 100, a gathered message of 60 bytes takes 1 + 4 + 60 = 65. Another of 40
        // needs 65 + 4 + 40 = 109, so the first is sent and the second starts a new batch.
        if (!mGathered.Fits(size, limit)) {
          const SendResult written = WriteGathered(inner);
          if (written != SendResult::Ok) return written;
        }
        return mGathered.Add(data, size) ? SendResult::Ok : SendResult::InvalidMessage;
      }
      // Larger than a record: after what is gathered, records of its own.
      const SendResult written = WriteGathered(inner);
      // The larger message must not overtake the smaller ones sent before it, so it does not go
      // when they could not.
      if (written != SendResult::Ok) return written;
    }
    // The inner transport judges the size of what goes.
    const int32_t length = WritePlaintext(data, mOut);
    if (length < 0) return SendResult::InvalidMessage;
    if (!mSession->Write(mOut.data(), static_cast<size_t>(length))) return SendResult::Error;
    PutCiphertext(*mSession, data);
    return inner->Send(access->Acquire());
  }

  bool Disconnect(StopReasonPtr reason) override {
    {
      // What was gathered goes before the end.
      std::lock_guard<std::recursive_mutex> lock(mLock);
      IAckRawClientEndpoint* inner = mInner.load(std::memory_order_acquire);
      // The result is ignored, since the connection ends either way.
      if (mPhase == Phase::Open && inner != nullptr) (void)WriteGathered(inner);
      mGathered.Clear();
    }
    IAckRawClientEndpoint* inner = mInner.load(std::memory_order_acquire);
    return inner != nullptr && inner->Disconnect(std::move(reason));
  }

  // Sends between these pairs are gathered into one record (up to a
  // record's worth) and one inner send.
  void HoldSends() override {
    // Holds nest: after two calls, only the second FlushSends writes.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    ++mHolds;
  }
  void FlushSends() override {
    std::string error;
    IAckRawClientEndpoint* inner = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(mLock);
      // A flush without a hold is ignored, so the depth can't fall below zero.
      if (mHolds == 0 || --mHolds > 0) return;
      inner = mInner.load(std::memory_order_acquire);
      if (mPhase != Phase::Open || inner == nullptr) {
        mGathered.Clear();
        return;
      }
      // A failed inner send stops the connection itself.
      bool encryptFailed = false;
      (void)WriteGathered(inner, &encryptFailed);
      // Read while the lock is still held, as the session's error text is guarded by it.
      if (encryptFailed) error = mSession->Error();
    }
    // The inner transport knows nothing of a failed encryption, so the connection has to be ended
    // from here.
    if (!error.empty()) inner->Disconnect(StopReasons::TextFail::Make("tls", "{0}", error));
  }

 private:
  // AwaitAck covers the TLS handshake too. Admitting lasts while the user's server decides, and
  // Closed is final.
  enum class Phase { AwaitAck, Admitting, Open, Closed };

  // Under the lock: the gathered messages as one record and one inner send.
  SendResult WriteGathered(IAckRawClientEndpoint* inner, bool* encryptFailed = nullptr) {
    if (mGathered.Empty()) return SendResult::Ok;
    const bool written = mSession->Write(mGathered.Data(), mGathered.Size());
    // Only after Write, which reads from the batch's own bytes. Cleared on failure too, so a batch
    // is never tried twice.
    mGathered.Clear();
    if (!written) {
      if (encryptFailed != nullptr) *encryptFailed = true;
      return SendResult::Error;
    }
    IMemoryBufferHolder* holder = TakeCiphertext(*mSession);
    return holder != nullptr ? inner->Send(holder) : SendResult::Ok;
  }

  std::shared_ptr<IAckRawServerHandler> UserHandler() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mUser;
  }

  // Asks the user's server, without the connection's lock, whether this client may come in, then
  // sends the answer through the tunnel. It runs once per connection, as only AwaitAck leads here.
  void Admit(const AckBytes& ack) {
    ByteArray copy = ack ? *ack : ByteArray();
    const ByteArraySegment data = ack ? ByteArraySegment(copy) : ByteArraySegment();
    std::shared_ptr<IAckRawServerHandler> user;
    try {
      user = mServer->Admit(data);
    } catch (const std::exception& e) {
      // An exception leaves `user` null and so counts as a refusal.
      mServer->Log()->wtf(e);
    }
    IAckRawClientEndpoint* inner = mInner.load(std::memory_order_acquire);
    if (!user) {
      {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (mSession && inner != nullptr) {
          const uint8_t refused = static_cast<uint8_t>(Kind::Refused);
          // Sent ahead of the disconnect, so the client can report a refusal instead of a bare
          // loss of connection.
          if (mSession->Write(&refused, 1)) Flush(*mSession, inner);
        }
        mPhase = Phase::Closed;
      }
      // Not under the lock: the inner transport may tell OnDisconnected,
      // which takes it, before Disconnect returns.
      if (inner != nullptr) inner->Disconnect(StopReasons::TextFail::Make("tls", "acknowledgement refused"));
      return;
    }
    {
      std::lock_guard<std::recursive_mutex> lock(mLock);
      // The connection may have closed while the user's server was deciding; the handler it
      // returned is then dropped without having been told of anything.
      if (mPhase != Phase::Admitting || !mSession || inner == nullptr) return;
      const std::vector<uint8_t> answer = AckMessage(Kind::Accepted, user->GetAckResponse());
      // The user learns of the connection only after the client's answer has been taken by the
      // inner transport.
      if (!mSession->Write(answer.data(), answer.size()) || Flush(*mSession, inner) != SendResult::Ok) {
        mPhase = Phase::Closed;
        return;
      }
      // Set together with the phase under the lock, so data that follows the answer at once waits
      // here and then finds both ready.
      mUser = user;
      mPhase = Phase::Open;
      mOpen.store(true, std::memory_order_release);
    }
    // Set before the call, so a disconnect during OnConnected is reported to the user as well.
    mUserConnected = true;
    // Outside the lock, so the user can send from inside this call without holding up other
    // threads for its length.
    user->OnConnected(this);
  }

  AckRawTlsServer* mServer;
  // Recursive: a send that fails at once in the inner transport stops the
  // connection from inside the send, whose lock keeps the records in order.
  std::recursive_mutex mLock;
  std::unique_ptr<TlsSession> mSession;
  std::atomic<IAckRawClientEndpoint*> mInner{nullptr};
  std::atomic<bool> mOpen{false};
  // Atomic because it is set outside the lock and read on the thread that reports the end.
  std::atomic<bool> mUserConnected{false};
  Phase mPhase = Phase::AwaitAck;
  std::shared_ptr<IAckRawServerHandler> mUser;
  std::vector<uint8_t> mPlain;
  std::vector<uint8_t> mOut;
  std::vector<uint8_t> mScratch;
  // Depth of nested HoldSends calls; sends are gathered while it is above 0.
  int32_t mHolds = 0;
  // Guarded by mLock like the session, so gathered and direct messages keep their order.
  GatheredPlaintext mGathered;
};

class AckRawTlsServer::InnerAcknowledger final : public Abstractions::IRawServerAcknowledger<IAckRawServerHandler> {
 public:
  explicit InnerAcknowledger(AckRawTlsServer* server) : mServer(server) {}
  // Judges only the outer acknowledgement: the name alone or the name with an id of
  // ConnectionIdSize bytes passes, while any other length gives null. The user's acknowledger is
  // asked later, by Admit, with what came through the tunnel.
  std::shared_ptr<IAckRawServerHandler> TryAck(const ByteArraySegment& ackData, ILogger*) override {
    const ByteArraySegment rest = AckUtils::CheckPrefix(ackData, TlsInfo::TransportName);
    // Nothing may ride in the clear beside the layer's name and the
    // connection id (absent from a peer that sends none).
    if (!rest.IsValid() || (rest.Count() != 0 && rest.Count() != TlsInfo::ConnectionIdSize)) return nullptr;
    return std::make_shared<Connection>(mServer);
  }

 private:
  AckRawTlsServer* mServer;
};

// ---------------------------------------------------------------- server

AckRawTlsServer::AckRawTlsServer(std::shared_ptr<const TlsServerIdentity> identity,
                                 std::unique_ptr<Abstractions::IAckRawServer> inner)
    : AckRawServer(std::string(TlsInfo::TransportName)), mIdentity(std::move(identity)), mInner(std::move(inner)) {
  if (!mInner) throw std::invalid_argument("inner");
  if (!mIdentity) throw std::invalid_argument("identity");
  AppendControl(static_cast<Abstractions::IControlProvider*>(mInner.get()));
}

AckRawTlsServer::~AckRawTlsServer() {
  std::unique_ptr<Abstractions::IAckRawServer> inner;
  {
    std::lock_guard<std::mutex> lock(mInnerTextLock);
    // Destroyed outside the lock, so that calls from the teardown into ToString or
    // MessageMaxByteSize do not block.
    inner = std::move(mInner);
  }
  inner.reset();
}

int32_t AckRawTlsServer::MessageMaxByteSize() const {
  std::lock_guard<std::mutex> lock(mInnerTextLock);
  return TlsInfo::MaxPlaintext(mInner ? mInner->MessageMaxByteSize() : 0);
}

std::string AckRawTlsServer::ToString() const {
  std::lock_guard<std::mutex> lock(mInnerTextLock);
  return Type() + "<" + (mInner ? mInner->ToString() : std::string("null-core")) + ">";
}

// The inner transport gets the layer's acknowledger; the user's is returned and consulted only
// once a client's tunnel stands.
AckRawTlsServer::Acknowledger* AckRawTlsServer::SetupAcknowledger(Acknowledger* acknowledger) {
  mInnerAcknowledger = std::make_unique<InnerAcknowledger>(this);
  if (!mInner->Init(mInnerAcknowledger.get())) {
    Fail("SetupAcknowledger", "Failed to init nested transport");
    return nullptr;
  }
  return acknowledger;
}

bool AckRawTlsServer::TryStart() {
  return mInner->Start(
      [this](const StopReasonPtr& reason) {
        Core::RunWhenUnlocked([this, reason] {
          // Checked when the deferred call runs, since the server may have been stopped by then.
          if (IsStarted()) Fail(reason, "Unexpected underlying transport stop");
        });
      },
      Log());
}

void AckRawTlsServer::OnStopped(const StopReasonPtr& reason) { mInner->Stop(reason); }

// ---------------------------------------------------------------- producers

bool ParseParams(std::string_view params, std::string& serverName, std::string& nestedAddress) {
  // Splits an optional server name from the nested address. In "name:tcp|host:1" the first colon
  // comes before the first bar, so the name is "name" and the rest is nested. In "tcp|host:1" the
  // bar comes first: all of it is nested, and the name is taken from the innermost host, "host".
  // An empty name before the colon falls back to the host too.
  serverName.clear();
  const size_t colon = params.find(':');
  const size_t bar = params.find('|');
  if (colon != std::string_view::npos && (bar == std::string_view::npos || colon < bar)) {
    serverName = std::string(params.substr(0, colon));
    nestedAddress = std::string(params.substr(colon + 1));
  } else {
    nestedAddress = std::string(params);
  }
  // Nothing to connect to.
  if (nestedAddress.empty()) return false;
  if (serverName.empty()) {
    // The innermost address's host: after the last "|", before its port.
    const size_t last = nestedAddress.rfind('|');
    std::string_view host = std::string_view(nestedAddress).substr(last == std::string::npos ? 0 : last + 1);
    if (!host.empty() && host.front() == '[') {
      const size_t close = host.find(']');
      // The brackets stay, so "tcp|[::1]:1" gives "[::1]", which ForClient strips. Without a
      // closing bracket the host is empty and the result false.
      host = close == std::string_view::npos ? std::string_view() : host.substr(0, close + 1);
    } else {
      host = host.substr(0, host.find(':'));
    }
    serverName = std::string(host);
  }
  return !serverName.empty();
}

std::unique_ptr<Abstractions::ITransport> AckRawTlsClientProducer::Produce(std::string_view params,
                                                                           Abstractions::ITransportFactory& factory,
                                                                           IPeriodicLogicRunner* logicRunner) {
  std::string name;
  std::string nested;
  // A client needs both parts: without a name it would have nothing to check the certificate
  // against.
  if (!ParseParams(params, name, nested)) return nullptr;
  auto inner = ConstructNested<Abstractions::IAckRawClient>(factory, nested, logicRunner);
  if (!inner) return nullptr;
  return std::make_unique<AckRawTlsClient>(std::move(name), std::move(inner));
}

std::unique_ptr<Abstractions::ITransport> AckRawTlsServerProducer::Produce(std::string_view params,
                                                                           Abstractions::ITransportFactory& factory,
                                                                           IPeriodicLogicRunner* logicRunner) {
  std::string name;
  std::string nested;
  // The result is ignored because a server needs no name. "tcp|:1" has no host and gives false,
  // yet its nested address is set and is enough here.
  ParseParams(params, name, nested);
  if (nested.empty() || !mIdentity) return nullptr;
  auto inner = ConstructNested<Abstractions::IAckRawServer>(factory, nested, logicRunner);
  if (!inner) return nullptr;
  return std::make_unique<AckRawTlsServer>(mIdentity, std::move(inner));
}

}  // namespace Transport::Transports::Tls

/*
 * Carries battle orders to a relay in another process and brings the ends of those battles back,
 * over HTTPS with a bearer token. RelayControlPoint holds what the other side needs to connect,
 * and Write and Read pass it on through a file. RelayControlServer gives each order to the relay
 * and numbers the battles as they end. RemoteRelay posts orders, remembers a hook for each battle,
 * and asks for ends after the last sequence it saw, from its own thread or through AskForEnds.
 * Connect comes first, as it sets that sequence and starts the thread.
 */
#include "servers/control/RelayControl.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "log/Log.h"
#include "platform/files/Files.h"
#include "platform/json/Json.h"
#include "servers/store/RandomKeys.h"

namespace Servers::Control {

namespace {

// Bounds the whole control file in Read, the PEM certificate included.
constexpr uint64_t MAX_CONTROL_FILE = 4096;
constexpr const char* ORDER_TYPE = "application/octet-stream";

// The token compared in constant time: a wrong guess learns nothing of it.
bool TokenMatches(const httplib::Request& request, const std::string& token) {
  const std::string expected = "Bearer " + token;
  const std::string given = request.get_header_value("Authorization");
  // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must be equal
  // before it runs.
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

std::span<const uint8_t> Bytes(const std::string& body) {
  return {reinterpret_cast<const uint8_t*>(body.data()), body.size()};
}

// The identity's certificate as PEM.
std::string CertificatePem(const Transport::Transports::Tls::TlsServerIdentity& identity) {
  // A borrowed pointer (get0): the context keeps the certificate, so it is not freed here.
  X509* certificate = SSL_CTX_get0_certificate(static_cast<const SSL_CTX*>(identity.Context()));
  BIO* bio = BIO_new(BIO_s_mem());
  std::string pem;
  if (bio != nullptr && certificate != nullptr && PEM_write_bio_X509(bio, certificate) == 1) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // `data` points into the BIO's own buffer, so the text is copied before BIO_free releases it.
    if (size > 0) pem.assign(data, static_cast<size_t>(size));
  }
  BIO_free(bio);
  if (pem.empty()) throw std::runtime_error("the relay's certificate does not write");
  return pem;
}

// A certificate store holding only `pem`'s certificate; null when it reads none.
X509_STORE* StoreOf(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* certificate = bio != nullptr ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  if (certificate == nullptr) return nullptr;
  X509_STORE* store = X509_STORE_new();
  if (store != nullptr && X509_STORE_add_cert(store, certificate) != 1) {
    X509_STORE_free(store);
    store = nullptr;
  }
  // The store holds its own reference to the certificate; this drops the one from
  // PEM_read_bio_X509. The store itself passes to the caller.
  X509_free(certificate);
  return store;
}

}  // namespace

// --- the control file ------------------------------------------------------------------------

bool RelayControlPoint::Write(const std::filesystem::path& file, std::string& error) const {
  Platform::Json::OrderedValue text = Platform::Json::OrderedValue::object();
  text["address"] = Address;
  text["controlHost"] = ControlHost;
  text["controlPort"] = ControlPort;
  text["token"] = Token;
  text["certificate"] = Certificate;
  // A bare file name such as "relay.json" has no parent path, so the current folder stands in for
  // it.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (!Platform::Files::MakePrivateFolders(folder.string())) {
    error = "the folder '" + folder.string() + "' cannot be made";
    return false;
  }
  // The file holds the token, hence mode 0600; the atomic write keeps a reader from seeing half a
  // file.
  return Platform::Files::WriteFileAtomically(file.string(), std::string_view(Platform::Json::Dump(text)), 0600, error);
}

std::optional<RelayControlPoint> RelayControlPoint::Read(const std::filesystem::path& file, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!Platform::Files::ReadFileBounded(file.string(), MAX_CONTROL_FILE, bytes, error)) {
    // The reader's own reason, already in `error`, is kept at the end of the new text.
    error = "the relay's control file '" + file.string() + "' does not read: " + error;
    return std::nullopt;
  }
  RelayControlPoint point;
  try {
    const Platform::Json::Value json =
        Platform::Json::ParseObject(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    Platform::Json::Read(json, "address", point.Address);
    Platform::Json::Read(json, "controlHost", point.ControlHost);
    Platform::Json::Read(json, "controlPort", point.ControlPort);
    Platform::Json::Read(json, "token", point.Token);
    Platform::Json::Read(json, "certificate", point.Certificate);
  } catch (const std::exception& e) {
    error = "the relay's control file '" + file.string() + "' does not read: " + e.what();
    return std::nullopt;
  }
  // Fields are checked after parsing, so that a file that is valid JSON but incomplete fails here
  // and not at the first connection.
  if (point.Address.empty() || point.Token.empty() || point.ControlHost.empty() || point.ControlPort <= 0 ||
      point.ControlPort > 65535) {
    error = "the relay's control file '" + file.string() + "' lacks the address, the control port or the token";
    return std::nullopt;
  }
  // Pin is empty both for a missing certificate and for one that does not parse, so this one test
  // covers the two.
  if (point.Pin().empty()) {
    error = "the relay's control file '" + file.string() + "' holds no certificate";
    return std::nullopt;
  }
  return point;
}

std::string RelayControlPoint::Pin() const {
  Transport::Transports::Tls::PublicKeyPin pin{};
  if (Certificate.empty() || !Transport::Transports::Tls::PinOfCertificate(Certificate, pin)) return std::string();
  return Transport::Transports::Tls::PinText(pin);
}

// --- the relay's side ------------------------------------------------------------------------

RelayControlServer::RelayControlServer(Relay::RelayServer& relay,
                                       std::shared_ptr<const Transport::Transports::Tls::TlsServerIdentity> identity)
    : mRelay(relay),
      mToken(Store::RandomHexKey("ctl-")),
      mCertificate(CertificatePem(*identity)),
      mHost([this](const httplib::Request& request, httplib::Response& response) { Serve(request, response); },
            identity) {}

// Stops the host while the members that Serve uses still exist.
RelayControlServer::~RelayControlServer() { Stop(); }

bool RelayControlServer::Start(int32_t port) { return mHost.Start(port); }

void RelayControlServer::Stop() { mHost.Stop(); }

// Take it after Start: the port is the one the host reports, which is not known before, and Read
// refuses a port of 0.
RelayControlPoint RelayControlServer::Point() const {
  RelayControlPoint point;
  point.Address = mRelay.ClientAddress();
  point.ControlHost = mListenHost;
  point.ControlPort = mHost.Port();
  point.Token = mToken;
  point.Certificate = mCertificate;
  return point;
}

void RelayControlServer::Serve(const httplib::Request& request, httplib::Response& response) {
  // Comes before any look at path or body, so a caller without the token cannot reach the decoder.
  if (!TokenMatches(request, mToken)) {
    response.status = 401;
    response.set_content("the relay's control token is wrong", "text/plain");
    return;
  }
  if (request.method == "POST" && request.path == "/battles") {
    std::string error;
    std::optional<std::vector<Relay::RelayParticipant>> participants = DecodeBattleOrder(Bytes(request.body), error);
    if (!participants) {
      Shared::Log::w("Relay control: a battle order is refused: {0}", error);
      response.status = 400;
      response.set_content(error, "text/plain");
      return;
    }
    // The relay may end a battle after this server is gone. The weak pointer lets the hook notice
    // that and drop the end.
    std::weak_ptr<Ends> ends = mEnds;
    const std::optional<Relay::BattleId> battle = mRelay.AddBattle(
        std::move(*participants), {}, nullptr,
        [ends](Relay::BattleId id, std::shared_ptr<Shared::Meta::BattleResult> result) {
          std::shared_ptr<Ends> kept = ends.lock();
          if (!kept) return;
          std::lock_guard<std::mutex> guard(kept->Lock);
          // The number is taken and the entry appended under one lock, so Kept stays sorted by
          // sequence, as DecodeEnded demands.
          kept->Kept.push_back(EndedBattle{kept->Next++, id, std::move(result)});
          // Askers come every fraction of a second; a few thousand ends
          // outlast any of them.
          while (kept->Kept.size() > 4 * MAX_ENDED) kept->Kept.pop_front();
        });
    if (!battle) {
      response.status = 409;
      response.set_content("the relay holds one of the battle's keys already", "text/plain");
      return;
    }
    ++mOrdered;
    response.set_content(std::to_string(*battle), "text/plain");
    return;
  }
  if (request.method == "GET" && request.path == "/ended") {
    int64_t after = 0;
    const std::string text = request.get_param_value("after");
    try {
      size_t used = 0;
      after = text.empty() ? 0 : std::stoll(text, &used);
      // stoll stops at the first character that is no digit: "12x" gives 12 with 2 of 3 characters
      // used, which is refused. A number too large throws and also ends in 400.
      if (used != text.size() || after < 0) throw std::invalid_argument("after");
    } catch (const std::exception&) {
      response.status = 400;
      response.set_content("'after' is a sequence number", "text/plain");
      return;
    }
    std::vector<EndedBattle> ended;
    {
      std::lock_guard<std::mutex> guard(mEnds->Lock);
      for (const EndedBattle& e : mEnds->Kept) {
        // The oldest ends go first. With ends 1 to 300 kept, after=0 answers 1 to 256 and
        // after=256 answers 257 to 300.
        if (e.Sequence > after && ended.size() < MAX_ENDED) ended.push_back(e);
      }
    }
    // Encoded after the lock is released, so a battle that ends meanwhile does not wait for it.
    const std::vector<uint8_t> bytes = EncodeEnded(ended);
    response.set_content(std::string(bytes.begin(), bytes.end()), ORDER_TYPE);
    return;
  }
  response.status = 404;
  response.set_content("no such control call", "text/plain");
}

// --- the match-maker's side ------------------------------------------------------------------

RemoteRelay::RemoteRelay(RelayControlPoint point, std::chrono::milliseconds pollPeriod)
    : mPoint(std::move(point)), mPollPeriod(pollPeriod) {}

RemoteRelay::~RemoteRelay() {
  {
    std::lock_guard<std::mutex> guard(mLock);
    // Set under the lock, so the poller cannot miss it between testing the flag and going to
    // sleep. The join then waits for a request already under way.
    mStopping = true;
  }
  mWake.notify_all();
  if (mPoller.joinable()) mPoller.join();
}

namespace {

// HTTPS to the relay, whose certificate alone is trusted.
httplib::Client ControlClient(const RelayControlPoint& point) {
  httplib::Client client("https://" + point.ControlHost + ":" + std::to_string(point.ControlPort));
  client.enable_server_certificate_verification(true);
  client.set_ca_cert_store(StoreOf(point.Certificate));
  client.set_connection_timeout(std::chrono::seconds(3));
  client.set_read_timeout(std::chrono::seconds(5));
  client.set_write_timeout(std::chrono::seconds(5));
  client.set_bearer_token_auth(point.Token);
  return client;
}

std::string Failure(const httplib::Result& result) {
  // Without a response there is no status to read, so this case must come first.
  if (!result) return "the relay's control channel does not answer (" + httplib::to_string(result.error()) + ")";
  return "the relay's control channel answers " + std::to_string(result->status) + ": " + result->body;
}

}  // namespace

// May be called again: the sequence is taken anew, but the polling thread is started only once.
bool RemoteRelay::Connect(std::string& error) {
  httplib::Client client = ControlClient(mPoint);
  // Ends before this start are no battles of ours.
  const httplib::Result result = client.Get("/ended?after=0");
  if (!result || result->status != 200) {
    error = Failure(result);
    return false;
  }
  std::optional<std::vector<EndedBattle>> ended = DecodeEnded(Bytes(result->body), error);
  if (!ended) return false;
  {
    std::lock_guard<std::mutex> guard(mLock);
    // The decoder has checked that sequences rise, so the last entry has the highest.
    if (!ended->empty()) mLastSeen = ended->back().Sequence;
  }
  if (!mPoller.joinable()) mPoller = std::thread([this] { Poll(); });
  return true;
}

std::optional<Relay::BattleId> RemoteRelay::AddBattle(std::vector<Relay::RelayParticipant> participants,
                                                      Relay::BattleEnded ended) {
  const std::vector<uint8_t> order = EncodeBattleOrder(participants);
  httplib::Client client = ControlClient(mPoint);
  // Held across the whole request. The battle could end and be reported before its hook is stored;
  // AskEnded needs this lock to handle the report, so it waits until the hook is in mWaiting.
  // Other users of the lock wait for the relay's answer too.
  std::lock_guard<std::mutex> guard(mLock);
  const httplib::Result result =
      client.Post("/battles", reinterpret_cast<const char*>(order.data()), order.size(), ORDER_TYPE);
  if (!result || result->status != 200) {
    Shared::Log::e("Matchmaking: the relay took no battle: {0}", Failure(result));
    return std::nullopt;
  }
  Relay::BattleId battle = 0;
  try {
    size_t used = 0;
    battle = std::stoi(result->body, &used);
    // The body must be one positive number and nothing more; "7 ok" is refused.
    if (used != result->body.size() || battle <= 0) throw std::invalid_argument("battle");
  } catch (const std::exception&) {
    Shared::Log::e("Matchmaking: the relay answered a battle order with no battle id");
    return std::nullopt;
  }
  // Without a hook the battle is not waited for, and its end is skipped when it is reported.
  if (ended) mWaiting[battle] = std::move(ended);
  return battle;
}

void RemoteRelay::Poll() {
  std::unique_lock<std::mutex> lock(mLock);
  while (!mStopping) {
    // Sleeps for one period, but returns at once when the destructor sets mStopping.
    mWake.wait_for(lock, mPollPeriod, [this] { return mStopping; });
    if (mStopping) break;
    if (mWaiting.empty()) continue;
    // AskEnded locks mLock itself, and the network request should not hold up AddBattle.
    lock.unlock();
    AskEnded();
    lock.lock();
  }
}

bool RemoteRelay::AskForEnds() {
  {
    std::lock_guard<std::mutex> guard(mLock);
    // With no battle waited for, this succeeds without a request. Otherwise the hooks run on the
    // caller's thread.
    if (mWaiting.empty()) return true;
  }
  return AskEnded();
}

bool RemoteRelay::AskEnded() {
  int64_t after = 0;
  {
    std::lock_guard<std::mutex> guard(mLock);
    after = mLastSeen;
  }
  httplib::Client client = ControlClient(mPoint);
  const httplib::Result result = client.Get("/ended?after=" + std::to_string(after));
  if (!result || result->status != 200) return false;
  std::string error;
  std::optional<std::vector<EndedBattle>> ended = DecodeEnded(Bytes(result->body), error);
  if (!ended) {
    Shared::Log::w("Matchmaking: the relay's ended battles are refused: {0}", error);
    return false;
  }
  std::vector<std::pair<Relay::BattleEnded, EndedBattle>> told;
  {
    std::lock_guard<std::mutex> guard(mLock);
    for (EndedBattle& e : *ended) {
      // The poller and AskForEnds may overlap and their answers arrive in either order; max keeps
      // the sequence from going back.
      mLastSeen = std::max(mLastSeen, e.Sequence);
      const auto waiting = mWaiting.find(e.Battle);
      if (waiting == mWaiting.end()) continue;
      // The hook is moved out and its entry erased under the lock, so an end reported in two
      // overlapping answers calls it once.
      told.emplace_back(std::move(waiting->second), std::move(e));
      mWaiting.erase(waiting);
    }
  }
  // Outside the lock: a hook may add the next battle.
  for (auto& [hook, e] : told) hook(e.Battle, e.Result);
  return true;
}

}  // namespace Servers::Control

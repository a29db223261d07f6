/*
 * Puts a filter in front of the account service that journals each request, then decides who
 * answers it. A script of kind Answer replies without reaching the service; the other kinds let
 * the service answer first and then damage its response. The test changes scripts and reads the
 * journal while requests are being served, so both live in one State behind one lock. Scripts are
 * keyed by endpoint, which the filter derives from the request's path.
 */
#include "testing/app/AccountServiceDouble.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "client/app/account/SecretMask.h"
#include "client/app/auth/AccountRestModels.h"
#include "platform/json/Json.h"
#include "testing/app/HttpFaults.h"

namespace Testing::App {

namespace {

namespace Models = Client::NetworkModels;


// The record as the service wrote it, without its key.
void DropAccountKey(httplib::Response& response) {
  // Works on the finished response, so the service keeps the key it issued and just the client
  // misses it.
  try {
    Platform::Json::OrderedValue record = Platform::Json::OrderedValue::parse(response.body);
    if (record.is_object()) record.erase("accountKey");
    response.body = Platform::Json::Dump(record);
  } catch (const std::exception&) {
    // An answer that is no record keeps its body.
  }
}

}  // namespace

struct AccountServiceDouble::State {
  mutable std::mutex Lock;
  std::map<std::string, Script> Scripts;
  std::vector<Request> Journal;
};

AccountServiceDouble::AccountServiceDouble() : mState(std::make_unique<State>()) {
  // The filter keeps this plain pointer. State outlives the service, because mState is declared
  // before mService and so is destroyed after it.
  State* s = mState.get();
  mService.Host().SetFilter([s](const httplib::Request& req, httplib::Response& res,
                                const Servers::Http::HttpHost::Handler& next) {
    const std::string endpoint = Servers::Account::AccountEndpointOf(req.path);
    std::optional<Script> script;
    {
      // The lock covers the journal and the script lookup and is released before the service runs.
      // The script is copied out, since the test may replace or clear it meanwhile.
      std::lock_guard<std::mutex> lock(s->Lock);
      Request r;
      r.Method = req.method;
      r.Path = req.path;
      r.Query = QueryText(req);
      r.ContentType = req.get_header_value("Content-Type");
      r.MaskedBody = Client::Auth::SecretMask::MaskJson(req.body);
      s->Journal.push_back(std::move(r));
      auto sc = s->Scripts.find(endpoint);
      // Times counts down to 0, and a script at 0 stays in the map without effect. With Times 2,
      // two requests get the script and the third passes through; -1 is never decremented.
      if (sc != s->Scripts.end() && sc->second.Times != 0) {
        script = sc->second;
        if (sc->second.Times > 0) --sc->second.Times;
      }
    }
    if (script && script->Kind == Fault::Answer) {
      res.status = script->Status;
      res.set_content(script->Body, "application/json");
      return;
    }
    next(req, res);
    if (script && script->Kind == Fault::NoKey) DropAccountKey(res);
    if (script && script->Kind == Fault::CutBody) CutBodyInHalf(res);
  });
  // Started after the filter is in place, so the first request is already journaled.
  mService.Start();
}

AccountServiceDouble::~AccountServiceDouble() { mService.Stop(); }

std::string AccountServiceDouble::DeadUrl() {
  // A port bound and released again without listening: connections there
  // are refused at once.
  int port = 9;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd >= 0) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port was left 0, so the system picks a free one and getsockname reads it back.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
    ::close(fd);
  }
  return "http://127.0.0.1:" + std::to_string(port);
}

void AccountServiceDouble::SetMeta(std::string address, std::function<std::string()> issueKey) {
  // The service passes an argument that the issuer here does not need. An empty issuer gives an
  // empty key.
  mService.SetMeta(std::move(address), [issueKey = std::move(issueKey)](int64_t) {
    return issueKey ? issueKey() : std::string();
  });
}

void AccountServiceDouble::SetScript(const std::string& endpoint, Script script) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Scripts[endpoint] = std::move(script);
}

void AccountServiceDouble::ScriptError(const std::string& endpoint, int32_t code, int32_t times) {
  SetScript(endpoint, Script{Fault::Answer, 400, Servers::Account::AccountErrorBody(code, "scripted error"), times});
}

void AccountServiceDouble::ScriptBan(const std::string& endpoint, bool permanent, int64_t unbanTime,
                                     const std::string& reason) {
  Models::BanResponseData ban;
  ban.errorCode = Models::AuthorizationErrorSubCode::PlayerBanned;
  ban.errorText = "banned";
  ban.data = Models::BanResponseData::AdditionalData{permanent, unbanTime, reason};
  // Applies until replaced or cleared, as Times is -1.
  SetScript(endpoint, Script{Fault::Answer, 400, ban.ToJson(), -1});
}

void AccountServiceDouble::ScriptMaintenance(const std::string& endpoint) {
  Models::ServerMaintenanceResponseData m;
  m.errorCode = Models::AuthorizationErrorSubCode::ServerMaintenance;
  m.errorText = "maintenance";
  m.data = Models::ServerMaintenanceResponseData::MaintenanceData{MaintenanceUrl()};
  SetScript(endpoint, Script{Fault::Answer, 400, m.ToJson(), -1});
}

void AccountServiceDouble::ClearScripts() {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Scripts.clear();
}

std::vector<AccountServiceDouble::Request> AccountServiceDouble::Journal() const {
  std::lock_guard<std::mutex> lock(mState->Lock);
  return mState->Journal;
}

int32_t AccountServiceDouble::Count(const std::string& endpoint) const {
  std::lock_guard<std::mutex> lock(mState->Lock);
  int32_t n = 0;
  // The journal holds paths, so each is mapped to its endpoint the way the filter does it.
  // Scripted answers count too.
  for (const Request& r : mState->Journal) n += Servers::Account::AccountEndpointOf(r.Path) == endpoint ? 1 : 0;
  return n;
}

}  // namespace Testing::App

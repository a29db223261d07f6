#include "testing/app/AccountServiceDouble.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <random>

#include "client/app/account/SecretMask.h"
#include "client/app/auth/AccountRestModels.h"
#include "platform/json/Json.h"
#include "testing/LoopbackHttp.h"

namespace Testing::App {

namespace {

namespace Models = Client::NetworkModels;

std::string EndpointOf(const std::string& path) {
  const size_t start = path.find_first_not_of('/');
  if (start == std::string::npos) return {};
  const size_t end = path.find('/', start);
  std::string first = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (first == "maintenance.json") return "maintenance";
  return first;
}

std::string PlatformOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(slash + 1);
}

std::string ErrorBody(int32_t code, const std::string& text) {
  Models::ErrorResponseData e;
  e.errorCode = code;
  e.errorText = text;
  return e.ToJson();
}

}  // namespace

struct AccountServiceDouble::State {
  httplib::Server Server;
  mutable std::mutex Lock;
  std::map<std::string, Account> Accounts;  // by key
  std::map<std::string, std::pair<std::string, std::string>> Tokens;  // token -> platform, social id
  std::map<std::string, Script> Scripts;
  std::vector<Request> Journal;
  std::string MetaAddress = "127.0.0.1:1";
  std::function<std::string()> IssueKey;
  std::string ClientConfig = "{}";
  std::string Maintenance = "{}";
  int64_t NextPlayerId = 1000;
  std::mt19937_64 Random{0x5eed};

  std::string NewKey() {
    static const char* hex = "0123456789abcdef";
    std::string key = "acc-";
    for (int i = 0; i < 24; ++i) key += hex[Random() & 15u];
    return key;
  }
  Account& NewAccount() {
    Account a;
    a.PlayerId = NextPlayerId++;
    a.AccountKey = NewKey();
    return Accounts[a.AccountKey] = a;
  }
  Account* BySocial(const std::string& platform, const std::string& id) {
    for (auto& [key, a] : Accounts) {
      auto it = a.SocialIds.find(platform);
      if (it != a.SocialIds.end() && it->second == id) return &a;
    }
    return nullptr;
  }
  static Models::PlayerResponseData Auth(const Account& a, bool isNew) {
    Models::PlayerResponseData p;
    p.playerId = a.PlayerId;
    p.accountKey = a.AccountKey;
    auto get = [&](const char* name) {
      auto it = a.SocialIds.find(name);
      return it == a.SocialIds.end() ? std::string() : it->second;
    };
    p.gcId = get(Models::PlatformUrlNames::GameCenterPlatformUrlName);
    p.gpId = get(Models::PlatformUrlNames::GooglePlayPlatformUrlName);
    p.fbId = get(Models::PlatformUrlNames::FacebookPlatformUrlName);
    p.isNewAccount = isNew;
    return p;
  }
  static std::string AuthJson(const Models::PlayerResponseData& p, bool withKey) {
    Platform::Json::OrderedValue o = Platform::Json::OrderedValue::object();
    o["playerId"] = p.playerId;
    if (withKey) o["accountKey"] = p.accountKey;
    o["gcId"] = p.gcId;
    o["gpId"] = p.gpId;
    o["fbId"] = p.fbId;
    o["isNewAccount"] = p.isNewAccount;
    return Platform::Json::Dump(o);
  }

  // The normal answer of an endpoint (under the lock): status and body.
  std::pair<int, std::string> Answer(const std::string& endpoint, const httplib::Request& req, bool withKey) {
    try {
      if (endpoint == "create") {
        (void)Models::CreateAccountData::FromJson(req.body);
        return {200, AuthJson(Auth(NewAccount(), true), withKey)};
      }
      if (endpoint == "login") {
        const auto login = Models::LoginRequestData::FromJson(req.body);
        auto it = Accounts.find(login.accountKey);
        if (login.accountKey.empty() || it == Accounts.end()) return {400, ErrorBody(-1, "player not found")};
        Models::LoginResponseData answer;
        answer.address = MetaAddress;
        answer.key = IssueKey ? IssueKey() : NewKey();
        answer.playerAuth = Auth(it->second, false);
        return {200, answer.ToJson()};
      }
      if (endpoint == "getorcreate" || endpoint == "bind") {
        const std::string platform = PlatformOf(req.path);
        const Platform::Json::Value root = Platform::Json::ParseObject(req.body);
        std::string token;
        if (const auto* data = Platform::Json::ReadObject(root, "data")) {
          Platform::Json::Read(*data, "token", token);
          if (token.empty()) Platform::Json::Read(*data, "signature", token);
        }
        auto t = Tokens.find(token);
        if (t == Tokens.end() || t->second.first != platform) return {400, ErrorBody(-7, "validation failed")};
        const std::string& socialId = t->second.second;
        Account* bound = BySocial(platform, socialId);
        if (endpoint == "getorcreate") {
          if (bound != nullptr) return {200, AuthJson(Auth(*bound, false), withKey)};
          Account& made = NewAccount();
          made.SocialIds[platform] = socialId;
          return {200, AuthJson(Auth(made, true), withKey)};
        }
        std::string key;
        Platform::Json::Read(root, "accountKey", key);
        auto self = Accounts.find(key);
        if (self == Accounts.end()) return {400, ErrorBody(-1, "player not found")};
        Models::BindResponseData answer;
        answer.currentPlayerInfo.playerId = self->second.PlayerId;
        if (bound != nullptr && bound->AccountKey != key) {
          answer.anotherPlayerFound = true;
          answer.playerAuth = Auth(*bound, false);
          answer.anotherPlayerInfo.playerId = bound->PlayerId;
        } else {
          self->second.SocialIds[platform] = socialId;
          answer.playerAuth = Auth(self->second, false);
        }
        return {200, answer.ToJson()};
      }
      if (endpoint == "clientconfig") return {200, ClientConfig};
      if (endpoint == "maintenance") return {200, Maintenance};
    } catch (const std::exception& e) {
      return {400, ErrorBody(-2147483647 - 1, e.what())};
    }
    return {404, "not found"};
  }
};

AccountServiceDouble::AccountServiceDouble() : mState(std::make_unique<State>()) {
  State* s = mState.get();
  auto handle = [s](const httplib::Request& req, httplib::Response& res) {
    const std::string endpoint = EndpointOf(req.path);
    std::optional<Script> script;
    std::pair<int, std::string> answer;
    {
      std::lock_guard<std::mutex> lock(s->Lock);
      Request r;
      r.Method = req.method;
      r.Path = req.path;
      for (const auto& [k, v] : req.params) r.Query += (r.Query.empty() ? "" : "&") + k + "=" + v;
      r.ContentType = req.get_header_value("Content-Type");
      r.MaskedBody = Client::Auth::SecretMask::MaskJson(req.body);
      s->Journal.push_back(std::move(r));
      auto sc = s->Scripts.find(endpoint);
      if (sc != s->Scripts.end() && sc->second.Times != 0) {
        script = sc->second;
        if (sc->second.Times > 0) --sc->second.Times;
      }
      if (!script || script->Kind != Fault::Answer) {
        answer = s->Answer(endpoint, req, !(script && script->Kind == Fault::NoKey));
      }
    }
    if (script && script->Kind == Fault::Answer) {
      res.status = script->Status;
      res.set_content(script->Body, "application/json");
      return;
    }
    res.status = answer.first;
    if (script && script->Kind == Fault::CutBody) {
      auto body = std::make_shared<std::string>(answer.second);
      res.set_content_provider(body->size(), "application/json", [body](size_t offset, size_t, httplib::DataSink& sink) {
        const size_t half = body->size() / 2;
        if (offset < half) sink.write(body->data() + offset, half - offset);
        return offset < half;
      });
      return;
    }
    res.set_content(answer.second, "application/json");
  };
  s->Server.Get(".*", handle);
  s->Server.Post(".*", handle);
  mPort = Testing::StartLoopbackHttp(s->Server, mThread);
}

AccountServiceDouble::~AccountServiceDouble() {
  Testing::StopLoopbackHttp(mState->Server, mThread);
}

std::string AccountServiceDouble::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort); }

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
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
    ::close(fd);
  }
  return "http://127.0.0.1:" + std::to_string(port);
}

void AccountServiceDouble::SetMeta(std::string address, std::function<std::string()> issueKey) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->MetaAddress = std::move(address);
  mState->IssueKey = std::move(issueKey);
}

void AccountServiceDouble::SetClientConfig(std::string json) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->ClientConfig = std::move(json);
}

void AccountServiceDouble::SetMaintenanceNotice(std::string json) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Maintenance = std::move(json);
}

std::string AccountServiceDouble::AddAccount(int64_t playerId, const std::map<std::string, std::string>& socialIds) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  Account a;
  a.PlayerId = playerId;
  a.AccountKey = mState->NewKey();
  a.SocialIds = socialIds;
  mState->Accounts[a.AccountKey] = a;
  return a.AccountKey;
}

void AccountServiceDouble::RestoreAccount(const Account& account) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Accounts[account.AccountKey] = account;
  if (account.PlayerId >= mState->NextPlayerId) mState->NextPlayerId = account.PlayerId + 1;
}

void AccountServiceDouble::AddSocialToken(const std::string& platform, const std::string& token,
                                          const std::string& socialId) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Tokens[token] = {platform, socialId};
}

void AccountServiceDouble::SetScript(const std::string& endpoint, Script script) {
  std::lock_guard<std::mutex> lock(mState->Lock);
  mState->Scripts[endpoint] = std::move(script);
}

void AccountServiceDouble::ScriptError(const std::string& endpoint, int32_t code, int32_t times) {
  SetScript(endpoint, Script{Fault::Answer, 400, ErrorBody(code, "scripted error"), times});
}

void AccountServiceDouble::ScriptBan(const std::string& endpoint, bool permanent, int64_t unbanTime,
                                     const std::string& reason) {
  Models::BanResponseData ban;
  ban.errorCode = Models::AuthorizationErrorSubCode::PlayerBanned;
  ban.errorText = "banned";
  ban.data = Models::BanResponseData::AdditionalData{permanent, unbanTime, reason};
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
  for (const Request& r : mState->Journal) n += EndpointOf(r.Path) == endpoint ? 1 : 0;
  return n;
}

std::vector<AccountServiceDouble::Account> AccountServiceDouble::Accounts() const {
  std::lock_guard<std::mutex> lock(mState->Lock);
  std::vector<Account> out;
  for (const auto& [key, a] : mState->Accounts) out.push_back(a);
  return out;
}

std::optional<AccountServiceDouble::Account> AccountServiceDouble::AccountOf(const std::string& accountKey) const {
  std::lock_guard<std::mutex> lock(mState->Lock);
  auto it = mState->Accounts.find(accountKey);
  if (it == mState->Accounts.end()) return std::nullopt;
  return it->second;
}

}  // namespace Testing::App

/*
 * Answers the client's account calls over HTTP from an in-memory map of accounts keyed by account
 * key. The host's handler enters at Serve, which reduces the path to an endpoint name, lets
 * AnswerOf build the status and body, and saves when that call reports a change. Accounts, social
 * tokens, the next player id and the configured texts share one mutex; AnswerOf, NewAccount,
 * BySocial, StateText and Save do not lock it themselves and rely on their caller holding it.
 * KeepIn merges saved accounts and names the folder, and until then Save does nothing.
 */
#include "servers/account/AccountService.h"

#include <exception>

#include "client/app/auth/AccountRestModels.h"
#include "log/Log.h"
#include "platform/json/Json.h"
#include "servers/store/RandomKeys.h"

namespace Servers::Account {

namespace {

namespace Models = Client::NetworkModels;

// The text after the last slash: "/bind/gamecenter" gives "gamecenter". A path whose only slash is
// the leading one, such as "/bind", names no platform and gives an empty text.
std::string AccountPlatformOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(slash + 1);
}


// A platform the account is not bound to yields an empty id. The lookup uses find rather than
// operator[], which would not compile on the const account and would otherwise add empty entries.
Models::PlayerResponseData AuthOf(const AccountService::Account& a, bool isNew) {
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

std::string AuthJson(const Models::PlayerResponseData& p) {
  Platform::Json::OrderedValue o = Platform::Json::OrderedValue::object();
  o["playerId"] = p.playerId;
  o["accountKey"] = p.accountKey;
  o["gcId"] = p.gcId;
  o["gpId"] = p.gpId;
  o["fbId"] = p.fbId;
  o["isNewAccount"] = p.isNewAccount;
  return Platform::Json::Dump(o);
}

}  // namespace

std::string AccountErrorBody(int32_t code, const std::string& text) {
  Models::ErrorResponseData e;
  e.errorCode = code;
  e.errorText = text;
  return e.ToJson();
}

// The first path segment, with leading slashes skipped: "/getorcreate/googleplay" gives
// "getorcreate", while "/" gives an empty name that matches no endpoint.
std::string AccountEndpointOf(const std::string& path) {
  const size_t start = path.find_first_not_of('/');
  if (start == std::string::npos) return {};
  const size_t end = path.find('/', start);
  std::string first = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (first == "maintenance.json") return "maintenance";
  return first;
}

AccountService::AccountService()
    : mHost([this](const httplib::Request& request, httplib::Response& response) { Serve(request, response); }) {}

void AccountService::Serve(const httplib::Request& request, httplib::Response& response) {
  const std::string endpoint = AccountEndpointOf(request.path);
  Answer answer;
  {
    std::lock_guard<std::mutex> lock(mLock);
    bool changed = false;
    answer = AnswerOf(endpoint, request, changed);
    if (changed) Save();
  }
  // The answer holds its own copy of the body, so the response is filled after the lock is
  // released.
  response.status = answer.Status;
  response.set_content(answer.Body, "application/json");
}

// Runs with mLock held. `changed` is set only on the paths that alter accounts, so logins and
// refusals cause no write.
AccountService::Answer AccountService::AnswerOf(const std::string& endpoint, const httplib::Request& req,
                                                bool& changed) {
  // An exception from parsing or from a call below becomes a 400 carrying its message, instead of
  // leaving the handler.
  try {
    if (endpoint == "create") {
      (void)Models::CreateAccountData::FromJson(req.body);
      changed = true;
      return {200, AuthJson(AuthOf(NewAccount(), true))};
    }
    if (endpoint == "login") {
      const auto login = Models::LoginRequestData::FromJson(req.body);
      auto it = mAccounts.find(login.accountKey);
      if (login.accountKey.empty() || it == mAccounts.end()) return {400, AccountErrorBody(-1, "player not found")};
      Models::LoginResponseData answer;
      answer.address = mMetaAddress;
      // The issuer runs while mLock is held, so it must not call back into this service: the mutex
      // is not recursive. Without an issuer the client gets a random key.
      answer.key = mIssueKey ? mIssueKey(it->second.PlayerId) : Store::RandomHexKey("acc-");
      answer.playerAuth = AuthOf(it->second, false);
      return {200, answer.ToJson()};
    }
    if (endpoint == "getorcreate" || endpoint == "bind") {
      const std::string platform = AccountPlatformOf(req.path);
      const Platform::Json::Value root = Platform::Json::ParseObject(req.body);
      std::string token;
      if (const auto* data = Platform::Json::ReadObject(root, "data")) {
        Platform::Json::Read(*data, "token", token);
        // "signature" is read only when "token" gave nothing, so either field can carry the proof.
        if (token.empty()) Platform::Json::Read(*data, "signature", token);
      }
      auto t = mTokens.find(token);
      // The token must be registered for the platform named in the path; one added for another
      // platform is refused like an unknown one.
      if (t == mTokens.end() || t->second.first != platform) return {400, AccountErrorBody(-7, "validation failed")};
      const std::string& socialId = t->second.second;
      Account* bound = BySocial(platform, socialId);
      if (endpoint == "getorcreate") {
        if (bound != nullptr) return {200, AuthJson(AuthOf(*bound, false))};
        Account& made = NewAccount();
        made.SocialIds[platform] = socialId;
        changed = true;
        return {200, AuthJson(AuthOf(made, true))};
      }
      std::string key;
      Platform::Json::Read(root, "accountKey", key);
      auto self = mAccounts.find(key);
      if (self == mAccounts.end()) return {400, AccountErrorBody(-1, "player not found")};
      Models::BindResponseData answer;
      answer.currentPlayerInfo.playerId = self->second.PlayerId;
      // The social id already belongs to a different account: both players are reported and
      // nothing is rebound. Otherwise the id is attached, replacing the account's earlier id for
      // that platform; binding the same id again ends in the same state.
      if (bound != nullptr && bound->AccountKey != key) {
        answer.anotherPlayerFound = true;
        answer.playerAuth = AuthOf(*bound, false);
        answer.anotherPlayerInfo.playerId = bound->PlayerId;
      } else {
        self->second.SocialIds[platform] = socialId;
        answer.playerAuth = AuthOf(self->second, false);
        changed = true;
      }
      return {200, answer.ToJson()};
    }
    if (endpoint == "clientconfig") return {200, mClientConfig};
    if (endpoint == "maintenance") return {200, mMaintenance};
  } catch (const std::exception& e) {
    // The smallest 32-bit integer, written as a subtraction because 2147483648 does not fit an int
    // literal.
    return {400, AccountErrorBody(-2147483647 - 1, e.what())};
  }
  return {404, "not found"};
}

// The returned reference is to the map's own entry, so a social id the caller sets on it lands in
// the kept account.
AccountService::Account& AccountService::NewAccount() {
  Account a;
  a.PlayerId = mNextPlayerId++;
  a.AccountKey = Store::RandomHexKey("acc-");
  return mAccounts[a.AccountKey] = a;
}

// Scans the accounts and returns a pointer into the map, or null; use it only while the lock is
// held.
AccountService::Account* AccountService::BySocial(const std::string& platform, const std::string& id) {
  for (auto& [key, a] : mAccounts) {
    auto it = a.SocialIds.find(platform);
    if (it != a.SocialIds.end() && it->second == id) return &a;
  }
  return nullptr;
}

void AccountService::SetMeta(std::string address, KeyIssuer issueKey) {
  std::lock_guard<std::mutex> lock(mLock);
  mMetaAddress = std::move(address);
  mIssueKey = std::move(issueKey);
}

// The text is answered as it stands, so a signed document has to be sealed before it is passed in.
void AccountService::SetClientConfig(std::string json) {
  std::lock_guard<std::mutex> lock(mLock);
  mClientConfig = std::move(json);
}

void AccountService::SetMaintenanceNotice(std::string json) {
  std::lock_guard<std::mutex> lock(mLock);
  mMaintenance = std::move(json);
}

bool AccountService::KeepIn(const Store::StateFolder& folder, std::string& error) {
  std::optional<std::string> text;
  try {
    text = folder.Read(STATE_NAME, STATE_NAME);
  } catch (const Store::StateError& e) {
    error = e.what();
    return false;
  }
  // Parsed into locals first, so a damaged file leaves the service's accounts and id counter
  // untouched.
  std::map<std::string, Account> accounts;
  int64_t next = FIRST_PLAYER_ID;
  if (text) {
    try {
      const Platform::Json::Value root = Platform::Json::ParseObject(*text);
      Platform::Json::Read(root, "nextPlayerId", next);
      for (const auto& entry : root.at("accounts")) {
        Account account;
        account.PlayerId = entry.at("playerId").get<int64_t>();
        account.AccountKey = entry.at("accountKey").get<std::string>();
        for (const auto& [platform, id] : entry.at("socialIds").items()) account.SocialIds[platform] = id.get<std::string>();
        if (account.AccountKey.empty()) throw Platform::Json::JsonError("an account without its key");
        // Keeps new ids above the saved ones even if the stored counter lags: a counter of 5 with
        // an account of player 9 gives 10.
        next = std::max(next, account.PlayerId + 1);
        accounts[account.AccountKey] = std::move(account);
      }
    } catch (const std::exception& e) {
      error = "'" + folder.PathOf(STATE_NAME).string() + "' is damaged: " + e.what();
      return false;
    }
  }
  std::lock_guard<std::mutex> lock(mLock);
  // Accounts already held stay, unless the file has the same key, whose entry then wins.
  for (auto& [key, account] : accounts) mAccounts[key] = std::move(account);
  mNextPlayerId = std::max(mNextPlayerId, next);
  mFolder = folder;
  return true;
}

std::string AccountService::StateText() const {
  Platform::Json::Value accounts = Platform::Json::Value::array();
  for (const auto& [key, account] : mAccounts) {
    accounts.push_back(
        {{"playerId", account.PlayerId}, {"accountKey", account.AccountKey}, {"socialIds", account.SocialIds}});
  }
  return Platform::Json::Value{{"nextPlayerId", mNextPlayerId}, {"accounts", accounts}}.dump();
}

void AccountService::Save() {
  if (!mFolder) return;
  std::string error;
  // A failed write is only logged: the change stays in memory, and the next Save writes the whole
  // state again.
  if (!mFolder->Write(STATE_NAME, STATE_NAME, StateText(), error)) {
    Shared::Log::e("AccountService: the accounts cannot be kept: {0}", error);
  }
}

std::string AccountService::AddAccount(int64_t playerId, const std::map<std::string, std::string>& socialIds) {
  std::lock_guard<std::mutex> lock(mLock);
  Account a;
  a.PlayerId = playerId;
  a.AccountKey = Store::RandomHexKey("acc-");
  a.SocialIds = socialIds;
  mAccounts[a.AccountKey] = a;
  // Moves the counter past an id chosen by the caller: with 5 next, adding player 9 makes it 10,
  // while adding 3 leaves it at 5.
  if (playerId >= mNextPlayerId) mNextPlayerId = playerId + 1;
  Save();
  return a.AccountKey;
}

// Keeps the account's given key, replacing an entry that has it, where AddAccount draws a new one.
void AccountService::RestoreAccount(const Account& account) {
  std::lock_guard<std::mutex> lock(mLock);
  mAccounts[account.AccountKey] = account;
  if (account.PlayerId >= mNextPlayerId) mNextPlayerId = account.PlayerId + 1;
  Save();
}

// Tokens live in memory only, as StateText does not write them. Adding a token again replaces its
// platform and id.
void AccountService::AddSocialToken(const std::string& platform, const std::string& token, const std::string& socialId) {
  std::lock_guard<std::mutex> lock(mLock);
  mTokens[token] = {platform, socialId};
}

// Returns copies, so the caller can read them without the lock; later changes do not show in them.
std::vector<AccountService::Account> AccountService::Accounts() const {
  std::lock_guard<std::mutex> lock(mLock);
  std::vector<Account> out;
  for (const auto& [key, a] : mAccounts) out.push_back(a);
  return out;
}

std::optional<AccountService::Account> AccountService::AccountOf(const std::string& accountKey) const {
  std::lock_guard<std::mutex> lock(mLock);
  auto it = mAccounts.find(accountKey);
  if (it == mAccounts.end()) return std::nullopt;
  return it->second;
}

}  // namespace Servers::Account

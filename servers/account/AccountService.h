#pragma once

// The account service of the offline servers: the account server's REST
// endpoints over HTTP on loopback: "create", "login",
// "getorcreate/<platform>", "bind/<platform>", "clientconfig?version="
// and the maintenance notice ("maintenance.json"). It keeps the accounts
// (player id, account key, social ids) and the social identities it can
// verify, hands out the meta server's address and a session key for the
// player at login, and, given a state folder, keeps its accounts there
// after every change (the keys only in that owner-only folder). Account
// keys are random, 128 bits.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "servers/http/HttpHost.h"
#include "servers/store/StateFolder.h"

namespace Servers::Account {

// The endpoint a request path names: "login", "getorcreate", ... from
// "/getorcreate/googleplay"; "maintenance" for "/maintenance.json".
std::string AccountEndpointOf(const std::string& path);
// The account service's error object: its code and text, as JSON.
std::string AccountErrorBody(int32_t code, const std::string& text);

class AccountService {
 public:
  struct Account {
    int64_t PlayerId = 0;
    std::string AccountKey;
    std::map<std::string, std::string> SocialIds;  // platform url name -> id
  };
  // A login's session key for the player at the meta server.
  using KeyIssuer = std::function<std::string(int64_t playerId)>;

  static constexpr const char* STATE_NAME = "accounts";
  static constexpr int64_t FIRST_PLAYER_ID = 1000;

  AccountService();
  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  // 0: any free port; a port in use moves to another (AskedPortTaken).
  bool Start(int32_t port = 0) { return mHost.Start(port); }
  void Stop() { mHost.Stop(); }
  std::string BaseUrl() const { return mHost.BaseUrl(); }
  int32_t Port() const { return mHost.Port(); }
  bool AskedPortTaken() const { return mHost.AskedPortTaken(); }
  Http::HttpHost& Host() { return mHost; }
  std::string MaintenanceUrl() const { return BaseUrl() + "/maintenance.json"; }

  // Where login sends the client.
  void SetMeta(std::string address, KeyIssuer issueKey);
  void SetClientConfig(std::string json);
  void SetMaintenanceNotice(std::string json);

  // Reads the accounts an earlier run kept in `folder` and keeps every
  // change there from now on; false, with the reason in `error`, when the
  // kept accounts do not read (then nothing is kept or overwritten).
  bool KeepIn(const Store::StateFolder& folder, std::string& error);

  // An account the service knows already; its key.
  std::string AddAccount(int64_t playerId, const std::map<std::string, std::string>& socialIds = {});
  // An account as an earlier run kept it (its key unchanged); new accounts
  // get later player ids.
  void RestoreAccount(const Account& account);
  // A token of `platform` that proves the social identity `socialId`.
  void AddSocialToken(const std::string& platform, const std::string& token, const std::string& socialId);

  std::vector<Account> Accounts() const;
  // The account of a key, if any.
  std::optional<Account> AccountOf(const std::string& accountKey) const;

 private:
  struct Answer {
    int Status = 200;
    std::string Body;
  };
  void Serve(const httplib::Request& request, httplib::Response& response);
  // Under the lock.
  Answer AnswerOf(const std::string& endpoint, const httplib::Request& request, bool& changed);
  Account& NewAccount();
  Account* BySocial(const std::string& platform, const std::string& id);
  std::string StateText() const;
  void Save();

  mutable std::mutex mLock;
  std::map<std::string, Account> mAccounts;  // by key
  std::map<std::string, std::pair<std::string, std::string>> mTokens;  // token -> platform, social id
  std::string mMetaAddress = "127.0.0.1:1";
  KeyIssuer mIssueKey;
  std::string mClientConfig = "{}";
  std::string mMaintenance = "{}";
  int64_t mNextPlayerId = FIRST_PLAYER_ID;
  std::optional<Store::StateFolder> mFolder;
  // Last: it serves from the members above.
  Http::HttpHost mHost;
};

}  // namespace Servers::Account

#pragma once

// The account service of the offline servers (servers/account/) with what
// tests add in front of it: scripted answers per endpoint (another status
// with a body, an error object with codes -1 to -10, a ban, maintenance, a
// cut body, a get-or-create record without its key) and a journal of each
// request with its body's secrets masked. It starts at once, on a port the
// system picks. DeadUrl() names a port where nothing answers.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "servers/account/AccountService.h"

namespace Testing::App {

class AccountServiceDouble {
 public:
  using Account = Servers::Account::AccountService::Account;
  enum class Fault : uint8_t { None, Answer, CutBody, NoKey };
  struct Script {
    Fault Kind = Fault::Answer;
    int32_t Status = 200;
    std::string Body;
    // Times the script applies before the endpoint answers normally (-1: always).
    int32_t Times = -1;
  };
  struct Request {
    std::string Method;
    std::string Path;
    std::string Query;
    std::string ContentType;
    // Secrets written as "***".
    std::string MaskedBody;
  };

  AccountServiceDouble();
  ~AccountServiceDouble();
  AccountServiceDouble(const AccountServiceDouble&) = delete;
  AccountServiceDouble& operator=(const AccountServiceDouble&) = delete;

  Servers::Account::AccountService& Service() { return mService; }
  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const { return mService.BaseUrl(); }
  std::string MaintenanceUrl() const { return mService.MaintenanceUrl(); }
  // A loopback URL where no server listens.
  static std::string DeadUrl();

  // Where login sends the client: the address and a key issuer (the meta
  // double's IssueKey).
  void SetMeta(std::string address, std::function<std::string()> issueKey);
  void SetClientConfig(std::string json) { mService.SetClientConfig(std::move(json)); }
  void SetMaintenanceNotice(std::string json) { mService.SetMaintenanceNotice(std::move(json)); }

  std::string AddAccount(int64_t playerId, const std::map<std::string, std::string>& socialIds = {}) {
    return mService.AddAccount(playerId, socialIds);
  }
  void RestoreAccount(const Account& account) { mService.RestoreAccount(account); }
  void AddSocialToken(const std::string& platform, const std::string& token, const std::string& socialId) {
    mService.AddSocialToken(platform, token, socialId);
  }

  // Scripts by endpoint: "login", "create", "getorcreate", "bind",
  // "clientconfig", "maintenance".
  void SetScript(const std::string& endpoint, Script script);
  void ScriptError(const std::string& endpoint, int32_t code, int32_t times = -1);
  void ScriptBan(const std::string& endpoint, bool permanent, int64_t unbanTime, const std::string& reason);
  void ScriptMaintenance(const std::string& endpoint);
  void ClearScripts();

  std::vector<Request> Journal() const;
  int32_t Count(const std::string& endpoint) const;
  std::vector<Account> Accounts() const { return mService.Accounts(); }
  // The account of a key, if any.
  std::optional<Account> AccountOf(const std::string& accountKey) const { return mService.AccountOf(accountKey); }

 private:
  struct State;
  std::unique_ptr<State> mState;
  Servers::Account::AccountService mService;
};

}  // namespace Testing::App

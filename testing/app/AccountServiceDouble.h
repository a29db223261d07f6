#pragma once

// The account service double: the account server's REST endpoints on
// 127.0.0.1 at an OS-chosen port (cpp-httplib on a thread of its own):
// "login", "create", "getorcreate/<platform>", "bind/<platform>",
// "/clientconfig?version=" and a maintenance notice URL. It keeps accounts
// (player id, account key, social ids) and the social identities the tests
// make tokens for, hands out the meta double's address and a session key at
// login, and plays scripted answers per endpoint: another status with a
// body, an error object (codes -1 to -10), a ban, maintenance, a cut body,
// a get-or-create record without its key. Its journal holds each request
// with its body's secrets masked; it never keeps a key in the clear.
// DeadUrl() names a port where nothing answers.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Testing::App {

class AccountServiceDouble {
 public:
  struct Account {
    int64_t PlayerId = 0;
    std::string AccountKey;
    std::map<std::string, std::string> SocialIds;  // platform url name -> id
  };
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

  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;
  std::string MaintenanceUrl() const { return BaseUrl() + "/maintenance.json"; }
  // A loopback URL where no server listens.
  static std::string DeadUrl();

  // Where login sends the client: the address and a key issuer (the meta
  // double's IssueKey).
  void SetMeta(std::string address, std::function<std::string()> issueKey);
  void SetClientConfig(std::string json);
  void SetMaintenanceNotice(std::string json);

  // An account the service knows already; its key.
  std::string AddAccount(int64_t playerId, const std::map<std::string, std::string>& socialIds = {});
  // An account as an earlier service run kept it (its key unchanged); new
  // accounts get later player ids.
  void RestoreAccount(const Account& account);
  // A token of `platform` that proves the social identity `socialId`.
  void AddSocialToken(const std::string& platform, const std::string& token, const std::string& socialId);

  // Scripts by endpoint: "login", "create", "getorcreate", "bind",
  // "clientconfig", "maintenance".
  void SetScript(const std::string& endpoint, Script script);
  void ScriptError(const std::string& endpoint, int32_t code, int32_t times = -1);
  void ScriptBan(const std::string& endpoint, bool permanent, int64_t unbanTime, const std::string& reason);
  void ScriptMaintenance(const std::string& endpoint);
  void ClearScripts();

  std::vector<Request> Journal() const;
  int32_t Count(const std::string& endpoint) const;
  std::vector<Account> Accounts() const;
  // The account of a key, if any.
  std::optional<Account> AccountOf(const std::string& accountKey) const;

 private:
  struct State;
  std::unique_ptr<State> mState;
  std::thread mThread;
  int mPort = 0;
};

}  // namespace Testing::App

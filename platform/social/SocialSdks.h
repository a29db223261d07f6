#pragma once

// Headless stand-ins of the three social sign-in SDKs: Google Play games
// services, Facebook and Game Center. Each holds what a test or the headless
// run scripts (signed in or not, the user's id and name, the tokens it hands
// out, a failure for the next call) and answers its callbacks a frame later,
// from a loop object made on the current frame loop, as the real SDKs answer
// asynchronously. Game Center is not available on this platform: it reports
// at once that it is unsupported. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform::Social {

// Runs the answers queued this frame on the next one.
void Post(std::function<void()> answer);
// Delivers what is due now (tests without a loop); the count run.
size_t DeliverPending();
// Forgets every queued answer (a test's end).
void DropPending();

class GooglePlayGames {
 public:
  struct Script {
    bool SignedIn = false;
    // Whether an interactive or silent sign-in succeeds.
    bool SignInSucceeds = false;
    std::string UserId;
    std::string UserName;
    // The server authorization codes handed out in turn (the last repeats);
    // empty: none.
    std::vector<std::string> Codes;
  };
  static Script& Scripted();
  static void Reset();

  static void Activate();
  // (success, message) a frame later; a success signs the user in.
  static void Authenticate(bool silent, std::function<void(bool, const std::string&)> callback);
  static std::string GetServerAuthCode();
  // (code) a frame later; empty when not signed in.
  static void GetAnotherServerAuthCode(std::function<void(const std::string&)> callback);
  static bool IsAuthenticated();
  static std::string UserId();
  static std::string UserName();
  static int32_t CodesHandedOut();
};

class FacebookSdk {
 public:
  struct Script {
    bool InitSucceeds = true;
    std::string Token;  // empty: the login gives no token
    std::string Error;
    bool Cancelled = false;
    std::string Name;
  };
  struct LoginResult {
    std::string Error;
    bool Cancelled = false;
    std::string AccessToken;
  };
  static Script& Scripted();
  static void Reset();

  static void Init(std::function<void()> callback);
  static bool IsInitialized();
  static void ActivateApp();
  static int32_t Activations();
  static void LogOut();
  static void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                       std::function<void(const LoginResult&)> callback);
  // The "name" member of "/me?fields=name", empty when there is none.
  static void GraphMe(std::function<void(const std::string&)> callback);
};

class GameCenter {
 public:
  enum class AuthenticationCode : int32_t {
    GameCenter4USuccess = 0,
    GameCenter4UDisabled = 1,
    GameCenter4UPlayerIsNull = 2,
    GameCenter4UUserIsNotAuthenticated = 3,
    GameCenter4UUnknownError = 4,
    GameCenter4UCancelled = 5,
  };
  static bool IsAvailable() { return false; }
  static bool IsAuthenticated() { return false; }
  // Reports at once: disabled, "GameCenter4U is unsupported on this platform".
  static void Authenticate(bool showUI, const std::function<void(AuthenticationCode, const std::string&)>& callback);
};

}  // namespace Platform::Social

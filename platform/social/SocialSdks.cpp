/*
 * Plays the sign-in SDKs from scripted state held in function statics. Calls that answer later
 * wrap their callback in a closure and Post it; a loop object's Update then runs the queue through
 * DeliverPending. Those closures read the script when they run, not when the call was made, so a
 * script changed in between decides the answer. Plain getters, GetServerAuthCode and Game Center
 * answer inside the call.
 */
#include "platform/social/SocialSdks.h"

#include <memory>
#include <utility>

#include "platform/loop/EngineLoop.h"

namespace Platform::Social {

namespace {

struct Pending {
  std::vector<std::function<void()>> Due;
};

Pending& Queue() {
  static Pending pending;
  return pending;
}

// The loop object that runs the answers of the frame before.
class SocialAnswers final : public Loop::Behaviour {
 public:
  SocialAnswers() : Behaviour("SocialSdks") { DontDestroyOnLoad(); }
  void Update() override { DeliverPending(); }
};

std::unique_ptr<SocialAnswers>& AnswersObject() {
  static std::unique_ptr<SocialAnswers> object;
  return object;
}

// An object made on an earlier loop would not be updated by the current one, so it is replaced
// when the loop has changed. Answers already queued stay in the queue and go out through the new
// object.
void EnsureAnswers() {
  auto& object = AnswersObject();
  if (!object || object->OwnerLoop() != &Loop::Loop()) object = std::make_unique<SocialAnswers>();
}

struct GoogleState {
  GooglePlayGames::Script Script;
  int32_t Handed = 0;
};
GoogleState& Google() {
  static GoogleState state;
  return state;
}

// Handed counts every code given, repeats included, while the index stops at the last code. With
// codes {a, b}, three calls give a, b, b and leave Handed at 3. Signed out or without codes, the
// result is empty and nothing is counted.
std::string NextCode() {
  GoogleState& g = Google();
  if (!g.Script.SignedIn || g.Script.Codes.empty()) return {};
  const size_t index = static_cast<size_t>(g.Handed) < g.Script.Codes.size() ? static_cast<size_t>(g.Handed)
                                                                             : g.Script.Codes.size() - 1;
  ++g.Handed;
  return g.Script.Codes[index];
}

struct FacebookState {
  FacebookSdk::Script Script;
  bool Initialized = false;
  bool LoggedIn = false;
  int32_t Activations = 0;
};
FacebookState& Facebook() {
  static FacebookState state;
  return state;
}

}  // namespace

void Post(std::function<void()> answer) {
  EnsureAnswers();
  Queue().Due.push_back(std::move(answer));
}

// The queue is swapped out before the answers run, so one that posts another neither disturbs this
// loop nor gets its follow-up run in the same pass.
size_t DeliverPending() {
  std::vector<std::function<void()>> due;
  due.swap(Queue().Due);
  for (auto& answer : due) answer();
  return due.size();
}

void DropPending() {
  Queue().Due.clear();
  AnswersObject().reset();
}

GooglePlayGames::Script& GooglePlayGames::Scripted() { return Google().Script; }
// Assigns in place, so a reference from Scripted() stays valid. Queued answers are not dropped;
// they would run against the fresh state.
void GooglePlayGames::Reset() { Google() = GoogleState{}; }
void GooglePlayGames::Activate() {}

void GooglePlayGames::Authenticate(bool, std::function<void(bool, const std::string&)> callback) {
  Post([callback = std::move(callback)] {
    GoogleState& g = Google();
    // A scripted failure does not sign out: a user already signed in still gets a success.
    if (g.Script.SignInSucceeds) g.Script.SignedIn = true;
    const bool success = g.Script.SignedIn;
    if (callback) callback(success, success ? "" : "Sign-in failed");
  });
}

std::string GooglePlayGames::GetServerAuthCode() { return NextCode(); }

void GooglePlayGames::GetAnotherServerAuthCode(std::function<void(const std::string&)> callback) {
  Post([callback = std::move(callback)] {
    // The code is drawn at delivery from the same sequence as GetServerAuthCode; without a
    // callback none is used up.
    if (callback) callback(NextCode());
  });
}

bool GooglePlayGames::IsAuthenticated() { return Google().Script.SignedIn; }
std::string GooglePlayGames::UserId() { return Google().Script.SignedIn ? Google().Script.UserId : std::string(); }
std::string GooglePlayGames::UserName() { return Google().Script.SignedIn ? Google().Script.UserName : std::string(); }
int32_t GooglePlayGames::CodesHandedOut() { return Google().Handed; }

FacebookSdk::Script& FacebookSdk::Scripted() { return Facebook().Script; }
void FacebookSdk::Reset() { Facebook() = FacebookState{}; }

void FacebookSdk::Init(std::function<void()> callback) {
  Post([callback = std::move(callback)] {
    Facebook().Initialized = Facebook().Script.InitSucceeds;
    // Called after a failed start too, so the caller has to ask IsInitialized().
    if (callback) callback();
  });
}

bool FacebookSdk::IsInitialized() { return Facebook().Initialized; }
void FacebookSdk::ActivateApp() { ++Facebook().Activations; }
int32_t FacebookSdk::Activations() { return Facebook().Activations; }
void FacebookSdk::LogOut() { Facebook().LoggedIn = false; }

void FacebookSdk::LogInWithReadPermissions(const std::vector<std::string>&,
                                           std::function<void(const LoginResult&)> callback) {
  Post([callback = std::move(callback)] {
    const Script& s = Facebook().Script;
    LoginResult result;
    result.Error = s.Error;
    result.Cancelled = s.Cancelled;
    // An error or a cancel leaves the token empty and an earlier login as it was. A login that
    // goes through with an empty token counts as logged out.
    if (s.Error.empty() && !s.Cancelled) {
      result.AccessToken = s.Token;
      Facebook().LoggedIn = !s.Token.empty();
    }
    if (callback) callback(result);
  });
}

void FacebookSdk::GraphMe(std::function<void(const std::string&)> callback) {
  Post([callback = std::move(callback)] {
    if (callback) callback(Facebook().LoggedIn ? Facebook().Script.Name : std::string());
  });
}

void GameCenter::Authenticate(bool, const std::function<void(AuthenticationCode, const std::string&)>& callback) {
  if (callback) callback(AuthenticationCode::GameCenter4UDisabled, "GameCenter4U is unsupported on this platform");
}

}  // namespace Platform::Social

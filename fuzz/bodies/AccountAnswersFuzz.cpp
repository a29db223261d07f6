/*
 * Turns raw bytes into account server answers and runs them through the client's own handling. The
 * main entry wraps the bytes in an HTTP response, tries to read it as each known model, and then
 * gives it to the authorization state of a state machine that is built once and reset for each
 * input. Two smaller entries take the bytes as ban data and as a maintenance notice. The machine
 * relies on process-wide services, so these are swapped in for the length of an input and put back
 * afterwards.
 */
#include "fuzz/bodies/AccountAnswersFuzz.h"

#include <memory>
#include <string>

#include "client/app/account/HttpClient.h"
#include "client/app/auth/AccountRestModels.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/loop/AuthorizationState.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "platform/loop/EngineLoop.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/Preferences.h"

namespace Client::Fuzz {

namespace {

namespace Models = Client::NetworkModels;
using Client::CoreLoop::CoreLoopState;

// Adds nothing to the base state. It fills the places the machine may switch to, so an answer that
// leads out of authorization finds a registered state there.
class QuietState final : public Client::CoreLoop::CoreLoopBaseState {
 public:
  using Client::CoreLoop::CoreLoopBaseState::CoreLoopBaseState;
};

// Declared ahead because the two types need each other: Installed takes the environment by
// reference, and the environment's constructor creates an Installed.
struct AccountEnvironment;

// The environment's loop, preferences, credentials and data root installed
// while an input runs, and what was installed before put back after it (the
// replay test shares its executable with others).
struct Installed {
  explicit Installed(AccountEnvironment& env);
  ~Installed();
  // These four hold what was installed before, not the environment's own objects, and are what the
  // destructor puts back.
  Platform::Loop::EngineLoop* Loop;
  Platform::Prefs::IPreferences* Prefs;
  Platform::Prefs::ICredentialStore* Credentials;
  Client::CoreLoop::CoreLoopData* Data;
};

// One machine for the whole run, on memory preferences and credentials: the
// authorization state handles every answer as the HTTP client would hand it.
struct AccountEnvironment {
  Platform::Loop::EngineLoop loop;
  Platform::Prefs::MemoryPreferences prefs;
  Platform::Prefs::MemoryCredentialStore credentials;
  Client::CoreLoop::CoreLoopData data;
  std::unique_ptr<Client::CoreLoop::CoreLoopStateMachine> machine;
  Client::CoreLoop::AuthorizationState* auth = nullptr;

  AccountEnvironment() {
    // The machine and its states are built with the environment's services already in place. The
    // members used here are declared above and so exist by now; the scope ends with the
    // constructor, and later callers must install again.
    Installed scope(*this);
    machine = std::make_unique<Client::CoreLoop::CoreLoopStateMachine>();
    auto state = std::make_unique<Client::CoreLoop::AuthorizationState>(machine.get());
    // Taken before the move, since the machine owns the state from then on. The pointer stays
    // usable as long as the machine keeps that state.
    auth = state.get();
    machine->AddState(CoreLoopState::Authorization, std::move(state));
    for (CoreLoopState key : {CoreLoopState::Start, CoreLoopState::Loading, CoreLoopState::MetaServerConnect,
                              CoreLoopState::ArvLobby}) {
      machine->AddState(key, std::make_unique<QuietState>(machine.get()));
    }
    machine->SetStartState(CoreLoopState::Start);
  }
  // An earlier input may have changed the player or left the authorization state, so both are set
  // back to a known start. Call it with the environment installed.
  void Reset() {
    Client::Auth::PlayerInfo stored;
    stored.PlayerID = 1;
    stored.AccountKey = "stored";
    machine->PlayerData().ChangePlayerInfo(stored);
    machine->SwitchState(CoreLoopState::Authorization, true);
  }
};

// Each setter returns what it replaced, so installing and remembering are one step. The members
// are initialised in the order they are declared.
Installed::Installed(AccountEnvironment& env)
    : Loop(Platform::Loop::SetLoop(&env.loop)),
      Prefs(Platform::Prefs::SetPreferences(&env.prefs)),
      Credentials(Platform::Prefs::SetCredentialStore(&env.credentials)),
      Data(Client::CoreLoop::CoreLoopData::SetCurrent(&env.data)) {}

// Puts things back in the reverse order of installing.
Installed::~Installed() {
  Client::CoreLoop::CoreLoopData::SetCurrent(Data);
  Platform::Prefs::SetCredentialStore(Credentials);
  Platform::Prefs::SetPreferences(Prefs);
  Platform::Loop::SetLoop(Loop);
}

AccountEnvironment& Environment() {
  static AccountEnvironment* environment = new AccountEnvironment();  // lives for the run
  return *environment;
}

// Returns a number and not a bool so that the caller can add up how many models accepted the
// answer.
template <class T>
int32_t Reads(const HttpClient::IResponse& response) {
  return Models::TryGetData<T>(response, true) ? 1 : 0;
}

}  // namespace

// Returns how many of the seven models could read the answer, from 0 to 7; an empty input gives 0
// and reaches no handler.
int32_t AccountAnswerInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const int64_t STATUSES[] = {200, 400, 502, -1, 0, 500};
  // One byte steers the run: the low half picks the status, the high half the handler. For 0x21
  // the status is entry 1, 400, and 2 % 3 selects OnFail; for 0x10 it is 200 with
  // OnRegisterAccountResponse.
  const uint8_t pick = data[0];
  const int64_t status = STATUSES[(pick & 0x0F) % 6];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  HttpClient::Response response(body, status == 200 ? "" : "HTTP error", status);
  int32_t read = Reads<Models::PlayerResponseData>(response) + Reads<Models::LoginResponseData>(response) +
                 Reads<Models::BindResponseData>(response) + Reads<Models::ErrorResponseData>(response) +
                 Reads<Models::BanResponseData>(response) + Reads<Models::ServerMaintenanceResponseData>(response) +
                 Reads<Models::MaintenanceData>(response);
  AccountEnvironment& env = Environment();
  // Comes after Environment(), whose first call installs and restores on its own, and before
  // Reset(), which switches states and needs the services in place.
  Installed scope(env);
  env.Reset();
  switch ((pick >> 4) % 3) {
    case 0: env.auth->OnLoginResponse(response); break;
    case 1: env.auth->OnRegisterAccountResponse(response); break;
    default: env.auth->OnFail(response); break;
  }
  // Requests the handling queued (a login after a create, a notice) are
  // dropped unsent; the scheduler's delayed switches with them.
  HttpClient::HttpClient::DestroyInstances();
  // The scope's destructor runs after this, so the HTTP instances above were destroyed while the
  // environment was still installed.
  return read;
}

bool MetaBanDataInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool read = false;
  // Malformed text may end in an empty result or in an exception; both count as not read.
  try {
    read = Client::CoreLoop::MetaBanData::Parse(text).has_value();
  } catch (const std::exception&) {
    read = false;
  }
  const auto message =
      Client::CoreLoop::CoreLoopStateMachine::DisconnectMessageFor(Shared::Protocol::CloseConnectionReason::PlayerBanned, text);
  // Whatever the text holds, a banned player must be shown some message. An empty one stops the
  // process here, so the return value tells only whether the text parsed.
  if (message.Text.empty()) __builtin_trap();
  return read;
}

bool MaintenanceDataInput(const uint8_t* data, size_t size) {
  HttpClient::Response response(std::string(reinterpret_cast<const char*>(data), size), "", 200);
  const auto notice = Models::TryGetData<Models::MaintenanceData>(response, true);
  if (!notice) return false;
  const std::string text = Client::CoreLoop::AuthorizationState::MaintenanceText(*notice);
  // The shown text may add to the notice's message but not be shorter. False therefore means
  // either an unreadable notice or a text that was cut.
  return text.size() >= notice->message.size();
}

}  // namespace Client::Fuzz

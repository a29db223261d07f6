/*
 * Drives the client from "no login yet" to a logged-in session as a chain of asynchronous steps,
 * with `_stage` recording which one is pending. StartAuthorizationProcess is the common entry,
 * also used for restarts: it drops a live meta connection first, then either checks the stored
 * player info or restores or creates an account. Both branches are meant to meet in Login, whose
 * good answer moves the machine to MetaServerConnect. Answers and events return through the On...
 * methods, some of which act just in the stage that waits for them. Failures pass through OnFail
 * or the maintenance path to an alert.
 */
#include "client/app/loop/AuthorizationState.h"

#include "client/app/account/HttpClient.h"
#include "client/app/account/SecretMask.h"
#include "client/app/director/Director.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/loop/LoopWindows.h"
#include "client/app/network/MetaProtocol.h"
#include "core/time/UnixTime.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"

namespace Client::CoreLoop {

namespace {

namespace Models = Client::NetworkModels;
using Code = Models::AuthorizationErrorSubCode;

// A function-local static, so the flag belongs to the process and not to one state object: it
// starts false and keeps its value when the state is entered again or rebuilt.
bool& FirstAuthFlag() {
  static bool flag = false;
  return flag;
}

// Response bodies go through here before they are logged, because the create and login answers
// carry the account key and the session key. A new log line that prints a body needs it too.
std::string Masked(const std::string& text) { return Client::Auth::SecretMask::MaskJson(text); }

std::string Url(const std::string& segment) {
  return HttpClient::RequestBase::concatUrl(Client::YALGameConfig::Data().authServerAddress, {segment});
}

// The error code of an error answer, NoData without an error object.
int32_t ErrorCodeOf(const HttpClient::IResponse& response) {
  // A body that can't be read as an error object gives NoData, which has no case of its own in
  // OnFail and so ends in the general alert.
  const auto error = Models::TryGetData<Models::ErrorResponseData>(response, false);
  return error ? error->errorCode : Code::NoData;
}

}  // namespace

std::string_view ToString(AuthorizationState::AuthorizationStage stage) {
  switch (stage) {
    case AuthorizationState::AuthorizationStage::AuthCheats: return "AuthCheats";
    case AuthorizationState::AuthorizationStage::Init: return "Init";
    case AuthorizationState::AuthorizationStage::Restore: return "Restore";
    case AuthorizationState::AuthorizationStage::Create: return "Create";
    case AuthorizationState::AuthorizationStage::SilentBinding: return "SilentBinding";
    case AuthorizationState::AuthorizationStage::Login: return "Login";
    case AuthorizationState::AuthorizationStage::Ready: return "Ready";
    case AuthorizationState::AuthorizationStage::Error: return "Error";
    case AuthorizationState::AuthorizationStage::DisconnectFromMeta: return "DisconnectFromMeta";
  }
  // Reached for a value outside the enumeration, or for a new stage that was given no case above.
  return "Unknown";
}

bool AuthorizationState::IsFirstAuth() { return FirstAuthFlag(); }
void AuthorizationState::SetIsFirstAuth(bool value) { FirstAuthFlag() = value; }

// `_delegate` is told the account results (registered, logged in, logged out, restore failed),
// while `_context` supplies the player data and switches states. Both are borrowed pointers that
// must outlive this object.
AuthorizationState::AuthorizationState(CoreLoopStateMachine* stateMachine, CoreLoopStateMachine* theDelegate)
    : CoreLoopBaseState(stateMachine), _delegate(theDelegate) {}

// Only records and logs the change; the caller starts the work. Set the stage before making the
// call that belongs to it, since the handlers compare against `_stage` and an answer may arrive
// before that call returns.
void AuthorizationState::SetStage(AuthorizationStage stage) {
  if (stage == _stage) return;
  Shared::Log::i("AuthorizationState: {0} -> {1}", ToString(_stage), ToString(stage));
  _stage = stage;
}

void AuthorizationState::Enter() {
  const Client::YALGameConfig& config = Client::YALGameConfig::Data();
  if (config.useJoystickInput.Value()) LoopWindows().OpenExclusive(LoopWindowIds::PointerWindow);
  // Release builds start at once. A developers' build waits for the alert below until the flag is
  // set, which Exit does, so the alert appears only before the state has first been left.
  if (!config.developersBuild || IsFirstAuth()) {
    StartAuthorizationProcess();
    return;
  }
  SetStage(AuthorizationState::AuthorizationStage::AuthCheats);
  AlertRequest alert;
  alert.TitleTerm = "Select custom settings";
  alert.Title = "Select custom settings";
  alert.Text = "3.. 2.. 1..";
  alert.Button = "OK";
  alert.OnSubmit = [this] {
    // If something else, such as PlayerInfoChanged, has started the process while the alert was
    // open, the stage has moved on and the press is ignored instead of starting a second run.
    if (_stage == AuthorizationState::AuthorizationStage::AuthCheats) StartAuthorizationProcess();
  };
  LoopWindows().ShowAlert(alert);
}

// Runs however the state is left, so a login that failed and went back to Loading also suppresses
// the developers' alert next time.
void AuthorizationState::Exit() { SetIsFirstAuth(true); }

void AuthorizationState::StartAuthorizationProcess() {
  Shared::Log::i("AUTHORIZATION: START");
  SetStage(AuthorizationState::AuthorizationStage::Init);
  if (Client::Network::MetaProtocol::IsConnected()) {
    // The process stops here and resumes in OnMetaDisconnect, which recognises its own disconnect
    // by this stage. It is set before Stop() so that it already holds if the disconnect is
    // reported from inside that call.
    SetStage(AuthorizationState::AuthorizationStage::DisconnectFromMeta);
    if (auto* protocol = Client::Network::MetaProtocol::Instance()) protocol->Stop();
    return;
  }
  if (_context->PlayerData().PlayerInfo.IsValid()) {
    Shared::Log::i("AUTHORIZATION: PLAYER INFO EXISTS");
    CheckPlayerInfoAndLogin();
  } else {
    Shared::Log::i("AUTHORIZATION: NO PLAYER INFO");
    RestoreOrCreatePlayerInfo();
  }
}

// The name is used for log lines and alert texts; no decision depends on it, so the fallback
// without a social service is cosmetic.
std::string AuthorizationState::VendorName() const {
  ICoreLoopSocialNetworks* social = _context->SocialNetworks();
  return social != nullptr ? social->VendorName() : "Google Play";
}

// Decides between login, silent binding and a relogin by comparing the network ID stored with the
// account against the one on the device. It reads the info from the machine's player data, so a
// new account must be stored there before this is called.
void AuthorizationState::CheckPlayerInfoAndLogin() {
  const Client::Auth::PlayerInfo& info = _context->PlayerData().PlayerInfo;
  ICoreLoopSocialNetworks* social = _context->SocialNetworks();
  const bool gcReady = social != nullptr && social->IsGameCenterReady();
  Shared::Log::i("AUTHORIZATION: {0}", info.ToString());
  Shared::Log::i("AUTHORIZATION: GC IS READY: {0}", gcReady ? "True" : "False");
  if (!info.IsValid()) {
    SetStage(AuthorizationState::AuthorizationStage::Error);
    ShowDefaultErrorMessage({}, {}, {}, nullptr);
    return;
  }
  const std::string vendor = VendorName();
  if (social != nullptr && social->IsVendorSocialNetworkAuthenticated()) {
    const std::string stored = social->PlayerInfoSocialNetworkID(info);
    if (!stored.empty()) {
      const std::string device = social->VendorSocialNetworkID();
      // With "A" stored, a device ID of "A" logs in directly; "B" on a ready network asks the
      // player to relogin; an empty device ID, or a network that isn't ready, proves no mismatch
      // and logs in with the stored account.
      if (stored == device) {
        Shared::Log::i("AUTHORIZATION: USER LOGGED IN {0} IS THE USER CONNECTED TO GAME ACCOUNT. CORRECT", vendor);
        Login();
      } else if (social->IsVendorSocialNetworkReady() && !device.empty()) {
        Shared::Log::d("AUTHORIZATION: DIFFERENT {0}. SAVED TO PLAYERINFO {1}. ACTUAL ON THE DEVICE {2}. RELOGIN.",
                       vendor, stored, device);
        AlertRequest alert;
        alert.TitleTerm = "login/different_social_network_title";
        alert.Title = Client::Hooks::ReplaceArgument(Client::Hooks::Localize(alert.TitleTerm), 0, vendor);
        alert.Text =
            Client::Hooks::ReplaceArgument(Client::Hooks::Localize("login/different_social_network_text"), 0, vendor);
        alert.Button = Client::Hooks::Localize("button/ok");
        // Goes straight to restoring instead of StartAuthorizationProcess: the stored info is
        // still valid, so a restart would come back to this comparison and show the same alert
        // again.
        alert.OnSubmit = [this] { RestoreOrCreatePlayerInfo(); };
        LoopWindows().ShowAlert(alert);
      } else {
        Shared::Log::i("AUTHORIZATION: DESPAIR! IS GC READY? {0}! GC ID=[{1}]", gcReady ? "True" : "False", device);
        Login();
      }
    } else if (!_isNewAccount) {
      Shared::Log::i("AUTHORIZATION: {0} AUTHORIZED BUT ACCOUNT DOESN'T HAVE BINDING. TRYING TO BIND", vendor);
      // No login is sent here. The flow goes on through OnBindFailed, which logs in, or
      // PlayerInfoChanged, which starts over.
      SetStage(AuthorizationState::AuthorizationStage::SilentBinding);
      social->BindVendorSocialNetwork(true, true);
    } else {
      Shared::Log::i("AUTHORIZATION: {0} AUTHORIZED BUT ACCOUNT DOESN'T HAVE BINDING. IT'S A NEW ACCOUNT - SKIPPING BINDING",
                     vendor);
      // An account created in this run is not bound before its first login; a successful login
      // clears `_isNewAccount`, so a later pass can try the binding.
      Login();
    }
    return;
  }
  // Affects the log text alone: without an authenticated vendor network, bound and unbound
  // accounts both log in with the stored key.
  const bool bound = social != nullptr && !social->PlayerInfoSocialNetworkID(info).empty();
  if (bound) {
    Shared::Log::i("AUTHORIZATION: ACCOUNT IS BINDED TO {0}. ASK TO LOGIN", vendor);
  } else {
    Shared::Log::i("AUTHORIZATION: NO {0} CONNECTED. LOGIN", vendor);
  }
  Login();
}

void AuthorizationState::RestoreOrCreatePlayerInfo() {
  Shared::Log::i("<b>First launch. Guest account will be create</b>");
  ICoreLoopSocialNetworks* social = _context->SocialNetworks();
  // A missing social service takes the restore branch too and is reported as a failed restore with
  // NoData, so account creation follows by the same route as after a real failure.
  if (social == nullptr || social->CheckSocialVendorAccount()) {
    Shared::Log::i("AUTHORIZATION: RESTORE FROM {0} ACCOUNT", VendorName());
    SetStage(AuthorizationState::AuthorizationStage::Restore);
    if (social != nullptr) {
      social->RestoreAccount();
    } else {
      // No sign-in SDK at all: nothing to restore from.
      _delegate->OnRestoreFailed(Code::NoData, nullptr);
    }
    return;
  }
  Shared::Log::i("AUTHORIZATION: CREATE NEW ACCOUNT");
  CreateNewAccount();
}

void AuthorizationState::CreateNewAccount() {
  SetStage(AuthorizationState::AuthorizationStage::Create);
  Models::CreateAccountData request;
  request.version = Models::VersionData::Current();
  // The callback captures `this`, so the state has to stay alive until the answer arrives; the
  // login and maintenance requests have the same need.
  HttpClient::HttpClient::Instance().sendPOSTJson(Url("create"), request.ToJson(),
                                                  [this](const HttpClient::IResponse& r) { OnRegisterAccountResponse(r); });
}

void AuthorizationState::OnRegisterAccountResponse(const HttpClient::IResponse& response) {
  const int64_t status = response.getStatusCode();
  // Must come before the offline check, which also accepts status 400: in offline mode the reverse
  // order would open the lobby instead of showing the maintenance notice.
  if (status == 400 && ErrorCodeOf(response) == Code::ServerMaintenance) {
    ProcessMaintenanceErrorMessage(MaintenanceUrlOf(response));
    return;
  }
  if (TryToConnectOffline(status)) return;
  // Success is judged by an empty error and a non-empty account key, not by the status. An answer
  // without a key falls through to the failure handling below.
  if (response.getError().empty()) {
    const auto player = Models::TryGetData<Models::PlayerResponseData>(response, false);
    if (player && !player->accountKey.empty()) {
      const Client::Auth::PlayerInfo info = Client::Auth::PlayerInfo::FromData(&*player);
      Shared::Log::i("New user account created: {0}", info.ToString());
      // Set before CheckPlayerInfoAndLogin, which reads it to skip the silent binding. The
      // delegate likewise gets the info first, because the check looks it up in the player data.
      _isNewAccount = true;
      _delegate->RegisterAccountComplete(info);
      CheckPlayerInfoAndLogin();
      return;
    }
  }
  Shared::Log::e("HTTP Error occured, {0} - {1}", status, response.getError());
  OnFail(response);
  Shared::Log::i("{0}", Masked(response.getContent()));
  _delegate->RegisterAccountFailed();
}

// Maintenance is the one code that stops here, since creating an account would meet the same
// server. Any other, such as PlayerNotFound or NoData, leads to a new guest account. `response`
// may be null, and the empty URL then gives the general alert.
void AuthorizationState::OnRestoreFailed(int32_t errorCode, const HttpClient::IResponse* response) {
  if (errorCode == Code::ServerMaintenance) {
    Shared::Log::i("AUTHORIZATION: SERVER MAINTENANCE (RESTORE FAILED)");
    ProcessMaintenanceErrorMessage(response != nullptr ? MaintenanceUrlOf(*response) : std::string());
    return;
  }
  if (errorCode == Code::PlayerNotFound) {
    Shared::Log::i("AUTHORIZATION: NO SAVED ACCOUNT CONNECTED TO {0}. CREATING NEW USER", VendorName());
  } else {
    Shared::Log::i("AUTHORIZATION: ERROR#{0} DURING RESTORE. CREATING NEW USER", errorCode);
  }
  CreateNewAccount();
}

void AuthorizationState::Login() {
  Shared::Log::i("AUTHORIZATION: LOGIN");
  SetStage(AuthorizationState::AuthorizationStage::Login);
  Models::LoginRequestData request;
  // Taken from the player data at the moment of sending, so new account info must be stored there
  // before Login is called.
  request.accountKey = _context->PlayerData().PlayerInfo.AccountKey;
  request.version = Models::VersionData::Current();
  request.languageCode = Client::Localization::LocalizationController::CurrentLanguage();
  HttpClient::HttpClient::Instance().sendPOSTJson(Url("login"), request.ToJson(),
                                                  [this](const HttpClient::IResponse& r) { OnLoginResponse(r); });
}

void AuthorizationState::OnLoginResponse(const HttpClient::IResponse& response) {
  const int64_t status = response.getStatusCode();
  Shared::Log::i("AuthorizationState.OnLoginResponse()\nstatus={0}\ncontent={1}\nerror={2}", status,
                 Masked(response.getContent()), response.getError());
  // Needs both status 200 and a readable body. A 200 with a broken body drops to the last line,
  // where the offline check refuses it and OnFail shows the unexpected-error alert.
  if (status == 200) {
    if (const auto login = Models::TryGetData<Models::LoginResponseData>(response, false)) {
      _isNewAccount = false;
      const Client::Auth::PlayerInfo info = Client::Auth::PlayerInfo::FromData(&login->playerAuth);
      // Passes on the address and key before the switch, so that they are in place when the meta
      // connection state starts.
      _delegate->LoginComplete(login->address, login->key, info);
      SetStage(AuthorizationState::AuthorizationStage::Ready);
      Shared::Log::i("Client version: {0}, Meta server: {1}, PlayerID: {2}", Client::YALGameConfig::Data().buildVersion,
                     login->address, info.PlayerID);
      _context->SwitchState(CoreLoopState::MetaServerConnect);
      return;
    }
  }
  if (!TryToConnectOffline(status)) OnFail(response);
}

// True means the state has already been switched to the lobby and the caller must do nothing more.
// With offline mode on, -1, 0 and 400 qualify, whereas 502 returns false and goes on to its alert.
bool AuthorizationState::TryToConnectOffline(int64_t status) {
  if (!Client::YALGameConfig::Data().offlineMode) return false;
  if (status != -1 && status != 0 && status != 400) return false;
  _context->SwitchState(CoreLoopState::ArvLobby);
  return true;
}

void AuthorizationState::DeleteAuthDataAndTryAgain() {
  Shared::Log::d("DELETE AUTH DATA");
  // Comes before the restart because that goes by the stored player info: if it were still valid,
  // the same account would be sent to login again.
  _delegate->Logout();
  Client::Hooks::CommonStatistic().Start();
  StartAuthorizationProcess();
}

// Empty terms and a null callback select the defaults, the callback's being a return to Loading. A
// non-empty `errorInfoText` is shown as it stands and overrides `errorInfoTerm`; the ban message
// uses this, as its arguments are already filled in.
void AuthorizationState::ShowDefaultErrorMessage(std::string titleTerm, std::string errorInfoTerm,
                                                 std::string confirmButtonTerm, std::function<void()> confirmCallback,
                                                 std::string errorInfoText) {
  if (titleTerm.empty()) titleTerm = "errors/unexpected_error_title";
  if (errorInfoTerm.empty()) errorInfoTerm = "errors/unexpected_error_text";
  if (confirmButtonTerm.empty()) confirmButtonTerm = "button/close";
  if (!confirmCallback) confirmCallback = [this] { _context->SwitchState(CoreLoopState::Loading); };
  AlertRequest alert;
  alert.TitleTerm = titleTerm;
  alert.Title = Client::Hooks::Localize(titleTerm);
  alert.Text = errorInfoText.empty() ? Client::Hooks::Localize(errorInfoTerm) : errorInfoText;
  alert.Button = Client::Hooks::Localize(confirmButtonTerm);
  alert.OnSubmit = std::move(confirmCallback);
  LoopWindows().ShowAlert(alert);
}

void AuthorizationState::OnFail(const HttpClient::IResponse& response) {
  const int64_t status = response.getStatusCode();
  Shared::Log::e("AuthorizationState.OnFail() Status={0} Content=[{1}] Error=[{2}]", status,
                 Masked(response.getContent()), response.getError());
  // Error codes are read for status 400 alone. A case that shows its own alert returns, while one
  // that breaks reaches the general alert after the switch, so no 400 passes without a message.
  if (status == 400) {
    const int32_t code = ErrorCodeOf(response);
    switch (code) {
      case Code::ServerMaintenance:
        ProcessMaintenanceErrorMessage(MaintenanceUrlOf(response));
        return;
      case Code::DeletedNotEndedTutorial:
        ShowDefaultErrorMessage("window/tutorial_migration_header", "window/tutorial_migration_text", "button/ok",
                                [this] { DeleteAuthDataAndTryAgain(); });
        return;
      case Code::NotSupportedProtocolVersion:
      case Code::NotSupportedResourceVersion:
      case Code::OldClientVersion:
        // The button opens the store page and also returns to Loading, so a player who comes back
        // without updating goes through the check again.
        ShowDefaultErrorMessage("errors/old_version_title", "errors/old_version_text", "button/download", [this] {
          LoopWindows().OpenStorePage();
          _context->SwitchState(CoreLoopState::Loading);
        });
        return;
      case Code::PlayerBanned: {
        const auto ban = Models::TryGetData<Models::BanResponseData>(response, false);
        // The ban details are optional in the answer. Without them the case logs the body and
        // breaks out to the general alert.
        if (ban && ban->data) {
          std::string text = Client::Hooks::ReplaceArgument(Client::Hooks::Localize("errors/player_banned"), 0, ban->data->reason);
          // Fills argument 1 of the text, after the reason in argument 0: either the permanent-ban
          // phrase or the unban time converted to the device's local time.
          const std::string until =
              ban->data->permanent ? Client::Hooks::Localize("errors/permanent_ban")
                                   : Shared::UnixTime::UnixTimeToDateTime(ban->data->unbanTime).ToLocalTime().ToString("G");
          text = Client::Hooks::ReplaceArgument(std::move(text), 1, until);
          ShowDefaultErrorMessage("errors/server_connection_failed_title", "errors/player_banned", {}, nullptr, text);
          return;
        }
        Shared::Log::e("BanResponseData is null! Content=[{0}]", Masked(response.getContent()));
        break;
      }
      case Code::PlayerNotFound:
        ShowDefaultErrorMessage("errors/player_not_found_title", "errors/player_not_found_text", {},
                                [this] { DeleteAuthDataAndTryAgain(); });
        return;
      default:
        Shared::Log::e("AuthorizationState.OnFail() Unsupported error code={0}", code);
        break;
    }
    ShowDefaultErrorMessage("errors/unexpected_error_title", "errors/unexpected_error_text", {}, nullptr);
    return;
  }
  // For example, 502 reports the server as offline, -1 a failed connection, and 500 the unexpected
  // error.
  if (status == 502) {
    ShowDefaultErrorMessage("errors/server_offline_title", "errors/server_offline_text", {}, nullptr);
  } else if (status == -1) {
    ShowDefaultErrorMessage("errors/server_connection_failed_title", "errors/server_connection_failed_text", {}, nullptr);
  } else {
    ShowDefaultErrorMessage("errors/unexpected_error_title", "errors/unexpected_error_text", {}, nullptr);
  }
}

std::string AuthorizationState::MaintenanceUrlOf(const HttpClient::IResponse& response) {
  const auto answer = Models::TryGetData<Models::ServerMaintenanceResponseData>(response, false);
  return answer && answer->data ? answer->data->maintenanceDataUrl : std::string();
}

std::string AuthorizationState::MaintenanceText(const Models::MaintenanceData& notice) {
  if (notice.tillTime <= 0) return notice.message;
  // Nothing is put between message and time, so the message has to bring its own trailing space:
  // "Back at " gives a line break, "Back at " and then the local date and time.
  return "\n" + notice.message + Shared::UnixTime::UnixTimeToDateTime(notice.tillTime).ToLocalTime().ToString("g");
}

void AuthorizationState::ProcessMaintenanceErrorMessage(const std::string& url) {
  // MaintenanceUrlOf returns an empty string when the answer holds no notice data, and there is
  // then nothing to fetch.
  if (url.empty()) {
    ShowDefaultErrorMessage("errors/unexpected_error_title", "errors/unexpected_error_text", {}, nullptr);
    return;
  }
  HttpClient::HttpClient::Instance().sendGET(url, std::nullopt,
                                             [this](const HttpClient::IResponse& r) { OnMaintenanceNotice(r); });
}

void AuthorizationState::OnMaintenanceNotice(const HttpClient::IResponse& response) {
  Models::MaintenanceData notice;
  if (!response.getContent().empty()) {
    // An empty or unreadable notice leaves the default-constructed one, so the popup opens even if
    // the notice could not be fetched and the player still has a button that leads on.
    if (auto read = Models::TryGetData<Models::MaintenanceData>(response, false)) notice = std::move(*read);
  }
  LoopWindows().ShowMaintenancePopup(MaintenanceText(notice), notice.button, [this] {
    // The return to Loading is scheduled with a delay instead of being made in the button handler
    // itself.
    Client::Core::Director::Instance().GlobalScheduler().Schedule(
        Client::Core::ScheduleAction::Of(this, "SwitchToLoading", [this] { _context->SwitchState(CoreLoopState::Loading); }),
        3.0);
  });
}

void AuthorizationState::PlayerInfoChanged() {
  Shared::Log::i("AUTHORIZATION: PLAYER INFO CHANGED (POSSIBLY BECAUSE OF RESTORE)");
  // Starts over instead of going straight to Login, because the changed info may be invalid or
  // carry another network ID and has to pass the same checks.
  StartAuthorizationProcess();
}

void AuthorizationState::OnBindFailed() {
  // Binding is optional, so its failure just continues to the login. In other stages the event is
  // ignored, which keeps a binding made elsewhere from sending a second login.
  if (_stage == AuthorizationState::AuthorizationStage::SilentBinding) Login();
}

bool AuthorizationState::OnMetaDisconnect() {
  // False marks the disconnect this state asked for, and the process resumes from it. The restart
  // moves the stage off DisconnectFromMeta, so an unexpected disconnect later returns true.
  if (_stage == AuthorizationState::AuthorizationStage::DisconnectFromMeta) {
    StartAuthorizationProcess();
    return false;
  }
  return true;
}

}  // namespace Client::CoreLoop

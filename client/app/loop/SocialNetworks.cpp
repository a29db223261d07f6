/*
 * Signs the player in to Google Play, Facebook or Game Center and uses the proof obtained to
 * restore an account or bind the network to the current one. A request first sets that network's
 * state, then starts the SDK sign-in; the SDK callback reads the state to decide what to do and
 * resets it to idle. From there a JSON request goes to the auth server, and the response handlers
 * report to the delegate or show an alert. Answers that arrive when no request is pending are
 * dropped. Game Center, where available, takes precedence over Google Play.
 */
#include "client/app/loop/SocialNetworks.h"

#include "client/app/account/HttpClient.h"
#include "client/app/account/SecretMask.h"
#include "client/app/auth/AccountRestModels.h"
#include "client/app/hooks/Texts.h"
#include "client/app/loop/LoopWindows.h"
#include "core/time/DateTime.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/social/SocialSdks.h"

namespace Client::Social {

namespace {

namespace Models = Client::NetworkModels;
using Code = Models::AuthorizationErrorSubCode;
using Sdk = Platform::Social::GooglePlayGames;
using Fb = Platform::Social::FacebookSdk;
using Gc = Platform::Social::GameCenter;

// The switch has no default, so compilers can warn when a new state lacks a name. The return after
// it covers values outside the enumeration.
std::string_view GpName(SocialNetworks::GooglePlayState s) {
  switch (s) {
    case SocialNetworks::GooglePlayState::Idle: return "Idle";
    case SocialNetworks::GooglePlayState::BindRequestShouldStart: return "BindRequestShouldStart";
    case SocialNetworks::GooglePlayState::RestoreRequestShouldStart: return "RestoreRequestShouldStart";
    case SocialNetworks::GooglePlayState::LoginRequestStarted: return "LoginRequestStarted";
  }
  return "Unknown";
}
std::string_view FbName(SocialNetworks::FacebookState s) {
  switch (s) {
    case SocialNetworks::FacebookState::Idle: return "Idle";
    case SocialNetworks::FacebookState::BindRequestShouldStart: return "BindRequestShouldStart";
    case SocialNetworks::FacebookState::ShouldBindAfterMetaTimeout: return "ShouldBindAfterMetaTimeout";
  }
  return "Unknown";
}
std::string_view GcName(SocialNetworks::GameCenterState s) {
  switch (s) {
    case SocialNetworks::GameCenterState::Idle: return "Idle";
    case SocialNetworks::GameCenterState::BindRequestShouldStart: return "BindRequestShouldStart";
    case SocialNetworks::GameCenterState::LoginRequestStarted: return "LoginRequestStarted";
  }
  return "Unknown";
}
// The code is cast from a plain integer before it gets here, so a value matching no enumerator is
// possible and yields the fallback name.
std::string_view CodeName(Gc::AuthenticationCode code) {
  switch (code) {
    case Gc::AuthenticationCode::GameCenter4USuccess: return "GameCenter4USuccess";
    case Gc::AuthenticationCode::GameCenter4UDisabled: return "GameCenter4UDisabled";
    case Gc::AuthenticationCode::GameCenter4UPlayerIsNull: return "GameCenter4UPlayerIsNull";
    case Gc::AuthenticationCode::GameCenter4UUserIsNotAuthenticated: return "GameCenter4UUserIsNotAuthenticated";
    case Gc::AuthenticationCode::GameCenter4UUnknownError: return "GameCenter4UUnknownError";
    case Gc::AuthenticationCode::GameCenter4UCancelled: return "GameCenter4UCancelled";
  }
  return "Unknown";
}

// Response bodies can carry an account key, so they go through this before being written to the
// log.
std::string Masked(const std::string& text) { return Client::Auth::SecretMask::MaskJson(text); }

// The server address is read from the configuration on each call, and the call name comes before
// the platform in the path.
std::string AuthUrl(const std::string& call, const std::string& platform) {
  return HttpClient::RequestBase::concatUrl(Client::YALGameConfig::Data().authServerAddress, {call, platform});
}

}  // namespace

// Returns a reference to one string shared by the whole process, which callers may assign. It
// holds a placeholder until a Facebook login has fetched a name.
std::string& SocialNetworks::FacebookUsername() {
  static std::string name = "<Username>";
  return name;
}

SocialNetworks::SocialNetworks(Client::CoreLoop::CoreLoopStateMachine* theDelegate,
                               Client::CoreLoop::PlayerData* playerData)
    : _delegate(theDelegate), _playerData(playerData) {}

// Callbacks hold a weak pointer to this flag and test whether it has expired, not its value. What
// stops them is the release of the shared pointer along with the object, so no longer-lived owner
// may keep a copy of it.
SocialNetworks::~SocialNetworks() { *mAlive = false; }

// All changes of this state in this code pass through the setter, so the log shows the complete
// sequence. The line is written before the assignment because it needs the old value.
void SocialNetworks::SetGooglePlayState(GooglePlayState state) {
  Shared::Log::i("GooglePlayState {0} -> {1}", GpName(_googlePlayState), GpName(state));
  _googlePlayState = state;
}
void SocialNetworks::SetFacebookState(FacebookState state) {
  Shared::Log::i("FacebookState {0} -> {1}", FbName(_facebookState), FbName(state));
  _facebookState = state;
}
void SocialNetworks::SetGameCenterState(GameCenterState state) {
  Shared::Log::i("GameCenterState {0} -> {1}", GcName(_gameCenterState), GcName(state));
  _gameCenterState = state;
}

// Each network is started only while its ready flag is unset, so a later call retries just those
// that have not answered yet. Ready means that the SDK has answered, not that the player is signed
// in.
void SocialNetworks::Init() {
  std::weak_ptr<bool> alive = mAlive;
  if (!googlePlayReady) {
    Sdk::Activate();
    // Silent and without a token request: the callback marks Google Play ready and stops there,
    // leaving a pending bind or restore state alone.
    AuthenticateGooglePlay(true, false);
  }
  if (!facebookReady) {
    Fb::Init([this, alive] {
      if (alive.expired()) return;
      if (Fb::IsInitialized()) {
        Fb::ActivateApp();
      } else {
        Shared::Log::e("FB: Failed to Initialize the Facebook SDK");
      }
      // Set even when initialization failed, so that code waiting for the networks is not held up
      // by Facebook.
      facebookReady = true;
    });
  }
  if (!gameCenterReady) {
    // The state is normally idle at this point, in which case the handler just records readiness
    // and sends nothing to the server.
    Gc::Authenticate(false, [this](Gc::AuthenticationCode code, const std::string& error) {
      OnGameCenterAuthenticationInfoAvailable(static_cast<int32_t>(code), error);
    });
  }
}

void SocialNetworks::AuthenticateGooglePlay(bool silent, bool requestIDToken) {
  Shared::Log::i("GooglePlayWrapper.Authenticate(silent={0}, requestIDToken={1}) authenticated={2}",
                 silent ? "True" : "False", requestIDToken ? "True" : "False",
                 Sdk::IsAuthenticated() ? "True" : "False");
  std::weak_ptr<bool> alive = mAlive;
  Sdk::Authenticate(silent, [this, alive, requestIDToken](bool success, const std::string& message) {
    if (alive.expired()) return;
    Shared::Log::i("GooglePlayWrapper.Authenticate callback: success={0} s={1} Delegate='{2}'",
                   success ? "True" : "False", message, "SocialNetworks");
    googlePlayReady = true;
    // Without a requested token the sign-in was only a status check. Going on would feed an empty
    // token to the state switch and could end a pending request as failed.
    if (!requestIDToken) return;
    // A failed sign-in is passed on as an empty token, which the receiver treats as failure; the
    // message then serves as the error text.
    OnServerAuthTokenReceived(success ? Sdk::GetServerAuthCode() : std::string(), message);
  });
}

void SocialNetworks::OnApplicationPause(bool isPause) {
  // The callback also arrives on entering the pause, hence the test for resuming. The SDK must be
  // initialized before it can be told of the activation.
  if (!isPause && Fb::IsInitialized()) Fb::ActivateApp();
}

// Drops pending requests, so a late Google Play or Game Center answer finds the idle state and is
// ignored. A pending Facebook bind is remembered as a separate state instead; a second disconnect
// turns that into idle too.
void SocialNetworks::OnMetaDisconnected() {
  SetFacebookState(_facebookState == FacebookState::BindRequestShouldStart ? FacebookState::ShouldBindAfterMetaTimeout
                                                                             : FacebookState::Idle);
  SetGooglePlayState(GooglePlayState::Idle);
  SetGameCenterState(GameCenterState::Idle);
}

bool SocialNetworks::IsGameCenterAvailable() const { return Gc::IsAvailable(); }
bool SocialNetworks::IsGameCenterAuthenticated() const { return Gc::IsAuthenticated(); }
bool SocialNetworks::IsGooglePlayAuthenticated() const { return Sdk::IsAuthenticated(); }
std::string SocialNetworks::GooglePlayID() const { return Sdk::UserId(); }
std::string SocialNetworks::CurrentAccountKey() const { return _playerData->PlayerInfo.AccountKey; }

// The vendor network is Game Center where that is available and Google Play otherwise. This and
// the methods below make the same choice, so readiness, sign-in and id refer to the same network.
bool SocialNetworks::IsVendorSocialNetworkAuthenticated() const {
  return IsGameCenterAvailable() ? IsGameCenterAuthenticated() : IsGooglePlayAuthenticated();
}
bool SocialNetworks::IsVendorSocialNetworkReady() const {
  return IsGameCenterAvailable() ? gameCenterReady : googlePlayReady;
}
std::string SocialNetworks::VendorSocialNetworkID() const {
  return IsGameCenterAvailable() ? GameCenterID() : GooglePlayID();
}
std::string SocialNetworks::PlayerInfoSocialNetworkID(const Client::Auth::PlayerInfo& playerInfo) const {
  return IsGameCenterAvailable() ? playerInfo.GameCenterID : playerInfo.GooglePlayID;
}
// Only Game Center can make this false; where Google Play is the vendor network a missing sign-in
// does not count against the player.
bool SocialNetworks::CheckSocialVendorAccount() const {
  return IsGameCenterAvailable() ? IsGameCenterAuthenticated() : true;
}

// On the Google Play path the state must be set before signing in, since the token handler relies
// on it to tell a restore from a bind. The sign-in is silent, so a failure reaches the delegate as
// a failed restore.
void SocialNetworks::RestoreAccount() {
  if (IsGameCenterAvailable()) {
    // Game Center's proof comes with its sign-in, which this platform lacks.
    Models::GetOrCreateGameCenterRequestData request;
    request.version = Models::VersionData::Current();
    GetOrCreateRequest(GameCenterPlatformUrlName, request.ToJson());
    return;
  }
  SetGooglePlayState(GooglePlayState::RestoreRequestShouldStart);
  AuthenticateGooglePlay(true, true);
}

void SocialNetworks::BindVendorSocialNetwork(bool hideErrors, bool silentLogin) {
  if (IsGameCenterAvailable()) {
    BindGameCenter(hideErrors, silentLogin);
  } else {
    BindGooglePlay(hideErrors, silentLogin);
  }
}

// The state and the error flag are set before the SDK call, so the callback finds them even if it
// runs immediately. The SDK takes the opposite sense of the silent argument, hence the negation.
void SocialNetworks::BindGameCenter(bool hideErrors, bool silentLogin) {
  SetGameCenterState(GameCenterState::BindRequestShouldStart);
  _dontShowNextErrorToUser = hideErrors;
  Gc::Authenticate(!silentLogin, [this](Gc::AuthenticationCode code, const std::string& error) {
    OnGameCenterAuthenticationInfoAvailable(static_cast<int32_t>(code), error);
  });
}

// The token is always requested here, because the server needs it to bind. With hidden errors, the
// next bind error goes to the delegate without an alert.
void SocialNetworks::BindGooglePlay(bool hideErrors, bool silentLogin) {
  _dontShowNextErrorToUser = hideErrors;
  SetGooglePlayState(GooglePlayState::BindRequestShouldStart);
  AuthenticateGooglePlay(silentLogin, true);
}

// Three steps follow one another: log out of any earlier session, log in, and with a token fetch
// the player's name before completing the bind. Each callback checks separately that the object
// still exists, since it may go between them.
void SocialNetworks::BindFacebook() {
  SetFacebookState(FacebookState::BindRequestShouldStart);
  std::weak_ptr<bool> alive = mAlive;
  Fb::LogOut();
  Fb::LogInWithReadPermissions({"public_profile", "email"}, [this, alive](const Fb::LoginResult& result) {
    if (alive.expired()) return;
    if (!result.Error.empty()) {
      Shared::Log::e("FB: Some error on login {0}", result.Error);
    } else if (result.Cancelled) {
      Shared::Log::e("FB: User canceled login");
    } else {
      Shared::Log::i("FB: User logged in");
    }
    // Without a token there is nobody to look up, so completion is reported at once and the name
    // request is skipped.
    if (result.AccessToken.empty()) {
      OnFacebookAuthorizationComplete(result.Error, result.Cancelled, result.AccessToken);
      return;
    }
    Fb::GraphMe([this, alive, result](const std::string& name) {
      if (alive.expired()) return;
      // The name is stored before the bind request goes out. An empty answer puts the placeholder
      // back, so the name of an earlier user does not linger.
      if (result.Error.empty()) FacebookUsername() = name.empty() ? "<username>" : name;
      OnFacebookAuthorizationComplete(result.Error, result.Cancelled, result.AccessToken);
    });
  });
}

void SocialNetworks::OnFacebookAuthorizationComplete(const std::string& error, bool cancelled,
                                                     const std::string& token) {
  Shared::Log::d("OnAuthorizationComplete");
  // After a meta disconnect the state is no longer the pending one, so a login that finishes late
  // ends here without a request.
  if (_facebookState != FacebookState::BindRequestShouldStart) return;
  SetFacebookState(FacebookState::Idle);
  // The token decides first: if one came along with an error text, the bind still goes ahead. A
  // cancelled login without error text shows no alert and is only logged.
  if (!token.empty()) {
    Models::BindFacebookRequestData request;
    request.accountKey = CurrentAccountKey();
    request.version = Models::VersionData::Current();
    request.data.token = token;
    // The last argument asks for an alert if the Facebook account already belongs to another
    // player, instead of switching to that player.
    BindRequest(FacebookPlatformUrlName, request.ToJson(), true);
    return;
  }
  if (!error.empty()) OnBindError(connectFailureAlertTitle(3), error);
  Shared::Log::e("Facebook authorization error = {0} cancelled = {1}", error, cancelled ? "True" : "False");
}

void SocialNetworks::OnGameCenterAuthenticationInfoAvailable(int32_t statusCode, const std::string& error) {
  const auto code = static_cast<Gc::AuthenticationCode>(statusCode);
  Shared::Log::i("Game Center info available: {0} statusCode: {1} error: {2}", "[PlayerInfo(id= userName= publicKeyURL= timestamp=0 signature= salt=)]",
                 CodeName(code), error);
  // Recorded for every outcome, including failures and answers nobody is waiting for.
  gameCenterReady = true;
  if (_gameCenterState == GameCenterState::LoginRequestStarted) {
    SetGameCenterState(GameCenterState::Idle);
    return;
  }
  if (_gameCenterState != GameCenterState::BindRequestShouldStart) return;
  // Reset before the outcome is handled, so a repeated SDK callback cannot send a second bind
  // request.
  SetGameCenterState(GameCenterState::Idle);
  switch (code) {
    case Gc::AuthenticationCode::GameCenter4UCancelled:
      // Cancelling was the player's own choice, so the delegate is told directly and no alert
      // appears.
      _delegate->OnBindFailed();
      break;
    case Gc::AuthenticationCode::GameCenter4UDisabled:
      OnBindError(connectFailureAlertTitle(1), Client::Hooks::Localize("social_networks/gamecenter_disabled_text"));
      break;
    case Gc::AuthenticationCode::GameCenter4USuccess: {
      Models::BindGameCenterRequestData request;
      request.accountKey = CurrentAccountKey();
      request.version = Models::VersionData::Current();
      BindRequest(GameCenterPlatformUrlName, request.ToJson(), false);
      break;
    }
    default:
      OnBindError(connectFailureAlertTitle(1), Client::Hooks::Localize("errors/unexpected_error_text") +
                                                   "\nStatus code: " + std::string(CodeName(code)));
      break;
  }
}

// Both a normal sign-in and a token retry end here, and the state alone tells what the token is
// for. It is set to idle before anything is sent, so each pending request uses one token and a
// further one is ignored.
void SocialNetworks::OnServerAuthTokenReceived(const std::string& token, const std::string& error) {
  switch (_googlePlayState) {
    case GooglePlayState::LoginRequestStarted:
      SetGooglePlayState(GooglePlayState::Idle);
      return;
    case GooglePlayState::RestoreRequestShouldStart: {
      SetGooglePlayState(GooglePlayState::Idle);
      if (token.empty()) {
        // A restore has no alert of its own; the delegate gets the failure with a null response
        // and must cope with that.
        _delegate->OnRestoreFailed(Code::NoData, nullptr);
        return;
      }
      Models::GetOrCreateGPGSRequestData request;
      request.version = Models::VersionData::Current();
      request.data.token = token;
      GetOrCreateRequest(GooglePlayPlatformUrlName, request.ToJson());
      return;
    }
    case GooglePlayState::BindRequestShouldStart: {
      SetGooglePlayState(GooglePlayState::Idle);
      if (token.empty()) {
        OnBindError(connectFailureAlertTitle(2), error);
        return;
      }
      Models::BindGPGSRequestData request;
      request.accountKey = CurrentAccountKey();
      request.version = Models::VersionData::Current();
      request.data.token = token;
      BindRequest(GooglePlayPlatformUrlName, request.ToJson(), false);
      return;
    }
    case GooglePlayState::Idle:
      return;
  }
}

// The reply may come after this object is gone, so the weak pointer is checked before the member
// function is called.
void SocialNetworks::GetOrCreateRequest(const std::string& platform, const std::string& json) {
  std::weak_ptr<bool> alive = mAlive;
  HttpClient::HttpClient::Instance().sendPOSTJson(AuthUrl("getorcreate", platform), json,
                                                  [this, alive](const HttpClient::IResponse& r) {
                                                    if (!alive.expired()) OnGetOrCreateResponse(r);
                                                  });
}

void SocialNetworks::OnGetOrCreateResponse(const HttpClient::IResponse& response) {
  const int64_t status = response.getStatusCode();
  Shared::Log::i("OnGetOrCreateResponse content={0} | error={1} | status={2}", Masked(response.getContent()),
                 response.getError(), status);
  if (status != 200) {
    // Only status 400 is expected to carry a readable error body. A status of 503, for example,
    // leaves this empty, and the restore fails with the no-data code and a null response.
    const auto error = status == 400 ? Models::TryGetData<Models::ErrorResponseData>(response, false) : std::nullopt;
    if (!error) {
      _delegate->OnRestoreFailed(Code::NoData, nullptr);
      return;
    }
    if (error->errorCode == Code::SocialNetworkValidateFail) {
      // When a retry starts, the result is still open, so nothing is reported yet; the new token
      // will send the request again. If the last retry was too recent, the failure goes to the
      // delegate.
      if (RetryGooglePlay(GooglePlayState::RestoreRequestShouldStart)) return;
      _delegate->OnRestoreFailed(Code::SocialNetworkValidateFail, nullptr);
      return;
    }
    // Only for these remaining codes does the delegate receive the response itself, by pointer; it
    // belongs to the HTTP callback and should not be kept beyond the call.
    _delegate->OnRestoreFailed(error->errorCode, &response);
    return;
  }
  const auto player = Models::TryGetData<Models::PlayerResponseData>(response, false);
  if (!player || player->accountKey.empty()) {
    // Neither restored nor failed would leave the authorization waiting.
    Shared::Log::e("OnGetOrCreateResponse: the account record has no account key");
    _delegate->OnRestoreFailed(Code::NoData, nullptr);
    return;
  }
  const Client::Auth::PlayerInfo info = Client::Auth::PlayerInfo::FromData(&*player);
  // For an account just created, registration is reported first and the player info second.
  if (player->isNewAccount) _delegate->RegisterAccountComplete(info);
  _delegate->OnPlayerInfoChanged(info, false);
}

void SocialNetworks::BindRequest(const std::string& platform, const std::string& json, bool showError) {
  std::weak_ptr<bool> alive = mAlive;
  HttpClient::HttpClient::Instance().sendPOSTJson(AuthUrl("bind", platform), json,
                                                  [this, alive, showError](const HttpClient::IResponse& r) {
                                                    if (!alive.expired()) OnBindResponse(r, showError);
                                                  });
}

// Reads the outgoing account from the shared player data, so it must run before the delegate hears
// about the new account. Without a valid current account nothing is written, and an earlier entry
// stays.
void SocialNetworks::KeepReplacedAccount(int64_t otherPlayerId) {
  const Client::Auth::PlayerInfo& current = _playerData->PlayerInfo;
  if (current.IsValid()) {
    // One entry: the next switch replaces it.
    Platform::Prefs::CredentialStore().Write(REPLACED_ACCOUNT_KEY, current.AccountKey);
  }
  Shared::Log::i("SocialNetworks: switching from player {0} to player {1}; the key of player {0} is kept",
                 current.PlayerID, otherPlayerId);
}

// A success is either the same account with its new binding or another account that already owns
// the social login. Everything else, including a 200 whose body cannot be parsed, falls through to
// the error part, where most cases end in the generic error.
void SocialNetworks::OnBindResponse(const HttpClient::IResponse& response, bool showError) {
  const int64_t status = response.getStatusCode();
  Shared::Log::i("SocialNetworks.OnBindResponse() code={0}\ncontent=[{1}]\nerror=[{2}]", status,
                 Masked(response.getContent()), response.getError());
  if (status == 200) {
    if (const auto bind = Models::TryGetData<Models::BindResponseData>(response, false)) {
      const Client::Auth::PlayerInfo info = Client::Auth::PlayerInfo::FromData(&bind->playerAuth);
      if (bind->anotherPlayerFound) {
        Shared::Log::e("SocialNetworks.OnBindResponse() Another account={0} exists!", bind->anotherPlayerInfo.playerId);
        // Facebook binds take this branch: the player is told that the login is in use and keeps
        // the current account. Google Play and Game Center binds pass false and go on to switch.
        if (showError) {
          Client::CoreLoop::AlertRequest alert;
          alert.TitleTerm = "window/social_already_used_by_another_account_header";
          alert.Title = Client::Hooks::Localize(alert.TitleTerm);
          alert.Text = Client::Hooks::Localize("window/social_already_used_by_another_account_text");
          alert.Button = Client::Hooks::Localize("button/close");
          Client::CoreLoop::LoopWindows().ShowAlert(alert);
          return;
        }
        if (!info.IsValid()) {
          // A switch to an account without its key would lose both.
          Shared::Log::e("SocialNetworks.OnBindResponse() the other account has no account key");
          OnBindError(Client::Hooks::Localize("errors/unexpected_error_title"),
                      Client::Hooks::Localize("errors/unexpected_error_text"));
          return;
        }
        KeepReplacedAccount(info.PlayerID);
        // True marks a switch to a different account; the plain bind below passes false.
        _delegate->OnPlayerInfoChanged(info, true);
        return;
      }
      _delegate->OnPlayerInfoChanged(info, false);
      return;
    }
  }
  // After a 200 with an unreadable body the status is not 400, so this is empty too and the body
  // is logged, masked, as a missing error record.
  const auto error = status == 400 ? Models::TryGetData<Models::ErrorResponseData>(response, false) : std::nullopt;
  if (error) {
    switch (error->errorCode) {
      case Code::DeletedNotEndedTutorial:
        OnBindError(Client::Hooks::Localize("window/tutorial_migration_header"),
                    Client::Hooks::Localize("window/tutorial_migration_text"));
        return;
      case Code::SocialNetworkValidateFail:
        Shared::Log::e("SocialNetworks.OnBindResponse() Error code={0}", error->errorCode);
        // A started retry will bring its own response, so returning here avoids reporting a
        // failure too early. If the retry is refused, the generic error below is shown.
        if (RetryGooglePlay(GooglePlayState::BindRequestShouldStart)) return;
        break;
      case Code::MoveBindingsError:
      case Code::AlreadyBinded:
        Shared::Log::e("SocialNetworks.OnBindResponse() Error code={0}", error->errorCode);
        break;
      default:
        Shared::Log::e("SocialNetworks.OnBindResponse() Unsupported error code={0}", error->errorCode);
        break;
    }
  } else {
    Shared::Log::e("SocialNetworks.OnBindResponse() ErrorResponseData is null! Content:[{0}]",
                   Masked(response.getContent()));
  }
  OnBindError(Client::Hooks::Localize("errors/unexpected_error_title"),
              Client::Hooks::Localize("errors/unexpected_error_text"));
}

// Every path ends with the delegate learning of the failed bind: at once when errors are hidden,
// otherwise when the player closes the alert.
void SocialNetworks::OnBindError(const std::string& title, const std::string& errorInfo) {
  Shared::Log::d("SocialNetworks.OnBindError(title={0}, errorInfo={1})", title, errorInfo);
  if (_dontShowNextErrorToUser) {
    // The flag covers a single error. It is cleared here, so the next bind error is shown again
    // unless another bind sets it.
    _dontShowNextErrorToUser = false;
    _delegate->OnBindFailed();
    return;
  }
  Client::CoreLoop::AlertRequest alert;
  alert.TitleTerm = title;
  alert.Title = title;
  // A retried token request passes no error text, so an empty one is replaced by the generic
  // message.
  alert.Text = errorInfo.empty() ? Client::Hooks::Localize("errors/unexpected_error_text") : errorInfo;
  alert.Button = Client::Hooks::Localize("button/close");
  alert.OnSubmit = [this] { _delegate->OnBindFailed(); };
  Client::CoreLoop::LoopWindows().ShowAlert(alert);
}

// Asks for a fresh server auth code, at most once per timeout. True means a new attempt is under
// way and the caller must not report a result; false means the caller has to handle the failure.
// The limit keeps a token the server goes on rejecting from causing an endless loop of requests.
bool SocialNetworks::RetryGooglePlay(GooglePlayState state) {
  const Shared::DateTime now = Shared::DateTime::Now();
  // Whole seconds since the Unix epoch; the integer division drops the fraction.
  const int64_t seconds = (now.Ticks() - Shared::DateTime::UnixEpochTicks) / Shared::SystemTimeSpan::TicksPerSecond;
  // The boundary itself still counts as too soon. If the timeout were 60 and the last retry at
  // second 1000, second 1060 would be refused and 1061 allowed.
  if (seconds - _gpgsTokenRequestTimeValue <= _gpgsTokenRequestTimeoutSeconds) return false;
  _gpgsTokenRequestTimeValue = seconds;
  // The token handler had already reset the state to idle, so it must be set again or the new code
  // would be ignored on arrival.
  SetGooglePlayState(state);
  std::weak_ptr<bool> alive = mAlive;
  Sdk::GetAnotherServerAuthCode([this, alive](const std::string& code) {
    if (!alive.expired()) OnServerAuthTokenReceived(code, {});
  });
  return true;
}

// Uses the same numbers as the platform names below: 1 is Game Center, for which no name is given,
// 2 Google Play and 3 Facebook.
std::string SocialNetworks::UsernameForPlatform(int32_t platform) const {
  switch (platform) {
    case 1: return {};
    case 2: return Sdk::UserName();
    case 3: return FacebookUsername();
    default: return "<username>";
  }
}

std::string SocialNetworks::PlatformName(int32_t platform) {
  switch (platform) {
    case 1: return "Game Center";
    case 2: return "Google Play";
    case 3: return "Facebook";
    // An unlisted number is shown as digits, so 7 gives the text 7 and not an empty name.
    default: return std::to_string(platform);
  }
}

// Puts the platform's name in place of argument 0 of the localized title; for 2 that is Google
// Play.
std::string SocialNetworks::connectFailureAlertTitle(int32_t platform) {
  return Client::Hooks::ReplaceArgument(Client::Hooks::Localize("social_networks/connect_failure_alert_title"), 0,
                                        PlatformName(platform));
}

}  // namespace Client::Social

#pragma once

// The player's game account and the platform's social networks: Google Play
// (the vendor network here), Facebook and Game Center (not available on
// this platform). It restores the account bound to the device's social
// identity (get-or-create) and binds the current account to an identity
// (bind), reporting to the application state machine. A silent bind that
// finds the identity on another account switches to it; the key of the
// account left behind is kept in a second credential entry so that the
// guest account is not lost. Main thread only; SDK and HTTP answers arrive
// on the main loop.

#include <cstdint>
#include <string>

#include "client/app/loop/CoreLoopStateMachine.h"
#include "log/setup/PrefsValue.h"

namespace HttpClient {
class IResponse;
}

namespace Client::Social {

class SocialNetworks final : public Client::CoreLoop::ICoreLoopSocialNetworks {
 public:
  enum class GameCenterState : int32_t { Idle = 0, BindRequestShouldStart = 1, LoginRequestStarted = 2 };
  enum class FacebookState : int32_t { Idle = 0, BindRequestShouldStart = 1, ShouldBindAfterMetaTimeout = 2 };
  enum class GooglePlayState : int32_t {
    Idle = 0,
    BindRequestShouldStart = 1,
    RestoreRequestShouldStart = 2,
    LoginRequestStarted = 3
  };

  static constexpr const char* GameCenterPlatformUrlName = "gamecenter";
  static constexpr const char* GooglePlayPlatformUrlName = "googleplay";
  static constexpr const char* FacebookPlatformUrlName = "facebook";
  static constexpr int32_t _gpgsTokenRequestTimeoutSeconds = 1800;
  // The credential entry that keeps the key of the account a switch left.
  static constexpr const char* REPLACED_ACCOUNT_KEY = Client::PlayerPrefsKeys::REPLACED_ACCOUNT_KEY;

  SocialNetworks(Client::CoreLoop::CoreLoopStateMachine* theDelegate, Client::CoreLoop::PlayerData* playerData);
  ~SocialNetworks() override;

  void Init() override;
  bool Ready() const override { return facebookReady && gameCenterReady && googlePlayReady; }

  // --- ICoreLoopSocialNetworks ---
  void OnApplicationPause(bool isPause) override;
  void OnMetaDisconnected() override;
  std::string VendorName() const override { return PlatformName(VendorSocialNetworkType()); }
  bool IsGameCenterAvailable() const override;
  bool IsGameCenterReady() const override { return gameCenterReady; }
  bool IsVendorSocialNetworkAuthenticated() const override;
  bool IsVendorSocialNetworkReady() const override;
  std::string VendorSocialNetworkID() const override;
  std::string PlayerInfoSocialNetworkID(const Client::Auth::PlayerInfo& playerInfo) const override;
  bool CheckSocialVendorAccount() const override;
  void RestoreAccount() override;
  void BindVendorSocialNetwork(bool hideErrors, bool silentLogin) override;

  int32_t VendorSocialNetworkType() const { return IsGameCenterAvailable() ? 1 : 2; }
  bool IsVendorSocialNetworkAvailable() const { return true; }
  bool IsVendorSocialNetworkConnected(const Client::Auth::PlayerInfo& info) const {
    return !PlayerInfoSocialNetworkID(info).empty();
  }
  bool IsVendorSocialNetworkCorrectUser(const Client::Auth::PlayerInfo& info) const {
    return PlayerInfoSocialNetworkID(info) == VendorSocialNetworkID();
  }
  bool IsGameCenterAuthenticated() const;
  std::string GameCenterID() const { return {}; }
  bool IsGooglePlayAuthenticated() const;
  std::string GooglePlayID() const;
  std::string CurrentAccountKey() const;

  void BindGameCenter(bool hideErrors, bool silentLogin);
  void BindGooglePlay(bool hideErrors, bool silentLogin);
  void BindFacebook();

  std::string UsernameForPlatform(int32_t platform) const;
  static std::string PlatformName(int32_t platform);
  static std::string connectFailureAlertTitle(int32_t platform);

  GooglePlayState GooglePlay() const { return _googlePlayState; }
  FacebookState Facebook() const { return _facebookState; }
  GameCenterState GameCenter() const { return _gameCenterState; }

  // The answers as the SDKs and the HTTP client hand them (tests, fuzz).
  void OnServerAuthTokenReceived(const std::string& token, const std::string& error);
  void OnGetOrCreateResponse(const HttpClient::IResponse& response);
  void OnBindResponse(const HttpClient::IResponse& response, bool showError);
  // The facebook user name the graph request gave ("<Username>" at first).
  static std::string& FacebookUsername();

 private:
  void SetGooglePlayState(GooglePlayState state);
  void SetFacebookState(FacebookState state);
  void SetGameCenterState(GameCenterState state);
  void AuthenticateGooglePlay(bool silent, bool requestIDToken);
  void OnGameCenterAuthenticationInfoAvailable(int32_t statusCode, const std::string& error);
  void OnFacebookAuthorizationComplete(const std::string& error, bool cancelled, const std::string& token);
  void GetOrCreateRequest(const std::string& platform, const std::string& json);
  void BindRequest(const std::string& platform, const std::string& json, bool showError);
  void OnBindError(const std::string& title, const std::string& errorInfo);
  bool RetryGooglePlay(GooglePlayState state);
  // Keeps the current key in the replaced-account entry before a switch.
  void KeepReplacedAccount(int64_t otherPlayerId);

  Client::CoreLoop::CoreLoopStateMachine* _delegate;
  Client::CoreLoop::PlayerData* _playerData;
  bool _dontShowNextErrorToUser = false;
  GameCenterState _gameCenterState = GameCenterState::Idle;
  FacebookState _facebookState = FacebookState::Idle;
  GooglePlayState _googlePlayState = GooglePlayState::Idle;
  int64_t _gpgsTokenRequestTimeValue = 0;
  bool facebookReady = false;
  bool gameCenterReady = false;
  bool googlePlayReady = false;
  // Answers that arrive after this object is gone are dropped.
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Client::Social

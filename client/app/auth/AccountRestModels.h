#pragma once

// The account server's REST models: JSON objects whose members carry the
// fields' names in declaration order. Reading takes any object: absent
// members keep their defaults, unknown ones are ignored, a member of another
// kind fails the read (Platform::Json::JsonError). The endpoints, the error
// codes and the platform names of the server's paths live here too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/app/account/AccountModels.h"

namespace HttpClient {
class IResponse;
}

namespace Client::NetworkModels {

struct AuthorizationErrorSubCode {
  static constexpr int32_t Ok = 0;
  static constexpr int32_t PlayerNotFound = -1;
  static constexpr int32_t PlayerBanned = -2;
  static constexpr int32_t OldClientVersion = -3;
  static constexpr int32_t NotSupportedResourceVersion = -4;
  static constexpr int32_t NotSupportedProtocolVersion = -5;
  static constexpr int32_t AlreadyBinded = -6;
  static constexpr int32_t SocialNetworkValidateFail = -7;
  static constexpr int32_t MoveBindingsError = -8;
  static constexpr int32_t DeletedNotEndedTutorial = -9;
  static constexpr int32_t ServerMaintenance = -10;
  static constexpr int32_t NoData = INT32_MIN;
};

struct VersionData {
  std::string client;
  std::string protocol;
  std::string resource;
  // The running client's: the configuration's build version, the meta
  // protocol hash and the resource system's important-resource hash.
  static VersionData Current();
  std::string ToJson() const;
  static VersionData FromJson(std::string_view json);
};

struct LoginRequestData {
  std::string accountKey;
  VersionData version;
  std::string languageCode;
  std::string ToJson() const;
  static LoginRequestData FromJson(std::string_view json);
};

struct CreateAccountData {
  VersionData version;
  std::string ToJson() const;
  static CreateAccountData FromJson(std::string_view json);
};

struct LoginResponseData {
  std::string address;
  std::string key;
  PlayerResponseData playerAuth;
  std::string ToJson() const;
  static LoginResponseData FromJson(std::string_view json);
};

struct PlayerInfoData {
  int64_t playerId = 0;
  std::string playerName;
  int16_t level = 0;
  int32_t hardAmount = 0;
};

struct BindResponseData {
  PlayerResponseData playerAuth;
  bool anotherPlayerFound = false;
  PlayerInfoData currentPlayerInfo;
  PlayerInfoData anotherPlayerInfo;
  std::string ToJson() const;
  static BindResponseData FromJson(std::string_view json);
};

struct GameCenterApiData {
  std::string publicKeyUrl;
  std::string signature;
  int64_t timestamp = 0;
  std::string salt;
  std::string pid;
};

struct GPGSApiData {
  std::string token;
};

struct FacebookApiData {
  std::string token;
};

// A social platform's requests, one shape for every platform: the running
// client's version and the platform's proof of the player, with the account
// key when the platform is bound to an account.
template <class Api>
struct GetOrCreateRequestData {
  VersionData version;
  Api data;
  std::string ToJson() const;
  static GetOrCreateRequestData FromJson(std::string_view json);
};

template <class Api>
struct BindRequestData {
  std::string accountKey;
  VersionData version;
  Api data;
  std::string ToJson() const;
  static BindRequestData FromJson(std::string_view json);
};

using GetOrCreateGameCenterRequestData = GetOrCreateRequestData<GameCenterApiData>;
using GetOrCreateGPGSRequestData = GetOrCreateRequestData<GPGSApiData>;
using BindGameCenterRequestData = BindRequestData<GameCenterApiData>;
using BindGPGSRequestData = BindRequestData<GPGSApiData>;
using BindFacebookRequestData = BindRequestData<FacebookApiData>;

struct ErrorResponseData {
  int32_t errorCode = AuthorizationErrorSubCode::Ok;
  std::string errorText;
  std::string ToJson() const;
  static ErrorResponseData FromJson(std::string_view json);
};

struct BanResponseData : ErrorResponseData {
  struct AdditionalData {
    bool permanent = false;
    int64_t unbanTime = 0;
    std::string reason;
  };
  // None when the answer carries no "data" object.
  std::optional<AdditionalData> data;
  std::string ToJson() const;
  static BanResponseData FromJson(std::string_view json);
};

struct ServerMaintenanceResponseData : ErrorResponseData {
  struct MaintenanceData {
    std::string maintenanceDataUrl;
  };
  std::optional<MaintenanceData> data;
  std::string ToJson() const;
  static ServerMaintenanceResponseData FromJson(std::string_view json);
};

struct MaintenanceData {
  std::string title;
  std::string message;
  std::string button;
  int64_t tillTime = 0;
  std::string ToJson() const;
  static MaintenanceData FromJson(std::string_view json);
};

// The answer's model: none for an empty body ("ResponseNetworkModelsExtensions.
// TryGetData() Content is null or empty!") or one that does not map (the
// reason), each an ERROR line unless `silent`.
template <class T>
std::optional<T> TryGetData(const HttpClient::IResponse& response, bool silent);

// The server's path names of the social platforms.
struct PlatformUrlNames {
  static constexpr const char* GameCenterPlatformUrlName = "gamecenter";
  static constexpr const char* GooglePlayPlatformUrlName = "googleplay";
  static constexpr const char* FacebookPlatformUrlName = "facebook";
};

}  // namespace Client::NetworkModels

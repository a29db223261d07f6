#pragma once

// The signed-in player as the client knows it: the identity towards the
// account server, where and with which key to reach the meta server, and the
// device's location and details that go to the meta server as client info.
// The meta key lives in memory only; no text form here shows it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/app/account/PlayerInfo.h"

namespace Client::CoreLoop {

struct LocationInfo {
  std::string RegionCode;
  std::string CountryCode;
  std::string CountryName;
  std::string TimeZone;
  int32_t TimeZoneOffsetInSeconds = 0;
  float Latitude = 0;
  float Longitude = 0;
  std::string IP;

  LocationInfo() = default;
  LocationInfo(std::string regionCode, std::string countryCode, std::string countryName, std::string timeZone,
               int32_t timeZoneOffsetInSeconds, float latitude, float longitude, std::string ip);

  // RegionCode, CountryCode, CountryName and TimeZone are all non-empty.
  bool IsValid() const;
  std::string ToString() const;
};

// Where the meta server is and the session key it admits (kept in memory).
struct ServerInfo {
  std::string ServerKey;
  std::vector<std::string> address;
};

class PlayerData {
 public:
  // The file of the data folder that keeps the device's id.
  static constexpr const char* DEVICE_ID_FILE = "device-id";

  // What the client info needs of the layers above (language, bundle
  // version): set by the application core; empty texts until then.
  struct ClientInfoSources {
    std::function<std::string()> LanguageCode;
    std::function<std::string()> ClientVersion;
    // The device's country code and its time zone's seconds from GMT, from
    // the device information service; the platform's device figures when unset.
    std::function<std::string()> DeviceCountryCode;
    std::function<int32_t()> DeviceTimeZoneSeconds;
  };

  PlayerData();
  // The stored identity again.
  void reset();

  int64_t PlayerID() const { return PlayerInfo.PlayerID; }
  void ChangePlayerInfo(Client::Auth::PlayerInfo data);
  void Save() const;
  // Deletes every preference and the stored identity, then loads the empty one.
  void WipeLocalData();

  // Records the location (device country and "invalid" time zone where the
  // arguments are empty), marks the client info dirty and sends it when the
  // meta connection is up.
  void SetDeviceLocation(const std::string& regionCode, const std::string& countryCode, const std::string& countryName,
                         const std::string& timeZone, float latitude, float longitude, const std::string& ip);
  // The meta connection became Active.
  void OnConnect();
  void SetLanguageDirty() { isPlayerExtraDataDirty = true; }

  // A random id made once and kept in the data folder; never the machine's
  // own. Without a data folder, one per run.
  static std::string DeviceId();

  static void SetClientInfoSources(ClientInfoSources sources);
  static bool HasClientInfoSources();

  Client::Auth::PlayerInfo PlayerInfo;
  ServerInfo MetaServerInfo;
  Client::CoreLoop::LocationInfo LocationInfo;
  bool isPlayerExtraDataDirty = false;

 private:
  void sendDeviceLocationToMeta();
};

}  // namespace Client::CoreLoop

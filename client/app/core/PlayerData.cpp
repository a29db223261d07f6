/*
 * Keeps the signed-in identity and reports the device's location and details to the meta server. A
 * location or language change marks the client info dirty; it goes out at once if the meta
 * connection is up, otherwise OnConnect sends it later through the current CoreLoopData. Language,
 * version, country and time zone come from callbacks that a higher layer registers in a
 * mutex-guarded holder shared by the whole process. The device id is created on first need and
 * then read back from the data folder.
 */
#include "client/app/core/PlayerData.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include "client/app/core/CoreLoopData.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/PlayerDataService.h"
#include "core/NumberText.h"
#include "log/Log.h"
#include "log/setup/PersistentDataPath.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/device/DeviceInfo.h"
#include "platform/prefs/Preferences.h"
#include "platform/files/Files.h"

namespace Client::CoreLoop {

namespace {

struct Sources {
  std::mutex Lock;
  PlayerData::ClientInfoSources Value;
};

Sources& TheSources() {
  static Sources sources;
  return sources;
}

constexpr size_t DEVICE_ID_LENGTH = 32;

// Accepts exactly 32 lowercase hex digits, the form NewDeviceId writes. An empty, cut-off or
// uppercase text is refused, and DeviceId then makes a new id.
bool IsDeviceId(const std::string& text) {
  if (text.size() != DEVICE_ID_LENGTH) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string NewDeviceId() {
  std::random_device entropy;
  std::string id;
  static const char* const HEX = "0123456789abcdef";
  while (id.size() < DEVICE_ID_LENGTH) {
    const uint32_t word = entropy();
    // Each 32-bit word gives eight digits, lowest four bits first, so 0x1a2b3c4d becomes d4c3b2a1
    // and four words fill the id.
    for (int shift = 0; shift < 32 && id.size() < DEVICE_ID_LENGTH; shift += 4) id += HEX[(word >> shift) & 15u];
  }
  return id;
}

}  // namespace

LocationInfo::LocationInfo(std::string regionCode, std::string countryCode, std::string countryName, std::string timeZone,
                           int32_t timeZoneOffsetInSeconds, float latitude, float longitude, std::string ip)
    : RegionCode(std::move(regionCode)),
      CountryCode(std::move(countryCode)),
      CountryName(std::move(countryName)),
      TimeZone(std::move(timeZone)),
      TimeZoneOffsetInSeconds(timeZoneOffsetInSeconds),
      Latitude(latitude),
      Longitude(longitude),
      IP(std::move(ip)) {}

// The offset, the coordinates and the IP are not checked; zero is a proper value for an offset or
// a coordinate.
bool LocationInfo::IsValid() const {
  return !RegionCode.empty() && !CountryCode.empty() && !CountryName.empty() && !TimeZone.empty();
}

std::string LocationInfo::ToString() const {
  return "LocationInfo(RegionCode=" + RegionCode + " CountryCode=" + CountryCode + " CountryName=" + CountryName +
         " TimeZone=" + TimeZone + " TimeZoneOffsetInSeconds=" + std::to_string(TimeZoneOffsetInSeconds) +
         ", Latitude=" + Shared::Numeric::ToGeneral(Latitude) +
         ", Longitude=" + Shared::Numeric::ToGeneral(Longitude) + ", IP = " + IP + ")";
}

PlayerData::PlayerData() { reset(); }

void PlayerData::reset() { ChangePlayerInfo(Client::Auth::PlayerInfo::Load()); }

// Every change of identity goes through here, the constructor's first load included, so the
// playerId tag in the log follows the player. The old tag is removed before the new one is added.
void PlayerData::ChangePlayerInfo(Client::Auth::PlayerInfo data) {
  PlayerInfo = std::move(data);
  if (Client::YALGameConfig::Data().writeToLogStash) {
    auto& tags = Shared::Log::Tags();
    tags.Remove("playerId");
    const std::string id = std::to_string(PlayerInfo.PlayerID);
    tags.Add("playerId", std::string_view(id));
  }
}

void PlayerData::Save() const { PlayerInfo.Save(); }

// The reload replaces the identity still held in memory, which deleting the preferences alone
// would leave in place. MetaServerInfo and LocationInfo are not touched here.
void PlayerData::WipeLocalData() {
  Client::YALGameConfig::DeletePlayerPrefs();
  ChangePlayerInfo(Client::Auth::PlayerInfo::Load());
}

void PlayerData::SetDeviceLocation(const std::string& regionCode, const std::string& countryCode,
                                   const std::string& countryName, const std::string& timeZone, float latitude,
                                   float longitude, const std::string& ip) {
  const Platform::Device::DeviceInfo device = Platform::Device::Device::Info();
  ClientInfoSources sources;
  {
    Sources& s = TheSources();
    std::lock_guard<std::mutex> guard(s.Lock);
    // Copied under the lock and called outside it, so a callback may itself use
    // SetClientInfoSources or HasClientInfoSources without deadlock.
    sources = s.Value;
  }
  // The device information service knows the device's country and zone.
  std::string deviceCountry = sources.DeviceCountryCode ? sources.DeviceCountryCode() : device.CountryCode;
  // The device gives minutes and the location keeps seconds: 120 minutes become 7200. A registered
  // callback already answers in seconds.
  const int32_t zoneSeconds =
      sources.DeviceTimeZoneSeconds ? sources.DeviceTimeZoneSeconds() : device.TimeZoneOffsetMinutes * 60;
  LocationInfo = Client::CoreLoop::LocationInfo(regionCode, countryCode.empty() ? deviceCountry : countryCode,
                                                countryName, timeZone.empty() ? std::string("invalid") : timeZone,
                                                zoneSeconds, latitude, longitude, ip);
  // Has to be set before the send, which returns at once while the info is not dirty.
  isPlayerExtraDataDirty = true;
  sendDeviceLocationToMeta();
}

void PlayerData::OnConnect() { sendDeviceLocationToMeta(); }

void PlayerData::SetClientInfoSources(ClientInfoSources sources) {
  Sources& s = TheSources();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Value = std::move(sources);
}

// True only when all four callbacks are set; a partly filled set counts as missing, although the
// senders can work with one.
bool PlayerData::HasClientInfoSources() {
  Sources& s = TheSources();
  std::lock_guard<std::mutex> guard(s.Lock);
  return s.Value.LanguageCode && s.Value.ClientVersion && s.Value.DeviceCountryCode && s.Value.DeviceTimeZoneSeconds;
}

std::string PlayerData::DeviceId() {
  static std::mutex lock;
  static std::string runId;
  // Held for the whole call, so two threads asking for the first time cannot each create and store
  // a different id.
  std::lock_guard<std::mutex> guard(lock);
  const std::optional<std::string> folder = Client::PersistentDataPath::persistentDataPath();
  if (!folder) {
    if (runId.empty()) runId = NewDeviceId();
    return runId;
  }
  const std::filesystem::path path = std::filesystem::path(*folder) / DEVICE_ID_FILE;
  {
    // getline drops the line break written below, so a stored id reads back as 32 characters. The
    // inner block closes the stream before the file is replaced.
    std::ifstream in(path);
    std::string stored;
    if (in && std::getline(in, stored) && IsDeviceId(stored)) return stored;
  }
  const std::string id = NewDeviceId();
  std::string error;
  // Mode 0600 leaves the file readable and writable by its owner only. A failed write is just
  // logged and the caller still gets an id.
  if (!Platform::Files::WriteFileAtomically(path.string(), id + "\n", 0600, error)) {
    Shared::Log::w("PlayerData.DeviceId(): the id cannot be kept in {0}: {1}", path.string(), error);
  }
  return id;
}

void PlayerData::sendDeviceLocationToMeta() {
  // An early return leaves the dirty flag set, so the info is not lost: OnConnect tries again when
  // the connection becomes active.
  if (!isPlayerExtraDataDirty || !Client::Network::MetaProtocol::IsConnected()) return;
  CoreLoopData* data = CoreLoopData::Current();
  if (data == nullptr) return;
  ClientInfoSources sources;
  {
    Sources& s = TheSources();
    std::lock_guard<std::mutex> guard(s.Lock);
    sources = s.Value;
  }
  const Platform::Device::DeviceInfo device = Platform::Device::Device::Info();
  // The names are compared exactly; any other platform is sent as Unknown, while its original text
  // still travels in the request next to the enum.
  const Shared::Meta::PlatformType platform = device.Platform == "Android"  ? Shared::Meta::PlatformType::Android
                                              : device.Platform == "iPhone" ? Shared::Meta::PlatformType::Ios
                                                                            : Shared::Meta::PlatformType::Unknown;
  Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest request(
      device.DeviceModel, platform, device.Platform, DeviceId(), LocationInfo.CountryCode,
      sources.LanguageCode ? sources.LanguageCode() : std::string(),
      sources.ClientVersion ? sources.ClientVersion() : std::string(), device.OperatingSystem);
  data->PlayerDataService().UpdatePlayerClientInfo(request);
}

}  // namespace Client::CoreLoop

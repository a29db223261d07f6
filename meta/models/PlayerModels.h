#pragma once

// The models about the player and the connection rather than items: the
// device the client runs on, renaming, the finished tutorial stage, the
// server time query, the per-connection player data, the maintenance
// notice, the developer's state query and the merge query.

#include <cstdint>
#include <string>
#include <vector>

#include "meta/models/ItemUpdates.h"

namespace Shared::Meta {

enum class PlatformType : uint8_t { Unknown = 0, Android = 1, Ios = 2 };

}  // namespace Shared::Meta

namespace Shared::ArvMeta::PlayerData {

class UpdatePlayerClientInfoRequest final : public Serializer::IDataStruct {
 public:
  UpdatePlayerClientInfoRequest() = default;
  UpdatePlayerClientInfoRequest(std::optional<std::string> deviceName, Shared::Meta::PlatformType platformType,
                                std::optional<std::string> runtimePlatform, std::optional<std::string> deviceId,
                                std::optional<std::string> countryCode, std::optional<std::string> languageCode,
                                std::optional<std::string> clientVersion, std::optional<std::string> osVersion)
      : PlatformType(platformType),
        DeviceName(std::move(deviceName)),
        RuntimePlatform(std::move(runtimePlatform)),
        DeviceId(std::move(deviceId)),
        CountryCode(std::move(countryCode)),
        LanguageCode(std::move(languageCode)),
        ClientVersion(std::move(clientVersion)),
        OsVersion(std::move(osVersion)) {}

  Shared::Meta::PlatformType PlatformType = Shared::Meta::PlatformType::Unknown;
  // Absent texts travel as the null string.
  std::optional<std::string> DeviceName;
  std::optional<std::string> RuntimePlatform;
  std::optional<std::string> DeviceId;
  std::optional<std::string> CountryCode;
  std::optional<std::string> LanguageCode;
  std::optional<std::string> ClientVersion;
  std::optional<std::string> OsVersion;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class PlayerDataClient final : public Serializer::IDataStruct {
 public:
  int32_t TimeOnline = 0;
  int32_t LogicSessionOrderId = 0;
  // The number of this connection: the client's session id.
  int32_t ConnectedOrderId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Never built by the client; complete all the same.
class GetPlayerDataForMergeRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  std::string Key;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class GetPlayerDataForMergeRequest::Response final : public Serializer::IDataStruct {
 public:
  int64_t PlayerId = 0;
  std::vector<Shared::ArvMeta::ItemIdWithCount> Currencies;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::PlayerData

namespace Shared::ArvMeta {

class RenamePlayerRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  RenamePlayerRequest() = default;
  explicit RenamePlayerRequest(std::string newPlayerName) : NewPlayerName(std::move(newPlayerName)) {}
  std::string NewPlayerName;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class RenamePlayerRequest::Response final : public Serializer::IDataStruct {
 public:
  enum class RenameStatus : uint8_t { Incorrect = 0, Busy = 1, Success = 2 };
  RenameStatus Status() const { return mStatus; }
  void SetStatus(RenameStatus v) { mStatus = v; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  RenameStatus mStatus = RenameStatus::Incorrect;
};

// Answered by the protocol's long value, the server's time.
class ServerTimeRequest final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StartMaintenanceRequest final : public Serializer::IDataStruct {
 public:
  int64_t MaintenanceDate = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta

namespace Shared::Meta::Common {

class CompletedTutorialStageRequest final : public Serializer::IDataStruct {
 public:
  CompletedTutorialStageRequest() = default;
  explicit CompletedTutorialStageRequest(int16_t stageId) : StageId(stageId) {}
  int16_t StageId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The server's text dump of the player's state, for the developer menu.
class CheatPlayerState final : public Serializer::IDataStruct {
 public:
  std::string State;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common

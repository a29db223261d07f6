#pragma once

// The battle and the client a record was taken in; reference models behind a
// presence byte inside the records.

#include <cstdint>
#include <string>

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/binary/IDataStruct.h"

namespace Telemetry {

class BattleInfo final : public Serializer::IDataStruct {
 public:
  BattleInfo() = default;
  BattleInfo(uint8_t battleMode, std::string missionID) : BattleMode(battleMode), MissionID(std::move(missionID)) {}

  // MissionID, then BattleMode.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // "BattleInfo(BattleMode:{0}; MissionID:{1})".
  std::string ToString() const;

  uint8_t BattleMode = 0;
  std::string MissionID;
};

class ClientInfo final : public Serializer::IDataStruct {
 public:
  ClientInfo() = default;
  ClientInfo(std::string deviceModel, int32_t targetFPS, std::string serverName)
      : DeviceModel(std::move(deviceModel)), TargetFPS(targetFPS), ServerName(std::move(serverName)) {}

  // DeviceModel, TargetFPS, ServerName.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // "ClientInfo(DeviceModel:{0}; TargetFPS:{1}; ServerName:{2})".
  std::string ToString() const;

  std::string DeviceModel;
  int32_t TargetFPS = 30;
  std::string ServerName;
};

}  // namespace Telemetry

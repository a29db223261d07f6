/*
 * Serializes and prints the battle and client models; the order of the Add calls is the stream
 * layout, shared by reading and writing.
 */
#include "serializer/telemetry/TelemetryInfo.h"

namespace Telemetry {

bool BattleInfo::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MissionID);
  dst.Add(BattleMode);
  return true;
}

std::string BattleInfo::ToString() const {
  // The text names BattleMode first although the stream has MissionID first.
  return "BattleInfo(BattleMode:" + std::to_string(BattleMode) + "; MissionID:" + MissionID + ")";
}

bool ClientInfo::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(DeviceModel);
  dst.Add(TargetFPS);
  dst.Add(ServerName);
  return true;
}

std::string ClientInfo::ToString() const {
  return "ClientInfo(DeviceModel:" + DeviceModel + "; TargetFPS:" + std::to_string(TargetFPS) +
         "; ServerName:" + ServerName + ")";
}

}  // namespace Telemetry

/*
 * Gives the player and connection models their binary layout: a Serialize method hands its fields
 * to the serializer in a fixed sequence, with no names or tags added here. The sequence of Add
 * calls is therefore the format, and moving, adding or dropping one changes it. Results of scalar
 * and text adds are ignored, so only the merge response passes on a failed add.
 */
#include "meta/models/PlayerModels.h"

#include "serializer/extensions/EnumTypesExtensions.h"

namespace Shared::ArvMeta::PlayerData {

bool UpdatePlayerClientInfoRequest::Serialize(Serializer::IBinarySerializer& dst) {
  // The platform goes first, as one byte, although the constructor takes the device name before
  // it.
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, PlatformType);
  dst.Add(DeviceName);
  dst.Add(RuntimePlatform);
  dst.Add(DeviceId);
  dst.Add(CountryCode);
  dst.Add(LanguageCode);
  dst.Add(ClientVersion);
  dst.Add(OsVersion);
  return true;
}

bool PlayerDataClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(TimeOnline);
  dst.Add(LogicSessionOrderId);
  dst.Add(ConnectedOrderId);
  return true;
}

bool GetPlayerDataForMergeRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Key);
  return true;
}

bool GetPlayerDataForMergeRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PlayerId);
  return dst.Add(Currencies);
}

}  // namespace Shared::ArvMeta::PlayerData

namespace Shared::ArvMeta {

bool RenamePlayerRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(NewPlayerName);
  return true;
}

bool RenamePlayerRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, mStatus);
  return true;
}

// There are no fields, so nothing is added.
bool ServerTimeRequest::Serialize(Serializer::IBinarySerializer&) { return true; }

bool StartMaintenanceRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MaintenanceDate);
  return true;
}

}  // namespace Shared::ArvMeta

namespace Shared::Meta::Common {

bool CompletedTutorialStageRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StageId);
  return true;
}

bool CheatPlayerState::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(State);
  return true;
}

}  // namespace Shared::Meta::Common

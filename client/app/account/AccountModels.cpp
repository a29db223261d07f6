#include "client/app/account/AccountModels.h"

#include "platform/json/Json.h"

namespace Client::NetworkModels {

PlayerResponseData PlayerResponseData::FromJson(std::string_view json) {
  namespace Json = Platform::Json;
  const Json::Value root = Json::ParseObject(json);
  PlayerResponseData data;
  Json::Read(root, "playerId", data.playerId);
  Json::Read(root, "accountKey", data.accountKey);
  Json::Read(root, "gcId", data.gcId);
  Json::Read(root, "gpId", data.gpId);
  Json::Read(root, "fbId", data.fbId);
  Json::Read(root, "isNewAccount", data.isNewAccount);
  return data;
}

}  // namespace Client::NetworkModels

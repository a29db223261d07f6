/*
 * Parses the account answer from JSON, through the member table that AccountModelsJson.h
 * specialises for it.
 */
#include "client/app/account/AccountModels.h"

#include "client/app/account/AccountModelsJson.h"

namespace Client::NetworkModels {

PlayerResponseData PlayerResponseData::FromJson(std::string_view json) {
  return Platform::Json::ParseModel<PlayerResponseData>(json);
}

}  // namespace Client::NetworkModels

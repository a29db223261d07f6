#pragma once

// Records of the account REST service that the player identity is built
// from (the service's other models join them with the authorization).

#include <cstdint>
#include <string>
#include <string_view>

namespace Client::NetworkModels {

struct PlayerResponseData {
  int64_t playerId = 0;
  std::string accountKey;
  std::string gcId;
  std::string gpId;
  std::string fbId;
  bool isNewAccount = false;

  // Throws Platform::Json::JsonError for a text that does not map.
  static PlayerResponseData FromJson(std::string_view json);
};

}  // namespace Client::NetworkModels

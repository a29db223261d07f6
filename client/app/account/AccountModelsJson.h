#pragma once

// The JSON member table of the account answer the player identity is built
// from (platform/json/JsonFields.h); the REST models nest it.

#include <tuple>

#include "client/app/account/AccountModels.h"
#include "platform/json/JsonFields.h"

namespace Platform::Json {

template <>
struct JsonFields<Client::NetworkModels::PlayerResponseData> {
  using D = Client::NetworkModels::PlayerResponseData;
  static constexpr auto value =
      std::make_tuple(JsonField("playerId", &D::playerId), JsonField("accountKey", &D::accountKey),
                      JsonField("gcId", &D::gcId), JsonField("gpId", &D::gpId), JsonField("fbId", &D::fbId),
                      JsonField("isNewAccount", &D::isNewAccount));
};

}  // namespace Platform::Json

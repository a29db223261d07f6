/*
 * Turns a cause into JSON text through a temporary JSON object that is given back with Free once
 * serialized.
 */
#include "battle/common/sync/ICause.h"

#include "log/json/JsonObject.h"
#include "log/json/JsonUtils.h"

namespace Shared::Battle::Common {

std::string PrintAsJson(const ICause& cause) {
  JsonFactory::IJsonObject* json = JsonFactory::JsonObject::Construct();
  cause.WriteTo(*json);
  std::string text;
  JsonFactory::JsonUtils::Serialize(*json, text);
  json->Free();
  return text;
}

}  // namespace Shared::Battle::Common

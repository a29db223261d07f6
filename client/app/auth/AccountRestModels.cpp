/*
 * Maps the account server's request and answer models to JSON and back. The JsonFields tables pair
 * names in the text with C++ members, and DumpModel and ParseModel work from them, so the ToJson
 * and FromJson bodies hold no field code of their own. VersionData::Current fills in the versions
 * this client reports. For answers, TryGetData takes the body of an HttpClient response, parses it
 * as the wanted model and turns an empty or unreadable body into nullopt.
 */
#include "client/app/auth/AccountRestModels.h"

#include <exception>

#include "client/app/account/AccountModelsJson.h"
#include "client/app/account/HttpClient.h"
#include "client/app/resources/ResourceSystem.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "platform/json/JsonFields.h"

namespace NM = Client::NetworkModels;

// Each model's members in the order they are written and read.
namespace Platform::Json {

// The quoted names are the ones in the JSON text and the pointers pick the C++ members, so
// renaming a member leaves the text as it was, while changing a quoted name changes what is
// exchanged. A specialisation must also be declared before its first use, so these tables have to
// come before the ToJson and FromJson definitions.
template <>
struct JsonFields<NM::VersionData> {
  static constexpr auto value = std::make_tuple(JsonField("client", &NM::VersionData::client),
                                                JsonField("protocol", &NM::VersionData::protocol),
                                                JsonField("resource", &NM::VersionData::resource));
};
// SecretMask::IsSecretName lists accountKey by this same spelling, as it does key, token,
// signature and salt from the tables below; a name changed here has to be changed there too, or
// masked log texts will show the value.
template <>
struct JsonFields<NM::LoginRequestData> {
  static constexpr auto value = std::make_tuple(JsonField("accountKey", &NM::LoginRequestData::accountKey),
                                                JsonField("version", &NM::LoginRequestData::version),
                                                JsonField("languageCode", &NM::LoginRequestData::languageCode));
};
template <>
struct JsonFields<NM::CreateAccountData> {
  static constexpr auto value = std::make_tuple(JsonField("version", &NM::CreateAccountData::version));
};
template <>
struct JsonFields<NM::LoginResponseData> {
  static constexpr auto value = std::make_tuple(JsonField("address", &NM::LoginResponseData::address),
                                                JsonField("key", &NM::LoginResponseData::key),
                                                JsonField("playerAuth", &NM::LoginResponseData::playerAuth));
};
template <>
struct JsonFields<NM::PlayerInfoData> {
  static constexpr auto value = std::make_tuple(JsonField("playerId", &NM::PlayerInfoData::playerId),
                                                JsonField("playerName", &NM::PlayerInfoData::playerName),
                                                JsonField("level", &NM::PlayerInfoData::level),
                                                JsonField("hardAmount", &NM::PlayerInfoData::hardAmount));
};
template <>
struct JsonFields<NM::BindResponseData> {
  static constexpr auto value =
      std::make_tuple(JsonField("playerAuth", &NM::BindResponseData::playerAuth),
                      JsonField("anotherPlayerFound", &NM::BindResponseData::anotherPlayerFound),
                      JsonField("currentPlayerInfo", &NM::BindResponseData::currentPlayerInfo),
                      JsonField("anotherPlayerInfo", &NM::BindResponseData::anotherPlayerInfo));
};
template <>
struct JsonFields<NM::GameCenterApiData> {
  static constexpr auto value = std::make_tuple(JsonField("publicKeyUrl", &NM::GameCenterApiData::publicKeyUrl),
                                                JsonField("signature", &NM::GameCenterApiData::signature),
                                                JsonField("timestamp", &NM::GameCenterApiData::timestamp),
                                                JsonField("salt", &NM::GameCenterApiData::salt),
                                                JsonField("pid", &NM::GameCenterApiData::pid));
};
template <>
struct JsonFields<NM::GPGSApiData> {
  static constexpr auto value = std::make_tuple(JsonField("token", &NM::GPGSApiData::token));
};
// Has the same single token member as GPGSApiData, so the JSON names do not tell the two networks
// apart; the C++ type does.
template <>
struct JsonFields<NM::FacebookApiData> {
  static constexpr auto value = std::make_tuple(JsonField("token", &NM::FacebookApiData::token));
};
// One table serves every Api: it describes the envelope, while the contents of data follow the
// table of the Api type, which therefore needs its own specialisation.
template <class Api>
struct JsonFields<NM::GetOrCreateRequestData<Api>> {
  using D = NM::GetOrCreateRequestData<Api>;
  static constexpr auto value = std::make_tuple(JsonField("version", &D::version), JsonField("data", &D::data));
};
template <class Api>
struct JsonFields<NM::BindRequestData<Api>> {
  using D = NM::BindRequestData<Api>;
  static constexpr auto value = std::make_tuple(JsonField("accountKey", &D::accountKey),
                                                JsonField("version", &D::version), JsonField("data", &D::data));
};
template <>
struct JsonFields<NM::ErrorResponseData> {
  static constexpr auto value = std::make_tuple(JsonField("errorCode", &NM::ErrorResponseData::errorCode),
                                                JsonField("errorText", &NM::ErrorResponseData::errorText));
};
template <>
struct JsonFields<NM::BanResponseData::AdditionalData> {
  using D = NM::BanResponseData::AdditionalData;
  static constexpr auto value = std::make_tuple(JsonField("permanent", &D::permanent),
                                                JsonField("unbanTime", &D::unbanTime), JsonField("reason", &D::reason));
};
template <>
struct JsonFields<NM::BanResponseData> {
  static constexpr auto value = std::make_tuple(JsonField("errorCode", &NM::BanResponseData::errorCode),
                                                JsonField("errorText", &NM::BanResponseData::errorText),
                                                JsonField("data", &NM::BanResponseData::data));
};
template <>
struct JsonFields<NM::ServerMaintenanceResponseData::MaintenanceData> {
  static constexpr auto value = std::make_tuple(
      JsonField("maintenanceDataUrl", &NM::ServerMaintenanceResponseData::MaintenanceData::maintenanceDataUrl));
};
template <>
struct JsonFields<NM::ServerMaintenanceResponseData> {
  static constexpr auto value =
      std::make_tuple(JsonField("errorCode", &NM::ServerMaintenanceResponseData::errorCode),
                      JsonField("errorText", &NM::ServerMaintenanceResponseData::errorText),
                      JsonField("data", &NM::ServerMaintenanceResponseData::data));
};
// Not the nested type of the same name in ServerMaintenanceResponseData: the table of that one
// holds only the URL, this one title, message, button and tillTime.
template <>
struct JsonFields<NM::MaintenanceData> {
  static constexpr auto value = std::make_tuple(
      JsonField("title", &NM::MaintenanceData::title), JsonField("message", &NM::MaintenanceData::message),
      JsonField("button", &NM::MaintenanceData::button), JsonField("tillTime", &NM::MaintenanceData::tillTime));
};

}  // namespace Platform::Json

namespace Client::NetworkModels {

VersionData VersionData::Current() {
  VersionData v;
  v.client = Client::YALGameConfig::Data().buildVersion;
  v.protocol = Network::Core::MetaYalProtocolVersion::PROTOCOL_HASH;
  // Without a resource system, or while it has no important hash, v.resource keeps the value it
  // was constructed with; client and protocol are filled in either way.
  if (auto* resources = Client::Resources::ResourceSystem::Instance()) {
    if (const auto& hash = resources->ImportantResourceHash()) v.resource = *hash;
  }
  return v;
}

// Defines both conversions for one plain model. A new model needs its JsonFields table above, the
// two declarations in its struct and one line below. The request templates cannot go through it
// because their definitions need a template header.
#define ACCOUNT_REST_MODEL_JSON(Model)                                                      \
  std::string Model::ToJson() const { return Platform::Json::DumpModel(*this); }            \
  Model Model::FromJson(std::string_view json) { return Platform::Json::ParseModel<Model>(json); }

ACCOUNT_REST_MODEL_JSON(VersionData)
ACCOUNT_REST_MODEL_JSON(LoginRequestData)
ACCOUNT_REST_MODEL_JSON(CreateAccountData)
ACCOUNT_REST_MODEL_JSON(LoginResponseData)
ACCOUNT_REST_MODEL_JSON(BindResponseData)
ACCOUNT_REST_MODEL_JSON(ErrorResponseData)
ACCOUNT_REST_MODEL_JSON(BanResponseData)
ACCOUNT_REST_MODEL_JSON(ServerMaintenanceResponseData)
ACCOUNT_REST_MODEL_JSON(MaintenanceData)

#undef ACCOUNT_REST_MODEL_JSON

template <class Api>
std::string GetOrCreateRequestData<Api>::ToJson() const {
  return Platform::Json::DumpModel(*this);
}
template <class Api>
GetOrCreateRequestData<Api> GetOrCreateRequestData<Api>::FromJson(std::string_view json) {
  return Platform::Json::ParseModel<GetOrCreateRequestData>(json);
}
template <class Api>
std::string BindRequestData<Api>::ToJson() const {
  return Platform::Json::DumpModel(*this);
}
template <class Api>
BindRequestData<Api> BindRequestData<Api>::FromJson(std::string_view json) {
  return Platform::Json::ParseModel<BindRequestData>(json);
}

// The bodies of these templates stand in this .cpp, so other sources can link only against the
// instances named here. Facebook is listed for binding alone: calling ToJson on a
// GetOrCreateRequestData<FacebookApiData> from another source would need a further line.
template struct GetOrCreateRequestData<GameCenterApiData>;
template struct GetOrCreateRequestData<GPGSApiData>;
template struct BindRequestData<GameCenterApiData>;
template struct BindRequestData<GPGSApiData>;
template struct BindRequestData<FacebookApiData>;

// The status code and error text are not examined, so a caller has to judge them itself; a result
// only means that the body parsed as T. T needs a static FromJson. Setting silent drops the log
// lines and changes nothing else.
template <class T>
std::optional<T> TryGetData(const HttpClient::IResponse& response, bool silent) {
  const std::string content = response.getContent();
  if (content.empty()) {
    if (!silent) Shared::Log::e("ResponseNetworkModelsExtensions.TryGetData() Content is null or empty!");
    return std::nullopt;
  }
  try {
    return T::FromJson(content);
  } catch (const std::exception& e) {
    // The message goes in as an argument and not as the format, so braces inside it are not in the
    // format text.
    if (!silent) Shared::Log::e("{0}", e.what());
    return std::nullopt;
  }
}

// A further model used with TryGetData from another source needs its own line here, for the same
// linking reason as the request templates.
template std::optional<PlayerResponseData> TryGetData<PlayerResponseData>(const HttpClient::IResponse&, bool);
template std::optional<LoginResponseData> TryGetData<LoginResponseData>(const HttpClient::IResponse&, bool);
template std::optional<BindResponseData> TryGetData<BindResponseData>(const HttpClient::IResponse&, bool);
template std::optional<ErrorResponseData> TryGetData<ErrorResponseData>(const HttpClient::IResponse&, bool);
template std::optional<BanResponseData> TryGetData<BanResponseData>(const HttpClient::IResponse&, bool);
template std::optional<ServerMaintenanceResponseData> TryGetData<ServerMaintenanceResponseData>(
    const HttpClient::IResponse&, bool);
template std::optional<MaintenanceData> TryGetData<MaintenanceData>(const HttpClient::IResponse&, bool);

}  // namespace Client::NetworkModels

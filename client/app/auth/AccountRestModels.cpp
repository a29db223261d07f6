#include "client/app/auth/AccountRestModels.h"

#include <exception>

#include "client/app/account/HttpClient.h"
#include "client/app/resources/ResourceSystem.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "platform/json/Json.h"

namespace Client::NetworkModels {

namespace {

namespace Json = Platform::Json;
using Out = Json::OrderedValue;

Out VersionOut(const VersionData& v) {
  Out o = Out::object();
  o["client"] = v.client;
  o["protocol"] = v.protocol;
  o["resource"] = v.resource;
  return o;
}

void VersionIn(const Json::Value& root, VersionData& v) {
  if (const Json::Value* o = Json::ReadObject(root, "version")) {
    Json::Read(*o, "client", v.client);
    Json::Read(*o, "protocol", v.protocol);
    Json::Read(*o, "resource", v.resource);
  }
}

Out PlayerOut(const PlayerResponseData& p) {
  Out o = Out::object();
  o["playerId"] = p.playerId;
  o["accountKey"] = p.accountKey;
  o["gcId"] = p.gcId;
  o["gpId"] = p.gpId;
  o["fbId"] = p.fbId;
  o["isNewAccount"] = p.isNewAccount;
  return o;
}

void PlayerIn(const Json::Value& o, PlayerResponseData& p) {
  Json::Read(o, "playerId", p.playerId);
  Json::Read(o, "accountKey", p.accountKey);
  Json::Read(o, "gcId", p.gcId);
  Json::Read(o, "gpId", p.gpId);
  Json::Read(o, "fbId", p.fbId);
  Json::Read(o, "isNewAccount", p.isNewAccount);
}

Out InfoOut(const PlayerInfoData& p) {
  Out o = Out::object();
  o["playerId"] = p.playerId;
  o["playerName"] = p.playerName;
  o["level"] = p.level;
  o["hardAmount"] = p.hardAmount;
  return o;
}

void InfoIn(const Json::Value& root, std::string_view key, PlayerInfoData& p) {
  if (const Json::Value* o = Json::ReadObject(root, key)) {
    Json::Read(*o, "playerId", p.playerId);
    Json::Read(*o, "playerName", p.playerName);
    Json::Read(*o, "level", p.level);
    Json::Read(*o, "hardAmount", p.hardAmount);
  }
}

Out GameCenterOut(const GameCenterApiData& d) {
  Out o = Out::object();
  o["publicKeyUrl"] = d.publicKeyUrl;
  o["signature"] = d.signature;
  o["timestamp"] = d.timestamp;
  o["salt"] = d.salt;
  o["pid"] = d.pid;
  return o;
}

void GameCenterIn(const Json::Value& root, GameCenterApiData& d) {
  if (const Json::Value* o = Json::ReadObject(root, "data")) {
    Json::Read(*o, "publicKeyUrl", d.publicKeyUrl);
    Json::Read(*o, "signature", d.signature);
    Json::Read(*o, "timestamp", d.timestamp);
    Json::Read(*o, "salt", d.salt);
    Json::Read(*o, "pid", d.pid);
  }
}

Out TokenOut(const std::string& token) {
  Out o = Out::object();
  o["token"] = token;
  return o;
}

void TokenIn(const Json::Value& root, std::string& token) {
  if (const Json::Value* o = Json::ReadObject(root, "data")) Json::Read(*o, "token", token);
}

void ErrorIn(const Json::Value& root, ErrorResponseData& e) {
  Json::Read(root, "errorCode", e.errorCode);
  Json::Read(root, "errorText", e.errorText);
}

Out ErrorOut(const ErrorResponseData& e) {
  Out o = Out::object();
  o["errorCode"] = e.errorCode;
  o["errorText"] = e.errorText;
  return o;
}

}  // namespace

VersionData VersionData::Current() {
  VersionData v;
  v.client = Client::YALGameConfig::Data().buildVersion;
  v.protocol = Network::Core::MetaYalProtocolVersion::PROTOCOL_HASH;
  if (auto* resources = Client::Resources::ResourceSystem::Instance()) {
    if (const auto& hash = resources->ImportantResourceHash()) v.resource = *hash;
  }
  return v;
}

std::string VersionData::ToJson() const { return Json::Dump(VersionOut(*this)); }
VersionData VersionData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  VersionData v;
  Json::Read(root, "client", v.client);
  Json::Read(root, "protocol", v.protocol);
  Json::Read(root, "resource", v.resource);
  return v;
}

std::string LoginRequestData::ToJson() const {
  Out o = Out::object();
  o["accountKey"] = accountKey;
  o["version"] = VersionOut(version);
  o["languageCode"] = languageCode;
  return Json::Dump(o);
}
LoginRequestData LoginRequestData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  LoginRequestData d;
  Json::Read(root, "accountKey", d.accountKey);
  VersionIn(root, d.version);
  Json::Read(root, "languageCode", d.languageCode);
  return d;
}

std::string CreateAccountData::ToJson() const {
  Out o = Out::object();
  o["version"] = VersionOut(version);
  return Json::Dump(o);
}
CreateAccountData CreateAccountData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  CreateAccountData d;
  VersionIn(root, d.version);
  return d;
}

std::string LoginResponseData::ToJson() const {
  Out o = Out::object();
  o["address"] = address;
  o["key"] = key;
  o["playerAuth"] = PlayerOut(playerAuth);
  return Json::Dump(o);
}
LoginResponseData LoginResponseData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  LoginResponseData d;
  Json::Read(root, "address", d.address);
  Json::Read(root, "key", d.key);
  if (const Json::Value* p = Json::ReadObject(root, "playerAuth")) PlayerIn(*p, d.playerAuth);
  return d;
}

std::string BindResponseData::ToJson() const {
  Out o = Out::object();
  o["playerAuth"] = PlayerOut(playerAuth);
  o["anotherPlayerFound"] = anotherPlayerFound;
  o["currentPlayerInfo"] = InfoOut(currentPlayerInfo);
  o["anotherPlayerInfo"] = InfoOut(anotherPlayerInfo);
  return Json::Dump(o);
}
BindResponseData BindResponseData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  BindResponseData d;
  if (const Json::Value* p = Json::ReadObject(root, "playerAuth")) PlayerIn(*p, d.playerAuth);
  Json::Read(root, "anotherPlayerFound", d.anotherPlayerFound);
  InfoIn(root, "currentPlayerInfo", d.currentPlayerInfo);
  InfoIn(root, "anotherPlayerInfo", d.anotherPlayerInfo);
  return d;
}

std::string GetOrCreateGameCenterRequestData::ToJson() const {
  Out o = Out::object();
  o["version"] = VersionOut(version);
  o["data"] = GameCenterOut(data);
  return Json::Dump(o);
}
GetOrCreateGameCenterRequestData GetOrCreateGameCenterRequestData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  GetOrCreateGameCenterRequestData d;
  VersionIn(root, d.version);
  GameCenterIn(root, d.data);
  return d;
}

std::string GetOrCreateGPGSRequestData::ToJson() const {
  Out o = Out::object();
  o["version"] = VersionOut(version);
  o["data"] = TokenOut(data.token);
  return Json::Dump(o);
}
GetOrCreateGPGSRequestData GetOrCreateGPGSRequestData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  GetOrCreateGPGSRequestData d;
  VersionIn(root, d.version);
  TokenIn(root, d.data.token);
  return d;
}

std::string BindGameCenterRequestData::ToJson() const {
  Out o = Out::object();
  o["accountKey"] = accountKey;
  o["version"] = VersionOut(version);
  o["data"] = GameCenterOut(data);
  return Json::Dump(o);
}
BindGameCenterRequestData BindGameCenterRequestData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  BindGameCenterRequestData d;
  Json::Read(root, "accountKey", d.accountKey);
  VersionIn(root, d.version);
  GameCenterIn(root, d.data);
  return d;
}

std::string BindGPGSRequestData::ToJson() const {
  Out o = Out::object();
  o["accountKey"] = accountKey;
  o["version"] = VersionOut(version);
  o["data"] = TokenOut(data.token);
  return Json::Dump(o);
}
BindGPGSRequestData BindGPGSRequestData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  BindGPGSRequestData d;
  Json::Read(root, "accountKey", d.accountKey);
  VersionIn(root, d.version);
  TokenIn(root, d.data.token);
  return d;
}

std::string BindFacebookRequestData::ToJson() const {
  Out o = Out::object();
  o["accountKey"] = accountKey;
  o["version"] = VersionOut(version);
  o["data"] = TokenOut(data.token);
  return Json::Dump(o);
}
BindFacebookRequestData BindFacebookRequestData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  BindFacebookRequestData d;
  Json::Read(root, "accountKey", d.accountKey);
  VersionIn(root, d.version);
  TokenIn(root, d.data.token);
  return d;
}

std::string ErrorResponseData::ToJson() const { return Json::Dump(ErrorOut(*this)); }
ErrorResponseData ErrorResponseData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  ErrorResponseData d;
  ErrorIn(root, d);
  return d;
}

std::string BanResponseData::ToJson() const {
  Out o = ErrorOut(*this);
  if (data) {
    Out a = Out::object();
    a["permanent"] = data->permanent;
    a["unbanTime"] = data->unbanTime;
    a["reason"] = data->reason;
    o["data"] = a;
  }
  return Json::Dump(o);
}
BanResponseData BanResponseData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  BanResponseData d;
  ErrorIn(root, d);
  if (const Json::Value* a = Json::ReadObject(root, "data")) {
    AdditionalData extra;
    Json::Read(*a, "permanent", extra.permanent);
    Json::Read(*a, "unbanTime", extra.unbanTime);
    Json::Read(*a, "reason", extra.reason);
    d.data = extra;
  }
  return d;
}

std::string ServerMaintenanceResponseData::ToJson() const {
  Out o = ErrorOut(*this);
  if (data) {
    Out a = Out::object();
    a["maintenanceDataUrl"] = data->maintenanceDataUrl;
    o["data"] = a;
  }
  return Json::Dump(o);
}
ServerMaintenanceResponseData ServerMaintenanceResponseData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  ServerMaintenanceResponseData d;
  ErrorIn(root, d);
  if (const Json::Value* a = Json::ReadObject(root, "data")) {
    MaintenanceData extra;
    Json::Read(*a, "maintenanceDataUrl", extra.maintenanceDataUrl);
    d.data = extra;
  }
  return d;
}

std::string MaintenanceData::ToJson() const {
  Out o = Out::object();
  o["title"] = title;
  o["message"] = message;
  o["button"] = button;
  o["tillTime"] = tillTime;
  return Json::Dump(o);
}
MaintenanceData MaintenanceData::FromJson(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  MaintenanceData d;
  Json::Read(root, "title", d.title);
  Json::Read(root, "message", d.message);
  Json::Read(root, "button", d.button);
  Json::Read(root, "tillTime", d.tillTime);
  return d;
}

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
    if (!silent) Shared::Log::e("{0}", e.what());
    return std::nullopt;
  }
}

template std::optional<PlayerResponseData> TryGetData<PlayerResponseData>(const HttpClient::IResponse&, bool);
template std::optional<LoginResponseData> TryGetData<LoginResponseData>(const HttpClient::IResponse&, bool);
template std::optional<BindResponseData> TryGetData<BindResponseData>(const HttpClient::IResponse&, bool);
template std::optional<ErrorResponseData> TryGetData<ErrorResponseData>(const HttpClient::IResponse&, bool);
template std::optional<BanResponseData> TryGetData<BanResponseData>(const HttpClient::IResponse&, bool);
template std::optional<ServerMaintenanceResponseData> TryGetData<ServerMaintenanceResponseData>(
    const HttpClient::IResponse&, bool);
template std::optional<MaintenanceData> TryGetData<MaintenanceData>(const HttpClient::IResponse&, bool);

}  // namespace Client::NetworkModels

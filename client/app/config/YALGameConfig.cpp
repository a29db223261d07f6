/*
 * Turns the configuration texts into the one current record and writes that record back as text. A
 * load fills a working copy through Apply, opens a remote answer with the key that copy holds, and
 * only then assigns the copy over Data(), so a half-read text never shows there. The header's two
 * member lists drive reading and writing through macros, so a member added to them takes part in
 * both. The built-in text is cached behind a lock; the record itself has none.
 */
#include "client/app/config/YALGameConfig.h"

#include <exception>
#include <mutex>
#include <optional>

#include "client/battle/world/HumanInput.h"
#include "core/crypto/Signatures.h"
#include "log/Log.h"
#include "platform/json/Json.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/BuiltInResources.h"

namespace Client {

namespace Json = Platform::Json;

namespace {

// Loaded is kept apart from Text so that a missing resource is remembered as well and not looked
// up on each call.
struct BuiltInText {
  std::mutex Lock;
  bool Loaded = false;
  std::optional<std::string> Text;
};

// Never freed, so the lock and the text stay usable for code that runs during static destruction.
BuiltInText& BuiltIn() {
  static BuiltInText* text = new BuiltInText();
  return *text;
}

std::optional<std::string> BuiltInConfigText() {
  BuiltInText& b = BuiltIn();
  std::lock_guard<std::mutex> lock(b.Lock);
  if (!b.Loaded) {
    b.Text = Platform::Resources::BuiltInResources::LoadText(YALGameConfig::RESOURCE_CONFIG);
    b.Loaded = true;
  }
  return b.Text;
}

// Sets only the default, from a member shaped like "fps60": {"defaultValue": true}. Without such
// an object the earlier default stays.
void ReadPref(const Json::Value& root, std::string_view key, PrefsValueBool& v) {
  if (const Json::Value* o = Json::ReadObject(root, key)) Json::Read(*o, "defaultValue", v.defaultValue);
}
[[maybe_unused]] void ReadPref(const Json::Value& root, std::string_view key, PrefsValueInt& v) {
  if (const Json::Value* o = Json::ReadObject(root, key)) Json::Read(*o, "defaultValue", v.defaultValue);
}
void ReadPref(const Json::Value& root, std::string_view key, PrefsValueFloat& v) {
  if (const Json::Value* o = Json::ReadObject(root, key)) Json::Read(*o, "defaultValue", v.defaultValue);
}
void ReadPref(const Json::Value& root, std::string_view key, PrefsValueString& v) {
  if (const Json::Value* o = Json::ReadObject(root, key)) Json::Read(*o, "defaultValue", v.defaultValue);
}

template <class T>
Json::OrderedValue FieldValue(const T& v) {
  if constexpr (std::is_enum_v<T>) {
    return Json::OrderedValue(static_cast<int32_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return Json::OrderedValue(static_cast<double>(v));
  } else {
    return Json::OrderedValue(v);
  }
}

// A secret's text form: "***" for a value, "" for none.
template <class T>
Json::OrderedValue Masked(const T& v) {
  // ToJson's conditional compiles this for every field type, numbers and bools included, so the
  // call to empty() must sit behind a compile-time branch.
  if constexpr (std::is_same_v<T, std::string>) {
    return Json::OrderedValue(v.empty() ? "" : "***");
  } else {
    return FieldValue(v);
  }
}

}  // namespace

YALGameConfig::YALGameConfig() {
  consoleLogSeverity = Shared::LogSeverity::ERROR;
  logStackSeverity = Shared::LogSeverity::ERROR;
  // A player who never chose hears everything at full volume and sees the
  // highest quality (a configuration may set other defaults).
  audioEnabled.defaultValue = true;
  musicValue.defaultValue = 1.0f;
  inGameSoundValue.defaultValue = 1.0f;
  voiceValue.defaultValue = 1.0f;
  interfaceSoundValue.defaultValue = 1.0f;
  graphicsQuality.defaultValue = 2;
}

YALGameConfig& YALGameConfig::Data() {
  // The hook calls Data() itself, so it may run only after this initializer has returned; entering
  // it again during initialization is undefined. The object's address never changes: LoadConfig
  // assigns over it, and held references see the new values.
  static YALGameConfig* data = [] {
    // The battle below reads the player's jump setting through its hook.
    Battle::Untrusted::HumanInput::SetJumpByJoystickSetting([] { return Data().jumpByJoystick.Value(); });
    return new YALGameConfig();
  }();
  return *data;
}

Battle::LogSettings YALGameConfig::ToLogSettings() const {
  Battle::LogSettings settings;
  settings.logToConsole = logToConsole;
  settings.consoleLogSeverity = consoleLogSeverity;
  settings.logStackSeverity = logStackSeverity;
  settings.logToFile = logToFile;
  settings.logToFileBackupCount = logToFileBackupCount;
  settings.writeToLogStash = writeToLogStash;
  settings.logStashHost = logStashHost;
  settings.logStashPort = logStashPort;
  settings.buildVersion = buildVersion;
  return settings;
}

// Apply compares these with the member names as spelled in the field list. Renaming a member there
// but not here would let a remote text set it.
bool YALGameConfig::IsBuiltInOnlyKey(std::string_view key) {
  return key == "developersBuild" || key == "configPublicKey" || key == "tlsPinnedKeys" ||
         key == "useSystemCertificates" || key == "allowPlainMetaConnection";
}

bool YALGameConfig::Apply(YALGameConfig& record, std::string_view json, std::string& error, Source source) {
  std::string ignored;
  return Apply(record, json, error, source, ignored);
}

bool YALGameConfig::Apply(YALGameConfig& record, std::string_view json, std::string& error, Source source,
                          std::string& ignored) {
  ignored.clear();
  try {
    const Json::Value root = Json::ParseObject(json);
    // Members are read one after another and a later one may throw, so they go into a copy and the
    // caller's record never ends up half updated.
    YALGameConfig next = record;
// A remote text holding developersBuild and tlsPinnedKeys changes neither and leaves
// "developersBuild, tlsPinnedKeys" in `ignored`, in field list order.
#define YAL_READ_FIELD(type, name, secret)                                      \
  if (source == Source::BuiltIn || !IsBuiltInOnlyKey(#name)) {                  \
    Json::Read(root, #name, next.name);                                         \
  } else if (root.contains(#name)) {                                            \
    ignored += (ignored.empty() ? "" : ", ") + std::string(#name);              \
  }
    YAL_GAME_CONFIG_FIELDS(YAL_READ_FIELD)
#undef YAL_READ_FIELD
#define YAL_READ_PREF(type, name, key) ReadPref(root, #name, next.name);
    YAL_GAME_CONFIG_PREFS(YAL_READ_PREF)
#undef YAL_READ_PREF
    if (static_cast<uint8_t>(next.consoleLogSeverity) > static_cast<uint8_t>(Shared::LogSeverity::DEBUG) ||
        static_cast<uint8_t>(next.logStackSeverity) > static_cast<uint8_t>(Shared::LogSeverity::DEBUG)) {
      // Thrown inside the try, so a severity of 4 ends like a parse error: the reason in `error`,
      // the record untouched.
      throw Json::JsonError("a log severity is not one of 0 (ERROR) to 3 (DEBUG)");
    }
    record = std::move(next);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

bool YALGameConfig::LoadConfig(std::string_view remoteAnswer, bool additive) {
  YALGameConfig next = additive ? Data() : YALGameConfig();
  std::string error;
  if (!additive) {
    const std::optional<std::string> builtIn = BuiltInConfigText();
    // A missing or empty built-in text is no failure; the constructor's values then stand.
    if (builtIn && !builtIn->empty() && !Apply(next, *builtIn, error)) {
      Shared::Log::e("YALGameConfig.LoadConfig: the built-in configuration does not read, configuration unchanged: {0}",
                     error);
      return false;
    }
  }
  if (remoteAnswer.empty()) {
    Data() = std::move(next);
    return true;
  }
  // The key comes from `next`, not Data(), so on a fresh load the built-in text must already be
  // applied here.
  const std::optional<std::string> payload =
      Shared::Crypto::SignedDocument::Open(remoteAnswer, next.configPublicKey, error);
  if (!payload) {
    // What was trusted before stays: the built-in text, or the record.
    Shared::Log::e("YALGameConfig.LoadConfig: the remote configuration is refused, {0}: {1}",
                   additive ? "configuration unchanged" : "the built-in values stay", error);
    // Unlike the other failures this one still commits: a fresh load drops remote values applied
    // earlier, although the answer is false.
    Data() = std::move(next);
    return false;
  }
  std::string ignored;
  if (!Apply(next, *payload, error, Source::Remote, ignored)) {
    Shared::Log::e("YALGameConfig.LoadConfig: the configuration text does not read, configuration unchanged: {0}",
                   error);
    return false;
  }
  if (!ignored.empty()) {
    Shared::Log::w("YALGameConfig.LoadConfig: only the built-in configuration sets {0}; the remote values are ignored",
                   ignored);
  }
  Data() = std::move(next);
  return true;
}

void YALGameConfig::DeletePlayerPrefs() {
  Platform::Prefs::Preferences().DeleteAll();
  // Credentials are deleted key by key, so a new one must be listed in CREDENTIAL_KEYS to go too.
  for (const char* key : PlayerPrefsKeys::CREDENTIAL_KEYS) Platform::Prefs::CredentialStore().Delete(key);
}

bool YALGameConfig::IsSecretKey(std::string_view key) {
#define YAL_SECRET_KEY(type, name, secret) \
  if (secret && key == #name) return true;
  YAL_GAME_CONFIG_FIELDS(YAL_SECRET_KEY)
#undef YAL_SECRET_KEY
  return false;
}

// Preferences are written with their defaults, not the player's choices. The text is for reading
// only: applied again, it would set each non-empty secret to "***".
std::string YALGameConfig::ToJson() const {
  Json::OrderedValue root = Json::OrderedValue::object();
#define YAL_WRITE_FIELD(type, name, secret) root[#name] = (secret) ? Masked(name) : FieldValue(name);
  YAL_GAME_CONFIG_FIELDS(YAL_WRITE_FIELD)
#undef YAL_WRITE_FIELD
#define YAL_WRITE_PREF(type, name, key) root[#name] = Json::OrderedValue{{"defaultValue", FieldValue(name.defaultValue)}};
  YAL_GAME_CONFIG_PREFS(YAL_WRITE_PREF)
#undef YAL_WRITE_PREF
  return Json::Dump(root);
}

std::optional<std::string> YALGameConfig::jsonAsset() { return BuiltInConfigText(); }

// Data() keeps its values; only the next need of the text reads the resource again.
void YALGameConfig::ForgetBuiltInText() {
  BuiltInText& b = BuiltIn();
  std::lock_guard<std::mutex> lock(b.Lock);
  b.Loaded = false;
  b.Text.reset();
}

}  // namespace Client

#pragma once

// The client's configuration: one record of named values (server
// addresses, publisher SDK identities, logging, developer, battle and
// telemetry switches, the build version) and the per-device settings the
// player changes, each a preference with a fixed key whose default the
// configuration texts may set. The current record is YALGameConfig::Data();
// every part of the client reads it there.
//
// Three JSON texts fill it, later winning: the built-in configuration (the
// built-in resource RESOURCE_CONFIG), the external configuration, and the
// account server's client configuration added on top. A member that a text
// does not hold keeps its value; unknown members are ignored. A text that
// does not parse, or holds a member of the wrong kind, changes nothing.
//
// Whom the client trusts comes from the built-in text alone: the Ed25519
// key that remote answers must be signed with (configPublicKey, Base64),
// the meta connection's TLS anchors (tlsPinnedKeys, "sha256/<Base64>" pins;
// useSystemCertificates), whether a plain meta or relay connection may be made
// (allowPlainMetaConnection) and developersBuild. The two remote texts come
// as signed documents (core/crypto/Signatures.h); one that is not signed by
// that key is refused with one ERROR line and the values before it stay, and
// the built-in-only members a signed text holds are ignored.
//
// Secrets (the publisher SDK secrets, the ad mediation service's
// application key, the statistics gate key, the chat token) come only from
// the configuration texts and never reach a log line or a text form:
// ToString and ToJson write them as "***".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/diag/LogFront.h"
#include "log/setup/PrefsValue.h"
#include "log/setup/RegisterLogger.h"

namespace Client {

// type, member name (also the JSON key), whether the value is a secret.
#define YAL_GAME_CONFIG_FIELDS(X)                          \
  X(std::string, authServerAddress, false)                 \
  X(std::string, bundlesURL, false)                        \
  X(std::string, externalConfigURL, false)                 \
  X(std::string, externalConfigAlternativeURL, false)      \
  X(std::string, maintenanceJsonURL, false)                \
  X(std::string, statisticsGateURL, false)                 \
  X(std::string, statisticsGateAPIKey, true)               \
  X(std::string, serverName, false)                        \
  X(int32_t, halvoAppIDiOS, false)                         \
  X(std::string, halvoSecretKeyiOS, true)                  \
  X(int32_t, halvoAppIDAndroid, false)                     \
  X(std::string, halvoSecretKeyAndroid, true)              \
  X(std::string, adMediationAppKey, true)                  \
  X(std::string, analyticsTokenDebug, true)                \
  X(std::string, analyticsTokenRelease, true)              \
  X(std::string, appstoreAppID, false)                     \
  X(std::string, googleStoreAppID, false)                  \
  X(bool, sendFacebookEvents, false)                       \
  X(bool, logToConsole, false)                             \
  X(Shared::LogSeverity, consoleLogSeverity, false)        \
  X(Shared::LogSeverity, logStackSeverity, false)          \
  X(bool, logToFile, false)                                \
  X(int32_t, logToFileBackupCount, false)                  \
  X(bool, writeToLogStash, false)                          \
  X(std::string, logStashHost, false)                      \
  X(int32_t, logStashPort, false)                          \
  X(bool, developersBuild, false)                          \
  X(bool, offlineMode, false)                              \
  X(bool, showDebugInterface, false)                       \
  X(bool, showPlayerDebugInfo, false)                      \
  X(bool, visualizeDebugLogic, false)                      \
  X(bool, writeReplays, false)                             \
  X(bool, writeReplaysFull, false)                         \
  X(bool, logStatistics, false)                            \
  X(bool, predictionVisualize, false)                      \
  X(bool, dispatchesVisualize, false)                      \
  X(bool, multiThreadAsync, false)                         \
  X(std::string, chatToken, true)                          \
  X(bool, isAndroidWebViewDebugEnabled, false)             \
  X(bool, telemetryBattleEnabled, false)                   \
  X(bool, telemetryBattleCollectNetworkInfo, false)        \
  X(bool, telemetryBattleCollectVisualTickInfo, false)     \
  X(bool, telemetryBattleCollectInterpolatorState, false)  \
  X(bool, telemetryBattleCollectMemoryStats, false)        \
  X(std::string, telemetryPrefix, false)                   \
  X(int32_t, inactiveDelaySeconds, false)                  \
  X(int32_t, inactiveToAfkDelaySeconds, false)             \
  X(int32_t, battleDisconnectTimeout, false)               \
  X(int32_t, socketConnectTimeout, false)                  \
  X(int32_t, predictionLimit, false)                       \
  X(float, predictionErrorLimit, false)                    \
  X(bool, useBattleJoystick, false)                        \
  X(bool, collectPoosUsageStatistics, false)               \
  X(std::string, buildVersion, false)                      \
  X(std::string, gitCommit, false)                         \
  X(bool, enableAltOfferWallIcon, false)                   \
  X(std::string, configPublicKey, false)                   \
  X(std::string, tlsPinnedKeys, false)                     \
  X(bool, useSystemCertificates, false)                    \
  X(bool, allowPlainMetaConnection, false)                 \
  X(int32_t, archivesCacheMaxMiB, false)

// type, member name (the JSON key), preference key.
#define YAL_GAME_CONFIG_PREFS(X)                                         \
  X(PrefsValueBool, skipTutorial, "skipTutorial")                        \
  X(PrefsValueBool, fps60, "fps60")                                      \
  X(PrefsValueString, currentLanguage, "currentLanguage")                \
  X(PrefsValueBool, audioEnabled, "SOUND_ENABLED")                       \
  X(PrefsValueFloat, musicValue, "MUSIC_VALUE")                          \
  X(PrefsValueFloat, inGameSoundValue, "IN_GAME_SOUND_VALUE")            \
  X(PrefsValueFloat, voiceValue, "VOICE_VALUE")                          \
  X(PrefsValueFloat, interfaceSoundValue, "INTERFACE_SOUND_VALUE")       \
  X(PrefsValueBool, jumpByJoystick, "jumpByJoystick")                    \
  X(PrefsValueBool, dynamicJoystick, "dynamicJoystick")                  \
  X(PrefsValueBool, alwaysAskAboutHardCurrency, "alwaysAskAboutHardCurrency") \
  X(PrefsValueBool, useJoystickInput, "useJoystickInput")                \
  X(PrefsValueInt, graphicsQuality, "graphicsQuality")

struct YALGameConfig {
  // Resource path (without extension) of the built-in configuration.
  static constexpr const char* RESOURCE_CONFIG = "YALConfig/config";
  static constexpr const char* CONFIG_PATH = "Assets/Resources/YALConfig/config.json";

  // Keys of the log set-up's fields in the configuration JSON.
  static constexpr std::string_view LogToConsoleKey = "logToConsole";
  // A severity as its number: ERROR 0, WARN 1, INFO 2, DEBUG 3.
  static constexpr std::string_view ConsoleLogSeverityKey = "consoleLogSeverity";
  // Messages of a severity numerically below it carry a stack; the default
  // (ERROR) gives none.
  static constexpr std::string_view LogStackSeverityKey = "logStackSeverity";
  static constexpr std::string_view LogToFileKey = "logToFile";
  static constexpr std::string_view LogToFileBackupCountKey = "logToFileBackupCount";
  static constexpr std::string_view WriteToLogStashKey = "writeToLogStash";
  static constexpr std::string_view LogStashHostKey = "logStashHost";
  static constexpr std::string_view LogStashPortKey = "logStashPort";
  static constexpr std::string_view BuildVersionKey = "buildVersion";
  static constexpr std::string_view DevelopersBuildKey = "developersBuild";
  // The chat token of the developer report uploader.
  static constexpr std::string_view ChatTokenKey = "chatToken";

  YALGameConfig();

#define YAL_DECLARE_FIELD(type, name, secret) type name{};
  YAL_GAME_CONFIG_FIELDS(YAL_DECLARE_FIELD)
#undef YAL_DECLARE_FIELD
#define YAL_DECLARE_PREF(type, name, key) type name{key};
  YAL_GAME_CONFIG_PREFS(YAL_DECLARE_PREF)
#undef YAL_DECLARE_PREF

  // The current configuration (main thread).
  static YALGameConfig& Data();

  // The members the logging set-up reads.
  Battle::LogSettings ToLogSettings() const;

  // Loads the configuration: unless `additive`, a fresh record with the
  // built-in text over it (the built-in text is read once per run); then
  // `externalConfig` over that, when not empty. A text that does not parse
  // leaves Data() as it was, logs one ERROR line and answers false.
  // `remoteAnswer` is a signed document, checked with the record's own
  // configPublicKey; an unsigned or badly signed one leaves Data() as the
  // built-in text alone (or, when additive, as it was) and answers false.
  static bool LoadConfig(std::string_view remoteAnswer, bool additive);
  // The same without touching Data(): the record or the reason. A built-in
  // text sets every member; a remote one all but the built-in-only ones,
  // which it names in `ignored`.
  enum class Source { BuiltIn, Remote };
  static bool Apply(YALGameConfig& record, std::string_view json, std::string& error, Source source = Source::BuiltIn);
  static bool Apply(YALGameConfig& record, std::string_view json, std::string& error, Source source,
                    std::string& ignored);
  // Members a remote text never sets.
  static bool IsBuiltInOnlyKey(std::string_view key);

  // Deletes every preference and the account key of the credential store.
  // Every credential entry goes too (PlayerPrefsKeys::CREDENTIAL_KEYS).
  static void DeletePlayerPrefs();

  // The record as the mapper writes it (declaration order), secrets as "***".
  std::string ToJson() const;
  std::string ToString() const { return ToJson(); }
  // The names of the members whose values are secrets.
  static bool IsSecretKey(std::string_view key);

  // The built-in configuration text: read from the built-in resources at
  // RESOURCE_CONFIG on first need and kept for the run; none when missing.
  static std::optional<std::string> jsonAsset();
  // Tests: forget the built-in text read in this run.
  static void ForgetBuiltInText();
};

}  // namespace Client

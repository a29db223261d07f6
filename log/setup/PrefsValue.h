#pragma once

// One player setting each, kept in the platform's preferences under a fixed
// key with a default: the configuration holds the player's settings as
// these. Values are not cached: every read and write goes to the store. Only
// `defaultValue` belongs to the configuration JSON (an object member
// "defaultValue"); the key is fixed by the constructor.

#include <cstdint>
#include <string>
#include <string_view>

namespace Client {

// Preference keys of the player identity that other layers also touch.
struct PlayerPrefsKeys {
  // The credential store's entry of the account key (and the preferences
  // key it was kept under by older builds).
  static constexpr const char* ACCOUNT_ID_KEY = "PlayerInfo.AccountID";
  // The guest account's key kept while a social account replaces it.
  static constexpr const char* REPLACED_ACCOUNT_KEY = "PlayerInfo.ReplacedAccountID";
  // Every credential entry the client writes: what a wipe removes.
  static constexpr const char* CREDENTIAL_KEYS[] = {ACCOUNT_ID_KEY, REPLACED_ACCOUNT_KEY};
};

class PrefsValueBool {
 public:
  explicit PrefsValueBool(std::string key, bool initial = false) : defaultValue(initial), _key(std::move(key)) {}
  // The stored integer (missing: the default as 1 or 0) equals 1.
  bool Value() const;
  void SetValue(bool value) const;
  const std::string& Key() const { return _key; }
  bool defaultValue;

 private:
  std::string _key;
};

class PrefsValueInt {
 public:
  explicit PrefsValueInt(std::string key, int32_t initial = 0) : defaultValue(initial), _key(std::move(key)) {}
  int32_t Value() const;
  void SetValue(int32_t value) const;
  const std::string& Key() const { return _key; }
  int32_t defaultValue;

 private:
  std::string _key;
};

class PrefsValueFloat {
 public:
  explicit PrefsValueFloat(std::string key, float initial = 0) : defaultValue(initial), _key(std::move(key)) {}
  float Value() const;
  void SetValue(float value) const;
  const std::string& Key() const { return _key; }
  float defaultValue;

 private:
  std::string _key;
};

class PrefsValueString {
 public:
  explicit PrefsValueString(std::string key, std::string initial = {})
      : defaultValue(std::move(initial)), _key(std::move(key)) {}
  std::string Value() const;
  void SetValue(std::string_view value) const;
  const std::string& Key() const { return _key; }
  std::string defaultValue;

 private:
  std::string _key;
};

}  // namespace Client

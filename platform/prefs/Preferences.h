#pragma once

// The platform's key-value preferences: integer, float and string entries
// under string keys, each read with a default for a missing entry. The
// headless store keeps them in memory; the file store keeps them in one
// JSON file that every change rewrites whole (a new file renamed over the
// old one, so a crash leaves the old or the new text, never half of one).

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Prefs {

class IPreferences {
 public:
  virtual ~IPreferences() = default;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual int32_t GetInt(std::string_view key, int32_t defaultValue) const = 0;
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  virtual float GetFloat(std::string_view key, float defaultValue) const = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue) const = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
};

// Entries as the stores keep them. An entry has one kind; reading it as
// another kind gives the default, as the engine's store does.
struct PreferenceEntries {
  std::map<std::string, int32_t, std::less<>> Ints;
  std::map<std::string, float, std::less<>> Floats;
  std::map<std::string, std::string, std::less<>> Strings;

  void Erase(std::string_view key);
  bool Has(std::string_view key) const;
};

// In memory; what tests and the headless run use. Any thread may call it.
class MemoryPreferences : public IPreferences {
 public:
  bool HasKey(std::string_view key) const override;
  int32_t GetInt(std::string_view key, int32_t defaultValue) const override;
  void SetInt(std::string_view key, int32_t value) override;
  float GetFloat(std::string_view key, float defaultValue) const override;
  void SetFloat(std::string_view key, float value) override;
  std::string GetString(std::string_view key, std::string_view defaultValue) const override;
  void SetString(std::string_view key, std::string_view value) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;

 protected:
  // Called under the lock after every change.
  virtual void Changed(const PreferenceEntries&) {}
  mutable std::mutex mLock;
  PreferenceEntries mEntries;
};

// One JSON file: {"ints":{...},"floats":{...},"strings":{...}}. A file that
// is missing starts empty; one that does not read is set aside (renamed with
// ".bad") and the store starts empty, with the reason in LoadError().
class JsonFilePreferences final : public MemoryPreferences {
 public:
  explicit JsonFilePreferences(std::string path);
  const std::string& Path() const { return mPath; }
  const std::string& LoadError() const { return mLoadError; }
  // The last write failure ("" when the last write succeeded).
  std::string WriteError() const;

  static std::string ToJson(const PreferenceEntries& entries);
  // Throws std::runtime_error for a text that is not such a file.
  static PreferenceEntries FromJson(std::string_view text);

 private:
  void Changed(const PreferenceEntries& entries) override;
  std::string mPath;
  std::string mLoadError;
  std::string mWriteError;
};

// The store in use: a memory store until another is installed.
IPreferences& Preferences();
// Installs `prefs` (not owned; null restores the built-in memory store) and
// returns the one installed before.
IPreferences* SetPreferences(IPreferences* prefs);

}  // namespace Platform::Prefs

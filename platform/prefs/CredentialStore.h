#pragma once

// The platform's protected credential store: secrets under entry names. The
// client keeps one entry, the account key. Three forms: in memory (tests and
// the headless run), a file readable only by its owner (0600) in a folder
// only its owner may enter (0700), and the desktop's Secret Service through
// libsecret where one answers on the session bus.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Prefs {

class ICredentialStore {
 public:
  virtual ~ICredentialStore() = default;
  // The secret under `name`, or none.
  virtual std::optional<std::string> Read(std::string_view name) = 0;
  // Stores (replaces) the secret; false when the store refused it.
  virtual bool Write(std::string_view name, std::string_view secret) = 0;
  // Removes the entry; nothing when there is none.
  virtual void Delete(std::string_view name) = 0;
  // What kind of store this is, for the log ("memory", "file", "secret-service").
  virtual const char* Kind() const = 0;
};

class MemoryCredentialStore final : public ICredentialStore {
 public:
  std::optional<std::string> Read(std::string_view name) override;
  bool Write(std::string_view name, std::string_view secret) override;
  void Delete(std::string_view name) override;
  const char* Kind() const override { return "memory"; }

 private:
  std::mutex mLock;
  std::map<std::string, std::string, std::less<>> mEntries;
};

// One file, `folder`/credentials, mode 0600; the folder is created 0700 when
// missing. The file is rewritten whole through a 0600 temporary renamed over
// it, so its secrets are never readable by others, not even for a moment. A
// file that is not ours to trust (a symbolic link, another owner, wider
// modes) is not read: it is replaced on the next write.
class FileCredentialStore final : public ICredentialStore {
 public:
  static constexpr const char* FILE_NAME = "credentials";

  explicit FileCredentialStore(std::string folder);
  std::optional<std::string> Read(std::string_view name) override;
  bool Write(std::string_view name, std::string_view secret) override;
  void Delete(std::string_view name) override;
  const char* Kind() const override { return "file"; }

  std::string FilePath() const;
  // The last failure ("" when none).
  std::string LastError() const;

 private:
  std::map<std::string, std::string, std::less<>> Load();
  bool Store(const std::map<std::string, std::string, std::less<>>& entries);
  std::string mFolder;
  mutable std::mutex mLock;
  std::string mLastError;
};

// The Secret Service (GNOME Keyring, KWallet's bridge...) through libsecret,
// entries under the schema "hero.client.credential" with the attributes
// "name" and "folder": a data folder's own random id (FolderId), so that one
// data folder's keys never reach a run on another, and a folder removed or
// set aside takes its entries out of use with it.
class SecretServiceCredentialStore final : public ICredentialStore {
 public:
  explicit SecretServiceCredentialStore(std::string folderId);
  std::optional<std::string> Read(std::string_view name) override;
  bool Write(std::string_view name, std::string_view secret) override;
  void Delete(std::string_view name) override;
  const char* Kind() const override { return "secret-service"; }

  // True when a session bus is named and a Secret Service answers a lookup.
  static bool Available();

  // The file in a data folder that holds its id for the keyring's entries.
  static constexpr const char* ID_FILE_NAME = "keyring-id";
  // The id of `dataFolder` (32 hex digits), made (0600, never through a
  // link) on first use; none when the folder has no such file and takes none,
  // or its file is not ours or not an id.
  static std::optional<std::string> FolderId(const std::string& dataFolder);

 private:
  std::string mFolderId;
};

// The Secret Service when one answers and the folder has (or takes) its id,
// else the file store in `dataFolder`.
std::unique_ptr<ICredentialStore> OpenCredentialStore(const std::string& dataFolder);

// The store in use: a memory store until another is installed.
ICredentialStore& CredentialStore();
// Installs `store` (not owned; null restores the built-in memory store) and
// returns the one installed before.
ICredentialStore* SetCredentialStore(ICredentialStore* store);

}  // namespace Platform::Prefs

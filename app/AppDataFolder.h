#pragma once

// The data folder of a run of the whole client: the one named (kept
// between runs: the client's preferences and account key store, its
// archive cache, and the offline servers' state in "servers/") or a fresh
// one removed when the run ends. Before anything uses it, it must be made
// and take a file, and what it keeps must read: the account key's store
// and the preferences, and the servers' state files (their version and
// digest). A folder that cannot be used stops the run with one line and
// is left as it is; a reset (asked for) first moves everything it keeps
// into "replaced-<n>" inside it, and the run starts as a new player.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ClientApp {

class AppDataFolder {
 public:
  // The files of the client's own state (the servers' are under ServersState).
  static constexpr const char* PREFERENCES = "prefs.json";
  static constexpr const char* SERVERS = "servers";
  static constexpr const char* REPLACED = "replaced-";

  // Null, with one line in `error`, when the folder cannot be used.
  static std::unique_ptr<AppDataFolder> Open(const std::optional<std::string>& named, bool reset, std::string& error);
  ~AppDataFolder();
  AppDataFolder(const AppDataFolder&) = delete;
  AppDataFolder& operator=(const AppDataFolder&) = delete;

  const std::filesystem::path& Root() const { return mRoot; }
  std::filesystem::path ServersState() const { return mRoot / SERVERS; }
  std::filesystem::path BuiltIn() const { return mRoot / "builtin"; }
  bool Temporary() const { return mTemporary; }
  // Where a reset moved the old state; empty when nothing was moved.
  const std::filesystem::path& MovedAside() const { return mMovedAside; }

 private:
  AppDataFolder(std::filesystem::path root, bool temporary) : mRoot(std::move(root)), mTemporary(temporary) {}
  // The kept state moved into "replaced-<n>"; false with `error`.
  bool MoveStateAside(std::string& error);
  // None when all the client and the servers keep reads, else the problem.
  std::optional<std::string> CheckKeptState() const;

  std::filesystem::path mRoot;
  bool mTemporary;
  std::filesystem::path mMovedAside;
};

}  // namespace ClientApp

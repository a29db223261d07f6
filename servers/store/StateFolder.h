#pragma once

// The offline servers' state kept in the run's data folder, so that a
// later run finds the player's accounts, items, currencies and progress
// where an earlier one left them: one folder (mode 0700) of state files,
// each private to its owner (0600) and written whole through a temporary
// file renamed over it. A file carries its kind, the format version and a
// digest of what it holds:
//
//   "offline-state <kind> <version>\n<length> <md5>\n" followed by the bytes.
//
// A file of another version or a damaged one is never read over or
// written over: Check names it in one line, and only a reset (which moves
// the folder aside whole) starts afresh.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Servers::Store {

// A state file that cannot be taken: what is wrong with it, one line.
class StateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StateFolder {
 public:
  static constexpr int32_t FORMAT_VERSION = 1;
  static constexpr const char* SUFFIX = ".state";

  explicit StateFolder(std::filesystem::path root) : mRoot(std::move(root)) {}

  const std::filesystem::path& Root() const { return mRoot; }

  // Before a server reads anything: the folder is made when missing and
  // takes a file, and every state file in it reads (its kind's version,
  // its length and digest). None when all is well, else one line naming
  // the file and what is wrong.
  std::optional<std::string> Check() const;

  // The bytes of state `name` of `kind`: none when there is no such file;
  // a StateError when it is of another kind or version, or damaged.
  std::optional<std::string> Read(const std::string& name, std::string_view kind) const;
  // Replaces state `name`; false with the reason in `error`.
  bool Write(const std::string& name, std::string_view kind, std::string_view bytes, std::string& error) const;

  // The bytes a state file's text holds, its header checked (`kind` empty
  // takes any kind); a StateError naming `path` when it does not read.
  static std::string Parse(const std::filesystem::path& path, const std::string& text, std::string_view kind);

  // The file of state `name`.
  std::filesystem::path PathOf(const std::string& name) const { return mRoot / (name + SUFFIX); }

 private:
  std::filesystem::path mRoot;
};

}  // namespace Servers::Store

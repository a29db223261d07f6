#pragma once

// The writable folders in which the client keeps files between runs (the
// archive cache, copies of the bundle index files, replays, statistics
// events, logs), in order of preference, and saving into the first one that
// takes a file. The candidates are computed once, on first use, from what
// the engine says about the application (Platform::Device::Application):
// on a phone its internal and external storage, elsewhere the engine's own
// persistent folder ($XDG_DATA_HOME/<app id>, mode 0700). Nothing here
// raises: failures go to the engine console and give none or false. Any
// thread may call it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Client {

class PersistentDataPath {
 public:
  // The candidate folders, each an absolute path.
  static std::vector<std::string> persistentDataPaths();
  // The first candidate, or none when there is none.
  static std::optional<std::string> persistentDataPath();
  static std::optional<std::string> persistentDataPathInternal();
  static std::optional<std::string> persistentDataPathExternal();

  // The first candidate under which `relativePath` exists as a folder
  // (GetPersistentDirectory) or a file (GetPersistentFile), combined with
  // it; none for an empty path or when no candidate has it.
  static std::optional<std::string> GetPersistentDirectory(std::string_view relativePath);
  static std::optional<std::string> GetPersistentFile(std::string_view relativePath);

  // Writes the file over an existing one of that name under a candidate,
  // else into the first candidate (from `pathIndex` on) that accepts it; a
  // failed write leaves no partial file. False when none accepted it.
  static bool SaveData(std::string_view relativePath, const std::vector<uint8_t>& bytes);
  static bool SaveData(std::string_view relativePath, const std::vector<uint8_t>& bytes, int32_t pathIndex);
  static bool SaveData(std::string_view relativePath, std::string_view text, int32_t pathIndex);

  // A file with a random name can be created in it, closed and deleted.
  static bool IsDirectoryWritable(const std::string& path);

  // Tests and tools: replaces the candidates by one folder (none: no
  // candidate at all). Reset() makes the next use compute them again.
  static void SetPersistentDataPath(std::optional<std::string> path);
  static void SetPersistentDataPaths(std::vector<std::string> paths);
  static void Reset();
};

}  // namespace Client

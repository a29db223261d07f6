#pragma once

// The application's built-in resources: assets shipped inside the
// application and loaded by a path without extension ("YALConfig/config"
// finds "YALConfig/config.json"). Headless, they are the files of one folder;
// without a folder there are none. Paths never leave the folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Resources {

class BuiltInResources {
 public:
  // The folder (none: no built-in resources).
  static void SetRoot(std::optional<std::string> folder);
  static std::optional<std::string> Root();
  // The file of the asset at `path`: the path itself, or with one of the
  // extensions ".json", ".txt", ".bytes", ".xml", ".prefab", tried in that
  // order. None for a missing asset or a path that would leave the folder.
  static std::optional<std::string> FindFile(std::string_view path);
  // The asset's bytes, or none.
  static std::optional<std::vector<uint8_t>> LoadBytes(std::string_view path);
  static std::optional<std::string> LoadText(std::string_view path);
  // How many loads reached the files (tests check that a text is read once).
  static int64_t LoadCount();
};

}  // namespace Platform::Resources

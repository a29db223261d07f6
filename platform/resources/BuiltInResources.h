#pragma once

// The application's built-in resources: assets shipped inside the
// application and loaded by a path without extension ("YALConfig/config"
// finds "YALConfig/config.json"). Headless, they are the files of one folder;
// without a folder there are none. Paths never leave the folder.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundles/AssetBundle.h"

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
  // The asset as `type`; null when it is missing or not of that type.
  static std::shared_ptr<void> Load(std::string_view path, const Bundles::AssetType& type);
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path) {
    return std::static_pointer_cast<T>(Load(path, Bundles::AssetType::Of<T>()));
  }
  // How many loads reached the files (tests check that a text is read once).
  static int64_t LoadCount();
};

// An asynchronous load of a built-in asset: done at the next frame's poll.
class ResourceRequest {
 public:
  ResourceRequest(std::string path, Bundles::AssetType type) : mPath(std::move(path)), mType(type) {}
  bool isDone();
  float progress() const { return mDone ? 1.0f : 0.0f; }
  const std::shared_ptr<void>& asset() const { return mAsset; }
  const Bundles::AssetType& type() const { return mType; }

 private:
  std::string mPath;
  Bundles::AssetType mType;
  bool mDone = false;
  bool mPolled = false;
  std::shared_ptr<void> mAsset;
};

}  // namespace Platform::Resources

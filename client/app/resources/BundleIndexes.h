#pragma once

// Where the client finds its packed content and the index files that
// describe it: the packaged resource folder ("ResourcesBuild" under the
// streaming assets) and the bundles server, the names of bundle and archive
// files, and the four JSON index files with the records they read into.
// Every name an index gives (ball, bundle, archive, file, asset path) is
// checked before it reaches a path: a record with a name that would leave
// its folder makes the whole index fail to read.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/collections/ListWithIndex.h"

namespace Client::Resources {

enum class ResourceFileType : int32_t { AssetBundle = 0, Archive = 3 };
std::string ToString(ResourceFileType type);

// An index text that does not read, or a record that may not be used.
class IndexFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The argument error of an unsupported file type.
class UnsupportedTypeError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class Paths {
 public:
  static constexpr const char* ASSET_BUNDLES_FOLDER_NAME = "AssetBundles";
  static constexpr const char* ARCHIVES_FOLDER_NAME = "Archives";
  static constexpr const char* RESOURCES_BUILD_PATH = "ResourcesBuild";
  static constexpr const char* BUNDLE_EXTENSION = ".brook";
  static constexpr char SEPARATOR = '/';

  // "OSX", "Windows", "iOS", "Android", "Switch", "Linux"; none elsewhere.
  static std::optional<std::string> GetPlatformName();
  // The manager's local URL ("file://" + ... + "/ResourcesBuild/") and path.
  static std::string StreamingAssetsURL();
  static std::string StreamingAssetsPath();
  static std::string RootStreamingPath();
  static std::string AssetBundlesStreamingPath();
  static std::string ArchivesStreamingPath();
  // Relative to the local folder or the bundles URL; none for another type.
  static std::optional<std::string> GetPartialPathToResource(const std::string& name, ResourceFileType type);
};

// --- Records -------------------------------------------------------------------------------

struct BundleBall {
  std::string Name;
  std::vector<std::string> Dependencies;
  std::vector<std::string> AssetBundles;
  std::vector<std::string> Archives;
  int32_t ResourceFilesCount() const { return static_cast<int32_t>(AssetBundles.size() + Archives.size()); }
  // Every bundle, then every archive.
  std::vector<std::pair<std::string, ResourceFileType>> ResourceFiles() const;
};

class BundleBallIndex {
 public:
  static constexpr const char* FULL_GAME_BALL_NAME = "FULLGAME";
  static constexpr const char* TUTORIAL_BALL_NAME = "TUTORIAL";
  static constexpr const char* LOCALIZATION_BALL_TEMPLATE = "LOCALIZATION_{0}";
  static std::string LocalizationBallName(const std::string& languageCode);

  std::vector<BundleBall> Balls;
  // The ball, or an empty record for an unknown name.
  BundleBall BallByName(const std::string& name) const;
  void Build();

 private:
  std::map<std::string, size_t> mByName;
  bool mBuilt = false;
};

struct AssetBundleMapping {
  std::string AssetPath;
  std::string BundleName;
  const std::string& Key() const { return AssetPath; }
};
using AssetBundleIndex = Collections::ListWithIndex<std::string, AssetBundleMapping>;

struct AssetsIndex {
  AssetBundleIndex assetToAssetBundleIndex;
  // The bundle of the path; none when it is not indexed.
  std::optional<std::string> AssetBundleContainingAsset(const std::string& path) const;
  const std::vector<AssetBundleMapping>& AllAssets() const { return assetToAssetBundleIndex.Values(); }
  void Fill(std::vector<AssetBundleMapping> mappings) { assetToAssetBundleIndex.SetValues(std::move(mappings)); }
};

struct BundleInfo {
  std::string Name;
  uint64_t Size = 0;
  const std::string& Key() const { return Name; }
};
using BundleInfoIndex = Collections::ListWithIndex<std::string, BundleInfo>;

struct ResourceFileInfo {
  std::string Name;
  std::string Hash;
  uint64_t Size = 0;
  const std::string& Key() const { return Name; }
};
using ResourceFileInfoIndex = Collections::ListWithIndex<std::string, ResourceFileInfo>;

struct ArchivesInfo {
  ResourceFileInfoIndex ArchivesIndex;
  std::vector<std::string> AllFiles;
};

class ResourceFilesInfo {
 public:
  ResourceFileInfo GetResourceFileInfo(const std::string& name, ResourceFileType type) const;
  BundleInfo GetBundleInfo(const std::string& name) const;
  uint64_t GetFileSize(const std::string& name, ResourceFileType type) const;
  std::string GetFileHash(const std::string& name, ResourceFileType type) const;
  void SetBundles(BundleInfoIndex index) { bundles = std::move(index); mHasBundles = true; }
  void SetResourceFileInfoIndex(ResourceFileInfoIndex index, ResourceFileType type) { resourceIndices[type] = std::move(index); }
  const ResourceFileInfoIndex* Index(ResourceFileType type) const;

 private:
  std::map<ResourceFileType, ResourceFileInfoIndex> resourceIndices;
  BundleInfoIndex bundles;
  bool mHasBundles = false;
};

struct RuntimeAssetBundlesInfo {
  std::string Version;
  BundleBallIndex BallsIndex;
  AssetsIndex Index;
  // Filled from the other two index files, never read from this one.
  std::vector<std::string> AllResourceFiles;
  ResourceFilesInfo FilesInfo;
};

struct StartupResourceFile {
  std::string Name;
  std::string Hash;
  const std::string& Key() const { return Name; }
};

class StartupResourceFilesInfo {
 public:
  using ResourceFileIndex = Collections::ListWithIndex<std::string, StartupResourceFile>;
  ResourceFileIndex bundles;
  ResourceFileIndex archives;

  // Throws UnsupportedTypeError "{0} is not supported" for another type.
  const ResourceFileIndex& GetCollectionByType(ResourceFileType type) const;
  // False for an empty hash; else whether an entry of that name has it.
  bool IsResourceFileAvailable(const std::string& name, ResourceFileType type, const std::string& hash) const;
  std::string ToJson() const;
  bool Save(const std::string& path) const;
};

// --- Reading -------------------------------------------------------------------------------
// Each throws IndexFormatError for a text that does not read as its record.
// Lists longer than the limit are refused (a hostile index cannot make the
// client hold millions of records).

struct IndexLimits {
  static constexpr size_t MAX_RECORDS = 100000;
};

RuntimeAssetBundlesInfo ParseRuntimeAssetBundlesInfo(std::string_view json);
BundleInfoIndex ParseBundleInfoIndex(std::string_view json);
ArchivesInfo ParseArchivesInfo(std::string_view json);
StartupResourceFilesInfo ParseStartupResourceFilesInfo(std::string_view json);

// The JSON of each record (the packager writes these).
std::string ToJson(const RuntimeAssetBundlesInfo& info);
std::string ToJson(const BundleInfoIndex& index);
std::string ToJson(const ArchivesInfo& info);

// Where a content file ("Assets/...") lies in the archives: the files of
// "Assets/LogicResources/Runtime/<area>/" in that area's archive, entries
// relative to it ("Assets/LogicResources/Runtime/Root" for the area's own
// files), every other file in "Assets/Other", entries relative to
// "Assets/" ("Assets/View/SceneTemplates.bytes" is "View/SceneTemplates.bytes"
// there). An archive unpacks into the cache folder of its name.
struct ArchivePlace {
  std::string Archive;
  std::string Entry;
};
// Inline: the packager places files by the same rule without the client.
inline ArchivePlace ArchivePlaceOf(const std::string& path) {
  static const std::string RUNTIME = "Assets/LogicResources/Runtime/";
  static const std::string ASSETS = "Assets/";
  if (path.compare(0, RUNTIME.size(), RUNTIME) != 0) {
    const bool underAssets = path.compare(0, ASSETS.size(), ASSETS) == 0;
    return ArchivePlace{"Assets/Other", underAssets ? path.substr(ASSETS.size()) : path};
  }
  const size_t slash = path.find('/', RUNTIME.size());
  if (slash == std::string::npos) return ArchivePlace{"Assets/LogicResources/Runtime/Root", path.substr(RUNTIME.size())};
  return ArchivePlace{path.substr(0, slash), path.substr(slash + 1)};
}

// A name of an index that becomes part of a path: one or more plain names
// (no "..", no root, no backslash). Throws IndexFormatError otherwise.
void CheckIndexName(const std::string& name, const char* what);

}  // namespace Client::Resources

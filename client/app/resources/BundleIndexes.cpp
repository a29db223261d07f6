/*
 * Turns four JSON indexes into typed records and back, and composes the local paths and URLs at
 * which the indexed files lie. Text enters through the Parse functions, which share one wrapper
 * that parses, hands the root to a lambda and reports failures as IndexFormatError. The records
 * then answer lookups by ball, asset path or file name, mostly with an empty record or none when
 * nothing matches. File sizes and hashes come from lists that must first be handed to
 * ResourceFilesInfo. The ToJson functions write the same nesting of keys that the Parse functions
 * read.
 */
#include "client/app/resources/BundleIndexes.h"

#include <cctype>
#include <fstream>

#include "platform/device/Application.h"
#include "platform/files/Files.h"
#include "platform/files/PathGuard.h"
#include "platform/json/Json.h"

namespace Client::Resources {

namespace Json = Platform::Json;
using Platform::Device::Application;
using Platform::Device::RuntimePlatform;

std::string ToString(ResourceFileType type) {
  switch (type) {
    case ResourceFileType::AssetBundle:
      return "AssetBundle";
    case ResourceFileType::Archive:
      return "Archive";
  }
  // A value outside the enum can still arrive through a cast; it prints as its number, so 1 gives
  // "1", and error texts built from it stay readable.
  return std::to_string(static_cast<int32_t>(type));
}

// --- Paths ---------------------------------------------------------------------------------

std::optional<std::string> Paths::GetPlatformName() {
  switch (Application::Info().Platform) {
    case RuntimePlatform::OSXPlayer:
      return "OSX";
    case RuntimePlatform::WindowsPlayer:
      return "Windows";
    case RuntimePlatform::IPhonePlayer:
      return "iOS";
    case RuntimePlatform::Android:
      return "Android";
    case RuntimePlatform::Switch:
      return "Switch";
    case RuntimePlatform::LinuxPlayer:
      return "Linux";
  }
  // Reached on a platform without a build folder name. The path builders below turn this none into
  // an empty folder part.
  return std::nullopt;
}

namespace {
std::string StreamingUrlBase() {
  const auto info = Application::Info();
  if (info.Platform == RuntimePlatform::Android || info.Platform == RuntimePlatform::Switch) {
    // On these two platforms the path goes into the URL as it stands, without a scheme in front.
    return info.StreamingAssetsPath;
  }
  return "file://" + info.StreamingAssetsPath;
}
std::string StreamingFileBase() {
  const auto info = Application::Info();
  // A phone's streaming assets live inside the package.
  if (info.Platform == RuntimePlatform::Android) return info.DataPath + "!assets";
  return info.StreamingAssetsPath;
}
}  // namespace

std::string Paths::StreamingAssetsURL() {
  return StreamingUrlBase() + SEPARATOR + RESOURCES_BUILD_PATH + SEPARATOR;
}
// The file path counterpart of the URL, also ending in a separator. On Android, a DataPath of
// "/data/app/base.apk" gives "/data/app/base.apk!assets/ResourcesBuild/".
std::string Paths::StreamingAssetsPath() {
  return StreamingFileBase() + SEPARATOR + RESOURCES_BUILD_PATH + SEPARATOR;
}
// Unlike the two above, this has no trailing separator; callers add their own before a folder
// name.
std::string Paths::RootStreamingPath() {
  return Application::Info().StreamingAssetsPath + SEPARATOR + RESOURCES_BUILD_PATH;
}
std::string Paths::AssetBundlesStreamingPath() {
  return RootStreamingPath() + SEPARATOR + ASSET_BUNDLES_FOLDER_NAME + SEPARATOR + GetPlatformName().value_or("");
}
std::string Paths::ArchivesStreamingPath() { return RootStreamingPath() + SEPARATOR + ARCHIVES_FOLDER_NAME; }

// On Windows, bundle "ui" gives "AssetBundles/Windows/ui.brook". Archives have no platform folder:
// "Assets/Other" gives "Archives/Assets/Other.zip".
std::optional<std::string> Paths::GetPartialPathToResource(const std::string& name, ResourceFileType type) {
  switch (type) {
    case ResourceFileType::AssetBundle:
      // The std::string wrapper matters: adding a char to a bare const char* would move the
      // pointer instead of joining text.
      return std::string(ASSET_BUNDLES_FOLDER_NAME) + SEPARATOR + GetPlatformName().value_or("") + SEPARATOR + name +
             BUNDLE_EXTENSION;
    case ResourceFileType::Archive:
      return std::string(ARCHIVES_FOLDER_NAME) + SEPARATOR + name + ".zip";
  }
  return std::nullopt;
}

// --- Records -------------------------------------------------------------------------------

std::vector<std::pair<std::string, ResourceFileType>> BundleBall::ResourceFiles() const {
  std::vector<std::pair<std::string, ResourceFileType>> files;
  for (const std::string& b : AssetBundles) files.emplace_back(b, ResourceFileType::AssetBundle);
  for (const std::string& a : Archives) files.emplace_back(a, ResourceFileType::Archive);
  return files;
}

// "pt-br" gives "LOCALIZATION_PT-BR"; the hyphen passes through unchanged.
std::string BundleBallIndex::LocalizationBallName(const std::string& languageCode) {
  std::string upper = languageCode;
  // std::toupper is undefined for negative values other than EOF, and a plain char above 127 may
  // be negative, hence the cast to unsigned char first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "LOCALIZATION_" + upper;
}

// The map holds positions in Balls, not copies, so this must run again after Balls is changed or
// reordered. If two balls share a name the later one wins: for names A, B, A the map sends A to 2.
void BundleBallIndex::Build() {
  mByName.clear();
  for (size_t i = 0; i < Balls.size(); ++i) mByName[Balls[i].Name] = i;
  mBuilt = true;
}

BundleBall BundleBallIndex::BallByName(const std::string& name) const {
  // A first lookup on an unbuilt index fills the map even though the method is const. Call Build
  // beforehand if the index is to be shared between threads or declared const, since this path
  // writes to the object.
  if (!mBuilt) const_cast<BundleBallIndex*>(this)->Build();
  auto it = mByName.find(name);
  // The result is a copy, so changing it leaves Balls untouched. An unknown name shows as a record
  // with an empty Name and no files.
  return it == mByName.end() ? BundleBall{} : Balls[it->second];
}

// A path mapped to an empty bundle name yields an empty string, which is different from none, the
// answer for a path that is not indexed.
std::optional<std::string> AssetsIndex::AssetBundleContainingAsset(const std::string& path) const {
  const AssetBundleMapping* m = assetToAssetBundleIndex.Find(path);
  if (m == nullptr) return std::nullopt;
  return m->BundleName;
}

// The pointer leads into the map. Adding an index for another type leaves it valid; setting the
// same type again replaces the contents behind it.
const ResourceFileInfoIndex* ResourceFilesInfo::Index(ResourceFileType type) const {
  auto it = resourceIndices.find(type);
  return it == resourceIndices.end() ? nullptr : &it->second;
}

ResourceFileInfo ResourceFilesInfo::GetResourceFileInfo(const std::string& name, ResourceFileType type) const {
  const ResourceFileInfoIndex* index = Index(type);
  return index == nullptr ? ResourceFileInfo{} : (*index)[name];
}

BundleInfo ResourceFilesInfo::GetBundleInfo(const std::string& name) const {
  // Until SetBundles has run, the answer is an empty record with Size 0.
  return mHasBundles ? bundles[name] : BundleInfo{};
}

// Bundle sizes come from the list given to SetBundles, all other sizes from the index set for
// their type. A result of 0 can therefore also mean that no such list was set.
uint64_t ResourceFilesInfo::GetFileSize(const std::string& name, ResourceFileType type) const {
  return type == ResourceFileType::AssetBundle ? GetBundleInfo(name).Size : GetResourceFileInfo(name, type).Size;
}

// BundleInfo carries no hash, so even a bundle is looked up in the per-type indexes here. With
// only SetBundles called, a bundle's hash is empty.
std::string ResourceFilesInfo::GetFileHash(const std::string& name, ResourceFileType type) const {
  return GetResourceFileInfo(name, type).Hash;
}

const StartupResourceFilesInfo::ResourceFileIndex& StartupResourceFilesInfo::GetCollectionByType(ResourceFileType type) const {
  switch (type) {
    case ResourceFileType::AssetBundle:
      return bundles;
    case ResourceFileType::Archive:
      return archives;
  }
  // For a cast value of 1 the text reads "1 is not supported".
  throw UnsupportedTypeError(ToString(type) + " is not supported");
}

bool StartupResourceFilesInfo::IsResourceFileAvailable(const std::string& name, ResourceFileType type,
                                                       const std::string& hash) const {
  // Without this, an entry stored with an empty hash would match a query that has no hash either.
  if (hash.empty()) return false;
  // Walks the entries and compares name and hash together, so the cost grows with the list length.
  // An unsupported type throws from GetCollectionByType, but only when the hash is not empty.
  for (const StartupResourceFile& f : GetCollectionByType(type)) {
    if (f.Name == name && f.Hash == hash) return true;
  }
  return false;
}

namespace {

// Wraps the entries in an object under "values", the shape ReadValues expects when the text is
// read again.
Json::OrderedValue ListJson(const StartupResourceFilesInfo::ResourceFileIndex& index) {
  Json::OrderedValue values = Json::OrderedValue::array();
  for (const StartupResourceFile& f : index) values.push_back(Json::OrderedValue{{"Name", f.Name}, {"Hash", f.Hash}});
  return Json::OrderedValue{{"values", values}};
}

}  // namespace

std::string StartupResourceFilesInfo::ToJson() const {
  Json::OrderedValue root = Json::OrderedValue::object();
  root["bundles"] = ListJson(bundles);
  root["archives"] = ListJson(archives);
  return Json::Dump(root);
}

bool StartupResourceFilesInfo::Save(const std::string& path) const {
  std::string error;
  // Mode 0600 lets only the owner read and write the file. The error text stays here; the caller
  // learns just success or failure.
  return Platform::Files::WriteFileAtomically(path, ToJson(), 0600, error);
}

// --- Reading -------------------------------------------------------------------------------

void CheckIndexName(const std::string& name, const char* what) {
  std::string refused;
  // The path check runs first and back() is evaluated only if it passes. A trailing slash needs
  // its own test because such a name denotes a folder, not a file.
  if (!Platform::Files::IsPlainRelativePath(name, refused) || name.back() == '/') {
    // Uses the path check's reason when it gave one; otherwise the trailing slash was the cause
    // and the folder wording is used.
    throw IndexFormatError(std::string(what) + ": " + (refused.empty() ? "\"" + name + "\" names a folder" : refused));
  }
}

namespace {

// Parses and turns every failure into IndexFormatError.
template <class F>
auto ReadIndex(std::string_view json, const char* what, F&& read) {
  try {
    const Json::Value root = Json::ParseObject(json);
    // The parsed root dies when this function returns, so read must return a record that owns its
    // data, not pointers into the JSON.
    return read(root);
  } catch (const IndexFormatError&) {
    // IndexFormatError is itself a std::exception, so this handler has to come before the general
    // one. Such errors keep their own text, while others get the index file's name in front.
    throw;
  } catch (const std::exception& e) {
    throw IndexFormatError(std::string(what) + ": " + e.what());
  }
}

const Json::Value* ReadList(const Json::Value& object, std::string_view key) {
  const Json::Value* list = Json::ReadArray(object, key);
  // The limit is per list and inclusive: 100000 records pass, 100001 throw. It is tested before
  // any record is built from the list.
  if (list != nullptr && list->size() > IndexLimits::MAX_RECORDS) {
    throw IndexFormatError("\"" + std::string(key) + "\" holds more than " + std::to_string(IndexLimits::MAX_RECORDS) +
                           " records");
  }
  return list;
}

void ReadNames(const Json::Value& object, std::string_view key, std::vector<std::string>& out, const char* what) {
  // Called only for its size limit; the strings themselves are read by the next call.
  ReadList(object, key);
  Json::ReadStrings(object, key, out);
  // One refused name throws, which makes the whole index fail instead of dropping that entry.
  for (const std::string& n : out) CheckIndexName(n, what);
}

// The "values" list of an indexed list.
template <class V, class F>
std::vector<V> ReadValues(const Json::Value* holder, F&& one) {
  std::vector<V> out;
  // A null holder or a null list counts as an empty list, not as an error, so an index lacking
  // that section still reads.
  if (holder == nullptr) return out;
  const Json::Value* list = ReadList(*holder, "values");
  if (list == nullptr) return out;
  out.reserve(list->size());
  for (const Json::Value& item : *list) {
    if (!item.is_object()) throw IndexFormatError("an entry of \"values\" is not an object");
    out.push_back(one(item));
  }
  return out;
}

}  // namespace

RuntimeAssetBundlesInfo ParseRuntimeAssetBundlesInfo(std::string_view json) {
  return ReadIndex(json, "RuntimeAssetBundlesInfo.json", [](const Json::Value& root) {
    RuntimeAssetBundlesInfo info;
    Json::Read(root, "Version", info.Version);
    if (const Json::Value* balls = Json::ReadObject(root, "BallsIndex")) {
      if (const Json::Value* list = ReadList(*balls, "Balls")) {
        for (const Json::Value& item : *list) {
          if (!item.is_object()) throw IndexFormatError("a ball is not an object");
          BundleBall ball;
          Json::Read(item, "Name", ball.Name);
          ReadNames(item, "Dependencies", ball.Dependencies, "a ball's dependency");
          ReadNames(item, "AssetBundles", ball.AssetBundles, "a ball's bundle");
          ReadNames(item, "Archives", ball.Archives, "a ball's archive");
          info.BallsIndex.Balls.push_back(std::move(ball));
        }
      }
    }
    // Built once all balls are in place, so that later BallByName calls only search the map.
    info.BallsIndex.Build();
    if (const Json::Value* index = Json::ReadObject(root, "Index")) {
      const Json::Value* mapping = Json::ReadObject(*index, "assetToAssetBundleIndex");
      info.Index.Fill(ReadValues<AssetBundleMapping>(mapping, [](const Json::Value& item) {
        AssetBundleMapping m;
        Json::Read(item, "AssetPath", m.AssetPath);
        Json::Read(item, "BundleName", m.BundleName);
        // An empty bundle name is accepted and stays in the mapping; any other must pass the name
        // check.
        if (!m.BundleName.empty()) CheckIndexName(m.BundleName, "an asset's bundle");
        return m;
      }));
    }
    return info;
  });
}

BundleInfoIndex ParseBundleInfoIndex(std::string_view json) {
  return ReadIndex(json, "BundleInfoIndex.json", [](const Json::Value& root) {
    // The "values" list sits directly in the root here, so the root itself is the holder, with no
    // section object around it.
    return BundleInfoIndex(ReadValues<BundleInfo>(&root, [](const Json::Value& item) {
      BundleInfo b;
      Json::Read(item, "Name", b.Name);
      Json::Read(item, "Size", b.Size);
      return b;
    }));
  });
}

ArchivesInfo ParseArchivesInfo(std::string_view json) {
  return ReadIndex(json, "ArchivesFileInfoIndex.json", [](const Json::Value& root) {
    ArchivesInfo info;
    info.ArchivesIndex = ResourceFileInfoIndex(ReadValues<ResourceFileInfo>(Json::ReadObject(root, "ArchivesIndex"), [](const Json::Value& item) {
      ResourceFileInfo f;
      Json::Read(item, "Name", f.Name);
      Json::Read(item, "Hash", f.Hash);
      Json::Read(item, "Size", f.Size);
      // The name becomes part of the ".zip" path. Slashes between plain names are fine, as in
      // "Assets/Other".
      CheckIndexName(f.Name, "an archive's name");
      return f;
    }));
    ReadNames(root, "AllFiles", info.AllFiles, "a resource file");
    return info;
  });
}

StartupResourceFilesInfo ParseStartupResourceFilesInfo(std::string_view json) {
  return ReadIndex(json, "StartupResourceFilesInfo.json", [](const Json::Value& root) {
    StartupResourceFilesInfo info;
    // Both sections have entries of the same shape, so one reader serves bundles and archives
    // alike.
    auto one = [](const Json::Value& item) {
      StartupResourceFile f;
      Json::Read(item, "Name", f.Name);
      Json::Read(item, "Hash", f.Hash);
      return f;
    };
    info.bundles = StartupResourceFilesInfo::ResourceFileIndex(ReadValues<StartupResourceFile>(Json::ReadObject(root, "bundles"), one));
    info.archives = StartupResourceFilesInfo::ResourceFileIndex(ReadValues<StartupResourceFile>(Json::ReadObject(root, "archives"), one));
    return info;
  });
}

// Writes just Version, the balls and the asset mappings. AllResourceFiles and FilesInfo are left
// out, so they do not survive a round trip through this text.
std::string ToJson(const RuntimeAssetBundlesInfo& info) {
  Json::OrderedValue balls = Json::OrderedValue::array();
  for (const BundleBall& b : info.BallsIndex.Balls) {
    balls.push_back(Json::OrderedValue{{"Name", b.Name},
                                       {"Dependencies", b.Dependencies},
                                       {"AssetBundles", b.AssetBundles},
                                       {"Archives", b.Archives}});
  }
  Json::OrderedValue mappings = Json::OrderedValue::array();
  for (const AssetBundleMapping& m : info.Index.AllAssets()) {
    mappings.push_back(Json::OrderedValue{{"AssetPath", m.AssetPath}, {"BundleName", m.BundleName}});
  }
  Json::OrderedValue root = Json::OrderedValue::object();
  root["Version"] = info.Version;
  root["BallsIndex"] = Json::OrderedValue{{"Balls", balls}};
  root["Index"] = Json::OrderedValue{{"assetToAssetBundleIndex", Json::OrderedValue{{"values", mappings}}}};
  return Json::Dump(root);
}

// "values" goes straight into the root object, matching how ParseBundleInfoIndex reads it.
std::string ToJson(const BundleInfoIndex& index) {
  Json::OrderedValue values = Json::OrderedValue::array();
  for (const BundleInfo& b : index) values.push_back(Json::OrderedValue{{"Name", b.Name}, {"Size", b.Size}});
  return Json::Dump(Json::OrderedValue{{"values", values}});
}

// Only the archive records are nested under "values"; AllFiles is a plain array of names, which
// ReadNames reads back.
std::string ToJson(const ArchivesInfo& info) {
  Json::OrderedValue values = Json::OrderedValue::array();
  for (const ResourceFileInfo& f : info.ArchivesIndex) {
    values.push_back(Json::OrderedValue{{"Name", f.Name}, {"Hash", f.Hash}, {"Size", f.Size}});
  }
  Json::OrderedValue root = Json::OrderedValue::object();
  root["ArchivesIndex"] = Json::OrderedValue{{"values", values}};
  root["AllFiles"] = info.AllFiles;
  return Json::Dump(root);
}

}  // namespace Client::Resources

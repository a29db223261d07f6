/*
 * Loads zip archives of named assets into memory and turns their bytes into typed objects on
 * demand. A bundle unpacks every file entry up front; LoadAsset then builds an object from those
 * bytes through the type's Make function and keeps it for later calls. Failures inside the archive
 * or manifest parsers arrive as exceptions and are turned into null or none plus a reason. The
 * request classes put a polling interface over the same loads, finishing on the second isDone
 * call.
 */
#include "platform/bundles/AssetBundle.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/archive/ZipArchive.h"
#include "platform/json/Json.h"

namespace Platform::Bundles {

AssetBundleManifest AssetBundleManifest::Parse(std::string_view json) {
  AssetBundleManifest m;
  const Json::Value root = Json::ParseObject(json);
  const Json::Value* bundles = Json::ReadObject(root, "bundles");
  // An empty "bundles" object passes and gives an empty manifest; only a lookup that yields null
  // is refused.
  if (bundles == nullptr) throw std::runtime_error("the manifest names no bundles");
  for (auto it = bundles->begin(); it != bundles->end(); ++it) {
    if (!it->is_string()) throw std::runtime_error("the manifest's hash of \"" + it.key() + "\" is not a string");
    m.mHashes[it.key()] = it->get<std::string>();
  }
  return m;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  for (const auto& [name, hash] : mHashes) names.push_back(name);
  return names;
}

std::string AssetBundleManifest::GetAssetBundleHash(const std::string& bundle) const {
  auto it = mHashes.find(bundle);
  return it == mHashes.end() ? std::string() : it->second;
}

std::string AssetBundleManifest::ToJson() const {
  Json::Value root = Json::Value::object();
  root["bundles"] = Json::Value::object();
  for (const auto& [name, hash] : mHashes) root["bundles"][name] = hash;
  return Json::Dump(root);
}

// One unreadable entry fails the whole load: the exception drops the half-filled bundle and the
// caller gets null.
std::unique_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string name, const std::vector<uint8_t>& bytes, std::string* error) {
  try {
    Archive::ZipArchiveReader zip(bytes, MAX_ASSETS);
    auto bundle = std::unique_ptr<AssetBundle>(new AssetBundle());
    bundle->mName = std::move(name);
    for (size_t i = 0; i < zip.Entries().size(); ++i) {
      const auto& e = zip.Entries()[i];
      // Folder entries carry no asset, so they get no name in the bundle.
      if (e.IsDirectory) continue;
      bundle->mAssets[e.Name] = zip.Read(i, MAX_ASSET_BYTES);
    }
    return bundle;
  } catch (const std::exception& e) {
    if (error != nullptr) *error = e.what();
    return nullptr;
  }
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot open " + path;
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string name = path;
  // The folder part is cut first so that a dot in a folder name can't be taken for the extension.
  // Only the last extension goes: "data/v1.2/ui.main.zip" becomes "ui.main".
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  return LoadFromMemory(name, bytes, error);
}

std::vector<uint8_t> AssetBundle::Build(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& assets) {
  Archive::ZipArchiveWriter writer;
  for (const auto& [path, bytes] : assets) writer.AddEntry(path, bytes);
  return writer.ToBytes();
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  for (const auto& [path, bytes] : mAssets) names.push_back(path);
  return names;
}

// The pointer refers to the bundle's own storage and is valid only until Unload or the bundle's
// destruction.
const std::vector<uint8_t>* AssetBundle::AssetBytes(const std::string& path) const {
  if (mUnloaded) return nullptr;
  auto it = mAssets.find(path);
  return it == mAssets.end() ? nullptr : &it->second;
}

std::optional<AssetBundleManifest> AssetBundle::LoadManifest(std::string* error) const {
  const std::vector<uint8_t>* bytes = AssetBytes(MANIFEST_ASSET);
  if (bytes == nullptr) {
    if (error != nullptr) *error = "the bundle holds no manifest";
    return std::nullopt;
  }
  try {
    return AssetBundleManifest::Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  } catch (const std::exception& e) {
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

// Without the flag, objects already loaded stay in mLoaded and LoadAsset still hands them out,
// while anything not loaded before gives null. With it only the bundle's references go; other
// holders keep their objects alive.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  mUnloaded = true;
  mAssets.clear();
  if (unloadAllLoadedObjects) mLoaded.clear();
}

std::shared_ptr<void> AssetBundle::LoadAsset(const std::string& path, const AssetType& type) {
  // The type is part of the key, so one path can be held as several types, and the cast in the
  // templated LoadAsset gets back a pointer made for that same type.
  auto key = std::make_pair(path, type.Type);
  if (auto it = mLoaded.find(key); it != mLoaded.end()) return it->second;
  const std::vector<uint8_t>* bytes = AssetBytes(path);
  if (bytes == nullptr) return nullptr;
  std::shared_ptr<void> object = type.Make(path, *bytes);
  // A null result isn't kept, so a later call with the same type runs Make again.
  if (object) mLoaded[key] = object;
  return object;
}

std::shared_ptr<FontAsset> FontAsset::FromAsset(const std::string& path, const std::vector<uint8_t>& bytes) {
  // A font starts with its version tag and, for a single font, a table
  // count that its table directory must have room for.
  if (bytes.size() < 12) return nullptr;
  // Font files are big-endian, so the first byte is the highest.
  const uint32_t tag = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  Format format;
  if (tag == 0x00010000u || tag == 0x74727565u /* "true" */) {
    format = Format::TrueType;
  } else if (tag == 0x4F54544Fu /* "OTTO" */) {
    format = Format::OpenType;
  } else if (tag == 0x74746366u /* "ttcf" */) {
    // A collection returns before the table check because its header has a version, not a table
    // count, at byte 4.
    return std::make_shared<FontAsset>(path, Format::Collection, bytes);
  } else {
    return nullptr;
  }
  const uint32_t tables = (uint32_t(bytes[4]) << 8) | bytes[5];
  // The header takes 12 bytes and each directory record 16, so 10 tables need at least 12 + 160 =
  // 172 bytes. Only room for the directory is checked, not the tables it points to.
  if (tables == 0 || 12 + uint64_t(tables) * 16 > bytes.size()) return nullptr;
  return std::make_shared<FontAsset>(path, format, bytes);
}

// The constructor has already loaded the asset; the first call returns false and the second
// publishes it through asset(). Until then asset() is null, even though the object exists.
bool AssetBundleRequest::isDone() {
  if (mDone) return true;
  if (!mPolled) {
    mPolled = true;
    return false;
  }
  mAsset = std::move(mLoaded);
  mDone = true;
  return true;
}

// The first call only marks the request as polled; the second reads the whole file and blocks
// while it does. A failed load also counts as done, with a null bundle and the reason in mError.
bool AssetBundleCreateRequest::isDone() {
  if (mDone) return true;
  // The file is read at the first poll after the request was made.
  if (!mPolled) {
    mPolled = true;
    return false;
  }
  mBundle = AssetBundle::LoadFromFile(mPath, &mError);
  mDone = true;
  return true;
}

namespace {
std::atomic<int64_t> gBundleCacheClears{0};
}

// Both arguments are ignored and the result is true each time; only the counter changes.
bool Caching::ClearCachedVersion(const std::string&, const std::string&) {
  gBundleCacheClears.fetch_add(1, std::memory_order_relaxed);
  return true;
}

int64_t Caching::ClearCount() { return gBundleCacheClears.load(std::memory_order_relaxed); }

}  // namespace Platform::Bundles

#include "client/app/resources/FileCaches.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "core/MD5Helper.h"
#include "log/Log.h"
#include "log/setup/PersistentDataPath.h"
#include "platform/archive/ZipArchive.h"
#include "platform/files/PathGuard.h"
#include "platform/web/WebRequest.h"

namespace Client::Resources {

namespace fs = std::filesystem;
using Shared::Log;

// --- Readers -------------------------------------------------------------------------------

std::vector<uint8_t> ResourceFile::ReadAllBytes() {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    mFound = false;
    Log::e("ResourceFile: {0} can't be read", path);
    return {};
  }
  mFound = true;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ResourceFile::ReadAllText() {
  const std::vector<uint8_t> bytes = ReadAllBytes();
  return std::string(bytes.begin(), bytes.end());
}

ResourceWebRequest::ResourceWebRequest(std::string u) : url(std::move(u)) { Log::d("ResourceWebRequest {0}", url); }

std::vector<uint8_t> ResourceWebRequest::ReadAllBytes() {
  Platform::Web::WebRequest request(url, "GET");
  request.timeout = TIMEOUT_SECONDS;
  request.SendWebRequest();
  // The transfer has its own time-out; this bound only guards against a
  // service that never ends it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TIMEOUT_SECONDS + 5);
  while (!request.isDone()) {
    if (std::chrono::steady_clock::now() > deadline) {
      request.Abort();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!request.isDone() || !request.error.empty()) {
    mFound = false;
    Log::e("ResourceWebRequest: {0} can't be read: {1}", url, request.error.empty() ? std::string("no answer") : request.error);
    return {};
  }
  mFound = true;
  return std::move(request.data);
}

std::string ResourceWebRequest::ReadAllText() {
  const std::vector<uint8_t> bytes = ReadAllBytes();
  return std::string(bytes.begin(), bytes.end());
}

// --- AbstractCache -------------------------------------------------------------------------

namespace {

bool MakeCacheFolders(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  return fs::is_directory(path, error);
}

bool WriteCacheFile(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  return static_cast<bool>(out);
}

// An archive name: a plain relative path (it may hold folders).
bool CacheNameUsable(const std::string& name) {
  std::string refused;
  return Platform::Files::IsPlainRelativePath(name, refused) && name.back() != '/';
}

}  // namespace

AbstractCache::AbstractCache(std::string rootPath) : mRootPath(std::move(rootPath)) {
  MakeCacheFolders(mRootPath);
}

void AbstractCache::Clear() {
  std::error_code error;
  fs::remove_all(mRootPath, error);
}

std::optional<std::string> AbstractCache::HashFilePath(const std::string& name) const {
  if (!CacheNameUsable(name)) return std::nullopt;
  return mRootPath + "/" + name + ".hash";
}

bool AbstractCache::IsVersionCached(const std::string& name, const std::string& hash) const {
  if (hash.empty()) return false;
  const std::optional<std::string> file = HashFilePath(name);
  if (!file) return false;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text == hash;
}

bool AbstractCache::Add(const std::string& name, const std::string& hash, const std::vector<uint8_t>& data) {
  try {
    const std::optional<std::string> hashFile = HashFilePath(name);
    if (!hashFile) {
      Log::e("{0}({1}): refused {2}: the name may not be used as a path", TypeName(), mRootPath, name);
      return false;
    }
    const std::string computed = Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(data.data(), data.size()));
    if (computed != hash) {
      Log::e("Cache: data {0} is corrupt. It's hash {1}. Hash in RuntimeAssetBundlesInfo {2}", name, computed, hash);
      return false;
    }
    if (!OnAddData(name, data)) return false;
    fs::create_directories(fs::path(*hashFile).parent_path());
    if (!WriteCacheFile(*hashFile, reinterpret_cast<const uint8_t*>(hash.data()), hash.size())) {
      throw std::runtime_error("the hash file can't be written");
    }
    return true;
  } catch (const std::exception& e) {
    Log::e("{0}({1}): exception during add {2} - {3}", TypeName(), mRootPath, name, std::string(e.what()));
    return false;
  }
}

void AbstractCache::Delete(const std::string& name) {
  try {
    const std::optional<std::string> hashFile = HashFilePath(name);
    if (!hashFile) return;
    std::error_code error;
    if (fs::exists(*hashFile, error)) {
      Log::d("{0}({1}): delete {2}", TypeName(), mRootPath, name);
      fs::remove(*hashFile);
    }
    OnDelete(name);
  } catch (const std::exception& e) {
    Log::e("{0}({1}): exception during delete {2} - {3}", TypeName(), mRootPath, name, std::string(e.what()));
  }
}

// --- ArchivesCache -------------------------------------------------------------------------

std::optional<std::string> ArchivesCache::ROOT_PATH() {
  const std::optional<std::string> data = PersistentDataPath::persistentDataPath();
  if (!data) return std::nullopt;
  return *data + "/ArchivesCache";
}

std::optional<std::string> ArchivesCache::GetPathForName(const std::string& name) const {
  if (!CacheNameUsable(name)) return std::nullopt;
  return RootPath() + "/" + name;
}

void ArchivesCache::OnDelete(const std::string& name) {
  const std::optional<std::string> folder = GetPathForName(name);
  if (!folder) return;
  std::error_code error;
  if (fs::exists(*folder, error)) fs::remove_all(*folder);
}

bool ArchivesCache::OnAddData(const std::string& name, const std::vector<uint8_t>& data) {
  const std::optional<std::string> target = GetPathForName(name);
  if (!target) throw std::runtime_error("the archive's name may not be used as a path");
  Platform::Archive::ZipArchiveReader zip(data, MAX_ENTRIES);
  // Every entry is checked before anything is written.
  uint64_t total = 0;
  std::vector<fs::path> places;
  places.reserve(zip.Entries().size());
  for (const auto& entry : zip.Entries()) {
    std::string refused;
    if (!Platform::Files::IsPlainRelativePath(entry.Name, refused)) {
      throw std::runtime_error("entry refused, nothing unpacked: " + refused);
    }
    if (entry.Size > MAX_ENTRY_BYTES) throw std::runtime_error("entry \"" + entry.Name + "\" is larger than allowed");
    total += entry.Size;
    if (total > MAX_TOTAL_BYTES) throw std::runtime_error("the archive unpacks to more than allowed");
    std::string relative = entry.Name;
    if (entry.IsDirectory) relative.pop_back();
    places.push_back(fs::path(*target) / relative);
  }
  // Every entry is read (sizes and checksums checked) and no file may stand
  // where another entry needs a folder, before anything is written.
  std::vector<std::vector<uint8_t>> contents(places.size());
  std::set<std::string> filePaths;
  for (size_t i = 0; i < places.size(); ++i) {
    if (!zip.Entries()[i].IsDirectory) filePaths.insert(places[i].generic_string());
  }
  for (size_t i = 0; i < places.size(); ++i) {
    for (fs::path parent = places[i].parent_path(); parent.generic_string().size() > target->size(); parent = parent.parent_path()) {
      if (filePaths.count(parent.generic_string()) != 0) {
        throw std::runtime_error("entry refused, nothing unpacked: \"" + zip.Entries()[i].Name + "\" lies inside a file entry");
      }
    }
    if (zip.Entries()[i].IsDirectory && filePaths.count(places[i].generic_string()) != 0) {
      throw std::runtime_error("entry refused, nothing unpacked: \"" + zip.Entries()[i].Name + "\" is a file and a folder");
    }
    if (!zip.Entries()[i].IsDirectory) contents[i] = zip.Read(i, MAX_ENTRY_BYTES);
  }
  // A link an older version left inside may not lead out either.
  for (size_t i = 0; i < places.size(); ++i) {
    std::string refused;
    std::string relative = zip.Entries()[i].Name;
    if (zip.Entries()[i].IsDirectory) relative.pop_back();
    Platform::Files::PathGuardOptions options;
    options.BackslashIsSeparator = false;
    options.FolderName = "the archive's folder";
    if (!Platform::Files::ResolveInside(*target, relative, refused, options)) {
      throw std::runtime_error("entry refused, nothing unpacked: " + refused);
    }
  }
  fs::create_directories(*target);
  for (size_t i = 0; i < places.size(); ++i) {
    const auto& entry = zip.Entries()[i];
    if (entry.IsDirectory) {
      fs::create_directories(places[i]);
      continue;
    }
    fs::create_directories(places[i].parent_path());
    if (!WriteCacheFile(places[i], contents[i].data(), contents[i].size())) {
      throw std::runtime_error("can't write " + places[i].string());
    }
    std::vector<uint8_t>().swap(contents[i]);
  }
  return true;
}

// --- ResourceFilesCache --------------------------------------------------------------------

namespace {
std::unique_ptr<ResourceFilesCache>& FilesCacheCell() {
  static std::unique_ptr<ResourceFilesCache>* cell = new std::unique_ptr<ResourceFilesCache>();
  return *cell;
}
std::string DefaultCacheRoot() {
  const std::optional<std::string> root = ArchivesCache::ROOT_PATH();
  // Without a data folder the cache lives in the temporary folder for this run.
  return root ? *root : (fs::temp_directory_path() / "hero-client-ArchivesCache").string();
}
}  // namespace

ResourceFilesCache::ResourceFilesCache(std::string root) : mArchivesCache(std::make_unique<ArchivesCache>(std::move(root))) {}

ResourceFilesCache& ResourceFilesCache::Instance() {
  auto& cell = FilesCacheCell();
  if (!cell) cell.reset(new ResourceFilesCache(DefaultCacheRoot()));
  return *cell;
}

void ResourceFilesCache::Init() { FilesCacheCell().reset(new ResourceFilesCache(DefaultCacheRoot())); }

void ResourceFilesCache::InitWithRoot(const std::string& root) { FilesCacheCell().reset(new ResourceFilesCache(root)); }

namespace {
[[noreturn]] void UnsupportedCacheType(ResourceFileType type) {
  throw UnsupportedTypeError(ToString(type) + " type is not supported");
}
}  // namespace

bool ResourceFilesCache::AddItem(const std::string& name, ResourceFileType type, const std::string& hash,
                                 const std::vector<uint8_t>& data) {
  if (type != ResourceFileType::Archive) UnsupportedCacheType(type);
  return mArchivesCache->Add(name, hash, data);
}

bool ResourceFilesCache::IsResourceItemCached(const std::string& name, ResourceFileType type, const std::string& hash) const {
  if (type != ResourceFileType::Archive) UnsupportedCacheType(type);
  return mArchivesCache->IsVersionCached(name, hash);
}

void ResourceFilesCache::DeleteItem(const std::string& name, ResourceFileType type) {
  if (type != ResourceFileType::Archive) UnsupportedCacheType(type);
  mArchivesCache->Delete(name);
}

}  // namespace Client::Resources

/*
 * Reads resource files from disk or a URL and keeps downloaded archives unpacked on disk.
 * ResourceFilesCache holds the one ArchivesCache of the process and passes calls for archives on
 * to it. AbstractCache::Add checks the data against its hash, lets ArchivesCache::OnAddData unpack
 * it, and writes the hash file last; IsVersionCached looks at that hash file alone. Unpacking goes
 * through a staging folder under the same root, and whatever it refuses it throws, which Add turns
 * into a log line and false.
 */
#include "client/app/resources/FileCaches.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
#include "client/app/config/YALGameConfig.h"
#include "platform/archive/ZipArchive.h"
#include "platform/files/Files.h"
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
  // Set anew by each read, so Found() speaks for the latest one; before the first read it is
  // false.
  mFound = true;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ResourceFile::ReadAllText() {
  // The bytes are taken over as they are: no encoding is converted and a byte order mark stays in
  // the text. Found() is set by the read underneath.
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
  // The calling thread blocks here, looking once a millisecond. With a time-out of 30 seconds the
  // loop gives up after 35.
  while (!request.isDone()) {
    if (std::chrono::steady_clock::now() > deadline) {
      request.Abort();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Two failures end here: a request still open when the wait ran out, and one that ended with an
  // error. The first may carry no error text, so the log then says "no answer".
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

bool MakeCacheFolders(const std::string& path) { return Platform::Files::MakePrivateFolders(path); }

// write may take fewer bytes than it was given, so the loop goes on from what is done: of 10 bytes
// with 4 taken, the next call starts at data + 4 with 6 left. A size of zero succeeds without a
// write.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    // A signal that interrupts the call before anything was written is no failure; the same piece
    // is tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, otherwise a descriptor that takes nothing would keep the loop
    // running for ever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The whole file; a link in its place is not followed.
bool WriteCacheFile(const std::string& path, const uint8_t* data, size_t size) {
  // O_TRUNC empties an older file first, so a write that fails part way leaves a short file. For a
  // hash file that is harmless: a partial hash does not equal the expected one. Mode 0600 applies
  // only when the file is created here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, data, size);
  // close stands first so that it runs even after a failed write. Its own failure counts as well,
  // because a file system may report a write error only then.
  return ::close(fd) == 0 && written;
}

// An archive name: a plain relative path (it may hold folders).
bool CacheNameUsable(const std::string& name) {
  std::string refused;
  // A trailing slash is refused because suffixes are added to the name: "maps/" would give
  // "maps/.hash", a file inside the folder instead of beside it.
  return Platform::Files::IsPlainRelativePath(name, refused) && name.back() != '/';
}

}  // namespace

// OnPostInit is not called from here: during a base constructor a virtual call does not reach the
// derived class. The derived constructor calls Init() itself, as ArchivesCache does, and by then
// the root folder has been asked for.
AbstractCache::AbstractCache(std::string rootPath) : mRootPath(std::move(rootPath)) {
  MakeCacheFolders(mRootPath);
}

void AbstractCache::Clear() {
  std::error_code error;
  fs::remove_all(mRootPath, error);
}

// The hash file lies beside the entry's folder, not in it: "maps/a" unpacks to <root>/maps/a and
// has its hash in <root>/maps/a.hash. Unpacked files therefore can't overwrite it.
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
  // The whole content must match, letter case included, and one extra newline makes the entry
  // count as not cached. The unpacked files themselves are not looked at.
  return text == hash;
}

// Gives false for every failure that arrives as a std::exception, so callers need no try block.
// Until the last step the new hash is nowhere on disk, and a failed add never shows the new
// version as cached.
bool AbstractCache::Add(const std::string& name, const std::string& hash, const std::vector<uint8_t>& data) {
  try {
    const std::optional<std::string> hashFile = HashFilePath(name);
    if (!hashFile) {
      Log::e("{0}({1}): refused {2}: the name may not be used as a path", TypeName(), mRootPath, name);
      return false;
    }
    const std::string computed = Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(data.data(), data.size()));
    // This is a plain text comparison, so the given hash must be written in the very form
    // GetMd5Hash produces. It comes before OnAddData, so data with another hash never reaches the
    // archive reader.
    if (computed != hash) {
      Log::e("Cache: data {0} is corrupt. It's hash {1}. Hash in RuntimeAssetBundlesInfo {2}", name, computed, hash);
      return false;
    }
    if (!OnAddData(name, data)) return false;
    // The name may hold folders: for "maps/a" the folder <root>/maps must exist before a.hash can
    // be created in it.
    MakeCacheFolders(fs::path(*hashFile).parent_path().string());
    if (!WriteCacheFile(*hashFile, reinterpret_cast<const uint8_t*>(hash.data()), hash.size())) {
      throw std::runtime_error("the hash file can't be written");
    }
    return true;
  } catch (const std::exception& e) {
    Log::e("{0}({1}): exception during add {2} - {3}", TypeName(), mRootPath, name, std::string(e.what()));
    return false;
  }
}

// The hash file goes first. If removing the folder then stops half way, the entry already counts
// as not cached and won't be taken for a whole one. An unusable name does nothing.
void AbstractCache::Delete(const std::string& name) {
  try {
    const std::optional<std::string> hashFile = HashFilePath(name);
    if (!hashFile) return;
    std::error_code error;
    if (fs::exists(*hashFile, error)) {
      Log::d("{0}({1}): delete {2}", TypeName(), mRootPath, name);
      // The throwing form is used on purpose of control flow: a hash file that can't be removed
      // ends in the catch below, and OnDelete does not run, so the files stay together with their
      // hash.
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

// Works in a fixed order: check all entries, check what is already on disk, check the room, unpack
// into staging, move into place. Each refusal is thrown for Add to log, and those before the move
// leave the target's files as they were.
bool ArchivesCache::OnAddData(const std::string& name, const std::vector<uint8_t>& data) {
  const std::optional<std::string> target = GetPathForName(name);
  if (!target) throw std::runtime_error("the archive's name may not be used as a path");
  Platform::Archive::ZipArchiveReader zip(data, readOptions());
  const auto& entries = zip.Entries();
  // Every entry is checked before anything is written: its name, its size,
  // and that no file stands where another entry needs a folder.
  uint64_t total = 0;
  // Runs parallel to entries: relatives[i] is the path of entries[i] without a directory's
  // trailing slash. The unpack and move loops below rely on the shared index.
  std::vector<std::string> relatives;
  relatives.reserve(entries.size());
  std::set<std::string> files;
  std::set<std::string> folders;
  for (const auto& entry : entries) {
    std::string refused;
    if (!Platform::Files::IsPlainRelativePath(entry.Name, refused)) {
      throw std::runtime_error("entry refused, nothing unpacked: " + refused);
    }
    if (entry.Size > MAX_ENTRY_BYTES) throw std::runtime_error("entry \"" + entry.Name + "\" is larger than allowed");
    total += entry.Size;
    // Checked after each entry, so the sum can't wrap: it is at most 1024 MiB before an entry and
    // grows by at most 256 MiB.
    if (total > MAX_TOTAL_BYTES) throw std::runtime_error("the archive unpacks to more than allowed");
    std::string relative = entry.Name;
    if (entry.IsDirectory) {
      // A directory entry's name ends in a slash; without it "a/b/" becomes "a/b", the same form
      // the loop below gives to parent folders, so the set holds each folder once.
      relative.pop_back();
      folders.insert(relative);
    } else {
      files.insert(relative);
    }
    // Archives need not list their folders. For "a/b/c.txt" this adds "a" and "a/b", so that both
    // are checked and created like listed ones.
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
      folders.insert(relative.substr(0, slash));
    }
    relatives.push_back(std::move(relative));
  }
  for (const std::string& folder : folders) {
    if (files.count(folder) != 0) {
      throw std::runtime_error("entry refused, nothing unpacked: \"" + folder + "\" is a file and a folder");
    }
  }
  // What an older version (or anyone else) left in the folder may not lead
  // out of it or stand in the way: the archive's folder lies inside the
  // cache, no link lies on an entry's way, and no folder stands where a file
  // goes or the other way round.
  std::error_code error;
  const fs::path rootReal = fs::weakly_canonical(RootPath(), error);
  // On a first add the target does not exist yet; weakly_canonical resolves the links in the part
  // that does and appends the rest, so two real paths are compared.
  const fs::path targetReal = fs::weakly_canonical(*target, error);
  if (error || !Platform::Files::IsInside(rootReal, targetReal)) {
    throw std::runtime_error("entry refused, nothing unpacked: the archive's folder leads out of the cache");
  }
  const auto present = [&](const std::string& relative, bool wantFolder) {
    struct stat st {};
    const std::string full = *target + "/" + relative;
    // Nothing at the place means nothing in the way. lstat looks at a link itself, where stat
    // would report what it points to and the link check below could not work.
    if (::lstat(full.c_str(), &st) != 0) return;
    if (S_ISLNK(st.st_mode)) throw std::runtime_error("entry refused, nothing unpacked: \"" + relative + "\" is a link");
    if (S_ISDIR(st.st_mode) != wantFolder) {
      throw std::runtime_error("entry refused, nothing unpacked: \"" + relative + "\" is in the way of " +
                               (wantFolder ? "a folder" : "a file"));
    }
  };
  for (const std::string& folder : folders) present(folder, true);
  for (const std::string& file : files) present(file, false);

  // The files this version replaces give their room back; what it adds
  // must fit under the cap with everything else kept.
  uint64_t replaced = 0;
  // Only files the new archive names are counted as replaced. Others already in the target folder
  // are not removed by the moves below and stay part of the kept bytes.
  for (const std::string& file : files) {
    struct stat st {};
    const std::string full = *target + "/" + file;
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) replaced += static_cast<uint64_t>(st.st_size);
  }
  const uint64_t kept = KeptBytes();
  const uint64_t cap = MaxKeptBytes();
  // With 100 bytes kept, 30 replaced and 50 new, the result is 120. The comparison keeps the
  // unsigned subtraction from wrapping to a huge number. Exactly reaching the cap is allowed.
  const uint64_t after = (kept > replaced ? kept - replaced : 0) + total;
  if (after > cap) {
    throw std::runtime_error("refused, nothing unpacked: keeping it would take the archives to " + std::to_string(after) +
                             " bytes, past their cap of " + std::to_string(cap));
  }

  // Every entry streams, a chunk at a time, into a private folder beside
  // the archives (its sizes and checksums checked as it goes); only when all
  // of them have read whole do the files move into place, so a refused
  // archive leaves nothing behind and the old version stays.
  std::string staging = RootPath() + "/" + STAGING_PREFIX + "XXXXXX";
  // mkdtemp writes the chosen name over the X's, so staging holds the real path from here on.
  // Lying under the cache's root keeps staging on the archives' file system, which rename needs.
  if (::mkdtemp(staging.data()) == nullptr) throw std::runtime_error("can't create a folder to unpack into");
  struct StagingHolder {
    std::string Path;
    // Runs on each way out, a throw included; after a successful move only empty folders are left
    // to remove. The error code form keeps the destructor from throwing while another exception is
    // under way.
    ~StagingHolder() {
      std::error_code ignored;
      fs::remove_all(Path, ignored);
    }
  } stagingHolder{staging};
  for (const std::string& folder : folders) {
    const std::string full = staging + "/" + folder;
    if (::mkdir(full.c_str(), 0700) != 0) throw std::runtime_error("can't create " + full);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].IsDirectory) continue;
    const std::string full = staging + "/" + relatives[i];
    // O_EXCL refuses an archive that names the same file twice: the set of files hides the repeat,
    // but the second open finds the first one's file and fails.
    const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("can't write " + full);
    struct FdHolder {
      int Fd;
      ~FdHolder() {
        if (Fd >= 0) ::close(Fd);
      }
    } fdHolder{fd};
    zip.ReadTo(i, MAX_ENTRY_BYTES, [&](const uint8_t* piece, size_t pieceSize) {
      if (!WriteAll(fd, piece, pieceSize)) throw std::runtime_error("can't write " + full);
    });
    // Handing the descriptor back before closing it makes sure it is closed once only, and lets
    // the result of close be checked, which the holder's destructor can't do.
    fdHolder.Fd = -1;
    if (::close(fd) != 0) throw std::runtime_error("can't write " + full);
  }
  fs::create_directories(*target);
  // A folder's name sorts before the names inside it.
  for (const std::string& folder : folders) {
    const std::string full = *target + "/" + folder;
    // A folder left by the version before is fine here, as the check above has already found it to
    // be a real folder and not a link.
    if (::mkdir(full.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("can't create " + full);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].IsDirectory) continue;
    const std::string from = staging + "/" + relatives[i];
    const std::string to = *target + "/" + relatives[i];
    // rename puts the new file over an old one in a single step, so a reader opening the path gets
    // either the old or the new content, not a half-written file.
    if (::rename(from.c_str(), to.c_str()) != 0) throw std::runtime_error("can't move " + from + " to " + to);
  }
  return true;
}

uint64_t ArchivesCache::MaxKeptBytes() const {
  // A value set by SetMaxKeptBytes wins even when it is zero; in the configuration, zero or less
  // means the default.
  if (mMaxKeptBytes) return *mMaxKeptBytes;
  const int32_t configured = Client::YALGameConfig::Data().archivesCacheMaxMiB;
  // Widened before multiplying: 4096 MiB is 4294967296 bytes, more than 32 bits can hold.
  return configured > 0 ? static_cast<uint64_t>(configured) * 1024 * 1024 : DEFAULT_MAX_KEPT_BYTES;
}

// Hash files and anything else under the root count too, not only unpacked archives. A missing
// root gives zero, and a file whose size can't be read is left out.
uint64_t ArchivesCache::KeptBytes() const {
  uint64_t bytes = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(RootPath(), error), end; !error && it != end; it.increment(error)) {
    std::error_code sizeError;
    if (it->is_symlink(sizeError) || !it->is_regular_file(sizeError)) continue;
    const uintmax_t size = it->file_size(sizeError);
    if (!sizeError) bytes += size;
  }
  return bytes;
}

void ArchivesCache::OnPostInit() {
  // Folders of unpacks a past run did not finish.
  std::error_code error;
  for (fs::directory_iterator it(RootPath(), error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // rfind from position 0 only tests whether the name starts with the prefix. is_directory
    // follows links, so a link to a folder has to be ruled out separately.
    if (name.rfind(STAGING_PREFIX, 0) == 0 && it->is_directory(error) && !it->is_symlink(error)) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
}

const Platform::Archive::ZipReadOptions& ArchivesCache::readOptions() {
  static const Platform::Archive::ZipReadOptions options{MAX_ENTRIES, true};
  return options;
}

// --- ResourceFilesCache --------------------------------------------------------------------

namespace {
std::unique_ptr<ResourceFilesCache>& FilesCacheCell() {
  // The holder is never freed, so the cache stays usable for code that runs while static objects
  // are destroyed at exit.
  static std::unique_ptr<ResourceFilesCache>* cell = new std::unique_ptr<ResourceFilesCache>();
  return *cell;
}
std::string DefaultCacheRoot() {
  const std::optional<std::string> root = ArchivesCache::ROOT_PATH();
  if (root) return *root;
  // Without a data folder the cache lives for this run in a private folder
  // of its own (mkdtemp's name, mode 0700), never at a name known before.
  static const std::string runFolder = [] {
    std::string pattern = (fs::temp_directory_path() / "hero-client-cache-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern + "/ArchivesCache" : std::string();
  }();
  return runFolder;
}
}  // namespace

ResourceFilesCache::ResourceFilesCache(std::string root) : mArchivesCache(std::make_unique<ArchivesCache>(std::move(root))) {}

ResourceFilesCache& ResourceFilesCache::Instance() {
  auto& cell = FilesCacheCell();
  if (!cell) cell.reset(new ResourceFilesCache(DefaultCacheRoot()));
  return *cell;
}

// The former cache object is destroyed, so references obtained earlier from Instance() or
// archivesCache() must not be used any more, and a cap set on it is lost. The files on disk are
// not touched.
void ResourceFilesCache::Init() { FilesCacheCell().reset(new ResourceFilesCache(DefaultCacheRoot())); }

void ResourceFilesCache::InitWithRoot(const std::string& root) { FilesCacheCell().reset(new ResourceFilesCache(root)); }

namespace {
[[noreturn]] void UnsupportedCacheType(ResourceFileType type) {
  throw UnsupportedTypeError(ToString(type) + " type is not supported");
}
}  // namespace

bool ResourceFilesCache::AddItem(const std::string& name, ResourceFileType type, const std::string& hash,
                                 const std::vector<uint8_t>& data) {
  // The type is checked before the cache is reached, so an unsupported one throws without changing
  // anything on disk.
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

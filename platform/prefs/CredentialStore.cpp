/*
 * Keeps named secrets in process memory, in a private JSON file or in the desktop's Secret Service
 * through libsecret. OpenCredentialStore picks the service when it answers and the data folder has
 * an id, and the file otherwise. The file store caches nothing: each call loads the whole file,
 * and a change is load, edit and replace under a mutex and then a lock file. Apart from that
 * choice, CredentialStore hands out whichever store SetCredentialStore installed last, or a
 * built-in memory store when there is none.
 */
#include "platform/prefs/CredentialStore.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libsecret/secret.h>

#include "platform/files/Files.h"
#include "platform/json/Json.h"

namespace Platform::Prefs {

// --- Memory --------------------------------------------------------------------------------

std::optional<std::string> MemoryCredentialStore::Read(std::string_view name) {
  std::lock_guard<std::mutex> lock(mLock);
  auto it = mEntries.find(name);
  if (it == mEntries.end()) return std::nullopt;
  // The result is built before the lock is released, so a later Write or Delete can't change what
  // the caller holds.
  return it->second;
}

bool MemoryCredentialStore::Write(std::string_view name, std::string_view secret) {
  std::lock_guard<std::mutex> lock(mLock);
  mEntries[std::string(name)] = std::string(secret);
  return true;
}

void MemoryCredentialStore::Delete(std::string_view name) {
  std::lock_guard<std::mutex> lock(mLock);
  if (auto it = mEntries.find(name); it != mEntries.end()) mEntries.erase(it);
}

// --- File ----------------------------------------------------------------------------------

namespace {

// The process id keeps two processes apart and the counter two calls within one. The name extends
// the final path, so both files share a folder and the later rename stays on one file system.
std::string CredentialTempPath(const std::string& path) {
  static std::atomic<uint64_t> counter{0};
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
}

// Holds the folder's lock file while one store reads or rewrites the file:
// two processes (or two store objects) never lose each other's entries. A
// lock that can't be had (no folder yet, a read-only folder) leaves the
// store as it would be without one.
class CredentialFileLock {
 public:
  // Readers share the lock, writers hold it alone. flock belongs to the opened file, not to the
  // process, so two stores in one process exclude each other as well.
  CredentialFileLock(const std::string& folder, bool exclusive) {
    const std::string path = folder + "/credentials.lock";
    mFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mFd < 0) return;
    // Only a wait broken by a signal is repeated; any other failure ends the loop and the store
    // goes on without the lock.
    while (::flock(mFd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
  }
  ~CredentialFileLock() {
    // Closing releases the lock. The lock file itself stays: if it were removed, a newcomer could
    // lock a fresh file while another still holds the old one.
    if (mFd >= 0) ::close(mFd);
  }
  CredentialFileLock(const CredentialFileLock&) = delete;
  CredentialFileLock& operator=(const CredentialFileLock&) = delete;

 private:
  int mFd = -1;
};

}  // namespace

FileCredentialStore::FileCredentialStore(std::string folder) : mFolder(std::move(folder)) {}

std::string FileCredentialStore::FilePath() const { return mFolder + "/" + FILE_NAME; }

std::string FileCredentialStore::LastError() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mLastError;
}

// Call with mLock held, since failures are noted in mLastError. A missing file gives an empty map
// and leaves mLastError alone; a refused or unparsable one gives an empty map and sets it.
std::map<std::string, std::string, std::less<>> FileCredentialStore::Load() {
  std::map<std::string, std::string, std::less<>> entries;
  const std::string path = FilePath();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return entries;
  struct stat st {};
  // The checks look at the opened descriptor, not the path, so they apply to the very file that is
  // read. Any group or other permission bit refuses it: 0640 & 077 is 040, while 0600 & 077 is 0.
  // The size limit is 1,048,576 bytes, inclusive.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
      st.st_size > (1 << 20)) {
    mLastError = "the credential file " + path + " is not private to this user: not read";
    ::close(fd);
    return entries;
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  text.resize(Platform::Files::ReadUpTo(fd, text.data(), text.size()));
  ::close(fd);
  try {
    Json::Value root = Json::ParseObject(text);
    for (auto it = root.begin(); it != root.end(); ++it) {
      // Values that aren't strings are passed over, so they are gone after the next rewrite.
      if (it->is_string()) entries[it.key()] = it->get<std::string>();
    }
  } catch (const std::exception& e) {
    mLastError = std::string("the credential file does not read: ") + e.what();
    // A failure midway must not return half of the entries.
    entries.clear();
  }
  return entries;
}

// Writes a complete new file beside the old one and renames it into place, so a reader finds
// either the old content or the new, never a part. Call with mLock held, and after taking the
// exclusive file lock.
bool FileCredentialStore::Store(const std::map<std::string, std::string, std::less<>>& entries) {
  if (::mkdir(mFolder.c_str(), 0700) != 0 && errno != EEXIST) {
    mLastError = "can't create " + mFolder + ": " + std::strerror(errno);
    return false;
  }
  Json::Value root = Json::Value::object();
  for (const auto& [k, v] : entries) root[k] = v;
  const std::string text = Json::Dump(root);
  const std::string path = FilePath();
  const std::string temp = CredentialTempPath(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    mLastError = "can't create " + temp + ": " + std::strerror(errno);
    return false;
  }
  // The umask may only narrow the mode; make it exactly 0600 all the same.
  ::fchmod(fd, 0600);
  // write may take fewer bytes than asked: of 100 bytes, a first call that takes 60 leaves 40 to
  // send from offset 60.
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      mLastError = "can't write " + temp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  // Comes after the fsync, so that the name doesn't point to data that has yet to reach the disk.
  // On failure the old file is still whole and only the temporary one is removed.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    mLastError = "can't replace " + path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  mLastError.clear();
  return true;
}

std::optional<std::string> FileCredentialStore::Read(std::string_view name) {
  std::lock_guard<std::mutex> lock(mLock);
  // The mutex comes before the file lock here, in Write and in Delete; keep that one order, or two
  // threads could each wait for the other.
  const CredentialFileLock fileLock(mFolder, false);
  auto entries = Load();
  auto it = entries.find(name);
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

bool FileCredentialStore::Write(std::string_view name, std::string_view secret) {
  std::lock_guard<std::mutex> lock(mLock);
  // The folder first, so that the lock file has a place.
  if (::mkdir(mFolder.c_str(), 0700) != 0 && errno != EEXIST) {
    mLastError = "can't create " + mFolder + ": " + std::strerror(errno);
    return false;
  }
  const CredentialFileLock fileLock(mFolder, true);
  // Loaded under the exclusive lock, so entries another process has just added are carried into
  // the rewrite.
  auto entries = Load();
  entries[std::string(name)] = std::string(secret);
  return Store(entries);
}

void FileCredentialStore::Delete(std::string_view name) {
  std::lock_guard<std::mutex> lock(mLock);
  // Exclusive from the start, because flock doesn't turn a shared lock into an exclusive one
  // atomically and another writer could slip in between.
  const CredentialFileLock fileLock(mFolder, true);
  auto entries = Load();
  auto it = entries.find(name);
  // An unknown name leaves the file untouched.
  if (it == entries.end()) return;
  entries.erase(it);
  // Removing the last entry removes the file; the next Load treats its absence as an empty store.
  if (entries.empty()) {
    ::unlink(FilePath().c_str());
    return;
  }
  Store(entries);
}

// --- Secret Service ------------------------------------------------------------------------

namespace {

// An item is found by the schema name plus its "name" and "folder" attributes. Changing any of
// these would leave secrets already stored out of reach.
const SecretSchema* CredentialSchema() {
  static const SecretSchema schema = {"hero.client.credential",
                                      SECRET_SCHEMA_NONE,
                                      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Accepts 16 bytes written as 32 lower-case hex digits, the form FolderId produces; upper case is
// refused.
bool IsFolderId(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The id file's text when it is a regular file of ours, private, holding an id.
std::optional<std::string> ReadFolderId(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // One byte more than an id, so that a longer file shows itself: an id followed by a line break
  // reads as 33 bytes and is refused.
  char text[33] = {};
  ssize_t got = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0) {
    got = ::read(fd, text, 33);
  }
  ::close(fd);
  if (got != 32 || !IsFolderId(std::string_view(text, 32))) return std::nullopt;
  return std::string(text, 32);
}

}  // namespace

SecretServiceCredentialStore::SecretServiceCredentialStore(std::string folderId) : mFolderId(std::move(folderId)) {}

// Returns the folder's lasting id, creating it on first use. The folder must exist already;
// without it, or when the file can't be used, the result is nullopt.
std::optional<std::string> SecretServiceCredentialStore::FolderId(const std::string& dataFolder) {
  const std::string path = dataFolder + "/" + ID_FILE_NAME;
  if (std::optional<std::string> id = ReadFolderId(path)) return id;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return std::nullopt;  // there, but not an id of ours
  unsigned char bytes[16];
  std::random_device device;
  // Four 32-bit words fill the 16 bytes.
  for (size_t i = 0; i < sizeof bytes; i += 4) {
    const uint32_t word = device();
    std::memcpy(bytes + i, &word, 4);
  }
  static const char* const HEX = "0123456789abcdef";
  std::string id;
  // High half first: 0xAF gives 10 and 15, hence "af".
  for (unsigned char b : bytes) {
    id += HEX[b >> 4];
    id += HEX[b & 15];
  }
  // O_EXCL: two runs making the id at once agree on the first one's.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? ReadFolderId(path) : std::nullopt;
  const bool written = ::write(fd, id.data(), id.size()) == static_cast<ssize_t>(id.size());
  ::close(fd);
  // A partial file must not stay: later runs would find something there that isn't an id and give
  // up each time.
  if (!written) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  return id;
}

std::optional<std::string> SecretServiceCredentialStore::Read(std::string_view name) {
  const std::string n(name);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(CredentialSchema(), nullptr, &error, "name", n.c_str(), "folder",
                                              mFolderId.c_str(), nullptr);
  // A failed lookup and an absent entry look the same to the caller: both end as nullopt.
  if (error != nullptr) g_error_free(error);
  if (secret == nullptr) return std::nullopt;
  std::string value(secret);
  // The library's own free function wipes the secret before releasing it, so the copy has to be
  // made first.
  secret_password_free(secret);
  return value;
}

bool SecretServiceCredentialStore::Write(std::string_view name, std::string_view secret) {
  const std::string n(name);
  const std::string s(secret);
  GError* error = nullptr;
  const std::string label = "hero client: " + n;
  // Storing under attributes that already exist updates that item instead of adding a second. The
  // label is only for display in keyring tools; lookups don't use it.
  const gboolean ok = secret_password_store_sync(CredentialSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), s.c_str(),
                                                 nullptr, &error, "name", n.c_str(), "folder", mFolderId.c_str(), nullptr);
  if (error != nullptr) g_error_free(error);
  return ok != 0;
}

void SecretServiceCredentialStore::Delete(std::string_view name) {
  const std::string n(name);
  GError* error = nullptr;
  secret_password_clear_sync(CredentialSchema(), nullptr, &error, "name", n.c_str(), "folder", mFolderId.c_str(),
                             nullptr);
  // Failures are dropped, so the caller can't tell whether anything was removed.
  if (error != nullptr) g_error_free(error);
}

bool SecretServiceCredentialStore::Available() {
  // Without a named session bus libsecret would try to launch one.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus == nullptr || *bus == '\0') return false;
  GError* error = nullptr;
  // No flags: this only reaches the service, without opening a session or loading collections. The
  // reference is given back at once, as the answer is all that is needed.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (error != nullptr) {
    g_error_free(error);
    if (service != nullptr) g_object_unref(service);
    return false;
  }
  if (service == nullptr) return false;
  g_object_unref(service);
  return true;
}

// The id keeps data folders apart within the user's one keyring. Without a service or an id the
// secrets go to a file in the folder itself; nothing is moved from one store to the other.
std::unique_ptr<ICredentialStore> OpenCredentialStore(const std::string& dataFolder) {
  if (SecretServiceCredentialStore::Available()) {
    if (std::optional<std::string> id = SecretServiceCredentialStore::FolderId(dataFolder)) {
      return std::make_unique<SecretServiceCredentialStore>(*id);
    }
  }
  return std::make_unique<FileCredentialStore>(dataFolder);
}

// --- Installed store -----------------------------------------------------------------------

namespace {
MemoryCredentialStore& BuiltInCredentialStore() {
  // Never deleted, so references to it stay valid even while static objects are destroyed at exit.
  static MemoryCredentialStore* store = new MemoryCredentialStore();
  return *store;
}
std::atomic<ICredentialStore*> gInstalledCredentialStore{nullptr};
}  // namespace

// The acquire load pairs with the exchange in SetCredentialStore, so a thread that sees a new
// store also sees it fully built.
ICredentialStore& CredentialStore() {
  ICredentialStore* s = gInstalledCredentialStore.load(std::memory_order_acquire);
  return s != nullptr ? *s : BuiltInCredentialStore();
}

// Returns the store installed before, or null if it was the built-in one; passing null brings the
// built-in one back. Nothing is deleted here: the installer keeps ownership and must keep the
// store alive while references from CredentialStore are in use.
ICredentialStore* SetCredentialStore(ICredentialStore* store) {
  return gInstalledCredentialStore.exchange(store, std::memory_order_acq_rel);
}

}  // namespace Platform::Prefs

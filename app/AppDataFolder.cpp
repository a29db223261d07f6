/*
 * Opens the folder a run keeps its state in, and refuses it before use if it cannot serve. Open
 * makes the folder, tries a write, moves old state aside when asked, and only then checks what is
 * kept. Each failing step fills the error and returns null. A temporary folder is removed by the
 * destructor, also when a later step of Open fails; a named one stays.
 */
#include "app/AppDataFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/json/Json.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/Preferences.h"
#include "servers/store/StateFolder.h"

namespace ClientApp {

namespace fs = std::filesystem;

namespace {

std::string FolderQuoted(const fs::path& path) { return "'" + path.string() + "'"; }

// What the data folder keeps of the player, beside the archive cache and
// the built-in files a run writes again.
std::vector<fs::path> KeptState(const fs::path& root) {
  return {root / AppDataFolder::SERVERS, root / Platform::Prefs::FileCredentialStore::FILE_NAME,
          root / AppDataFolder::PREFERENCES, root / "device-id",
          root / Platform::Prefs::SecretServiceCredentialStore::ID_FILE_NAME};
}

// Tries a real write instead of reading permission bits, so a full disk or a read-only mount shows
// too. Gives the system's reason, or none when the file was taken.
std::optional<std::string> TakesAFile(const fs::path& root) {
  const fs::path probe = root / (".probe-" + std::to_string(::getpid()));
  // O_NOFOLLOW makes a link under the probe's name fail the open, where O_TRUNC would otherwise
  // empty the link's target.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::string(std::strerror(errno));
  const bool written = ::write(fd, "ok", 2) == 2;
  // Saved at once, since close and unlink may overwrite errno.
  const int writeErrno = errno;
  ::close(fd);
  ::unlink(probe.c_str());
  if (!written) return std::string(std::strerror(writeErrno));
  return std::nullopt;
}

std::optional<std::string> ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::unique_ptr<AppDataFolder> AppDataFolder::Open(const std::optional<std::string>& named, bool reset,
                                                   std::string& error) {
  std::error_code code;
  std::unique_ptr<AppDataFolder> folder;
  if (named) {
    // Made absolute now, so a later change of the working directory does not move the root.
    const fs::path root = fs::absolute(*named, code);
    fs::create_directories(root, code);
    if (code || !fs::is_directory(root)) {
      error = "the data folder " + FolderQuoted(root) + " cannot be made: " +
              (code ? code.message() : std::string("it is no folder"));
      return nullptr;
    }
    folder.reset(new AppDataFolder(root, false));
  } else {
    // mkdtemp replaces the X's in this buffer, so afterwards the pattern is the made folder's own
    // path.
    std::string pattern = (fs::temp_directory_path(code) / "client-app-XXXXXX").string();
    if (code || mkdtemp(pattern.data()) == nullptr) {
      error = "no temporary data folder could be made";
      return nullptr;
    }
    folder.reset(new AppDataFolder(pattern, true));
  }
  if (std::optional<std::string> reason = TakesAFile(folder->mRoot)) {
    error = "the data folder " + FolderQuoted(folder->mRoot) + " is not writable (" + *reason +
            "): the player's progress cannot be kept there";
    return nullptr;
  }
  // The reset comes before the check, so damaged state can be moved away instead of stopping the
  // run.
  if (reset && !folder->MoveStateAside(error)) return nullptr;
  if (std::optional<std::string> problem = folder->CheckKeptState()) {
    error = "the data folder " + FolderQuoted(folder->mRoot) + " cannot be used: " + *problem +
            "; nothing was changed (--reset starts afresh and keeps the old state aside)";
    return nullptr;
  }
  return folder;
}

AppDataFolder::~AppDataFolder() {
  if (!mTemporary) return;
  std::error_code ignored;
  fs::remove_all(mRoot, ignored);
}

bool AppDataFolder::MoveStateAside(std::string& error) {
  std::error_code code;
  std::vector<fs::path> kept;
  for (const fs::path& path : KeptState(mRoot)) {
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // kept and is moved.
    if (fs::exists(fs::symlink_status(path, code))) kept.push_back(path);
  }
  if (kept.empty()) return true;
  // The first free number is taken: with replaced-1 and replaced-2 there, the state goes to
  // replaced-3. Earlier sets are never overwritten, and after 9999 the reset fails.
  for (int32_t n = 1; n < 10000; ++n) {
    const fs::path target = mRoot / (REPLACED + std::to_string(n));
    if (fs::exists(fs::symlink_status(target, code))) continue;
    if (::mkdir(target.c_str(), 0700) != 0) {
      error = "the data folder's old state cannot be moved aside: " + FolderQuoted(target) + " cannot be made (" +
              std::strerror(errno) + ")";
      return false;
    }
    for (const fs::path& path : kept) {
      // The target lies inside the root, so a move is normally a plain rename and copies no
      // contents.
      fs::rename(path, target / path.filename(), code);
      if (code) {
        error = "the data folder's old state cannot be moved aside: " + FolderQuoted(path) + " stays (" +
                code.message() + ")";
        return false;
      }
    }
    mMovedAside = target;
    return true;
  }
  error = "the data folder's old state cannot be moved aside: every name for it is taken";
  return false;
}

std::optional<std::string> AppDataFolder::CheckKeptState() const {
  std::error_code code;
  // The account key's store: a private file of the folder's owner, one JSON object.
  const fs::path credentials = mRoot / Platform::Prefs::FileCredentialStore::FILE_NAME;
  if (fs::exists(fs::symlink_status(credentials, code))) {
    struct stat st {};
    // lstat judges a link itself, which is no regular file and so is refused. The mask 077 finds
    // any right of group or others: 0600 gives 0 and passes, 0640 gives 040 and fails.
    if (::lstat(credentials.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
      return "the account key's store " + FolderQuoted(credentials) + " is not private to this user";
    }
    const std::optional<std::string> text = ReadWhole(credentials);
    try {
      // Thrown into the catch below, so an unreadable store and a malformed one end in the same
      // message. A store that does not exist is no problem: a new player has none.
      if (!text) throw Platform::Json::JsonError("it does not read");
      Platform::Json::ParseObject(*text);
    } catch (const std::exception& e) {
      return "the account key's store " + FolderQuoted(credentials) + " is damaged (" + e.what() + ")";
    }
  }
  const fs::path prefs = mRoot / PREFERENCES;
  if (fs::exists(fs::symlink_status(prefs, code))) {
    const std::optional<std::string> text = ReadWhole(prefs);
    try {
      if (!text) throw std::runtime_error("it does not read");
      Platform::Prefs::JsonFilePreferences::FromJson(*text);
    } catch (const std::exception& e) {
      return "the preferences " + FolderQuoted(prefs) + " are damaged (" + e.what() + ")";
    }
  }
  // The servers' state is checked last, so a problem in the client's own files is the one told
  // first.
  return Servers::Store::StateFolder(ServersState()).Check();
}

}  // namespace ClientApp

/*
 * Keeps named pieces of state as files in one private folder, and refuses a file that is not
 * exactly what a write left. Writing builds a two-line header and the bytes in a temporary file,
 * then renames it into place. Reading goes the other way: the file's type, owner, mode and size
 * are checked first, then its header, length and digest. Problems met while reading travel as
 * StateError, while writing reports them through a bool and a string. The folder check turns a
 * StateError into its returned line.
 */
#include "servers/store/StateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <sstream>
#include <system_error>

#include "core/MD5Helper.h"
#include "platform/files/Files.h"

namespace Servers::Store {

namespace fs = std::filesystem;

namespace {

constexpr const char* STATE_MAGIC = "offline-state";
// No state of ours comes near this; a larger file is not read into memory.
constexpr off_t MAX_STATE_BYTES = off_t(64) << 20;

std::string StateQuoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Of the bytes as they are (the text overload would fold them to ASCII).
std::string DigestOf(std::string_view bytes) {
  return Shared::MD5Helper::GetMd5Hash(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The whole file, when it is a regular file of ours that nobody else may read.
std::string ReadPrivateFile(const fs::path& path) {
  // A symbolic link as the last part of the path fails here because of O_NOFOLLOW. The later
  // checks use the descriptor, so they concern the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw StateError(StateQuoted(path) + " does not open: " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw StateError(StateQuoted(path) + " is no regular file");
  }
  // Any permission bit for group or others refuses the file: 0640 & 077 leaves 040, while 0600
  // leaves 0.
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    ::close(fd);
    throw StateError(StateQuoted(path) + " is not private to this user (mode or owner)");
  }
  if (st.st_size > MAX_STATE_BYTES) {
    ::close(fd);
    throw StateError(StateQuoted(path) + " is larger than any state this client keeps");
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  text.resize(Platform::Files::ReadUpTo(fd, text.data(), text.size()));
  ::close(fd);
  return text;
}

struct ParsedState {
  std::string Kind;
  std::string Bytes;
};

// The header checked; `wantKind` empty takes any kind.
ParsedState ParseState(const fs::path& path, const std::string& text, std::string_view wantKind) {
  const size_t first = text.find('\n');
  const size_t second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
  if (second == std::string::npos) throw StateError(StateQuoted(path) + " is damaged: it has no state header");
  std::istringstream head(text.substr(0, first));
  std::string magic, kind;
  // A header that ends before its version leaves -1 here and is refused as damaged. A word that is
  // no number stores 0, which the version comparison refuses.
  int64_t version = -1;
  head >> magic >> kind >> version;
  if (magic != STATE_MAGIC || kind.empty() || version < 0) {
    throw StateError(StateQuoted(path) + " is damaged: its header does not read");
  }
  if (version != StateFolder::FORMAT_VERSION) {
    throw StateError(StateQuoted(path) + " holds state of version " + std::to_string(version) + ", this client keeps version " +
                     std::to_string(StateFolder::FORMAT_VERSION));
  }
  if (!wantKind.empty() && kind != wantKind) {
    throw StateError(StateQuoted(path) + " holds " + kind + " state, not " + std::string(wantKind));
  }
  std::istringstream sums(text.substr(first + 1, second - first - 1));
  int64_t length = -1;
  std::string digest;
  sums >> length >> digest;
  std::string bytes = text.substr(second + 1);
  // The sign is tested before the cast, which would turn a negative length into a huge one. Only
  // the first two newlines separate the header, so the bytes may hold newlines of their own.
  if (length < 0 || static_cast<size_t>(length) != bytes.size() || digest != DigestOf(bytes)) {
    throw StateError(StateQuoted(path) + " is damaged: its length or digest does not match what it holds");
  }
  return ParsedState{kind, std::move(bytes)};
}

// The mode is set on a folder that already existed too, but not on parents made along the way.
bool MakePrivateFolder(const fs::path& root, std::string& error) {
  std::error_code code;
  fs::create_directories(root, code);
  if (code) {
    error = StateQuoted(root) + " cannot be made: " + code.message();
    return false;
  }
  if (::chmod(root.c_str(), 0700) != 0) {
    error = StateQuoted(root) + " cannot be made private: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

std::string StateFolder::Parse(const fs::path& path, const std::string& text, std::string_view kind) {
  return ParseState(path, text, kind).Bytes;
}

std::optional<std::string> StateFolder::Check() const {
  std::string error;
  if (!MakePrivateFolder(mRoot, error)) return error;
  // A file of our own kind is the surest test that the folder takes one.
  const fs::path probe = mRoot / (".probe-" + std::to_string(::getpid()));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, "ok", 2) != 2) {
    // Taken before close and unlink, either of which may change errno.
    const std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::unlink(probe.c_str());
    return StateQuoted(mRoot) + " is not writable: " + reason;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  std::error_code code;
  for (fs::directory_iterator it(mRoot, code), end; !code && it != end; it.increment(code)) {
    // A temporary file left by an interrupted write, such as "a.state.tmp-42", has the extension
    // ".tmp-42" and is passed over.
    if (it->path().extension() != SUFFIX) continue;
    try {
      ParseState(it->path(), ReadPrivateFile(it->path()), {});
    } catch (const StateError& e) {
      return std::string(e.what());
    }
  }
  // A failed step also ends the loop, so the code tells a failure from the folder's end.
  if (code) return StateQuoted(mRoot) + " does not read: " + code.message();
  return std::nullopt;
}

std::optional<std::string> StateFolder::Read(const std::string& name, std::string_view kind) const {
  const fs::path path = PathOf(name);
  std::error_code code;
  // The link itself is looked at, so a dangling one counts as present and is refused on opening
  // instead of passing for missing state.
  if (!fs::exists(fs::symlink_status(path, code))) return std::nullopt;
  return ParseState(path, ReadPrivateFile(path), kind).Bytes;
}

bool StateFolder::Write(const std::string& name, std::string_view kind, std::string_view bytes,
                        std::string& error) const {
  if (!MakePrivateFolder(mRoot, error)) return false;
  const fs::path path = PathOf(name);
  fs::path temp = path;
  temp += ".tmp-" + std::to_string(::getpid());
  // `kind` must be one word without spaces, since the reader splits this line at whitespace. Three
  // bytes of kind "items" give "offline-state items 1", then "3" and the digest.
  std::string text = std::string(STATE_MAGIC) + " " + std::string(kind) + " " + std::to_string(FORMAT_VERSION) + "\n" +
                     std::to_string(bytes.size()) + " " + DigestOf(bytes) + "\n";
  text.append(bytes);
  // The mode given here applies only to a newly made file; the fchmod below covers a leftover one.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = StateQuoted(temp) + " cannot be made: " + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0600);
  size_t done = 0;
  // A write may take only part: after 60 of 100 bytes, the next starts at offset 60 and asks for
  // 40.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = StateQuoted(temp) + " cannot be written: " + std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  // The temporary file lies in the same folder, so the rename stays within one file system and
  // replaces the old state in one step. If it fails, the old state stays.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = StateQuoted(path) + " cannot be replaced: " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace Servers::Store

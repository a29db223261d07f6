/*
 * Wraps POSIX calls for bounded reads, atomic writes, private folders, moves, file times and
 * appending. Reads and writes loop until the whole size is done, since a single call may transfer
 * less or be interrupted by a signal. Functions that take an error string fill it and return false
 * or -1, while the time, move and stream code throws std::system_error through one helper. An
 * atomic write creates its temporary in the target's own folder, fills it and renames it into
 * place.
 */
#include "platform/files/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace Platform::Files {

namespace {

[[noreturn]] void Fail(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

size_t ReadUpTo(int fd, void* data, size_t size) {
  auto* bytes = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, bytes + done, size - done);
    // An interrupted call transferred nothing, so it is repeated at the same offset.
    if (n < 0 && errno == EINTR) continue;
    // 0 is the end of the file and a negative value an error; both end in a short count, which the
    // caller has to compare with the size it asked for.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool ReadFileBounded(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "can't open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // Examined through the descriptor, not the path, so type and size belong to the opened file even
  // if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path + " is not a regular file";
    return false;
  }
  // Checked before the buffer is sized, so an oversized file costs no memory; exactly `maxBytes`
  // is still accepted.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  out.resize(static_cast<size_t>(st.st_size));
  const size_t done = ReadUpTo(fd, out.data(), out.size());
  ::close(fd);
  // A file that shrank since its size was taken fails here; one that grew is read only up to the
  // earlier size. The swap also gives the memory back, which clear() need not do.
  if (done != out.size()) {
    std::vector<uint8_t>().swap(out);
    error = "can't read " + path;
    return false;
  }
  return true;
}

int CreateTemporaryBeside(const std::string& path, mode_t mode, std::string& temporaryPath, std::string& error) {
  const size_t slash = path.find_last_of('/');
  // "a.txt" gives the folder ".", "/a.txt" gives "/", and "/d/a.txt" gives "/d" with the pattern
  // "/d/.a.txt.XXXXXX".
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = folder + (folder.back() == '/' ? "" : "/") + "." + name + ".XXXXXX";
  // Replaces the six X in place, so `pattern` holds the real name afterwards.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "can't create a temporary beside " + path + ": " + std::strerror(errno);
    return -1;
  }
  // mkstemp makes it 0600; the wanted mode exactly, whatever the umask.
  ::fchmod(fd, mode);
  temporaryPath = pattern;
  return fd;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, mode_t mode, std::string& error) {
  std::string temporary;
  const int fd = CreateTemporaryBeside(path, mode, temporary, error);
  if (fd < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "can't write " + temporary + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // The data has to reach the disk before the rename, or a crash could leave the final name on
  // incomplete contents.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = "can't write " + temporary + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename swaps the file in one step: whoever opens the path gets the old contents or the
  // new, not a mixture.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "can't replace " + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool MakePrivateFolders(const std::string& path, mode_t mode) {
  // "/a/b" is cut at 2 and 4, making "/a" and then "/a/b". Starting at 1 keeps the empty part
  // before a leading slash away from mkdir.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  // An existing name passed the loop whatever its type, so the last one is checked here; lstat
  // examines a link itself instead of the folder it points to.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != mode) ::chmod(path.c_str(), mode);
  return true;
}

int64_t LastWriteTimeUnixMs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) Fail(errno, "stat " + path);
  return int64_t(st.st_mtim.tv_sec) * 1000 + int64_t(st.st_mtim.tv_nsec / 1000000);
}

void SetLastWriteTimeUnixMs(const std::string& path, int64_t unixMs) {
  int64_t seconds = unixMs / 1000;
  int64_t ms = unixMs % 1000;
  // Division rounds toward zero, but the nanoseconds must not be negative: -1500 gives -1 s and
  // -500 ms, corrected to -2 s and 500 ms.
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(ms * 1000000);
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) Fail(errno, "set the time of " + path);
}

void MoveFile(const std::string& from, const std::string& to) {
  // A hard link fails when the target exists, so no file is ever replaced;
  // where links are not supported, fall back on a checked rename.
  if (::link(from.c_str(), to.c_str()) == 0) {
    // Both names now refer to the same file, and dropping the old one completes the move. If that
    // fails, the new name is taken back; errno is saved first because the second unlink may change
    // it.
    if (::unlink(from.c_str()) != 0) {
      const int error = errno;
      ::unlink(to.c_str());
      Fail(error, "move " + from + " to " + to);
    }
    return;
  }
  const int error = errno;
  if (error == EEXIST) Fail(error, "move " + from + " to " + to);
  // Only these errors lead to the rename; others are reported as they are. Between file systems
  // (EXDEV) the rename fails too, so such a move ends in an exception.
  if (error != EPERM && error != EXDEV && error != ENOTSUP && error != EMLINK) Fail(error, "move " + from + " to " + to);
  struct stat st {};
  if (::stat(to.c_str(), &st) == 0) Fail(EEXIST, "move " + from + " to " + to);
  if (::rename(from.c_str(), to.c_str()) != 0) Fail(errno, "move " + from + " to " + to);
}

AppendStream::AppendStream(const std::string& path, size_t bufferSize) : mFile(nullptr), mPath(path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) Fail(errno, "open " + path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    Fail(error, "stat " + path);
  }
  mLength = int64_t(st.st_size);
  mFile = ::fdopen(fd, "a");
  if (mFile == nullptr) {
    const int error = errno;
    ::close(fd);
    Fail(error, "open " + path);
  }
  // Must come before any other operation on the stream. A size of 0 keeps the library's own
  // buffering.
  if (bufferSize > 0) std::setvbuf(mFile, nullptr, _IOFBF, bufferSize);
}

// Closing flushes what is still buffered, but a failure goes unnoticed here; call Close() to learn
// of it.
AppendStream::~AppendStream() {
  if (mFile != nullptr) std::fclose(mFile);
}

void AppendStream::Write(const void* data, size_t size) {
  if (mFile == nullptr) Fail(EBADF, "write " + mPath);
  if (size == 0) return;
  if (std::fwrite(data, 1, size, mFile) != size) Fail(errno != 0 ? errno : EIO, "write " + mPath);
  // Counts bytes once the buffer has taken them, so the length can run ahead of the file until a
  // flush.
  mLength += int64_t(size);
}

void AppendStream::Flush() {
  if (mFile == nullptr) return;
  if (std::fflush(mFile) != 0) Fail(errno != 0 ? errno : EIO, "flush " + mPath);
}

void AppendStream::Close() {
  if (mFile == nullptr) return;
  std::FILE* file = mFile;
  // Cleared before anything can throw, so neither the destructor nor a second Close() closes the
  // stream again.
  mFile = nullptr;
  const bool flushed = std::fflush(file) == 0;
  const int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!flushed || !closed) Fail(error != 0 ? error : EIO, "close " + mPath);
}

}  // namespace Platform::Files

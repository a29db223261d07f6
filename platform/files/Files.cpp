#include "platform/files/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace Platform::Files {

namespace {

[[noreturn]] void Fail(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

int64_t LastWriteTimeUnixMs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) Fail(errno, "stat " + path);
  return int64_t(st.st_mtim.tv_sec) * 1000 + int64_t(st.st_mtim.tv_nsec / 1000000);
}

void SetLastWriteTimeUnixMs(const std::string& path, int64_t unixMs) {
  int64_t seconds = unixMs / 1000;
  int64_t ms = unixMs % 1000;
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(ms * 1000000);
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) Fail(errno, "set the time of " + path);
}

void MoveFile(const std::string& from, const std::string& to) {
  // A hard link fails when the target exists, so no file is ever replaced;
  // where links are not supported, fall back on a checked rename.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) != 0) {
      const int error = errno;
      ::unlink(to.c_str());
      Fail(error, "move " + from + " to " + to);
    }
    return;
  }
  const int error = errno;
  if (error == EEXIST) Fail(error, "move " + from + " to " + to);
  if (error != EPERM && error != EXDEV && error != ENOTSUP && error != EMLINK) Fail(error, "move " + from + " to " + to);
  struct stat st {};
  if (::stat(to.c_str(), &st) == 0) Fail(EEXIST, "move " + from + " to " + to);
  if (::rename(from.c_str(), to.c_str()) != 0) Fail(errno, "move " + from + " to " + to);
}

AppendStream::AppendStream(const std::string& path, size_t bufferSize) : mFile(nullptr), mPath(path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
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
  if (bufferSize > 0) std::setvbuf(mFile, nullptr, _IOFBF, bufferSize);
}

AppendStream::~AppendStream() {
  if (mFile != nullptr) std::fclose(mFile);
}

void AppendStream::Write(const void* data, size_t size) {
  if (mFile == nullptr) Fail(EBADF, "write " + mPath);
  if (size == 0) return;
  if (std::fwrite(data, 1, size, mFile) != size) Fail(errno != 0 ? errno : EIO, "write " + mPath);
  mLength += int64_t(size);
}

void AppendStream::Flush() {
  if (mFile == nullptr) return;
  if (std::fflush(mFile) != 0) Fail(errno != 0 ? errno : EIO, "flush " + mPath);
}

void AppendStream::Close() {
  if (mFile == nullptr) return;
  std::FILE* file = mFile;
  mFile = nullptr;
  const bool flushed = std::fflush(file) == 0;
  const int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!flushed || !closed) Fail(error != 0 ? error : EIO, "close " + mPath);
}

}  // namespace Platform::Files

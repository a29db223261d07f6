#pragma once

// File operations the standard library leaves awkward: times as UNIX
// milliseconds, a move that never replaces a file, and an appending stream
// with a buffer of a chosen size that other processes may read meanwhile.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Platform::Files {

// Last write time of the file in milliseconds since 1970-01-01 UTC; throws
// std::system_error when the file cannot be examined.
int64_t LastWriteTimeUnixMs(const std::string& path);
void SetLastWriteTimeUnixMs(const std::string& path, int64_t unixMs);

// Moves (renames) `from` to `to`. Throws std::system_error when `to` exists
// already, or the move fails: an existing file is never replaced.
void MoveFile(const std::string& from, const std::string& to);

// A file opened for appending only, created when missing, writes going
// through a buffer of `bufferSize` bytes. Throws std::system_error on a
// failed open, write or flush.
class AppendStream {
 public:
  AppendStream(const std::string& path, size_t bufferSize);
  ~AppendStream();
  AppendStream(const AppendStream&) = delete;
  AppendStream& operator=(const AppendStream&) = delete;

  void Write(const void* data, size_t size);
  void Flush();
  // Flushes and closes; a failure of the flush is thrown after the close.
  void Close();
  // The file's length when it was opened plus what was written since.
  int64_t Length() const { return mLength; }

 private:
  std::FILE* mFile;
  std::string mPath;
  int64_t mLength = 0;
};

}  // namespace Platform::Files

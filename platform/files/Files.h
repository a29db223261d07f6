#pragma once

// File operations the standard library leaves awkward: times as UNIX
// milliseconds, a move that never replaces a file, and an appending stream
// with a buffer of a chosen size that other processes may read meanwhile.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Files {

// Last write time of the file in milliseconds since 1970-01-01 UTC; throws
// std::system_error when the file cannot be examined.
int64_t LastWriteTimeUnixMs(const std::string& path);
void SetLastWriteTimeUnixMs(const std::string& path, int64_t unixMs);

// Moves (renames) `from` to `to`. Throws std::system_error when `to` exists
// already, or the move fails: an existing file is never replaced.
void MoveFile(const std::string& from, const std::string& to);

// Reads `size` bytes of `fd` into `data`, going on after a signal; fewer
// at the file's end or on an error. How many it read.
size_t ReadUpTo(int fd, void* data, size_t size);

// The whole regular file into `out` when it holds at most `maxBytes`; false
// with the reason otherwise (missing, not a regular file, larger, unread).
// A link at the path is followed only to a regular file.
bool ReadFileBounded(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out, std::string& error);

// A new temporary file beside `path` (in its folder, a name mkstemp makes:
// never one an attacker could plant a link at), mode `mode`. Its descriptor
// and name, or -1 with the reason.
int CreateTemporaryBeside(const std::string& path, mode_t mode, std::string& temporaryPath, std::string& error);

// Writes the file whole through such a temporary, renamed over `path` once
// written and flushed to disk: a failure leaves neither a partial file nor
// a damaged old one. The file has mode `mode` (0600 for the client's data).
bool WriteFileAtomically(const std::string& path, const void* data, size_t size, mode_t mode, std::string& error);
inline bool WriteFileAtomically(const std::string& path, std::string_view text, mode_t mode, std::string& error) {
  return WriteFileAtomically(path, text.data(), text.size(), mode, error);
}

// Makes `path` and the folders above it, each new one with `mode`, and makes
// `path` itself exactly `mode` when it is ours. False when it is no folder.
bool MakePrivateFolders(const std::string& path, mode_t mode = 0700);

// A file opened for appending only, created when missing (mode 0600: the
// client's files are its user's alone), writes going through a buffer of
// `bufferSize` bytes. Throws std::system_error on a failed open, write or
// flush.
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

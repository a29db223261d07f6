#pragma once

// Writes zip archives (deflated entries) through libzip.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Platform::Archive {

// Collects entries and writes them as one archive. Entry names are used as
// given (a name without "/" lies at the archive's root).
class ZipArchiveWriter {
 public:
  ZipArchiveWriter() = default;

  // The file's bytes as they are now; throws std::system_error when it
  // cannot be read.
  void AddFile(const std::string& entryName, const std::string& path);
  void AddEntry(const std::string& entryName, std::vector<uint8_t> bytes);
  size_t EntryCount() const { return mEntries.size(); }

  // The archive's bytes; throws std::runtime_error when libzip fails.
  std::vector<uint8_t> ToBytes() const;
  // Writes the archive to `out`; throws std::runtime_error on a failure of
  // libzip or of the stream.
  void Save(std::ostream& out) const;

 private:
  struct Entry {
    std::string Name;
    std::vector<uint8_t> Bytes;
  };
  std::vector<Entry> mEntries;
};

// How an archive is read: the most entries it may hold, and whether entry
// names are taken as UTF-8 (names that are not valid UTF-8 are read as the
// zip format's old code page and converted) or as their raw bytes.
struct ZipReadOptions {
  uint64_t MaxEntries = 1u << 20;
  bool Utf8Names = true;
};

// Reads a zip archive held in memory through libzip, entry names taken as
// UTF-8 unless the options say otherwise. Every read is bounded: an entry larger than the reader allows, or
// one whose data does not match its size or checksum, fails with
// std::runtime_error, never an outsized allocation or a crash.
class ZipArchiveReader {
 public:
  struct Entry {
    std::string Name;
    uint64_t Size = 0;
    uint64_t CompressedSize = 0;
    bool IsDirectory = false;
  };

  // Throws std::runtime_error for bytes that are not a zip archive or
  // hold more than `maxEntries` entries. The bytes must outlive the reader.
  explicit ZipArchiveReader(const std::vector<uint8_t>& bytes, uint64_t maxEntries = 1u << 20)
      : ZipArchiveReader(bytes, ZipReadOptions{maxEntries, true}) {}
  ZipArchiveReader(const std::vector<uint8_t>& bytes, const ZipReadOptions& options);
  ~ZipArchiveReader();
  ZipArchiveReader(const ZipArchiveReader&) = delete;
  ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;

  const std::vector<Entry>& Entries() const { return mEntries; }
  // The entry's uncompressed bytes; throws when it holds more than
  // `maxBytes` or does not read.
  std::vector<uint8_t> Read(size_t index, uint64_t maxBytes) const;
  // The most bytes of an entry held at once while it streams.
  static constexpr size_t STREAM_CHUNK_BYTES = 64 * 1024;
  // Hands the entry's uncompressed bytes to `sink` in pieces of at most
  // STREAM_CHUNK_BYTES, so memory stays bounded whatever the entry holds.
  // Throws before reading when the declared size passes `maxBytes`, and as
  // soon as the data inflates past its declared size, reads short or fails
  // its checksum; the sink never sees a byte past the declared size.
  void ReadTo(size_t index, uint64_t maxBytes, const std::function<void(const uint8_t*, size_t)>& sink) const;
  // The index of the entry of that name, or -1.
  int64_t Find(const std::string& name) const;

 private:
  struct State;
  State* mState;
  std::vector<Entry> mEntries;
};

}  // namespace Platform::Archive

#pragma once

// Writes zip archives (deflated entries) through libzip.

#include <cstdint>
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

}  // namespace Platform::Archive

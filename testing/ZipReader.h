/*
 * Opens a zip held in memory and reads its entries in index order until the end or the first
 * failure. `Ok` turns true once the archive opens and false again when an entry fails. `Error`
 * then holds the reason, and the entries read before stay in `Entries`.
 */
#pragma once

// Test support: reads a zip archive back entry by entry (names and bytes,
// in the archive's order) through libzip.

#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Testing {

struct ZipEntry {
  std::string Name;
  std::vector<uint8_t> Bytes;
};

struct ZipContents {
  bool Ok = false;
  std::string Error;
  std::vector<ZipEntry> Entries;
};

inline ZipContents ReadZip(const std::vector<uint8_t>& bytes) {
  ZipContents out;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    // The text belongs to `error`, so it is copied before the fini.
    out.Error = zip_error_strerror(&error);
    zip_error_fini(&error);
    return out;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    out.Error = zip_error_strerror(&error);
    // A failed open leaves the source with the caller. After a successful one the archive owns it,
    // and zip_close frees it.
    zip_source_free(source);
    zip_error_fini(&error);
    return out;
  }
  zip_error_fini(&error);
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  out.Ok = true;
  for (zip_int64_t i = 0; i < count && out.Ok; ++i) {
    ZipEntry entry;
    const char* name = zip_get_name(archive, zip_uint64_t(i), 0);
    entry.Name = name != nullptr ? name : "";
    zip_stat_t st;
    zip_stat_init(&st);
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
    if (file == nullptr || zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0) {
      out.Ok = false;
      out.Error = "cannot open entry " + entry.Name;
      if (file != nullptr) zip_fclose(file);
      break;
    }
    entry.Bytes.resize(size_t(st.size));
    // An empty entry skips the read and counts as complete with 0 bytes.
    const zip_int64_t n = entry.Bytes.empty() ? 0 : zip_fread(file, entry.Bytes.data(), entry.Bytes.size());
    zip_fclose(file);
    if (n != zip_int64_t(entry.Bytes.size())) {
      out.Ok = false;
      out.Error = "short entry " + entry.Name;
      break;
    }
    out.Entries.push_back(std::move(entry));
  }
  zip_close(archive);
  return out;
}

}  // namespace Testing

// The fuzz targets' committed inputs as the layers' replay tests read them:
// the seed corpus (fuzz/corpus/<name>/) and past crashes (fuzz/regressions/<name>/).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace Testing {

// The fuzz/ folder of the source tree, as the build configured it.
inline std::filesystem::path FuzzDir() { return std::filesystem::path(CLIENT_FUZZ_DIR); }

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The regular files of a folder, in name order; none when it does not exist.
inline std::vector<std::filesystem::path> FilesOf(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The contents of a folder's regular files, in name order.
inline std::vector<std::vector<uint8_t>> ContentsOf(const std::filesystem::path& folder) {
  std::vector<std::vector<uint8_t>> contents;
  for (const auto& file : FilesOf(folder)) contents.push_back(ReadFile(file));
  return contents;
}

// Feeds every file of the folder to body(data, size), each under a trace
// naming the file; returns how many there were. The caller asserts on the
// count where an empty corpus would let the replay pass reading nothing.
template <class Body>
size_t ReplayFolder(const std::filesystem::path& folder, Body&& body) {
  size_t count = 0;
  for (const auto& file : FilesOf(folder)) {
    const auto bytes = ReadFile(file);
    SCOPED_TRACE(file.string());
    body(bytes.data(), bytes.size());
    ++count;
  }
  return count;
}

}  // namespace Testing

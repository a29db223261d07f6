// Recorded runs: a digest of a run's lines, kept in a small text file beside
// the test, replayed by every later run. The file holds '#' comment lines and
// the digest on a line of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Testing {

// FNV-1a over the lines, each ended by a newline, as 16 hex digits.
inline std::string LinesDigest(const std::vector<std::string> &lines) {
  uint64_t hash = 1469598103934665603ull;
  const auto add = [&hash](char c) {
    hash ^= uint8_t(c);
    hash *= 1099511628211ull;
  };
  for (const std::string &text : lines) {
    for (const char c : text)
      add(c);
    add('\n');
  }
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%016llX",
                static_cast<unsigned long long>(hash));
  return buffer;
}

// The digest recorded in the file; empty when it cannot be read or holds none.
inline std::string ReadRecordedDigest(const std::filesystem::path &path) {
  std::ifstream in(path);
  std::string text;
  std::string recorded;
  while (std::getline(in, text)) {
    if (!text.empty() && text[0] != '#')
      recorded = text;
  }
  return recorded;
}

// Records a new digest under a one-line comment saying what it digests.
inline bool WriteRecordedDigest(const std::filesystem::path &path,
                                const std::string &comment,
                                const std::string &digest) {
  std::ofstream out(path);
  out << "# " << comment << "\n" << digest << "\n";
  return out.good();
}

} // namespace Testing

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
#include <string>
#include <type_traits>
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

// A seed corpus as its writer test keeps it: seed0.bin, seed1.bin, ... in
// the given order.
inline void WriteSeeds(const std::filesystem::path& folder, const std::vector<std::vector<uint8_t>>& seeds) {
  for (size_t i = 0; i < seeds.size(); ++i) WriteFile(folder / ("seed" + std::to_string(i) + ".bin"), seeds[i]);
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

// Which damaged copies of a seed CutAndFlipped feeds: the seed cut to every
// CutStep-th length from 0 (and whole, with CutWhole), then a copy with the
// byte at every FlipStep-th place from FlipFrom (below FlipBefore) xor-ed
// with each mask in turn. With Parts set, both steps are the seed's size
// over Parts (at least 1), so a long seed costs what a short one does.
struct CutAndFlip {
  size_t CutStep = 1;
  bool CutWhole = true;
  size_t FlipFrom = 0;
  size_t FlipStep = 1;
  size_t FlipBefore = SIZE_MAX;
  std::vector<uint8_t> Masks = {0xA5};
  size_t Parts = 0;

  CutAndFlip& Cut(size_t step, bool whole = true) {
    CutStep = step;
    CutWhole = whole;
    return *this;
  }
  CutAndFlip& Flip(size_t from, size_t step = 1, size_t before = SIZE_MAX) {
    FlipFrom = from;
    FlipStep = step;
    FlipBefore = before;
    return *this;
  }
  CutAndFlip& Xor(std::vector<uint8_t> masks) {
    Masks = std::move(masks);
    return *this;
  }
  CutAndFlip& InParts(size_t parts) {
    Parts = parts;
    return *this;
  }
};

// Feeds body(data, size) the cut and flipped copies of seed that `how` names,
// each under a trace saying which; a body answering bool must answer true.
template <class Body>
void CutAndFlipped(const std::vector<uint8_t>& seed, const CutAndFlip& how, Body&& body) {
  auto run = [&](const uint8_t* data, size_t size) {
    if constexpr (std::is_same_v<std::invoke_result_t<Body&, const uint8_t*, size_t>, bool>) {
      EXPECT_TRUE(body(data, size));
    } else {
      body(data, size);
    }
  };
  const size_t partStep = how.Parts == 0 ? 0 : std::max<size_t>(1, seed.size() / how.Parts);
  const size_t cutStep = partStep != 0 ? partStep : std::max<size_t>(1, how.CutStep);
  const size_t flipStep = partStep != 0 ? partStep : std::max<size_t>(1, how.FlipStep);
  for (size_t cut = 0; cut < seed.size() || (how.CutWhole && cut == seed.size()); cut += cutStep) {
    SCOPED_TRACE("cut to " + std::to_string(cut));
    run(seed.data(), cut);
  }
  std::vector<uint8_t> flipped = seed;
  for (size_t at = how.FlipFrom; at < flipped.size() && at < how.FlipBefore; at += flipStep) {
    for (const uint8_t mask : how.Masks) {
      SCOPED_TRACE("byte " + std::to_string(at) + " xor " + std::to_string(mask));
      flipped[at] ^= mask;
      run(flipped.data(), flipped.size());
      flipped[at] ^= mask;
    }
  }
}

// CutAndFlipped over every file of a folder, each under a trace naming the
// file, with after() between files (a log capture's Clear, say); returns how
// many files there were.
template <class Body, class After>
size_t CutAndFlippedFolder(const std::filesystem::path& folder, const CutAndFlip& how, Body&& body, After&& after) {
  size_t count = 0;
  for (const auto& file : FilesOf(folder)) {
    SCOPED_TRACE(file.string());
    CutAndFlipped(ReadFile(file), how, body);
    after();
    ++count;
  }
  return count;
}

}  // namespace Testing

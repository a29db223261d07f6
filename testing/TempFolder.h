// A fresh folder under the system's temporary folder for one test, removed
// with all it holds at the end. mkdtemp names it, so tests running at once
// (ctest -j, two clones) never share one.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace Testing {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "client-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    mRoot = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(mRoot, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Root() const { return mRoot; }
  // The path of `name` (which may hold folders) inside.
  std::string Path(const std::string& name) const { return (mRoot / name).string(); }
  std::string operator/(const std::string& name) const { return Path(name); }
  // Makes the folder `name` (and those above it) inside; its path.
  std::string MakeFolder(const std::string& name) const {
    std::filesystem::create_directories(mRoot / name);
    return Path(name);
  }

  // Writes the file `name` (its folders made first); its path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return Write(name, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::string WriteText(const std::string& name, const std::string& text) const {
    return Write(name, text.data(), text.size());
  }
  static std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The whole file `name` inside ("" when it cannot be read).
  std::string ReadText(const std::string& name) const {
    std::ifstream in(mRoot / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::string Write(const std::string& name, const char* data, size_t size) const {
    const std::filesystem::path path = mRoot / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, std::streamsize(size));
    return path.string();
  }

  std::filesystem::path mRoot;
};

}  // namespace Testing

#include "log/setup/PersistentDataPath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/device/Application.h"
#include "platform/engine/EngineConsole.h"
#include "platform/files/Files.h"

namespace Client {

namespace fs = std::filesystem;
using Platform::Engine::EngineConsole;

namespace {

struct PersistentPathCell {
  std::mutex Lock;
  bool Computed = false;
  std::vector<std::string> Paths;
  std::optional<std::string> Internal;
  std::optional<std::string> External;
};

PersistentPathCell& PersistentPathCellOf() {
  static PersistentPathCell* cell = new PersistentPathCell();
  return *cell;
}

// "/" followed by the components joined with "/".
std::string PathFromComponents(std::initializer_list<std::string> components) {
  std::string path;
  for (const std::string& c : components) {
    path += '/';
    path += c;
  }
  return path;
}

bool PersistentPathUsable(const std::string& path) {
  try {
    const fs::path p(path);
    std::error_code error;
    if (!fs::is_directory(p.parent_path(), error)) return false;
    if (!fs::is_directory(p, error)) {
      EngineConsole().Log("creating directory: " + path);
      if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (!PersistentDataPath::IsDirectoryWritable(path)) {
      EngineConsole().LogWarning("persistent data path not writable: " + path);
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    EngineConsole().Log(e.what());
    return false;
  }
}

std::optional<std::string> FirstUsablePersistentPath(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    if (PersistentPathUsable(p)) return p;
  }
  return std::nullopt;
}

void ComputePersistentPaths(PersistentPathCell& c) {
  using Platform::Device::Application;
  using Platform::Device::RuntimePlatform;
  const auto info = Application::Info();
  const std::optional<std::string> engine = Application::PersistentDataPath();
  const bool android = info.Platform == RuntimePlatform::Android;
  if (info.IsEditor || !info.IsPlaying || !android) {
    c.Internal = engine;
  } else {
    c.Internal = FirstUsablePersistentPath({PathFromComponents({"storage", "emulated", "0", "Android", "data", info.Identifier, "files"}),
                              PathFromComponents({"data", "data", info.Identifier, "files"})});
  }
  if (!info.IsEditor && info.IsPlaying && android) {
    c.External = FirstUsablePersistentPath({PathFromComponents({"storage", "sdcard0"}), PathFromComponents({"storage", "sdcard1"}),
                              PathFromComponents({"mnt", "sdcard"})});
  }
  c.Paths.clear();
  if (c.Internal && !c.Internal->empty()) c.Paths.push_back(*c.Internal);
  if (c.External && !c.External->empty()) c.Paths.push_back(*c.External);
  if (engine && !engine->empty() && std::find(c.Paths.begin(), c.Paths.end(), *engine) == c.Paths.end()) {
    c.Paths.push_back(*engine);
  }
  c.Computed = true;
}

std::vector<std::string> PersistentCandidates() {
  PersistentPathCell& c = PersistentPathCellOf();
  std::lock_guard<std::mutex> lock(c.Lock);
  if (!c.Computed) ComputePersistentPaths(c);
  return c.Paths;
}

std::string PersistentCombine(const std::string& folder, std::string_view relative) {
  std::string out = folder;
  if (!out.empty() && out.back() != '/') out += '/';
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  out.append(relative);
  return out;
}

// Writes through a temporary beside the file (mkstemp's name, mode 0600),
// renamed over it: a failed write leaves neither a partial file nor a
// damaged old one.
bool PersistentWriteWhole(const std::string& path, const void* data, size_t size, std::string& error) {
  return Platform::Files::WriteFileAtomically(path, data, size, 0600, error);
}

bool PersistentSaveInto(std::string_view relativePath, const void* data, size_t size, int32_t pathIndex) {
  const std::vector<std::string> paths = PersistentCandidates();
  for (size_t i = pathIndex < 0 ? 0 : static_cast<size_t>(pathIndex); i < paths.size(); ++i) {
    const std::string path = PersistentCombine(paths[i], relativePath);
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (!fs::is_directory(folder, ec)) {
      EngineConsole().Log("creating directory: " + folder.string());
      Platform::Files::MakePrivateFolders(folder.string());
    }
    std::string error;
    if (PersistentWriteWhole(path, data, size, error)) return true;
    EngineConsole().LogWarning("couldn't save data to: " + path);
    EngineConsole().LogWarning(error);
  }
  EngineConsole().LogWarning("couldn't save data to any persistent data path");
  return false;
}

}  // namespace

std::vector<std::string> PersistentDataPath::persistentDataPaths() { return PersistentCandidates(); }

std::optional<std::string> PersistentDataPath::persistentDataPath() {
  std::vector<std::string> paths = PersistentCandidates();
  if (paths.empty()) return std::nullopt;
  return paths.front();
}

std::optional<std::string> PersistentDataPath::persistentDataPathInternal() {
  PersistentCandidates();
  std::lock_guard<std::mutex> lock(PersistentPathCellOf().Lock);
  return PersistentPathCellOf().Internal;
}

std::optional<std::string> PersistentDataPath::persistentDataPathExternal() {
  PersistentCandidates();
  std::lock_guard<std::mutex> lock(PersistentPathCellOf().Lock);
  return PersistentPathCellOf().External;
}

std::optional<std::string> PersistentDataPath::GetPersistentDirectory(std::string_view relativePath) {
  if (relativePath.empty()) return std::nullopt;
  for (const std::string& folder : PersistentCandidates()) {
    const std::string path = PersistentCombine(folder, relativePath);
    std::error_code ec;
    if (fs::is_directory(path, ec)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> PersistentDataPath::GetPersistentFile(std::string_view relativePath) {
  if (relativePath.empty()) return std::nullopt;
  for (const std::string& folder : PersistentCandidates()) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) continue;
    const std::string path = PersistentCombine(folder, relativePath);
    if (fs::is_regular_file(path, ec)) return path;
  }
  return std::nullopt;
}

bool PersistentDataPath::SaveData(std::string_view relativePath, const std::vector<uint8_t>& bytes) {
  if (const std::optional<std::string> existing = GetPersistentFile(relativePath)) {
    std::string error;
    if (PersistentWriteWhole(*existing, bytes.data(), bytes.size(), error)) return true;
    EngineConsole().LogWarning("couldn't save data to: " + *existing);
    EngineConsole().LogWarning(error);
    std::error_code ec;
    fs::remove(*existing, ec);
  }
  return SaveData(relativePath, bytes, 0);
}

bool PersistentDataPath::SaveData(std::string_view relativePath, const std::vector<uint8_t>& bytes, int32_t pathIndex) {
  return PersistentSaveInto(relativePath, bytes.data(), bytes.size(), pathIndex);
}

bool PersistentDataPath::SaveData(std::string_view relativePath, std::string_view text, int32_t pathIndex) {
  return PersistentSaveInto(relativePath, text.data(), text.size(), pathIndex);
}

bool PersistentDataPath::IsDirectoryWritable(const std::string& path) {
  std::random_device device;
  std::mt19937_64 random(device());
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string probe = PersistentCombine(path, ".probe-" + std::to_string(random()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    ::close(fd);
    return ::unlink(probe.c_str()) == 0;
  }
  return false;
}

void PersistentDataPath::SetPersistentDataPath(std::optional<std::string> path) {
  PersistentPathCell& c = PersistentPathCellOf();
  std::lock_guard<std::mutex> lock(c.Lock);
  c.Computed = true;
  c.Internal = path;
  c.External.reset();
  c.Paths.clear();
  if (path && !path->empty()) c.Paths.push_back(*path);
}

void PersistentDataPath::SetPersistentDataPaths(std::vector<std::string> paths) {
  PersistentPathCell& c = PersistentPathCellOf();
  std::lock_guard<std::mutex> lock(c.Lock);
  c.Computed = true;
  c.Internal = paths.empty() ? std::nullopt : std::optional<std::string>(paths.front());
  c.External = paths.size() > 1 ? std::optional<std::string>(paths[1]) : std::nullopt;
  c.Paths = std::move(paths);
}

void PersistentDataPath::Reset() {
  PersistentPathCell& c = PersistentPathCellOf();
  std::lock_guard<std::mutex> lock(c.Lock);
  c.Computed = false;
  c.Paths.clear();
  c.Internal.reset();
  c.External.reset();
}

}  // namespace Client

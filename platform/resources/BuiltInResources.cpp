/*
 * Resolves extension-less asset paths to files under one root folder and reads them whole. Text
 * and typed loads both go through LoadBytes, which asks FindFile for the file, so the path check
 * and the load count sit in one place. The folder and the counter live in one process-wide cell,
 * the first guarded by a mutex, the second atomic.
 */
#include "platform/resources/BuiltInResources.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace Platform::Resources {

namespace fs = std::filesystem;

namespace {
struct BuiltInRootData {
  std::mutex Lock;
  std::optional<std::string> Folder;
  std::atomic<int64_t> Loads{0};
};
// Allocated once and not freed, so the cell still exists for code that runs during static
// destruction.
BuiltInRootData& BuiltInRootCell() {
  static BuiltInRootData* cell = new BuiltInRootData();
  return *cell;
}

// Compares whole path components, so "a/../b" is refused while "a..b" passes.
bool SafeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  for (const fs::path& part : fs::path(std::string(path))) {
    if (part == ".." || part == ".") return false;
  }
  return true;
}
}  // namespace

void BuiltInResources::SetRoot(std::optional<std::string> folder) {
  std::lock_guard<std::mutex> lock(BuiltInRootCell().Lock);
  BuiltInRootCell().Folder = std::move(folder);
}

std::optional<std::string> BuiltInResources::Root() {
  std::lock_guard<std::mutex> lock(BuiltInRootCell().Lock);
  return BuiltInRootCell().Folder;
}

std::optional<std::string> BuiltInResources::FindFile(std::string_view path) {
  const std::optional<std::string> root = Root();
  if (!root || !SafeRelative(path)) return std::nullopt;
  static const char* const EXTENSIONS[] = {"", ".json", ".txt", ".bytes", ".xml", ".prefab"};
  for (const char* ext : EXTENSIONS) {
    const fs::path candidate = fs::path(*root) / (std::string(path) + ext);
    // The error_code overload turns a failed lookup into false instead of an exception, so the
    // next extension is tried.
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> BuiltInResources::LoadBytes(std::string_view path) {
  const std::optional<std::string> file = FindFile(path);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  BuiltInRootCell().Loads.fetch_add(1, std::memory_order_relaxed);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<std::string> BuiltInResources::LoadText(std::string_view path) {
  std::optional<std::vector<uint8_t>> bytes = LoadBytes(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::shared_ptr<void> BuiltInResources::Load(std::string_view path, const Bundles::AssetType& type) {
  std::optional<std::vector<uint8_t>> bytes = LoadBytes(path);
  if (!bytes) return nullptr;
  return type.Make(std::string(path), *bytes);
}

// The first call just marks the request as polled; the second loads synchronously on the caller's
// thread. A missing asset also ends as done, with a null asset.
bool ResourceRequest::isDone() {
  if (mDone) return true;
  if (!mPolled) {
    mPolled = true;
    return false;
  }
  mAsset = BuiltInResources::Load(mPath, mType);
  mDone = true;
  return true;
}

int64_t BuiltInResources::LoadCount() { return BuiltInRootCell().Loads.load(std::memory_order_relaxed); }

}  // namespace Platform::Resources

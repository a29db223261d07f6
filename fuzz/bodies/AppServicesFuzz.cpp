/*
 * Pushes arbitrary bytes through the client's index parsers, game configuration, stored
 * preferences dictionary and archive cache. The return values only tell whether the input was
 * accepted, or how many records it held; a broken rule aborts the process. The preferences body
 * swaps a global for its duration, and the archive body works in a temporary folder of its own.
 * ArchiveSeeds supplies starting archives for the latter.
 */
#include "fuzz/bodies/AppServicesFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "client/app/account/PlayerPrefsDictionary.h"
#include "client/app/loop/StartUpStates.h"
#include "client/app/resources/BundleIndexes.h"
#include "client/app/resources/FileCaches.h"
#include "core/MD5Helper.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/archive/ZipArchive.h"
#include "platform/prefs/Preferences.h"

namespace Client::Fuzz {

namespace fs = std::filesystem;

// The first byte modulo four picks the parser, so 6 selects the archives index. Only
// IndexFormatError counts as a refusal; any other exception leaves the function.
bool IndexRecordsInput(const uint8_t* data, size_t size) {
  if (size == 0) return false;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (data[0] % 4) {
      case 0: {
        auto info = Resources::ParseRuntimeAssetBundlesInfo(text);
        // Looks each entry up again by its own name, so the index has to resolve every name it
        // lists.
        for (const auto& ball : info.BallsIndex.Balls) info.BallsIndex.BallByName(ball.Name).ResourceFiles();
        break;
      }
      case 1:
        Resources::ParseBundleInfoIndex(text);
        break;
      case 2: {
        auto info = Resources::ParseArchivesInfo(text);
        for (const auto& f : info.ArchivesIndex) (void)info.ArchivesIndex[f.Name];
        break;
      }
      default: {
        auto info = Resources::ParseStartupResourceFilesInfo(text);
        info.IsResourceFileAvailable("a", Resources::ResourceFileType::Archive, "h");
        break;
      }
    }
    return true;
  } catch (const Resources::IndexFormatError&) {
    return false;
  }
}

bool GameConfigInput(const uint8_t* data, size_t size) {
  YALGameConfig record;
  std::string error;
  const bool ok = YALGameConfig::Apply(record, std::string_view(reinterpret_cast<const char*>(data), size), error);
  // A refusal must come with a message.
  if (!ok && error.empty()) std::abort();
  (void)record.ToJson();
  // The start-up's log line of a configuration body: its size and keys, whatever the text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string line = Client::CoreLoop::LoadExtraDataState::DescribeConfigBody(text);
  // A search anchored at position 0 is a prefix test: a 12-byte body must give a line starting "12
  // bytes, keys: ".
  if (line.rfind(std::to_string(size) + " bytes, keys: ", 0) != 0) std::abort();
  return ok;
}

size_t PrefsDictionaryInput(const uint8_t* data, size_t size) {
  Platform::Prefs::MemoryPreferences prefs;
  // Load reads through the global preferences, so the local store is installed first. It must be
  // swapped back before returning, or the global would point to a dead local.
  Platform::Prefs::IPreferences* previous = Platform::Prefs::SetPreferences(&prefs);
  prefs.SetString("k", std::string(reinterpret_cast<const char*>(data), size));
  PlayerPrefsDictionary d = PlayerPrefsDictionary::Load("k");
  const size_t count = d.Records().size();
  if (count > 0) d.Set(d.Records()[0].id, 1);
  Platform::Prefs::SetPreferences(previous);
  return count;
}

namespace {
// Lists files and folders relative to the root, with forward slashes. It stops quietly at the
// first error.
void CollectFiles(const fs::path& root, std::vector<std::string>& out) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    out.push_back(fs::relative(it->path(), root).generic_string());
  }
}
}  // namespace

bool ArchiveCacheInput(const uint8_t* data, size_t size) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/app-cache-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return false;
  const fs::path outer(pattern);
  bool added = false;
  {
    // The cache lives in its own scope, so it is destroyed before the files are listed.
    Resources::ArchivesCache cache((outer / "cache").string());
    const std::vector<uint8_t> bytes(data, data + size);
    // The real hash of the bytes, so a mismatch cannot be why an archive is refused.
    const std::string hash = Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes.data(), bytes.size()));
    added = cache.Add("Assets/Area", hash, bytes);
  }
  std::vector<std::string> files;
  CollectFiles(outer, files);
  for (const std::string& f : files) {
    const bool inside = f == "cache" || f.rfind("cache/Assets", 0) == 0;
    if (!inside) {
      std::fprintf(stderr, "archive cache wrote outside its folder: %s\n", f.c_str());
      std::abort();
    }
    // After a refusal the two parent folders may remain, but cache/Assets/Area/b.txt would abort.
    if (!added && f != "cache" && f != "cache/Assets" && f.rfind("cache/Assets/Area", 0) == 0) {
      std::fprintf(stderr, "a refused archive left %s\n", f.c_str());
      std::abort();
    }
  }
  std::error_code error;
  fs::remove_all(outer, error);
  return added;
}

// An ordinary archive, a path climbing to the parent, a folder entry, and absolute and backslash
// names.
std::vector<std::vector<uint8_t>> ArchiveSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  auto zip = [](std::vector<std::pair<std::string, std::string>> entries) {
    Platform::Archive::ZipArchiveWriter w;
    for (auto& [name, text] : entries) w.AddEntry(name, std::vector<uint8_t>(text.begin(), text.end()));
    return w.ToBytes();
  };
  seeds.push_back(zip({{"Data/a.bytes", "alpha"}, {"b.txt", "beta"}}));
  seeds.push_back(zip({{"../escape.txt", "x"}}));
  seeds.push_back(zip({{"dir/", ""}, {"dir/inner.txt", "in"}}));
  seeds.push_back(zip({{"/abs.txt", "x"}, {"back\\slash.txt", "y"}}));
  return seeds;
}

}  // namespace Client::Fuzz

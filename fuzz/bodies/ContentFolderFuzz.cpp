/*
 * Overwrites one file of a valid content folder with the input bytes, or rewrites the mission's
 * map path, then runs the content check and judges its outcome. A function-local static holds the
 * folder on disk and the original bytes, so the runs of one process share them, and the changed
 * file is written back before a verdict is returned. The verdict weighs the exit code, the name
 * each error line starts with and, for a map path that passed, whether it lies inside the folder.
 */
#include "fuzz/bodies/ContentFolderFuzz.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"
#include "battle/trusted/content/CaughtLog.h"
#include "battle/trusted/content/ContentCheck.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "testing/TempFolder.h"
#include "testing/trusted/ContentFolder.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

using Testing::Trusted::ContentFolder;

// The valid folder, written once per process; each run changes one file and
// puts it back.
struct ContentFuzzFolder {
  Testing::TempFolder Folder{"content-fuzz"};
  ContentFolder Content;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Files;

  ContentFuzzFolder() {
    Files = Content.Files();
    for (const auto& [name, bytes] : Files) Folder.Write(name, bytes);
  }
};

ContentFuzzFolder& ContentFuzzState() {
  static ContentFuzzFolder state;
  return state;
}

// Both paths are made canonical first, so ".." and existing symbolic links are resolved before the
// compare. The compare goes by path component, not by text: with root /t/a, the path "../ab/m"
// becomes /t/ab/m, which starts with the text "/t/a" but differs at the component "ab", so it is
// outside. An absolute path replaces the root in the join and is judged by where it points.
bool ContentFuzzInside(const std::filesystem::path& root, const std::string& path) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::weakly_canonical(root, error);
  if (error) return false;
  const std::filesystem::path real = std::filesystem::weakly_canonical(root / path, error);
  if (error) return false;
  auto names = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
  return names.first == base.end();
}

}  // namespace

bool RunContentFolder(const uint8_t* data, size_t size) {
  if (size == 0) return true;
  ContentFuzzFolder& state = ContentFuzzState();
  // One value more than there are files: with seven files the modulus is 8, so a first byte of 10
  // picks index 2, and 15 gives 7, the map path.
  const size_t choice = data[0] % (state.Files.size() + 1);
  const std::vector<uint8_t> rest(data + 1, data + size);
  const bool pathMode = choice == state.Files.size();
  std::string mapPath = ContentFolder::MAP_PATH;
  bool unchanged = false;
  std::string changed;
  if (!pathMode) {
    changed = state.Files[choice].first;
    unchanged = rest == state.Files[choice].second;
    state.Folder.Write(changed, rest);
  } else {
    changed = Content::ContentPaths::MISSIONS;
    mapPath.assign(rest.begin(), rest.end());
    unchanged = mapPath == ContentFolder::MAP_PATH;
    state.Content.Mission().PathToMapData = mapPath;
    // The bytes must be made while the mission holds the input's path; the next line resets it,
    // because the mission outlives this run.
    state.Folder.Write(changed, state.Content.MissionsBytes());
    state.Content.Mission().PathToMapData = ContentFolder::MAP_PATH;
  }

  Content::ContentCheckResult result;
  bool pathInside = false;
  bool readBack = true;
  {
    Content::CaughtLog quiet;
    Content::FolderResourcesProvider provider(state.Folder.Root());
    result = Content::ContentCheck::Run(provider);
    if (pathMode) {
      // Text goes through the wire's UTF-16: the path as the folder holds it.
      auto missions = provider.TryLoadMissionData();
      const auto* mission = missions.Value ? missions.Value->GetMission(ContentFolder::MISSION_UID) : nullptr;
      readBack = mission != nullptr;
      if (readBack) mapPath = mission->PathToMapData;
      std::string refused;
      pathInside = provider.Resolve(mapPath, refused).has_value();
    }
  }

  // Put the file back for the next run.
  for (const auto& [name, bytes] : state.Files) {
    if (name == changed) state.Folder.Write(name, bytes);
  }

  if (!readBack) return false;
  if (unchanged && !result.Ok()) return false;
  if (result.Ok() != (result.ExitCode() == 0)) return false;
  if (!result.Ok() && result.ExitCode() != Content::ContentCheckResult::BAD_CONTENT_EXIT_CODE) return false;
  for (const std::string& line : result.Errors) {
    // In map path mode a line may start with the path itself instead of a file name. Searching
    // back from position 0 matches only at the start of the line.
    bool named = pathMode && line.rfind(mapPath + ": ", 0) == 0;
    for (const auto& [name, bytes] : state.Files) named = named || line.rfind(name + ": ", 0) == 0;
    if (!named) return false;
  }
  // A map path the check passed is inside the folder.
  if (pathMode && result.Ok() && (!pathInside || !ContentFuzzInside(state.Folder.Root(), mapPath))) return false;
  return true;
}

}  // namespace Shared::Battle::Trusted::Fuzz

/*
 * Loads any bytes as mission data and checks that the lookups agree with one another. A blob
 * refused with an exception must leave no missions behind, and in an accepted one each mission
 * must be found again under its own uid.
 */
#include "fuzz/bodies/MissionsBlobFuzz.h"

#include <exception>
#include <string>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"
#include "fuzz/bodies/DescriptionsFuzzSupport.h"

namespace Shared::Battle::Common::Fuzz {

bool RunMissionsBlob(const uint8_t* data, size_t size) {
  MissionsData missions;
  try {
    missions.Init(Bytes(data, size));
  } catch (const std::exception&) {
    return missions.AllMissions.empty();
  }
  for (const auto& [uid, mission] : missions.GetAllMissions()) {
    if (!mission || missions.GetMission(uid) != mission) return false;
    // The walks cover the Easy and Hard blocks only.
    const DifficultyLevel level = mission->DifficultyLevel();
    int32_t chapter = 0, number = 0;
    std::string key;
    const bool found = missions.GetChapterNumberAndMissionName(uid, chapter, number, key);
    if (found != (missions.GetChapterByMission(uid) != nullptr)) return false;
    if (found && (chapter < 1 || number < 1)) return false;
    // Not being found is a failure only if the mission's parent is the very block that
    // GetDifficulty returns for that level.
    if (!found && (level == DifficultyLevel::Easy || level == DifficultyLevel::Hard) &&
        missions.GetDifficulty(level) == mission->ParentChapter->ParentDifficulty) {
      return false;
    }
  }
  return true;
}

}  // namespace Shared::Battle::Common::Fuzz

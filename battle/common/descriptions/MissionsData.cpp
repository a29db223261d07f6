/*
 * Loads the mission catalogue and answers queries on it. Bytes become a container, the container
 * is stored, and Index then fills the lookup maps and the parent links that the data itself does
 * not carry. Queries by level or uid go through the maps, while those that need a mission's
 * position go through Walk, a linear search. The maps hold plain pointers into the stored
 * containers, so containers must not be dropped while the catalogue is in use.
 */
#include "battle/common/descriptions/MissionsData.h"

#include <filesystem>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/tools/DataConstructor.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::EnumTypesExtensions;

// The folder part is cut first, so a dot in a folder name does no harm: "a.b/Forest" gives
// "Forest". Only the last extension goes: "Forest.v2.scene" gives "Forest.v2".
std::string MissionInfo::FileNameWithoutExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

DifficultyLevel MissionInfo::DifficultyLevel() const {
  // Inside this class DifficultyLevel names the method, hence the Common:: prefix for the enum.
  if (!ParentChapter || !ParentChapter->ParentDifficulty) return Common::DifficultyLevel::Undefined;
  return ParentChapter->ParentDifficulty->Level;
}

// PathToVisualScene must already be filled, because the scene name is derived from it once, here.
void MissionInfo::Init(int32_t index, const ChapterInfo* parent) {
  IndexInChapter = index;
  SceneName = FileNameWithoutExtension(PathToVisualScene);
  ParentChapter = parent;
}

// No field names are passed, so the order of these calls defines the layout and must match the
// data. The fields set by indexing are left out on purpose of that layout and are rebuilt by
// Index.
bool MissionInfo::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Name);
  dst.Add(DisplayName);
  dst.Add(DisplayDescription);
  dst.Add(PathToMapData);
  dst.Add(PathToVisualScene);
  dst.Add(PositionAtMap);
  dst.Add(Uid);
  dst.Add(MissionObjectiveDescriptions);
  EnumTypesExtensions::AddEnumInt(dst, Type);
  dst.Add(PredefinedAllyHeroesIds);
  dst.Add(PredefinedAllySkinHeroesIds);
  dst.Add(PredefinedEnemyHeroesIds);
  dst.Add(CachedAssets);
  return true;
}

std::string MissionsData::GetBlobPath(const std::string& dataPath) const {
  // BLOB_PATH is relative, so it is appended; with an absolute path the / operator would discard
  // dataPath.
  return (std::filesystem::path(dataPath) / BLOB_PATH).string();
}

void MissionsData::InitFromRawData(std::vector<uint8_t> bytes) {
  auto container = Serializer::CommonDataConstructor<MissionsDataContainer, CommonResoucesFactory>::CreateFromBytes(
      std::move(bytes), true);
  if (container) InitInternal(std::move(container));
}

void MissionsData::InitInternal(std::unique_ptr<MissionsDataContainer> container) {
  if (!container) return;
  // Stored before indexing so that the pointers have an owner. Growth of the vector moves only the
  // unique_ptrs, not the containers, so pointers from earlier loads stay valid.
  mContainers.push_back(std::move(container));
  Index(mContainers.back()->Difficulties);
}

void MissionsData::Index(std::vector<std::unique_ptr<MissionsDifficultyInfo>>& difficulties) {
  for (auto& block : difficulties) {
    if (!block) continue;
    // Assignment lets a later block of the same level replace the earlier one; the uid maps below
    // treat duplicates alike.
    AllDifficulties[block->Level] = block.get();
    for (auto& chapter : block->ChaptersInfoList) {
      if (!chapter) continue;
      AllChapters[chapter->Uid] = chapter.get();
      chapter->ParentDifficulty = block.get();
      for (int32_t k = 0; k < chapter->MissionsInfoCount(); ++k) {
        MissionInfo* mission = chapter->MissionsInfo[size_t(k)].get();
        if (!mission) continue;
        // Null slots are skipped but still counted, so k remains usable with
        // ChapterInfo::GetMission.
        mission->MissionIndexInAct = k;
        AllMissions[mission->Uid] = mission;
        mission->Init(k, chapter.get());
      }
    }
  }
}

// Gives the position in mDifficultyLevels, not the enum's number: Hard is 30 but yields 1.
int32_t MissionsData::GetDifficultyIndex(DifficultyLevel difficultyLevel) const {
  for (size_t i = 0; i < mDifficultyLevels.size(); ++i) {
    if (mDifficultyLevels[i] == difficultyLevel) return int32_t(i);
  }
  return -1;
}

bool MissionsData::Walk(const std::string& uid, const ChapterInfo*& chapter, int32_t& chapterIndex,
                        const MissionInfo*& mission, int32_t& missionIndex) const {
  for (const DifficultyLevel level : mDifficultyLevels) {
    const MissionsDifficultyInfo* block = GetDifficulty(level);
    if (!block) continue;
    for (size_t j = 0; j < block->ChaptersInfoList.size(); ++j) {
      const ChapterInfo* c = block->ChaptersInfoList[j].get();
      if (!c) continue;
      for (size_t k = 0; k < c->MissionsInfo.size(); ++k) {
        const MissionInfo* m = c->MissionsInfo[k].get();
        // The outputs are written only on a match, so callers must initialise them or ignore them
        // when this returns false.
        if (m && m->Uid == uid) {
          chapter = c;
          chapterIndex = int32_t(j);
          mission = m;
          missionIndex = int32_t(k);
          return true;
        }
      }
    }
  }
  return false;
}

bool MissionsData::GetChapterNumberAndMissionName(const std::string& missionUid, int32_t& chapterNumber,
                                                  int32_t& missionNumber,
                                                  std::string& missionNameLocalizationKey) const {
  const ChapterInfo* chapter = nullptr;
  const MissionInfo* mission = nullptr;
  int32_t j = 0;
  int32_t k = 0;
  if (!Walk(missionUid, chapter, j, mission, k)) {
    chapterNumber = 0;
    missionNumber = 0;
    missionNameLocalizationKey.clear();
    return false;
  }
  // The second chapter's third mission is found as j = 1, k = 2 and reported as 2 and 3.
  chapterNumber = j + 1;
  missionNumber = k + 1;
  missionNameLocalizationKey = mission->DisplayName;
  return true;
}

const MissionsDifficultyInfo* MissionsData::GetDifficulty(DifficultyLevel level) const {
  const auto it = AllDifficulties.find(level);
  return it == AllDifficulties.end() ? nullptr : it->second;
}

const ChapterInfo* MissionsData::GetChapter(const std::string& uid) const {
  const auto it = AllChapters.find(uid);
  return it == AllChapters.end() ? nullptr : it->second;
}

const ChapterInfo* MissionsData::GetChapterByMission(const std::string& uid) const {
  const ChapterInfo* chapter = nullptr;
  const MissionInfo* mission = nullptr;
  int32_t j = 0;
  int32_t k = 0;
  return Walk(uid, chapter, j, mission, k) ? chapter : nullptr;
}

const MissionInfo* MissionsData::GetMission(const std::string& uid) const {
  const auto it = AllMissions.find(uid);
  return it == AllMissions.end() ? nullptr : it->second;
}

}  // namespace Shared::Battle::Common

#pragma once

// The missions catalogue: missions grouped by difficulty level and chapter,
// read once from the missions data file and indexed by level and uid.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/common/geometry/Vector.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/tools/CommonDataContainer.h"

namespace Shared::Battle::Common {

enum class DifficultyLevel : int32_t { Undefined = 0, Easy = 10, Normal = 20, Hard = 30 };

enum class MissionType : int32_t {
  BasePVE = 0,
  BasePVE_2 = 1,
  BasePVE_3 = 2,
  AlternativePVE = 10,
  AlternativePVE_2 = 11,
  AlternativePVE_3 = 12,
  DailyPVE = 20,
  TowerPVE = 30,
  AsyncPVP = 40,
  SyncPVE = 50,
  SkillModePVE = 60,
  AgregatorPVE = 70,
};

class BattleTypeHelper {
 public:
  static constexpr bool IsPVPScenario(MissionType missionType) { return missionType == MissionType::AsyncPVP; }
};

class ChapterInfo;
class MissionsDifficultyInfo;

class MissionInfo final : public Serializer::IDataStruct {
 public:
  std::string Name;
  std::string DisplayName;
  std::string DisplayDescription;
  std::string PathToMapData;
  std::string PathToVisualScene;
  Geom2d::Vector PositionAtMap;
  std::string Uid;
  // Travels after MissionObjectiveDescriptions.
  MissionType Type = MissionType::BasePVE;
  // Set by indexing.
  std::string SceneName;
  int32_t IndexInChapter = 0;
  std::vector<std::string> MissionObjectiveDescriptions;
  std::vector<int16_t> PredefinedAllyHeroesIds;
  std::vector<int16_t> PredefinedAllySkinHeroesIds;
  std::vector<int16_t> PredefinedEnemyHeroesIds;
  // Set by indexing.
  const ChapterInfo* ParentChapter = nullptr;
  int32_t MissionIndexInAct = -1;
  std::vector<std::string> CachedAssets;

  // The level of the chapter's block; Undefined before indexing.
  Common::DifficultyLevel DifficultyLevel() const;
  // Sets the index, the scene name (the file name of PathToVisualScene
  // without folders and extension) and the chapter.
  void Init(int32_t index, const ChapterInfo* parent);
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  // "folder/Forest_03.scene" -> "Forest_03"; "/" and "\" both separate.
  static std::string FileNameWithoutExtension(const std::string& path);
};

class ChapterInfo final : public Serializer::IDataStruct {
 public:
  std::string Name;
  std::string PathToBackSprite;
  std::string Description;
  std::string Uid;
  std::vector<std::unique_ptr<MissionInfo>> MissionsInfo;
  // Set by indexing.
  const MissionsDifficultyInfo* ParentDifficulty = nullptr;

  int32_t MissionsInfoCount() const { return int32_t(MissionsInfo.size()); }
  // Null outside the list.
  const MissionInfo* GetMission(int32_t index) const {
    if (index < 0 || index >= MissionsInfoCount()) return nullptr;
    return MissionsInfo[size_t(index)].get();
  }
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(Name);
    dst.Add(PathToBackSprite);
    dst.Add(Description);
    dst.Add(Uid);
    dst.Add(MissionsInfo);
    return true;
  }
};

class MissionsDifficultyInfo final : public Serializer::IDataStruct {
 public:
  DifficultyLevel Level = DifficultyLevel::Undefined;
  std::vector<std::unique_ptr<ChapterInfo>> ChaptersInfoList;

  bool Serialize(Serializer::IBinarySerializer& dst) override {
    Serializer::Extensions::EnumTypesExtensions::AddEnumInt(dst, Level);
    dst.Add(ChaptersInfoList);
    return true;
  }
};

class MissionsDataContainer final : public Serializer::IDataStruct {
 public:
  std::vector<std::unique_ptr<MissionsDifficultyInfo>> Difficulties;
  bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(Difficulties); }
};

class IMissionsData {
 public:
  virtual ~IMissionsData() = default;
  virtual const MissionsDifficultyInfo* GetDifficulty(DifficultyLevel level) const = 0;
  virtual const ChapterInfo* GetChapter(const std::string& uid) const = 0;
  virtual const ChapterInfo* GetChapterByMission(const std::string& uid) const = 0;
  virtual const MissionInfo* GetMission(const std::string& uid) const = 0;
  virtual const std::unordered_map<std::string, const MissionInfo*>& GetAllMissions() const = 0;
  // The blocks in file order; null before anything was loaded.
  virtual const std::vector<std::unique_ptr<MissionsDifficultyInfo>>* DifficultiesList() const = 0;
};

class MissionsData final : public Serializer::CommonDataContainer, public IMissionsData {
 public:
  static constexpr const char* BLOB_PATH = "Assets/LogicResources/Runtime/Data/MissionsData.bytes";
  static constexpr const char* FileName = "MissionsData";

  MissionsData() = default;
  MissionsData(const MissionsData&) = delete;
  MissionsData& operator=(const MissionsData&) = delete;

  // The order of the walks by mission uid: Easy, then Hard.
  const std::vector<DifficultyLevel>& DifficultyLevels() const { return mDifficultyLevels; }

  std::string GetBlobPath(const std::string& dataPath) const override;
  // Reads a container with the data files' factory and indexes it. A blob
  // that cannot be read raises (after the loader's log line).
  void InitFromRawData(std::vector<uint8_t> bytes) override;
  // A null container does nothing. The catalogue keeps the container.
  void InitInternal(std::unique_ptr<MissionsDataContainer> container);

  int32_t GetDifficultyIndex(DifficultyLevel difficultyLevel) const;
  // For a known mission: its chapter's number within its block and its own
  // number, from 1, and its display name; else false, 0, 0 and empty.
  bool GetChapterNumberAndMissionName(const std::string& missionUid, int32_t& chapterNumber, int32_t& missionNumber,
                                      std::string& missionNameLocalizationKey) const;

  const MissionsDifficultyInfo* GetDifficulty(DifficultyLevel level) const override;
  const ChapterInfo* GetChapter(const std::string& uid) const override;
  const ChapterInfo* GetChapterByMission(const std::string& uid) const override;
  const MissionInfo* GetMission(const std::string& uid) const override;
  const std::unordered_map<std::string, const MissionInfo*>& GetAllMissions() const override { return AllMissions; }
  const std::vector<std::unique_ptr<MissionsDifficultyInfo>>* DifficultiesList() const override {
    return mContainers.empty() ? nullptr : &mContainers.back()->Difficulties;
  }

  std::unordered_map<DifficultyLevel, const MissionsDifficultyInfo*> AllDifficulties;
  std::unordered_map<std::string, const ChapterInfo*> AllChapters;
  std::unordered_map<std::string, const MissionInfo*> AllMissions;

 private:
  // Walks the blocks of DifficultyLevels (a level without a block is
  // skipped) to the first mission of that uid.
  bool Walk(const std::string& uid, const ChapterInfo*& chapter, int32_t& chapterIndex, const MissionInfo*& mission,
            int32_t& missionIndex) const;
  void Index(std::vector<std::unique_ptr<MissionsDifficultyInfo>>& difficulties);

  std::vector<DifficultyLevel> mDifficultyLevels{DifficultyLevel::Easy, DifficultyLevel::Hard};
  // Every container taken: the maps point into all of them.
  std::vector<std::unique_ptr<MissionsDataContainer>> mContainers;
};

}  // namespace Shared::Battle::Common

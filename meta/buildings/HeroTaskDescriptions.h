#pragma once

// The hero-task building: a list of tasks drawn by the server from the
// stage's catalogue; heroes go into a task's slots, and the task gives its
// drop when it ends. Also the task and difficulty type records.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/Requirements.h"

namespace Shared::CommonData::Yal {

// A task slot: what a hero must meet to take it (type id 457).
class HeroTaskSlotDescription final : public Serializer::IDataStruct {
 public:
  RecordList<Requirement> Requirements;
  int16_t Id = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// One task of a catalogue (type id 425).
class HeroTaskDescription final : public Serializer::IDataStruct {
 public:
  // The key a player's task names its description by.
  std::string Tag;
  RecordList<HeroTaskSlotDescription> HeroTaskSlots;
  std::unique_ptr<Yal::DropItems> DropItems;
  // When the task may be drawn, and its weight.
  RecordList<PlayerRequirement> RollRequirements;
  int32_t RollWeight = 0;
  int16_t HeroTaskType = 0;
  int16_t DifficultType = 0;
  int32_t MinDurationMinutes = 0;
  int32_t MaxDurationMinutes = 0;
  // The server applies it.
  bool AutoOpenChest = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A stage of the hero-task building (type id 501).
class HeroTaskBuildingStageDescription final : public StageDescription {
 public:
  // Difficulty settings for players who meet its requirements (type id 526).
  class HeroTaskDifficultDescription final : public Serializer::IDataStruct {
   public:
    // Type id 527.
    class HeroTaskLevelDifficultDescription final : public Serializer::IDataStruct {
     public:
      int16_t DifficultType = 0;
      // Tasks of this difficulty in the list.
      int32_t TaskCount = 0;
      int32_t MinPowerRequirement = 0;
      int32_t MaxPowerRequirement = 0;
      bool Serialize(Serializer::IBinarySerializer& dst) override;
    };

    RecordList<PlayerRequirement> Requirements;
    RecordList<HeroTaskLevelDifficultDescription> Settings;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  HeroTaskBuildingStageDescription() = default;

  // Minutes between two refreshes of the task list.
  int32_t taskListUpdateMinutes = 0;
  RecordList<HeroTaskDescription> HeroTaskDescriptions;
  RecordList<HeroTaskDifficultDescription> LevelDifficultiesSettings;

  SystemTimeSpan TaskListUpdatePeriod() const { return MinutesSpan(taskListUpdateMinutes); }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The hero-task building (type id 454, kind HeroTasksBuilding).
class HeroTaskBuildingItemDescription final : public DefaultBuildingItemDescription, public IWithStages {
 public:
  // A price step of buying a task list refresh (type id 541); the building
  // uses ReRollDescription instead.
  class TaskListUpdateBuyDescription final : public Serializer::IDataStruct {
   public:
    std::unique_ptr<Yal::Price> Price;
    int32_t MinRerollCount = 0;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  HeroTaskBuildingItemDescription() = default;

  std::vector<int16_t> StageIds;
  int16_t _startStageId = 0;
  // Steps of task durations (minutes) and of power requirements.
  int32_t TaskTimeMinutesStep = 0;
  int32_t TaskPowerRequirementStep = 0;
  int32_t ResetHour = 0;
  std::unique_ptr<ReRollDescription> TaskListRerollDescriptions;

  std::optional<std::vector<const HeroTaskBuildingStageDescription*>> _stages;

  int16_t StartStageId() const override { return _startStageId; }
  PtrListView<StageDescription> Stages() const override { return _stages; }
  PtrListView<HeroTaskBuildingStageDescription> TypedStages() const { return _stages; }

  ItemType ItemDescType2() const override { return ItemType::HeroTasksBuilding; }
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class HeroTaskBuildingItemDescriptionExtensions {
 public:
  // The first task of the stage's catalogue with exactly this tag; null for
  // none.
  static const HeroTaskDescription* HeroTask(const HeroTaskBuildingStageDescription& stage, const std::string& tag);
  static bool IsDifficultType(const HeroTaskDescription& task, int16_t difficultTypeId) {
    return task.DifficultType == difficultTypeId;
  }
};

// A task type (type id 484).
class HeroTaskTypeDescription final : public DescriptionBase {
 public:
  HeroTaskTypeDescription() = default;
  std::string Name;
  std::string BannerImageUrl;
  uint32_t BannerColor = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A difficulty type (type id 525); id 3 is the type of tasks granted by a
// rewarded video.
class HeroTaskDifficultTypeDescription final : public DescriptionBase {
 public:
  HeroTaskDifficultTypeDescription() = default;
  std::string Name;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The whole task catalogue (type id 452).
class HeroTasksDataContainer final : public Serializer::IDataStruct {
 public:
  RecordList<HeroTaskDescription> HeroTaskDescriptions;
  bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(HeroTaskDescriptions); }
};

}  // namespace Shared::CommonData::Yal

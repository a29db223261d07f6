#pragma once

// Level and grade steps of levelled items, the stages of staged buildings and
// currencies with their requirement-gated transitions, and the interfaces
// descriptions answer for them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/DescriptionBase.h"
#include "core/time/DateTime.h"
#include "meta/database/DatabaseSupport.h"
#include "meta/database/Drops.h"
#include "meta/database/Prices.h"
#include "meta/database/Requirements.h"

namespace Shared::CommonData::Yal {

// What a step opens, for display (type id 483).
class ItemLevelUnlock final : public Serializer::IDataStruct {
 public:
  std::vector<std::string> Icons;
  std::vector<std::string> Texts;

  // The first icon; none for an empty list.
  std::optional<std::string> Icon() const { return At(Icons, 0); }
  // The first, second and third text; none when the list is shorter.
  std::optional<std::string> Text() const { return At(Texts, 0); }
  std::optional<std::string> Subtitle() const { return At(Texts, 1); }
  std::optional<std::string> Description() const { return At(Texts, 2); }

  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  static std::optional<std::string> At(const std::vector<std::string>& list, size_t i) {
    if (i < list.size()) return list[i];
    return std::nullopt;
  }
};

// One step of a level or grade table (type id 414); the table index is the
// level number.
class ItemLevel : public Serializer::IDataStruct {
 public:
  ItemLevel() = default;
  ItemLevel(std::unique_ptr<Yal::DropItems> dropItems, SystemTimeSpan time, std::unique_ptr<Yal::Price> price,
            RecordList<Requirement> requirements = {}, RecordList<ItemLevelUnlock> unlocks = {})
      : DropItems(std::move(dropItems)),
        Time(time),
        Price(std::move(price)),
        Requirements(std::move(requirements)),
        Unlocks(std::move(unlocks)) {}

  // What the step gives when it completes.
  std::unique_ptr<Yal::DropItems> DropItems;
  // The step's duration; whole seconds on the wire.
  SystemTimeSpan Time;
  std::unique_ptr<Yal::Price> Price;
  // What must hold to start the step.
  RecordList<Requirement> Requirements;
  RecordList<ItemLevelUnlock> Unlocks;

  // DropItems, Time (int32 seconds), Price, Requirements, Unlocks.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A stage transition (type id 498): the stage it leads to and what must hold.
class StageTransitionDescription final : public DescriptionBase {
 public:
  StageTransitionDescription() = default;
  int16_t StageId = 0;
  RecordList<PlayerRequirement> Requirements;
  // StageId, Requirements, then the description base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A stage of a staged description; its Id is the stage id.
class StageDescription : public DescriptionBase {
 public:
  RecordList<StageTransitionDescription> Transitions;
  // Transitions, then the description base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  StageDescription() = default;
};

class IWithLevels {
 public:
  virtual ~IWithLevels() = default;
  virtual bool AutoLevelUp() const = 0;
  virtual PtrListView<ItemLevel> Levels() const = 0;
};

class IWithGrades {
 public:
  virtual ~IWithGrades() = default;
  virtual int16_t StartGrade() const = 0;
  virtual PtrListView<ItemLevel> Grades() const = 0;
};

class IWithStages {
 public:
  virtual ~IWithStages() = default;
  virtual int16_t StartStageId() const = 0;
  virtual PtrListView<StageDescription> Stages() const = 0;
};

// Player-item side of the interfaces above.
class IWithLevel {
 public:
  virtual ~IWithLevel() = default;
  virtual int16_t Level() const = 0;
  virtual int32_t UpgradeEndTime() const = 0;
  virtual bool IsLevelingUp() const = 0;
  virtual bool IsWaitingLevelUpCollect() const = 0;
};

class IWithGrade {
 public:
  virtual ~IWithGrade() = default;
  virtual int16_t Grade() const = 0;
  virtual int32_t UpgradeEndTime() const = 0;
  virtual bool IsGradingUp() const = 0;
  virtual bool IsWaitingGradeUpCollect() const = 0;
};

class IWithStage {
 public:
  virtual ~IWithStage() = default;
  virtual int16_t StageId() const = 0;
};

class IWithCount {
 public:
  virtual ~IWithCount() = default;
  virtual int32_t Count() const = 0;
};

class IWithCounts {
 public:
  virtual ~IWithCounts() = default;
  virtual int32_t MaxCount() const = 0;
};

class ItemLevelExtensions {
 public:
  static int32_t LevelToIndex(int32_t level) { return level; }

  // The entry at `level`; null for a negative level or one past the table.
  template <class T = ItemLevel>
  static const T* Find(const PtrListView<ItemLevel>& levels, int32_t level) {
    const int32_t index = LevelToIndex(level);
    if (index < 0 || size_t(index) >= levels.size()) return nullptr;
    return dynamic_cast<const T*>(levels[size_t(index)]);
  }
  template <class T = ItemLevel>
  static const T* FindNext(const PtrListView<ItemLevel>& levels, int32_t level) {
    return Find<T>(levels, level + 1);
  }
  static int16_t MaxLevel(const PtrListView<ItemLevel>& levels) { return int16_t(int32_t(levels.size()) - 1); }
  static bool IsMax(const PtrListView<ItemLevel>& levels, int32_t level) {
    return int16_t(level) >= int16_t(int32_t(levels.size()) - 1);
  }
};

class IWithStagesExtensions {
 public:
  // The first stage whose Id matches, when it is a T; null when it is of
  // another class or none matches. Holes are skipped.
  template <class T = StageDescription>
  static const T* GetStageDescription(const PtrListView<StageDescription>& stages, int16_t stageId) {
    for (const StageDescription* stage : stages) {
      if (stage && stage->Id == stageId) return dynamic_cast<const T*>(stage);
    }
    return nullptr;
  }
  template <class T = StageDescription>
  static const T* GetStageDescription(const IWithStages& withStages, int16_t stageId) {
    return GetStageDescription<T>(withStages.Stages(), stageId);
  }
};

}  // namespace Shared::CommonData::Yal

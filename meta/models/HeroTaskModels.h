#pragma once

// The player's hero-task building as the server sends it: the tasks drawn
// for it, each worked out in full and naming its catalogue entry by tag,
// the next refresh of the list, the stage and the price of a forced
// reroll; and the requests that start a task with heroes in its slots,
// collect a finished task, force-complete a running one and reroll the list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "meta/models/BuildingModels.h"

namespace Shared::CommonData::Yal {
class HeroTaskBuildingItemDescription;
class HeroTaskBuildingStageDescription;
class HeroTaskDescription;
}  // namespace Shared::CommonData::Yal

namespace Shared::ArvMeta::HeroTasks {

using Items::ItemID;

class IHeroTask;
using HeroTaskID = Shared::ID<IHeroTask>;

enum class PlayerHeroTaskState : uint8_t { NotStarted = 0, Executing = 1, Completed = 2, Collected = 3 };

class PlayerHeroTaskStateExtensions {
 public:
  // The result of the function given for the state; another state value
  // raises Shared::ArgumentOutOfRangeException for "state".
  template <class FNotStarted, class FExecuting, class FCompleted, class FCollected>
  static auto Match(PlayerHeroTaskState state, FNotStarted&& onNotStarted, FExecuting&& onExecuting,
                    FCompleted&& onCompleted, FCollected&& onCollected) -> decltype(onNotStarted()) {
    switch (state) {
      case PlayerHeroTaskState::NotStarted:
        return onNotStarted();
      case PlayerHeroTaskState::Executing:
        return onExecuting();
      case PlayerHeroTaskState::Completed:
        return onCompleted();
      case PlayerHeroTaskState::Collected:
        return onCollected();
    }
    throw Shared::ArgumentOutOfRangeException("state");
  }
};

class PlayerHeroTaskClient final : public Serializer::IDataStruct {
 public:
  HeroTaskID TaskId;
  // The tag of the task's catalogue entry.
  std::string Tag;
  std::string Name;
  std::string BannerImageUrl;
  int64_t Duration = 0;
  float PowerRequirement = 0;
  std::vector<std::unique_ptr<HeroSlotClient>> HeroTaskSlots;
  std::unique_ptr<CommonData::Yal::GeneratedDropItems> DropItems;
  HeroTasks::PlayerHeroTaskState PlayerHeroTaskState = HeroTasks::PlayerHeroTaskState::NotStarted;

  // Set by the building's OnUpdate.
  const CommonData::Yal::HeroTaskDescription* heroTaskDescription = nullptr;

  int64_t DurationSeconds() const { return Duration; }
  // When the running task ends.
  std::optional<int64_t> ExecutingEndDate() const {
    return mExecutingEndDate ? std::optional<int64_t>(*mExecutingEndDate) : std::nullopt;
  }
  void SetExecutingEndDate(std::optional<int32_t> v) { mExecutingEndDate = v; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  std::optional<int32_t> mExecutingEndDate;
};

class StartExecutingHeroTaskRequest final : public Serializer::IDataStruct {
 public:
  class TaskSlot;
  StartExecutingHeroTaskRequest() = default;
  StartExecutingHeroTaskRequest(std::vector<std::unique_ptr<TaskSlot>> taskSlots, ItemID buildingItemId, HeroTaskID taskId);
  ~StartExecutingHeroTaskRequest() override;
  std::vector<std::unique_ptr<TaskSlot>> TaskSlots;
  ItemID BuildingItemId;
  HeroTaskID TaskId;
  // The slots first, the task last.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StartExecutingHeroTaskRequest::TaskSlot final : public Serializer::IDataStruct {
 public:
  TaskSlot() = default;
  TaskSlot(int16_t slotId, ItemID heroItemId) : SlotId(slotId), HeroItemId(heroItemId) {}
  int16_t SlotId = 0;
  ItemID HeroItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CollectRewardFromHeroTaskRequest final : public Serializer::IDataStruct {
 public:
  CollectRewardFromHeroTaskRequest() = default;
  CollectRewardFromHeroTaskRequest(HeroTaskID taskId, ItemID buildingItemId) : TaskId(taskId), BuildingItemId(buildingItemId) {}
  HeroTaskID TaskId;
  ItemID BuildingItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ForceCompleteHeroTaskRequest final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : uint8_t { Ok = 0, AlreadyExecuted = 1 };
  class ForceCompleteHeroTaskResponse;
  ForceCompleteHeroTaskRequest() = default;
  ForceCompleteHeroTaskRequest(HeroTaskID taskId, ItemID buildingItemId, CommonData::Yal::ValuePrice price)
      : TaskId(taskId), BuildingItemId(buildingItemId), Price(std::move(price)) {}
  HeroTaskID TaskId;
  ItemID BuildingItemId;
  // The force-complete price the client showed.
  CommonData::Yal::ValuePrice Price;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ForceCompleteHeroTaskRequest::ForceCompleteHeroTaskResponse final
    : public Shared::ArvMeta::Response<ForceCompleteHeroTaskRequest::ResultCode> {
 public:
  std::unique_ptr<ItemsDropData> DropItems;
  // The drop, then the result code.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The player has one hero-task building: no fields.
class ForceReRollHeroTasksRequest final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::HeroTasks

namespace Shared::ArvMeta::Items {

class HeroTaskBuildingClient final : public BuildingItem, public CommonData::Yal::IWithStage {
 public:
  HeroTaskBuildingClient() = default;

  std::vector<std::unique_ptr<HeroTasks::PlayerHeroTaskClient>> PlayerHeroTasksClient;
  std::optional<int32_t> NextTaskListUpdateDate;
  std::unique_ptr<CommonData::Yal::Price> ReRollPrice;

  const CommonData::Yal::HeroTaskBuildingItemDescription* heroTaskBuildingItemDescription = nullptr;
  // Kept when an update names a stage the description lacks.
  const CommonData::Yal::HeroTaskBuildingStageDescription* currentStageDescription = nullptr;

  int16_t StageId() const override { return mStageId; }
  void SetStageId(int16_t v) { mStageId = v; }

  // The first task of the current stage with this tag (ordinal); logs
  // "HeroTaskBuildingClient.GetHeroTaskDescription(tag={0}) HeroTaskDescription
  // not found!" and gives null for none.
  const CommonData::Yal::HeroTaskDescription* GetHeroTaskDescription(const std::string& tag) const;

  // "{0}, NextTaskListUpdateDate: {1}, StageId: {2}"
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  // The tasks, the refresh time, the stage, the reroll price, then the
  // building block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // A description of another class raises ItemUpdateException before
  // anything changes.
  void OnUpdate(const ItemsDescriptions& itemsDescriptions) override;

 private:
  int16_t mStageId = 0;
};

}  // namespace Shared::ArvMeta::Items

#pragma once

// The rules of the hero tasks: the requests of a task by its state, the
// slot check against the chosen heroes, the list order, the power caption
// of the start window and the guard against starting a task of a list that
// is about to be replaced.

#include <cstdint>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "meta/models/HeroTaskModels.h"

namespace Client::UI {

class PlayerHeroTaskClientExtensions {
 public:
  using Task = Shared::ArvMeta::HeroTasks::PlayerHeroTaskClient;
  using TaskSlot = Shared::ArvMeta::HeroTasks::StartExecutingHeroTaskRequest::TaskSlot;
  // The difficulty type of the tasks finished by a rewarded video.
  static constexpr int16_t HeroTaskDifficultyAds = 3;
  // Less than this before the list date, a start is refused as outdated.
  static constexpr int64_t OUTDATED_SECONDS = 3;

  static bool IsRewardedVideo(const Task& task);
  // Each only in the state it belongs to; true when a request went out.
  static bool TryStart(const Task& task, const std::vector<TaskSlot>& taskSlots);
  static bool TryCollect(const Task& task);
  static bool TryForceComplete(const Task& task);
  // Slot i's requirements against hero i, the first failure's alert shown;
  // absent or empty slots pass.
  static bool Check(const std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>>* slots,
                    const std::vector<const ArvMeta::Inventory::HeroItem*>& heroes);
  // The caption: the shown (truncated) power red when short of the
  // requirement, green otherwise, over the requirement in white.
  static std::string PowerText(float currentPower, float powerRequirement);
  // A list date above 0 with less than OUTDATED_SECONDS left at `now`.
  static bool IsOutdated(int64_t listDate, int64_t now);
};

// Completed, then running, then not started; video tasks first within a
// state; then by tag (ordinal).
class TasksComparer {
 public:
  bool operator()(const PlayerHeroTaskClientExtensions::Task* a, const PlayerHeroTaskClientExtensions::Task* b) const;
  static void Sort(std::vector<const PlayerHeroTaskClientExtensions::Task*>& tasks);
};

}  // namespace Client::UI

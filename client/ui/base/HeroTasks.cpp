/*
 * Sends a hero task's request to the task building's service, and orders and captions tasks for
 * display. The three Try functions share one path: check the task's state, fetch the service and
 * building id through TasksService, then call the service and return true. A false result means
 * that no call was made. Nothing is stored here, so the caller passes in the task, slots, heroes
 * and times.
 */
#include "client/ui/base/HeroTasks.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "core/NumberText.h"
#include "core/Numeric.h"
#include "core/text/Utf16.h"
#include "log/Log.h"
#include "meta/buildings/HeroTaskDescriptions.h"

namespace Client::UI {

using Shared::ArvMeta::HeroTasks::PlayerHeroTaskState;

namespace {

ArvMeta::PlayerInventory* TasksInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Fills buildingId only when a task building exists. After a null result the id must not be used,
// which is why callers test the service first.
ArvMeta::Items::HeroTaskBuildingService* TasksService(ArvMeta::Inventory::ItemID& buildingId) {
  ArvMeta::PlayerInventory* inventory = TasksInventory();
  if (inventory == nullptr || inventory->TaskBuildingItem == nullptr) {
    Shared::Log::e("PlayerHeroTaskClientExtensions: no hero task building");
    return nullptr;
  }
  buildingId = inventory->TaskBuildingItem->ItemId;
  return inventory->ItemsService().HeroTasks();
}

}  // namespace

bool PlayerHeroTaskClientExtensions::IsRewardedVideo(const Task& task) {
  return task.heroTaskDescription != nullptr && task.heroTaskDescription->DifficultType == HeroTaskDifficultyAds;
}

bool PlayerHeroTaskClientExtensions::TryStart(const Task& task, const std::vector<TaskSlot>& taskSlots) {
  if (task.PlayerHeroTaskState != PlayerHeroTaskState::NotStarted) return false;
  ArvMeta::Inventory::ItemID building;
  auto* service = TasksService(building);
  if (service == nullptr) return false;
  service->StartExecutingTask(taskSlots, task.TaskId, building);
  return true;
}

bool PlayerHeroTaskClientExtensions::TryCollect(const Task& task) {
  if (task.PlayerHeroTaskState != PlayerHeroTaskState::Completed) return false;
  ArvMeta::Inventory::ItemID building;
  auto* service = TasksService(building);
  if (service == nullptr) return false;
  service->CollectExecutedTask(task.TaskId, building);
  return true;
}

bool PlayerHeroTaskClientExtensions::TryForceComplete(const Task& task) {
  // The end date is optional and is dereferenced below for the price, so an executing task without
  // one is refused here.
  if (task.PlayerHeroTaskState != PlayerHeroTaskState::Executing || !task.ExecutingEndDate()) return false;
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  if (data == nullptr) return false;
  ArvMeta::Inventory::ItemID building;
  auto* service = TasksService(building);
  if (service == nullptr) return false;
  const Shared::SystemTimeSpan remaining = data->ServerTime().GetRemainingTime(*task.ExecutingEndDate());
  service->ForceCompleteTask(task.TaskId, building, ArvMeta::ItemsExtensions::GetValuePrice(remaining));
  return true;
}

bool PlayerHeroTaskClientExtensions::Check(const std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>>* slots,
                                           const std::vector<const ArvMeta::Inventory::HeroItem*>& heroes) {
  if (slots == nullptr || slots->empty()) return true;
  for (size_t i = 0; i < slots->size(); ++i) {
    const auto& slot = (*slots)[i];
    if (!slot) continue;
    // The hero list may be shorter than the slot list. With 3 slots and 1 hero, slots 1 and 2 are
    // checked against a null hero.
    const ArvMeta::Inventory::HeroItem* hero = i < heroes.size() ? heroes[i] : nullptr;
    if (!ArvMeta::RequirementsExtensions::Check(&slot->Requirements, hero, true)) return false;
  }
  return true;
}

std::string PlayerHeroTaskClientExtensions::PowerText(float currentPower, float powerRequirement) {
  const int32_t shown = Shared::Numeric::TruncToInt32(currentPower);
  const std::string required = Shared::Numeric::ToGeneral(powerRequirement);
  // The colour compares the truncated number the player sees: a power of 99.9 against 99.5 shows
  // 99 in red, although the real power suffices.
  const char* colour = powerRequirement > static_cast<float>(shown) ? "#e73542" : "#62d756";
  return std::string("<color=") + colour + ">" + std::to_string(shown) + "</color>/<color=#ffffff>" + required +
         "</color>";
}

bool PlayerHeroTaskClientExtensions::IsOutdated(int64_t listDate, int64_t now) {
  // With listDate 100 the result is false at 97 (3 left) and true at 98 (2 left). It stays true
  // after the date has passed, as the difference turns negative.
  return listDate > 0 && listDate - now < OUTDATED_SECONDS;
}

bool TasksComparer::operator()(const PlayerHeroTaskClientExtensions::Task* a,
                               const PlayerHeroTaskClientExtensions::Task* b) const {
  // Nulls sort last, and equal pointers give false, as the strict ordering of std::stable_sort
  // demands.
  if (a == b || a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
  const int32_t sa = static_cast<int32_t>(a->PlayerHeroTaskState);
  const int32_t sb = static_cast<int32_t>(b->PlayerHeroTaskState);
  if (sa != sb) return sa > sb;
  const bool va = PlayerHeroTaskClientExtensions::IsRewardedVideo(*a);
  const bool vb = PlayerHeroTaskClientExtensions::IsRewardedVideo(*b);
  if (va != vb) return va;
  // Compares UTF-16 code units, so a surrogate pair sorts before U+E000 to U+FFFF, unlike in UTF-8
  // byte order.
  return Shared::Utf16::FromUtf8(a->Tag) < Shared::Utf16::FromUtf8(b->Tag);
}

void TasksComparer::Sort(std::vector<const PlayerHeroTaskClientExtensions::Task*>& tasks) {
  std::stable_sort(tasks.begin(), tasks.end(), TasksComparer());
}

}  // namespace Client::UI

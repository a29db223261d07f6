/*
 * Declares a pooled list cell, the two windows and the hook that registers them. TasksWindow owns
 * a fixed set of TaskItem cells and rebinds them whenever the building changes. A cell hands its
 * task and the list date to TaskStartWindow, which listens to the hero selection for changes in
 * power. Cells and start window remember a task by id plus a flag, and look it up at each use.
 */
#pragma once

// The hero task building's screens: the task list (window 23), one cell
// per task with its rewards, slots, timer and the button its state allows,
// and the start window (25) that picks the heroes for one task, weighs
// their power against the task's and starts it, closing itself when the
// list it belongs to is replaced.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/base/HeroTasks.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"
#include "core/Event.h"

namespace Client::UI {

class HeroesSelectionWindow;
class RewardElement;
class TaskHeroSlot;
class TasksWindow;

// One task of the list.
class TaskItem {
 public:
  using Task = PlayerHeroTaskClientExtensions::Task;
  TaskItem(TasksWindow& window, UIElement& parent, const std::string& name);
  ~TaskItem();
  TaskItem(const TaskItem&) = delete;
  TaskItem& operator=(const TaskItem&) = delete;

  // Binds and redraws the cell; the item is not kept, only its id.
  void Initialize(HeroesSelectionWindow* window, const Task& item,
                  const Shared::CommonData::Yal::HeroTaskDescription* heroTaskDescription,
                  int64_t nextTaskListUpdateData, bool isRewardedVideo);
  // Back to the pool: nothing shown, nothing held.
  void Release();
  // The countdown of a running task.
  void Tick();
  // The bound task as it is now, or null if the cell is free or the task has gone.
  const Task* PlayerHeroTaskClient() const;
  // True while the cell shows a running countdown.
  bool IsRefreshed() const { return mRefresh; }

  // The raw pointers from here on refer to elements of the window's tree and are not owned by the
  // cell.
  UIElement* root = nullptr;
  UIElement* bannerImage = nullptr;
  UIElement* bannerBack = nullptr;
  UIElement* taskLabel = nullptr;
  UIElement* rewardsLabel = nullptr;
  UIElement* rewardsHolder = nullptr;
  UIElement* slotsHolder = nullptr;
  UIElement* timerGroup = nullptr;
  UIElement* timerFill = nullptr;
  std::unique_ptr<TimerWidget> timerWidget;
  ArvButton* timerInfoButton = nullptr;
  ArvButton* startButton = nullptr;
  ArvButton* speedUpButton = nullptr;
  UIElement* speedUpPriceLabel = nullptr;
  UIElement* videoTextLabel = nullptr;
  ArvButton* videoButton = nullptr;
  ArvButton* collectButton = nullptr;

 private:
  bool RewardsFit() const;
  void OnStart();
  void OnSpeedUp();
  void OnVideo();
  void OnCollect();

  TasksWindow* _window;
  // Held by id: an update replaces the building and its tasks.
  Shared::ArvMeta::HeroTasks::HeroTaskID _taskId;
  // Says whether _taskId means anything; the id alone cannot tell a free cell.
  bool mHasTask = false;
  // Passed on to the start window, which uses it to notice a replaced list. 0 means no date.
  int64_t _nextTaskListUpdateData = 0;
  bool mRefresh = false;
  // Grows on demand and is reused; only the first mRewardsShown elements are visible.
  std::vector<std::unique_ptr<RewardElement>> _rewards;
  size_t mRewardsShown = 0;
  // Pooled like the rewards, with mSlotsShown as the visible count.
  std::vector<std::unique_ptr<TaskHeroSlot>> _slots;
  size_t mSlotsShown = 0;
};

class TasksWindow final : public ArvBaseWindow, public IUIUpdate {
 public:
  using Task = PlayerHeroTaskClientExtensions::Task;
  // Upper limit on the tasks drawn; the cells are created once in the constructor.
  static constexpr int32_t TASK_CELLS = 12;
  TasksWindow();
  ~TasksWindow() override;

  // The cells bound to a task, in list order.
  std::vector<TaskItem*> SpawnedItems() const;
  // The list as shown.
  const std::vector<const Task*>& Tasks() const { return mTasks; }
  // Null unless the inventory's building is the one shown.
  const ArvMeta::Inventory::HeroTaskBuildingClient* Building() const;
  // The data source of the list.
  int32_t GetCount() const { return static_cast<int32_t>(mTasks.size()); }
  // Binds a cell to the task at this index of the sorted list; index must be below GetCount().
  void Refresh(TaskItem& item, int32_t index);

  UIElement* headerLabel = nullptr;
  UIElement* tasksHolder = nullptr;
  UIElement* headerGroup = nullptr;
  ArvButton* timerInfoButton = nullptr;
  UIElement* timerTitleLabel = nullptr;
  UIElement* timerLabel = nullptr;
  ArvButton* rerollButton = nullptr;
  UIElement* rerollPriceLabel = nullptr;
  UIElement* emptyLabel = nullptr;
  ArvButton* closeButton = nullptr;

  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  void UIUpdate() override;

 private:
  void Rebuild(const ArvMeta::Inventory::HeroTaskBuildingClient& building);
  void OnItemWasUpdated(const ArvMeta::Inventory::Item* oldItem, const ArvMeta::Inventory::Item* newItem);
  void RefreshTimer();
  void OnReroll();

  std::vector<std::unique_ptr<TaskItem>> mCells;
  // Not owned: these point into the building and hold only until it is replaced, when Rebuild
  // refills them.
  std::vector<const Task*> mTasks;
  // Invalid while the window is hidden.
  ArvMeta::Inventory::ItemID mBuildingId = ArvMeta::Inventory::ItemID::Invalid;
  TimerLabel mTimerLabel{nullptr};
  bool mTimerRunning = false;
  Shared::Event<const ArvMeta::Inventory::Item*, const ArvMeta::Inventory::Item*>::Subscription mItemSub = 0;
  // True exactly while mItemSub is a live subscription.
  bool mSubscribed = false;
};

class TaskStartWindow final : public ArvBaseWindow, public IHeroesSelectionWindowListener {
 public:
  using Task = PlayerHeroTaskClientExtensions::Task;
  TaskStartWindow();
  ~TaskStartWindow() override;

  // Call before opening, since OnShow draws the task stored here.
  void Initialize(const Task& item, int64_t nextTaskListUpdateData);
  void OnStartButtonClick();
  // Sum over the selected heroes as of the last selection change or show.
  float CurrentPower() const { return _currentPower; }
  HeroesSelectionWindow* heroesSelectionWindow = nullptr;

  UIElement* headerLabel = nullptr;
  ArvButton* timerInfoButton = nullptr;
  UIElement* timerHeaderLabel = nullptr;
  UIElement* timerLabel = nullptr;
  ArvButton* powerInfoButton = nullptr;
  UIElement* powerHeaderLabel = nullptr;
  UIElement* powerValuesLabel = nullptr;
  UIElement* rewardsLabel = nullptr;
  UIElement* rewardsHolder = nullptr;
  ArvButton* startButton = nullptr;
  ArvButton* closeButton = nullptr;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;

  bool OnHeroClick(const ArvMeta::Inventory::HeroItem& heroItem) override;
  void OnSelectionChanged() override;
  bool HeroFilter(const ArvMeta::Inventory::HeroItem& heroItem) override;

 private:
  // Null before Initialize, after hiding, or once the task has left the building.
  const Task* FindTask() const;
  void RefreshPower();
  void CloseAsOutdated();
  void OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& items);

  Shared::ArvMeta::HeroTasks::HeroTaskID _taskId;
  bool mHasTask = false;
  // List date at opening; a building update with another date closes the window.
  int64_t _nextTaskListUpdateData = 0;
  float _currentPower = 0.0f;
  std::vector<std::unique_ptr<RewardElement>> _rewards;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  // True while mUpdates is subscribed, so it is removed once only.
  bool mSubscribed = false;
};

struct HeroTaskScreens {
  // Has to run before either window is first requested by name.
  static void RegisterTemplates();
};

}  // namespace Client::UI

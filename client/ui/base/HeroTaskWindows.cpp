/*
 * Fills two windows from the hero task building in the player's inventory and turns their button
 * presses into calls on the task extensions. The list window filters and sorts the building's
 * tasks in Rebuild, then binds each to a cell through Refresh and TaskItem::Initialize. A press
 * looks its task up again by id. Changes come back through the inventory's events: a new building
 * makes the list rebuild, and makes the start window close if the list date moved. Both windows
 * subscribe in OnShow and unsubscribe in OnHide, and the start window must be given its task by
 * Initialize before it opens.
 */
#include "client/ui/base/HeroTaskWindows.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/rewards/RewardElement.h"
#include "client/ui/store/RewardedVideo.h"
#include "core/Numeric.h"
#include "log/Log.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/database/ItemsDescriptions.h"

namespace Client::UI {

using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::HeroTaskBuildingClient;
using Shared::ArvMeta::HeroTasks::PlayerHeroTaskState;
using Shared::CommonData::Yal::ValuePrice;

namespace {

// The rewarded-video placement that finishes a task.
constexpr int32_t TASK_VIDEO_PLACEMENT_INDEX = 3;
// Tooltip descriptions of the list's and the task's timers and of power.
constexpr int16_t LIST_TIMER_TOOLTIP = 10;
constexpr int16_t TASK_TIMER_TOOLTIP = 11;
constexpr int16_t POWER_TOOLTIP = 6;

ArvMeta::PlayerInventory* HtInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Server time in whole seconds, the unit of the list and task dates. It is 0 while there is no
// core loop data.
int64_t HtNow() {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? HelperExtension::TotalSeconds(data->ServerTime().ServerNow()) : 0;
}

// Time left until a server date in seconds, never negative. A date 5 seconds in the past gives
// zero, so labels, bars and speed-up prices never work from a negative span.
Shared::SystemTimeSpan HtRemaining(int64_t seconds) {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  if (data == nullptr) return Shared::SystemTimeSpan::Zero();
  const Shared::SystemTimeSpan left = data->ServerTime().GetRemainingTime(seconds);
  return left < Shared::SystemTimeSpan::Zero() ? Shared::SystemTimeSpan::Zero() : left;
}

// Fetched anew on each call, because an inventory update can put another building object in its
// place. Callers must handle null.
const HeroTaskBuildingClient* HtBuilding() {
  ArvMeta::PlayerInventory* inventory = HtInventory();
  return inventory != nullptr ? inventory->TaskBuildingItem : nullptr;
}

// A missing date becomes 0, so two buildings without a date compare equal in the start window's
// outdated check.
int64_t HtListDate(const HeroTaskBuildingClient& building) {
  return building.NextTaskListUpdateDate ? static_cast<int64_t>(*building.NextTaskListUpdateDate) : 0;
}

// Linear search by id in the current building. The pointer belongs to the building, so use it at
// once and keep the id, not the pointer, across updates and callbacks.
const PlayerHeroTaskClientExtensions::Task* HtTask(Shared::ArvMeta::HeroTasks::HeroTaskID id) {
  const HeroTaskBuildingClient* building = HtBuilding();
  if (building == nullptr) return nullptr;
  for (const auto& t : building->PlayerHeroTasksClient) {
    if (t != nullptr && t->TaskId == id) return t.get();
  }
  return nullptr;
}

// The drop items a reward preview shows.
std::vector<const Shared::CommonData::Yal::DropItem*> HtShownDrops(const PlayerHeroTaskClientExtensions::Task& task) {
  std::vector<const Shared::CommonData::Yal::DropItem*> shown;
  // A task without drops gives an empty list, which hides every reward cell.
  if (task.DropItems == nullptr || !task.DropItems->DropItems) return shown;
  for (const auto& d : *task.DropItems->DropItems) {
    if (d == nullptr) continue;
    const auto* description = ArvMeta::ItemsExtensions::TryGetDescription(d->ItemDescId);
    // A drop whose description is not found is still shown; only a description that asks to be
    // hidden removes it.
    if (description != nullptr && description->HideInRewardPreview()) continue;
    shown.push_back(d.get());
  }
  return shown;
}

// Between a task's reward cells, in layout units.
constexpr float REWARD_GAP = 12.0f;

// Shows the task's rewards in the holder's pooled cells; the rest hide.
size_t HtShowRewards(const PlayerHeroTaskClientExtensions::Task& task, UIElement& holder,
                     std::vector<std::unique_ptr<RewardElement>>& pool) {
  // The pool grows to the largest number of drops seen and is never cut down, so a cell reused for
  // a smaller task hides its spare elements instead of destroying them.
  const auto drops = HtShownDrops(task);
  while (pool.size() < drops.size()) {
    pool.push_back(std::make_unique<RewardElement>(holder, "reward" + std::to_string(pool.size())));
  }
  for (size_t i = 0; i < pool.size(); ++i) {
    UIElement& e = pool[i]->RectTransform();
    HelperExtension::SetVisible(e, i < drops.size());
    if (i < drops.size()) {
      // Square cells no taller than the holder's row, from its left edge,
      // a gap between them (at a fifth of a 500 row apart, 100 cells touched).
      const float side = std::min(120.0f, holder.sizeDelta.y);
      // In the 500 by 100 holder of a list cell, side is 100, so the centres lie at 50, 162 and
      // 274, which gives anchors of 0.1, 0.324 and 0.548. In the start window's 700 by 120 holder,
      // side is 120 and the first centres are 60 and 192.
      const float centre = side * 0.5f + static_cast<float>(i) * (side + REWARD_GAP);
      // The anchor is a fraction of the holder's width, hence the division, and the test keeps a
      // holder of no width from dividing by zero.
      e.SetFixed(Vec2{holder.sizeDelta.x > 0.0f ? centre / holder.sizeDelta.x : 0.0f, 0.5f}, Vec2{side, side});
      pool[i]->Init(*drops[i]);
    }
  }
  return drops.size();
}

// Reads only the price's first element, so a price label shows one number and no currency.
std::string HtPriceCount(const ValuePrice& price) {
  return std::to_string(ArvMeta::PriceExtensions::TryGetElement(price, 0).Count);
}

}  // namespace

// ---- TaskItem

TaskItem::TaskItem(TasksWindow& window, UIElement& parent, const std::string& name) : _window(&window) {
  // The whole element tree is built once, here. Later calls only show, hide and refill it, which
  // is why the element pointers stay usable for the life of the cell.
  root = &UITemplates::Image(parent, name, Vec2{0.5f, 0.0f}, Vec2{1600.0f, 180.0f}, UIColors::darkBlue);
  bannerBack = &UITemplates::Image(*root, "bannerBack", Vec2{0.08f, 0.5f}, Vec2{220.0f, 170.0f}, UIColors::darkA);
  bannerImage = &UITemplates::Image(*bannerBack, "banner", Vec2{0.5f, 0.5f}, Vec2{200.0f, 150.0f}, UIColors::white);
  taskLabel = &UITemplates::Label(*root, "name", Vec2{0.3f, 0.15f}, Vec2{500.0f, 40.0f}, 28);
  rewardsLabel = &UITemplates::Label(*root, "rewardsTitle", Vec2{0.3f, 0.4f}, Vec2{300.0f, 30.0f}, 22);
  rewardsHolder = &root->AddChild("rewards");
  rewardsHolder->SetFixed(Vec2{0.3f, 0.75f}, Vec2{500.0f, 100.0f});
  slotsHolder = &root->AddChild("slots");
  slotsHolder->SetFixed(Vec2{0.6f, 0.5f}, Vec2{400.0f, 160.0f});
  timerGroup = &root->AddChild("timer");
  timerGroup->SetFixed(Vec2{0.86f, 0.25f}, Vec2{300.0f, 50.0f});
  UIElement& label = UITemplates::Label(*timerGroup, "label", Vec2{0.5f, 0.3f}, Vec2{300.0f, 26.0f}, 22);
  UIElement& bar = UITemplates::Image(*timerGroup, "bar", Vec2{0.5f, 0.85f}, Vec2{300.0f, 12.0f}, UIColors::darkA);
  timerFill = &bar.AddChild("fill");
  // Both horizontal anchors start at 0, so the fill has no width of its own until progress is set,
  // while the vertical anchors of 0 and 1 stretch it over the bar's height.
  timerFill->anchorMin = Vec2{0.0f, 0.0f};
  timerFill->anchorMax = Vec2{0.0f, 1.0f};
  timerFill->hasImage = true;
  timerFill->color = UIColors::taskProgressBarBlue;
  timerWidget = std::make_unique<TimerWidget>(TimerLabel(&label), ArvProgressBarWidget(timerFill));
  timerInfoButton = &UITemplates::Button(window, *root, "timerInfo", Vec2{0.72f, 0.25f}, UIColors::darkA);
  timerInfoButton->element().sizeDelta = Vec2{40.0f, 40.0f};
  // The start, speed-up, video and collect buttons share one spot, so at most one may be visible
  // at a time. Initialize keeps this by hiding all four before it shows the one that fits the
  // state.
  startButton = &UITemplates::Button(window, *root, "start", Vec2{0.86f, 0.72f}, UIColors::buttonGreen);
  speedUpButton = &UITemplates::Button(window, *root, "speedUp", Vec2{0.86f, 0.72f}, UIColors::buttonBlue);
  speedUpPriceLabel =
      &UITemplates::Label(speedUpButton->element(), "price", Vec2{0.5f, 0.8f}, Vec2{200.0f, 26.0f}, 20);
  videoButton = &UITemplates::Button(window, *root, "video", Vec2{0.86f, 0.72f}, UIColors::buttonBlue);
  collectButton = &UITemplates::Button(window, *root, "collect", Vec2{0.86f, 0.72f}, UIColors::buttonGreen);
  // Sits where the timer group sits, so the two must not be shown together; Initialize hides the
  // timer when it shows this text.
  videoTextLabel = &UITemplates::Label(*root, "videoText", Vec2{0.86f, 0.25f}, Vec2{300.0f, 50.0f}, 20);
  timerInfoButton->onClick = [] { BaseTooltipWindow::ShowTooltipAlert(TASK_TIMER_TOOLTIP); };
  // The handlers capture this, so a cell must not move in memory. Copying is deleted and the
  // window holds its cells by unique_ptr, so the addresses stay fixed.
  startButton->onClick = [this] { OnStart(); };
  speedUpButton->onClick = [this] { OnSpeedUp(); };
  videoButton->onClick = [this] { OnVideo(); };
  collectButton->onClick = [this] { OnCollect(); };
  // Must come last, since it touches the banner and the root. The cell starts hidden and unbound.
  Release();
}

// Defined here because the header only forward-declares the reward element, and a unique_ptr needs
// the complete type to delete it.
TaskItem::~TaskItem() = default;

// Null for a released cell, and also for a bound one whose task is no longer in the building, so
// every handler tests the result.
const TaskItem::Task* TaskItem::PlayerHeroTaskClient() const { return mHasTask ? HtTask(_taskId) : nullptr; }

// Binds the cell to a task and draws it from scratch. It may run on a cell that showed another
// task or another state, so it first resets what the state switch below sets. Only the id and the
// list date are kept; the item itself is read during the call.
void TaskItem::Initialize(HeroesSelectionWindow* window, const Task& item,
                          const Shared::CommonData::Yal::HeroTaskDescription* heroTaskDescription,
                          int64_t nextTaskListUpdateData, bool isRewardedVideo) {
  _taskId = item.TaskId;
  mHasTask = true;
  _nextTaskListUpdateData = nextTaskListUpdateData;
  HelperExtension::SetVisible(*root, true);
  startButton->SetVisible(false);
  speedUpButton->SetVisible(false);
  videoButton->SetVisible(false);
  collectButton->SetVisible(false);
  HelperExtension::SetVisible(*videoTextLabel, false);
  HelperExtension::SetVisible(*timerGroup, true);
  // Stays false unless the task turns out to be running, so Tick does nothing for other states.
  mRefresh = false;
  // The labels of a retained cell.
  HelperExtension::SetText(rewardsLabel, HelperExtension::Localize("window/rewards"));
  startButton->SetCaption(HelperExtension::Localize("button/start"));
  speedUpButton->SetCaption(HelperExtension::Localize("button/speed_up"));
  videoButton->SetCaption(HelperExtension::Localize("button/watch_rewarded_video"));
  collectButton->SetCaption(HelperExtension::Localize("button/complete"));

  const auto* type =
      heroTaskDescription != nullptr ? ArvMeta::HeroTaskBuildingExtensions::GetHeroTaskTypeDescription(*heroTaskDescription)
                                     : nullptr;
  if (type != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*bannerImage, type->BannerImageUrl);
    bannerBack->color = FromPacked(type->BannerColor);
  }
  // The task's name is a localization key, not the text to show.
  HelperExtension::SetText(taskLabel, HelperExtension::Localize(item.Name));
  mRewardsShown = HtShowRewards(item, *rewardsHolder, _rewards);
  mSlotsShown = 0;
  for (const auto& slot : item.HeroTaskSlots) {
    // A null slot uses no cell, so the slots that follow close up without a gap.
    if (slot == nullptr) continue;
    // A new cell is made only when the pool has run out. Earlier bindings have left the others in
    // place.
    if (mSlotsShown == _slots.size()) {
      _slots.push_back(std::make_unique<TaskHeroSlot>(*slotsHolder, "slot" + std::to_string(mSlotsShown)));
    }
    TaskHeroSlot& cell = *_slots[mSlotsShown];
    // Anchors run 0.12, 0.37, 0.62, 0.87. In the holder 400 wide the centres are 100 apart, which
    // leaves 10 between cells 90 wide.
    cell.RectTransform().SetFixed(Vec2{0.12f + 0.25f * static_cast<float>(mSlotsShown), 0.5f}, Vec2{90.0f, 90.0f});
    HelperExtension::SetVisible(cell.RectTransform(), true);
    cell.Init(window, *slot);
    ++mSlotsShown;
  }
  // Cells left from a task with more slots are hidden. After four slots, a task with two hides the
  // cells at index 2 and 3.
  for (size_t i = mSlotsShown; i < _slots.size(); ++i) HelperExtension::SetVisible(_slots[i]->RectTransform(), false);

  // Picks the single button and the look of the timer. Cases that need no countdown leave mRefresh
  // false.
  switch (item.PlayerHeroTaskState) {
    case PlayerHeroTaskState::Completed:
      collectButton->SetVisible(true);
      // The bar is set full directly, since a finished task has no time left to measure it by.
      timerWidget->progressBar.SetProgressValue(1.0f);
      timerFill->color = UIColors::taskProgressBarGreen;
      timerWidget->label.SetTextWithoutTest(HelperExtension::Localize("button/complete"));
      break;
    case PlayerHeroTaskState::Executing: {
      // A running task without an end date is treated as having no time left.
      const Shared::SystemTimeSpan remaining =
          item.ExecutingEndDate() ? HtRemaining(*item.ExecutingEndDate()) : Shared::SystemTimeSpan::Zero();
      // A task marked for rewarded video offers the video in place of the paid speed-up.
      if (isRewardedVideo) {
        videoButton->SetVisible(true);
      } else {
        speedUpButton->SetVisible(true);
        // The price follows from the time left, so Tick has to write it again as that time
        // shrinks.
        HelperExtension::SetText(speedUpPriceLabel, HtPriceCount(ArvMeta::ItemsExtensions::GetValuePrice(remaining)));
      }
      timerFill->color = UIColors::taskProgressBarBlue;
      // Takes the time left and the full duration. With 900 of 3600 seconds left, a quarter of the
      // run remains.
      timerWidget->Update(remaining, Shared::SystemTimeSpan::FromSeconds(static_cast<double>(item.DurationSeconds())),
                          true);
      mRefresh = true;
      break;
    }
    case PlayerHeroTaskState::NotStarted:
      // A video task that has not started has no duration to show, so the explaining text takes
      // the timer's place.
      if (isRewardedVideo) {
        videoButton->SetVisible(true);
        HelperExtension::SetVisible(*videoTextLabel, true);
        HelperExtension::SetText(videoTextLabel, HelperExtension::Localize("window/task_rewarded_video_description"));
        HelperExtension::SetVisible(*timerGroup, false);
      } else {
        startButton->SetVisible(true);
        // Shows how long the task will take, as a fixed text over an empty bar, because nothing is
        // counting down yet.
        timerWidget->label.SetTextWithTest(
            Shared::SystemTimeSpan::FromSeconds(static_cast<double>(item.DurationSeconds())), false);
        timerFill->color = UIColors::taskProgressBarBlue;
        timerWidget->progressBar.SetProgressValue(0.0f);
      }
      break;
    // Rebuild leaves collected tasks out of the list, so this case only completes the switch and
    // shows no button.
    case PlayerHeroTaskState::Collected:
      break;
  }
}

// Writes only the time and the price. A change of state needs other buttons and colours, and those
// come from a new Initialize when the building is updated.
void TaskItem::Tick() {
  if (!mRefresh) return;
  const Task* task = PlayerHeroTaskClient();
  // The task is looked up afresh, so its state can differ from the one the cell was drawn with.
  if (task == nullptr || task->PlayerHeroTaskState != PlayerHeroTaskState::Executing) return;
  const Shared::SystemTimeSpan remaining =
      task->ExecutingEndDate() ? HtRemaining(*task->ExecutingEndDate()) : Shared::SystemTimeSpan::Zero();
  timerWidget->Update(remaining, Shared::SystemTimeSpan::FromSeconds(static_cast<double>(task->DurationSeconds())),
                      true);
  // A visible speed-up button means the running task is not a video task, so there is a price to
  // keep current.
  if (HelperExtension::IsVisible(speedUpButton->element())) {
    HelperExtension::SetText(speedUpPriceLabel, HtPriceCount(ArvMeta::ItemsExtensions::GetValuePrice(remaining)));
  }
}

// Runs from the constructor, before each rebuild and when the list hides, so it must work on a
// cell that was never bound. Elements stay in their pools for the next task.
void TaskItem::Release() {
  // Dropped first, so that a banner requested for the old task does not matter to the next one
  // bound to this cell.
  WindowResourceHelperExtensions::CancelLoading(*bannerImage);
  // From here on PlayerHeroTaskClient returns null, which also turns the button handlers into
  // no-ops.
  mHasTask = false;
  _nextTaskListUpdateData = 0;
  mRefresh = false;
  for (auto& r : _rewards) HelperExtension::SetVisible(r->RectTransform(), false);
  for (auto& s : _slots) {
    // Released for every pooled slot, including those already hidden by a smaller task.
    s->OnRelease();
    HelperExtension::SetVisible(s->RectTransform(), false);
  }
  mRewardsShown = 0;
  mSlotsShown = 0;
  HelperExtension::SetVisible(*root, false);
}

// Asks for room for as many items as the preview shows: with three drops, one of them hidden from
// the preview, it asks for two. Without a task or an inventory the answer is no, so speed-up,
// video and collect all stop.
bool TaskItem::RewardsFit() const {
  const Task* task = PlayerHeroTaskClient();
  ArvMeta::PlayerInventory* inventory = HtInventory();
  if (task == nullptr || inventory == nullptr) return false;
  return inventory->CanAddItemToInventory(static_cast<int32_t>(HtShownDrops(*task).size()), true);
}

void TaskItem::OnStart() {
  const Task* task = PlayerHeroTaskClient();
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (task == nullptr || m == nullptr) return;
  auto* start = m->Get<TaskStartWindow>(WindowList::TaskStartWindow);
  if (start == nullptr) return;
  // Has to precede ProcessOpen, because the start window's OnShow reads the task it was given
  // here.
  start->Initialize(*task, _nextTaskListUpdateData);
  m->ProcessOpen(start);
}

// Does nothing when the rewards would not fit, so the player is not charged for a task that cannot
// be collected.
void TaskItem::OnSpeedUp() {
  const Task* task = PlayerHeroTaskClient();
  if (task == nullptr || !RewardsFit() || !task->ExecutingEndDate()) return;
  // Worked out at the moment of the press from the time left now, not read back from the label.
  const ValuePrice price = ArvMeta::ItemsExtensions::GetValuePrice(HtRemaining(*task->ExecutingEndDate()));
  const auto id = task->TaskId;
  // The callback may run after an update has replaced the building, so it captures the id and
  // looks the task up again. A task gone by then is left alone.
  ArvMeta::PriceExtensions::IsEnoughAsync(price, [id] {
    if (const Task* now = HtTask(id)) PlayerHeroTaskClientExtensions::TryForceComplete(*now);
  });
}

// Room for the rewards is checked before the video, so nobody watches one for a task whose rewards
// do not fit.
void TaskItem::OnVideo() {
  const Task* task = PlayerHeroTaskClient();
  const HeroTaskBuildingClient* building = HtBuilding();
  if (task == nullptr || building == nullptr || !RewardsFit()) return;
  Client::Hooks::RewardedVideoContext context;
  context.PlacementIndex = TASK_VIDEO_PLACEMENT_INDEX;
  // The building and the task are passed as ids, so the context holds no pointer into the
  // inventory while the video plays.
  context.BuildingItemId = building->ItemId;
  context.HeroTaskId = Shared::ArvMeta::Items::ItemID(task->TaskId.mId);
  context.QuestId = std::string();
  IronSourceHelper::Instance().ShowRewardVideo(context, {});
}

void TaskItem::OnCollect() {
  const Task* task = PlayerHeroTaskClient();
  // The state is tested again here, since the task may have changed after the button was drawn.
  if (task == nullptr || task->PlayerHeroTaskState != PlayerHeroTaskState::Completed || !RewardsFit()) return;
  PlayerHeroTaskClientExtensions::TryCollect(*task);
}

// ---- TasksWindow

TasksWindow::TasksWindow() : ArvBaseWindow("TasksWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  headerLabel = &UITemplates::Label(root(), "header", Vec2{0.5f, 0.04f}, Vec2{1000.0f, 60.0f}, 40);
  headerGroup = &root().AddChild("listTimer");
  headerGroup->SetFixed(Vec2{0.3f, 0.1f}, Vec2{700.0f, 60.0f});
  timerTitleLabel = &UITemplates::Label(*headerGroup, "title", Vec2{0.35f, 0.5f}, Vec2{450.0f, 50.0f}, 26);
  timerLabel = &UITemplates::Label(*headerGroup, "timer", Vec2{0.85f, 0.5f}, Vec2{200.0f, 50.0f}, 26);
  timerInfoButton = &UITemplates::Button(*this, *headerGroup, "info", Vec2{0.02f, 0.5f}, UIColors::darkA);
  timerInfoButton->element().sizeDelta = Vec2{40.0f, 40.0f};
  // Can only be bound now that the label element exists; until here the member wraps null.
  mTimerLabel = TimerLabel(timerLabel);
  rerollButton = &UITemplates::Button(*this, root(), "reroll", Vec2{0.8f, 0.1f}, UIColors::buttonBlue);
  rerollPriceLabel = &UITemplates::Label(rerollButton->element(), "price", Vec2{0.5f, 0.8f}, Vec2{200.0f, 26.0f}, 20);
  emptyLabel = &UITemplates::Label(root(), "empty", Vec2{0.5f, 0.5f}, Vec2{800.0f, 60.0f}, 30);
  tasksHolder = &root().AddChild("tasks");
  tasksHolder->SetFixed(Vec2{0.5f, 0.55f}, Vec2{1600.0f, 800.0f});
  // Named by the task's place in the building's list; placed by the order.
  for (int32_t i = 0; i < TASK_CELLS; ++i) {
    mCells.push_back(std::make_unique<TaskItem>(*this, *tasksHolder, "task" + std::to_string(i)));
  }
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.1f, 0.95f}, UIColors::gray);
}

// Covers a window destroyed while still shown, when OnHide has not taken it off the updater, which
// would otherwise keep a dangling pointer.
TasksWindow::~TasksWindow() { UIUpdater::Remove(this); }

void TasksWindow::Awake() {
  ArvBaseWindow::Awake();
  timerInfoButton->onClick = [] { BaseTooltipWindow::ShowTooltipAlert(LIST_TIMER_TOOLTIP); };
  rerollButton->onClick = [this] { OnReroll(); };
  closeButton->onClick = [this] { OnCloseClick(); };
}

// Returns the building only while it is the one this window was filled from. A building with
// another id gives null, and so does a window that is hidden.
const HeroTaskBuildingClient* TasksWindow::Building() const {
  const HeroTaskBuildingClient* building = HtBuilding();
  return building != nullptr && building->ItemId == mBuildingId ? building : nullptr;
}

// Texts are set on each show rather than in the constructor, so a kept window picks up the current
// language.
void TasksWindow::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(timerTitleLabel, HelperExtension::Localize("window/tasks_will_update_header"));
  HelperExtension::SetText(emptyLabel, HelperExtension::Localize("window/tasks_empty"));
  rerollButton->SetCaption(HelperExtension::Localize("button/tasks_reroll"));
  HelperExtension::SetText(closeButton->captionLabel, HelperExtension::Localize("button/close"));
  const std::string header = HelperExtension::Localize("window/tasks_header");
  HelperExtension::SetText(headerLabel, header);
  const HeroTaskBuildingClient* building = HtBuilding();
  if (building != nullptr) {
    // Must be set before Rebuild, because Refresh and RefreshTimer reach the building through
    // Building(), which compares against this id.
    mBuildingId = building->ItemId;
    Rebuild(*building);
    // Marked once the list is filled, and only on showing; later updates rebuild the list without
    // marking.
    ArvMeta::HeroTaskBuildingExtensions::MarkTasksAsViewed(*building);
  }
  ArvMeta::PlayerInventory* inventory = HtInventory();
  // The flag keeps a second OnShow without an OnHide between from adding a second handler and
  // losing the first subscription.
  if (inventory != nullptr && !mSubscribed) {
    mItemSub = inventory->ItemWasUpdated.Add(
        [this](const ArvMeta::Inventory::Item* o, const ArvMeta::Inventory::Item* n) { OnItemWasUpdated(o, n); });
    mSubscribed = true;
  }
}

// Undoes OnShow: no event and no update may reach the window once its cells and task pointers are
// dropped.
void TasksWindow::OnHide() {
  if (mSubscribed) {
    // If the inventory is already gone there is nothing to unsubscribe from, and only the flag is
    // cleared.
    if (ArvMeta::PlayerInventory* inventory = HtInventory()) inventory->ItemWasUpdated.Remove(mItemSub);
    mSubscribed = false;
  }
  UIUpdater::Remove(this);
  mTimerRunning = false;
  ArvBaseWindow::OnHide();
  for (auto& cell : mCells) cell->Release();
  // These point into the building, which may be replaced while the window is hidden and no longer
  // hears of it.
  mTasks.clear();
  mBuildingId = ArvMeta::Inventory::ItemID::Invalid;
}

void TasksWindow::OnItemWasUpdated(const ArvMeta::Inventory::Item*, const ArvMeta::Inventory::Item* newItem) {
  // The event fires for other inventory items too, so the cast picks out the building. It also
  // yields null for a null item, so a removal is ignored.
  const auto* building = dynamic_cast<const HeroTaskBuildingClient*>(newItem);
  if (building == nullptr) return;
  mBuildingId = building->ItemId;
  // Needed even for a small change, as the task pointers in mTasks refer to the former building.
  Rebuild(*building);
}

// Refills the list from the given building: filter, sort, release all cells, then bind one cell
// per task. It runs on show and again on each building update.
void TasksWindow::Rebuild(const HeroTaskBuildingClient& building) {
  mTasks.clear();
  for (const auto& t : building.PlayerHeroTasksClient) {
    // Collected tasks drop out here, but they still hold their place in the building's list, which
    // the cell search below relies on.
    if (t != nullptr && t->PlayerHeroTaskState != PlayerHeroTaskState::Collected) mTasks.push_back(t.get());
  }
  TasksComparer::Sort(mTasks);
  HelperExtension::SetVisible(*emptyLabel, mTasks.empty());
  // All cells are released first, so the ones whose task has left the list stay hidden.
  for (auto& cell : mCells) cell->Release();
  if (mTasks.size() > mCells.size()) {
    Shared::Log::e("TasksWindow: {0} tasks, {1} shown", static_cast<int32_t>(mTasks.size()),
                   static_cast<int32_t>(mCells.size()));
  }
  // The index i gives the position on screen, raw gives the cell. With a building list of A
  // (collected), B, C and a sorted order of C, B, task C uses cell 2 at offset 100 and B uses cell
  // 1 at offset 300. Cell 0 stays hidden.
  for (int32_t i = 0; i < GetCount(); ++i) {
    // The cell of the task's place in the building's list.
    const Task* task = mTasks[static_cast<size_t>(i)];
    size_t raw = 0;
    while (raw < building.PlayerHeroTasksClient.size() && building.PlayerHeroTasksClient[raw].get() != task) ++raw;
    // A task whose place lies beyond the last cell is not drawn, though it still counts in mTasks.
    if (raw >= mCells.size()) continue;
    TaskItem& cell = *mCells[raw];
    // Rows are 200 apart and cells 180 high, which leaves 20 between neighbours.
    cell.root->SetFixed(Vec2{0.5f, 0.0f}, Vec2{1600.0f, 180.0f}, Vec2{0.0f, 100.0f + 200.0f * static_cast<float>(i)});
    Refresh(cell, i);
  }
  // Without an update date there is nothing to count down to, so the whole timer group is hidden.
  mTimerRunning = building.NextTaskListUpdateDate.has_value();
  HelperExtension::SetVisible(*headerGroup, mTimerRunning);
  HelperExtension::SetText(rerollPriceLabel,
                           building.ReRollPrice != nullptr
                               ? HtPriceCount(ArvMeta::PriceExtensions::ToValue(*building.ReRollPrice))
                               : std::string());
  // Writes the time at once, so the label does not show an old value until the next update.
  RefreshTimer();
  // Balanced by the removal in OnHide.
  UIUpdater::Add(this);
}

// The index counts in the sorted list and must be below GetCount(). No selection window is passed,
// as the list only displays the slots.
void TasksWindow::Refresh(TaskItem& item, int32_t index) {
  const Task* task = mTasks[static_cast<size_t>(index)];
  const HeroTaskBuildingClient* building = Building();
  item.Initialize(nullptr, *task, task->heroTaskDescription, building != nullptr ? HtListDate(*building) : 0,
                  PlayerHeroTaskClientExtensions::IsRewardedVideo(*task));
}

std::vector<TaskItem*> TasksWindow::SpawnedItems() const {
  std::vector<TaskItem*> items;
  for (const Task* task : mTasks) {
    for (const auto& cell : mCells) {
      // Compares addresses, which works because mTasks and the cells' lookups both lead into the
      // current building. Released cells return null and mTasks holds no null, so they never
      // match.
      if (cell->PlayerHeroTaskClient() == task) items.push_back(cell.get());
    }
  }
  return items;
}

void TasksWindow::RefreshTimer() {
  const HeroTaskBuildingClient* building = Building();
  // The date is tested again besides the flag, since the building is fetched afresh and the
  // optional is read just below.
  if (!mTimerRunning || building == nullptr || !building->NextTaskListUpdateDate) return;
  mTimerLabel.SetTextWithTest(HtRemaining(*building->NextTaskListUpdateDate), true);
}

// Ticks every cell, bound or not; those without a running task return at once.
void TasksWindow::UIUpdate() {
  RefreshTimer();
  for (auto& cell : mCells) cell->Tick();
}

void TasksWindow::OnReroll() {
  const HeroTaskBuildingClient* building = Building();
  // A building without a price cannot be rerolled, and the press does nothing.
  if (building == nullptr || building->ReRollPrice == nullptr) return;
  ArvMeta::PriceExtensions::IsEnoughAsync(
      *building->ReRollPrice,
      [] {
        // Captures nothing and fetches the service anew, so it does not matter whether the window
        // still exists when the price check calls back.
        ArvMeta::PlayerInventory* inventory = HtInventory();
        auto* service = inventory != nullptr ? inventory->ItemsService().HeroTasks() : nullptr;
        if (service != nullptr) service->ForceReRoll();
      },
      1);
}

// ---- TaskStartWindow

TaskStartWindow::TaskStartWindow() : ArvBaseWindow("TaskStartWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  headerLabel = &UITemplates::Label(root(), "header", Vec2{0.5f, 0.05f}, Vec2{1000.0f, 60.0f}, 40);
  UIElement& info = root().AddChild("info");
  info.SetFixed(Vec2{0.5f, 0.18f}, Vec2{1400.0f, 120.0f});
  timerInfoButton = &UITemplates::Button(*this, info, "timerInfo", Vec2{0.05f, 0.5f}, UIColors::darkA);
  timerInfoButton->element().sizeDelta = Vec2{40.0f, 40.0f};
  timerHeaderLabel = &UITemplates::Label(info, "timerHeader", Vec2{0.2f, 0.3f}, Vec2{350.0f, 40.0f}, 24);
  timerLabel = &UITemplates::Label(info, "timer", Vec2{0.2f, 0.75f}, Vec2{350.0f, 40.0f}, 28);
  powerInfoButton = &UITemplates::Button(*this, info, "powerInfo", Vec2{0.55f, 0.5f}, UIColors::darkA);
  powerInfoButton->element().sizeDelta = Vec2{40.0f, 40.0f};
  powerHeaderLabel = &UITemplates::Label(info, "powerHeader", Vec2{0.75f, 0.3f}, Vec2{400.0f, 40.0f}, 24);
  powerValuesLabel = &UITemplates::Label(info, "power", Vec2{0.75f, 0.75f}, Vec2{400.0f, 40.0f}, 28);
  rewardsLabel = &UITemplates::Label(root(), "rewardsTitle", Vec2{0.5f, 0.3f}, Vec2{400.0f, 40.0f}, 26);
  rewardsHolder = &root().AddChild("rewards");
  rewardsHolder->SetFixed(Vec2{0.5f, 0.38f}, Vec2{700.0f, 120.0f});
  UIElement& slots = root().AddChild("slots");
  slots.SetFixed(Vec2{0.5f, 0.55f}, Vec2{800.0f, 200.0f});
  UIElement& heroes = root().AddChild("heroes");
  heroes.SetFixed(Vec2{0.5f, 0.78f}, Vec2{1800.0f, 220.0f});
  // Heroes to choose from go in one holder and the chosen ones in the other. This window starts
  // receiving its callbacks only after Init in OnRetain.
  heroesSelectionWindow = &AddWidget<HeroesSelectionWindow>(*this, heroes, &slots);
  startButton = &UITemplates::Button(*this, root(), "start", Vec2{0.85f, 0.93f}, UIColors::buttonGreen);
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.15f, 0.93f}, UIColors::gray);
}

// Here for the same reason as the cell's destructor: the pooled reward elements must be a complete
// type.
TaskStartWindow::~TaskStartWindow() = default;

void TaskStartWindow::Awake() {
  ArvBaseWindow::Awake();
  timerInfoButton->onClick = [] { BaseTooltipWindow::ShowTooltipAlert(TASK_TIMER_TOOLTIP); };
  powerInfoButton->onClick = [] { BaseTooltipWindow::ShowTooltipAlert(POWER_TOOLTIP); };
  startButton->onClick = [this] { OnStartButtonClick(); };
  closeButton->onClick = [this] { OnCloseClick(); };
}

void TaskStartWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  // Passes this window as the listener, so that clicks, selection changes and the filter arrive at
  // the methods below.
  heroesSelectionWindow->Init(this);
}

// Only stores; nothing is drawn until OnShow. The list date works as a stamp of the list the task
// came from, and is compared later to tell whether that list has been replaced.
void TaskStartWindow::Initialize(const Task& item, int64_t nextTaskListUpdateData) {
  _taskId = item.TaskId;
  mHasTask = true;
  _nextTaskListUpdateData = nextTaskListUpdateData;
}

const TaskStartWindow::Task* TaskStartWindow::FindTask() const { return mHasTask ? HtTask(_taskId) : nullptr; }

void TaskStartWindow::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(rewardsLabel, HelperExtension::Localize("window/rewards"));
  startButton->SetCaption(HelperExtension::Localize("button/start"));
  HelperExtension::SetText(closeButton->captionLabel, HelperExtension::Localize("button/close"));
  HelperExtension::SetText(timerHeaderLabel, HelperExtension::Localize("window/execution_time"));
  HelperExtension::SetText(powerHeaderLabel, HelperExtension::Localize("window/requirements_header"));
  const Task* task = FindTask();
  // The task may have left the building between the press and the opening. The window still shows,
  // and a press on start then ends without starting anything.
  if (task == nullptr) {
    Shared::Log::e("TaskStartWindow: the task is not in the hero task building");
  } else {
    HelperExtension::SetText(headerLabel, HelperExtension::Localize(task->Name));
    HtShowRewards(*task, *rewardsHolder, _rewards);
    // Has to come before RefreshPower, which sums the heroes selected in these slots.
    heroesSelectionWindow->SetSlots(task->HeroTaskSlots);
    // A temporary label is enough, because the duration is written once and does not count down.
    TimerLabel(timerLabel).SetTextWithTest(
        Shared::SystemTimeSpan::FromSeconds(static_cast<double>(task->DurationSeconds())), false);
  }
  // Also runs without a task, so the power text does not stay from an earlier one; the requirement
  // is then 0.
  RefreshPower();
  ArvMeta::PlayerInventory* inventory = HtInventory();
  // Subscribed once per show, with the flag guarding against a second handler as in the task list.
  if (inventory != nullptr && !mSubscribed) {
    mUpdates = inventory->InventoryWasUpdated.Add(
        [this](const std::vector<ArvMeta::UpdatedItem>& items) { OnInventoryWasUpdated(items); });
    mSubscribed = true;
  }
}

void TaskStartWindow::OnHide() {
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = HtInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    mSubscribed = false;
  }
  ArvBaseWindow::OnHide();
  // The window is kept and reused, so the task is forgotten here and the next opening depends on a
  // new Initialize.
  mHasTask = false;
  _nextTaskListUpdateData = 0;
  for (auto& r : _rewards) HelperExtension::SetVisible(r->RectTransform(), false);
}

bool TaskStartWindow::OnHeroClick(const HeroItem& heroItem) {
  // A hero already on a task or in the mine explains why it cannot go.
  return !ArvMeta::HeroItemsExtensions::IsBusy(heroItem, true);
}

void TaskStartWindow::OnSelectionChanged() { RefreshPower(); }

// Every hero is listed, busy ones included; those are turned away in OnHeroClick instead.
bool TaskStartWindow::HeroFilter(const HeroItem&) { return true; }

// Sums anew from zero on each change, so removed heroes need no subtraction. Null entries are
// unfilled slots: powers of 120, null and 80 give 200.
void TaskStartWindow::RefreshPower() {
  _currentPower = 0.0f;
  for (const HeroItem* hero : heroesSelectionWindow->SelectedHeroes()) {
    if (hero != nullptr) _currentPower += ArvMeta::HeroItemsExtensions::GetCachedPower(*hero);
  }
  const Task* task = FindTask();
  HelperExtension::SetText(powerValuesLabel, PlayerHeroTaskClientExtensions::PowerText(
                                                 _currentPower, task != nullptr ? task->PowerRequirement : 0.0f));
}

// Runs its checks from the list down to the heroes and stops at the first that fails. Only when
// all pass is the task started and the window closed.
void TaskStartWindow::OnStartButtonClick() {
  // Tested before the task is looked up, because after a reroll the task may be gone and the
  // player should learn why.
  if (PlayerHeroTaskClientExtensions::IsOutdated(_nextTaskListUpdateData, HtNow())) {
    CloseAsOutdated();
    return;
  }
  const Task* task = FindTask();
  if (task == nullptr) return;
  const auto& selected = heroesSelectionWindow->SelectedHeroes();
  // Every slot must be filled. This also makes the dereference of selected[i] below valid.
  if (std::any_of(selected.begin(), selected.end(), [](const HeroItem* h) { return h == nullptr; })) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/heroes_are_not_assigned_text"));
    return;
  }
  std::vector<PlayerHeroTaskClientExtensions::TaskSlot> slots;
  std::vector<const HeroItem*> heroes;
  for (size_t i = 0; i < selected.size(); ++i) {
    // Selected heroes and task slots are paired by position, so hero 2 needs a non-null slot 2. A
    // mismatch stops the start before anything is sent.
    if (i >= task->HeroTaskSlots.size() || task->HeroTaskSlots[i] == nullptr) {
      Shared::Log::e("TaskStartWindow: hero {0} has no slot of the task", static_cast<int32_t>(i));
      return;
    }
    // Sends the slot's own SlotIndex and the hero's id; the position i serves only for the
    // pairing.
    slots.emplace_back(static_cast<int16_t>(task->HeroTaskSlots[i]->SlotIndex), selected[i]->ItemId);
    heroes.push_back(selected[i]);
  }
  // Guards against a task that was started elsewhere while this window was open.
  if (task->PlayerHeroTaskState != PlayerHeroTaskState::NotStarted) return;
  if (!PlayerHeroTaskClientExtensions::Check(&task->HeroTaskSlots, heroes)) return;
  // Power equal to the requirement is enough. With 500 needed and 420 selected, the message gets
  // 500, 420 and the missing 80.
  if (_currentPower < task->PowerRequirement) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/task_not_enough_power_text"),
                                 task->PowerRequirement, _currentPower, task->PowerRequirement - _currentPower);
    return;
  }
  // Must precede closing, because OnHide drops the binding to the task.
  PlayerHeroTaskClientExtensions::TryStart(*task, slots);
  OnCloseClick();
}

// Closes the window when the building's list date differs from the stamp taken at opening. An
// update that keeps the date, such as a change to a single task, leaves it open.
void TaskStartWindow::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& items) {
  for (const auto& u : items) {
    if (u.itemDescriptionType != Shared::CommonData::Yal::ItemType::HeroTasksBuildingId) continue;
    const auto* building = dynamic_cast<const HeroTaskBuildingClient*>(u.newItem);
    if (building != nullptr && HtListDate(*building) != _nextTaskListUpdateData) CloseAsOutdated();
    // The first entry for the building settles the matter. Stopping here also keeps a second one
    // from closing the window and raising the alert twice.
    return;
  }
}

// Shared by the start button and the inventory event, so both ways of finding the list replaced
// give the player the same explanation.
void TaskStartWindow::CloseAsOutdated() {
  OnCloseClick();
  Client::Hooks::MetaScreens().ShowAlert(HelperExtension::Localize("window/task_is_outdated_header"),
                                         HelperExtension::Localize("window/task_is_outdated_text"),
                                         HelperExtension::Localize("button/ok"));
}

void HeroTaskScreens::RegisterTemplates() {
  // The names must match those the constructors pass to ArvBaseWindow. Nothing is built here; each
  // factory makes a window when it is called.
  WindowTemplates::Register("TasksWindow", [] { return std::unique_ptr<ArvBaseWindow>(new TasksWindow()); });
  WindowTemplates::Register("TaskStartWindow", [] { return std::unique_ptr<ArvBaseWindow>(new TaskStartWindow()); });
}

}  // namespace Client::UI

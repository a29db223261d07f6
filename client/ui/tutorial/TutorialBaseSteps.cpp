// The steps of the player base: one building's grade-up, a craft order with
// the weakest free hero, a hero task and the tower.

#include <limits>
#include <memory>
#include <string>

#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/ui/base/CraftScreens.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialAssets.h"
#include "client/ui/tutorial/TutorialSteps.h"
#include "client/ui/tutorial/TutorialStepsShared.h"
#include "meta/models/CraftModels.h"
#include "meta/models/HeroTaskModels.h"

namespace Client::UI {

using Status = TutorialRoutine::Status;

namespace {

// Element paths inside the windows the steps point at. BS_CRAFT_FIRST_TYPE names a container whose
// first child is wanted; the others name the button itself.
constexpr const char* BS_CRAFT_FIRST_TYPE = "types";
constexpr const char* BS_CRAFT_START = "selection/canStart/start";
constexpr const char* BS_CRAFT_SPEED_UP = "process/speedUp";
constexpr const char* BS_CRAFT_COLLECT = "process/collect";
constexpr const char* BS_TOWER_START = "start";

const ArvMeta::Inventory::CraftBuildingClientItem* BsCraft() {
  ArvMeta::PlayerInventory* inventory = TutInventory();
  return inventory != nullptr ? inventory->CraftBuildingItem : nullptr;
}

// No inventory or no craft building counts as no order, so the wait for the collection also ends
// if the building is gone.
bool BsCraftHasOrder() {
  const auto* craft = BsCraft();
  return craft != nullptr && craft->CraftingOrderDescId.has_value();
}

// The cell of hero `hero` in the craft hero selection; a window of another
// kind names its cells "desc<id>".
UIElement* BsCraftHeroCell(ArvBaseWindow& w, const ArvMeta::Inventory::HeroItem& hero) {
  // The real craft window is matched by item id, with button i belonging to HeroCell(i). The path
  // lookup goes by description id instead, so DescId 7 is searched as "heroes/desc7".
  if (auto* craft = dynamic_cast<CraftHeroSelectionWindow*>(&w)) {
    for (size_t i = 0; i < craft->heroesRow->buttons.size(); ++i) {
      if (craft->HeroCell(i) == hero.ItemId) return &craft->heroesRow->buttons[i]->element();
    }
    return nullptr;
  }
  return w.root().Find("heroes/desc" + std::to_string(hero.DescId));
}

// Execute takes the visibility of this group as the sign that a hero has been picked.
UIElement* BsCraftSelectedGroup(ArvBaseWindow& w) {
  if (auto* craft = dynamic_cast<CraftHeroSelectionWindow*>(&w)) return craft->selectedHeroGroup;
  return w.root().Find("selected");
}

// Null when the window has no equipment types or the first one has no button yet.
UIElement* BsCraftFirstType(ArvBaseWindow& w) {
  if (auto* craft = dynamic_cast<CraftHeroSelectionWindow*>(&w)) {
    return craft->equipmentTypeButtons.empty() || craft->equipmentTypeButtons[0].button == nullptr
               ? nullptr
               : &craft->equipmentTypeButtons[0].button->element();
  }
  UIElement* types = w.root().Find(BS_CRAFT_FIRST_TYPE);
  return types != nullptr && !types->children().empty() ? types->children().front().get() : nullptr;
}

}  // namespace

// ---- a grade-up

TutorialRoutine GradeBuildingTutorialStep::Execute() {
  // The lambdas added here run later and hold this, so the step must outlive the routine. Values
  // passed directly, such as descriptionId and fromGrade, are taken now, so Read has to come
  // before Execute.
  TutorialRoutine r;
  r.Append(LobbyOpening(waitWindows, false));
  r.Do([] { CloseAllFullscreenWindows(); });
  // Placed ahead of Statistics(true) and the first dialog, so a player without the building gets
  // neither.
  r.Then([this] {
    if (BuildingOf(descriptionId) == nullptr) return Fail("the player has no building " + std::to_string(descriptionId));
    return Status::Next;
  });
  r.Append(Statistics(true)).Append(WaitForDialog(beforeGradeDialog));
  // Start, skip and collect are three stages of one grade-up, so they share the same building and
  // the same starting grade.
  r.Append(StartRoomGrade(descriptionId, fromGrade));
  r.Append(SkipRoomGrade(descriptionId, fromGrade));
  r.Append(CollectRoomGrade(descriptionId, fromGrade));
  r.Append(BlockInput(false)).Append(WaitForDialog(afterGradeDialog));
  r.Append(Statistics(false)).Append(EndStep());
  return r;
}

// The && chain stops at the first refused field; the fields after it keep the values they had.
bool GradeBuildingTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.WindowIds("waitWindows", waitWindows) && reader.Int16("descriptionId", descriptionId) &&
         reader.Dialog("beforeGradeDialog", beforeGradeDialog) && reader.Dialog("afterGradeDialog", afterGradeDialog) &&
         reader.Int16("fromGrade", fromGrade);
}

// ---- a craft order

const Shared::ArvMeta::Items::HeroItem* CraftTutorialStep::GetFreeWeakHero() {
  // Null means there is no inventory or no hero is free; Execute treats both alike.
  ArvMeta::PlayerInventory* inventory = TutInventory();
  if (inventory == nullptr) return nullptr;
  const ArvMeta::Inventory::HeroItem* weakest = nullptr;
  float bound = std::numeric_limits<float>::max();
  for (const auto& [id, hero] : inventory->Heroes) {
    if (hero == nullptr || ArvMeta::HeroItemsExtensions::IsBusy(*hero, false)) continue;
    const float power = ArvMeta::HeroItemsExtensions::GetCachedPower(*hero);
    // The null test admits the first free hero whatever its power. The strict comparison then
    // keeps the earlier of two equals: powers 120, 80 and 80 give the first 80.
    if (weakest == nullptr || power < bound) {
      weakest = hero;
      bound = power;
    }
  }
  return weakest;
}

TutorialRoutine CraftTutorialStep::Execute() {
  // Shared by the lambdas that set and read it, which run after Execute has returned; a reference
  // to a local bool would dangle by then.
  auto noFreeHero = std::make_shared<bool>(false);
  TutorialRoutine r;
  r.Append(Statistics(false)).Append(BlockInput(false)).Append(WaitForLobby());
  r.Append(WaitForWindow(WindowList::LoadingWindow, false)).Append(WaitForWindowsClose(waitWindows));
  r.Do([noFreeHero] {
    *noFreeHero = false;
    CloseAllFullscreenWindows();
  });
  r.Append(BlockInput(true)).Append(BaseWindowOn(BsCraft, "craft building", false)).WaitRealtime(_wait);
  // Everything up to the collection is one block: an order already running
  // or no free hero leaves it.
  TutorialRoutine order;
  // Tested before Statistics(true) and the first pointer, so a player with an order in progress is
  // led through none of the craft screens.
  order.Then([] { return BsCraftHasOrder() ? Status::Break : Status::Next; });
  order.Append(Statistics(true)).Append(PointAt(WindowList::PlayerBaseWindow, TUT_BASE_ACT, missclickOnEnterCraftRoom));
  order.Append(BlockInput(false)).Append(WaitForWindow(WindowList::CraftHeroSelection, true));
  order.Append(CloseBlockingWindow()).Append(WaitForDialog(craftOpenDialog));
  order.Append(BlockInput(true));
  // The hero is chosen when this point is reached, not when the routine is built, so a hero that
  // became busy in the meantime is passed over.
  order.Then([this, noFreeHero] {
    const auto* hero = GetFreeWeakHero();
    ArvWindowManager* m = TutManager();
    // The window is opened only if there is both a hero and a manager. A missing hero, manager,
    // window or cell all end as a null cell, so each of them leads to the noFreeHero dialog.
    ArvBaseWindow* w = hero != nullptr && m != nullptr ? m->OpenExclusive<ArvBaseWindow>(WindowList::CraftHeroSelection)
                                                       : nullptr;
    UIElement* cell = w != nullptr ? BsCraftHeroCell(*w, *hero) : nullptr;
    if (cell == nullptr) {
      *noFreeHero = true;
      return Status::Break;
    }
    BlockingWindow(cell, missclickOnSelectCharacter);
    CustomEventSystem::SetInputTutorial(true);
    return Status::Next;
  });
  // Waits for the player's pick to show in the window. A window or group that is not there counts
  // as not picked yet.
  order.WaitUntil([] {
    ArvWindowManager* m = TutManager();
    ArvBaseWindow* w = m != nullptr ? m->SearchWindow(WindowList::CraftHeroSelection) : nullptr;
    UIElement* group = w != nullptr ? BsCraftSelectedGroup(*w) : nullptr;
    return group != nullptr && HelperExtension::IsVisible(*group);
  });
  order.Append(CloseBlockingWindow()).Append(WaitForDialog(craftTypesDialog));
  // BsCraftFirstType is passed as a function because the button can be looked up only once the
  // window exists.
  order.Append(PointAtFound(WindowList::CraftHeroSelection, BsCraftFirstType, "equipment type button",
                            missclickOnCraftWaponButton));
  order.Append(WaitForWindow(WindowList::CraftOrderSelection, true));
  order.Append(CloseBlockingWindow()).Append(WaitForDialog(craftVariantsDialog));
  order.Append(OpenWindow(WindowList::CraftOrderSelection));
  order.Append(PointAt(WindowList::CraftOrderSelection, BS_CRAFT_START, missclickOnStartCraft));
  // The inventory decides here, not the click: the step moves on once the building carries an
  // order id.
  order.WaitUntil(BsCraftHasOrder);
  order.Append(CloseBlockingWindow()).Append(WaitForDialog(craftSpeedupDialog));
  order.Append(PointAt(WindowList::CraftOrderSelection, BS_CRAFT_SPEED_UP, missclickOnSpeedupCraft));
  // CraftCompleted is what counts, so an order that completes without the speed-up button moves
  // the step on too. A missing building also ends the wait.
  order.WaitUntil([] {
    const auto* craft = BsCraft();
    return craft == nullptr || craft->CraftCompleted;
  });
  order.Append(CloseBlockingWindow()).Append(WaitForDialog(craftDropDialog));
  order.Append(PointAt(WindowList::CraftOrderSelection, BS_CRAFT_COLLECT, missclickOnCollectCraft));
  // Collecting is recognised by the order id being cleared from the building.
  order.WaitUntil([] { return !BsCraftHasOrder(); });
  order.Append(CloseBlockingWindow());
  r.Append(std::move(order));
  r.Append(Statistics(false));
  // The flag is false both after a collected order and when an order was already running, and the
  // Break then skips the dialog below. Only a run that found no hero to point at goes on to it.
  r.Then([noFreeHero] { return *noFreeHero ? Status::Next : Status::Break; });
  // This lambda is called on the spot, so what is appended is the finished routine of two parts,
  // not a callback.
  r.Append([this] {
    TutorialRoutine none;
    none.Append(BlockInput(false)).Append(WaitForDialog(noFreeHeroDialog));
    return none;
  }());
  // r sits inside another routine so that the Break on noFreeHero ends r alone and EndStep still
  // runs. Appending EndStep to r itself would lose it on that path.
  TutorialRoutine whole;
  whole.Append(std::move(r));
  whole.Append(EndStep());
  return whole;
}

// The keys equal the member names letter for letter, "Wapon" included, and an asset has to spell
// them the same way. A key spelled otherwise is not reported; its field just stays at the default.
bool CraftTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.WindowIds("waitWindows", waitWindows) &&
         reader.String("missclickOnEnterCraftRoom", missclickOnEnterCraftRoom) &&
         reader.Dialog("craftOpenDialog", craftOpenDialog) &&
         reader.String("missclickOnSelectCharacter", missclickOnSelectCharacter) &&
         reader.Dialog("craftTypesDialog", craftTypesDialog) &&
         reader.String("missclickOnCraftWaponButton", missclickOnCraftWaponButton) &&
         reader.Dialog("craftVariantsDialog", craftVariantsDialog) &&
         reader.String("missclickOnStartCraft", missclickOnStartCraft) &&
         reader.Dialog("craftSpeedupDialog", craftSpeedupDialog) &&
         reader.String("missclickOnSpeedupCraft", missclickOnSpeedupCraft) &&
         reader.Dialog("craftDropDialog", craftDropDialog) &&
         reader.String("missclickOnCollectCraft", missclickOnCollectCraft) &&
         reader.Dialog("noFreeHeroDialog", noFreeHeroDialog);
}

// ---- a hero task

namespace {

const ArvMeta::Inventory::HeroTaskBuildingClient* BsTasks() {
  ArvMeta::PlayerInventory* inventory = TutInventory();
  return inventory != nullptr ? inventory->TaskBuildingItem : nullptr;
}

// The task of the first list entry not started yet, by the index of the
// building's list (the tasks window lists them in that order, each entry
// "tasks/task<index>" with its "start" button).
int32_t BsFirstNotStarted() {
  // Returns -1 when there is no building or nothing is left to start. Null entries are skipped but
  // still counted, so the index keeps matching the window: null, started, NotStarted gives 2.
  const auto* tasks = BsTasks();
  if (tasks == nullptr) return -1;
  for (size_t i = 0; i < tasks->PlayerHeroTasksClient.size(); ++i) {
    const auto& task = tasks->PlayerHeroTasksClient[i];
    if (task != nullptr && task->PlayerHeroTaskState == Shared::ArvMeta::HeroTasks::PlayerHeroTaskState::NotStarted) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

}  // namespace

TutorialRoutine TasksTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(Statistics(false)).Append(BlockInput(false)).Append(WaitForLobby());
  r.Do([] { CloseAllFullscreenWindows(); });
  r.Append(BlockInput(true)).Append(BaseWindowOn(BsTasks, "task building", false)).WaitRealtime(_wait);
  r.Append(Statistics(true)).Append(PointAt(WindowList::PlayerBaseWindow, TUT_BASE_ACT, missclickOnEnterTaskRoom));
  r.Append(BlockInput(false)).Append(WaitForWindow(WindowList::TasksWindow, true));
  r.Append(BlockInput(true)).Append(CloseBlockingWindow());
  // A block of its own, so that its Break still reaches Statistics(false) and EndStep at the end
  // of r.
  TutorialRoutine task;
  // Comes before the first IndexAdd, so leaving here needs no IndexRemove.
  task.Then([] { return BsFirstNotStarted() < 0 ? Status::Break : Status::Next; });
  task.Do([this] {
    if (_configurableTutorial != nullptr) _configurableTutorial->IndexAdd();
  });
  task.Append(BlockInput(true)).WaitRealtime(_wait).Append(BlockInput(false)).Append(WaitForDialog(tasksOpenDialog));
  task.Append(OpenWindow(WindowList::TasksWindow));
  // The second advance, made once the dialog is over and the tasks window has been asked for. Both
  // are taken back together at the end of the block.
  task.Do([this] {
    if (_configurableTutorial != nullptr) _configurableTutorial->IndexAdd();
  });
  task.Append(PointAtFound(
      WindowList::TasksWindow,
      [](ArvBaseWindow& w) -> UIElement* {
        // Looked up again because the list may have changed during the dialog. Index 2 gives
        // "tasks/task2/start"; -1 gives no element.
        const int32_t index = BsFirstNotStarted();
        return index < 0 ? nullptr : w.root().Find("tasks/task" + std::to_string(index) + "/start");
      },
      "task not started", missclickOnStartTask));
  task.Append(WaitForWindow(WindowList::TaskStartWindow, true));
  task.Append(CloseBlockingWindow()).Append(WaitForDialog(tasksSendHeroDialog));
  // Two removals answer the two IndexAdd calls above, so a run that gets this far leaves the index
  // where it found it. Adding or dropping an advance in this block means changing this count as
  // well.
  task.Do([this] {
    if (_configurableTutorial != nullptr) {
      _configurableTutorial->IndexRemove();
      _configurableTutorial->IndexRemove();
    }
  });
  r.Append(std::move(task));
  r.Append(Statistics(false)).Append(EndStep());
  return r;
}

bool TasksTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.Dialog("tasksOpenDialog", tasksOpenDialog) &&
         reader.String("missclickOnStartTask", missclickOnStartTask) &&
         reader.Dialog("tasksSendHeroDialog", tasksSendHeroDialog) &&
         reader.String("missclickOnEnterTaskRoom", missclickOnEnterTaskRoom);
}

// ---- the tower

TutorialRoutine TowerTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(LobbyOpening(waitWindows, true));
  r.Do([] { CloseAllFullscreenWindows(); });
  // The main menu is opened first because the map button pointed at next belongs to it.
  r.Append(OpenWindow(WindowList::MainMenuWindow)).WaitRealtime(_wait);
  r.Append(Statistics(true)).Append(PointAt(WindowList::MainMenuWindow, TUT_MENU_MAP, missClickMapButton));
  r.Append(WaitForWindow(WindowList::GlobalMapWindow, true));
  r.Append(CloseBlockingWindow()).Append(WaitForDialog(mapDialog));
  // The map button is chosen by its enum number, not by an element path as in the other windows.
  r.Append(PointAtMapButton(int32_t(GlobalMapButtons::Tower), missClickOnTower));
  r.Append(WaitForWindow(WindowList::Tower, true));
  r.Append(OpenWindow(WindowList::Tower)).Append(PointAt(WindowList::Tower, BS_TOWER_START, missClickOnStart));
  r.Append(WaitForWindow(WindowList::TowerMissionStart, true));
  // The pointer on the start button stays until the mission window is open, and is removed before
  // the dialog is shown.
  r.Append(CloseBlockingWindow()).Append(WaitForDialog(towerDialog));
  r.Append(Statistics(false)).Append(EndStep());
  return r;
}

// waitWindows has to be filled before Execute, which hands it to LobbyOpening while the routine is
// being built.
bool TowerTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.WindowIds("waitWindows", waitWindows) && reader.String("missClickMapButton", missClickMapButton) &&
         reader.Dialog("mapDialog", mapDialog) && reader.String("missClickOnTower", missClickOnTower) &&
         reader.String("missClickOnStart", missClickOnStart) && reader.Dialog("towerDialog", towerDialog);
}

}  // namespace Client::UI

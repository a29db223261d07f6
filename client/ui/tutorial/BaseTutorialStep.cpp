/*
 * Supplies the building blocks that tutorial steps are put together from. Most methods do nothing
 * when called: they return a TutorialRoutine whose lambdas run later, so managers, windows and
 * buildings are looked up at that time and may be missing. The usual path blocks input, waits for
 * a window or the base, points the blocking window at a control, frees input, waits for the
 * player's result and removes the pointer. Failures go to the runner through Fail, and a finished
 * step through EndStep. The tutorial input switch and the single blocking window are shared by all
 * of these pieces, so the order in which they are appended matters.
 */
#include "client/ui/tutorial/BaseTutorialStep.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/StoryMissionsBuildingExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "client/ui/battle/IngameDialogWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/base/PlayerBase.h"
#include "client/ui/base/PlayerBaseWindow.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "log/Log.h"

namespace Client::UI {

using Status = TutorialRoutine::Status;

namespace {

// Fetched anew at each use because a routine can outlast a manager: after a clear the instance is
// null until another is made.
ArvWindowManager* StepManager() { return ArvWindowManager::Instance(); }

// Without a manager a window counts as closed. A wait for closing is then met at once, while a
// wait for opening goes on.
bool StepWindowOpen(int32_t id) {
  ArvWindowManager* m = StepManager();
  return m != nullptr && m->IsOpened(id);
}

}  // namespace

// Keeps plain pointers and takes no ownership, so all three must outlive the step's use of them.
// Call it before building routines: several read their misclick keys from the config while being
// built. The entry pointer also serves as the step's identity in EndStepNow.
void BaseTutorialStep::Initialize(ConfigurableTutorial* runner, TutorialConfigEntry* entry,
                                  const GeneralTutorialConfig* config) {
  _configurableTutorial = runner;
  _data = entry;
  _config = config;
}

// Turns the configured lines into battle dialog items in the same order, none of them marked as a
// controlled unit.
Shared::Battle::Trusted::PVEDialog BaseTutorialStep::GetDialog(const std::vector<DialogItem>& lines) {
  Shared::Battle::Trusted::PVEDialog dialog;
  for (const DialogItem& l : lines) {
    Shared::Battle::Trusted::PVEDialogItem item;
    item.ControlledUnit = false;
    item.CharacterName = l.name;
    item.Text = l.text;
    item.ImagePath = l.imagePath;
    item.ImageAlign = l.align;
    dialog.Items.push_back(std::move(item));
  }
  return dialog;
}

// Reports the end to the runner and then gives input back, so a step may finish with input still
// blocked. Input is freed even when there is no runner. The lambda holds this, so the step must
// live until it has run.
TutorialRoutine BaseTutorialStep::EndStep() {
  TutorialRoutine r;
  r.Then([this] {
    if (_configurableTutorial != nullptr) _configurableTutorial->EndStep(_data);
    CustomEventSystem::SetInputTutorial(true);
    return Status::Stop;
  });
  return r;
}

// Returns Stop so that a lambda can report and leave in one statement, as in return Fail("...").
TutorialRoutine::Status BaseTutorialStep::Fail(const std::string& reason) {
  if (_configurableTutorial != nullptr) _configurableTutorial->FailStep(_data, reason);
  return Status::Stop;
}

// Passes as soon as the window's state equals the wanted one, which may be at the first check.
TutorialRoutine BaseTutorialStep::WaitForWindow(int32_t id, bool opened) {
  TutorialRoutine r;
  r.WaitUntil([id, opened] { return StepWindowOpen(id) == opened; });
  return r;
}

// The lobby is recognised by its scene name; while no core loop data exists the answer is no, so
// WaitForLobby keeps waiting.
bool BaseTutorialStep::CheckLobby() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr && data->CurrentSceneName == "startup";
}

TutorialRoutine BaseTutorialStep::WaitForLobby() {
  TutorialRoutine r;
  r.WaitUntil([] { return CheckLobby(); });
  return r;
}

// Waits until all the windows are open at the same moment; one that opens and closes again
// beforehand does not count. The list is copied into the lambda because the caller's may be gone
// by then, and an empty list gives an empty routine.
TutorialRoutine BaseTutorialStep::WaitForWindowsOpen(const std::vector<WindowIdWrapper>& list) {
  TutorialRoutine r;
  if (list.empty()) return r;
  r.WaitUntil([list] {
    ArvWindowManager* m = StepManager();
    if (m == nullptr) return false;
    for (const WindowIdWrapper& w : list) {
      if (m->SearchWindow(w.windowId) == nullptr) return false;
    }
    return true;
  });
  return r;
}

TutorialRoutine BaseTutorialStep::WaitForWindowsClose(const std::vector<WindowIdWrapper>& list) {
  TutorialRoutine r;
  if (list.empty()) return r;
  r.WaitUntil([list] {
    ArvWindowManager* m = StepManager();
    // The opposite of the opening wait: with no manager nothing can be open, so the wait ends here
    // where the other one goes on.
    if (m == nullptr) return true;
    for (const WindowIdWrapper& w : list) {
      if (m->SearchWindow(w.windowId) != nullptr) return false;
    }
    return true;
  });
  return r;
}

// Opens the dialog and holds the routine until it is closed. With no lines there is no window and
// no wait.
TutorialRoutine BaseTutorialStep::WaitForDialog(const std::vector<DialogItem>& lines) {
  TutorialRoutine r;
  if (lines.empty()) return r;
  r.Then([this, lines] {
    ArvWindowManager* m = StepManager();
    auto* w = m != nullptr ? m->OpenExclusive<Client::Battle::View::IngameDialogWindow>(WindowList::IngameDialog)
                           : nullptr;
    if (w == nullptr) return Fail("no dialog window");
    w->ShowDialog(GetDialog(lines));
    return Status::Next;
  });
  // Has to follow the opening: placed before it, the wait for a closed dialog would be met at
  // once.
  r.Append(WaitForWindow(WindowList::IngameDialog, false));
  return r;
}

// Force-closes the full-screen windows from the top down, then closes the dialog by id without
// force.
void BaseTutorialStep::CloseAllFullscreenWindows() {
  ArvWindowManager* m = StepManager();
  if (m == nullptr) return;
  // Each pass closes one; a window that does not leave the stack stops it.
  for (int32_t guard = m->TotalWindows(); m->FullscreenWindows() > 0 && guard >= 0; --guard) {
    ArvBaseWindow* top = m->FindTopWindow(true);
    if (top == nullptr) break;
    m->Close(top, true);
  }
  m->Close(WindowList::IngameDialog, false);
}

// Takes the first hero present in the inventory's own order. With none, or with no inventory, it
// returns an invalid id, which StartMission answers with Next without sending anything.
Shared::ArvMeta::Items::ItemID BaseTutorialStep::GetFirstHeroItemId() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  if (inventory != nullptr) {
    for (const auto& [id, hero] : inventory->Heroes) {
      if (hero != nullptr) return id;
    }
  }
  return Shared::ArvMeta::Items::ItemID(Shared::ArvMeta::Items::ItemID::InvalidRaw);
}

// Ends the step from outside its routine, for example from a network reply.
void BaseTutorialStep::EndStepNow() {
  ConfigurableTutorial* runner = ConfigurableTutorial::Instance();
  // A reply can come late. If the runner has been replaced or has moved on to another entry,
  // ending it now would finish the wrong step, so the call does nothing.
  if (runner == nullptr || runner != _configurableTutorial || runner->CurrentEntry() != _data) return;
  runner->EndStep(_data);
  CustomEventSystem::SetInputTutorial(true);
}

// Sends the request to start a story mission and returns Next without waiting for the answer; the
// two callbacks deal with that. The spinner goes up before the request, and each way out from
// there closes it.
TutorialRoutine::Status BaseTutorialStep::StartMission(const std::string& missionUid,
                                                       Shared::ArvMeta::Items::ItemID heroItemId) {
  if (!heroItemId.IsValid()) return Status::Next;
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* missions = data != nullptr ? data->MissionsData() : nullptr;
  const auto* mission = missions != nullptr ? missions->GetMission(missionUid) : nullptr;
  // The chapter is checked too because the request below needs its Uid.
  if (mission == nullptr || mission->ParentChapter == nullptr) return Fail("no mission '" + missionUid + "'");
  // No null check is needed on data: a mission was found, and that is possible only when data
  // exists.
  ArvMeta::PlayerInventory* inventory = data->PlayerInventory();
  const auto* building = inventory != nullptr ? inventory->StoryMissions : nullptr;
  if (building == nullptr) return Fail("no story building for mission '" + missionUid + "'");
  WaitingSpinnerWindow::OpenSpinner();
  const auto* design = building->storyMissionsBuildingItemDescription;
  const auto* entry =
      design != nullptr ? ArvMeta::StoryMissionsBuildingExtensions::GetStoryMissionDescription(*design, missionUid) : nullptr;
  // A mission without a description entry is started with a required power of 0 instead of
  // failing.
  const int32_t power = entry != nullptr ? entry->RequiredPower() : 0;
  auto* service = inventory->ItemsService().Missions();
  if (!Client::Network::MetaProtocol::IsConnected() || service == nullptr) {
    // Nothing is sent: the spinner must not stay over the screen.
    WaitingSpinnerWindow::CloseSpinner();
    EndStepNow();
    return Status::Stop;
  }
  const std::vector<Shared::ArvMeta::Items::ItemID> heroes{heroItemId};
  // The answer may arrive after the step is gone. The callback holds a weak handle to a pointer,
  // so both an expired handle and a cleared pointer are recognised.
  std::weak_ptr<BaseTutorialStep*> self = mSelfHandle;
  service->StartStoryMission(
      mission->ParentChapter->Uid, missionUid, heroes, building->ItemId,
      [self, heroes, missionUid, power] {
        // Looked up again, since the data seen when the request was sent may have been replaced by
        // now.
        Client::CoreLoop::CoreLoopData* now = Client::CoreLoop::CoreLoopData::Current();
        // The start hook is a callable that may be unset; that case is logged, and the spinner is
        // still closed below.
        if (now != nullptr && now->TryStartMissionPvE) {
          now->TryStartMissionPvE(&heroes, nullptr, {}, std::string(), missionUid, power, nullptr);
          // Queued for the lobby, not opened now. The mission window is opened second so that it
          // lies over the map.
          now->EnqueueLobbyStart([] {
            Client::Hooks::WindowStack().OpenExclusive(WindowList::GlobalMapWindow);
            Client::Hooks::WindowStack().OpenExclusive(WindowList::CampaignMissionWindow);
          });
        } else {
          Shared::Log::e("Tutorial: no battle start for mission '{0}'", missionUid);
        }
        WaitingSpinnerWindow::OpenSpinnerAndClose();
      },
      [self](NewProtocol::IRequestFail&) {
        WaitingSpinnerWindow::CloseSpinner();
        // A refused request ends the step instead of failing it, so the player gets input back.
        if (auto step = self.lock(); step && *step != nullptr) (*step)->EndStepNow();
      });
  return Status::Next;
}

// SetInputTutorial takes whether input is allowed, hence the negation: BlockInput(true) passes
// false. The switch is thrown when the routine reaches this piece, not when the method is called.
TutorialRoutine BaseTutorialStep::BlockInput(bool blocked) {
  TutorialRoutine r;
  r.Do([blocked] { CustomEventSystem::SetInputTutorial(!blocked); });
  return r;
}

// Changes the flag when its turn in the routine comes, so pieces appended earlier still run under
// the old value.
TutorialRoutine BaseTutorialStep::Statistics(bool on) {
  TutorialRoutine r;
  r.Do([this, on] { sendStatistics = on; });
  return r;
}

// Removes the pointer without force. With no manager there is nothing to close and the routine
// just goes on.
TutorialRoutine BaseTutorialStep::CloseBlockingWindow() {
  TutorialRoutine r;
  r.Do([] {
    if (ArvWindowManager* m = StepManager()) m->Close(WindowList::BlockingTutorialWindow, false);
  });
  return r;
}

// Points the blocking window at a control. OpenExclusive gives back the window if it is already
// open, so a second call moves the pointer instead of stacking another. The runner is told after
// Init, once the window has its target; without a manager or window it is not told at all.
void BaseTutorialStep::BlockingWindow(const UIElement* target, const std::string& misclickKey) {
  ArvWindowManager* m = StepManager();
  if (m == nullptr) return;
  auto* w = m->OpenExclusive<BlockingTutorialWindow>(WindowList::BlockingTutorialWindow);
  if (w == nullptr) return;
  w->Init(target, misclickKey.empty() ? std::string() : HelperExtension::Localize(misclickKey));
  if (_configurableTutorial != nullptr) _configurableTutorial->OnBlockingWindow();
}

// Variant for targets that are placed by a function instead of being handed over as a control. The
// callers here pass zeros for the point, because the function from FollowElement ignores it.
void BaseTutorialStep::BlockingWindow(float x, float y, float z, TutorialCamera camera, Vec2 size,
                                      const std::string& misclickKey) {
  ArvWindowManager* m = StepManager();
  if (m == nullptr) return;
  auto* w = m->OpenExclusive<BlockingTutorialWindow>(WindowList::BlockingTutorialWindow);
  if (w == nullptr) return;
  w->Init(x, y, z, std::move(camera), size, misclickKey.empty() ? std::string() : HelperExtension::Localize(misclickKey));
  if (_configurableTutorial != nullptr) _configurableTutorial->OnBlockingWindow();
}

// The window has to be open by the time this runs: it is searched for, not opened. A missing
// window or control fails the step with its id and path in the reason.
TutorialRoutine BaseTutorialStep::PointAt(int32_t windowId, std::string path, std::string misclickKey) {
  TutorialRoutine r;
  r.Then([this, windowId, path = std::move(path), misclickKey = std::move(misclickKey)] {
    ArvWindowManager* m = StepManager();
    ArvBaseWindow* w = m != nullptr ? m->SearchWindow(windowId) : nullptr;
    if (w == nullptr) return Fail("window " + std::to_string(windowId) + " is not open");
    UIElement* control = w->root().Find(path);
    if (control == nullptr) return Fail("window " + std::to_string(windowId) + " has no control '" + path + "'");
    BlockingWindow(control, misclickKey);
    return Status::Next;
  });
  return r;
}

// Leads the player back to the lobby by way of the main menu's back button.
TutorialRoutine BaseTutorialStep::GracefulReturnToMainManu() {
  TutorialRoutine r;
  r.Append(BlockInput(true)).WaitRealtime(_wait).Append(BlockInput(false));
  r.Then([this] {
    ArvWindowManager* m = StepManager();
    // With no full-screen window open the player is already there, so nothing needs pointing at
    // and the lambda answers Break instead of Next.
    if (m == nullptr || m->FullscreenWindows() < 1) return Status::Break;
    if (m->OpenExclusive<ArvBaseWindow>(WindowList::MainMenuWindow) == nullptr) return Fail("no main menu window");
    return Status::Next;
  });
  // The misclick key is read from the config now, while the routine is built, and travels with it
  // as a copy.
  r.Append(PointAt(WindowList::MainMenuWindow, "top/backButton", _config != nullptr ? _config->missclickOnBackToLobby : ""));
  // Met when the last full-screen window has gone, however the player closed it; only then is the
  // pointer taken away.
  r.WaitUntil([] {
    ArvWindowManager* m = StepManager();
    return m == nullptr || m->FullscreenWindows() < 1;
  });
  r.Append(CloseBlockingWindow());
  return r;
}

// Common opening of lobby steps: statistics off, input free, then wait for the lobby scene and for
// the loading window to go. With guarded set, input is blocked during the long pause and freed
// right after it, so the final wait for windows leaves the player able to close them.
TutorialRoutine BaseTutorialStep::LobbyOpening(const std::vector<WindowIdWrapper>& waitWindows, bool guarded) {
  TutorialRoutine r;
  r.Append(Statistics(false)).Append(BlockInput(false)).Append(WaitForLobby());
  r.Append(WaitForWindow(WindowList::LoadingWindow, false));
  if (guarded) r.Append(BlockInput(true));
  r.WaitRealtime(_waitLong);
  if (guarded) r.Append(BlockInput(false));
  r.Append(WaitForWindowsClose(waitWindows));
  return r;
}

// ---- pointing, the base and its grade-ups

namespace {

// The centre of `element` as a point of the window layer (0 to 1 each way);
// the last place it had once it is gone.
TutorialCamera FollowElement(const UIElement& element) {
  // The life token is tested before the raw pointer is used, so an element that has been destroyed
  // is not touched.
  auto life = element.Life();
  // Held by shared pointer so that copies of the returned function share one last position; until
  // a first measurement it is the middle of the layer.
  auto last = std::make_shared<Vec2>(Vec2{0.5f, 0.5f});
  const UIElement* at = &element;
  return [life, last, at](float, float, float) {
    ArvWindowManager* m = StepManager();
    if (life.expired() || m == nullptr) return *last;
    // For example, an element at x 300 and 200 wide on a root at 0 and 1600 wide gives (300 + 100
    // - 0) / 1600 = 0.25.
    const Rect r = at->WorldRect();
    const Rect root = m->rootCanvas().WorldRect();
    // A root without size would mean a division by zero, so the last position is kept.
    if (root.w <= 0.0f || root.h <= 0.0f) return *last;
    *last = Vec2{(r.x + r.w * 0.5f - root.x) / root.w, (r.y + r.h * 0.5f - root.y) / root.h};
    return *last;
  };
}

// Null until the base has a loader; WaitForBase polls this, and the steps that use the base check
// it again.
PlayerBaseManager* BaseManager() {
  PlayerBaseLoader* loader = PlayerBaseLoader::Current();
  return loader != nullptr ? loader->Manager() : nullptr;
}

}  // namespace

// Returns the first building with this description, or null. The inventory owns the result, so the
// routines look it up again at each check instead of keeping it. Their waits treat null as done,
// so a missing building cannot hold a step for good.
const Shared::ArvMeta::Items::BuildingItem* BaseTutorialStep::BuildingOf(int16_t descId) {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  if (inventory == nullptr) return nullptr;
  for (const auto& [id, building] : inventory->Buildings) {
    if (building != nullptr && building->DescId == descId) return building;
  }
  return nullptr;
}

std::string BaseTutorialStep::MapButtonPath(int32_t button) {
  // The act's number goes straight into the path, so a button of 3 within this range gives
  // "acts/act3". This relies on the enum giving the acts consecutive values.
  if (button >= int32_t(GlobalMapButtons::Act1) && button <= int32_t(GlobalMapButtons::Act12)) {
    return "acts/act" + std::to_string(button);
  }
  switch (static_cast<GlobalMapButtons>(button)) {
    case GlobalMapButtons::Tower: return "tower";
    case GlobalMapButtons::AsyncPvp: return "asyncPvp";
    case GlobalMapButtons::DailyMission: return "dailyMission";
    case GlobalMapButtons::Aggregator: return "aggregator";
    // An unknown button yields an empty path, which PointAtMapButton turns into a failure.
    default: return std::string();
  }
}

// As PointAt, but the control is picked by a function at run time, for targets that have no fixed
// path. The finder may return null; the text in what serves just for the failure message.
TutorialRoutine BaseTutorialStep::PointAtFound(int32_t windowId, ElementFinder find, std::string what,
                                               std::string misclickKey) {
  TutorialRoutine r;
  r.Then([this, windowId, find = std::move(find), what = std::move(what), misclickKey = std::move(misclickKey)] {
    ArvWindowManager* m = StepManager();
    ArvBaseWindow* w = m != nullptr ? m->SearchWindow(windowId) : nullptr;
    if (w == nullptr) return Fail("window " + std::to_string(windowId) + " is not open");
    UIElement* control = find(*w);
    if (control == nullptr) return Fail("window " + std::to_string(windowId) + " has no " + what);
    BlockingWindow(control, misclickKey);
    return Status::Next;
  });
  return r;
}

TutorialRoutine BaseTutorialStep::PointAtMapButton(int32_t button, std::string misclickKey) {
  TutorialRoutine r;
  r.Then([this, button, misclickKey = std::move(misclickKey)] {
    ArvWindowManager* m = StepManager();
    ArvBaseWindow* map = m != nullptr ? m->SearchWindow(WindowList::GlobalMapWindow) : nullptr;
    if (map == nullptr) return Fail("the global map is not open");
    const std::string path = MapButtonPath(button);
    UIElement* target = path.empty() ? nullptr : map->root().Find(path);
    if (target == nullptr) return Fail("the global map has no button " + std::to_string(button));
    // Uses a following position with a fixed 200 by 200 area instead of the control itself, so the
    // place is computed afresh whenever it is asked for and keeps up with a map that moves.
    BlockingWindow(0.0f, 0.0f, 0.0f, FollowElement(*target), Vec2{200.0f, 200.0f}, misclickKey);
    return Status::Next;
  });
  return r;
}

TutorialRoutine BaseTutorialStep::PointAtCell(int16_t descId, std::string misclickKey) {
  TutorialRoutine r;
  r.Then([this, descId, misclickKey = std::move(misclickKey)] {
    PlayerBaseManager* base = BaseManager();
    PlayerBaseManager::CellCacheEntry* entry = base != nullptr ? base->Entry(descId) : nullptr;
    // An entry may exist before its cell has been built, so each link down to the root element is
    // checked.
    if (entry == nullptr || entry->cellProxy == nullptr || entry->cellProxy->root == nullptr) {
      return Fail("no base cell of building " + std::to_string(descId));
    }
    // The camera is turned to the cell first. The pointer reads the cell's position on each query,
    // so it need not wait for the view to settle.
    base->FocusCamera(descId, false);
    BlockingWindow(0.0f, 0.0f, 0.0f, FollowElement(*entry->cellProxy->root), Vec2{300.0f, 300.0f}, misclickKey);
    return Status::Next;
  });
  return r;
}

TutorialRoutine BaseTutorialStep::OpenWindow(int32_t id) {
  TutorialRoutine r;
  r.Then([this, id] {
    ArvWindowManager* m = StepManager();
    if (m == nullptr || m->OpenExclusive<ArvBaseWindow>(id) == nullptr) return Fail("no window " + std::to_string(id));
    return Status::Next;
  });
  return r;
}

TutorialRoutine BaseTutorialStep::WaitForBase() {
  TutorialRoutine r;
  r.WaitUntil([] { return BaseManager() != nullptr; });
  return r;
}

// Opens the base window with the given building selected. With always false, a window that is
// already open keeps its present selection; with true, the building is selected again. The
// building is looked up first, so a missing one fails before anything opens.
TutorialRoutine BaseTutorialStep::BaseWindowOn(BuildingFinder building, std::string what, bool always) {
  TutorialRoutine r;
  r.Then([this, building = std::move(building), what = std::move(what), always] {
    const Shared::ArvMeta::Items::BuildingItem* b = building();
    if (b == nullptr) return Fail("the player has no " + what);
    ArvWindowManager* m = StepManager();
    if (m == nullptr) return Fail("no window manager");
    const bool wasOpen = m->IsOpened(WindowList::PlayerBaseWindow);
    if (wasOpen && !always) return Status::Next;
    ArvBaseWindow* w = m->OpenExclusive<ArvBaseWindow>(WindowList::PlayerBaseWindow);
    if (w == nullptr) return Fail("no player base window");
    // A window of another type under this id is left open without a selection.
    if (auto* base = dynamic_cast<PlayerBaseWindow*>(w)) base->OnSelectCell(b->ItemId);
    return Status::Next;
  });
  return r;
}

// Walks the player through starting a grade-up: tap the room, press build, confirm in the upgrade
// window. It ends with input blocked, so whatever follows must free it, as EndStep does.
TutorialRoutine BaseTutorialStep::StartRoomGrade(int16_t descId, int16_t fromGrade) {
  TutorialRoutine r;
  r.Append(BlockInput(true)).WaitRealtime(_wait);
  r.Append(WaitForBase());
  r.Append(PointAtCell(descId, _config != nullptr ? _config->missclickOnRoom : ""));
  r.Append(BlockInput(false)).Append(WaitForWindow(WindowList::PlayerBaseWindow, true));
  // An open window is not enough, as it may show another room; the selected cell must be the one
  // of this building.
  r.WaitUntil([descId] {
    PlayerBaseManager* base = BaseManager();
    const PlayerBaseCellProxy* cell = base != nullptr ? base->LastSelectedCell() : nullptr;
    const auto* entry = base != nullptr ? base->Entry(descId) : nullptr;
    return cell != nullptr && entry != nullptr && entry->cellProxy == cell;
  });
  r.WaitRealtime(_wait);
  r.Append(OpenWindow(WindowList::PlayerBaseWindow));
  r.Append(PointAt(WindowList::PlayerBaseWindow, "panel/buttons/build", _config != nullptr ? _config->missclickOnBuyRoom : ""));
  r.Append(BlockInput(false));
  // Decided by one lambda and read by later ones, so it lives in a shared pointer: when the
  // routine is built the answer is not yet known.
  auto upgrade = std::make_shared<bool>(false);
  r.Then([this, descId, fromGrade, upgrade] {
    const auto* b = BuildingOf(descId);
    if (b == nullptr) return Fail("the player has no building " + std::to_string(descId));
    *upgrade = b->Grade() == fromGrade && !b->IsGradingUp() && !b->IsWaitingGradeUpCollect();
    // Paired with IndexRemove below, and both depend on the same flag. If the building is already
    // at grade 2 when fromGrade is 1, neither runs and the upgrade window is not waited for.
    if (*upgrade && _configurableTutorial != nullptr) _configurableTutorial->IndexAdd();
    return Status::Next;
  });
  r.WaitUntil([upgrade] { return !*upgrade || StepWindowOpen(WindowList::BuildingUpgrade); });
  r.Then([this, upgrade] {
    if (!*upgrade) return Status::Next;
    ArvWindowManager* m = StepManager();
    ArvBaseWindow* w = m != nullptr ? m->OpenExclusive<ArvBaseWindow>(WindowList::BuildingUpgrade) : nullptr;
    UIElement* button = w != nullptr ? w->root().Find("panel/upgrade") : nullptr;
    if (button == nullptr) return Fail("the upgrade window has no upgrade button");
    BlockingWindow(button, _config != nullptr ? _config->missclickOnBuyRoom : "");
    if (_configurableTutorial != nullptr) _configurableTutorial->IndexRemove();
    return Status::Next;
  });
  r.Append(WaitForWindow(WindowList::BuildingUpgrade, false));
  r.Append(CloseBlockingWindow()).Append(BlockInput(true));
  // Done when the grade-up is running or already over: with fromGrade 2, either a building still
  // at 2 but grading up, or one at 3.
  r.WaitUntil([descId, fromGrade] {
    const auto* b = BuildingOf(descId);
    return b == nullptr || b->Grade() > fromGrade || b->IsGradingUp();
  });
  r.Append(BlockInput(true)).Append(CloseBlockingWindow());
  return r;
}

// Guides the player to finish a running grade-up early, through the same build button that started
// it. The wait ends once the building is no longer grading up or has passed fromGrade. Unlike the
// other two grade routines it leaves input free.
TutorialRoutine BaseTutorialStep::SkipRoomGrade(int16_t descId, int16_t fromGrade) {
  TutorialRoutine r;
  r.Append(BlockInput(true));
  // Passing true selects this building even if the window is already open on another one, since
  // the button acts on the selected room.
  r.Append(BaseWindowOn([descId] { return BuildingOf(descId); }, "building " + std::to_string(descId), true));
  r.WaitRealtime(_wait);
  r.Append(PointAt(WindowList::PlayerBaseWindow, "panel/buttons/build",
                   _config != nullptr ? _config->missclickOnSkipRoomGrade : ""));
  r.Append(BlockInput(false));
  r.WaitUntil([descId, fromGrade] {
    const auto* b = BuildingOf(descId);
    return b == nullptr || b->Grade() > fromGrade || !b->IsGradingUp();
  });
  r.Append(CloseBlockingWindow());
  return r;
}

// Points at the finished room in the base until its grade has been collected. Input is freed after
// the pointer is up and blocked again before it goes, so no stray tap slips in between; it stays
// blocked at the end.
TutorialRoutine BaseTutorialStep::CollectRoomGrade(int16_t descId, int16_t fromGrade) {
  TutorialRoutine r;
  r.Append(BlockInput(true)).Append(WaitForBase());
  r.Append(PointAtCell(descId, _config != nullptr ? _config->missclickOnCollectRoomGrade : ""));
  r.Append(BlockInput(false));
  r.WaitUntil([descId, fromGrade] {
    const auto* b = BuildingOf(descId);
    return b == nullptr || !b->IsWaitingGradeUpCollect() || b->Grade() > fromGrade;
  });
  r.Append(BlockInput(true)).Append(CloseBlockingWindow());
  return r;
}

// Moves the hero to the top before reading the spawned items, so the search sees the list as it is
// after the move. Returns null when no item matches, so callers must check.
CharacterSelectItem* BaseTutorialStep::GetCharacterItem(CharacterSelectWindow& window, int16_t descId) {
  window.PushToTop(descId);
  for (CharacterSelectItem* item : window.SpawnedItems()) {
    if (item != nullptr && item->DescId() == descId) return item;
  }
  return nullptr;
}

// The same search for the other hero window, which has its own push method; the order of push and
// search matters here too.
CharacterSelectItem* BaseTutorialStep::GetCharacterItem(HeroesSelectionWindow& window, int16_t descId) {
  window.PushHeroToTop(descId);
  for (CharacterSelectItem* item : window.SpawnedItems()) {
    if (item != nullptr && item->DescId() == descId) return item;
  }
  return nullptr;
}

}  // namespace Client::UI

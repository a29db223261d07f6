// The steps of the first missions and boxes: the campaign's current
// mission, a second hero with auto-equip and a two-hero mission, the first
// box of the chest room and a second box.

#include <algorithm>
#include <memory>
#include <string>

#include "client/app/hooks/PlatformServices.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/store/BoxWindows.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialAssets.h"
#include "client/ui/tutorial/TutorialSteps.h"
#include "client/ui/tutorial/TutorialStepsShared.h"

namespace Client::UI {

using Status = TutorialRoutine::Status;

namespace {

// The controls these steps point at, by their paths in the screens.
constexpr const char* MS_MENU_HEROES = "bar/heroes";
// Child names joined by slashes, resolved from the root of the window each path is paired with:
// this one belongs to CampaignMissionWindow and MS_SQUAD_START to TowerMissionStart.
// MS_BOX_OPEN_ONE is looked up with Find on the rewards window when its typed button can't be had.
// Renaming a control in a screen breaks the match.
constexpr const char* MS_CAMPAIGN_START = "panel/mission/start";
constexpr const char* MS_SQUAD_START = "start";
constexpr const char* MS_BOX_OPEN_ONE = "box/openOne";

// The first hero cell of the squad screen showing a hero of `descId`.
UIElement* MsSquadCellOf(ArvBaseWindow& w, int16_t descId) {
  // A window of another type has no typed hero row, so its cell is found by name: a descId of 12
  // is looked up as "heroes/desc12". The same lookup serves when there is no inventory to resolve
  // the cells' item ids with.
  auto* squad = dynamic_cast<TowerMissionStartWindow*>(&w);
  ArvMeta::PlayerInventory* inventory = TutInventory();
  if (squad == nullptr || inventory == nullptr) return w.root().Find("heroes/desc" + std::to_string(descId));
  // Button i and HeroCell(i) describe the same cell, so one index serves both. The cell holds an
  // item id, which the inventory turns into a hero whose DescId can be compared. With two heroes
  // of the same description the one further left in the row's order wins, and null means that the
  // row shows none.
  for (size_t i = 0; i < squad->heroesRow->buttons.size(); ++i) {
    const auto* hero = inventory->Heroes.TryGet(squad->HeroCell(i));
    if (hero != nullptr && (*hero)->DescId == descId) return &squad->heroesRow->buttons[i]->element();
  }
  return nullptr;
}

// Whether the squad of the squad screen holds a hero of `descId`; a screen of
// another kind marks a chosen hero by a "selected" child of its cell.
bool MsSquadHas(int16_t descId) {
  // Everything is looked up afresh on each call, since WaitUntil polls this while the screen may
  // open, close or change. A missing window or inventory answers false, which keeps such a wait
  // going instead of ending it.
  ArvWindowManager* m = TutManager();
  ArvBaseWindow* w = m != nullptr ? m->SearchWindow(WindowList::TowerMissionStart) : nullptr;
  if (w == nullptr) return false;
  auto* squad = dynamic_cast<TowerMissionStartWindow*>(w);
  ArvMeta::PlayerInventory* inventory = TutInventory();
  if (squad == nullptr) return w->root().Find("heroes/desc" + std::to_string(descId) + "/selected") != nullptr;
  if (inventory == nullptr) return false;
  // The slots hold item ids, while the steps know only descriptions, so each id is resolved first
  // and an id without a hero is passed over. Another hero with the same DescId counts as well.
  for (const auto& id : squad->Squad()) {
    const auto* hero = inventory->Heroes.TryGet(id);
    if (hero != nullptr && (*hero)->DescId == descId) return true;
  }
  return false;
}

// The empty slots of the squad screen filled with the heroes of its row not
// yet in the squad, in the row's order.
void MsFillSquad() {
  ArvWindowManager* m = TutManager();
  auto* squad = m != nullptr ? m->SearchWindow<TowerMissionStartWindow>(WindowList::TowerMissionStart) : nullptr;
  if (squad == nullptr) return;
  for (size_t i = 0; i < squad->heroesRow->buttons.size(); ++i) {
    // Fetched again for each cell, because ToggleHero changes the squad. With the slots A, empty,
    // empty and the row A, B, C, D, the pass over A does nothing, B and C are added, and the check
    // at D finds no Invalid slot and returns.
    const auto& slots = squad->Squad();
    if (std::find(slots.begin(), slots.end(), ArvMeta::Inventory::ItemID::Invalid) == slots.end()) return;
    const ArvMeta::Inventory::ItemID id = squad->HeroCell(i);
    // The cell's id must be valid and not in the squad yet: ToggleHero on a hero who is already a
    // member would not add him, so the hero the player has just chosen has to be skipped here.
    if (id.IsValid() && std::find(slots.begin(), slots.end(), id) == slots.end()) squad->ToggleHero(id);
  }
}

// Null both without a window manager and without the window, so callers need a single check.
CharacterSelectWindow* MsHeroes() {
  ArvWindowManager* m = TutManager();
  return m != nullptr ? m->SearchWindow<CharacterSelectWindow>(WindowList::CharacterSelectWindow) : nullptr;
}

// Answers false while the window is missing or nothing is selected, which lets a wait poll it from
// before the player's tap.
bool MsHeroSelected(int16_t descId) {
  CharacterSelectWindow* w = MsHeroes();
  const auto* d = w != nullptr ? w->SelectedHeroItemDescription() : nullptr;
  return d != nullptr && d->Id == descId;
}

// The open-one button of the box pack `packId` in the boxes window.
UIElement* MsBoxOpenOne(ArvBaseWindow& w, int32_t packId) {
  // For a BoxesWindow the answer is final: a pack that isn't listed, or whose layout or button is
  // missing, gives null and the path below isn't tried. Any other window is searched by name, pack
  // 0 being "packs/pack0/openOne".
  if (auto* boxes = dynamic_cast<BoxesWindow*>(&w)) {
    BoxScrollItem* item = boxes->GetScrollItem(packId);
    return item != nullptr && item->boxLayout != nullptr && item->boxLayout->openOneButton != nullptr
               ? &item->boxLayout->openOneButton->element()
               : nullptr;
  }
  return w.root().Find("packs/pack" + std::to_string(packId) + "/openOne");
}

// One item of the description is enough, whatever its source. Without an inventory the answer is
// false, so the chest room's wait simply goes on.
bool MsOwnsItem(int16_t descId) {
  ArvMeta::PlayerInventory* inventory = TutInventory();
  return inventory != nullptr && inventory->TryGetFirstItem(descId) != nullptr;
}

}  // namespace

// ---- the current mission

TutorialRoutine GoToCurrentMissionTutorialStep::Execute() {
  // Execute only assembles the routine; the lambdas run later, in the order they were added. They
  // capture `this`, so the step has to outlive the routine, and values they pass on to one another
  // live in shared pointers, not in locals of this function.
  TutorialRoutine r;
  r.Append(Statistics(false)).Append(BlockInput(true)).WaitRealtime(_wait);
  // The window layer fades in after the lobby loads.
  r.WaitUntil([] {
    // Any alpha above zero ends the wait, so 0.01 is enough and the fade need not be finished. A
    // manager that doesn't exist yet counts as not ready.
    ArvWindowManager* m = TutManager();
    return m != nullptr && m->canvasGroup().alpha > 0.0f;
  });
  r.Do([] { CloseAllFullscreenWindows(); });
  r.Append(OpenWindow(WindowList::CampaignMissionWindow)).Append(Statistics(true));
  r.Append(PointAt(WindowList::CampaignMissionWindow, MS_CAMPAIGN_START, missclickOnStartMission));
  // The block set at the very start is lifted only now, with the start button already pointed at,
  // so the player has one place to tap when input returns.
  r.Append(BlockInput(false)).Append(WaitForWindow(WindowList::TowerMissionStart, true));
  r.Append(OpenWindow(WindowList::TowerMissionStart));
  // Carries the DescId of the hero pointed at from the step that picks it to the wait for the
  // player's tap. The value -1 means that no hero was found, and the picking step fails on it.
  auto chosen = std::make_shared<int16_t>(-1);
  r.Then([this, chosen] {
    ArvWindowManager* m = TutManager();
    ArvBaseWindow* w = m != nullptr ? m->SearchWindow(WindowList::TowerMissionStart) : nullptr;
    if (w == nullptr) return Fail("the squad window is not open");
    UIElement* first = nullptr;
    if (auto* squad = dynamic_cast<TowerMissionStartWindow*>(w)) {
      // The loop walks a copy because FreeHero changes the squad being read. The squad has to be
      // emptied first: with the first hero still in it, MsSquadHas would be true at once and the
      // wait for the player's tap would be over before it began.
      for (const auto id : std::vector<ArvMeta::Inventory::ItemID>(squad->Squad())) {
        if (id.IsValid()) squad->FreeHero(id);
      }
      ArvMeta::PlayerInventory* inventory = TutInventory();
      // The first cell of the row is the one pointed at. If its id resolves to no hero, both
      // `first` and `*chosen` keep their starting values and the check further down fails the
      // step.
      const auto* hero = inventory != nullptr ? inventory->Heroes.TryGet(squad->HeroCell(0)) : nullptr;
      if (hero != nullptr && !squad->heroesRow->buttons.empty()) {
        *chosen = (*hero)->DescId;
        first = &squad->heroesRow->buttons[0]->element();
      }
    } else if (UIElement* heroes = w->root().Find("heroes"); heroes != nullptr && !heroes->children().empty()) {
      // A list of cells named "desc<id>".
      first = heroes->children().front().get();
      // The id is read back out of the cell's name: "desc12" begins with "desc", the four letters
      // are cut off, and 12 is stored. A name with another beginning leaves -1 in place, although
      // the cell itself was found.
      const std::string& name = first->name();
      if (name.rfind("desc", 0) == 0) *chosen = static_cast<int16_t>(std::stoi(name.substr(4)));
    }
    // Both halves are needed: a cell without a readable id could be pointed at, but the wait after
    // it would have nothing to look for.
    if (first == nullptr || *chosen < 0) return Fail("the squad window lists no hero");
    BlockingWindow(first, missclickOnCharacterSelect);
    return Status::Next;
  });
  // The pointer stays up until the tap has really put the hero into the squad. Filling the other
  // slots comes after this wait, since doing it earlier could put this hero in without the player.
  r.WaitUntil([chosen] { return MsSquadHas(*chosen); });
  // The first mission is made for a full squad: the player's other heroes
  // join the one just chosen, so that a new player's first battle can be won.
  r.Do([] { MsFillSquad(); });
  r.Append(PointAt(WindowList::TowerMissionStart, MS_SQUAD_START, missclickOnBattleStart));
  // The loading window is first waited for and then waited out. Waiting only for its absence would
  // succeed at once, before the battle has begun to load, and the step would run on over the squad
  // screen.
  r.Append(Statistics(false)).Append(WaitForWindow(WindowList::LoadingWindow, true));
  r.Append(WaitForWindow(WindowList::LoadingWindow, false)).Append(WaitForLobby());
  // After the battle the lobby gets two long waits with input blocked, and only then are the
  // windows listed in waitWindows waited out, so that those opening a little late are still
  // caught.
  r.Append(BlockInput(true)).WaitRealtime(_waitLong).WaitRealtime(_waitLong);
  r.Append(BlockInput(false)).Append(WaitForWindowsClose(waitWindows));
  r.Append(CloseBlockingWindow()).Append(EndStep());
  return r;
}

// The chain stops at the first field the reader refuses and leaves the later ones as they were, so
// a false result means a partly filled step. The quoted names are keys of the asset and must keep
// their exact spelling.
bool GoToCurrentMissionTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.WindowIds("waitWindows", waitWindows) &&
         reader.String("missclickOnStartMission", missclickOnStartMission) &&
         reader.String("missclickOnCharacterSelect", missclickOnCharacterSelect) &&
         reader.String("missclickOnBattleStart", missclickOnBattleStart);
}

// ---- the second hero

TutorialRoutine SecondHeroMissionTutorialStep::Execute() {
  // Holds the part up to the return to the lobby. The remaining steps are built in a separate
  // routine, because the block that leads back may break out of this one early.
  TutorialRoutine r;
  r.Append(LobbyOpening(waitWindows, true));
  r.Do([] { CloseAllFullscreenWindows(); });
  r.Append(Statistics(true)).Append(OpenWindow(WindowList::MainMenuWindow));
  r.Append(PointAt(WindowList::MainMenuWindow, MS_MENU_HEROES, missclickOnHeroesButton));
  r.Append(WaitForWindow(WindowList::CharacterSelectWindow, true));
  r.Append(OpenWindow(WindowList::CharacterSelectWindow));
  // The hero's cell has no fixed path, so a finder picks it out of the open window by
  // targetHeroDescId. It gives null for a window of another type or a hero without a cell.
  r.Append(PointAtFound(
      WindowList::CharacterSelectWindow,
      [this](ArvBaseWindow& w) -> UIElement* {
        auto* heroes = dynamic_cast<CharacterSelectWindow*>(&w);
        CharacterSelectItem* item = heroes != nullptr ? GetCharacterItem(*heroes, targetHeroDescId) : nullptr;
        return item != nullptr ? &item->RectTransform() : nullptr;
      },
      "hero " + std::to_string(targetHeroDescId), missclickOnHero));
  // Selection is checked on the window itself, since auto-equip has to act on this hero and not on
  // one that was selected before.
  r.WaitUntil([this] { return MsHeroSelected(targetHeroDescId); });
  r.Append(PointAtFound(
      WindowList::CharacterSelectWindow, [](ArvBaseWindow& w) { return TutPanelControl(w, TutPanelButton::AutoEquip); },
      "auto-equip button", missclickOnAutoEquip));
  // Equipment in the inventory is the proof that the button worked. One equipped item is enough,
  // so a hero who already wears something passes straight away.
  r.WaitUntil([this] {
    const auto* hero = TutHeroOf(targetHeroDescId);
    return hero != nullptr && !hero->Equipments.empty();
  });
  // The pointer goes and input is blocked for autoequipWait of game time, so the player sees the
  // result before being led on. TutWaitGameTime adds its wait to `r`, so its place between the two
  // BlockInput calls matters.
  r.Append(CloseBlockingWindow()).Append(BlockInput(true));
  TutWaitGameTime(r, autoequipWait);
  r.Append(BlockInput(false));
  // Back to the lobby from the screen the player is on, when it has a way back.
  auto back = std::make_shared<bool>(false);
  // Decides at run time whether there is a way back: a fullscreen window must be open and the top
  // one must have a back button. Otherwise Break leaves the rest of `r` out, and the tutorial
  // continues from the main menu.
  r.Then([back] {
    ArvWindowManager* m = TutManager();
    ArvBaseWindow* top = m != nullptr && m->FullscreenWindows() > 0 ? m->FindTopWindow(true) : nullptr;
    *back = top != nullptr && top->topPanel != nullptr && top->topPanel->backButton != nullptr;
    return *back ? Status::Next : Status::Break;
  });
  // The lambda is called on the spot, so `inner` is put together during Execute while its steps
  // run later. They look the top window up again, as the earlier check kept no pointer to it.
  r.Append([this, back] {
    TutorialRoutine inner;
    inner.Then([this, back] {
      ArvWindowManager* m = TutManager();
      ArvBaseWindow* top = m != nullptr ? m->FindTopWindow(true) : nullptr;
      // This exit comes before IndexAdd on purpose: the matching IndexRemove stands at the end of
      // the same block and is skipped by a Break, so leaving after the index was raised would keep
      // it raised.
      if (top == nullptr || top->topPanel == nullptr || top->topPanel->backButton == nullptr) return Status::Break;
      if (_configurableTutorial != nullptr) _configurableTutorial->IndexAdd();
      BlockingWindow(&top->topPanel->backButton->element(), _config != nullptr ? _config->missclickOnBackToLobby : "");
      return Status::Next;
    });
    // One step back isn't enough when several windows are stacked: the count has to fall to 0,
    // from 2 by way of 1 for example. A missing manager ends the wait too.
    inner.WaitUntil([] {
      ArvWindowManager* m = TutManager();
      return m == nullptr || m->FullscreenWindows() < 1;
    });
    inner.Append(CloseBlockingWindow());
    inner.Do([this] {
      if (_configurableTutorial != nullptr) _configurableTutorial->IndexRemove();
    });
    return inner;
  }());
  TutorialRoutine rest;
  rest.Append(OpenWindow(WindowList::MainMenuWindow));
  rest.Append(PointAt(WindowList::MainMenuWindow, TUT_MENU_MAP, missclickOnMapButton));
  rest.Append(WaitForWindow(WindowList::GlobalMapWindow, true));
  rest.Append(PointAtMapButton(actButton, missClickOnAct)).Append(WaitForWindow(WindowList::CampaignMissionWindow, true));
  rest.Append(OpenWindow(WindowList::CampaignMissionWindow));
  // The mission has to be selected before its start button is pointed at, because that button sits
  // at the same path whichever mission is selected.
  rest.Do([this] {
    if (auto* w = TutManager()->SearchWindow<CampaignMissionWindow>(WindowList::CampaignMissionWindow)) {
      w->SelectMissionPointerByUid(missionUid);
    }
  });
  rest.Append(PointAt(WindowList::CampaignMissionWindow, MS_CAMPAIGN_START, missclickOnCamplaignMission));
  rest.Append(WaitForWindow(WindowList::TowerMissionStart, true));
  rest.Append(CloseBlockingWindow()).Append(WaitForDialog(secondHeroDialog));
  rest.Append(OpenWindow(WindowList::TowerMissionStart));
  // Prepares the squad so that one hero is in it and the second is left for the player to add. In
  // a window of another kind there is no squad to arrange and the step just goes on.
  rest.Then([this] {
    auto* squad = TutManager()->SearchWindow<TowerMissionStartWindow>(WindowList::TowerMissionStart);
    if (squad == nullptr) return Status::Next;
    for (const auto id : std::vector<ArvMeta::Inventory::ItemID>(squad->Squad())) {
      if (id.IsValid()) squad->FreeHero(id);
    }
    const auto* first = TutHeroOf(firstSelectedHeroDescId);
    if (first == nullptr) return Fail("no hero of description " + std::to_string(firstSelectedHeroDescId));
    // Relies on the squad having been emptied just above, so that the toggle adds the hero. This
    // hero must also differ from targetHeroDescId, or the wait for the player's own choice would
    // be over at once.
    squad->ToggleHero(first->ItemId);
    return Status::Next;
  });
  rest.Append(PointAtFound(
      WindowList::TowerMissionStart, [this](ArvBaseWindow& w) { return MsSquadCellOf(w, targetHeroDescId); },
      "hero " + std::to_string(targetHeroDescId), missclickOnSecondHero));
  rest.WaitUntil([this] { return MsSquadHas(targetHeroDescId); });
  rest.Append(PointAt(WindowList::TowerMissionStart, MS_SQUAD_START, missclickOnMissionStart));
  rest.Append(WaitForWindow(WindowList::LoadingWindow, true));
  rest.Append(CloseBlockingWindow()).Append(BlockInput(false)).Append(Statistics(false));
  rest.Append(WaitForWindow(WindowList::LoadingWindow, true)).Append(WaitForWindow(WindowList::LoadingWindow, false));
  rest.Append(WaitForLobby()).Append(WaitForWindow(WindowList::LoadingWindow, false));
  rest.Append(WaitForWindowsClose(waitWindowsAfterBattle));
  // The closing window is opened first and its disappearance waited for afterwards; in the other
  // order the wait would find nothing open and pass.
  rest.Do([] {
    if (ArvWindowManager* m = TutManager()) m->Open(WindowList::TutorialComplete);
  });
  rest.Append(WaitForWindow(WindowList::TutorialComplete, false)).Append(EndStep());
  // The back block above breaks to here.
  TutorialRoutine whole;
  // Two routines are appended, not one long one, since a Break ends only the routine it belongs
  // to: without a back button the end of `r` is skipped, yet `rest` runs in full.
  whole.Append(std::move(r));
  whole.Append(std::move(rest));
  return whole;
}

// Fields are read in the order the steps use them, and the first refusal ends the reading. Keys
// such as "missclickOnCamplaignMission" and "missClickOnAct" are matched as spelled, so tidying
// them here alone would lose their values.
bool SecondHeroMissionTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.WindowIds("waitWindows", waitWindows) &&
         reader.String("missclickOnHeroesButton", missclickOnHeroesButton) &&
         reader.Int16("targetHeroDescId", targetHeroDescId) && reader.String("missclickOnHero", missclickOnHero) &&
         reader.String("missclickOnAutoEquip", missclickOnAutoEquip) && reader.Float("autoequipWait", autoequipWait) &&
         reader.String("missclickOnMapButton", missclickOnMapButton) && reader.Int32("actButton", actButton) &&
         reader.String("missClickOnAct", missClickOnAct) && reader.String("missionUid", missionUid) &&
         reader.String("missclickOnCamplaignMission", missclickOnCamplaignMission) &&
         reader.Dialog("secondHeroDialog", secondHeroDialog) &&
         reader.Int16("firstSelectedHeroDescId", firstSelectedHeroDescId) &&
         reader.String("missclickOnSecondHero", missclickOnSecondHero) &&
         reader.String("missclickOnMissionStart", missclickOnMissionStart) &&
         reader.WindowIds("waitWindowsAfterBattle", waitWindowsAfterBattle);
}

// ---- boxes

namespace {

// Handed to BaseWindowOn as a function, so the building is looked up when that step runs and not
// while the routine is being assembled.
const ArvMeta::Inventory::BuildingItem* MsContainers() {
  ArvMeta::PlayerInventory* inventory = TutInventory();
  return inventory != nullptr ? inventory->ContainersBuildingItem : nullptr;
}

}  // namespace

TutorialRoutine ChestRoomTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(LobbyOpening(waitWindows, true));
  r.Do([] { CloseAllFullscreenWindows(); });
  // Remembers whether this step raised the tutorial's index, so that it is lowered again exactly
  // in that case.
  auto indexed = std::make_shared<bool>(false);
  r.Do([this, indexed] {
    *indexed = !TutIsOpen(WindowList::PlayerBaseWindow);
    if (*indexed && _configurableTutorial != nullptr) _configurableTutorial->IndexAdd();
  });
  r.Append(BaseWindowOn(MsContainers, "containers building", false));
  // The remembered flag is used instead of asking TutIsOpen again: the base window is open by now,
  // so a fresh check would give the opposite answer and leave the index raised.
  r.Do([this, indexed] {
    if (*indexed && _configurableTutorial != nullptr) _configurableTutorial->IndexRemove();
  });
  r.Append(Statistics(true)).Append(PointAt(WindowList::PlayerBaseWindow, TUT_BASE_ACT, missclickSelectChestRoom));
  r.Append(WaitForWindow(WindowList::Boxes, true));
  r.Append(CloseBlockingWindow()).Append(WaitForDialog(enterChestRoomDialog));
  r.Append(OpenWindow(WindowList::Boxes));
  // The pack is fixed to 0 here, while OpenChestTutorialStep takes its pack from the asset.
  r.Append(PointAtFound(WindowList::Boxes, [](ArvBaseWindow& w) { return MsBoxOpenOne(w, 0); }, "box pack 0",
                        missclickOnSelectOneBox));
  r.Append(BlockInput(false)).Append(WaitForWindow(WindowList::OpenBox, true));
  r.Append(CloseBlockingWindow()).Append(BlockInput(true)).Append(WaitForWindow(WindowList::BoxRewards, true));
  // The main menu has to be there as well, because the way out at the end of this step is the back
  // button of its top panel.
  r.Append(OpenWindow(WindowList::MainMenuWindow)).Append(OpenWindow(WindowList::BoxRewards));
  // Pointed at again until the box gave the item: every opening may not.
  r.WaitUntil([this] {
    // This condition also acts: on each poll without the item it makes sure the pointer is on the
    // open button. Ownership comes first, so a player who has the item already isn't asked to open
    // another box.
    if (MsOwnsItem(itemDesc)) return true;
    ArvWindowManager* m = TutManager();
    auto* blocking = m != nullptr ? m->SearchWindow<BlockingTutorialWindow>(WindowList::BlockingTutorialWindow) : nullptr;
    ArvBaseWindow* rewards = m != nullptr ? m->SearchWindow(WindowList::BoxRewards) : nullptr;
    UIElement* button = nullptr;
    if (auto* typed = dynamic_cast<BoxRewardsWindow*>(rewards);
        typed != nullptr && typed->boxLayout != nullptr && typed->boxLayout->openOneButton != nullptr) {
      button = &typed->boxLayout->openOneButton->element();
    } else if (rewards != nullptr) {
      // Reached for a window of another type, and also for a BoxRewardsWindow that has no button
      // yet. If the path finds nothing either, nothing is pointed at and the next poll tries
      // again.
      button = rewards->root().Find(MS_BOX_OPEN_ONE);
    }
    // The pointer is set only when none is up or it targets something else. Without this test a
    // new one would be made on every poll; with it, a button that was rebuilt after an opening
    // gets its pointer back.
    if (button != nullptr && (blocking == nullptr || blocking->target() != button)) {
      BlockingWindow(button, missclickOnSelectOneBox);
      CustomEventSystem::SetInputTutorial(true);
    }
    return false;
  });
  r.Append(CloseBlockingWindow()).Append(WaitForDialog(afterNewGunDialog));
  r.Append(WaitForWindow(WindowList::NewWeaponWindow, false));
  r.Then([this] {
    ArvWindowManager* m = TutManager();
    ArvBaseWindow* menu = m != nullptr ? m->SearchWindow(WindowList::MainMenuWindow) : nullptr;
    if (menu == nullptr || menu->topPanel == nullptr || menu->topPanel->backButton == nullptr) {
      return Fail("the main menu has no back button");
    }
    BlockingWindow(&menu->topPanel->backButton->element(), missclickBackFromChestRoom);
    return Status::Next;
  });
  // The pointer on the back button stays through both waits: the rewards window has to close
  // first, then the boxes window behind it, and only after that is the pointer taken away.
  r.Append(WaitForWindow(WindowList::BoxRewards, false));
  r.Do([] { Client::Hooks::MetricsService().RegisterForRemoteNotifications(); });
  r.Append(WaitForWindow(WindowList::Boxes, false));
  r.Append(CloseBlockingWindow()).Append(Statistics(false)).Append(EndStep());
  return r;
}

bool ChestRoomTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.WindowIds("waitWindows", waitWindows) &&
         reader.String("missclickSelectChestRoom", missclickSelectChestRoom) &&
         reader.Dialog("enterChestRoomDialog", enterChestRoomDialog) &&
         reader.String("missclickOnSelectOneBox", missclickOnSelectOneBox) &&
         reader.String("missclickBackFromChestRoom", missclickBackFromChestRoom) &&
         reader.Dialog("afterNewGunDialog", afterNewGunDialog) && reader.Int16("itemDesc", itemDesc);
}

// Takes the same way to the chest room as ChestRoomTutorialStep, but ends once the box is being
// opened and its dialog is done; what the box gives isn't checked.
TutorialRoutine OpenChestTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(LobbyOpening(waitWindows, true));
  r.Do([] { CloseAllFullscreenWindows(); });
  // A pause of `delay` in real time, with input blocked so that the player can't open a window in
  // between.
  r.Append(BlockInput(true)).WaitRealtime(delay);
  r.Append(BlockInput(false));
  auto indexed = std::make_shared<bool>(false);
  r.Do([this, indexed] {
    *indexed = !TutIsOpen(WindowList::PlayerBaseWindow);
    if (*indexed && _configurableTutorial != nullptr) _configurableTutorial->IndexAdd();
  });
  r.Append(BaseWindowOn(MsContainers, "containers building", false));
  r.Do([this, indexed] {
    if (*indexed && _configurableTutorial != nullptr) _configurableTutorial->IndexRemove();
  });
  r.Append(Statistics(true)).Append(WaitForDialog(startDialog));
  r.Append(PointAt(WindowList::PlayerBaseWindow, TUT_BASE_ACT, missclickSelectChestRoom));
  r.Append(WaitForWindow(WindowList::Boxes, true));
  r.Append(CloseBlockingWindow()).Append(OpenWindow(WindowList::Boxes));
  // chestId is used twice at different times: the text is made now, while the finder reads the
  // field when the pointer is set. Read therefore has to fill it before Execute, and it must not
  // change afterwards.
  r.Append(PointAtFound(WindowList::Boxes, [this](ArvBaseWindow& w) { return MsBoxOpenOne(w, chestId); },
                        "box pack " + std::to_string(chestId), missclickOnSelectOneBox));
  r.Append(WaitForWindow(WindowList::OpenBox, true));
  r.Append(CloseBlockingWindow()).Append(WaitForDialog(chestRoomDialog));
  r.Append(BlockInput(false)).Append(Statistics(false)).Append(EndStep());
  return r;
}

bool OpenChestTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.WindowIds("waitWindows", waitWindows) && reader.Float("delay", delay) &&
         reader.Dialog("startDialog", startDialog) && reader.Dialog("chestRoomDialog", chestRoomDialog) &&
         reader.Int32("chestId", chestId) && reader.String("missclickSelectChestRoom", missclickSelectChestRoom) &&
         reader.String("missclickOnSelectOneBox", missclickOnSelectOneBox);
}

}  // namespace Client::UI

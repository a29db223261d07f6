// The steps of the game modes and events: a seasonal event and its battle
// pass, the hard difficulty of the campaign, the player's name and the
// asynchronous arena, the seasonal missions with their maximum power and
// reward track, and a first daily mission.

#include <memory>
#include <string>

#include "client/ui/base/PlayerBase.h"
#include "client/ui/events/MetaEventsWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/quests/DailyMissionsWindow.h"
#include "client/ui/rewards/RewardElement.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialAssets.h"
#include "client/ui/tutorial/TutorialSteps.h"
#include "client/ui/tutorial/TutorialStepsShared.h"
#include "meta/models/AggregatorModels.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/DailyMissionModels.h"

namespace Client::UI {

using Status = TutorialRoutine::Status;

namespace {

// These paths are relative to the window named beside them in PointAt: the events button belongs
// to the main menu, the hard button to the campaign window, the three MD_AGGREGATOR ones to
// AggregatorMissions and the close button to its maximum power popup.
constexpr const char* MD_MENU_EVENTS = "bar/events";
constexpr const char* MD_HARD_BUTTON = "difficulty/difficulty1";
constexpr const char* MD_AGGREGATOR_START = "startBattle";
constexpr const char* MD_AGGREGATOR_MAX_POWER = "maxPower";
constexpr const char* MD_AGGREGATOR_BATTLE_PASS = "battlePass";
constexpr const char* MD_MAX_POWER_CLOSE = "close";

// Like the two lookups after it, this is passed to BaseWindowOn as a function and so reads the
// inventory when the step runs. Null stands for a missing inventory as well as a missing building.
const ArvMeta::Inventory::BuildingItem* MdAsyncPvp() {
  ArvMeta::PlayerInventory* inventory = TutInventory();
  return inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr;
}

// Used twice by the seasonal missions step: to open the base window on the building and to aim the
// camera at it.
const ArvMeta::Inventory::BuildingItem* MdAggregator() {
  ArvMeta::PlayerInventory* inventory = TutInventory();
  return inventory != nullptr ? inventory->AggregatorMissionsBuildingItem : nullptr;
}

const ArvMeta::Inventory::BuildingItem* MdDailyMissions() {
  ArvMeta::PlayerInventory* inventory = TutInventory();
  return inventory != nullptr ? inventory->DailyMissionsItem : nullptr;
}

// The battle pass entry the seasonal event step points at: the second of
// the ladder when it holds three or more. A window of another kind holds it
// at "battlePass/tutorial" with its "free" reward and "collected" mark.
struct MdPassEntry {
  // May be null even when an entry was found; the step then fails instead of skipping the reward.
  UIElement* freeReward = nullptr;
  // Null counts as not collected, so a missing mark still leads the player to the reward.
  UIElement* collected = nullptr;
};

// An empty result means that there is no entry to point at, which the caller treats as a reason to
// skip. An entry whose parts are missing is still returned, with null members, so the two cases
// stay apart.
std::optional<MdPassEntry> MdTutorialPassEntry() {
  ArvWindowManager* m = TutManager();
  ArvBaseWindow* w = m != nullptr ? m->SearchWindow(WindowList::MetaEvents) : nullptr;
  if (w == nullptr) return std::nullopt;
  // Once the window is known to be a MetaEventsWindow, its widget alone decides: without a
  // tutorial entry the result is empty and the named path isn't tried.
  if (auto* events = dynamic_cast<MetaEventsWindow*>(w)) {
    BattlePassMetaEventScrollItem* entry =
        events->battlePassMetaEventWidget != nullptr ? events->battlePassMetaEventWidget->TutorialRewardElement() : nullptr;
    if (entry == nullptr) return std::nullopt;
    MdPassEntry e;
    e.freeReward = entry->freePassRewardElement != nullptr ? &entry->freePassRewardElement->RectTransform() : nullptr;
    e.collected = entry->stageFreePassCollectedGroup;
    return e;
  }
  UIElement* entry = w->root().Find("battlePass/tutorial");
  if (entry == nullptr) return std::nullopt;
  return MdPassEntry{entry->Find("free"), entry->Find("collected")};
}

CharacterSelectWindow* MdHeroes() {
  ArvWindowManager* m = TutManager();
  return m != nullptr ? m->SearchWindow<CharacterSelectWindow>(WindowList::CharacterSelectWindow) : nullptr;
}

}  // namespace

// ---- a seasonal event

TutorialRoutine HalloweenTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(LobbyOpening(waitWindows, false));
  r.Do([] { CloseAllFullscreenWindows(); });
  r.Append(Statistics(true)).Append(WaitForDialog(eventRecieveDialog));
  r.Append(OpenWindow(WindowList::MainMenuWindow));
  r.Append(PointAt(WindowList::MainMenuWindow, MD_MENU_EVENTS, missClickOnEventsButton));
  r.Append(WaitForWindow(WindowList::MetaEvents, true));
  r.Append(OpenWindow(WindowList::MetaEvents));
  // The event has to be selected before the battle pass entry is looked up, since the window can
  // hold other events too. A window of another kind is left as it is.
  r.Do([this] {
    if (auto* events = TutManager()->SearchWindow<MetaEventsWindow>(WindowList::MetaEvents)) {
      events->TrySelectEventByDescriptionId(metaEventId);
    }
  });
  r.Append(CloseBlockingWindow());
  // Without an entry to show, or with its free reward taken, the pointer
  // part is left out.
  auto entry = std::make_shared<std::optional<MdPassEntry>>();
  TutorialRoutine pass;
  // First of two nested ways out. Without an entry, Break ends `pass`, which leaves out the free
  // reward and both closing dialogs, while the steps appended to `r` after it still run.
  pass.Then([entry] {
    *entry = MdTutorialPassEntry();
    return entry->has_value() ? Status::Next : Status::Break;
  });
  TutorialRoutine free;
  // Second way out: with the collected mark visible, Break ends only `free`, so the battle pass
  // and end dialogs are still shown. The entry can be dereferenced here because the step before it
  // has already left when there was none.
  free.Then([entry] {
    const UIElement* collected = (*entry)->collected;
    return collected != nullptr && HelperExtension::IsVisible(*collected) ? Status::Break : Status::Next;
  });
  free.Append(WaitForDialog(freeRewardsDialog));
  free.Then([this, entry] {
    // The list may have been laid out again under the dialog.
    *entry = MdTutorialPassEntry();
    // Skipping is no longer an option at this point: the dialog has announced a free reward, so a
    // missing entry or button is reported as a failure.
    if (!entry->has_value() || (*entry)->freeReward == nullptr) return Fail("the battle pass entry has no free reward");
    BlockingWindow((*entry)->freeReward, missClickOnFreeReward);
    return Status::Next;
  });
  // The rewards window must be seen open before its closing is waited for, otherwise the second
  // wait would pass before the player has tapped the reward.
  free.Append(WaitForWindow(WindowList::RewardsWindow, true)).Append(CloseBlockingWindow());
  free.Append(WaitForWindow(WindowList::RewardsWindow, false));
  // Appended as a routine of its own, which is what limits its Break to the free reward part.
  pass.Append(std::move(free));
  pass.Append(WaitForDialog(battlePassDialog)).Append(WaitForDialog(endDialog));
  r.Append(std::move(pass));
  r.Append(CloseBlockingWindow()).Append(Statistics(false)).Append(EndStep());
  return r;
}

bool HalloweenTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.WindowIds("waitWindows", waitWindows) && reader.Dialog("eventRecieveDialog", eventRecieveDialog) &&
         reader.String("missClickOnEventsButton", missClickOnEventsButton) &&
         reader.Int16("metaEventId", metaEventId) && reader.Dialog("freeRewardsDialog", freeRewardsDialog) &&
         reader.String("missClickOnFreeReward", missClickOnFreeReward) &&
         reader.Dialog("battlePassDialog", battlePassDialog) && reader.Dialog("endDialog", endDialog);
}

// ---- the hard difficulty

TutorialRoutine HardModeTutorialStep::Execute() {
  // The player is led as far as the campaign window; from there the hard button is only shown. The
  // step finishes after its dialog whether or not the difficulty was changed.
  TutorialRoutine r;
  r.Append(LobbyOpening(waitWindows, true));
  r.Do([] { CloseAllFullscreenWindows(); });
  r.Append(OpenWindow(WindowList::MainMenuWindow)).WaitRealtime(_wait);
  r.Append(Statistics(true)).Append(BlockInput(false));
  r.Append(PointAt(WindowList::MainMenuWindow, TUT_MENU_MAP, missClickMapButton));
  r.Append(WaitForWindow(WindowList::GlobalMapWindow, true));
  // Act 1 is built in here, whereas the second hero's step reads its map button from the asset.
  r.Append(PointAtMapButton(int32_t(GlobalMapButtons::Act1), missClickOnAct));
  r.Append(WaitForWindow(WindowList::CampaignMissionWindow, true));
  r.Append(CloseBlockingWindow()).Append(OpenWindow(WindowList::CampaignMissionWindow));
  r.Append(PointAt(WindowList::CampaignMissionWindow, MD_HARD_BUTTON, missClickOnHard));
  // Shown for a moment, not waited on: the hard button may be locked still.
  TutWaitGameTime(r, 1.0f);
  r.Append(CloseBlockingWindow()).Append(WaitForDialog(hardDialog));
  r.Append(Statistics(false)).Append(EndStep());
  return r;
}

bool HardModeTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.WindowIds("waitWindows", waitWindows) && reader.String("missClickMapButton", missClickMapButton) &&
         reader.String("missClickOnAct", missClickOnAct) && reader.String("missClickOnHard", missClickOnHard) &&
         reader.Dialog("hardDialog", hardDialog);
}

// ---- the asynchronous arena

TutorialRoutine AsyncPvpTutorialStep::Execute() {
  // Does its own waiting in place of LobbyOpening: the lobby first, then the end of the loading
  // window, then a long pause with input blocked before windows are closed.
  TutorialRoutine r;
  r.Append(Statistics(false)).Append(BlockInput(false)).Append(WaitForLobby());
  r.Append(WaitForWindow(WindowList::LoadingWindow, false)).Append(BlockInput(true)).WaitRealtime(_waitLong);
  r.Append(BlockInput(false)).Do([] { CloseAllFullscreenWindows(); });
  r.Append(OpenWindow(WindowList::MainMenuWindow)).Append(BlockInput(true)).WaitRealtime(_wait);
  TutorialRoutine rename;
  // The renaming is a routine of its own so that it can be left out. A RenamesCount of 0 opens the
  // dialog and 1 or more breaks out; a missing account item also opens it, since only a known
  // renaming counts.
  rename.Then([] {
    ArvMeta::PlayerInventory* inventory = TutInventory();
    const auto* account = inventory != nullptr ? inventory->AccountClientItem : nullptr;
    // Renamed once already: only a rename window still open is waited for.
    return account != nullptr && account->RenamesCount != 0 ? Status::Break : Status::Next;
  });
  // Input was blocked for the pause after the main menu opened and has to be given back before the
  // dialog, or the player couldn't type a name.
  rename.Append(BlockInput(false)).Do([] { BasePopupWindow::ShowRenameDialog(); });
  // Waiting for the window to appear belongs to this branch alone. It keeps the wait for its
  // closing, which follows outside, from passing before the dialog is up.
  rename.Append(WaitForWindow(WindowList::InputRename, true)).Append(WaitForDialog(changeNameDialog));
  r.Append(std::move(rename));
  r.Append(WaitForWindow(WindowList::InputRename, false));
  // Needed after the renaming, which left input free. When that part was skipped the block is
  // still in force and this changes nothing.
  r.Append(BlockInput(true)).Append(Statistics(true));
  r.Append(BaseWindowOn(MdAsyncPvp, "arena building", true));
  r.Append(PointAt(WindowList::PlayerBaseWindow, TUT_BASE_ACT, missClickOnAsync));
  // The building is pointed at for waitTimer seconds of real time with input blocked, then the
  // pointer is removed. No window is waited for, so the player isn't required to enter the arena.
  r.WaitRealtime(waitTimer);
  r.Append(BlockInput(false)).Append(CloseBlockingWindow()).Append(WaitForDialog(asyncPvpDialog));
  r.Append(Statistics(false)).Append(EndStep());
  return r;
}

// There is no waitWindows key, unlike in the other steps here, because Execute doesn't wait for a
// list of windows to close.
bool AsyncPvpTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.Dialog("changeNameDialog", changeNameDialog) && reader.Float("waitTimer", waitTimer) &&
         reader.String("missClickOnAsync", missClickOnAsync) && reader.Dialog("asyncPvpDialog", asyncPvpDialog);
}

// ---- the seasonal missions

TutorialRoutine AggregatorTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(LobbyOpening(waitWindows, false));
  r.Do([] { CloseAllFullscreenWindows(); });
  // The base has to be there before its window is opened on a building and the camera is moved.
  r.Append(WaitForBase());
  r.Append(BaseWindowOn(MdAggregator, "seasonal missions building", true));
  r.Do([] {
    PlayerBaseLoader* loader = PlayerBaseLoader::Current();
    const auto* building = MdAggregator();
    // Moving the camera is optional: if the loader, its manager or the building is missing, the
    // move is left out and the dialog and pointer follow as usual.
    if (loader != nullptr && loader->Manager() != nullptr && building != nullptr) {
      loader->Manager()->FocusCamera(building->DescId, false);
    }
  });
  r.Append(Statistics(true)).Append(WaitForDialog(introDialog));
  r.Append(PointAt(WindowList::PlayerBaseWindow, TUT_BASE_ACT, missclickEnterRoom));
  r.Append(WaitForWindow(WindowList::AggregatorMissions, true));
  r.Append(CloseBlockingWindow()).Append(WaitForDialog(explainDialog));
  r.Append(OpenWindow(WindowList::AggregatorMissions));
  // The step counts as done when the character selection opens; it doesn't follow the player into
  // the battle.
  r.Append(PointAt(WindowList::AggregatorMissions, MD_AGGREGATOR_START, missclickStartButton));
  r.Append(WaitForWindow(WindowList::CharacterSelectWindow, true));
  r.Append(CloseBlockingWindow()).Append(Statistics(false)).Append(EndStep());
  return r;
}

bool AggregatorTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.WindowIds("waitWindows", waitWindows) && reader.Dialog("introDialog", introDialog) &&
         reader.String("missclickEnterRoom", missclickEnterRoom) && reader.Dialog("explainDialog", explainDialog) &&
         reader.String("missclickStartButton", missclickStartButton);
}

// Walks through two controls of the seasonal missions window: the maximum power popup is really
// opened and closed by the player, while the battle pass is only pointed out.
TutorialRoutine AggregatorRewardTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(LobbyOpening(waitWindows, false));
  r.Do([] { CloseAllFullscreenWindows(); });
  r.Append(OpenWindow(WindowList::AggregatorMissions));
  r.Append(Statistics(true)).Append(WaitForDialog(difficultyDialog));
  r.Append(PointAt(WindowList::AggregatorMissions, MD_AGGREGATOR_MAX_POWER, missclickOnMaxPowerButton));
  r.Append(WaitForWindow(WindowList::AggregatorMaxPowerPopup, true));
  // The pointer on the first button is removed before the popup's close button gets its own, and
  // the popup has to be up before a control inside it can be found.
  r.Append(CloseBlockingWindow()).Append(OpenWindow(WindowList::AggregatorMaxPowerPopup));
  r.Append(PointAt(WindowList::AggregatorMaxPowerPopup, MD_MAX_POWER_CLOSE, missclickMaxPowerClose));
  r.Append(WaitForWindow(WindowList::AggregatorMaxPowerPopup, false));
  r.Append(CloseBlockingWindow()).Append(WaitForDialog(rewardsDialog));
  // Blocks input while the battle pass is highlighted, so a tap doesn't open it. After delayTime
  // of game time the pointer goes away by itself.
  r.Append(BlockInput(true));
  r.Append(PointAt(WindowList::AggregatorMissions, MD_AGGREGATOR_BATTLE_PASS, missclickOnBattlePass));
  TutWaitGameTime(r, delayTime);
  r.Append(CloseBlockingWindow()).Append(Statistics(false)).Append(EndStep());
  return r;
}

bool AggregatorRewardTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.WindowIds("waitWindows", waitWindows) && reader.Dialog("difficultyDialog", difficultyDialog) &&
         reader.String("missclickOnMaxPowerButton", missclickOnMaxPowerButton) &&
         reader.String("missclickMaxPowerClose", missclickMaxPowerClose) &&
         reader.Dialog("rewardsDialog", rewardsDialog) && reader.String("missclickOnBattlePass", missclickOnBattlePass) &&
         reader.Float("delayTime", delayTime);
}

// ---- a daily mission

namespace {

// The click area of the first daily mission; a window of another kind holds
// it at "list/mission0/tap".
UIElement* MdFirstDailyMission(ArvBaseWindow& w) {
  // An empty list, an empty first place or an item without a click area gives null. For a
  // DailyMissionsWindow that is the final answer, and the path below serves only windows of
  // another type.
  if (auto* daily = dynamic_cast<DailyMissionsWindow*>(&w)) {
    const auto& items = daily->SpawnedItems();
    return !items.empty() && items.front() != nullptr && items.front()->clickProxy != nullptr
               ? &items.front()->clickProxy->element()
               : nullptr;
  }
  return w.root().Find("list/mission0/tap");
}

}  // namespace

// Made of two optional parts, the way to the daily missions and the battle with the given hero.
// Either can break off on its own, and EndStep stands outside both so that it is reached in either
// case.
TutorialRoutine DailyMissionTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(Statistics(false)).Append(BlockInput(false)).Append(WaitForLobby());
  r.Append(Statistics(true));
  // With the daily missions open already the way there is left out.
  TutorialRoutine open;
  // If the window is open already, tutorial input is switched off and Break skips the whole way
  // there, including the pointer at the first mission. The steps after it then go on with the
  // character selection.
  open.Then([] {
    if (!TutIsOpen(WindowList::DailyMissionsWindow)) return Status::Next;
    CustomEventSystem::SetInputTutorial(false);
    return Status::Break;
  });
  // Raised only after the check above, and lowered again within the same routine, so skipping this
  // part leaves the index untouched.
  open.Do([this] {
    if (_configurableTutorial != nullptr) _configurableTutorial->IndexAdd();
  });
  open.Append(BaseWindowOn(MdDailyMissions, "daily missions building", true)).WaitRealtime(_wait);
  open.Append(PointAt(WindowList::PlayerBaseWindow, TUT_BASE_ACT, missclickOnEnterDailyMissionWindow));
  open.Append(BlockInput(false)).Append(WaitForWindow(WindowList::DailyMissionsWindow, true));
  open.Append(CloseBlockingWindow()).Append(WaitForDialog(emergencyDialog));
  open.Append(OpenWindow(WindowList::DailyMissionsWindow));
  open.Append(PointAtFound(WindowList::DailyMissionsWindow, MdFirstDailyMission, "daily mission", missclickOnDailyMission));
  open.Append(WaitForWindow(WindowList::CharacterSelectWindow, true));
  open.Append(CloseBlockingWindow()).Do([this] {
    if (_configurableTutorial != nullptr) _configurableTutorial->IndexRemove();
  });
  // Covers the short pause that follows `open`, during which the character selection has just
  // appeared; input is given back right after it.
  open.Append(BlockInput(true));
  r.Append(std::move(open));
  r.WaitRealtime(_wait);
  r.Append(BlockInput(false)).Append(OpenWindow(WindowList::CharacterSelectWindow));
  // Shares the hero's cell between the step that finds it and the one that points at it. The
  // shared object holds just a pointer, and the cell itself belongs to the window.
  auto item = std::make_shared<CharacterSelectItem*>(nullptr);
  TutorialRoutine hero;
  // Three things must hold: the character window is open, the player owns a hero of heroDesc, and
  // the window has a cell for him. If one is missing, `*item` is null and the battle part is left
  // out.
  hero.Then([this, item] {
    CharacterSelectWindow* w = MdHeroes();
    *item = w != nullptr && TutHeroOf(heroDesc) != nullptr ? GetCharacterItem(*w, heroDesc) : nullptr;
    if (*item != nullptr) return Status::Next;
    // Without the hero there is no mission to show.
    sendStatistics = false;
    CloseAllFullscreenWindows();
    return Status::Break;
  });
  hero.Do([this] {
    if (_configurableTutorial != nullptr) _configurableTutorial->IndexAdd();
  });
  // `*item` can't be null here, as the search above breaks off in that case. Only IndexAdd runs in
  // between, so the cell isn't looked up a second time.
  hero.Then([this, item] {
    BlockingWindow(&(*item)->RectTransform(), missclickOnSelectCharacter);
    return Status::Next;
  });
  // The start button is pointed at only after the right hero is selected, because the battle would
  // otherwise begin with whichever hero was selected before.
  hero.WaitUntil([this] {
    CharacterSelectWindow* w = MdHeroes();
    const auto* d = w != nullptr ? w->SelectedHeroItemDescription() : nullptr;
    return d != nullptr && d->Id == heroDesc;
  });
  hero.Append(CloseBlockingWindow());
  hero.Append(PointAtFound(
      WindowList::CharacterSelectWindow, [](ArvBaseWindow& w) { return TutPanelControl(w, TutPanelButton::Battle); },
      "start button", missclickOnBattleStart));
  // Statistics go off before the battle loads. The loading window has to be seen first, so that
  // the wait for its end isn't satisfied while the start button has only just been tapped.
  hero.Append(Statistics(false)).Append(WaitForWindow(WindowList::LoadingWindow, true));
  hero.Append(WaitForWindow(WindowList::LoadingWindow, false)).Append(WaitForLobby());
  hero.Append(WaitForWindow(WindowList::LoadingWindow, false));
  // Input stays blocked for two long pauses after the return, giving late windows time to open
  // before those in waitWindows are waited out and the rest are closed.
  hero.Append(BlockInput(true)).WaitRealtime(_waitLong).WaitRealtime(_waitLong);
  hero.Append(BlockInput(false)).Append(WaitForWindowsClose(waitWindows));
  hero.Do([] { CloseAllFullscreenWindows(); });
  hero.Append(WaitForDialog(afterDailyMissionDialog));
  // Balances the IndexAdd made after the hero was found. The index therefore stays raised through
  // the battle and the closing dialog, and a step added in between must not break out of `hero`.
  hero.Do([this] {
    if (_configurableTutorial != nullptr) _configurableTutorial->IndexRemove();
  });
  hero.Append(Statistics(false)).Do([] { CloseAllFullscreenWindows(); });
  r.Append(std::move(hero));
  r.Append(EndStep());
  return r;
}

// The reading order is of no concern to Execute, but the first refused key ends it and the fields
// behind it keep their old values. heroDesc matters most: it chooses the cell, ends the wait for
// the selection and decides whether the battle part runs.
bool DailyMissionTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.String("missclickOnEnterDailyMissionWindow", missclickOnEnterDailyMissionWindow) &&
         reader.Dialog("emergencyDialog", emergencyDialog) &&
         reader.String("missclickOnDailyMission", missclickOnDailyMission) &&
         reader.String("missclickOnSelectCharacter", missclickOnSelectCharacter) &&
         reader.String("missclickOnBattleStart", missclickOnBattleStart) && reader.Int16("heroDesc", heroDesc) &&
         reader.Dialog("afterDailyMissionDialog", afterDailyMissionDialog) &&
         reader.WindowIds("waitWindows", waitWindows);
}

}  // namespace Client::UI

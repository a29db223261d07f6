/*
 * Turns configured tutorial steps into frame-by-frame routines that open windows, point at
 * controls, show dialogs and wait for the player. Factories registered by name create a step, Read
 * fills its fields from an asset, and Execute then builds a TutorialRoutine without running it.
 * Code outside the lambdas reads the fields at build time, while the lambdas read them later
 * through `this`, so Read has to come before Execute and the step has to outlive its routine. Each
 * Execute here appends EndStep last, and an operation that returns Stop keeps it from being
 * reached.
 */
#include "client/ui/tutorial/TutorialSteps.h"

#include <memory>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialAssets.h"
#include "client/ui/tutorial/TutorialStepsShared.h"

namespace Client::UI {

using Status = TutorialRoutine::Status;

namespace {

// The controls the hero steps point at, by their names in the screens.
constexpr const char* HEROES_BUTTON = "bar/heroes";

ArvMeta::PlayerInventory* StepsInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Null when there is no inventory or no match. Entries without a hero are skipped, and if several
// heroes share a description the first in the container's order is returned. Callers look the hero
// up afresh in each operation and don't keep the pointer across frames.
const ArvMeta::Inventory::HeroItem* HeroOf(int16_t descId) {
  ArvMeta::PlayerInventory* inventory = StepsInventory();
  if (inventory == nullptr) return nullptr;
  for (const auto& [id, hero] : inventory->Heroes) {
    if (hero != nullptr && hero->DescId == descId) return hero;
  }
  return nullptr;
}

CharacterSelectWindow* CharacterSelect() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  return m != nullptr ? m->SearchWindow<CharacterSelectWindow>(WindowList::CharacterSelectWindow) : nullptr;
}

// Also false when the screen is not there or has nothing selected, so a false result alone doesn't
// mean that another hero is selected.
bool Selected(int16_t descId) {
  CharacterSelectWindow* w = CharacterSelect();
  const auto* d = w != nullptr ? w->SelectedHeroItemDescription() : nullptr;
  return d != nullptr && d->Id == descId;
}

// T needs a default constructor. Each call of the factory makes a new step, owned by whoever
// receives the pointer.
template <class T>
void RegisterOne(const char* name) {
  TutorialAssets::Register(name, [] { return std::unique_ptr<BaseTutorialStep>(new T()); });
}

}  // namespace

// The static's initialiser runs on the first call only, so later calls register nothing again. A
// new step class needs its own line here to get a factory under its name.
void TutorialAssets::RegisterSteps() {
  static const bool once = [] {
    RegisterOne<GoToMissionTutorialStep>("GoToMissionTutorialStep");
    RegisterOne<HeroLevelUpTutorialStep>("HeroLevelUpTutorialStep");
    RegisterOne<WeaponUpgradeTutorialStep>("WeaponUpgradeTutorialStep");
    RegisterOne<EquipItemTutorialStep>("EquipItemTutorialStep");
    RegisterOne<RuneTutorialStep>("RuneTutorialStep");
    RegisterOne<TrainingRoomTutorialStep>("TrainingRoomTutorialStep");
    RegisterOne<ShowDialogTutorialStep>("ShowDialogTutorialStep");
    RegisterOne<RateUsTutorialStep>("RateUsTutorialStep");
    RegisterOne<SendMetricStep>("SendMetricStep");
    RegisterOne<CloseAllWindowsTutorialStep>("CloseAllWindowsTutorialStep");
    RegisterOne<GoToCurrentMissionTutorialStep>("GoToCurrentMissionTutorialStep");
    RegisterOne<SecondHeroMissionTutorialStep>("SecondHeroMissionTutorialStep");
    RegisterOne<ChestRoomTutorialStep>("ChestRoomTutorialStep");
    RegisterOne<OpenChestTutorialStep>("OpenChestTutorialStep");
    RegisterOne<GradeBuildingTutorialStep>("GradeBuildingTutorialStep");
    RegisterOne<CraftTutorialStep>("CraftTutorialStep");
    RegisterOne<TasksTutorialStep>("TasksTutorialStep");
    RegisterOne<TowerTutorialStep>("TowerTutorialStep");
    RegisterOne<HalloweenTutorialStep>("HalloweenTutorialStep");
    RegisterOne<HardModeTutorialStep>("HardModeTutorialStep");
    RegisterOne<AsyncPvpTutorialStep>("AsyncPvpTutorialStep");
    RegisterOne<AggregatorTutorialStep>("AggregatorTutorialStep");
    RegisterOne<AggregatorRewardTutorialStep>("AggregatorRewardTutorialStep");
    RegisterOne<DailyMissionTutorialStep>("DailyMissionTutorialStep");
    return true;
  }();
  (void)once;
}

// ---- first missions

TutorialRoutine GoToMissionTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(Statistics(false));
  r.Do([] {
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Open(WindowList::LoadingWindow);
  });
  r.WaitRealtime(_wait);
  // Runs after the wait, so the hero is looked up when the mission starts and not when the routine
  // is built. StartMission's status is passed on: a Wait would bring this whole operation, look-up
  // included, back next frame.
  r.Then([this] {
    const Shared::ArvMeta::Items::ItemID hero = GetFirstHeroItemId();
    if (!hero.IsValid()) {
      // No hero: the step ends without a mission.
      EndStepNow();
      // Stop skips the EndStep appended at the bottom, which is why EndStepNow is called first.
      return Status::Stop;
    }
    return StartMission(missionUid, hero);
  });
  r.Append(WaitForWindow(WindowList::LoadingWindow, true)).Append(WaitForWindow(WindowList::LoadingWindow, false));
  r.Append(BlockInput(false)).Append(WaitForLobby());
  r.Append(Statistics(false)).Append(BlockInput(true));
  // Tested at build time: an empty list adds none of these operations. The two waits run one after
  // the other, each with its own start time, so a _wait of 0.5 would give about 1 second.
  if (!waitWindows.empty()) {
    r.WaitRealtime(_wait).WaitRealtime(_wait);
    r.Append(BlockInput(false)).Append(WaitForWindowsClose(waitWindows));
  }
  r.Append(EndStep());
  return r;
}

// The first field that can't be read ends the chain with false, and the fields after it keep their
// previous values. The other Read methods work the same way.
bool GoToMissionTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.String("missionUid", missionUid) && reader.WindowIds("waitWindows", waitWindows);
}

// ---- hero screens

TutorialRoutine HeroScreenTutorialStep::ReachCharacterSelect(const int16_t& descId, bool closeFirst) {
  TutorialRoutine r;
  r.Append(Statistics(false)).Append(WaitForLobby());
  if (closeFirst) r.Do([] { CloseAllFullscreenWindows(); });
  r.Then([this] {
    ArvWindowManager* m = ArvWindowManager::Instance();
    if (m == nullptr || m->OpenExclusive<ArvBaseWindow>(WindowList::MainMenuWindow) == nullptr) {
      return Fail("no main menu window");
    }
    return Status::Next;
  });
  r.WaitRealtime(_wait);
  // With the heroes screen already open there is nothing to point at.
  auto toHeroes = std::make_shared<bool>(false);
  // Decided when the routine gets here, since the screen may open or close after building. The
  // shared flag carries the answer to the next operation and outlives this function.
  r.Then([toHeroes] {
    *toHeroes = CharacterSelect() == nullptr;
    if (*toHeroes) CloseAllFullscreenWindows();
    return Status::Next;
  });
  // Break leaves the block it was appended with, so the pointing must stay in `r` and the common
  // ending in `after`. If `r` holds N operations, appending it to the empty `whole` sets this
  // one's break target to N, the first operation of `after`. In a single list, Break would skip
  // the ending too.
  r.Then([toHeroes] { return *toHeroes ? Status::Next : Status::Break; });
  r.Append([this] {
    TutorialRoutine inner;
    inner.WaitRealtime(_wait);
    inner.Append(PointAt(WindowList::MainMenuWindow, HEROES_BUTTON, missclickGoToCharacterSelectWindow));
    return inner;
  }());
  TutorialRoutine after;
  after.Append(BlockInput(false)).Append(WaitForWindow(WindowList::CharacterSelectWindow, true));
  after.Append(CloseBlockingWindow());
  // `descId` is captured by reference and read frames later, so callers must pass a field of the
  // step, never a temporary or a local. A hero already selected passes at once, without needing
  // the inventory.
  after.Then([this, &descId] {
    if (Selected(descId)) return Status::Next;
    if (HeroOf(descId) == nullptr) return Fail("no hero of description " + std::to_string(descId));
    // The list is the screen's own: the hero is brought up there and the
    // player is shown it selected.
    if (CharacterSelectWindow* w = CharacterSelect()) w->ForceSelectCharacter(descId, false, -1);
    return Status::Next;
  });
  // The toHeroes block above breaks to here.
  TutorialRoutine whole;
  whole.Append(std::move(r));
  whole.Append(std::move(after));
  return whole;
}

TutorialRoutine HeroLevelUpTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(ReachCharacterSelect(descId, false));
  r.Append(Statistics(true)).Append(WaitForDialog(finishUpgradeDialog));
  r.Append(PointAtFound(
      WindowList::CharacterSelectWindow, [](ArvBaseWindow& w) { return TutPanelControl(w, TutPanelButton::LevelUp); },
      "level-up button", missclickCharacterLevelUp));
  // Asked every frame with a fresh look-up. With targetLevel 5, a hero at level 4 keeps waiting
  // and one at 5 or above goes on. A missing hero also goes on, as the wait could otherwise never
  // end.
  r.WaitUntil([this] {
    const auto* hero = HeroOf(descId);
    return hero == nullptr || hero->Level() >= targetLevel;
  });
  r.Append(Statistics(false)).Append(EndStep());
  return r;
}

bool HeroLevelUpTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.Dialog("finishUpgradeDialog", finishUpgradeDialog) &&
         reader.String("missclickGoToCharacterSelectWindow", missclickGoToCharacterSelectWindow) &&
         reader.String("missclickCharacterLevelUp", missclickCharacterLevelUp) &&
         reader.String("missclickOnSelectCharacter", missclickOnSelectCharacter) && reader.Int16("descId", descId) &&
         reader.Int32("targetLevel", targetLevel);
}

TutorialRoutine WeaponUpgradeTutorialStep::Execute() {
  TutorialRoutine r;
  // Passes true to close the fullscreen windows before the main menu is opened. The step ends once
  // the hero is selected; no upgrade is waited for.
  r.Append(ReachCharacterSelect(selectedHeroDescriptionId, true));
  r.Append(CloseBlockingWindow()).Append(Statistics(false)).Append(EndStep());
  return r;
}

bool WeaponUpgradeTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.String("missclickGoToCharacterSelectWindow", missclickGoToCharacterSelectWindow) &&
         reader.Int16("selectedHeroDescriptionId", selectedHeroDescriptionId) &&
         reader.String("missclickOnSelectCharacter", missclickOnSelectCharacter);
}

// ---- small steps

TutorialRoutine ShowDialogTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(Statistics(false)).Append(BlockInput(false)).Append(WaitForLobby());
  r.Append(Statistics(true)).Append(WaitForDialog(dialog));
  r.Append(Statistics(false)).Append(EndStep());
  return r;
}

bool ShowDialogTutorialStep::Read(TutorialAssetReader& reader) { return reader.Dialog("dialog", dialog); }

TutorialRoutine RateUsTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(LobbyOpening(waitWindows, false));
  // Opening comes before the wait for the window below, which is given false and so depends on the
  // window having been opened first.
  r.Then([this] {
    CloseAllFullscreenWindows();
    ArvWindowManager* m = ArvWindowManager::Instance();
    if (m == nullptr || m->OpenExclusive<ArvBaseWindow>(WindowList::RateUsWindow) == nullptr) {
      return Fail("no rate-us window");
    }
    return Status::Next;
  });
  r.Append(WaitForWindow(WindowList::RateUsWindow, false)).Append(EndStep());
  return r;
}

bool RateUsTutorialStep::Read(TutorialAssetReader& reader) { return reader.WindowIds("waitWindows", waitWindows); }

TutorialRoutine SendMetricStep::Execute() {
  TutorialRoutine r;
  r.Do([this] { Client::Hooks::CommonStatistic().AddMetricEvent(metricEventId); });
  r.Append(EndStep());
  return r;
}

bool SendMetricStep::Read(TutorialAssetReader& reader) { return reader.String("metricEventId", metricEventId); }

TutorialRoutine CloseAllWindowsTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(LobbyOpening(waitWindows, true));
  // The delay is copied into the wait at build time. A delay of 0 passes in the same frame, so the
  // windows are then closed without a pause.
  r.Append(BlockInput(true)).WaitRealtime(delay);
  r.Append(BlockInput(false)).Do([] { CloseAllFullscreenWindows(); });
  r.Append(Statistics(false)).Append(EndStep());
  return r;
}

bool CloseAllWindowsTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.Float("delay", delay) && reader.WindowIds("waitWindows", waitWindows);
}

}  // namespace Client::UI

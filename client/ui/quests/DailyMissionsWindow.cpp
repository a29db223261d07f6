/*
 * Lists the player's mission chains as cards and leads from a card to hero selection. Bind takes
 * the building from the inventory and refills the list; Refresh then hands a cell its chain, and
 * the cell shows the card, a countdown with a reroll button, or a completed mark. A tapped card
 * stores the chain's id and mission name in shared state and registers a selection mode whose
 * callbacks look the chain up again. The chains belong to the inventory and are only borrowed, so
 * an update of the building binds the window anew.
 */
#include "client/ui/quests/DailyMissionsWindow.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "client/ui/framework/WindowLayouts.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/core/ServerTimeWatcher.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/DailyMissionsChainClientExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/LastSelectedHeroesItemsIds.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/quests/DailyMissionSideQuestsWindow.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/ConfigDescriptions.h"

namespace Client::UI {

namespace Yal = Shared::CommonData::Yal;
using ItemID = ArvMeta::Inventory::ItemID;

namespace {

ArvMeta::PlayerInventory* DailyUiInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

const Yal::ItemsDescriptions* DailyUiDatabase() {
  return Client::CoreLoop::CoreLoopData::CurrentItems();
}

// Clamps at zero, so a deadline that passed five seconds ago gives zero and not a negative time;
// without core data the result is zero too.
Shared::SystemTimeSpan DailyRemaining(int64_t seconds) {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  if (data == nullptr) return Shared::SystemTimeSpan::Zero();
  const Shared::SystemTimeSpan left = data->ServerTime().GetRemainingTime(seconds);
  return left < Shared::SystemTimeSpan::Zero() ? Shared::SystemTimeSpan::Zero() : left;
}

// The value packs four bytes with the first component on top: 0xFF8000C0 gives 255, 128, 0, 192.
// The narrowing casts drop the higher bits left after each shift.
Color DailyColor(uint32_t rgba) { return Color{uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)}; }

const Yal::RecordList<Yal::Requirement>* HeroRequirementsOf(const DailyMissionsChain& chain) {
  return chain.dailyMissionChainDescription != nullptr ? &chain.dailyMissionChainDescription->HeroRequirements() : nullptr;
}

// Another chain of the stage weighs more: this one is special.
bool IsSpecial(const DailyStage* stage, const Yal::DailyMissionChainDescription& chain) {
  if (stage == nullptr) return false;
  for (const auto& other : stage->Chains()) {
    // Only a strictly greater weight counts: with weights 10 and 50 the chain of 10 is special,
    // with 50 and 50 neither is.
    if (other != nullptr && other->Id != chain.Id && other->RollWeight() > chain.RollWeight()) return true;
  }
  return false;
}

// What the registered callbacks know of the chosen mission. It holds an id and a string instead of
// a chain pointer, which an inventory update could leave dangling.
struct DailyModeState {
  Serializer::Guid chainId;
  std::string missionUid;
};
DailyModeState& TheDailyMode() {
  static DailyModeState state;
  return state;
}

// The key under which the daily hero choice is remembered: the class the chain asks for, or -1
// when the chain is gone.
int16_t DailyClassOf(const DailyMissionsChain* chain) {
  return chain != nullptr ? ArvMeta::RequirementsExtensions::TryGetHeroClassDescriptionId(HeroRequirementsOf(*chain))
                          : int16_t(-1);
}

}  // namespace

// ---- the daily mode of the pre-battle frame

const DailyMissionsChain* DailyPrecombatMode::FindChain(const Serializer::Guid& chainId) {
  // Searches the present inventory on each call, so the result is current but not for keeping.
  // Null means no building, no list or no such chain.
  const ArvMeta::PlayerInventory* inventory = DailyUiInventory();
  const DailyMissionBuilding* building = inventory != nullptr ? inventory->DailyMissionsItem : nullptr;
  if (building == nullptr || !building->MissionsChains()) return nullptr;
  for (const auto& chain : *building->MissionsChains()) {
    if (chain != nullptr && chain->ChainId() == chainId) return chain.get();
  }
  return nullptr;
}

// The shared state is filled first, since the callbacks read it, and the mode is registered before
// the window is told to use it. Calling this for another chain overwrites the state, so there is
// one daily selection at a time.
void DailyPrecombatMode::InitWithDailyMissionsChain(CharacterSelectWindow& window, const DailyMissionsChain& missionChain,
                                                    const std::string& uid) {
  TheDailyMode() = DailyModeState{missionChain.ChainId(), uid};
  PrecombatMode mode;
  mode.missionInfo = [] {
    PrecombatMode::MissionInfo info{HelperExtension::Localize("button/daily_mode"), std::string()};
    const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
    const auto* missions = data != nullptr ? data->MissionsData() : nullptr;
    const auto* mission = missions != nullptr ? missions->GetMission(TheDailyMode().missionUid) : nullptr;
    if (mission != nullptr) info.missionName = HelperExtension::Localize(mission->DisplayName);
    return info;
  };
  mode.recommendedPower = [] {
    const DailyMissionsChain* chain = FindChain(TheDailyMode().chainId);
    return chain != nullptr && chain->NextMission() != nullptr ? float(chain->NextMission()->RecommendedPower()) : 0.0f;
  };
  mode.start = [](const ArvMeta::Inventory::HeroItem& hero) {
    const DailyMissionsChain* chain = FindChain(TheDailyMode().chainId);
    const ArvMeta::PlayerInventory* inventory = DailyUiInventory();
    const DailyMissionBuilding* building = inventory != nullptr ? inventory->DailyMissionsItem : nullptr;
    if (chain == nullptr || building == nullptr) {
      // The list moved on while the frame was open: nothing to start.
      Shared::Log::e("DailyPrecombatMode: the chain {0} is gone", TheDailyMode().chainId.ToString());
      Client::Hooks::WindowStack().CloseWindow(WindowList::CharacterSelectWindow, false);
      return;
    }
    ArvMeta::DailyMissionsChainClientExtensions::TryStart(*chain, hero.ItemId, building->ItemId, TheDailyMode().missionUid);
  };
  // Reading and storing both work out the class anew from the chain, so they use the same key as
  // long as the chain exists.
  mode.remembered = [](const ArvMeta::LastSelectedHeroesItemsIds& r) {
    return r.GetHeroItemIdForDaily(DailyClassOf(FindChain(TheDailyMode().chainId)));
  };
  mode.remember = [](ArvMeta::LastSelectedHeroesItemsIds& r, ItemID id) {
    r.SetHeroItemIdForDaily(DailyClassOf(FindChain(TheDailyMode().chainId)), id);
  };
  PrecombatModes::Register(Daily, std::move(mode));
  window.InitWithMode(Daily);
}

// Drops the mode before its state, so no registered callback is left with an empty id.
void DailyPrecombatMode::Unregister() {
  PrecombatModes::Unregister(Daily);
  TheDailyMode() = DailyModeState{};
}

// ---- DailyMissionItem

DailyMissionItem::DailyMissionItem(UIElement& content, const std::string& name, ArvBaseWindow& window)
    : ArvAbstractScrollItem(content, name, SIZE) {
  UIElement& cell = RectTransform();
  // The row's elements have to be built before the binder looks them up by path; the pointers
  // below refer to them.
  WindowLayouts::BuildRow("DailyMissionsWindow", "list", cell, mMachines);
  LayoutBinder layout(window, cell, "DailyMissionsWindow", mMachines);
  cardWrapper = &layout.Element("card");
  coloredBg = &layout.Element("card/bg");
  coloredBg2 = &layout.Element("card/bg2");
  taskBannerImage = &layout.Element("card/banner");
  taskTitleLabel = &layout.Element("card/title");
  taskDescriptionLabel = &layout.Element("card/description");
  needClassLabel = &layout.Element("card/needClass");
  classGroup = &layout.Element("card/class");
  classMesh = &layout.Element("card/class/icon");
  classLabel = &layout.Element("card/class/label");
  noClassLabel = &layout.Element("card/noClass");
  rewardLabel = &layout.Element("card/rewardLabel");
  rewardsWrapper = &layout.Element("card/rewards");
  currentMissionLabel = &layout.Element("card/current");
  totalMissionsCountLabel = &layout.Element("card/total");
  clickProxy = &layout.Button("card/tap");
  collectedWrapper = &layout.Element("collected");
  completedLabel = &layout.Element("collected/label");
  timerGroup = &layout.Element("timer");
  timerTextLabel = &layout.Element("timer/caption");
  timerWidget = std::make_unique<TimerWidget>(TimerLabel(&layout.Element("timer/time")),
                                              ArvProgressBarWidget(&layout.Element("timer/bar")));
  rerollButton = &LayoutWidgets::PriceButton(window, layout, "timer/reroll");

  rerollButton->onClick = [this] { OnRerollClick(); };
  clickProxy->onClick = [this] { OnCardClick(); };
  // Reward cells are made on demand and reused; the running number gives each new one its own
  // name, reward0, reward1 and so on.
  rewardsPool = std::make_unique<MicroPool<RewardElement>>(
      [this] { return std::make_unique<RewardElement>(*rewardsWrapper, "reward" + std::to_string(mMadeRewards++)); });
}

DailyMissionItem::~DailyMissionItem() {
  UIUpdater::Remove(this);
  ClearRewards();
}

void DailyMissionItem::SetTimer(bool on) {
  mTimerOn = on;
  if (on) {
    UIUpdater::Add(this);
  } else {
    UIUpdater::Remove(this);
  }
}

// Releases each cell before its pointer is dropped. On an empty list it does nothing, so
// Initialize, OnRelease and the destructor can call it in any state.
void DailyMissionItem::ClearRewards() {
  while (!spawnedRewards.empty()) {
    rewardsPool->Release(spawnedRewards.back());
    spawnedRewards.pop_back();
  }
}

// Chooses among three looks: an uncollected chain shows its card, a collected one with an update
// time shows the countdown and reroll, and a collected one without shows the completed mark. Cells
// are reused, so each look sets the visibility of all three groups.
void DailyMissionItem::Initialize(const DailyStage* stageDescription, const DailyMissionsChain* chain,
                                  std::optional<int32_t> nextDailyMissionsUpdateTime) {
  _currentDailyMissionChain = chain;
  _stageDescription = stageDescription;
  ClearRewards();
  _dailyMissionUid.clear();
  if (chain == nullptr || chain->dailyMissionChainDescription == nullptr) return;
  const Yal::DailyMissionChainDescription& description = *chain->dailyMissionChainDescription;
  const Yal::ItemsDescriptions* db = DailyUiDatabase();
  const Yal::DailyMissionTypes* const* type = db != nullptr ? db->DailyMissionTypes.TryGet(description.MissionType()) : nullptr;
  if (chain->NextMission() != nullptr && stageDescription != nullptr) {
    for (const auto& mission : stageDescription->DailyMissionsPool()) {
      // Hero selection is given the mission's map name and not its id; when the stage's pool has
      // no match, the name stays empty.
      if (mission != nullptr && mission->Id == chain->NextMission()->MissionDescId()) {
        _dailyMissionUid = mission->ResourceMapName();
        break;
      }
    }
  }
  if (!chain->Collected()) {
    SetTimer(false);
    HelperExtension::SetVisible(*timerGroup, false);
    HelperExtension::SetVisible(*collectedWrapper, false);
    HelperExtension::SetVisible(*cardWrapper, true);
    HelperExtension::SetText(taskTitleLabel, HelperExtension::Localize(description.Name()));
    HelperExtension::SetText(taskDescriptionLabel, HelperExtension::Localize(description.Description()));
    if (type != nullptr && *type != nullptr) WindowResourceHelperExtensions::LoadSprite(*taskBannerImage, (*type)->iconTexture);
    // A special chain takes its colours from SPECIAL_MISSION_TYPE but keeps the banner of its own
    // type, loaded above. The condition covers both tests, so without a database the earlier
    // lookup, then null, is used and no colour is set.
    const Yal::DailyMissionTypes* const* colours =
        IsSpecial(stageDescription, description) && db != nullptr ? db->DailyMissionTypes.TryGet(SPECIAL_MISSION_TYPE) : type;
    if (colours != nullptr && *colours != nullptr) {
      coloredBg->color = DailyColor((*colours)->colorA);
      coloredBg2->color = DailyColor((*colours)->colorB);
      taskDescriptionLabel->textColor = DailyColor((*colours)->textColor);
    }
    const Yal::HeroClassDescription* heroClass =
        ArvMeta::RequirementsExtensions::TryGetHeroClassDescription(&description.HeroRequirements());
    if (heroClass != nullptr) {
      HelperExtension::SetVisible(*classGroup, true);
      WindowResourceHelperExtensions::LoadSprite(*classMesh, heroClass->Icon);
      HelperExtension::SetText(classLabel, ArvMeta::HeroClassesExtensions::GetLocalizedName(*heroClass));
      HelperExtension::SetVisible(*noClassLabel, false);
    } else {
      // A reused cell may still be loading the icon of its former class; cancelling keeps it from
      // arriving late.
      WindowResourceHelperExtensions::CancelLoading(*classMesh);
      HelperExtension::SetVisible(*classGroup, false);
      HelperExtension::SetVisible(*noClassLabel, true);
    }
    const Yal::DropItems* drop = chain->NextMission() != nullptr ? chain->NextMission()->DropItems() : nullptr;
    if (drop != nullptr) {
      for (const auto& item : drop->Items) {
        // The limit counts cells made, so null and hidden items passed over below use up no place.
        if (int32_t(spawnedRewards.size()) >= rewardMaxCount) break;
        if (item == nullptr) continue;
        const auto* d = db != nullptr ? db->Items.TryGet(item->ItemDescId) : nullptr;
        if (d != nullptr && *d != nullptr && (*d)->HideInRewardPreview()) continue;
        RewardElement* cell = rewardsPool->Retain();
        spawnedRewards.push_back(cell);
        cell->Init(*item);
      }
    }
    rewardsWrapper->RebuildLayout();
    HelperExtension::SetText(currentMissionLabel, std::to_string(chain->CompletedMissionsCount()));
    HelperExtension::SetText(totalMissionsCountLabel, std::to_string(chain->MissionsCount()));
    return;
  }
  const bool waits = nextDailyMissionsUpdateTime.has_value();
  // Switched on before UIUpdate is called below, which returns at once while the timer is off.
  SetTimer(waits);
  HelperExtension::SetVisible(*timerGroup, waits);
  HelperExtension::SetVisible(*collectedWrapper, !waits);
  HelperExtension::SetVisible(*cardWrapper, false);
  if (waits) {
    _nextDailyMissionsUpdateTime = *nextDailyMissionsUpdateTime;
    const ArvMeta::PlayerInventory* inventory = DailyUiInventory();
    const DailyMissionBuilding* building = inventory != nullptr ? inventory->DailyMissionsItem : nullptr;
    if (building != nullptr && building->ForceAddChainPrice != nullptr) {
      rerollButton->SetValuePrice(Yal::ValuePrice(*building->ForceAddChainPrice), false);
    }
    // The building's current stage gives the period; the stage passed in serves only when there is
    // no building, and without a stage the period is zero.
    const DailyStage* stage = building != nullptr ? building->currentStageDescription : stageDescription;
    _dailyMissionsUpdatePeriod = stage != nullptr ? stage->MissionsChainsListUpdatePeriod() : Shared::SystemTimeSpan::Zero();
    // Fills in the time now, so the cell does not show an old text until the next update.
    UIUpdate();
  }
}

void DailyMissionItem::UIUpdate() {
  if (!mTimerOn) return;
  timerWidget->Update(DailyRemaining(_nextDailyMissionsUpdateTime), _dailyMissionsUpdatePeriod, true);
}

// The loop only finds out whether some hero meets the requirements: the first match opens hero
// selection and ends it, and that hero is not passed on. With no match a message is shown. A chain
// with its missions done, such as 3 of 3, ignores the tap.
void DailyMissionItem::OnCardClick() {
  const DailyMissionsChain* chain = _currentDailyMissionChain;
  if (chain == nullptr || chain->CompletedMissionsCount() == chain->MissionsCount()) return;
  ArvMeta::PlayerInventory* inventory = DailyUiInventory();
  if (inventory == nullptr) return;
  for (const auto& [id, hero] : inventory->Heroes) {
    if (hero == nullptr || !ArvMeta::RequirementsExtensions::Check(HeroRequirementsOf(*chain), hero, false)) continue;
    ArvWindowManager* m = ArvWindowManager::Instance();
    auto* heroes = m != nullptr ? m->Get<CharacterSelectWindow>(WindowList::CharacterSelectWindow) : nullptr;
    if (heroes == nullptr) {
      Shared::Log::e("Window {0} cannot be opened", WindowList::CharacterSelectWindow);
      return;
    }
    DailyPrecombatMode::InitWithDailyMissionsChain(*heroes, *chain, _dailyMissionUid);
    m->ProcessOpen(heroes);
    return;
  }
  Client::Hooks::MetaScreens().ShowInfoMessage(HelperExtension::Localize("window/hero_requirements_fail"));
}

void DailyMissionItem::OnRerollClick() {
  const ArvMeta::PlayerInventory* inventory = DailyUiInventory();
  const DailyMissionBuilding* building = inventory != nullptr ? inventory->DailyMissionsItem : nullptr;
  if (building == nullptr || building->ForceAddChainPrice == nullptr) return;
  ArvMeta::PriceExtensions::IsEnoughAsync(
      *building->ForceAddChainPrice,
      [] {
        // The price check may answer later, so the inventory is fetched again here and not
        // captured at the click.
        ArvMeta::PlayerInventory* held = DailyUiInventory();
        auto* daily = held != nullptr ? held->ItemsService().DailyMissions() : nullptr;
        if (daily != nullptr) daily->ForceAddChain();
      },
      1);
}

void DailyMissionItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  if (HelperExtension::IsVisible(*timerGroup)) BaseTooltipWindow::ShowTooltipAlert(WAITING_TOOLTIP);
}

// Texts are localized on each reuse and not in the constructor, so a pooled cell can follow a
// change of language.
void DailyMissionItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  HelperExtension::SetText(rewardLabel, HelperExtension::Localize("window/rewards"));
  HelperExtension::SetText(completedLabel, HelperExtension::Localize("window/daily_missions_completed"));
  HelperExtension::SetText(needClassLabel, HelperExtension::Localize("window/daily_missions_need_class"));
  HelperExtension::SetText(noClassLabel, HelperExtension::Localize("window/daily_missions_no_class"));
  HelperExtension::SetText(timerTextLabel, HelperExtension::Localize("window/daily_missions_chain_timer_label"));
  rerollButton->SetCaption(HelperExtension::Localize("button/daily_missions_reroll"));
}

// Stops the timer and pending sprite loads before the cell waits for reuse, and drops the borrowed
// chain, which may be gone by then.
void DailyMissionItem::OnRelease() {
  ArvAbstractScrollItem::OnRelease();
  SetTimer(false);
  WindowResourceHelperExtensions::CancelLoading(*taskBannerImage);
  WindowResourceHelperExtensions::CancelLoading(*classMesh);
  _currentDailyMissionChain = nullptr;
  _nextDailyMissionsUpdateTime = 0;
  _dailyMissionsUpdatePeriod = Shared::SystemTimeSpan::Zero();
  ClearRewards();
}

// ---- DailyMissionsWindow

DailyMissionsWindow::DailyMissionsWindow()
    : ArvBaseWindow("DailyMissionsWindow"),
      _pool([this] {
        // Runs only when a cell is first needed: scroll is still null while this initializer is
        // set up and gets its value in the constructor body.
        return std::make_unique<DailyMissionItem>(scroll->content(), "chain" + std::to_string(mMade++), *this);
      }),
      dataProvider(this) {
  LayoutBinder layout(*this, "DailyMissionsWindow");
  headerLabel = &layout.Element("header");
  timerUpdateLabel = &layout.Element("timerCaption");
  timerLabel = &layout.Element("timer");
  timerInfoButton = &layout.Button("timerInfo");
  scroll = &layout.HorizontalList("list");
  scroll->dataProvider = &dataProvider;
  closeButton = &layout.Button("close");
}

DailyMissionsWindow::~DailyMissionsWindow() {
  // The updater and the inventory event's handler both hold this window's address, so both are
  // left before it is destroyed.
  UIUpdater::Remove(this);
  Unsubscribe();
}

void DailyMissionsWindow::Awake() {
  ArvBaseWindow::Awake();
  timerInfoButton->onClick = [] { BaseTooltipWindow::ShowTooltipAlert(TIMER_TOOLTIP); };
  closeButton->onClick = [this] { OnCloseClick(); };
}

int32_t DailyMissionsWindow::GetCount() {
  return _dailyMissionChains != nullptr ? static_cast<int32_t>(_dailyMissionChains->size()) : 0;
}

DailyMissionItem* DailyMissionsWindow::FindItem(size_t chainIndex) {
  if (_dailyMissionChains == nullptr || chainIndex >= _dailyMissionChains->size()) return nullptr;
  const DailyMissionsChain* chain = (*_dailyMissionChains)[chainIndex].get();
  // Compares chain pointers over the provider's present cells, so a chain that no cell shows gives
  // null, as does an index past the end.
  for (DailyMissionItem* item : dataProvider.Data()) {
    if (item->Chain() == chain) return item;
  }
  return nullptr;
}

void DailyMissionsWindow::Refresh(DailyMissionItem& item, int32_t index) {
  // The chain list is set only together with a building, so testing it also covers the building
  // used below.
  if (_dailyMissionChains == nullptr || index < 0 || size_t(index) >= _dailyMissionChains->size()) return;
  const auto& chains = *_dailyMissionChains;
  const DailyMissionsChain* chain = chains[size_t(index)].get();
  std::optional<int32_t> time;
  const std::optional<int32_t> next = _dailyMissionBuilding->NextDailyMissionsListUpdateDate();
  if (next && chain != nullptr && chain->Collected()) {
    const DailyMissionsChain* before = index > 0 ? chains[size_t(index) - 1].get() : nullptr;
    // Only the first of neighbouring collected chains gets the time. With collected, open,
    // collected, collected, indexes 0 and 2 count down and index 3 shows as completed.
    if (index == 0 || before == nullptr || !before->Collected()) time = next;
  }
  item.Initialize(_dailyMissionBuilding->currentStageDescription, chain, time);
}

void DailyMissionsWindow::SetTimer(bool on) {
  mTimerOn = on;
  if (on) {
    UIUpdater::Add(this);
  } else {
    UIUpdater::Remove(this);
  }
}

// The chain pointer reaches into the building's own list, so it holds only until the inventory
// replaces the building; OnInventoryUpdated then calls this again. Binding also marks the missions
// as viewed, including on updates that arrive while the window is open.
void DailyMissionsWindow::Bind(const DailyMissionBuilding* building) {
  _dailyMissionBuilding = building;
  _dailyMissionChains = nullptr;
  if (building != nullptr) {
    ArvMeta::DailyMissionBuildingExtensions::MarkDailyMissionsAsViewed(*building);
    if (building->MissionsChains()) _dailyMissionChains = &*building->MissionsChains();
    if (building->NextReplaceDailyMissionsDate) {
      _nextReplaceDailyMissionsDate = *building->NextReplaceDailyMissionsDate;
      timerInfoButton->SetVisible(true);
      SetTimer(true);
      UIUpdate();
    } else {
      SetTimer(false);
      timerInfoButton->SetVisible(false);
    }
  } else {
    SetTimer(false);
  }
  // Runs for a null building as well, when GetCount is 0 and the old cells have to go. Passing the
  // present start index, not 0, keeps the place in the list.
  scroll->RefillCells(dataProvider.itemStartIndex, false);
}

void DailyMissionsWindow::UIUpdate() {
  if (!mTimerOn) return;
  TimerLabel label(timerLabel);
  label.SetTextWithTest(DailyRemaining(_nextReplaceDailyMissionsDate), true);
}

void DailyMissionsWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // A second OnShow without a Hide would otherwise leave two subscriptions, the first with its id
  // lost.
  Unsubscribe();
  // Kept so that Unsubscribe removes the handler from the inventory it was added to, even if
  // another has become current.
  mInventory = DailyUiInventory();
  Bind(mInventory != nullptr ? mInventory->DailyMissionsItem : nullptr);
  if (mInventory != nullptr) {
    mUpdates = mInventory->InventoryWasUpdated.Add(
        [this](const std::vector<ArvMeta::UpdatedItem>& items) { OnInventoryUpdated(items); });
  }
  HelperExtension::SetText(timerUpdateLabel, HelperExtension::Localize("window/daily_missions_timer_label"));
  HelperExtension::SetText(headerLabel, HelperExtension::Localize("window/daily_missions_header"));
  if (topPanel != nullptr) HelperExtension::SetText(topPanel->headerLabel, HelperExtension::Localize("window/daily_missions_header"));
}

void DailyMissionsWindow::OnInventoryUpdated(const std::vector<ArvMeta::UpdatedItem>& items) {
  if (_dailyMissionBuilding == nullptr) return;
  for (const ArvMeta::UpdatedItem& u : items) {
    if (u.itemId != _dailyMissionBuilding->ItemId) continue;
    // The cast gives null for a null item or one of another type, and Bind then empties the list.
    Bind(dynamic_cast<const DailyMissionBuilding*>(u.newItem));
    return;
  }
}

// An id of 0 stands for no subscription. Clearing both fields lets this be called repeatedly,
// which OnShow, Hide and the destructor count on.
void DailyMissionsWindow::Unsubscribe() {
  if (mInventory != nullptr && mUpdates != 0) mInventory->InventoryWasUpdated.Remove(mUpdates);
  mInventory = nullptr;
  mUpdates = 0;
}

void DailyMissionsWindow::Hide(bool close, bool force) {
  // Updates stop before the base starts hiding, so none can refill the list meanwhile; the
  // building and chain pointers stay until OnHide.
  Unsubscribe();
  SetTimer(false);
  ArvBaseWindow::Hide(close, force);
}

void DailyMissionsWindow::OnHide() {
  ArvBaseWindow::OnHide();
  _dailyMissionBuilding = nullptr;
  _dailyMissionChains = nullptr;
}

// Stores a factory under each window name, so a window is built only when its factory is called.
void QuestScreens::RegisterTemplates() {
  WindowTemplates::Register("DailyMissionsWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new DailyMissionsWindow()); });
  WindowTemplates::Register("DailyMissionSideQuestsWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new DailyMissionSideQuestsWindow()); });
}

}  // namespace Client::UI

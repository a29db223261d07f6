/*
 * Drives the tower screen from the player's inventory: a ladder drawn through a fixed set of
 * reused rows, and a popup listing daily rewards by floor. Rows and windows remember the tower's
 * ItemID and look the building up again when they need it. OnShow subscribes to inventory updates,
 * which lead back into SetBuilding and SetResource, so the screen follows a collected reward
 * through that event and not through the click handler. OnRetain has to come before OnShow for the
 * ladder to jump to the current floor.
 */
#include "client/ui/base/TowerWindow.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/TowerMissionsBuildingExtensions.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "meta/database/Drops.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/models/StoryTowerModels.h"

namespace Client::UI {

using ArvMeta::TowerMissionsBuildingExtensions;
using ArvMeta::Inventory::ItemID;
using ArvMeta::Inventory::TowerMissionsBuildingClientItem;

namespace {

ArvMeta::PlayerInventory* TowerUiInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Gives null for an invalid id, a missing inventory, an id that is not among the buildings, or a
// building of another type, where the dynamic_cast fails. Callers test for null instead of keeping
// a pointer, since an inventory update can bring a new item object for the same id.
const TowerMissionsBuildingClientItem* TowerById(ItemID id) {
  ArvMeta::PlayerInventory* inventory = TowerUiInventory();
  ArvMeta::Inventory::BuildingItem* building = nullptr;
  if (inventory == nullptr || !id.IsValid() || !inventory->Buildings.TryGetValue(id, building)) return nullptr;
  return dynamic_cast<const TowerMissionsBuildingClientItem*>(building);
}

// Index i in this list is the zero-based stage, shown to the player as i + 1. A tower without a
// description gives an empty list, so size checks need no extra case. Entries may be null, and the
// callers that read one test it first.
Shared::CommonData::Yal::PtrListView<Shared::CommonData::Yal::TowerMissionDescription> FloorsOf(
    const TowerMissionsBuildingClientItem& tower) {
  if (tower.towerBuildingItemDescription == nullptr) return {};
  return tower.towerBuildingItemDescription->Missions();
}

std::string Localized(const char* key, int32_t value) {
  return Client::Hooks::ReplaceArgument(HelperExtension::Localize(key), 0, std::to_string(value));
}

}  // namespace

// ---- TowerMissionScrollItem

TowerMissionScrollItem::TowerMissionScrollItem(TowerWindow& window, UIElement& parent, int32_t row) : _window(&window) {
  root = &parent.AddChild("row" + std::to_string(row));
  root->SetFixed(Vec2{0.5f, 1.0f - (static_cast<float>(row) + 0.5f) / static_cast<float>(TowerWindow::ROWS)},
                 Vec2{700.0f, 100.0f});
  emptyGroup = &root->AddChild("empty");
  emptyGroup->SetStretch();
  emptyMainImage = &UITemplates::Image(*emptyGroup, "image", Vec2{0.5f, 0.5f}, Vec2{700.0f, 100.0f}, UIColors::darkA);
  stageGroup = &root->AddChild("stage");
  stageGroup->SetStretch();
  floorButton = &UITemplates::Button(window, *stageGroup, "floor", Vec2{0.5f, 0.5f}, openedMainImageColor);
  floorButton->element().sizeDelta = Vec2{700.0f, 100.0f};
  stageMainImage = &floorButton->element();
  selectionImage = &UITemplates::Image(*stageGroup, "selection", Vec2{0.02f, 0.5f}, Vec2{14.0f, 100.0f}, UIColors::yellow);
  checkpointGroup = &stageGroup->AddChild("checkpoint");
  checkpointGroup->SetFixed(Vec2{0.25f, 0.5f}, Vec2{200.0f, 60.0f});
  checkpointBackGraphic = &UITemplates::Image(*checkpointGroup, "back", Vec2{0.5f, 0.5f}, Vec2{200.0f, 60.0f},
                                              checkpointClosedBackColor);
  checkpointLabel = &UITemplates::Label(*checkpointGroup, "label", Vec2{0.5f, 0.5f}, Vec2{200.0f, 60.0f}, 24);
  stageLabel = &UITemplates::Label(*stageGroup, "stageLabel", Vec2{0.25f, 0.5f}, Vec2{200.0f, 60.0f}, 24);
  indexLabel = &UITemplates::Label(*stageGroup, "index", Vec2{0.5f, 0.5f}, Vec2{120.0f, 60.0f}, 32);
  completeGroup = &UITemplates::Image(*stageGroup, "complete", Vec2{0.65f, 0.5f}, Vec2{40.0f, 40.0f}, UIColors::green);
  boxButton = &UITemplates::Button(window, *stageGroup, "box", Vec2{0.85f, 0.5f}, boxClosed);
  boxButton->element().sizeDelta = Vec2{80.0f, 80.0f};
  boxImage = &boxButton->element();
  boxCompleteGroup = &UITemplates::Image(*boxImage, "done", Vec2{0.8f, 0.2f}, Vec2{30.0f, 30.0f}, UIColors::green);
  // These decorations lie over the floor and box buttons. With raycasts off they don't take the
  // pointer, so a click on them still reaches the button beneath.
  for (UIElement* e : {selectionImage, checkpointBackGraphic, completeGroup, boxCompleteGroup}) e->raycastTarget = false;
  boxAnimationMachine = std::make_unique<AnimationMachine>();
  // InitStage picks one of these states by tag, so a tag it plays must be registered here.
  for (int32_t tag : {AnimationMachineStateTag::ReadyToCollect, AnimationMachineStateTag::AlreadyCollected,
                      AnimationMachineStateTag::CannotBeCollected}) {
    AnimationMachine::State s;
    s.stateTag = tag;
    s.loop = true;
    boxAnimationMachine->states.push_back(std::move(s));
  }
}

// Clearing the id, stage and description matters because rows are reused: otherwise the handlers
// would still act on the floor this row showed before.
void TowerMissionScrollItem::InitAsEmpty(const std::string& mainSpritePath) {
  _towerBuildingItem = ItemID::Invalid;
  _stageIndex = -1;
  _missionDescription = nullptr;
  HelperExtension::SetVisible(*emptyGroup, true);
  HelperExtension::SetVisible(*stageGroup, false);
  HelperExtension::SetSpriteWithTest(*emptyMainImage, mainSpritePath);
}

// Has to set whatever a previous floor may have changed, since rows are reused while scrolling.
// The row keeps a plain pointer to the mission, which must stay valid until the row is filled
// again; the building is kept by id alone.
void TowerMissionScrollItem::InitStage(const TowerMissionsBuildingClientItem& building,
                                       const Shared::CommonData::Yal::TowerMissionDescription& mission,
                                       int32_t stageIndex, bool isOpened, bool isCurrentCheckpoint) {
  _towerBuildingItem = building.ItemId;
  _stageIndex = stageIndex;
  _missionDescription = &mission;
  HelperExtension::SetVisible(*emptyGroup, false);
  HelperExtension::SetVisible(*stageGroup, true);
  stageMainImage->color = isOpened ? openedMainImageColor : closedMainImageColor;
  HelperExtension::SetSpriteWithTest(*stageMainImage, mission.MainImage());
  HelperExtension::SetText(indexLabel, TowerMissionsBuildingExtensions::FloorText(stageIndex + 1));
  HelperExtension::SetVisible(*checkpointGroup, mission.Checkpoint());
  HelperExtension::SetVisible(*stageLabel, !mission.Checkpoint());
  HelperExtension::SetVisible(*selectionImage, isCurrentCheckpoint);
  HelperExtension::SetVisible(*completeGroup, isCurrentCheckpoint);
  indexLabel->textColor = isOpened ? openedStageColor : closedStageColor;
  stageLabel->textColor = isOpened ? openedStageColor : closedStageColor;
  // Current wins over opened. With MissionId 5 and MaxMissionId 8, stage 4 gets the current
  // colours, stages 0 to 3 and 5 to 8 the opened ones, and stage 9 the closed ones.
  checkpointBackGraphic->color = isCurrentCheckpoint ? checkpointCurrentBackColor
                                 : isOpened          ? checkpointOpenedBackColor
                                                     : checkpointClosedBackColor;
  checkpointLabel->textColor = isCurrentCheckpoint ? checkpointCurrentTextColor
                               : isOpened          ? checkpointOpenedTextColor
                                                   : checkpointClosedTextColor;
  const auto* oneTime = mission.OneTimeDropItems();
  const bool hasBox = oneTime != nullptr && oneTime->HasItems();
  boxButton->SetVisible(hasBox);
  if (!hasBox) return;
  // The ready list decides first, because an opened floor can still hold an uncollected box. With
  // MaxMissionId 8 and stage 3 in the list, stage 3 is ready; once it leaves the list it is drawn
  // as collected, since the floor is open, while stage 9 stays closed.
  const auto& ready = building.AvailableRewardMissionIds;
  const bool isReady = std::find(ready.begin(), ready.end(), static_cast<int16_t>(stageIndex)) != ready.end();
  // A disabled box still reacts: its clicks go to OnBoxDisabledClick.
  boxButton->SetEnable(isReady);
  if (isReady) {
    boxImage->color = boxReadyToCollect;
    boxAnimationMachine->PlayByTag(AnimationMachineStateTag::ReadyToCollect);
    HelperExtension::SetVisible(*boxCompleteGroup, false);
  } else if (isOpened) {
    boxImage->color = boxCollected;
    boxAnimationMachine->PlayByTag(AnimationMachineStateTag::AlreadyCollected);
    HelperExtension::SetVisible(*boxCompleteGroup, true);
  } else {
    boxImage->color = boxClosed;
    boxAnimationMachine->PlayByTag(AnimationMachineStateTag::CannotBeCollected);
    HelperExtension::SetVisible(*boxCompleteGroup, false);
  }
}

// Previews the floor's regular rewards. Floors below MissionId are ignored: with MissionId 5,
// stages 0 to 4 do nothing, while stage 5 opens the popup with 6 in its title.
void TowerMissionScrollItem::OnPointerClick() {
  const TowerMissionsBuildingClientItem* building = TowerById(_towerBuildingItem);
  if (building == nullptr || _missionDescription == nullptr || _stageIndex < building->MissionId) return;
  const auto* drop = _missionDescription->DropItems();
  if (drop == nullptr) return;
  Client::Hooks::RewardWindows().OpenRewardsPopup(Localized("window/tower_mission_reward_title", _stageIndex + 1),
                                                HelperExtension::Localize("window/tower_mission_reward_text"), *drop);
}

// Asks for room before collecting, counting one slot for each entry in the drop list, or none if
// there is no list. If the check fails nothing is collected. The row isn't redrawn here; that
// happens when the inventory reports the tower as updated.
void TowerMissionScrollItem::OnBoxClick() {
  const TowerMissionsBuildingClientItem* building = TowerById(_towerBuildingItem);
  ArvMeta::PlayerInventory* inventory = TowerUiInventory();
  if (building == nullptr || inventory == nullptr || _missionDescription == nullptr) return;
  const auto* drop = _missionDescription->OneTimeDropItems();
  const int32_t slots = drop != nullptr ? static_cast<int32_t>(drop->Items.size()) : 0;
  if (!inventory->CanAddItemToInventory(slots, true)) return;
  TowerMissionsBuildingExtensions::TryCollectOneTimeMissionRewards(*building, static_cast<int16_t>(_stageIndex));
}

// Handles boxes that InitStage has disabled. With MissionId 5, stage 4 gives the already-collected
// message, while stage 5 and later ones preview the contents.
void TowerMissionScrollItem::OnBoxDisabledClick() {
  const TowerMissionsBuildingClientItem* building = TowerById(_towerBuildingItem);
  if (building == nullptr || _missionDescription == nullptr) return;
  if (_stageIndex < building->MissionId) {
    Client::Hooks::MetaScreens().ShowInfoMessage(
        HelperExtension::Localize("window/tower_one_time_reward_already_collected"));
    return;
  }
  const auto* drop = _missionDescription->OneTimeDropItems();
  if (drop == nullptr) return;
  Client::Hooks::RewardWindows().OpenRewardsPopup(Localized("window/tower_one_time_reward_title", _stageIndex + 1),
                                                HelperExtension::Localize("window/tower_one_time_reward_text"), *drop);
}

// ---- TowerWindow

TowerWindow::TowerWindow() : ArvBaseWindow("TowerWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  headerLabel = &UITemplates::Label(root(), "header", Vec2{0.5f, 0.04f}, Vec2{900.0f, 50.0f}, 36);
  UIElement& list = root().AddChild("floors");
  list.SetFixed(Vec2{0.3f, 0.52f}, Vec2{700.0f, 800.0f});
  // Awake stores references to these rows in the click handlers, so the vector must not grow or
  // reallocate afterwards. Scrolling changes what the rows show, not how many there are.
  missionsScroll.reserve(ROWS);
  for (int32_t i = 0; i < ROWS; ++i) missionsScroll.emplace_back(*this, list, i);
  UIElement& daily = root().AddChild("daily");
  daily.SetFixed(Vec2{0.78f, 0.3f}, Vec2{700.0f, 380.0f});
  dailyRewardsLabel = &UITemplates::Label(daily, "header", Vec2{0.5f, 0.08f}, Vec2{700.0f, 40.0f}, 28);
  howToDailyRewardsLabel = &UITemplates::Label(daily, "howTo", Vec2{0.5f, 0.3f}, Vec2{700.0f, 40.0f}, 22);
  for (int32_t i = 0; i < REWARDS; ++i) {
    rewardElements.push_back(&UITemplates::Label(daily, "reward" + std::to_string(i),
                                                 Vec2{0.2f + 0.3f * static_cast<float>(i), 0.35f},
                                                 Vec2{200.0f, 40.0f}, 22));
  }
  dailyRewardsDetailsButton = &UITemplates::Button(*this, daily, "details", Vec2{0.2f, 0.85f}, UIColors::buttonBlue);
  collectDailyRewardsButton = &UITemplates::Button(*this, daily, "collect", Vec2{0.7f, 0.85f}, UIColors::buttonGreen);
  collectIndicatorGroup = &UITemplates::Image(collectDailyRewardsButton->element(), "indicator", Vec2{0.95f, 0.9f},
                                              Vec2{30.0f, 30.0f}, UIColors::red);
  collectIndicatorGroup->raycastTarget = false;
  // Sits on the same spot as the collect button. SetBuilding shows one or the other, depending on
  // whether DailyRewardMissionId points at a floor.
  nothingCollectDailyRewardsButton =
      &UITemplates::Button(*this, daily, "nothing", Vec2{0.7f, 0.85f}, UIColors::gray);
  dailyRewardsTimerGroup = &daily.AddChild("timer");
  dailyRewardsTimerGroup->SetFixed(Vec2{0.5f, 0.6f}, Vec2{700.0f, 60.0f});
  dailyRewardsTimerHeaderLabel =
      &UITemplates::Label(*dailyRewardsTimerGroup, "header", Vec2{0.3f, 0.5f}, Vec2{400.0f, 40.0f}, 22);
  dailyRewardsTimerLabel = std::make_unique<TimerLabel>(
      &UITemplates::Label(*dailyRewardsTimerGroup, "value", Vec2{0.8f, 0.5f}, Vec2{260.0f, 40.0f}, 24));
  lastRecordGroup = &root().AddChild("record");
  lastRecordGroup->SetFixed(Vec2{0.78f, 0.55f}, Vec2{700.0f, 80.0f});
  lastRecordHeaderLabel = &UITemplates::Label(*lastRecordGroup, "header", Vec2{0.3f, 0.5f}, Vec2{400.0f, 40.0f}, 24);
  lastRecordStageLabel = &UITemplates::Label(*lastRecordGroup, "stage", Vec2{0.8f, 0.5f}, Vec2{260.0f, 40.0f}, 24);
  UIElement& resource = root().AddChild("resource");
  resource.SetFixed(Vec2{0.78f, 0.68f}, Vec2{700.0f, 80.0f});
  resourceInfoButton = &UITemplates::Button(*this, resource, "info", Vec2{0.08f, 0.5f}, UIColors::darkA);
  resourceInfoButton->element().sizeDelta = Vec2{60.0f, 60.0f};
  resourceImage = &UITemplates::Image(resourceInfoButton->element(), "icon", Vec2{0.5f, 0.5f}, Vec2{50.0f, 50.0f},
                                      UIColors::white);
  resourceImage->raycastTarget = false;
  currentResourceLabel = &UITemplates::Label(resource, "current", Vec2{0.3f, 0.5f}, Vec2{140.0f, 40.0f}, 28);
  maxResourceLabel = &UITemplates::Label(resource, "max", Vec2{0.5f, 0.5f}, Vec2{140.0f, 40.0f}, 28);
  resourceTimerLabel = std::make_unique<TimerLabel>(
      &UITemplates::Label(resource, "timer", Vec2{0.8f, 0.5f}, Vec2{260.0f, 40.0f}, 22));
  startMissionButton = &UITemplates::Button(*this, root(), "start", Vec2{0.78f, 0.85f}, UIColors::buttonGreen);
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.1f, 0.95f}, UIColors::gray);
}

void TowerWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  dailyRewardsDetailsButton->onClick = [this] { OnDetailsClick(); };
  collectDailyRewardsButton->onClick = [this] {
    if (const auto* tower = Tower()) TowerMissionsBuildingExtensions::TryCollectDailyRewards(*tower);
  };
  collectDailyRewardsButton->onClickDisabled = [] {
    Client::Hooks::MetaScreens().ShowInfoMessage(HelperExtension::Localize("window/tower_daily_rewards_not_ready"));
  };
  // No onClick is set, because OnRetain disables this button: its clicks arrive here and bring up
  // the how-to text.
  nothingCollectDailyRewardsButton->onClickDisabled = [] {
    Client::Hooks::MetaScreens().ShowInfoMessage(HelperExtension::Localize("window/how_to_tower_daily_rewards"));
  };
  resourceInfoButton->onClick = [] {
    const auto* data = Client::CoreLoop::CoreLoopData::Current();
    const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
    const Shared::CommonData::ItemBaseDescription* d = nullptr;
    if (db != nullptr && db->Items.TryGetValue(TOWER_RESOURCE, d) && d != nullptr) {
      ArvMeta::ItemsExtensions::TryShowWhereToFind(*d);
    }
  };
  startMissionButton->onClick = [this] { OnStartClick(); };
  // Clicking a disabled start button still asks IsEnoughAsync about the price and passes
  // OnStartClick as the callback. Without a tower, current mission or price there is nothing to
  // ask about, so the click ends here.
  startMissionButton->onClickDisabled = [this] {
    const auto* tower = Tower();
    if (tower == nullptr || tower->currentMission == nullptr || tower->currentMission->Price() == nullptr) return;
    ArvMeta::PriceExtensions::IsEnoughAsync(*tower->currentMission->Price(), [this] { OnStartClick(); });
  };
  for (TowerMissionScrollItem& row : missionsScroll) {
    row.floorButton->onClick = [&row] { row.OnPointerClick(); };
    row.boxButton->onClick = [&row] { row.OnBoxClick(); };
    row.boxButton->onClickDisabled = [&row] { row.OnBoxDisabledClick(); };
  }
}

// Prepares what lasts across several shows. Raising _resetScrollPosition makes the next OnShow
// jump to the current floor, while later shows keep the position the ladder had.
void TowerWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  nothingCollectDailyRewardsButton->SetDisable(true);
  const auto* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const Shared::CommonData::ItemBaseDescription* d = nullptr;
  if (db != nullptr && db->Items.TryGetValue(TOWER_RESOURCE, d) && d != nullptr) {
    HelperExtension::SetSpriteWithTest(*resourceImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
  }
  _resetScrollPosition = true;
}

const TowerMissionsBuildingClientItem* TowerWindow::Tower() const { return TowerById(_towerBuildingItem); }

// Shows the tower the inventory holds at this moment. Without one it stops before subscribing or
// joining the updater, and OnHide copes because it unsubscribes only when mSubscribed is set.
void TowerWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = TowerUiInventory();
  const TowerMissionsBuildingClientItem* tower = inventory != nullptr ? inventory->TowerBuildingItem : nullptr;
  _towerBuildingItem = tower != nullptr ? tower->ItemId : ItemID::Invalid;
  if (tower == nullptr) return;
  // A mission still marked as in progress is completed before the screen is filled, as
  // OnStartClick refuses to go on while that flag is set.
  if (tower->MissionInProgress) {
    if (auto* service = inventory->ItemsService().Tower()) service->ForceComplete();
  }
  const auto* d = tower->itemDescription;
  HelperExtension::SetText(headerLabel, (d != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*d) : std::string()) +
                                            " " + std::to_string(tower->Grade()));
  HelperExtension::SetText(dailyRewardsLabel, HelperExtension::Localize("window/tower_daily_rewards_header"));
  HelperExtension::SetText(howToDailyRewardsLabel, HelperExtension::Localize("window/how_to_tower_daily_rewards"));
  dailyRewardsDetailsButton->SetCaption(HelperExtension::Localize("button/tower_daily_rewards_details"));
  collectDailyRewardsButton->SetCaption(HelperExtension::Localize("button/collect"));
  nothingCollectDailyRewardsButton->SetCaption(HelperExtension::Localize("button/collect"));
  HelperExtension::SetText(dailyRewardsTimerHeaderLabel, HelperExtension::Localize("window/tower_daily_rewards_timer"));
  HelperExtension::SetText(lastRecordHeaderLabel, HelperExtension::Localize("window/tower_last_record"));
  startMissionButton->SetCaption(HelperExtension::Localize("button/start"));
  closeButton->SetCaption(HelperExtension::Localize("button/close"));
  // Guards against a second subscription if OnShow runs again without an OnHide, which would
  // handle updates twice and overwrite the handle needed to remove the first one.
  if (!mSubscribed) {
    mUpdates = inventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>& items) {
      // An update without a new item is skipped and leaves the screen as it was. The tower is
      // matched by item id, the resource by description id. SetBuilding gets false so that the
      // redraw keeps the scroll position.
      for (const ArvMeta::UpdatedItem& u : items) {
        if (u.newItem == nullptr) continue;
        if (u.itemId == _towerBuildingItem) {
          if (const auto* now = dynamic_cast<const TowerMissionsBuildingClientItem*>(u.newItem)) SetBuilding(*now, false);
        } else if (u.descriptionId == TOWER_RESOURCE) {
          const auto* currency = dynamic_cast<const Shared::CommonData::Yal::CurrencyItemDescription*>(
              u.newItem->itemDescription);
          if (currency != nullptr) SetResource(*currency);
        }
      }
    });
    mSubscribed = true;
  }
  SetBuilding(*tower, _resetScrollPosition);
  _resetScrollPosition = false;
  const auto* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const Shared::CommonData::Yal::CurrencyItemDescription* currency = nullptr;
  if (db != nullptr) db->Currencies.TryGetValue(TOWER_RESOURCE, currency);
  if (currency != nullptr) SetResource(*currency);
  // SetBuilding takes the window off the updater when the daily reward is available, so it is
  // added again after that call to keep the resource countdown ticking.
  UIUpdater::Add(this);
}

// Undoes OnShow before the base class hides the window. The subscription flag is lowered even if
// the inventory is gone, so the next OnShow subscribes anew.
void TowerWindow::OnHide() {
  UIUpdater::Remove(this);
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = TowerUiInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    mSubscribed = false;
  }
  ArvBaseWindow::OnHide();
  _showDailyRewardsTimer = false;
}

void TowerWindow::OnRelease() {
  UIUpdater::Remove(this);
  _towerBuildingItem = ItemID::Invalid;
  HelperExtension::SetSpriteWithTest(*resourceImage, "");
  ArvBaseWindow::OnRelease();
}

// Counts a top piece, the floors, the filler pieces and a bottom piece. With 20 floors and 10
// fillers that makes 32, positions 0 to 31; without a tower it is still 12.
int32_t TowerWindow::GetCount() const {
  const TowerMissionsBuildingClientItem* tower = Tower();
  const int32_t floors = tower != nullptr ? static_cast<int32_t>(FloorsOf(*tower).size()) : 0;
  return fakeCellsCount + floors + 2;
}

// With 20 floors and 10 fillers, position 0 is the top, 1 to 20 are stages 0 to 19, 21 to 30 are
// fillers and 31 is the bottom. A null floor fails the second test and falls through to the filler
// branch, so the ladder keeps its length.
void TowerWindow::Refresh(TowerMissionScrollItem& item, int32_t position) {
  const TowerMissionsBuildingClientItem* tower = Tower();
  // decltype does not evaluate its operand, so a null tower is not dereferenced there; the
  // expression just yields an empty list of the right type.
  const auto floors = tower != nullptr ? FloorsOf(*tower) : decltype(FloorsOf(*tower)){};
  const int32_t count = static_cast<int32_t>(floors.size());
  if (position == 0) {
    item.InitAsTop();
  } else if (position <= count && tower != nullptr && floors[static_cast<size_t>(position - 1)] != nullptr) {
    const int32_t stage = position - 1;
    // Opened follows the highest floor reached, current follows MissionId. Position is stage + 1,
    // so MissionId 5 marks stage 4, just below stage 5. MissionId 0 has no floor below it and
    // marks stage 0, the same floor as MissionId 1.
    const bool opened = stage <= tower->MaxMissionId;
    const bool current = tower->MissionId == position || (stage == 0 && tower->MissionId == 0);
    item.InitStage(*tower, *floors[static_cast<size_t>(stage)], stage, opened, current);
  } else if (position <= count + fakeCellsCount) {
    item.InitAsFake();
  } else {
    item.InitAsBottom();
  }
}

// With 32 positions and 8 rows the first row may start at 0 to 24. The inner max keeps the upper
// bound from falling below 0 on a short ladder, as std::clamp requires. The list is redrawn even
// if the position hasn't changed, and SetBuilding relies on that.
void TowerWindow::ScrollTo(int32_t position) {
  mFirstPosition = std::clamp(position, 0, std::max(0, GetCount() - ROWS));
  RedrawList();
}

// Rows past the end of the ladder are hidden and not refreshed, since Refresh would draw extra
// bottom pieces for them.
void TowerWindow::RedrawList() {
  const int32_t count = GetCount();
  for (int32_t i = 0; i < ROWS; ++i) {
    TowerMissionScrollItem& row = missionsScroll[static_cast<size_t>(i)];
    const int32_t position = mFirstPosition + i;
    HelperExtension::SetVisible(*row.root, position < count);
    if (position < count) Refresh(row, position);
  }
}

// The id is stored first because ScrollTo reaches GetCount and Refresh, which read the tower
// through Tower() and not through this argument.
void TowerWindow::SetBuilding(const TowerMissionsBuildingClientItem& tower, bool onShow) {
  _towerBuildingItem = tower.ItemId;
  if (onShow) {
    // Puts the marked floor in the third row unless the clamp steps in: with MissionId 5 the rows
    // start at position 3, so position 5 comes third. MissionId 0 asks for -2, which ScrollTo
    // raises to 0.
    ScrollTo(tower.MissionId - 2);
  } else {
    ScrollTo(mFirstPosition);
  }
  const auto floors = FloorsOf(tower);
  // An id outside the list means there is no daily reward to show. With 20 floors, 0 to 19 are
  // valid, while -1 or 20 bring up the how-to text and the grey button.
  const bool valid = tower.DailyRewardMissionId >= 0 && static_cast<size_t>(tower.DailyRewardMissionId) < floors.size();
  HelperExtension::SetVisible(*howToDailyRewardsLabel, !valid);
  nothingCollectDailyRewardsButton->SetVisible(!valid);
  collectDailyRewardsButton->SetVisible(valid);
  size_t shown = 0;
  if (valid && floors[static_cast<size_t>(tower.DailyRewardMissionId)] != nullptr) {
    const auto* drop = floors[static_cast<size_t>(tower.DailyRewardMissionId)]->DailyRewardDropItems();
    if (drop != nullptr) {
      // shown counts filled labels, not drop entries, so null or hidden items leave no gap. With
      // four items and the second hidden in previews, the three labels take the first, third and
      // fourth. An item missing from the database is still listed.
      for (const auto& item : drop->Items) {
        if (shown >= rewardElements.size()) break;
        if (!item) continue;
        const auto* data = Client::CoreLoop::CoreLoopData::Current();
        const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
        const Shared::CommonData::ItemBaseDescription* d = nullptr;
        if (db != nullptr && db->Items.TryGetValue(item->ItemDescId, d) && d != nullptr && d->HideInRewardPreview()) {
          continue;
        }
        HelperExtension::SetText(rewardElements[shown],
                                 ArvMeta::ItemsExtensions::GetLocalizedName(item->ItemDescId) + " x" +
                                     std::to_string(item->Count));
        HelperExtension::SetVisible(*rewardElements[shown], true);
        ++shown;
      }
    }
  }
  // Labels left over from a longer reward must be hidden, or they would keep showing the previous
  // text.
  for (size_t i = shown; i < rewardElements.size(); ++i) HelperExtension::SetVisible(*rewardElements[i], false);
  HelperExtension::SetVisible(*collectIndicatorGroup, tower.DailyRewardAvailable);
  collectDailyRewardsButton->SetEnable(tower.DailyRewardAvailable);
  if (collectDailyRewardsButton->captionLabel != nullptr) {
    HelperExtension::SetVisible(*collectDailyRewardsButton->captionLabel, tower.DailyRewardAvailable);
  }
  // The daily countdown runs while the reward is not available. Calling UIUpdate at once keeps an
  // old time from staying on the label until the next tick.
  _showDailyRewardsTimer = !tower.DailyRewardAvailable;
  HelperExtension::SetVisible(*dailyRewardsTimerGroup, _showDailyRewardsTimer);
  if (_showDailyRewardsTimer) {
    UIUpdater::Add(this);
    UIUpdate();
  } else {
    UIUpdater::Remove(this);
  }
  // A negative MaxMissionId hides the record. The value is zero-based, so 0 already counts as a
  // record and is shown as 1.
  HelperExtension::SetVisible(*lastRecordGroup, tower.MaxMissionId >= 0);
  if (tower.MaxMissionId >= 0) {
    HelperExtension::SetText(lastRecordStageLabel, Localized("window/stage_with_number", tower.MaxMissionId + 1));
  }
}

// Also decides whether the start button is enabled. That needs a tower with a current mission; a
// mission without a price counts as payable, and otherwise IsEnoughSync has the say.
void TowerWindow::SetResource(const Shared::CommonData::Yal::CurrencyItemDescription& currency) {
  int32_t current = 0;
  int32_t max = 0;
  ArvMeta::CurrenciesExtensions::GetCurrentCounts(currency, current, max);
  HelperExtension::SetText(currentResourceLabel, std::to_string(current));
  HelperExtension::SetText(maxResourceLabel, "/" + std::to_string(max));
  const auto* tower = Tower();
  bool payable = tower != nullptr && tower->currentMission != nullptr;
  if (payable && tower->currentMission->Price() != nullptr) {
    payable = ArvMeta::PriceExtensions::IsEnoughSync(Shared::CommonData::Yal::ValuePrice(*tower->currentMission->Price()),
                                                     false);
  }
  startMissionButton->SetEnable(payable);
  UIUpdate();
}

void TowerWindow::UIUpdate() {
  const auto* tower = Tower();
  if (tower == nullptr) return;
  if (_showDailyRewardsTimer) {
    dailyRewardsTimerLabel->SetTextWithTest(TowerMissionsBuildingExtensions::GetRemainingTimeToDailyRewards(*tower),
                                            true);
  }
  const Shared::SystemTimeSpan next = TowerMissionsBuildingExtensions::GetRemainingTimeToNextResourceGenerate(*tower);
  // The text has a prefix before the time, so the test is made by hand here and the string is
  // built only when the label needs a new one.
  if (resourceTimerLabel->IsNeedToUpdate(next, true)) {
    Arv::StringBuilder text;
    text.Append("+2: ");
    Arv::StringBuilderExtensions::Append(text, next, true);
    resourceTimerLabel->SetTextWithoutTest(text.ToString(), next);
  }
}

// Opens the squad window and leaves the start of the mission to it. Both the button and the price
// check's callback end here, and the callback may come later, so the tower is looked up again.
// InitWithTower must precede ProcessOpen, so that the window has its tower when it opens.
void TowerWindow::OnStartClick() {
  const auto* tower = Tower();
  if (tower == nullptr || tower->MissionInProgress || windowManager == nullptr) return;
  auto* start = windowManager->Get<TowerMissionStartWindow>(WindowList::TowerMissionStart);
  if (start == nullptr) return;
  start->InitWithTower(*tower);
  windowManager->ProcessOpen(start);
}

void TowerWindow::OnDetailsClick() {
  if (windowManager == nullptr) return;
  auto* popup = windowManager->Get<TowerDailyRewardsPopup>(WindowList::TowerDailyRewardsPopup);
  if (popup == nullptr) return;
  // The popup's OnShow builds its list from this id, so it must be set before ProcessOpen; an
  // Invalid id would give an empty list.
  popup->_towerBuildingItem = _towerBuildingItem;
  windowManager->ProcessOpen(popup);
}

// ---- TowerDailyRewardsPopup

TowerDailyRewardsPopup::TowerDailyRewardsPopup() : ArvBaseWindow("TowerDailyRewardsPopup") {
  UIElement& panel = UITemplates::Panel(root(), Vec2{1100.0f, 1000.0f}, UIColors::darkBlue);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.05f}, Vec2{900.0f, 50.0f}, 34);
  textLabel = &UITemplates::Label(panel, "text", Vec2{0.5f, 0.12f}, Vec2{900.0f, 40.0f}, 24);
  scroll = &UITemplates::VerticalList(*this, panel, "floors", Vec2{0.5f, 0.52f}, Vec2{1020.0f, 700.0f}, 6.0f);
  closeButtons.push_back(&UITemplates::Button(*this, panel, "close", Vec2{0.5f, 0.94f}, UIColors::gray));
}

void TowerDailyRewardsPopup::Awake() {
  ArvBaseWindow::Awake();
  // made counts the row widgets created, not the floors, and lives inside the mutable lambda, so
  // their names run floor0, floor1 and so on.
  mRows = &ArvAbstractScrollInitializer<TowerDailyRewardsScrollItem>::OnAwake(
      *this, this, *scroll, [this, made = 0]() mutable {
        return std::make_unique<TowerDailyRewardsScrollItem>(scroll->content(), "floor" + std::to_string(made++));
      });
  for (ArvButton* b : closeButtons) b->onClick = [this] { OnCloseClick(); };
}

void TowerDailyRewardsPopup::Init(const TowerMissionsBuildingClientItem& towerBuildingItem) {
  _towerBuildingItem = towerBuildingItem.ItemId;
}

const std::vector<TowerDailyRewardsScrollItem*>& TowerDailyRewardsPopup::Cells() const { return mRows->provider().Data(); }

int32_t TowerDailyRewardsPopup::GetCount() { return static_cast<int32_t>(_scrollElementsData.size()); }

// The index is a place in the list, which differs from the stage because floors without a reward
// are left out; the stage comes from the stored entry. An index out of range leaves the row
// untouched.
void TowerDailyRewardsPopup::Refresh(TowerDailyRewardsScrollItem& item, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= _scrollElementsData.size()) return;
  const CheckpointRewardsData& data = _scrollElementsData[static_cast<size_t>(index)];
  item.InitFromTower(data.stageIndex, data.rewards, data.indexRelativeToPosition);
}

void TowerDailyRewardsPopup::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/tower_daily_rewards_popup_title"));
  HelperExtension::SetText(textLabel, HelperExtension::Localize("window/tower_daily_rewards_popup_text"));
  for (ArvButton* b : closeButtons) b->SetCaption(HelperExtension::Localize("button/close"));
  _scrollElementsData.clear();
  const TowerMissionsBuildingClientItem* tower = TowerById(_towerBuildingItem);
  if (tower != nullptr) {
    const auto floors = FloorsOf(*tower);
    for (size_t i = 0; i < floors.size(); ++i) {
      const auto* drop = floors[i] != nullptr ? floors[i]->DailyRewardDropItems() : nullptr;
      if (drop == nullptr || !drop->HasItems()) continue;
      const int32_t index = static_cast<int32_t>(i);
      // The last value is the distance from the floor just below MissionId. With MissionId 5,
      // stage 3 gives -1, stage 4 gives 0 and stage 5 gives 1. With MissionId 0, stage 0 already
      // gives 1, so no entry has 0.
      _scrollElementsData.push_back(CheckpointRewardsData{index, drop, index - tower->MissionId + 1});
    }
  }
  // Runs after the loop because GetCount and Refresh read the entries it fills, and also for an
  // unknown tower, so that old rows don't remain.
  scroll->RefillCells(0, true);
}

// The cells go before the data they were filled from. Dropping the id means a later show without a
// new one lists nothing.
void TowerDailyRewardsPopup::OnRelease() {
  scroll->ClearCells();
  _scrollElementsData.clear();
  _towerBuildingItem = ItemID::Invalid;
  ArvBaseWindow::OnRelease();
}

// Registers factories, not windows: a window is built when its factory is called.
void TowerScreens::RegisterTemplates() {
  WindowTemplates::Register("TowerWindow", [] { return std::unique_ptr<ArvBaseWindow>(new TowerWindow()); });
  WindowTemplates::Register("TowerDailyRewardsPopup",
                            [] { return std::unique_ptr<ArvBaseWindow>(new TowerDailyRewardsPopup()); });
}

}  // namespace Client::UI
